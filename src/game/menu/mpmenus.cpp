// The match-wide multiplayer menus: the options hub (14), the arena grid
// (18), scenario select (19) and team select (20). They read pad 0 and the
// pointer only.
#include "game/menu/mpmenus.h"

#include "deb.h"
#include "game/core/viewport.h"
#include "game/menu/filesel.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/menuopts.h"
#include "game/menu/missionsel.h"
#include "game/menu/mpmenus_needs.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpweapons.h"
#include "game/menu/text.h"
#include "game/menu/text_gbi.h"
#include "game/menu/walletmodel.h"
#include "game/model/blood.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "port_console.h"
#include "port_joy.h"
#include "port_mpov.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <stdio.h>
#include <string.h>

#define MP_BTN_A 0x8000
#define MP_BTN_B 0x4000
#define MP_BTN_Z 0x2000
#define MP_BTN_START 0x1000
#define MP_BTN_DUP 0x0800
#define MP_BTN_DDOWN 0x0400
#define MP_BTN_DLEFT 0x0200
#define MP_BTN_DRIGHT 0x0100
#define MP_BTN_CUP 0x0008
#define MP_BTN_CDOWN 0x0004
#define MP_BTN_CLEFT 0x0002
#define MP_BTN_CRIGHT 0x0001
// The hub treats START apart from these two, as a direct press of the start tab; the later menus
// count it as a choice.
#define MP_BTNS_GRAB (MP_BTN_A | MP_BTN_Z)
#define MP_BTNS_CHOOSE (MP_BTN_A | MP_BTN_Z | MP_BTN_START)

#define MP_SFX_PRESS 199
#define MP_MUSIC_TRACK 23
// Right of this x lie the tabs. In the hub a y above 223 is the previous tab, one up to 130.5 the
// start tab, and the stretch between them is neither.
#define MP_TAB_X 390.0f
#define MP_TAB_BACK_Y 223.0f
#define MP_TAB_START_Y 130.5f
#define MP_RGBA_TEXT 0x000000FFu
#define MP_RGBA_DIM 0x00000070u
#define MP_RGBA_BOX 0x00000032u
#define MP_GBI_FOGCOLOR 0xF8000000u

// Hub text ids.
#define MPHUB_TEXT_TITLE 0x9C4C
#define MPSCEN_TEXT_TITLE 0x9C57
#define MPTEAM_TEXT_TITLE 0x9C58
#define MPTEAM_TEXT_RED 0x9C59
#define MPTEAM_TEXT_BLUE 0x9C5A

// Arena grid.
#define MPARENA_COLUMNS 5
#define MPARENA_ROWS 4
// Cell 14 is the right end of the third row (2 * 5 + 4) and is not selectable.
#define MPARENA_EMPTY_CELL 14
#define MPARENA_LABEL_MAX 30
#define MPARENA_PHOTO_W 68
#define MPARENA_PHOTO_H 44
static const f32 kArenaX[MPARENA_COLUMNS] = {73.0f, 142.0f, 212.0f, 282.0f, 352.0f};
static const f32 kArenaY[MPARENA_ROWS] = {62.0f, 131.0f, 201.0f, 270.0f};

s32 highlight_players, highlight_scenario, highlight_gameselect, highlight_gamelength;
s32 highlight_weaponselect, highlight_character, highlight_health, highlight_controlstyle;
s32 highlight_aimadjustment;
// The arena row under the pointer, or -1 when the pointer is on none that can be chosen.
s32 current_mp_stage_highlighted;
// The scenario number plus one, so that 0 can mean none while the pointer is on the previous tab.
s32 mp_scenario_highlighted;
s32 teamsize;
// A player index that doubles as a screen quadrant: bit 0 is the column and bit 1 the row.
s32 mp_team_quadrant;
// Counts 0 to 19 and wraps; the selected label is drawn for the first ten values and hidden for
// the other ten.
s32 mp_team_blink;

// --- What the menus share -------------------------------------------------------------------

static s32 sBeeps;
// Test input. Each hook is optional by itself: a null one falls through to the real pads.
static const MpMenuInput *sIn;

void portMpMenuTestSetInput(const MpMenuInput *input) { sIn = input; }
s32 portMpMenuBeeps(void) { return sBeeps; }

u16 mpMenuPressed(s32 pad, u16 mask) {
    return sIn && sIn->pressed ? sIn->pressed(pad, mask) : joyGetButtonsPressedThisFrame(pad, mask);
}
u16 mpMenuHeld(s32 pad, u16 mask) { return sIn && sIn->held ? sIn->held(pad, mask) : joyGetButtons(pad, mask); }
// Asking for the range -2 to 1 gives four readings; the menus take the ends as directions and the
// two in the middle as centred.
s32 mpMenuStickX(s32 pad) { return sIn && sIn->stickX ? sIn->stickX(pad) : joyGetStickXInRange(pad, -2, 1); }
s32 mpMenuStickY(s32 pad) { return sIn && sIn->stickY ? sIn->stickY(pad) : joyGetStickYInRange(pad, -2, 1); }
s32 mpMenuControllers(void) { return sIn && sIn->controllers ? sIn->controllers() : joyGetControllerCount(); }

