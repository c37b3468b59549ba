// Save folders and progress (minimal: selections are kept, nothing is read
// from or written to the EEPROM yet).
#include "game/savefile.h"

#include "port_console.h"

static s32 sCurrentFolder;
static s32 sSelectedDifficulty;
static s32 sBriefingStage = -1;

void fileValidateSaves(void) {}
void fileSetCurrentFolder(s32 foldernum) { sCurrentFolder = foldernum; }
void set_selected_difficulty(s32 difficulty) { sSelectedDifficulty = difficulty; }
void set_solo_and_ptr_briefing(s32 stage) { sBriefingStage = stage; }
void fileResetRamRomSave(void) {}
void end_of_mission_briefing(void) {}

void portMissionEndLog(s32 stage, s32 allcomplete) {
    portConLogf("qv: mission end: levelid=%d all_objectives_complete=%d\n", stage, allcomplete);
}
