// The front end's test switches: QV_STAGE launches a solo stage through the
// run-stage hand-over after QV_STAGE_AFTER driver ticks, at the difficulty of
// QV_DIFF. The switch fires once per run.
#include "game/files/savefile.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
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

void portMenuTestSwitchesTick(void) {
    if (sStageSwitch == MENU_SWITCH_UNREAD) {
        menuStageSwitchRead();
    } else if (sStageSwitch == MENU_SWITCH_ARMED) {
        menuStageSwitchTick();
    }
}

void portMenuLaunchResetForTest(void) {
    sStageSwitch = MENU_SWITCH_UNREAD;
    sStageLaunch = 0;
    sStageTicks = 0;
    sStageAfter = -1;
}