void mpMenuBeep(void) {
    sBeeps++;
    sndPlaySfx(g_sfxBankPtr, MP_SFX_PRESS, nullptr);
}

s32 mpMenuPlayers(void) { return portMpSetupPlayerCount(); }

// The renderer starts each frame from black; then the folder background.
Gfx *mpPageBegin(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    gdl = textPut(gdl, MP_GBI_FOGCOLOR, 0xFFFFFFFFu);
    gdl = frontSetupMenuBackground(gdl);
    // Comes last because callers draw text straight after this routine. The arena grid calls it
    // once more between its pictures and its labels.
    return microcode_constructor(gdl);
}

static void mpTabFlagsClear(void) {
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
}

// --- Options hub (menu 14) ------------------------------------------------------------------

static s32 *const kHubHighlight[MPHUB_ROWS] = {
    &highlight_players,      &highlight_scenario, &highlight_gameselect,   &highlight_gamelength,
    &highlight_weaponselect, &highlight_character, &highlight_health,      &highlight_controlstyle,
    &highlight_aimadjustment,
};
// The room's row for each hub row; -1 where rows never change in a room.
static const s32 kHubRoomRow[MPHUB_ROWS] = {0, 1, 2, 3, 4, -1, 5, -1, 7};
// Indexed by hub row like the highlight and room tables above, so a new row needs an entry at the
// same place in all three.
static const u16 kHubLabel[MPHUB_ROWS] = {0x9C4D, 0x9C4E, 0x9C4F, 0x9C50, 0x9C51, 0x9C52, 0x9C53, 0x9D1E, 0x9C54};

s32 mpHubRowEnabled(s32 row) {
    switch (row) {
    case MPHUB_ROW_PLAYERS:
    case MPHUB_ROW_SCENARIO: return 1;
    case MPHUB_ROW_ARENA: return unlock_stage_select != 0;
    case MPHUB_ROW_LENGTH: return unlock_game_length != 0;
    case MPHUB_ROW_WEAPONS: return unlock_weapon_select != 0;
    case MPHUB_ROW_CHARACTER: return unlock_chars != 0;
    case MPHUB_ROW_HANDICAP: return unlock_handicap != 0;
    case MPHUB_ROW_CONTROL: return unlock_control_style != 0;
    case MPHUB_ROW_AIM: return unlock_aim_sight != 0;
    default: return 0;
    }
}

// Whether the room lets this member change a hub row (1 outside a room).
static s32 mpHubRoomAllows(s32 row) {
    // Inside a room a row marked -1 is refused without asking the lobby.
    if (!portMpLobbyActive()) return 1;
    return kHubRoomRow[row] >= 0 && portMpLobbyRowEditable(kHubRoomRow[row]);
}

s32 mpHubHighlightedRow(void) {
    for (s32 r = 0; r < MPHUB_ROWS; r++) {
        if (*kHubHighlight[r]) return r;
    }
    return -1;
}

static void mpHubBackToModeSelect(void) {
    maybe_prev_menu = MENU_MODE_SELECT;
    setCursorPOSforMode(gamemode);
}

// Arenas the random draw may give: unlocked rows with a stage of their own. A negative stage id
// marks a row that asks for a draw, so it cannot be a result.
static bool mpArenaDrawable(s32 row) {
    return check_if_mp_stage_unlocked(row) && multi_stage_setups[row].stage_id >= 0;
}

s32 portMpDrawArenaStage(void) {
    bool any = false;
    for (s32 r = 1; r < MP_ARENA_ROWS; r++) any = any || mpArenaDrawable(r);
    // Without this check the loop below would not end when no row qualifies. With at least one, it
    // redraws until it hits a usable row, which gives each of them the same chance. Row 0 is left
    // out of both.
    if (!any) return -1;
    for (;;) {
        const s32 r = 1 + (s32)(randomGetNext() % (u32)(MP_ARENA_ROWS - 1));
        if (mpArenaDrawable(r)) return multi_stage_setups[r].stage_id;
    }
}

s32 mpHubArenaStage(s32 row) {
    // An invalid row is treated as row 1, which is also the last resort when a draw finds nothing.
    if (!portMpSetupArenaOk(row)) row = 1;
    if (multi_stage_setups[row].stage_id >= 0) return multi_stage_setups[row].stage_id;
    const s32 stage = portMpDrawArenaStage();
    if (stage >= 0) return stage;
    // With no fixed arena available the first row plays.
    portConLogf("qv: mp: no arena available for the random arena\n");
    return multi_stage_setups[1].stage_id;
}

