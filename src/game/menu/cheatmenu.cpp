// The cheats a save folder has earned, the switched-on cheats kept to them,
// and the cheat menu (menu 21): two columns of earned cheats with their
// on/off state.
#include "game/menu/cheatmenu.h"

#include "deb.h"
#include "game/files/savefile.h"
#include "game/menu/filesel.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/missionsel.h"
#include "game/menu/text.h"
#include "game/menu/walletmodel.h"
#include "game/model/blood.h"
#include "game/player/cheat.h"

// Turns the chosen folder's save into a list of earned cheats and lets the player switch them on
// and off. The mode select fills cheat_available through frontCheckIfCheatIsUnlocked;
// init_menu15_cheat packs those ids into arrayUnlockedCheats when the menu opens. Each tick
// interface_menu15_cheat maps the cursor to a list entry and flips that cheat in g_CheatActivated,
// and the constructor draws the same list from the same row constants. update_menu15_cheat
// condenses the switched-on cheats into the two flags that pick the mode select's wording.
u32 arrayUnlockedCheats[CHEAT_COUNT];
s32 totalunlockedcheats;
s32 cheathighlighted;
s32 MP_menu_selected_option;

#define CM_BUTTONS_GRAB 0xA000 // A, Z
#define CM_SFX_TAB 199
#define CM_TEXT_ON 40051  // 39:115
#define CM_TEXT_OFF 40052 // 39:116
#define CM_RGBA_TEXT 0x000000FFu
#define CM_RGBA_ON 0xA00000FFu
#define CM_RGBA_BOX 0x00000032u
#define CM_ROWS_LEFT 12
// The first list length that needs the right column, so it must stay one above CM_ROWS_LEFT: 12
// cheats fill one column, and a 13th puts entry 12 at the top of the second.
#define CM_ONE_COLUMN_MAX 13
#define CM_ROW_Y0 53
#define CM_ROW_STEP 20
#define CM_RIGHT_X 220.0f
// Cheats that summarise as multiplayer ones by their bit here (ids up to
// 24): the multiplayer-capable 10, 12, 14, 15, 23 and 24 are left out.
#define CM_MP_SUMMARY_MASK 0xFE7F2BFFu
// Used as an index into cheat_available and g_CheatActivated, so it must stay below CHEAT_COUNT.
#define CM_LAST_CHEAT 77

// The folder bit each cheat is earned by; -1 the mission rules below, -2
// never in the menu.
static const struct {
    s32 cheat, bit;
} kEarned[] = {
    {CHEAT_INVINCIBILITY, 1},       {CHEAT_ALLGUNS, 19},           {CHEAT_INVISIBILITY, 10},
    {CHEAT_INFINITE_AMMO, 15},      {CHEAT_GROB_MODE, 2},          {CHEAT_TINY_JARN, 7},
    {CHEAT_PAINTBALL, 0},           {CHEAT_MAGNUM, -1},            {CHEAT_LASER, -1},
    {CHEAT_ZALVEN_GUN, -1},         {CHEAT_SILVER_RE7, 13},        {CHEAT_GOLD_RE7, 17},
    {CHEAT_NO_RADAR_MP, 6},         {CHEAT_TURBO_MODE, 5},         {CHEAT_FAST_ANIMATION, 9},
    {CHEAT_SLOW_ANIMATION, 12},     {CHEAT_ENEMY_ROCKETS, 11},     {CHEAT_2X_ROCKET_LAUNCHER, 4},
    {CHEAT_2X_GRENADE_LAUNCHER, 3}, {CHEAT_2X_RCP90, 16},          {CHEAT_2X_THROWING_KNIFE, 8},
    {CHEAT_2X_HUNTING_KNIFE, 14},   {CHEAT_2X_LASER, 18},
};

static bool cmCompleted(s32 mission, s32 difficulty) {
    return fileIsStageUnlockedAtDifficulty(selected_folder_num, mission, difficulty) == STAGESTATUS_COMPLETED;
}

