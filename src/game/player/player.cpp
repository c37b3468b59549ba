// The per-player records (minimal: records, the current player and the tick
// order, kept in player-number order), the persistent per-player records,
// and stand-ins for the player code the level module calls.
#include "game/player/player.h"

#include "deb.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "port_console.h"
#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PLAYER_DEFAULT_FOVY 60.0f
#define PLAYER_DEFAULT_ASPECT (4.0f / 3.0f)
#define PLAYER_DEG_TO_RAD 0.017453292f
// QV_SPAWNXYZ: x, y, z, then optionally heading and pitch.
#define PLAYER_SPAWN_VALUES 5
// How far above the asked point the spawn's floor may lie.
#define PLAYER_SPAWN_FLOOR_REACH 10.0f
// The clearance the default spawn keeps from walls.
#define PLAYER_SPAWN_RADIUS 30.0f

static player sPlayers[MAX_PLAYER_COUNT];
// Each player's prop (minimal: its position).
static PropRecord sPlayerProps[MAX_PLAYER_COUNT];
static s32 sPlayerCount;
static s32 sCurPlayerNum;
static s32 sShuffled[MAX_PLAYER_COUNT];

player *g_CurrentPlayer;
player_data g_PlayerData[MAX_PLAYER_COUNT];
s32 resolution;
s32 g_HudMsgBottomShown;
f32 g_PlayerStandinHealth = 1.0f;
f32 g_PlayerStandinArmor;

s32 getPlayerCount(void) { return sPlayerCount; }

void reset_play_data_ptrs(void) {
    memset(sPlayers, 0, sizeof sPlayers);
    memset(sPlayerProps, 0, sizeof sPlayerProps);
    sPlayerCount = 0;
    sCurPlayerNum = 0;
    g_CurrentPlayer = nullptr;
}

void init_player_data_ptrs_construct_viewports(s32 players) {
    if (players < 1) players = 1;
    if (players > MAX_PLAYER_COUNT) players = MAX_PLAYER_COUNT;
    sPlayerCount = players;
    for (s32 i = 0; i < players; i++) {
        player *p = &sPlayers[i];
        // One view fills the picture; more share it in halves and quarters.
        p->viewx = players > 2 ? 160 : 320;
        p->viewy = players > 1 ? 120 : 240;
        p->viewleft = (players > 2 && (i & 1)) ? 160 : 0;
        p->viewtop = players == 2 ? (s16)(i * 120) : (players > 2 && i >= 2) ? 120 : 0;
        p->fovy = PLAYER_DEFAULT_FOVY;
        p->aspect = PLAYER_DEFAULT_ASPECT;
        p->prop = &sPlayerProps[i];
        sShuffled[i] = i;
    }
    set_cur_player(0);
}

void shuffle_player_ids(void) {
    for (s32 i = 0; i < sPlayerCount; i++) sShuffled[i] = i;
}

s32 get_nth_player_from_shuffled(s32 i) {
    return (i >= 0 && i < sPlayerCount) ? sShuffled[i] : 0;
}

void set_cur_player(s32 n) {
    if (n < 0 || n >= MAX_PLAYER_COUNT) return;
    sCurPlayerNum = n;
    g_CurrentPlayer = &sPlayers[n];
}

s32 get_cur_playernum(void) { return sCurPlayerNum; }

s32 get_player_position_in_shuffled(s32 playernum) {
    for (s32 i = 0; i < sPlayerCount; i++) {
        if (sShuffled[i] == playernum) return i;
    }
    return 0;
}

player *playerGetRecord(s32 n) { return (n >= 0 && n < sPlayerCount) ? &sPlayers[n] : nullptr; }

void currentPlayerSetScreenSize(f32 width, f32 height) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->screenwidth = width;
    g_CurrentPlayer->screenheight = height;
    g_CurrentPlayer->screenwidthhalf = width * 0.5f;
    g_CurrentPlayer->screenheighthalf = height * 0.5f;
}

void currentPlayerSetScreenPosition(f32 left, f32 top) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->screenleft = left;
    g_CurrentPlayer->screentop = top;
}

void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->perspnear = near;
    g_CurrentPlayer->perspfovy = fovy;
    g_CurrentPlayer->perspaspect = aspect;
}

void currentPlayerSetProjectionMatrix(Mtx *m) {
    if (g_CurrentPlayer) g_CurrentPlayer->projectionmtx = m;
}

void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]) {
    if (g_CurrentPlayer) g_CurrentPlayer->projectionmtxf = mf;
}