void init_menu0E_mpoptions(void) {
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    // Runs once for each time the flag is raised: clearing it keeps the music from starting again
    // when the player comes back from one of the hub's own menus.
    if (maybe_is_in_menu) {
        portApplyGlobalVolumes(portMusicVolumeRaw(), portSfxVolumeRaw());
        musicTrack1Play(MP_MUSIC_TRACK);
        maybe_is_in_menu = 0;
    }
    // A count of 0 means no match has been set up yet, so the options are filled in for the
    // controllers now connected.
    if (selected_num_players == 0) init_mp_options_for_scenario(mpMenuControllers());
    if (!check_if_mp_stage_unlocked(MP_stage_selected)) MP_stage_selected = 1;
    for (s32 *h : kHubHighlight) *h = 0;
    load_walletjarn();
}

// Step 2 of the tick: the row or tab under the pointer.
static void mpHubHover(void) {
    for (s32 *h : kHubHighlight) *h = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    const f32 x = cursor_h_pos, y = cursor_v_pos;
    if (x > MP_TAB_X) {
        // The tab flags are left clear between the two limits, so a press there does nothing.
        if (y > MP_TAB_BACK_Y) tab_prev_highlight = 1;
        else if (y <= MP_TAB_START_Y) tab_start_highlight = 1;
        return;
    }
    const s32 iy = (s32)y;
    s32 row = MPHUB_ROW_AIM;
    // Rows are 20 high and follow the drawn lines: y 141 to 160 is row 1, and 280 gives 139 / 20 +
    // 1 = 7. Anything above the list counts as the players row, anything below it as the aim row.
    if (iy <= 140) row = MPHUB_ROW_PLAYERS;
    else if (iy <= 280) row = (iy - 141) / 20 + 1;
    // A locked row hands the highlight to the nearest open row above it.
    while (row > MPHUB_ROW_SCENARIO && !mpHubRowEnabled(row)) row--;
    *kHubHighlight[row] = 1;
    // A row the room refuses loses its highlight and does not pass it upwards, so a press on it
    // finds no row to act on.
    if (portMpLobbyActive() && !mpHubRoomAllows(row)) *kHubHighlight[row] = 0;
}

static void mpHubStart(void) {
    if (!portMpLobbyStartPressed()) {
        // The selection flag outlives the tick, so a refused start has to clear it or the hub
        // would try again on the next one.
        tab_start_selected = 0;
        return;
    }
    portMpTeamsEnsure();
    // A random arena is settled here, at the start, and MP_stage_selected keeps the random row, so
    // the next match draws afresh.
    selected_stage = mpHubArenaStage(MP_stage_selected);
    briefingpage = -1;
    is_emulating_spectrum = 1;
    menu_update = MENU_RUN_STAGE;
}

static void mpHubRowAction(s32 row) {
    switch (row) {
    case MPHUB_ROW_PLAYERS: {
        // Counts up and goes back to 2 past the number of controllers: with four connected, 2, 3,
        // 4, then 2 again. The options are set up anew for the new count.
        s32 n = selected_num_players + 1;
        if (mpMenuControllers() < n) n = 2;
        init_mp_options_for_scenario(n);
        break;
    }
    case MPHUB_ROW_SCENARIO: maybe_prev_menu = MENU_MP_SCENARIO_SELECT; break;
    case MPHUB_ROW_ARENA: maybe_prev_menu = MENU_MP_STAGE_SELECT; break;
    case MPHUB_ROW_LENGTH: select_game_length(); break;
    case MPHUB_ROW_CHARACTER: maybe_prev_menu = MENU_MP_CHAR_SELECT; break;
    case MPHUB_ROW_WEAPONS: incrementMPWeaponSet(); break;
    case MPHUB_ROW_HANDICAP: maybe_prev_menu = MENU_MP_HANDICAP; break;
    case MPHUB_ROW_CONTROL: maybe_prev_menu = MENU_MP_CONTROL_STYLE; break;
    case MPHUB_ROW_AIM: advance_aim_settings_selection(); break;
    default: break;
    }
}

void interface_menu0E_mpoptions(void) {
    debCallNote("interface_menu0E_mpoptions"); // the driver's call log tests read
    soloMenuSetView();
    // 1.
    if (!portMpLobbyActive()) {
        const s32 pads = mpMenuControllers();
        // Outside a room one pad or none cannot play a match, so the hub hands back to mode
        // select. If pads were pulled out but enough remain, the options are set up for the
        // smaller number.
        if (pads <= 1) mpHubBackToModeSelect();
        if (pads < selected_num_players) init_mp_options_for_scenario(pads);
    }
    // 2.
    if (!mpMenuHeld(0, MP_BTNS_GRAB)) mpHubHover();
    // 3.
    s32 row = -1;
    // START starts the match wherever the pointer is. A and Z act on what was highlighted before
    // the press, because hovering stops while either is down.
    if (mpMenuPressed(0, MP_BTN_START)) {
        tab_start_selected = 1;
        mpMenuBeep();
    } else if (mpMenuPressed(0, MP_BTNS_GRAB)) {
        if (tab_prev_highlight) {
            tab_prev_selected = 1;
        } else if (tab_start_highlight) {
            tab_start_selected = 1;
        } else {
            row = mpHubHighlightedRow();
        }
        // A and Z beep only when they hit something; a press between the tabs or on a refused row
        // is silent.
        if (tab_prev_selected || tab_start_selected || row >= 0) mpMenuBeep();
    } else if (mpMenuPressed(0, MP_BTN_B)) {
        tab_prev_selected = 1;
        mpMenuBeep();
    }
    // 4.
    static const s32 kOn[] = {0, 1, 3, 5};
    soloMenuSwitches(kOn, 4);
    frontUpdateControlStickPosition();
    // 5.
    if (tab_prev_selected) {
        mpHubBackToModeSelect();
    } else if (tab_start_selected) {
        mpHubStart();
    } else if (row >= 0) {
        mpHubRowAction(row);
    }
}

