// The level's test harnesses: switches that automated runs set from outside
// to turn cheats on, hand out weapons, walk the player to a point and hide
// it from guards. They count their delays in render passes, so a run with
// two players reaches them in half the frames.
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"
#include "game/level/stan.h"
#include "token.h"
#include "port_env.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Each render pass runs the cheat, gift, weapon-spawn, trace and walk steps in the fixed order of
// lvlRenderHarnesses; the tick's one job is to clear the player's visible-to-guards flag. The
// delays are counters sharing one convention: positive means waiting, 0 means due on this pass,
// and -1 means idle or spent. The walk doesn't move the player itself but publishes a stick
// position and an active flag in globals. The cheat and weapon texts are read when their countdown
// falls due, while the walk target and QV_INVIS are read once and kept in statics until
// lvlHarnessTestReset.
#define LV_DUALSRM_COUNTDOWN 239
#define LV_SPAWNWEP_RETRY 60
#define LV_SPAWNWEP_RADIUS 130.0f
#define LV_SPAWNWEP_RISE 20.0f
#define LV_TRACE_EVERY 300
#define LV_GOTO_ARRIVED 50.0f
#define LV_GOTO_LOG_EVERY 60
#define LV_GOTO_STICK_MAX 60
#define LV_GOTO_WALK 70
#define LV_GOTO_STRAIGHT 30.0f
// 46875 counts to a millisecond is a counter running at 46.875 MHz.
#define LV_COUNTS_PER_MS 46875u
#define LV_PI 3.14159265f
#define ITEM_UZI 9
#define ITEM_LASER 22
#define ITEM_FNP90 14
#define CHEAT_INVINCIBILITY 2
#define CHEAT_ALLGUNS 3
#define CHEAT_LINEMODE 7
#define CHEAT_PORT_ENEMY_FF 76
#define CHEAT_PORT_UNLOCK_DOORS 77

s32 g_PortDualSrmCountdown = -1;
s32 g_PortSpawnWepCount;
PropRecord *g_PortSpawnWepProps[LV_SPAWNWEP_TRACED];
s32 g_PortGotoActive, g_PortGotoStickX, g_PortGotoStickY;

static s32 sGotoState = -2;  // -2 switch not read, -1 no target, 0 steering, 1 arrived
static f32 sGotoTarget[3];
static s32 sGotoPasses;
static s32 sInvis = -1;
static s32 sTracePasses;

// A countdown of passes: it reaches 0 on one pass and is due (and spent,
// -1) on the next.
static bool lvCountdownDue(s32 *countdown) {
    // A countdown set to N falls due N + 1 calls later: 2 becomes 1, then 0, and the third call
    // returns true. Writing -1 at that point makes it fire once; a positive value arms it again.
    if (*countdown > 0) {
        (*countdown)--;
        return false;
    }
    if (*countdown != 0) return false;
    *countdown = -1;
    return true;
}

// --- QV_CHEATS ---------------------------------------------------------------------------

bool lvlTextHasWord(const char *text, const char *word) {
    // This is a substring search, so "guns" is also found inside "allguns". Setting bit 0x20
    // leaves digits and commas as they are, but word itself isn't folded, so a capital letter in
    // it can't match. An empty word matches any text that isn't empty.
    size_t n = strlen(word);
    for (const char *p = text; *p; p++) {
        size_t i = 0;
        while (i < n && p[i] && (p[i] | 0x20) == word[i]) i++;
        if (i == n) return true;
    }
    return false;
}

