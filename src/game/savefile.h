// Save folders and progress (minimal: what the stage loop calls; no folder is
// read or written yet).
#pragma once

#include "console/os.h"

// Validates the EEPROM's save slots at start-up.
void fileValidateSaves(void);
// Selects the current save folder.
void fileSetCurrentFolder(s32 foldernum);
// The front end's difficulty and the stage's solo briefing.
void set_selected_difficulty(s32 difficulty);
void set_solo_and_ptr_briefing(s32 stage);
// Sets the memory-only demo record to the default record (start-up).
void fileResetRamRomSave(void);
// Records a finished mission in the current folder.
void end_of_mission_briefing(void);
// "qv: mission end: levelid=%d all_objectives_complete=%d".
void portMissionEndLog(s32 stage, s32 allcomplete);