// "%d Points\n", "%d Min, %d Pts\n" or "%d Min\n" for limits no game-length
// row names; empty when neither is set.
static void mpHubLimitsFormatted(char *out, u32 size, s32 minutes, s32 kills, bool newline) {
    // Zero means the limit is not set. The newline is left off when the caller has lives to add:
    // 10 minutes and 5 kills give "10 Min, 5 Pts".
    const char *nl = newline ? "\n" : "";
    if (minutes && kills) snprintf(out, size, "%d Min, %d Pts%s", minutes, kills, nl);
    else if (minutes) snprintf(out, size, "%d Min%s", minutes, nl);
    else if (kills) snprintf(out, size, "%d Points%s", kills, nl);
    else out[0] = '\0';
}

void mpHubLimitsText(char *out, u32 size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    // This scenario shows its game-length row and ignores the three numeric limits; an invalid row
    // leaves the text empty.
    if (scenario == SCENARIO_SEFA) {
        if (portMpSetupGameLengthOk(game_length))
            soloMenuAppend(out, size, langGet(multi_game_lengths[game_length].text_preset), true);
        return;
    }
    const s32 minutes = port_mp_lim[0];
    // Kills are taken as unset in this scenario, so a stored kill limit neither shows nor prevents
    // a match with a table row.
    const s32 kills = scenario == SCENARIO_BRAKK ? 0 : port_mp_lim[1];
    const s32 lives = port_mp_lim[2];
    const char *rowText = nullptr;
    for (s32 r = 0; r <= 6; r++) {
        // The table holds times in ticks, so the minutes are converted before comparing. The first
        // row that agrees in both time and points supplies the text.
        if (multi_game_lengths[r].time == minutes * MP_TICKS_PER_MINUTE && multi_game_lengths[r].points == kills) {
            rowText = langGet(multi_game_lengths[r].text_preset);
            break;
        }
    }
    if (!lives) {
        if (rowText) soloMenuAppend(out, size, rowText, true);
        else mpHubLimitsFormatted(out, size, minutes, kills, true);
        return;
    }
    char part[96];
    s32 partLen;
    if (!minutes && !kills) {
        // Lives alone read "1 Life", not the no-limit row's text.
        part[0] = '\0';
        partLen = 0;
    } else if (rowText) {
        // The row's text ends in a newline that would split the line before the lives, so it is
        // cut there, and at 95 characters to fit the buffer.
        const char *nl = strchr(rowText, '\n');
        partLen = nl ? (s32)(nl - rowText) : (s32)strlen(rowText);
        if (partLen > (s32)sizeof part - 1) partLen = (s32)sizeof part - 1;
        memcpy(part, rowText, (size_t)partLen);
        part[partLen] = '\0';
    } else {
        mpHubLimitsFormatted(part, sizeof part, minutes, kills, false);
        partLen = (s32)strlen(part);
    }
    // The comma appears only when something stands before the lives: 10 minutes and 2 lives with
    // no matching row read "10 Min, 2 Lives", and one life alone reads "1 Life".
    snprintf(out, size, "%.*s%s%d %s\n", partLen, part, partLen ? ", " : "", lives, lives == 1 ? "Life" : "Lives");
}

