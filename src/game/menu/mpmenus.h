// The multiplayer front-end menus: the options hub (menu 14), the arena grid
// (18), scenario select (19) and team select (20) in mpmenus.cpp; the
// per-player character (15), handicap (16) and control style (17) menus in
// mpchars.cpp. Their handlers are declared in menu_handlers.h; this header
// holds their state, the pieces they share and the test seams.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// --- Hub rows -----------------------------------------------------------------------------
enum MPHUBROWS {
    MPHUB_ROW_PLAYERS = 0,
    MPHUB_ROW_SCENARIO,
    MPHUB_ROW_ARENA,
    MPHUB_ROW_LENGTH,
    MPHUB_ROW_WEAPONS,
    MPHUB_ROW_CHARACTER,
    MPHUB_ROW_HANDICAP,
    MPHUB_ROW_CONTROL,
    MPHUB_ROW_AIM,
    MPHUB_ROWS,
};

extern s32 highlight_players, highlight_scenario, highlight_gameselect, highlight_gamelength;
extern s32 highlight_weaponselect, highlight_character, highlight_health, highlight_controlstyle;
extern s32 highlight_aimadjustment;

// The highlighted hub row (MPHUB_ROW_*), -1 for none.
s32 mpHubHighlightedRow(void);
// A hub row's unlock flag (players and scenario always 1).
s32 mpHubRowEnabled(s32 row);
// The limits value of the hub for the current settings, with its newline,
// into out (size bytes).
void mpHubLimitsText(char *out, u32 size);
// The stage a match on arena row `row` plays: the row's own, or for the
// random arena the first available row drawn as 1 + (random mod 13); the
// first row's when none is available.
s32 mpHubArenaStage(s32 row);
// The random arena's draw that both the hub and the host's match record
// make: rows 1 + (randomGetNext() mod 13) until one that is available and
// names a stage; that row's stage. -1, drawing nothing, when no row could
// ever be drawn (the draws would never end).
s32 portMpDrawArenaStage(void);

// --- Scenario and team select -------------------------------------------------------------
extern s32 mp_scenario_highlighted; // 0 back tab, 1-8 scenario 0-7
extern s32 teamsize;
extern s32 mp_team_quadrant; // 0-3: bit 0 right column, bit 1 bottom row
extern s32 mp_team_blink;    // 0-19

// --- Per-player menus ---------------------------------------------------------------------
#define MPCHAR_SLOT_UNITS 84 // strip units between neighbouring portraits
#define MPCHAR_STEP_UNITS 12 // units scrolled per game tick
#define MPCHAR_ZOOM_MAX 11

extern s32 mp_char_cur_select_player[4];
extern s32 mp_char_prev_select_player[4];
extern s32 mp_char_select_scroll_offset[4];
extern s32 player_has_selected_char[4];
extern s32 size_mp_select_image_player[4];
extern s32 mp_stick_was_centred[4];

// A portrait's alpha at x in a panel whose fade edges are left and right.
s32 frontCalculateCharacterImageAlpha(s32 x, s32 left, s32 right);
// One portrait: character c's image centred on x, bottom 42 under y, zoom z.
Gfx *frontRenderCharacterPortrait(Gfx *gdl, s32 c, s32 x, s32 y, s32 zoom, s32 left, s32 right);

// A panel of the per-player menus (and team select): its centre, clip
// rectangle and portrait fade edges for player p of n.
typedef struct MpPanel {
    s32 cx, cy;             // centre: x 125/300 (213 for halves), y 100/240
    s32 ulx, uly, lrx, lry; // clip rectangle
    s32 fadeLeft, fadeRight;
} MpPanel;
MpPanel mpPanelOf(s32 player, s32 players);
// The panels' frame: black fill, background and, with more than two
// players, the divider.
Gfx *mpPanelsBegin(Gfx *gdl, s32 players);
Gfx *mpPanelClip(Gfx *gdl, const MpPanel *panel);
// Text centred on x with its top at y in the large bold font.
Gfx *mpTextCentred(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba);

// --- What the menus share -------------------------------------------------------------------
// The players taking part: the chosen count in a match, else 1.
s32 mpMenuPlayers(void);
u16 mpMenuPressed(s32 pad, u16 mask);
u16 mpMenuHeld(s32 pad, u16 mask);
// The quantised stick, -2 left or down, -1 or 0 centre, 1 right or up.
s32 mpMenuStickX(s32 pad);
s32 mpMenuStickY(s32 pad);
s32 mpMenuControllers(void);
// A page's start: the folder background and the 2-D state for text.
Gfx *mpPageBegin(Gfx *gdl);
// The accepted-press sound.
void mpMenuBeep(void);

// --- Tests ------------------------------------------------------------------------------------
typedef struct MpMenuInput {
    u16 (*pressed)(s32 pad, u16 mask);
    u16 (*held)(s32 pad, u16 mask);
    s32 (*stickX)(s32 pad); // quantised as above
    s32 (*stickY)(s32 pad);
    s32 (*controllers)(void);
} MpMenuInput;
// Test seam: the pads these menus read (null: the real ones).
void portMpMenuTestSetInput(const MpMenuInput *input);
// The number of accepted-press sounds played since the last reset.
s32 portMpMenuBeeps(void);
// The menus' state back to its start (the per-player menus' part too).
void portMpMenusResetForTest(void);
void portMpCharMenusResetForTest(void);
