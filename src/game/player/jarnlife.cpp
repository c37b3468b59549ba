// Lives: beginning a life, the pad choice, the match respawn, the spawn
// weapon, start-pad visibility, the detached camera and the cuff.
#include "game/player/jarnlife.h"

#include "detmath.h"
#include "game/chr/chr.h"
#include "game/files/savefile.h"
#include "game/input/ramrom.h"
#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/menu/menu.h"
#include "game/model/modelinst.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/jarnmove.h"
#include "game/player/jarnpause.h"
#include "game/player/player.h"
#include "game/prop/setup.h"
#include "game/player/items.h"
#include "port_console.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>

// Gives the current player a new life and helps choose where it begins. A respawn resets the
// player first, picks a pad or the default start, sets feet, collision data and prop from that one
// point, and only then rebuilds the inventory and equips the spawn weapon. The pad choice reads
// the start pads of the stage load and the view records that each player's visibility update
// leaves behind. The detached camera and the cuff switches stand apart and just act on the current
// player.
s32 starting_weapon[2];
// One row per player, one byte per pad. Pads past STARTPAD_VIS_PADS have no byte, and the pad
// choice skips the view test for them.
u8 sPortStartpadVis[4][STARTPAD_VIS_PADS];

#define LIFE_DEG_PER_TURN 360.0f
#define LIFE_TWO_POW_32 4294967296.0f
#define LIFE_DEG_TO_RAD 0.017453292f
// The movement code's feet height and lagged view are kept in units of 0.17
// and 0.1 world units.
#define LIFE_FEET_UNIT 0.17f
#define LIFE_LAG_UNIT 0.1f
#define LIFE_COLLISION_RADIUS 30.0f
// The solo choice's two passes keep this far from the other players.
#define LIFE_SOLO_RADIUS_FAR 1000.0f
#define LIFE_SOLO_RADIUS_NEAR 100.0f
// The default start's search radius for a free tile point.
#define LIFE_DEFAULT_START_RADIUS 30.0f

