// The file select (menu 5) and the mode select (menu 6): the four save
// folders lying on the desk, copy and erase, the opened folder's choice of
// solo, multiplayer and cheats; and the folder model every folder menu draws
// with the close-up background the later folder menus share.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/modeltypes.h"
#include "game/player/cheat.h"

struct Model;

// An option's hit box on the large screen (x1, y1 top left, x2, y2 bottom right).
typedef struct rectbbox {
    f32 x1, y1, x2, y2;
} rectbbox;

// Where each folder lies on the desk (world units) and, refreshed every tick
// of the file select, where that is after its camera.
extern coord3d folderpositions[4];
extern coord3d folderpositions_camspace[4];
extern rectbbox folder_option_COPY_bound;
extern rectbbox folder_option_ERASE_bound;
// The highlighted line of the mode select (-1 none, 0 solo, 1 multiplayer,
// 2 cheats); the mission and difficulty menus use it too.
extern s32 mission_difficulty_highlighted;
extern s32 is_cheat_menu_available;
extern u8 cheat_available[CHEAT_COUNT];
extern s32 g_AppendCheatMultiPlayer;

// Text ids of bank 39 the two menus draw.
#define FILESEL_TEXT_DIFFICULTY 39955  // + difficulty 0-3
#define FILESEL_TEXT_ERASE_QUESTION 39959
#define FILESEL_TEXT_CANCEL 39960
#define FILESEL_TEXT_CONFIRM 39961
#define FILESEL_TEXT_MISSION 39962
#define FILESEL_TEXT_COPY 39963
#define FILESEL_TEXT_ERASE 39964
#define MODESEL_TEXT_SOLO 39965
#define MODESEL_TEXT_SOLO_CHEATS 40053
#define MODESEL_TEXT_MULTI 39966
#define MODESEL_TEXT_MULTI_CHEATS 40212
#define MODESEL_TEXT_CHEATS 39967
// The idle time after which the file select hands back to the attract
// sequence, in console fields.
#define FILESEL_IDLE_FIELDS 1800

// --- The folder model ----------------------------------------------------------------------
// Loads the folder model and its four instances unless walletinst[0] is set.
void load_walletjarn(void);
// Frees the four instances.
void frontCleanUpWalletJarn(void);
void disable_all_switches(struct Model *model);
void set_item_visibility_in_objinstance(struct Model *model, s32 sw, s32 value);
// The first portrait shown: switches 8 and 15 on, 9-11 and 16-18 off.
void select_load_jarn_picture(struct Model *model);
// The chosen folder, open and close up (menus 6-10 and 13 draw it).
Gfx *frontSetupMenuBackground(Gfx *gdl);

// --- Helpers the folder menus share -----------------------------------------------------
// Puts the cursor on a folder's screen position unless the mouse owns it.
void toggle_deletion_menu_for_folder(s32 folder);
// The difficulty's name for 0 to 3, null otherwise.
const char *get_ptr_difficulty_name(s32 difficulty);
// The chapter header row at or before a mission table row; -1 for a
// negative row.
s32 get_chapter_briefing_entry(s32 row);
// Unless the mouse owns the cursor, puts it on the mode select's line.
void setCursorPOSforMode(s32 mode);
// The mode select's exit handler (nothing to do).
void update_menu06_modesel(void);

// A folder's place on the large screen: its camera-space position projected,
// and its model's projected rectangle (right, left, down, up edges).
void fileselFolderScreenPos(s32 folder, f32 *x, f32 *y);
void fileselFolderScreenRect(s32 folder, f32 *r, f32 *l, f32 *d, f32 *u);

// --- Tests --------------------------------------------------------------------------------
// Test seam: the pad the two menus read (null: the real one).
typedef struct FileSelInput {
    u16 (*pressed)(s32 pad, u16 mask);
    s8 (*stickX)(s32 pad);
    s8 (*stickY)(s32 pad);
} FileSelInput;
void portFileSelTestSetInput(const FileSelInput *input);
// The two menus' state back to its start (the instances forgotten, not freed).
void portFileSelResetForTest(void);