// Returns whether "dualsrm" armed the gift in this pass.
static bool lvCheatsFromSwitch(void) {
    // A zero in the second cheat column means the word turns on one cheat; "guns" is the row that
    // turns on two.
    static const struct {
        const char *word;
        s32 cheat, also;
    } kWords[] = {
        {"invuln", CHEAT_INVINCIBILITY, 0},
        {"invis", CHEAT_INVISIBILITY, 0},
        {"guns", CHEAT_ALLGUNS, CHEAT_INFINITE_AMMO},
        {"turbo", CHEAT_TURBO_MODE, 0},
        {"rockets", CHEAT_ENEMY_ROCKETS, 0},
        {"linemode", CHEAT_LINEMODE, 0},
        {"enemyff", CHEAT_PORT_ENEMY_FF, 0},
        {"doors", CHEAT_PORT_UNLOCK_DOORS, 0},
    };
    const char *v = portEnvGet("QV_CHEATS");
    if (!v || !v[0]) return false;
    for (const auto &w : kWords) {
        if (!lvlTextHasWord(v, w.word)) continue;
        cheatButtonHandleCheatsTurnedOn(w.cheat);
        if (w.also) cheatButtonHandleCheatsTurnedOn(w.also);
    }
    if (!lvlTextHasWord(v, "dualsrm")) return false;
    // lvlRenderHarnesses skips lvDualSrm on the pass that arms this, so the first decrement comes
    // one pass later and the gift arrives 240 passes after the arming.
    g_PortDualSrmCountdown = LV_DUALSRM_COUNTDOWN;
    return true;
}

static void lvDualSrm(void) {
    if (!lvCountdownDue(&g_PortDualSrmCountdown)) return;
    // The item and its pair go into the inventory and the ammunition is filled before either slot,
    // 0 or 1, is equipped with it.
    jarninvAddInvItem(ITEM_UZI);
    jarninvAddDoublesInvItem(ITEM_UZI, ITEM_UZI);
    set_max_ammo_for_cur_player();
    currentPlayerEquipWeaponWrapper(0, ITEM_UZI);
    currentPlayerEquipWeaponWrapper(1, ITEM_UZI);
}

// --- QV_SPAWNWEAPON ------------------------------------------------------------------------

static s32 lvLeadingNumber(const char *p, const char *end) {
    // Reading stops at the first character that isn't a digit or at end, so a number can't run
    // into the next entry. No digits, or a leading sign, gives 0.
    s32 n = 0;
    for (; p < end && isdigit((unsigned char)*p); p++) n = n * 10 + (*p - '0');
    return n;
}

// Entries are separated by commas, each a known name or a model number with an optional ":item".
// "laser,130:9" gives {187, 22} and {130, 9}, and "rcp90:5" keeps model 197 but replaces the item
// by 5. A bare number gets item 0. Empty entries and unknown names are dropped without taking a
// place in out, and parsing stops once max entries are stored.
s32 lvlSpawnWeaponParse(const char *value, LvlSpawnWeapon *out, s32 max) {
    static const struct {
        const char *name;
        s32 model, item;
    } kNames[] = {{"laser", 187, ITEM_LASER}, {"rcp90", 197, ITEM_FNP90}, {"rcp90mag", 130, ITEM_FNP90}};
    s32 count = 0;
    for (const char *p = value; *p && count < max;) {
        const char *end = strchr(p, ',');
        if (!end) end = p + strlen(p);
        size_t len = (size_t)(end - p);
        // The search is limited to this entry's length; otherwise "laser,130:9" would give the
        // laser the item of its neighbour.
        const char *colon = (const char *)memchr(p, ':', len);
        s32 model = -1, item = 0;
        for (const auto &n : kNames) {
            size_t nl = strlen(n.name);
            // A name has to fill the entry or be followed by a colon. That keeps "rcp90" from
            // claiming "rcp90mag", and the length test in front keeps the comparison inside the
            // entry.
            if (nl <= len && strncasecmp(p, n.name, nl) == 0 && (nl == len || p[nl] == ':')) {
                model = n.model;
                item = n.item;
                break;
            }
        }
        if (model < 0 && len && isdigit((unsigned char)*p)) model = lvLeadingNumber(p, end);
        if (colon) item = lvLeadingNumber(colon + 1, end);
        if (model >= 0) out[count++] = {model, item};
        // Steps over the comma, or stays on the terminator so that the loop ends.
        p = *end ? end + 1 : end;
    }
    return count;
}

