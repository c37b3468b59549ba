// The front end's test switches, read by the menu driver each tick in this
// order: QV_STAGE launches a solo stage, QV_MP a multiplayer match (with its
// QV_MP* details), QV_DEMO plays a demo, QV_MENU goes to a menu and
// QV_CURSOR holds the menu cursor. Each group fires at most once per run.
#include "game/files/savefile.h"
#include "game/menu/menu.h"
#include "game/input/ramrom.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpweapons.h"
#include "port_profiles.h"
#include "port_console.h"
#include "port_env.h"

#include <ctype.h>
#include <string.h>

// A launch switch's state: not read yet, armed, done (or not set).
enum MenuSwitchState {
    MENU_SWITCH_UNREAD = 0,
    MENU_SWITCH_ARMED = 1,
    MENU_SWITCH_DONE = 2,
};

// Solo stage names for QV_STAGE, lower case; a value matches only a row of
// exactly its length.
static const struct {
    const char *name;
    s32 stage;
} sSoloStages[] = {
    {"dam", 33},       {"facility", 34}, {"runway", 35},  {"surface", 36},  {"bunker1", 9},  {"silo", 20},
    {"frigate", 26},   {"surface2", 43}, {"bunker2", 27}, {"statue", 22},   {"archives", 24}, {"streets", 29},
    {"depot", 30},     {"train", 25},    {"jungle", 37},  {"control", 23},  {"caverns", 39}, {"cradle", 41},
    {"aztec", 28},     {"egypt", 32},    {"citadel", 40}, {"complex", 31},  {"temple", 38},  {"cuba", 54},
};

static s32 sStageSwitch = MENU_SWITCH_UNREAD;
static s32 sStageLaunch;
static s32 sStageTicks;
static s32 sStageAfter = -1;

// The leading decimal digits of text (it starts with one), saturating
// rather than overflowing on a long run of digits.
static s32 menuLeadingNumber(const char *text) {
    s32 v = 0;
    for (; isdigit((unsigned char)*text); text++) v = v > 100000000 ? v : v * 10 + (*text - '0');
    return v;
}

static bool menuNameIs(const char *value, const char *name) {
    size_t n = strlen(name);
    if (strlen(value) != n) return false;
    for (size_t i = 0; i < n; i++) {
        if ((char)(value[i] | 0x20) != name[i]) return false;
    }
    return true;
}

static void menuStageSwitchRead(void) {
    const char *value = portEnvGet("QV_STAGE");
    sStageSwitch = MENU_SWITCH_DONE;
    if (!value || !*value) return;
    if (isdigit((unsigned char)value[0])) {
        sStageLaunch = menuLeadingNumber(value);
        sStageSwitch = MENU_SWITCH_ARMED;
        return;
    }
    for (const auto &row : sSoloStages) {
        if (!menuNameIs(value, row.name)) continue;
        sStageLaunch = row.stage;
        sStageSwitch = MENU_SWITCH_ARMED;
        return;
    }
    portConLogf("qv: QV_STAGE=%s not recognized\n", value);
}

static void menuStageSwitchTick(void) {
    if (sStageAfter < 0) {
        const char *after = portEnvGet("QV_STAGE_AFTER");
        sStageAfter = (after && isdigit((unsigned char)after[0])) ? menuLeadingNumber(after)
                                                                 : MENU_STAGE_LAUNCH_DEFAULT_TICKS;
    }
    if (++sStageTicks < sStageAfter) return;
    const char *diffText = portEnvGet("QV_DIFF");
    s32 diff = (diffText && diffText[0] >= '0' && diffText[0] <= '3') ? diffText[0] - '0' : 0;
    // As the legal screen would have: the stage start applies folder 0's
    // stored options, so its save must be read and checked (or made new).
    fileValidateSaves();
    fileSetCurrentFolder(0);
    set_selected_difficulty(diff);
    set_solo_and_ptr_briefing(sStageLaunch);
    selected_num_players = 1;
    // The ordinary hand-over: the run-stage menu asks for the stage once the
    // switch screen has put back the standard screen set-up.
    is_emulating_spectrum = 1;
    menu_update = MENU_RUN_STAGE;
    portConLogf("qv: QV_STAGE direct launch: levelid=%d diff=%d\n", sStageLaunch, diff);
    sStageSwitch = MENU_SWITCH_DONE;
}

// --- Match launch -------------------------------------------------------------------------------