// Nothing of the player's perspective, height or gait exists yet to set up.
void default_player_perspective_and_height(void) {}
void init_player_gait_object(void) {}

// The watch menu is not written yet, so it is never up.
bool portWatchMenuUp(void) { return false; }

static s32 sWatchMenuField;
s32 portWatchMenuField(void) {
    debStandinNote("portWatchMenuField");
    return sWatchMenuField;
}
void portWatchMenuFieldSet(s32 field) { sWatchMenuField = field; }

f32 getPlayer_c_screenleft(void) { return g_CurrentPlayer ? g_CurrentPlayer->screenleft : 0.0f; }
f32 getPlayer_c_screentop(void) { return g_CurrentPlayer ? g_CurrentPlayer->screentop : 0.0f; }
f32 getPlayer_c_screenwidth(void) { return g_CurrentPlayer ? g_CurrentPlayer->screenwidth : 0.0f; }
f32 getPlayer_c_screenheight(void) { return g_CurrentPlayer ? g_CurrentPlayer->screenheight : 0.0f; }

// --- Mission timer (read by the save folders at mission end) ---------------------
// Minimal: no player movement adds to it yet.
s32 mission_timer;
s32 getMissiontimer(void) { return mission_timer; }

// --- Stand-ins until the player subsystem exists ------------------------------------

void reinit_gunheld_totaltime(void) { debStandinNote("reinit_gunheld_totaltime"); }
void init_player_JARNdata_stats(void) { debStandinNote("init_player_JARNdata_stats"); }
void init_player_JARNdata(void) { debStandinNote("init_player_JARNdata"); }
void jarnviewLoadSetupIntroSection(void) { debStandinNote("jarnviewLoadSetupIntroSection"); }

// Reads up to PLAYER_SPAWN_VALUES comma-separated numbers; the count read.
static s32 playerSpawnValues(const char *text, f32 v[PLAYER_SPAWN_VALUES]) {
    s32 n = 0;
    while (n < PLAYER_SPAWN_VALUES) {
        char *end = nullptr;
        f32 x = strtof(text, &end);
        if (end == text || !isfinite(x)) break;
        v[n++] = x;
        if (*end != ',') break;
        text = end + 1;
    }
    return n;
}

// Until the stage intro section exists: the free tile point nearest the
// world origin, or the point QV_SPAWNXYZ names, set down on the floor below
// it. A point asked for at the floor's height may lie a rounding step under
// it, so the floor is looked for from a little above.
void jarnviewPlayerBeginLife(void) {
    debStandinNote("jarnviewPlayerBeginLife");
    player *p = g_CurrentPlayer;
    if (!p) return;
    f32 v[PLAYER_SPAWN_VALUES] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const char *text = portEnvGet("QV_SPAWNXYZ");
    s32 n = text ? playerSpawnValues(text, v) : 0;
    if (n < 3) n = 0;
    StandTile *tile;
    f32 floorY = v[1];
    if (n > 0) {
        coord3d probe = {{v[0], v[1] + PLAYER_SPAWN_FLOOR_REACH, v[2]}};
        tile = stanFindTileBelowPos(&probe, nullptr, &floorY);
        char hdg[32] = "-", pitch[32] = "-";
        if (n > 3) snprintf(hdg, sizeof hdg, "%.0f", v[3]);
        if (n > 4) snprintf(pitch, sizeof pitch, "%.0f", v[4]);
        if (!tile)
            portConLogf("qv: spawnxyz: NO tile contains (%.0f,%.0f) - spawn is OFF-MESH, Jarn's stan will not track "
                        "him\n",
                        v[0], v[2]);
        portConLogf("qv: spawnxyz (%.0f %.0f %.0f) floor=%.0f askedY=%.0f dy=%.0f hdg=%s pitch=%s stan=%p\n", v[0],
                    floorY, v[2], floorY, v[1], floorY - v[1], hdg, pitch, (void *)tile);
    } else {
        tile = stanFindNearestFreeTilePoint(&v[0], &v[1], &v[2], PLAYER_SPAWN_RADIUS);
        if (tile) floorY = stanGetPositionYValue(tile, v[0], v[2]);
    }
    f32 headingDeg = n > 3 ? v[3] : 0.0f;
    f32 heading = headingDeg * PLAYER_DEG_TO_RAD;
    f32 pitchRad = (n > 4 ? v[4] : 0.0f) * PLAYER_DEG_TO_RAD;
    coord3d pos = {{v[0], floorY, v[2]}};
    // The player's own prop comes from the pool, in the rooms around it.
    PropRecord *prop = chrpropAllocate();
    if (prop) {
        prop->type = PROP_TYPE_VIEWER;
        prop->voidp = nullptr;
        prop->pos = pos;
        prop->stan = tile;
        chrpropActivate(prop);
        chrpropEnable(prop);
        coord3d lo = {{pos.x - PLAYER_SPAWN_RADIUS, pos.y - PLAYER_SPAWN_RADIUS, pos.z - PLAYER_SPAWN_RADIUS}};
        coord3d hi = {{pos.x + PLAYER_SPAWN_RADIUS, pos.y + PLAYER_SPAWN_RADIUS, pos.z + PLAYER_SPAWN_RADIUS}};
        chrpropUpdateRoomList(prop, &lo, &hi, PLAYER_SPAWN_RADIUS);
        chrpropRegisterRooms(prop);
        p->prop = prop;
    } else {
        portConLogf("qv: spawn: no prop left in the pool; the player keeps its old one\n");
    }
    p->prop->pos = pos;
    p->prop->stan = tile;
    p->curRoomIndex = tile ? getTileRoom(tile) : -1;
    p->collision_info.current_tile_ptr_for_portals = tile;
    // The facing turns the other way round from the asked heading.
    p->vv_theta = 360.0f - headingDeg;
    if (p->vv_theta >= 360.0f) p->vv_theta -= 360.0f;
    p->jarnprevpos = pos;
    p->collision_info.pos = pos;
    p->collision_info.applied_view = {{sinf(heading) * cosf(pitchRad), sinf(pitchRad), cosf(heading) * cosf(pitchRad)}};
    p->collision_info.applied_view2 = {{0.0f, 1.0f, 0.0f}};
    // Play starts: the camera mode's environment (no intro camera yet).
    fogLoadLevelEnvironment(lvlGetCurrentStageToLoad(), 0);
}