static Gfx *mpHubValue(Gfx *gdl, s32 row, s32 y, u32 rgba) {
    char buf[160];
    const char *text = nullptr;
    switch (row) {
    case MPHUB_ROW_PLAYERS:
        snprintf(buf, sizeof buf, "%d\n", selected_num_players);
        text = buf;
        break;
    case MPHUB_ROW_SCENARIO:
        if (portMpSetupScenarioOk(scenario)) text = langGet(mp_player_counts[scenario].stage);
        break;
    case MPHUB_ROW_ARENA:
        // The indexes are checked before the tables are read; when a check fails text stays null
        // and the row is drawn without a value.
        if (portMpSetupArenaOk(MP_stage_selected)) text = langGet(multi_stage_setups[MP_stage_selected].folder_text_preset);
        break;
    case MPHUB_ROW_LENGTH:
        mpHubLimitsText(buf, sizeof buf);
        text = buf;
        break;
    case MPHUB_ROW_WEAPONS: {
        const s32 set = getMPWeaponSet();
        // Sets from MP_WEAPON_SET_CUSTOM on take their name from portWsetRowText; the others have
        // a text id.
        text = set >= MP_WEAPON_SET_CUSTOM ? portWsetRowText() : langGet(portMpWeaponSetTextID(set));
        break;
    }
    case MPHUB_ROW_CHARACTER:
    case MPHUB_ROW_HANDICAP:
    case MPHUB_ROW_CONTROL: return gdl; // per player: shown in their menus
    case MPHUB_ROW_AIM:
        if (portMpSetupAimSightOk(aim_sight_adjustment))
            text = langGet(mp_sight_adjust_table[aim_sight_adjustment].text_preset);
        break;
    default: break;
    }
    return text ? soloMenuText(gdl, 160, y, text, rgba) : gdl;
}

Gfx *constructor_menu0E_mpoptions(Gfx *gdl) {
    gdl = mpPageBegin(gdl);
    gdl = soloMenuText(gdl, 55, 95, langGet(MPHUB_TEXT_TITLE), MP_RGBA_TEXT);
    for (s32 row = 0; row < MPHUB_ROWS; row++) {
        // These lines have to agree with the bands in mpHubHover: row 1 is drawn at y 141, where
        // its band begins.
        const s32 y = 121 + 20 * row;
        const char *label = langGet(kHubLabel[row]);
        if (*kHubHighlight[row]) {
            s32 w, h;
            soloMenuMeasure(label, &w, &h);
            // The label starts at x 57 and is w wide, so the box reaches 2 units before it and 3
            // past it.
            gdl = microcode_constructor_related_to_menus(gdl, 55, y - 1, w + 60, y + 14, MP_RGBA_BOX);
        }
        bool normal;
        // The players row has no unlock, so the room alone decides. The character row depends on
        // its unlock alone, in a room or not. The control row asks the lobby about row 6 directly,
        // as the room table has no row for it.
        if (row == MPHUB_ROW_PLAYERS) normal = mpHubRoomAllows(row);
        else if (row == MPHUB_ROW_CHARACTER) normal = mpHubRowEnabled(row);
        else if (row == MPHUB_ROW_CONTROL) normal = mpHubRowEnabled(row) && portMpLobbyRowEditable(6);
        else normal = mpHubRowEnabled(row) && mpHubRoomAllows(row);
        gdl = soloMenuText(gdl, 57, y, label, normal ? MP_RGBA_TEXT : MP_RGBA_DIM);
        // The value follows the unlock alone, so in a room a row this member may not change still
        // shows its setting in the normal colour.
        const bool valueNormal = row <= MPHUB_ROW_SCENARIO || mpHubRowEnabled(row);
        gdl = mpHubValue(gdl, row, y, valueNormal ? MP_RGBA_TEXT : MP_RGBA_DIM);
    }
    if (portMpLobbyActive()) {
        s32 enabled = 0;
        const char *label = portMpLobbyStartLabel(&enabled);
        // The lobby supplies the tab's label and whether it works. Without a label no start tab is
        // drawn; a disabled one is dim and does not light up under the pointer.
        if (label) {
            gdl = frontAddTabLabel(gdl, label, enabled && tab_start_highlight, 51, 117, 84,
                                   enabled ? MP_RGBA_TEXT : MP_RGBA_DIM);
        }
    } else {
        gdl = frontAddStartTabText(gdl);
    }
    gdl = frontAddPreviousTabText(gdl);
    // The pointer goes last so that it lies over everything else.
    return frontDrawCursor(gdl);
}

// --- Arena grid (menu 18) ---------------------------------------------------------------------

void init_menu12_mpstage(void) {
    mpTabFlagsClear();
    current_mp_stage_highlighted = 0;
    load_walletjarn();
}

// The first cell whose boundary with the next lies beyond v; `count` when
// none does.
static s32 mpArenaBand(const f32 *centres, s32 boundaries, f32 v) {
    for (s32 i = 0; i < boundaries; i++) {
        // Cells meet halfway between centres, so no point falls between two of them. For the
        // columns the first limits are 107.5 and 177, which puts x 150 in column 1; past the last
        // limit the last column is returned.
        if ((centres[i] + centres[i + 1]) / 2.0f > v) return i;
    }
    return boundaries;
}