// Arena names for QV_MP: rows of the arena table (row 0, random, has none).
static const struct {
    const char *name;
    s32 row;
} sArenas[] = {
    {"temple", 1},   {"complex", 2}, {"caves", 3},     {"library", 4}, {"basement", 5}, {"stack", 6},  {"facility", 7},
    {"bunker", 8},   {"archives", 9}, {"caverns", 10}, {"egypt", 11},  {"statue", 12},  {"cradle", 13},
};

#define MENU_MP_LAUNCH_TICKS 120
#define MENU_DEMO_LAUNCH_TICKS 120
#define MENU_MPSET_TEXT_BYTES 4096

static s32 sMpSwitch = MENU_SWITCH_UNREAD;
static s32 sMpArena;
static s32 sMpTicks;

static const char *envValue(const char *name) {
    const char *v = portEnvGet(name);
    return v && *v ? v : nullptr;
}

// The first character of a detail variable when it lies in lo..hi, else def.
static s32 envDigit(const char *name, s32 lo, s32 hi, s32 def) {
    const char *v = envValue(name);
    return v && v[0] >= '0' + lo && v[0] <= '0' + hi ? v[0] - '0' : def;
}

static void menuMpSwitchRead(void) {
    const char *value = envValue("QV_MP");
    sMpSwitch = MENU_SWITCH_DONE;
    if (!value) return;
    for (const auto &row : sArenas) {
        if (!menuNameIs(value, row.name)) continue;
        sMpArena = row.row;
        sMpSwitch = MENU_SWITCH_ARMED;
        return;
    }
    portConLogf("qv: QV_MP=%s not recognized\n", value);
}

// QV_MPCHARS: one entry per player; digits set the character, '-' and
// digits clear it, an empty entry leaves it. A comma ends an entry, any
// other character ends the list.
static void menuMpChars(void) {
    const char *p = envValue("QV_MPCHARS");
    for (s32 player = 0; p && player < 4; player++) {
        const bool negative = *p == '-';
        const char *digits = negative ? p + 1 : p;
        if (isdigit((unsigned char)*digits)) {
            s32 c = negative ? -1 : portMpParseNumber(digits);
            while (isdigit((unsigned char)*digits)) digits++;
            p = digits;
            if (portMpSetupCharOk(c)) {
                player_char[player] = c;
                portConLogf("qv: QV_MPCHARS: player %d = char %d\n", player + 1, c);
            } else {
                portConLogf("qv: QV_MPCHARS: player %d: char %d refused (-1 to %d)\n", player + 1, c,
                            MP_CHAR_ROWS - 1);
            }
        }
        if (*p != ',') break;
        p++;
    }
}

static void menuMpLength(void) {
    const s32 row = envDigit("QV_MPLENGTH", 0, MP_GAME_LENGTH_ROWS - 1, -1);
    if (row < 0) return;
    game_length = row;
    port_mp_lim[0] = multi_game_lengths[row].time / MP_TICKS_PER_MINUTE;
    port_mp_lim[1] = multi_game_lengths[row].points;
    portConLogf("qv: QV_MPLENGTH: game_length=%d\n", row);
}

static void menuMpWeaponSet(void) {
    const char *name = envValue("QV_MPWSET");
    if (!name) return;
    if (strcmp(name, "random") == 0 || strcmp(name, "randomset") == 0) {
        setMPWeaponSet(name[6] ? MP_WEAPON_SET_RANDOM_SET : MP_WEAPON_SET_RANDOM);
        portConLogf("qv: QV_MPWSET: %s\n", name);
        return;
    }
    int32_t items[WSET_SLOTS];
    if (!portWsetLoad(name, items)) return;
    portMpWeaponCustomApply(items);
    portWsetSetCurrent(name);
    portConLogf("qv: QV_MPWSET: custom weapon set %s\n", name);
}

static void menuMpTeams(void) {
    const char *teams = envValue("QV_MPTEAMS");
    if (!teams) return;
    port_mp_teams_on = 1;
    for (s32 i = 0; i < 4 && teams[i]; i++) {
        const char c = teams[i];
        port_mp_team[i] = c == 'B' || c == 'b' || c == '1';
    }
    portConLogf("qv: QV_MPTEAMS: %s\n", teams);
}

// QV_MPSET: a saved match file applied to the multiplayer setup; false
// when the switch is unset.
static bool menuMpSettingsLoad(void) {
    const char *name = envValue("QV_MPSET");
    if (!name) return false;
    static char text[MENU_MPSET_TEXT_BYTES];
    const bool found = portMpSetRead(name, text, sizeof text) != 0;
    if (found) {
        portMpSetApplyText(text);
        portMpSetSetCurrent(name);
    }
    portConLogf("qv: QV_MPSET: %s %s\n", name, found ? "loaded" : "NOT FOUND");
    return true;
}

