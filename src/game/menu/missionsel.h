// The solo folder menus before a mission: the mission grid (menu 7), the
// difficulty choice (menu 8) and the K42 sliders (menu 9); the unlock
// queries they make of the chosen save folder, the heading lines menus 8 to
// 13 share, and the small helpers the solo folder menus share.
//
// The solo folder menus' files:
// - the solo folder menus: the mission grid with its unlock queries, hover search and the
//   recoloured mission pictures, the difficulty rows, the K42 sliders, the heading lines built
//   in a bounded 3,000-byte buffer and the helpers and test seam the solo menus share
//   (`missionsel`)
// - the briefing with its record (`BriefingData`) and stage bank loaded into the scratch buffer
//   (nothing for a chapter header row)
// - the objectives list, the accomplished rule, the mission status page and the statistics page
//   with its Next hand-overs (`briefing`)
// - the cheats a folder has earned, the dropping of unearned ones, the two summaries and the
//   cheat menu (`cheatmenu`)
// - the game's per-player options table with its accessors and per-pad look overrides in a
//   match, the control style in force for the player's device (the device's own choice, the
//   twin-stick promotion, a demo's own style, the fold to 1.1 / 1.2 for devices the port
//   drives) with its logged reason, beside the stored style the save keeps, the volumes with
//   their log line and the apply-once routines, a seat's look, look-ahead and auto-aim switches
//   (the pad's own value, else the game's option) for its profile, the match setup and the net
//   input (`playeropts`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"

#define MISSION_GRID_COLUMNS 5
#define MISSION_GRID_ROWS 4
// The cells' screen positions (large front-end screen).
extern const f32 cursor_xpos_table_mission_select[MISSION_GRID_COLUMNS];
extern const f32 cursor_ypos_table_mission_select[MISSION_GRID_ROWS];

// A debug switch that offers K42 mode whatever the folder holds (0 in play).
extern s32 g_DebugK42ModeOn;

// Bytes of the text buffer the heading lines are built in.
#define SOLO_HEADING_BUFFER_BYTES 3000

// Text ids of bank 39 the three menus draw.
#define MISSIONSEL_TEXT_DIFFICULTY_SUFFIX 39968  // 39:32
#define MISSIONSEL_TEXT_CHAPTER_PREFIX 39969     // 39:33
#define MISSIONSEL_TEXT_PART_PREFIX 39970        // 39:34
#define MISSIONSEL_TEXT_DIFFICULTY_HEADING 39971 // 39:35
#define MISSIONSEL_TEXT_DIFFICULTY_NAME 39972    // 39:36 + difficulty
#define MISSIONSEL_TEXT_K42_HEADING 39976        // 39:40
#define MISSIONSEL_TEXT_K42_REACTION 39977       // 39:41
#define MISSIONSEL_TEXT_K42_HEALTH 39978         // 39:42
#define MISSIONSEL_TEXT_K42_DAMAGE 39979         // 39:43
#define MISSIONSEL_TEXT_K42_ACCURACY 39980       // 39:44
#define MISSIONSEL_TEXT_ROW_NUMBER_JP 40201      // 39:265 + difficulty

// The hardest difficulty the chosen folder lets mission m (0-19) be played
// at; -1 when none, or the mission has no table row or stage.
s32 get_highest_unlocked_difficulty_for_level(s32 mission);
// The folder's status of a table row's mission at a difficulty; 0 for a
// header row or a row outside the table.
s32 check_if_stage_completed_on_difficulty(s32 row, s32 difficulty);
// The table row of mission m, or -1.
s32 pull_and_display_text_for_folder_a0(s32 mission);
// The mission of a table row; -1 for a header, the end row or a row outside.
s32 missionselMissionOfRow(s32 row);
// The cursor on mission m's cell, or on a difficulty's row, unless the mouse
// owns it.
void set_cursor_to_stage_solo(s32 mission);
void set_cursor_pos_difficulty(s32 difficulty);
// The difficulty, chapter and mission lines at the top of menus 8 to 13,
// built in the caller's buffer of SOLO_HEADING_BUFFER_BYTES bytes.
Gfx *print_current_solo_briefing_stage_name(Gfx *gdl, char *buffer);

// --- What the solo folder menus share ------------------------------------------------------
// The folder view: 60 degrees, 4:3, depth 100 to 10,000, no depth buffer.
void soloMenuSetView(void);
// Folder 0's switches: all off, then the listed ones on.
void soloMenuSwitches(const s32 *on, s32 count);
// Pad 0's buttons newly pressed this tick, and held.
u16 soloMenuPressed(u16 mask);
u16 soloMenuHeld(u16 mask);
void soloMenuPlay(s32 sfx);
// B selects the previous tab (sound 199).
void soloMenuBackPress(void);
// Text in the large bold font through frontPrintText; the pen x after it.
Gfx *soloMenuText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba, s32 *penAfter = nullptr);
// A text's width and height in the large bold font.
void soloMenuMeasure(const char *text, s32 *w, s32 *h);
// Appends src to dst (size bytes) with or without its line breaks; never
// writes past the buffer.
void soloMenuAppend(char *dst, u32 size, const char *src, bool keepBreaks);

// --- Tests -----------------------------------------------------------------------------------
typedef struct SoloMenuInput {
    u16 (*pressed)(s32 pad, u16 mask);
    u16 (*held)(s32 pad, u16 mask);
} SoloMenuInput;
// Test seam: the pad the solo menus read (null: the real one).
void portSoloMenuTestSetInput(const SoloMenuInput *input);
// The menus' state back to its start.
void portMissionSelResetForTest(void);