void portMpStageInterface(void) {
    soloMenuSetView();
    if (!mpMenuHeld(0, MP_BTNS_CHOOSE)) {
        tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
        // Starts as none on each hover, so leaving the usable cells also drops the highlight.
        current_mp_stage_highlighted = -1;
        const f32 x = cursor_h_pos, y = cursor_v_pos;
        // Both limits must be passed: right of the grid but higher up, the point still belongs to
        // the last column.
        if (x > MP_TAB_X && y > MP_TAB_BACK_Y) {
            tab_prev_highlight = 1;
        } else {
            const s32 col = mpArenaBand(kArenaX, MPARENA_COLUMNS - 1, x);
            const s32 row = mpArenaBand(kArenaY, MPARENA_ROWS - 1, y);
            // A pointer at (150, 140) is column 1, row 1, so cell 6. The fourth row, the empty
            // cell and locked arenas give no highlight.
            const s32 cell = row * MPARENA_COLUMNS + col;
            if (row < MPARENA_ROWS - 1 && cell != MPARENA_EMPTY_CELL && check_if_mp_stage_unlocked(cell))
                current_mp_stage_highlighted = cell;
        }
    }
    if (mpMenuPressed(0, MP_BTNS_CHOOSE)) {
        if (tab_prev_highlight) {
            tab_prev_selected = 1;
        } else if (current_mp_stage_highlighted >= 0) {
            // The arena is stored only on a choice; the previous tab and B return to the hub with
            // the old one kept.
            MP_stage_selected = current_mp_stage_highlighted;
            tab_next_selected = 1;
        }
        mpMenuBeep();
    } else if (mpMenuPressed(0, MP_BTN_B)) {
        tab_prev_selected = 1;
        mpMenuBeep();
    }
    static const s32 kOn[] = {0, 19};
    soloMenuSwitches(kOn, 2);
    frontUpdateControlStickPosition();
    if (tab_prev_selected || tab_next_selected) maybe_prev_menu = MENU_MP_OPTIONS;
}

void interface_menu12_mpstage(void) { portMpStageInterface(); }

// An arena's label: up to its first newline, at most 30 characters,
// upper-cased unless the text is Japanese, ended by a newline.
static void mpArenaLabel(char *out, u32 size, s32 arena) {
    const char *src = langGet(multi_stage_setups[arena].select_screen_text_preset);
    u32 n = 0;
    // The n + 2 test keeps two bytes free for the newline and the terminator, so the 32-byte label
    // holds at most 30 characters. A null text gives a lone newline.
    for (; src && src[n] && src[n] != '\n' && n < MPARENA_LABEL_MAX && n + 2 < size; n++) {
        char c = src[n];
        if (!j_text_trigger && c >= 'a' && c <= 'z') c = (char)(c - 32);
        out[n] = c;
    }
    out[n++] = '\n';
    out[n] = '\0';
}

static Gfx *mpGothicText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba) {
    // Without the font the text is left out and the rest of the page still draws. The print
    // routine gets the addresses of this function's own x and y, so the caller's values stay put
    // for a second pass.
    if (!ptrFontBankGothic) return gdl;
    return frontPrintText(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, rgba, viGetX(), viGetY(), 0, 0);
}