static void lvSpawnOne(player *pl, s32 model, s32 item) {
    ObjectRecord *obj = create_new_item_instance_of_model(model, item);
    if (obj && obj->prop) {
        // The spawned weapons stand on a circle round the player, 45 degrees apart: the first at
        // +130 in z, the second at about +92 in both x and z. The count moves on only after a
        // success, so a failed creation leaves no gap. It stops at LV_SPAWNWEP_TRACED, and later
        // weapons then reuse the angle of 360 degrees.
        f32 a = (f32)g_PortSpawnWepCount * LV_PI / 4.0f;
        coord3d pos = {{pl->prop->pos.x + LV_SPAWNWEP_RADIUS * sinf(a), pl->prop->pos.y + LV_SPAWNWEP_RISE,
                        pl->prop->pos.z + LV_SPAWNWEP_RADIUS * cosf(a)}};
        Mtxf identity;
        matrix_4x4_set_identity(&identity);
        coord3d still = {{0.0f, 0.0f, 0.0f}};
        obj->flags |= PROPFLAG_UNCOLLECTABLE;
        gunInitProjectileObject(obj, &pos, pl->prop->stan, &identity, &still, &identity, pl->prop);
        if (g_PortSpawnWepCount < LV_SPAWNWEP_TRACED) g_PortSpawnWepProps[g_PortSpawnWepCount++] = obj->prop;
    }
    printf("qv: spawnweapon: model %d item %d -> %s\n", model, item & 0xff, obj && obj->prop ? "spawned" : "FAILED");
}

static void lvSpawnWeapons(void) {
    if (!lvCountdownDue(&g_PortSpawnWepCountdown)) return;
    const char *v = portEnvGet("QV_SPAWNWEAPON");
    if (!v || !v[0]) return;
    player *pl = g_CurrentPlayer;
    // The spawn needs the player's position and stan. Until both exist the countdown is set again,
    // which brings the next attempt 61 passes later.
    if (!pl || !pl->prop || !pl->prop->stan) {
        g_PortSpawnWepCountdown = LV_SPAWNWEP_RETRY;
        return;
    }
    LvlSpawnWeapon list[64];
    s32 n = lvlSpawnWeaponParse(v, list, 64);
    for (s32 i = 0; i < n; i++) lvSpawnOne(pl, list[i].model, list[i].item);
    fflush(stdout);
}

// Every 300th pass while weapons are traced: where each one is.
static void lvTraceWeapons(void) {
    // The pass counter sits behind the count test, so it advances only while there are weapons to
    // trace.
    if (g_PortSpawnWepCount <= 0 || ++sTracePasses % LV_TRACE_EVERY != 0) return;
    for (s32 i = 0; i < g_PortSpawnWepCount; i++) {
        PropRecord *prop = g_PortSpawnWepProps[i];
        ObjectRecord *obj = prop->obj;
        // The -1 values stay in the printed line when the object has no model to measure.
        f32 scale = -1.0f, size = -1.0f, vis = -1.0f;
        if (obj && obj->model) {
            scale = obj->model->scale;
            size = getinstsize(obj->model);
            vis = chrobjFogVisRangeRelated(prop, size);
        }
        printf("qv: spawnweptrace: %d pos=(%.0f,%.0f,%.0f) flags=%x onscreen=%d room0=%d scale=%f instsize=%f "
               "visfrac=%f timetoregen=%d\n",
               i, prop->pos.x, prop->pos.y, prop->pos.z, prop->flags, prop->flags >> 1 & 1, prop->rooms[0], scale, size,
               vis, prop->timetoregen);
    }
    fflush(stdout);
}

// --- QV_GOTO -----------------------------------------------------------------------------------

f32 lvlGotoSteer(f32 dx, f32 dz, f32 heading, s32 *stickX, s32 *stickY) {
    // The heading counts the opposite way round from atan2f(dx, dz), hence the subtraction from
    // 360. For dx = 100, dz = 0 and heading 0 the angle is 90, the raw error 270 and the wrapped
    // error -90. That gives stick x -60 and y 0, a turn on the spot.
    f32 err = 360.0f - atan2f(dx, dz) * 360.0f / (2.0f * LV_PI) - heading;
    while (err > 180.0f) err -= 360.0f;
    while (err <= -180.0f) err += 360.0f;
    // Two stick units per degree reach the limit of 60 at an error of 30 degrees, the same angle
    // below which walking starts. An error of 10 gives x 20 and y 70, so the player curves onto
    // the line while walking.
    s32 x = (s32)(2.0f * err);
    *stickX = x < -LV_GOTO_STICK_MAX ? -LV_GOTO_STICK_MAX : x > LV_GOTO_STICK_MAX ? LV_GOTO_STICK_MAX : x;
    *stickY = err > -LV_GOTO_STRAIGHT && err < LV_GOTO_STRAIGHT ? LV_GOTO_WALK : 0;
    return err;
}