static const f32 kSpawnPassRadius[SPAWN_PASSES] = {1000.0f, 100.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
// Passes that consult the view records, of them those that also refuse pads
// beside a drawn room, and passes that test the line of sight.
#define SPAWN_LAST_VIS_PASS 4
// The passes loosen step by step: 0 to 3 use every test, 4 drops the neighbour test, 5 the view
// records and 6 the line of sight, leaving distance alone.
#define SPAWN_NEIGHBOUR_EXEMPT_PASS 4
#define SPAWN_LAST_LINE_PASS 5
// The radii of passes 0 to 2 are divided by 10, so the distances in force are 100, 10, 1 and then
// 10 for the rest.
#define SPAWN_SCALED_PASSES 3

// --- Intro records -------------------------------------------------------------------

s32 introRecordKind(const s32 *record) { return ((const u8 *)record)[3]; }

// The lengths repeat those of the stage-start walk in jarnintro.cpp; a change to one table has to
// be made in the other, or the two walks would split the same section differently.
s32 introRecordWords(s32 kind) {
    // The watch record carries hours and minutes and the credits record its
    // table: stepping them as one word would read their values as records.
    static const s32 words[] = {3, 4, 4, 8, 2, 2, 10, 3, 2, 1};
    return kind >= 0 && kind < (s32)(sizeof words / sizeof words[0]) ? words[kind] : 1;
}

bool startpadHasRoom(s32 padnum) {
    if (startpadcount >= 0 && startpadcount < STARTPAD_MAX) return true;
    portConLogf("qv: startpad: the table holds %d start pads - the SPAWN record of pad %d is refused\n", STARTPAD_MAX,
                padnum);
    return false;
}

// --- Begin a life --------------------------------------------------------------------

void jarnviewPlayerBeginLife(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const f32 scale = g_playerPerm ? g_playerPerm->player_perspective_height : 1.0f;
    p->kills_this_life = 0;
    p->eyeheight = LIFE_EYE_SCALE * scale - LIFE_EYE_DROP;
    p->lifestarttime60 = mission_timer;
    p->healthdisplaytime = 0;
    jarninvAddInvItem(ITEM_FIST);
    if (getPlayerCount() <= 1) return;
    currentPlayerEquipWeaponWrapper(GUNLEFT, starting_weapon[1]);
    currentPlayerEquipWeaponWrapper(GUNRIGHT, starting_weapon[0]);
    if (!p->bodyModel) solo_char_load();
}

// --- The pad choice ------------------------------------------------------------------

static f32 lifeHorizontalDistance(const coord3d *a, const coord3d *b) {
    // Height is left out, so a player on the floor above a pad counts as standing on it.
    const f32 dx = a->x - b->x, dz = a->z - b->z;
    return sqrtf(dx * dx + dz * dz);
}

// Pads are numbered modulo the count, which never goes past the table.
static PadRecord *lifePad(s32 index) {
    const s32 n = startpadcount < STARTPAD_MAX ? startpadcount : STARTPAD_MAX;
    return index >= 0 && index < n ? g_Startpad[index] : nullptr;
}

static s32 lifePadCount(void) { return startpadcount < STARTPAD_MAX ? startpadcount : STARTPAD_MAX; }

// Whether the other player j refuses pad i in pass k.
static bool spawnRefused(s32 j, s32 i, s32 k, bool visValid) {
    // o and its prop are used without a test; the caller skips players without them.
    const player *o = g_playerPointers[j];
    const PadRecord *pad = lifePad(i);
    if (!pad) return false;
    if (k <= SPAWN_LAST_VIS_PASS && visValid && i < STARTPAD_VIS_PADS) {
        const u8 vis = sPortStartpadVis[j][i];
        if (vis & STARTPAD_VIS_DRAWN) return true;
        if (k != SPAWN_NEIGHBOUR_EXEMPT_PASS && (vis & STARTPAD_VIS_NEIGHBOUR)) return true;
    }
    if (k <= SPAWN_LAST_LINE_PASS) {
        // A copy, because the line test is given its address and may move it; the prop's own tile
        // must stay. A clear line to the pad refuses it.
        StandTile *cursor = o->prop->stan;
        if (cursor && stanTestLineUnobstructed(&cursor, o->prop->pos.x, o->prop->pos.z, pad->pos.x, pad->pos.z, 0, 0.0f,
                                               0.0f, 0.0f, 1.0f))
            return true;
    }
    f32 radius = kSpawnPassRadius[k];
    if (k < SPAWN_SCALED_PASSES) radius /= 10.0f;
    return lifeHorizontalDistance(&o->prop->pos, &pad->pos) < radius;
}

static s32 spawnChooseInMatch(s32 n) {
    const s32 me = get_cur_playernum();
    const s32 players = getPlayerCount();
    const u32 b = randomGetNext() % 256u;
    // One player without a prop switches the view test off against everyone; the line and distance
    // tests go on for the others.
    bool visValid = true;
    for (s32 j = 0; j < players; j++)
        if (!g_playerPointers[j] || !g_playerPointers[j]->prop) visValid = false;
    for (s32 k = 0; k < SPAWN_PASSES; k++) {
        for (s32 t = 0; t < n; t++) {
            // Starts at a random pad and goes round once: with 5 pads and b 13 the order is 3, 4,
            // 0, 1, 2.
            const s32 i = (s32)((b + (u32)t) % (u32)n);
            bool refused = false;
            for (s32 j = 0; j < players && j < MAX_PLAYER_COUNT && !refused; j++) {
                const player *o = g_playerPointers[j];
                // The player itself and the dead do not hold a pad.
                if (j == me || !o || !o->prop || o->jarnhealth <= 0.0f) continue;
                refused = spawnRefused(j, i, k, visValid);
            }
            if (!refused) return i;
        }
    }
    return (s32)(randomGetNext() % (u32)n);
}

// Whether another player's prop stands within radius of the pad.
static bool spawnCrowded(s32 i, f32 radius) {
    const PadRecord *pad = lifePad(i);
    if (!pad) return false;
    const s32 me = get_cur_playernum();
    for (s32 j = 0; j < getPlayerCount() && j < MAX_PLAYER_COUNT; j++) {
        const player *o = g_playerPointers[j];
        // Dead players count here too, unlike in the match choice.
        if (j == me || !o || !o->prop) continue;
        if (lifeHorizontalDistance(&o->prop->pos, &pad->pos) < radius) return true;
    }
    return false;
}

s32 jarnviewGetRandomSpawnPadIndex(void) {
    player *p = g_CurrentPlayer;
    const s32 n = lifePadCount();
    // Every path ends modulo the pad count: a stage without start pads has no
    // pad to give, and the caller falls back on the default start.
    if (!p || n <= 0) return -1;
    if (getPlayerCount() > 1 && portMpRandomSpawns() && !get_is_ramrom_flag()) return spawnChooseInMatch(n);
    const f32 radii[2] = {LIFE_SOLO_RADIUS_FAR, LIFE_SOLO_RADIUS_NEAR};
    for (f32 radius : radii) {
        for (s32 t = 0; t < n; t++) {
            // The counter is kept in the player and goes on from one choice to the next, so pads
            // are tried in turn: at 5 with 4 pads it becomes 6 and tries pad 2. The unsigned cast
            // below keeps the index from going negative when the counter does.
            p->spawnrandom++;
            const s32 i = (s32)((u32)p->spawnrandom % (u32)n);
            if (!spawnCrowded(i, radius)) return i;
        }
    }
    return (s32)(randomGetNext() % (u32)n);
}

// --- Spawn weapon --------------------------------------------------------------------

s32 portMpSpawnWithWeapon(void) {
    if (getPlayerCount() <= 1 || !portMpSpawnWeapon() || get_is_ramrom_flag()) return 0;
    const s32 item = getPtrMPWeaponSetData()[0].itemID;
    if (item == ITEM_UNARMED || item == ITEM_FIST) return 0;
    jarninvAddInvItem(item);
    const WeaponStats *stats = get_ptr_item_statistics(item);
    const s32 type = stats ? stats->AmmoType : 0;
    if (type > 0 && type < AMMOTYPE_MAX) {
        const s32 mag = stats->MagSize > 0 ? stats->MagSize : 1;
        // Six magazines, capped by the ammo type's limit: a magazine of 30 asks for 180, and a
        // limit of 100 cuts that to 100. A weapon without a magazine size gets 6 rounds at most.
        s32 amount = 6 * mag;
        if ((s32)ammo_related[type].MaxAmmo < amount) amount = (s32)ammo_related[type].MaxAmmo;
        if (amount > 0) give_cur_player_ammo(type, amount);
    }
    return item;
}

// --- Respawn -------------------------------------------------------------------------

// The intro's weapons and ammo for the running demo slot.
static void lifeGiveIntroInventory(void) {
    const s32 *rec = g_CurrentSetup.intro;
    const u8 *file = g_ptrStageSetupFile;
    if (!rec || !file) return;
    // A section without its end record stops at the file's end.
    const u8 *end = file + setupFileSize();
    const s32 slot = check_ramrom_flags();
    while ((const u8 *)rec >= file && (const u8 *)(rec + 1) <= end) {
        const s32 kind = introRecordKind(rec);
        if (kind == INTROTYPE_END || (const u8 *)(rec + introRecordWords(kind)) > end) break;
        // Only items and ammo are given again. Pads, cameras and swirls stay as the stage start
        // left them, and their records must not be converted a second time.
        if (kind == INTROTYPE_ITEM && rec[3] == slot) {
            if (rec[2] < 0) {
                jarninvAddInvItem(rec[1]);
            } else {
                jarninvAddDoublesInvItem(rec[1], rec[2]);
            }
        } else if (kind == INTROTYPE_AMMO && rec[3] == slot) {
            give_cur_player_ammo(rec[1], rec[2]);
        }
        rec += introRecordWords(kind);
    }
}

// The default start: the free tile point nearest the world origin.
static StandTile *lifeDefaultStart(coord3d *pos) {
    *pos = {{0.0f, 0.0f, 0.0f}};
    return stanFindNearestFreeTilePoint(&pos->x, &pos->y, &pos->z, LIFE_DEFAULT_START_RADIUS);
}

// The order matters: the reset comes first so that later steps are not undone, beginning the life
// sets the eyeheight that the eye position needs, and the inventory is emptied before the intro's
// items and the spawn weapon go in.
void mp_respawn_handler(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const s32 me = get_cur_playernum();
    // 1.
    init_player_JARNdata();
    jarnviewPlayerBeginLife();
    g_UpperTextDisplayFlag = 0;
    // 2.
    p->redbloodfinished = p->jarndead = p->deathanimfinished = 0;
    p->startnewjarndie = 1;
    p->healthdamagetype = p->damagetype = 7;
    p->gunammooff = 0;
    p->gunsightmode = 2;
    p->hudmessoff = 0;
    // 3.
    s32 index = 0;
    if (getPlayerCount() > 1 && lifePadCount() > 0) index = jarnviewGetRandomSpawnPadIndex();
    const PadRecord *pad = lifePad(index);
    coord3d at;
    StandTile *tile;
    const char *name;
    if (pad) {
        at = pad->pos;
        tile = pad->stan;
        name = pad->plink ? pad->plink : "";
    } else {
        index = -1;
        tile = lifeDefaultStart(&at);
        name = "default start";
    }
    const f32 y = tile ? jarnviewYPositionRelated(tile, at.x, at.z) : at.y;
    // 4.
    p->feety = p->stanHeight = y;
    p->feetsmoothsum = y / LIFE_FEET_UNIT;
    // The heading is random and the pad's facing plays no part: a draw of 0x40000000 is a quarter
    // of 2^32 and gives 90 degrees.
    p->vv_theta = randomGetNext() / LIFE_TWO_POW_32 * LIFE_DEG_PER_TURN;
    const f32 yaw = p->vv_theta * LIFE_DEG_TO_RAD;
    // 5.
    const coord3d eye = {{at.x, y + p->eyeheight, at.z}};
    collision434 &c = p->collision_info;
    c.current_tile_ptr = c.current_tile_ptr_for_portals = tile;
    c.collision_position = c.pos = c.pos3 = eye;
    c.collision_radius = LIFE_COLLISION_RADIUS;
    // A player whose perspective height is below that of its match character gets half the radius,
    // 15 instead of 30.
    if (getPlayerCount() > 1 && g_playerPerm &&
        g_playerPerm->player_perspective_height < get_player_mp_char_height(me))
        c.collision_radius /= 2.0f;
    c.theta_transform = {{-sinf(yaw), 0.0f, cosf(yaw)}};
    c.applied_view = {{1.0f, 0.0f, 0.0f}};
    c.applied_view2 = {{0.0f, 1.0f, 0.0f}};
    // 6.
    p->jarnprevpos = eye;
    if (p->prop) {
        p->prop->pos = eye;
        p->prop->stan = tile;
    }
    // 7.
    portConLogf("qv: mp spawn p%d pad=%d (%s) stanroom=%d pos=(%.0f %.0f %.0f)\n", me, index, name,
            tile ? getTileRoom(tile) : -1, eye.x, eye.y, eye.z);
    // 8.
    p->viewlagsum = {{c.pos.x / LIFE_LAG_UNIT, c.pos.y / LIFE_LAG_UNIT, c.pos.z / LIFE_LAG_UNIT}};
    // 9.
    jarninvReinitInv();
    for (s32 &held : p->ammoheldarr) held = 0;
    // 10.
    lifeGiveIntroInventory();
    // 11.
    p->speedforwards = p->speedsideways = 0.0f;
    p->feetspeed = -0.0001f;
    // 12.
    if (const s32 item = portMpSpawnWithWeapon()) currentPlayerEquipWeaponWrapper(GUNRIGHT, item);
    // 13.
    if (ChrRecord *chr = p->prop ? chrFromProp(p->prop) : nullptr) {
        p->jarnfadetime60 = 0.0f;
        p->jarnfadetimemax60 = LIFE_BODY_FADE_TICKS;
        p->jarnfadefracnew = 1.0f;
        // The fade starts from what the body shows now, so it doesn't jump: an alpha of 51 gives
        // 0.2 and goes up to 1.
        p->jarnfadefracold = chr->fadealpha / 255.0f;
    }
}

// --- Start-pad visibility ------------------------------------------------------------

void portStartpadVisibilityUpdate(void) {
    // The room tests take no player number, so the call belongs where the rooms' drawn marks are
    // those of the current player's view.
    const s32 me = get_cur_playernum();
    const player *p = g_CurrentPlayer;
    if (getPlayerCount() <= 1 || !p || me < 0 || me > 3) return;
    const s32 n = lifePadCount() < STARTPAD_VIS_PADS ? lifePadCount() : STARTPAD_VIS_PADS;
    for (s32 i = 0; i < n; i++) {
        const PadRecord *pad = g_Startpad[i];
        u8 vis = 0;
        if (p->jarnhealth > 0.0f && pad && pad->stan) {
            const s32 room = getTileRoom(pad->stan);
            if (getROOMID_isRendered(room)) vis |= STARTPAD_VIS_DRAWN;
            if (getROOMID_isNeighborToRendered(room)) vis |= STARTPAD_VIS_NEIGHBOUR;
        }
        sPortStartpadVis[me][i] = vis;
    }
}

// --- Detached camera -----------------------------------------------------------------

static bool lifeSamePoint(const coord3d *a, const coord3d *b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

void jarnviewSetCurrentPlayerPosition(const coord3d *eye, const coord3d *look, const coord3d *up, StandTile *start,
                                      const coord3d *startPos) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (p->cameratile && lifeSamePoint(eye, &p->pos) && lifeSamePoint(look, &p->pos2) && lifeSamePoint(up, &p->offset))
        return;
    StandTile *tile = start;
    // When the walk from start returns zero, a second is tried from the last eye position on the
    // last camera tile. It works on a copy and replaces tile only on success; otherwise tile is
    // what the first walk left.
    if (!walkTilesBetweenPoints_NoCallback(&tile, startPos->x, startPos->z, eye->x, eye->z) && p->cameratile) {
        StandTile *again = p->cameratile;
        if (walkTilesBetweenPoints_NoCallback(&again, p->pos.x, p->pos.z, eye->x, eye->z)) tile = again;
    }
    p->cameratile = tile;
    // Stored after the walks, as the second one starts from the old p->pos.
    p->pos = *eye;
    p->pos2 = *look;
    p->offset = *up;
    p->pos3 = {{eye->x, tile ? stanGetPositionYValue(tile, eye->x, eye->z) : eye->y, eye->z}};
}

// --- Cuff ----------------------------------------------------------------------------

#define CUFF_SWITCHES 6

// Whether switch +k shows for the costume and the folder's hero.
static bool cuffShown(s32 k, s32 type, s32 hero) {
    // For types 0 to 8 exactly one of the six switches shows: type 3 the first, type 4 the last,
    // and type 8 the third for hero 1 and the second otherwise. Another type shows none.
    switch (k) {
    case 0: return type == 3;
    case 1: return type == 1 || type == 6 || type == 7 || (type == 8 && hero != 1);
    case 2: return type == 5 || (type == 8 && hero == 1);
    case 3: return type == 0;
    case 4: return type == 2;
    default: return type == 4;
    }
}

void jarnviewSelectCuff(Model *model, ModelFileHeader *header, s32 first) {
    const player *p = g_CurrentPlayer;
    if (!p || !model || !header || !header->Switches || first < 0) return;
    const s32 hero = fileGetJarnForCurrentFolder();
    for (s32 k = 0; k < CUFF_SWITCHES; k++) {
        const s32 index = first + k;
        if (index >= header->numSwitches) break;
        ModelNode *node = header->Switches[index];
        if (!node) continue;
        // Both values are written, so the cuff of an earlier costume is hidden again. Nodes
        // without run-time data are skipped.
        if (u32 *rw = modelGetNodeRwData(model, node)) *rw = cuffShown(k, p->jarntype, hero) ? 1 : 0;
    }
}