Gfx *portMpStageConstruct(Gfx *gdl) {
    gdl = mpPageBegin(gdl);
    for (s32 a = 0; a < MP_ARENA_ROWS; a++) {
        // The row index gives the place in the grid, so the arena table must not grow beyond the
        // 20 cells or kArenaY would be read past its end.
        const coord2d centre = {kArenaX[a % MPARENA_COLUMNS], kArenaY[a / MPARENA_COLUMNS]};
        const bool hi = a == current_mp_stage_highlighted;
        const bool open = check_if_mp_stage_unlocked(a) != 0;
        const s32 photo = multi_stage_setups[a].photo;
        if (mpstageselimages && photo >= 0 && photo < MPSTAGESEL_IMAGE_COUNT) {
            sImageTableEntry *img = &mpstageselimages[photo];
            texSelect(&gdl, img, TEX_KIND_OPAQUE, 0, 0);
            const coord2d half = {MPARENA_PHOTO_W / 2.0f, MPARENA_PHOTO_H / 2.0f};
            // Brightness tells the states apart: full for the highlighted arena, 110 for an open
            // one and 15 for a locked one, which also gets no label below.
            const s32 c = hi ? 255 : open ? 110 : 15;
            gdl = display_image_at_position(gdl, &centre, &half, img->width, img->height, 0, 0, 0, c, c, c, 255,
                                            img->level > 1, hi);
        }
    }
    gdl = microcode_constructor(gdl);
    char label[MPARENA_LABEL_MAX + 2];
    for (s32 a = 0; a < MP_ARENA_ROWS; a++) {
        if (!check_if_mp_stage_unlocked(a)) continue;
        mpArenaLabel(label, sizeof label, a);
        s32 w = 0, h = 0;
        if (ptrFontBankGothic) textMeasure(&h, &w, label, ptrFontBankGothicChars, ptrFontBankGothic, 0);
        const s32 x = (s32)kArenaX[a % MPARENA_COLUMNS] - 31;
        // Subtracting the height puts the label's foot 29 below the cell's centre, which is 7
        // under the 44-high photo, however tall the text is. Its left side starts 3 inside the
        // photo's edge.
        const s32 y = (s32)kArenaY[a / MPARENA_COLUMNS] + 29 - h;
        const bool hi = a == current_mp_stage_highlighted;
        gdl = mpGothicText(gdl, x, y, label, hi ? 0xFFFFFFFFu : 0x969696FFu);
        // The same text again in the same place at partial opacity, laid over the first pass.
        gdl = mpGothicText(gdl, x, y, label, hi ? 0xFFFFFF64u : 0x96969664u);
    }
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

Gfx *constructor_menu12_mpstage(Gfx *gdl) { return portMpStageConstruct(gdl); }

// --- Scenario select (menu 19) --------------------------------------------------------------------

static bool mpScenarioOpen(s32 s) {
    const s32 n = mpMenuPlayers();
    // Both ends count: a scenario is open when the chosen number of players lies between its
    // minimum and maximum inclusive.
    return n >= mp_player_counts[s].min && n <= mp_player_counts[s].max;
}

void init_menu13_mpscenariosel(void) {
    mpTabFlagsClear();
    load_walletjarn();
}

void interface_menu13_mpscenario(void) {
    soloMenuSetView();
    if (!mpMenuHeld(0, MP_BTNS_GRAB)) {
        tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
        const f32 x = cursor_h_pos, y = cursor_v_pos;
        if (x > MP_TAB_X && y > MP_TAB_BACK_Y) {
            tab_prev_highlight = 1;
            mp_scenario_highlighted = 0;
        } else {
            // The first scenario is the fallback for a pointer above the list or over closed rows,
            // so one is highlighted whenever the pointer is off the tab.
            mp_scenario_highlighted = 1;
            // Searching from the bottom finds the nearest open row at or above the pointer. At y
            // 180, row 2 (from y 175) is taken if open, otherwise row 1 (from 153), otherwise the
            // first.
            for (s32 i = MPSCENARIOS_MAX - 1; i >= 1; i--) {
                if (y >= (f32)(131 + 22 * i) && mpScenarioOpen(i)) {
                    mp_scenario_highlighted = i + 1;
                    break;
                }
            }
        }
    }
    if (mpMenuPressed(0, MP_BTNS_CHOOSE)) {
        mpMenuBeep();
        if (tab_prev_highlight) {
            maybe_prev_menu = MENU_MP_OPTIONS;
        } else if (mp_scenario_highlighted >= 1) {
            reset_mp_options_for_scenario(mp_scenario_highlighted - 1);
            // Scenarios numbered from SCENARIO_2v2 up go on to team select before returning to the
            // hub.
            maybe_prev_menu = mp_scenario_highlighted - 1 >= SCENARIO_2v2 ? MENU_MP_TEAMS : MENU_MP_OPTIONS;
        }
    } else if (mpMenuPressed(0, MP_BTN_B)) {
        mpMenuBeep();
        maybe_prev_menu = MENU_MP_OPTIONS;
    }
    static const s32 kOn[] = {0, 1, 3, 6};
    soloMenuSwitches(kOn, 4);
    frontUpdateControlStickPosition();
}

Gfx *constructor_menu13_mpscenario(Gfx *gdl) {
    gdl = mpPageBegin(gdl);
    gdl = soloMenuText(gdl, 55, 102, langGet(MPSCEN_TEXT_TITLE), MP_RGBA_TEXT);
    for (s32 i = 0; i < MPSCENARIOS_MAX; i++) {
        const char *name = langGet(mp_player_counts[i].stage);
        if (mp_scenario_highlighted == i + 1) {
            s32 w, h;
            soloMenuMeasure(name, &w, &h);
            gdl = microcode_constructor_related_to_menus(gdl, 55, 130 + 22 * i, w + 60, 145 + 22 * i, MP_RGBA_BOX);
        }
        gdl = soloMenuText(gdl, 57, 131 + 22 * i, name, mpScenarioOpen(i) ? MP_RGBA_TEXT : MP_RGBA_DIM);
    }
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Team select (menu 20) ------------------------------------------------------------------------

// The quadrants a scenario's selection ranges over.
static void mpTeamRange(s32 *lo, s32 *hi) {
    *lo = scenario == SCENARIO_2v2 ? 1 : 0;
    *hi = scenario == SCENARIO_2v1 ? 2 : 3;
}

void init_menu14_mpteamsel(void) {
    mpTabFlagsClear();
    teamsize = scenario == SCENARIO_2v1 ? 2 : 3;
    mp_team_blink = 0;
    // A selection left by another scenario is brought into this one's range.
    s32 lo, hi;
    mpTeamRange(&lo, &hi);
    // Entering two against one with quadrant 3 selected gives 2, and entering two against two with
    // 0 gives 1, because there player index 0 has a fixed team and the selection is the partner.
    if (mp_team_quadrant < lo) mp_team_quadrant = lo;
    if (mp_team_quadrant > hi) mp_team_quadrant = hi;
    load_walletjarn();
}

// The selection after one move (the first direction present), or the same.
static s32 mpTeamMove(s32 q) {
    // No centring test is kept for the stick: on a two by two grid a held direction moves the
    // selection once and then finds itself at the edge.
    const bool right = mpMenuPressed(0, MP_BTN_DRIGHT | MP_BTN_CRIGHT) || mpMenuStickX(0) == 1;
    const bool up = mpMenuPressed(0, MP_BTN_DUP | MP_BTN_CUP) || mpMenuStickY(0) == 1;
    const bool left = mpMenuPressed(0, MP_BTN_DLEFT | MP_BTN_CLEFT) || mpMenuStickX(0) == -2;
    const bool down = mpMenuPressed(0, MP_BTN_DDOWN | MP_BTN_CDOWN) || mpMenuStickY(0) == -2;
    const bool leftColumn = (q & 1) == 0, topRow = (q & 2) == 0;
    if (right) {
        // With two against one there is no quadrant 3, so right from the lower left goes to 1
        // instead.
        if (leftColumn) return scenario == SCENARIO_2v1 ? 1 : q + 1;
    } else if (up) {
        // With two against two quadrant 0 cannot be selected, so up from 2 goes across to 1, and
        // left from 1 goes down to 2 in the same way.
        if (!topRow) return scenario == SCENARIO_2v2 ? 1 : q - 2;
    } else if (left) {
        if (!leftColumn) return scenario == SCENARIO_2v2 ? 2 : q - 1;
    } else if (down) {
        // Down from quadrant 1 would give 3, which two against one lacks, so it goes to 2.
        if (topRow) return scenario == SCENARIO_2v1 ? 2 : q + 2;
    }
    return q;
}

void interface_menu14_mpteams(void) {
    soloMenuSetView();
    mp_team_blink = (mp_team_blink + 1) % 20;
    // B rules out both a move and a choice on the same tick. Otherwise the move comes first, so a
    // choice pressed along with a direction applies to the new quadrant.
    const bool back = mpMenuPressed(0, MP_BTN_B) != 0;
    if (back) {
        mpMenuBeep();
        maybe_prev_menu = MENU_MP_OPTIONS;
    } else {
        const s32 q = mpTeamMove(mp_team_quadrant);
        if (q != mp_team_quadrant) {
            mp_team_quadrant = q;
            mpMenuBeep();
        }
    }
    static const s32 kOn[] = {0, 42};
    soloMenuSwitches(kOn, 2);
    if (!back && mpMenuPressed(0, MP_BTNS_CHOOSE)) {
        mpMenuBeep();
        for (s32 p = 0; p < MP_PLAYERS_MAX; p++) {
            s32 flag;
            // In two against two player index 0 and the selected one share team 0: quadrant 2
            // gives 0, 1, 0, 1. Otherwise the selected player alone gets 1. All four seats are
            // written whatever the number of players.
            if (scenario == SCENARIO_2v2) flag = p == 0 || p == mp_team_quadrant ? 0 : 1;
            else flag = p == mp_team_quadrant ? 1 : 0;
            set_players_team_or_scenario_item_flag(p, flag);
        }
        maybe_prev_menu = MENU_MP_OPTIONS;
    }
}

Gfx *constructor_menu14_mpteams(Gfx *gdl) {
    const s32 n = mpMenuPlayers();
    gdl = mpPanelsBegin(gdl, n);
    gdl = mpTextCentred(gdl, 125, 35, langGet(MPTEAM_TEXT_TITLE), MP_RGBA_TEXT);
    for (s32 p = 0; p < n; p++) {
        // The quarter layout is asked for whatever the player count, because the selection moves
        // over quadrants and not over the wide panels of two players.
        const MpPanel panel = mpPanelOf(p, MP_PLAYERS_MAX);
        const bool chosen = p == mp_team_quadrant;
        bool red;
        // The colours preview the flags a choice would store: red stands for 0 and blue for 1.
        if (scenario == SCENARIO_2v2) red = p == 0 || chosen;
        else red = !chosen;
        if (chosen && mp_team_blink > 9) continue;
        gdl = mpPanelClip(gdl, &panel);
        gdl = mpTextCentred(gdl, panel.cx, panel.cy, langGet(red ? MPTEAM_TEXT_RED : MPTEAM_TEXT_BLUE),
                            red ? 0xFF0000FFu : 0x0000FFFFu);
    }
    gdl = mpPanelClip(gdl, nullptr);
    return gdl;
}

// --- Tests ----------------------------------------------------------------------------------------

void portMpMenusResetForTest(void) {
    // Also drops any test input, so reads go to the real pads again until a test sets its own.
    sIn = nullptr;
    sBeeps = 0;
    for (s32 *h : kHubHighlight) *h = 0;
    current_mp_stage_highlighted = 0;
    mp_scenario_highlighted = 0;
    teamsize = 0;
    mp_team_quadrant = 0;
    mp_team_blink = 0;
    portMpCharMenusResetForTest();
}