static u32 lvWallMs(void) { return (u32)(osGetCount() / LV_COUNTS_PER_MS); }

static void lvGoto(void) {
    if (sGotoState == -2) {
        sGotoState = -1;
        const char *v = portEnvGet("QV_GOTO");
        // All three numbers must parse or the walk stays off for good, although the height is not
        // used in the steering or the distance.
        if (v && v[0] && sscanf(v, "%f,%f,%f", &sGotoTarget[0], &sGotoTarget[1], &sGotoTarget[2]) == 3)
            sGotoState = 0;
    }
    player *pl = g_CurrentPlayer;
    if (sGotoState != 0 || !pl || !pl->prop) return;
    const coord3d &pos = pl->prop->pos;
    f32 dx = sGotoTarget[0] - pos.x, dz = sGotoTarget[2] - pos.z;
    f32 d = sqrtf(dx * dx + dz * dz);
    // Distance is measured on the ground plane. On arrival the stick globals are cleared along
    // with the active flag, so no old deflection is left behind, and state 1 keeps later passes
    // from steering again.
    if (d < LV_GOTO_ARRIVED) {
        sGotoState = 1;
        g_PortGotoActive = g_PortGotoStickX = g_PortGotoStickY = 0;
        fprintf(stderr, "qv: goto ARRIVED t=%d wall=%.0f (%.0f %.0f %.0f) dist=%.1f\n", g_GlobalTimer,
                (double)lvWallMs(), pos.x, pos.y, pos.z, d);
        fflush(stderr);
        return;
    }
    f32 err = lvlGotoSteer(dx, dz, pl->vv_theta, &g_PortGotoStickX, &g_PortGotoStickY);
    g_PortGotoActive = 1;
    if (sGotoPasses++ % LV_GOTO_LOG_EVERY == 0) {
        fprintf(stderr, "qv: goto dist=%.0f err=%.0f pos=(%.0f %.0f)\n", d, err, pos.x, pos.z);
        fflush(stderr);
    }
}

// --- "-stanshow_" -------------------------------------------------------------------------------

Gfx *lvlStanShowTiles(Gfx *gdl) {
    static const u32 kColours[3] = {0xff0000ff, 0x00ff00ff, 0x0000ffff};
    for (s32 n = 1; n <= 3; n++) {
        const char *name = tokenFind(n, "-stanshow_");
        // A missing token or an unmatched tile leaves gdl as it was, so each of the three slots
        // works without the others.
        StandTile *tile = name ? stanMatchTileName(name) : nullptr;
        if (tile) gdl = stanDrawDebugTile(gdl, tile, kColours[n - 1]);
    }
    return gdl;
}

// --- Entry points --------------------------------------------------------------------------------

void lvlRenderHarnesses(void) {
    // The && order matters: the switch is read only on the pass where the cheat countdown falls
    // due, and that countdown is spent even if the switch is empty.
    bool armed = lvCountdownDue(&g_PortCheatCountdown) && lvCheatsFromSwitch();
    if (!armed) lvDualSrm();
    lvSpawnWeapons();
    lvTraceWeapons();
    lvGoto();
}

void lvlTickHarnesses(void) {
    // The test is for presence, so QV_INVIS=0 also hides the player. The flag is cleared again on
    // each tick, which overrides whatever set it in between.
    if (sInvis < 0) sInvis = getenv("QV_INVIS") != nullptr;
    if (sInvis) jarnviewSetVisibleToGuardsFlag(0);
}

void lvlHarnessTestReset(void) {
    // The cheat and weapon-spawn countdowns are not touched here. The old walk target may stay
    // too, because state -2 makes lvGoto read the switch again before using it.
    g_PortDualSrmCountdown = -1;
    g_PortSpawnWepCount = 0;
    memset(g_PortSpawnWepProps, 0, sizeof g_PortSpawnWepProps);
    g_PortGotoActive = g_PortGotoStickX = g_PortGotoStickY = 0;
    sGotoState = -2;
    sGotoPasses = 0;
    sTracePasses = 0;
    sInvis = -1;
}