// A match file's arena and scenario replace those of the switches.
static void menuMpSettingsFile(s32 *arena, s32 *scen) {
    if (!menuMpSettingsLoad()) return;
    *arena = MP_stage_selected;
    *scen = scenario;
}

static void menuMpSwitchTick(void) {
    if (++sMpTicks < MENU_MP_LAUNCH_TICKS) return;
    s32 scen = envDigit("QV_MPSCENARIO", 0, MPSCENARIOS_MAX - 1, SCENARIO_NORMAL);
    const s32 players = envDigit("QV_MPPLAYERS", MP_PLAYERS_MIN, MP_PLAYERS_MAX, MP_PLAYERS_MIN);
    menuMpChars();
    menuMpLength();
    menuMpWeaponSet();
    fileSetCurrentFolder(0);
    gamemode = GAMEMODE_MULTI;
    selected_num_players = players;
    scenario = scen;
    menuMpTeams();
    s32 arena = sMpArena;
    menuMpSettingsFile(&arena, &scen);
    portMpTeamsEnsure();
    if (!portMpSetupArenaOk(arena)) arena = 0;
    MP_stage_selected = arena;
    selected_stage = multi_stage_setups[arena].stage_id;
    briefingpage = -1;
    is_emulating_spectrum = 1;
    menu_update = MENU_RUN_STAGE;
    portConLogf("qv: QV_MP direct launch: arena=%d levelid=%d scenario=%d players=%d\n", arena, selected_stage, scen,
                players);
    sMpSwitch = MENU_SWITCH_DONE;
}

// --- Demo --------------------------------------------------------------------------------------

static const char *const sDemoNames[] = {
    "dam1",    "dam2",    "facility1", "facility2", "facility3", "runway1",  "runway2",
    "bunker1", "bunker2", "silo1",     "silo2",     "frigate1",  "frigate2", "train",
};
#define MENU_DEMO_COUNT ((s32)(sizeof sDemoNames / sizeof sDemoNames[0]))

static s32 sDemoSwitch = MENU_SWITCH_UNREAD;
static s32 sDemoIndex;
static s32 sDemoTicks;

static void menuDemoSwitchRead(void) {
    const char *value = envValue("QV_DEMO");
    sDemoSwitch = MENU_SWITCH_DONE;
    if (!value) return;
    s32 index = -1;
    if (isdigit((unsigned char)value[0])) {
        index = menuLeadingNumber(value);
        if (index >= MENU_DEMO_COUNT) index = -1;
    } else {
        for (s32 i = 0; i < MENU_DEMO_COUNT && index < 0; i++) {
            if (menuNameIs(value, sDemoNames[i])) index = i;
        }
    }
    if (index < 0) {
        portConLogf("qv: QV_DEMO=%s not recognized\n", value);
        return;
    }
    sDemoIndex = index;
    sDemoSwitch = MENU_SWITCH_ARMED;
}

static void menuDemoSwitchTick(void) {
    if (++sDemoTicks < MENU_DEMO_LAUNCH_TICKS) return;
    portPlayRamromDemo(sDemoIndex);
    portConLogf("qv: QV_DEMO direct playback: %s (index %d)\n", sDemoNames[sDemoIndex], sDemoIndex);
    sDemoSwitch = MENU_SWITCH_DONE;
}

// --- Menu and cursor -----------------------------------------------------------------------------

static s32 sMenuSwitch = MENU_SWITCH_UNREAD;
static s32 sMenuTarget;
static s32 sMenuAfter;
static s32 sMenuTicks;
static s32 sCursorX = -1, sCursorY = -1, sCursorHold = -1;
static s32 sCursorTicks;

// A QV_MENU code (the text before any comma): the menu it names, or -1.
static s32 menuCodeMenu(const char *code, size_t len) {
    if (len == 0) return -1;
    switch (code[0]) {
    case 's': return MENU_FILE_SELECT;
    case 'f': return MENU_MODE_SELECT;
    case 'i': return MENU_MISSION_SELECT;
    case 'z': return MENU_SPECTRUM_EMU; // the hidden home-computer emulator
    case 'x': break;
    default: return -1;
    }
    if (len >= 2 && code[1] == 'p') return MENU_MP_CONTROL_STYLE;
    if (len >= 3 && code[1] == 'c' && code[2] == 'h') return MENU_MP_CHAR_SELECT;
    if (len >= 3 && code[1] == 's' && code[2] == 't') return MENU_MP_STAGE_SELECT;
    if (len >= 3 && code[1] == 's' && code[2] == 'c') return MENU_MP_SCENARIO_SELECT;
    return MENU_MP_OPTIONS;
}