void sets_a_bunch_of_JARNdata_values_to_default(void) { debStandinNote("sets_a_bunch_of_JARNdata_values_to_default"); }

void jarnviewMovePlayerUpdateViewport(s32, s32, u16) { debStandinNote("jarnviewMovePlayerUpdateViewport"); }

Gfx *maybe_mp_interface(Gfx *gdl) {
    debStandinNote("maybe_mp_interface");
    return gdl;
}

Gfx *jarnviewRenderEmptyPass(Gfx *gdl) { return gdl; }

Gfx *write_stan_tiles_in_yellow(Gfx *gdl) {
    debStandinNote("write_stan_tiles_in_yellow");
    return gdl;
}

void hudmsgBottomShow(const char *) { g_HudMsgBottomShown++; }
f32 currentPlayerGetHealth(void) { return g_PlayerStandinHealth; }
f32 currentPlayerGetArmor(void) { return g_PlayerStandinArmor; }
void set_max_ammo_for_cur_player(void) { debStandinNote("set_max_ammo_for_cur_player"); }
s32 jarn_pressed_reload_activate(void) { return 0; }
void attempt_reload_item_in_hand(s32) { debStandinNote("attempt_reload_item_in_hand"); }
void set_favorite_weapon_for_every_player(void) { debStandinNote("set_favorite_weapon_for_every_player"); }
void cleanupplayersoundrelated(void) { debStandinNote("cleanupplayersoundrelated"); }
void cleanupSFXRelated(void) { debStandinNote("cleanupSFXRelated"); }
void update_bullet_casings(void) { debStandinNote("update_bullet_casings"); }
void portStartpadVisibilityUpdate(void) { debStandinNote("portStartpadVisibilityUpdate"); }
s32 jarninvIsAliveWithFlag(void) { return 0; }
s32 jarninvHasZalvenGun(void) { return 0; }

void jarninvAddInvItem(s32) { debStandinNote("jarninvAddInvItem"); }
void jarninvAddDoublesInvItem(s32, s32) { debStandinNote("jarninvAddDoublesInvItem"); }

s32 g_JarnVisibleToGuards = 1;
void jarnviewSetVisibleToGuardsFlag(s32 value) { g_JarnVisibleToGuards = value; }

// Without projectile physics the object only lands where it was thrown from.
void gunInitProjectileObject(ObjectRecord *obj, const coord3d *pos, struct StandTile *stan, const Mtxf *,
                             const coord3d *, const Mtxf *, PropRecord *) {
    if (!obj || !obj->prop) return;
    obj->prop->pos = *pos;
    obj->prop->stan = stan;
}

void currentPlayerEquipWeaponWrapper(s32 hand, s32 item) {
    if (g_CurrentPlayer && hand >= 0 && hand < 2) g_CurrentPlayer->hands[hand].item = item;
}