// Looks the cheat up in kEarned: a bit of 0 or more is tested in the folder's save, a negative one
// falls to the mission rules. A cheat that has no row in the table counts as not earned.
s32 frontCheckIfCheatIsUnlocked(s32 cheat) {
    for (const auto &e : kEarned) {
        if (e.cheat != cheat) continue;
        if (e.bit >= 0) return fileGetIsCheatUnlocked(fileGetSaveForFoldernum(selected_folder_num), e.bit) ? 1 : 0;
        if (cheat == CHEAT_MAGNUM) {
            // Completion on one of the three difficulties is enough, since each is asked for
            // separately.
            return cmCompleted(17, DIFFICULTY_AGENT) || cmCompleted(17, DIFFICULTY_SECRET) ||
                   cmCompleted(17, DIFFICULTY_00);
        }
        if (cheat == CHEAT_LASER) return cmCompleted(18, DIFFICULTY_SECRET) || cmCompleted(18, DIFFICULTY_00);
        return cmCompleted(19, DIFFICULTY_00);
    }
    return 0;
}

void update_menu15_cheat(void) {
    g_AppendCheatSinglePlayer = 0;
    g_AppendCheatMultiPlayer = 0;
    for (s32 id = 1; id <= CM_LAST_CHEAT; id++) {
        if (!g_CheatActivated[id]) continue;
        g_AppendCheatSinglePlayer = 1;
        // The id > 24 test comes first so that the mask is never shifted by 32 or more, which
        // would be undefined. For id 12 the mask bit is 0, so that cheat alone leaves the
        // multiplayer flag clear.
        const bool counts = id > 24 || (CM_MP_SUMMARY_MASK >> id & 1);
        if (cheatCheckIfMPCheat(id) && counts) g_AppendCheatMultiPlayer = 1;
    }
}

void frontDropUnearnedCheats(void) {
    bool dropped = false;
    for (s32 id = 1; id <= CM_LAST_CHEAT; id++) {
        // Line mode and the ids from CHEAT_PORT_SNIPER_ROCKET up are not tied to a folder, so they
        // stay on without a save bit.
        if (!g_CheatActivated[id] || id == CHEAT_LINEMODE || id >= CHEAT_PORT_SNIPER_ROCKET) continue;
        if (frontCheckIfCheatIsUnlocked(id)) continue;
        g_CheatActivated[id] = 0;
        dropped = true;
    }
    // The summary flags are derived from g_CheatActivated and would go stale if a cheat were
    // dropped without this.
    if (dropped) update_menu15_cheat();
}

void init_menu15_cheat(void) {
    debCallNote("init_menu15_cheat");  // the driver's call log tests read
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    totalunlockedcheats = 0;
    for (s32 id = 1; id <= CM_LAST_CHEAT; id++) {
        // Walking the ids upwards keeps the list in id order. cheat_available must already be
        // filled for this folder, which interface_menu06_modesel does.
        if (cheat_available[id]) arrayUnlockedCheats[totalunlockedcheats++] = (u32)id;
    }
    cheathighlighted = 0;
    load_walletjarn();
}

// The highest row r <= last whose top y lies at or above the cursor; -1
// when the cursor is above the first row.
static s32 cmRowAt(f32 y, s32 last) {
    s32 found = -1;
    for (s32 r = 0; r <= last; r++) {
        // With rows at 53, 73, 93 and 113, a y of 95 gives row 2. A cursor below the last row
        // keeps that last row.
        if (y >= (f32)(CM_ROW_Y0 + CM_ROW_STEP * r)) found = r;
    }
    return found;
}

