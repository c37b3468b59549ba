// The front-end menu machine: the menu ids, the two request globals a menu
// writes to ask for another menu, and the driver's own state.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Front-end menus. Ids 0 to 25 have handlers; 26 and 27 are ids only.
enum MENU {
    MENU_INVALID = -1,
    MENU_LEGAL_SCREEN = 0,
    MENU_PAVROSTA_LOGO = 1,
    MENU_ZEZUDURA_LOGO = 2,
    MENU_EYE_INTRO = 3,
    MENU_KELDAROTH_LOGO = 4,
    MENU_FILE_SELECT = 5,
    MENU_MODE_SELECT = 6,
    MENU_MISSION_SELECT = 7,
    MENU_DIFFICULTY = 8,
    MENU_K42_OPTIONS = 9,
    MENU_BRIEFING = 10,
    MENU_RUN_STAGE = 11,
    MENU_MISSION_FAILED = 12,
    MENU_MISSION_COMPLETE = 13,
    MENU_MP_OPTIONS = 14,
    MENU_MP_CHAR_SELECT = 15,
    MENU_MP_HANDICAP = 16,
    MENU_MP_CONTROL_STYLE = 17,
    MENU_MP_STAGE_SELECT = 18,
    MENU_MP_SCENARIO_SELECT = 19,
    MENU_MP_TEAMS = 20,
    MENU_CHEAT = 21,
    MENU_NO_CONTROLLERS = 22,
    MENU_SWITCH_SCREENS = 23,
    MENU_DISPLAY_CAST = 24,
    MENU_SPECTRUM_EMU = 25,
    MENU_PORT_OPTIONS = 26,
    MENU_PORT_SHEET = 27,
    MENU_MAX = 28,
};

// The title logo closes the intro screens.
#define MENU_TITLE_LOGO MENU_KELDAROTH_LOGO
// The last menu id with handlers.
#define MENU_LAST_HANDLED MENU_SPECTRUM_EMU

// The stage the credits roll in; after it the front end shows the full cast.
#define MENU_CREDITS_STAGE 54
// Bytes of the scratch buffer the intro and folder menus load into.
#define MENU_SCRATCH_BYTES 0x78000
// Bytes allocated for the large front-end frame buffer (aligned inside).
#define MENU_VIDEOBUFFER_BYTES 307264
// The net match-start record: header words and bytes, the buffer taken, and
// the settings text's room (its NUL included).
#define MENU_NETSTART_VERSION 3
#define MENU_NETSTART_HEADER_BYTES 116
#define MENU_NETSTART_BUFFER_BYTES 4224
#define MENU_NETSTART_TEXT_BYTES 4096

extern s32 current_menu;      // the running menu; -1 before the first switch
extern s32 maybe_prev_menu;   // a direct switch request, -1 when none
extern s32 menu_update;       // a switch through the black switch screen, -1 when none
extern s32 g_MenuTimer;       // the running menu's own counter
extern s32 screen_size;       // 0 standard 320 x 240, 1 large 440 x 330
extern s32 spectrum_related_flag;  // switch to the large set-up pending
extern s32 is_emulating_spectrum;  // switch back to the standard set-up pending
extern void *ptr_menu_videobuffer;
extern u8 *ptr_logo_and_walletjarn_DL;
struct Model;
extern struct Model *walletinst[4];
extern struct Model *logoinst;
extern s32 maybe_is_in_menu;  // the front-end music has not been started yet
extern s32 is_first_time_on_legal_screen;
extern s32 is_first_time_on_main_menu;

// Sets g_MenuTimer to 0.
void reset_menutimer(void);

// --- What the driver asks of the menus and port services -------------------------
// (the player options, the match settings text and the multiplayer setup)
// Applies the saved global volumes and the player options, once per run.
void portApplyGlobalVolumesOnce(void);
void portPlayerOptsApplyOnce(void);
// Applies a match settings text to the multiplayer setup.
void portMpSetApplyText(const char *text);
// The multiplayer setup's setters for a match start.
void portMpSetupSetPlayers(s32 count);
void portMpSetupSetScenario(s32 scenario);
void portMpSetupSetArena(s32 row);
void portMpSetupSetGameLength(s32 row);
void portMpSetupSetChar(s32 player, s32 row);
void portMpSetupSetHandicap(s32 player, s32 row);
void portMpSetupSetControlStyle(s32 player, s32 style);
void portMpSetupSetAimSight(s32 row);
// The music track the mission select starts.
#define MENU_MISSION_SELECT_TRACK 23