static void menuCursorRead(void) {
    const char *p = envValue("QV_CURSOR");
    if (!p) return;
    sCursorX = menuLeadingNumber(p);
    while (isdigit((unsigned char)*p)) p++;
    if (*p++ != ',') return;
    sCursorY = menuLeadingNumber(p);
    while (isdigit((unsigned char)*p)) p++;
    if (*p++ != ',') return;
    sCursorHold = menuLeadingNumber(p);
}

static void menuMenuSwitchRead(void) {
    sMenuSwitch = MENU_SWITCH_DONE;
    menuCursorRead();
    const char *value = envValue("QV_MENU");
    if (!value) return;
    const char *comma = strchr(value, ',');
    const size_t len = comma ? (size_t)(comma - value) : strlen(value);
    const s32 menu = menuCodeMenu(value, len);
    if (menu < 0) return;
    sMenuAfter = comma ? menuLeadingNumber(comma + 1) : MENU_STAGE_LAUNCH_DEFAULT_TICKS;
    sMenuTarget = menu;
    sMenuSwitch = MENU_SWITCH_ARMED;
    if (value[0] == 'x') {
        const char last = value[len - 1];
        const s32 count = len > 1 && last >= '2' && last <= '4' ? last - '0' : MP_PLAYERS_MIN;
        gamemode = GAMEMODE_MULTI;
        init_mp_options_for_scenario(count);
    }
}

static void menuCursorTick(void) {
    if (sCursorX < 0 || sCursorY < 0) return;
    if (sCursorHold >= 0 && sCursorTicks >= sCursorHold) return;
    cursor_h_pos = (f32)sCursorX;
    cursor_v_pos = (f32)sCursorY;
    if (sMenuSwitch != MENU_SWITCH_ARMED) sCursorTicks++;
}

static void menuMenuSwitchTick(void) {
    if (sMenuSwitch != MENU_SWITCH_ARMED) return;
    if (++sMenuTicks < sMenuAfter) return;
    // The legal screen's save check may not have run yet: folder 0's menus
    // read its record, so the saves are read and checked (or made new) first.
    fileValidateSaves();
    fileSetCurrentFolder(0);
    // The emulator draws at 1:1 in the standard 320x240 set-up, which only
    // the switch screen puts back: it is entered the way the front end
    // enters it, through the switch screen.
    if (sMenuTarget == MENU_SPECTRUM_EMU) frontChangeMenu(MENU_SPECTRUM_EMU, 1);
    else maybe_prev_menu = sMenuTarget;
    // The front end's match choices come from a match file too (a room's
    // host starts its match from them), unless QV_MP launches one directly.
    if (sMenuTarget != MENU_SPECTRUM_EMU && !envValue("QV_MP")) menuMpSettingsLoad();
    portConLogf("qv: QV_MENU harness: menu=%d\n", sMenuTarget);
    sMenuSwitch = MENU_SWITCH_DONE;
}

void portMenuTestSwitchesTick(void) {
    if (sStageSwitch == MENU_SWITCH_UNREAD) {
        menuStageSwitchRead();
    } else if (sStageSwitch == MENU_SWITCH_ARMED) {
        menuStageSwitchTick();
    }
    if (sMpSwitch == MENU_SWITCH_UNREAD) {
        menuMpSwitchRead();
    } else if (sMpSwitch == MENU_SWITCH_ARMED) {
        menuMpSwitchTick();
    }
    if (sDemoSwitch == MENU_SWITCH_UNREAD) {
        menuDemoSwitchRead();
    } else if (sDemoSwitch == MENU_SWITCH_ARMED) {
        menuDemoSwitchTick();
    }
    if (sMenuSwitch == MENU_SWITCH_UNREAD) menuMenuSwitchRead();
    menuCursorTick();
    menuMenuSwitchTick();
}

void portMenuLaunchResetForTest(void) {
    sStageSwitch = MENU_SWITCH_UNREAD;
    sStageLaunch = 0;
    sStageTicks = 0;
    sStageAfter = -1;
    sMpSwitch = sDemoSwitch = sMenuSwitch = MENU_SWITCH_UNREAD;
    sMpArena = sMpTicks = sDemoIndex = sDemoTicks = 0;
    sMenuTarget = sMenuAfter = sMenuTicks = 0;
    sCursorX = sCursorY = sCursorHold = -1;
    sCursorTicks = 0;
}