static void cmHighlight(f32 x, f32 y) {
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    // Entry 0 is the fallback, so a cursor above the first row still highlights the first cheat.
    cheathighlighted = 0;
    if (x > 390.0f && y > 223.0f) {
        tab_prev_highlight = 1;
        return;
    }
    const s32 n = totalunlockedcheats;
    if (n <= 0) return;
    if (n < CM_ONE_COLUMN_MAX) {
        const s32 r = cmRowAt(y, n - 1);
        if (r >= 0) cheathighlighted = r;
        return;
    }
    if (x >= CM_RIGHT_X) {
        // The last right-hand row is n - 13: with 20 cheats that is row 7, which becomes entry 12
        // + 7 = 19.
        const s32 r = cmRowAt(y, n - CM_ONE_COLUMN_MAX);
        if (r >= 0) {
            cheathighlighted = CM_ROWS_LEFT + r;
            return;
        }
    }
    // The left column, and a cursor above the right column's first row.
    const s32 r = cmRowAt(y, CM_ROWS_LEFT - 1);
    if (r >= 0) cheathighlighted = r;
}

void interface_menu15_cheat(void) {
    // 1.
    soloMenuSetView();
    MP_menu_selected_option = 0;
    // 2. The highlight stays while A or Z is held.
    if (!soloMenuHeld(CM_BUTTONS_GRAB)) cmHighlight(cursor_h_pos, cursor_v_pos);
    // 3.
    if (soloMenuPressed(CM_BUTTONS_GRAB)) {
        if (tab_prev_highlight) tab_prev_selected = 1;
        else MP_menu_selected_option = 1;
        soloMenuPlay(CM_SFX_TAB);
    }
    soloMenuBackPress();
    // 4.
    static const s32 kOn[] = {SW_TABS, SW_BLANK, 6};
    soloMenuSwitches(kOn, 3);
    frontUpdateControlStickPosition();
    // 5. An empty list has nothing to toggle.
    if (tab_prev_selected) {
        maybe_prev_menu = MENU_MODE_SELECT;
        if (!g_portMenuMouseOwns) {
            cursor_h_pos = 126.0f;
            // The same row formula as setCursorPOSforMode: a gamemode of 2 gives 290, inside the
            // mode select's cheat line.
            cursor_v_pos = 226.0f + 32.0f * (f32)gamemode;
        }
    } else if (MP_menu_selected_option && cheathighlighted >= 0 && cheathighlighted < totalunlockedcheats) {
        const u32 id = arrayUnlockedCheats[cheathighlighted];
        if (id > 0 && id < CHEAT_COUNT) g_CheatActivated[id] = g_CheatActivated[id] ? 0 : 1;
    }
}

static Gfx *cmEntry(Gfx *gdl, s32 entry, s32 nameX, s32 stateX, s32 boxX1, s32 boxPad, s32 y) {
    const u32 id = arrayUnlockedCheats[entry];
    const char *name = cheatGetMenuTextPointer((s32)id);
    if (entry == cheathighlighted && !tab_prev_highlight) {
        s32 w, h;
        soloMenuMeasure(name, &w, &h);
        // The box goes into the display list before the name, so the text lies on top of it. Its
        // right edge is measured from the screen's left: 60 + w for a name starting at 55, five
        // past its end.
        gdl = microcode_constructor_related_to_menus(gdl, boxX1, y - 1, w + boxPad, y + 14, CM_RGBA_BOX);
    }
    gdl = soloMenuText(gdl, nameX, y, name, CM_RGBA_TEXT);
    const bool on = id < CHEAT_COUNT && g_CheatActivated[id];
    return soloMenuText(gdl, stateX, y, langGet(on ? CM_TEXT_ON : CM_TEXT_OFF), on ? CM_RGBA_ON : CM_RGBA_TEXT);
}

Gfx *constructor_menu15_cheat(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    const s32 n = totalunlockedcheats;
    for (s32 e = 0; e < n && e < CM_ROWS_LEFT; e++) {
        gdl = cmEntry(gdl, e, 55, 179, 53, 60, CM_ROW_Y0 + CM_ROW_STEP * e);
    }
    for (s32 e = CM_ROWS_LEFT; e < n; e++) {
        // The right column restarts at the top row: entry 14 is row 2, at y 93.
        gdl = cmEntry(gdl, e, 220, 344, 218, 225, CM_ROW_Y0 + CM_ROW_STEP * (e - CM_ROWS_LEFT));
    }
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}
