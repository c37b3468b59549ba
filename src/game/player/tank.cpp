// The drivable tank (see tank.h). One tank a stage, one rider: the player
// rides at the turret's pivot, and the tank is placed from the player every
// frame.
#include "game/player/tank.h"
#include "game/chr/chrdamage.h"
#include "game/model/modelmatrix.h"

#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modeltypes.h"
#include "game/player/gunhand.h"
#include "game/player/items.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/objdamage.h"
#include "game/prop/initobjects.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#define TANK_PI 3.14159265f
#define TANK_TWO_PI 6.2831855f
#define DEG2RAD 0.017453292f
#define RAD2DEG 57.29578f
// Degrees a tick at a speedtheta of 1, so hullTurn turns the hull 3.5 degrees in one tick there,
// and 1.75 at 0.5.
#define HULL_TURN_RATE 3.5f
#define TURRET_TURN_RATE (3.5f * 4.0f)
// Each KEEP and SHARE pair adds up to 1. A value lagged with KEEP settles at target / (1 - KEEP),
// so multiplying by SHARE gives the target back: 1 settles at 12.5, and 12.5 * 0.08 is 1. Change
// both halves together or the result is scaled wrongly.
#define TURRET_KEEP 0.92f
#define TURRET_SHARE 0.08f
#define PITCH_KEEP 0.94f
#define PITCH_SHARE 0.06f
// Radians, like the two limits below: a lift of 10 degrees, and a range from 5 degrees down to 25
// degrees up.
#define PITCH_AIM_LIFT 0.17453294f
#define PITCH_MIN (-0.08726647f)
#define PITCH_MAX 0.43633232f
#define HULL_FLOOR_KEEP 0.83f
#define HULL_FLOOR_SHARE 0.17f
#define HULL_LIFT 4.0f
// Pushes one percent further than the estimate, so the hull ends just clear of the edge instead of
// exactly on it.
#define PUSH_MARGIN 1.01f
#define LINE_TYPES 531
#define MOTION_BASE 20000
#define ENGINE_BASE 25000
#define VOLUME_MAX 32767
#define ENGINE_RUNDOWN 1000
#define CRUSH_DAMAGE 3.0f
#define DETONATE_DAMAGE 10000.0f
#define DAMAGE_PENALTY_TICKS 90
#define CRUSH_SFX_LAST 213
#define CRUSH_SFX_FIRST 183
// Marks a character whose crush sounds have had their turn, so crush does not start them again
// each frame the tank stays on top.
#define CHRFLAG_CRUSH_YELLED 0x01000000
#define CHR_ACTION_DIE 4
#define NODE_PIVOT_A 1
#define NODE_PIVOT_B 2
#define NODE_BARREL 3
#define NODE_TIP 4
#define NODE_HULL 5
#define NODE_TURRET 6
#define SOUND_VOLUME_EVENT 8

s32 g_PlayerIsInTank;
PropRecord *g_PlayerTankProp, *g_WorldTankProp;
f32 g_PlayerTankYOffset;
s32 g_JarnCanEnterTank;
s32 g_EnterTankAudioState;
// The first is the climb's progress from 0 to 1. The second is the weight of the entry pose made
// from it, which falls from 1 to 0.
f32 g_TankEnteringSitHeight, g_TankEnteringSitHeightRemain;
coord3d g_EnterTankCoord;
f32 g_TankEnterJarnVertAngleDeg, g_TankEnterJarnHorizAngleDeg;
// Angles in radians. g_TankTurretTurn is the turn added to g_TankTurretAngle on each drive frame,
// and that sum is the aim the visible turret lags behind.
f32 g_TankOrientationAngle, g_TankTurretTurn, g_TankTurretAngle, g_TankTurnSpeed;
// The first value is not in degrees: it is the lag filter's running sum, equal to the second
// divided by TURRET_SHARE. The second is the turret's angle relative to the hull, in radians.
// Write one without the other and the next turretTurn drifts back to the old angle.
f32 g_TankTurretOrientationAngleDeg, g_TankTurretOrientationAngleRad, tank_turret_turn_speed;
// The same pairing for the gun's pitch: the first is the running sum, the second is PITCH_SHARE
// times it, in radians.
f32 g_TankTurretVerticalAngleRelated, g_TankTurretVerticalAngle;
f32 tank_turret_unused_angle;
// The turret pivot's offset in the tank's model space, unscaled. Its users multiply by the model's
// scale and turn it by the hull's angle.
coord3d g_TankModelPositionOffset;
s32 g_TankDamagePenaltyTicks;
// Slot 0 holds the engine sounds, start and loop alike; slot 1 holds the motion loop.
ALSoundState *g_TankSfxState[2];
// The engine volume last asked for, kept so that the run-down can carry on from where driving left
// it.
s32 g_TankEngineSfxVolume;

// --- Helpers -------------------------------------------------------------------------------

static f32 wrap2Pi(f32 a) { return mechWrap2Pi(a); }

static f32 wrap360(f32 a) {
    // fmodf keeps the sign of its first argument, so a negative remainder needs one more turn: -30
    // becomes 330, and 725 becomes 5.
    a = fmodf(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

// x' = x cos a - z sin a, z' = x sin a + z cos a.
static coord3d turnY(const coord3d &v, f32 a) {
    const f32 c = cosf(a), s = sinf(a);
    return {{v.x * c - v.z * s, v.y, v.x * s + v.z * c}};
}

// Per tick x = x * keep + add, over a frame of t ticks (t may be fractional).
static f32 lagTicks(f32 x, f32 keep, f32 add, f32 t) {
    // Closed form of the repeated step, which also works for part ticks. From x = 0 with keep 0.92
    // and add 1, two ticks give (1 - 0.8464) / 0.08 = 1.92, the same as 1 + 0.92. With t = 0 the
    // value is unchanged; keep must not be 1.
    const f32 k = powf(keep, t);
    return x * k + add * (1.0f - k) / (1.0f - keep);
}

// Prefers the tank the player stands on or rides and falls back to the stage's tank. Null when
// there is neither or the prop is not an object, so callers must test it.
static ObjectRecord *tankObj(void) {
    PropRecord *prop = g_PlayerTankProp ? g_PlayerTankProp : g_WorldTankProp;
    return prop && prop->type == PROP_TYPE_OBJ ? prop->obj : nullptr;
}

static PropRecord *tankProp(void) { return g_PlayerTankProp ? g_PlayerTankProp : g_WorldTankProp; }

static f32 scaleOf(const ObjectRecord *obj) { return obj && obj->model ? obj->model->scale : 1.0f; }

static coord3d nodeAt(const ObjectRecord *obj, s32 n) {
    return mechNodeOrigin(obj ? mechSwitch(obj->model, n) : nullptr);
}

// The node's bounding box, or null.
static const ModelRoData_BoundingBoxRecord *nodeBox(const ObjectRecord *obj, s32 n) {
    ModelNode *node = obj ? mechSwitch(obj->model, n) : nullptr;
    // The node's kind is checked before its data is read as a box, since the box fields mean
    // nothing for another kind of node.
    if (!node || !node->Data || MODELNODE_KIND(node) != MODELNODE_OPCODE_BBOX) return nullptr;
    return &node->Data->BoundingBox;
}

f32 tankHullHeight(const ObjectRecord *obj) {
    const ModelRoData_BoundingBoxRecord *b = nodeBox(obj, NODE_HULL);
    return b ? (b->ymax - b->ymin) * scaleOf(obj) : 0.0f;
}

f32 tankTurretHeight(const ObjectRecord *obj) {
    const ModelRoData_BoundingBoxRecord *b = nodeBox(obj, NODE_TURRET);
    return b ? (b->ymax - b->ymin) * scaleOf(obj) : 0.0f;
}

static f32 ticksOfFrame(void) { return g_GlobalTimerDelta; }

static bool playing(ALSoundState *s) { return s && sndGetPlayingState(s); }

// The handle is cleared even when the sound has already ended, so no later call acts on a finished
// sound.
static void stopLoop(s32 i) {
    if (playing(g_TankSfxState[i])) sndDeactivate(g_TankSfxState[i]);
    g_TankSfxState[i] = nullptr;
}

static void setVolume(ALSoundState *s, s32 v) {
    if (s) sndCreatePostEvent(s, SOUND_VOLUME_EVENT, v);
}

// --- Queries ----------------------------------------------------------------------------------

s32 isJarnInTank(void) { return g_PlayerIsInTank; }
s32 currentPlayerInTank(void) { return g_PlayerIsInTank; }

ObjectRecord *get_ptr_for_players_tank(void) {
    // Both tests are needed: g_PlayerTankProp is also set while the player merely stands on the
    // deck.
    return g_PlayerIsInTank && g_PlayerTankProp ? g_PlayerTankProp->obj : nullptr;
}

// Tells whether a tank object is at hand, not whether anyone has boarded it.
s32 jarnviewTankEntryState(void) { return tankObj() != nullptr; }

f32 jarnviewGetTankGunPitch(void) { return g_TankTurretVerticalAngle; }

void jarnviewGetTankGunDirection(coord3d *out) {
    // Hull and turret angles add up to the gun's yaw. At yaw 0 and pitch 0 the result is (0, 0,
    // 1), and it has length 1 at other angles too.
    const f32 a = wrap2Pi(g_TankOrientationAngle + g_TankTurretOrientationAngleRad), p = g_TankTurretVerticalAngle;
    *out = {{-sinf(a) * cosf(p), sinf(p), cosf(a) * cosf(p)}};
}

s32 jarnviewGetTankGunPosition(coord3d *out) {
    PropRecord *prop = g_PlayerTankProp;
    const ObjectRecord *obj = prop && prop->type == PROP_TYPE_OBJ ? prop->obj : nullptr;
    const player *p = g_CurrentPlayer;
    // The on-screen flag is needed because the tip is read from a matrix made by drawing; off
    // screen, that matrix would not belong to this frame.
    if (!obj || !obj->model || !(prop->flags & PROPFLAG_ONSCREEN) || !p || !p->mtxcamtoworldf) return 0;
    ModelNode *tip = mechSwitch(obj->model, NODE_TIP);
    const Mtxf *m = tip ? modelFindNodeMtx(obj->model, tip, 0) : nullptr;
    if (!m) return 0;
    // The node's matrix is in view space, as the frame's drawing left it.
    const coord3d at = {{m->m[3][0], m->m[3][1], m->m[3][2]}};
    matrix_4x4_transform_vector(p->mtxcamtoworldf, &at, out);
    return 1;
}

void jarnviewTankModelRotationRelated(void) {
    const ObjectRecord *obj = tankObj();
    // The second pivot is turned back by the turret's aim angle (a full turn minus the angle is
    // the same as its negative) and added to the first. Call this after g_TankTurretAngle changes,
    // or the outline, the seat and the tank's placement use an old pivot.
    const coord3d a = nodeAt(obj, NODE_PIVOT_A), b = turnY(nodeAt(obj, NODE_PIVOT_B), TANK_TWO_PI - g_TankTurretAngle);
    g_TankModelPositionOffset = {{b.x + a.x, b.y + a.y, b.z + a.z}};
}

// --- Outline and collision --------------------------------------------------------------------

void jarnviewGetTankCollisionBounds(rect4f *out, const coord3d *centre, f32 angle) {
    const ObjectRecord *obj = tankObj();
    const ModelRoData_BoundingBoxRecord *box = obj ? chrobjGetBboxFromObjectRecord((ObjectRecord *)obj) : nullptr;
    const f32 s = scaleOf(obj), ox = g_TankModelPositionOffset.x, oz = g_TankModelPositionOffset.z;
    // The box is measured from the pivot, then scaled: an xmin of -100 with ox 10 and scale 0.5
    // gives -55. Without a box all four corners fall on the centre.
    const f32 x0 = box ? (box->xmin - ox) * s : 0.0f, x1 = box ? (box->xmax - ox) * s : 0.0f;
    const f32 z0 = box ? (box->zmin - oz) * s : 0.0f, z1 = box ? (box->zmax - oz) * s : 0.0f;
    // The corners run round the rectangle, so neighbouring points share a side. The fit test and
    // the polygon tests rely on this order.
    const f32 corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    for (s32 i = 0; i < 4; i++) {
        const coord3d t = turnY({{corners[i][0], 0.0f, corners[i][1]}}, angle);
        out->points[i] = {centre->x + t.x, centre->z + t.z};
    }
}

// The move step's outline: the hull about the rider.
void jarnviewGetTankCollisionBounds(rect4f *out) {
    // The rider sits at the turret's pivot, which is also the outline's origin, so the rider's
    // position serves as the centre.
    const coord3d &c = g_CurrentPlayer->collision_info.collision_position;
    jarnviewGetTankCollisionBounds(out, &c, g_TankOrientationAngle);
}

static bool lineClear(StandTile *tile, f32 sx, f32 sz, f32 tx, f32 tz, u32 types) {
    // The line test takes the tile by address and may change it. The local copy lets each segment
    // start from the caller's tile.
    StandTile *t = tile;
    if (types == 0) return stanTestLineUnobstructed(&t, sx, sz, tx, tz, 0, 0.0f, 1.0f, 0.0f, 1.0f) != 0;
    return stanTestLineUnobstructed(&t, sx, sz, tx, tz, types, 0.0f, 1.0f, 0.0f, 1.0f) != 0;
}

s32 jarnviewTankCollisionStatus(const coord3d *centre, StandTile *tile, f32 angle, coord3d *edge_a,
                                coord3d *edge_b) {
    const ObjectRecord *obj = tankObj();
    PropRecord *prop = tankProp();
    // Without a tank or a tile there is nothing to test, and the answer is that it fits.
    if (!obj || !tile) return 1;
    rect4f r;
    jarnviewGetTankCollisionBounds(&r, centre, angle);
    // The barrel's tip from the centre, with the hull and turret angles.
    const coord3d n2 = nodeAt(obj, NODE_PIVOT_B), n3 = nodeAt(obj, NODE_BARREL), n4 = nodeAt(obj, NODE_TIP);
    const f32 s = scaleOf(obj);
    coord3d tip = turnY({{n4.x + n3.x - n2.x, 0.0f, n4.z + n3.z - n2.z}}, angle + g_TankTurretOrientationAngleRad);
    // First a line from the centre to a corner, then the four sides, last the barrel from the
    // centre to its tip. The barrel line is what lets a wall stop the turret's turn as well as the
    // hull's.
    const f32 segs[6][4] = {
        {centre->x, centre->z, r.points[0].x, r.points[0].y},
        {r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y},
        {r.points[1].x, r.points[1].y, r.points[2].x, r.points[2].y},
        {r.points[2].x, r.points[2].y, r.points[3].x, r.points[3].y},
        {r.points[3].x, r.points[3].y, r.points[0].x, r.points[0].y},
        {centre->x, centre->z, centre->x + tip.x * s, centre->z + tip.z * s},
    };
    // The tank's own collision is off during the lines, or they would hit the tank itself. The
    // loop leaves by break and not by return, so the switch back on below is reached on success
    // and failure alike.
    if (prop) propSetCollisionEnabled(prop, 0);
    s32 ok = 1;
    for (const auto &g : segs) {
        if (lineClear(tile, g[0], g[1], g[2], g[3], LINE_TYPES)) continue;
        // The first blocked segment decides and the rest are not tried. Its ends are what hullTurn
        // hands to tankPushEstimate.
        ok = 0;
        if (edge_a) *edge_a = {{g[0], 0.0f, g[1]}};
        if (edge_b) *edge_b = {{g[2], 0.0f, g[3]}};
        break;
    }
    if (prop) propSetCollisionEnabled(prop, 1);
    return ok;
}

s32 jarnviewCallTankCollisionStatus(const coord3d *centre, StandTile *tile, f32 angle) {
    return jarnviewTankCollisionStatus(centre, tile, angle, nullptr, nullptr);
}

s32 jarnviewTankTryMoveToStan(coord3d *target, StandTile **tile_out) {
    collision434 &col = g_CurrentPlayer->collision_info;
    if (!col.current_tile_ptr) return 0;
    StandTile *t = col.current_tile_ptr;
    PropRecord *prop = tankProp();
    if (prop) propSetCollisionEnabled(prop, 0);
    // First the straight path from the present position must be clear. The tile t that comes out
    // of this test is then the starting tile for the fit test at the target.
    s32 ok = stanTestLineUnobstructed(&t, col.collision_position.x, col.collision_position.z, target->x, target->z, 0,
                                      0.0f, 1.0f, 0.0f, 1.0f);
    if (prop) propSetCollisionEnabled(prop, 1);
    if (ok) ok = jarnviewTankCollisionStatus(target, t, g_TankOrientationAngle, nullptr, nullptr);
    // The caller's tile is written only when both tests pass; on failure it keeps its old value.
    if (ok && tile_out) *tile_out = t;
    return ok;
}

// --- The hull turn's push -------------------------------------------------------------------

// The unit normal of a-b in the floor plane facing c (seen from b), or false
// for a segment of no length.
static bool normalFacing(const coord3d &a, const coord3d &b, const coord3d &c, coord3d *n) {
    const f32 dx = b.x - a.x, dz = b.z - a.z, len = sqrtf(dx * dx + dz * dz);
    // Written as a negated comparison so that a NaN length is refused too; the next line divides
    // by it.
    if (!(len > 0.0f)) return false;
    *n = {{-dz / len, 0.0f, dx / len}};
    // A segment has two normals; the one with a negative product points away from c and is
    // reversed.
    if (n->x * (c.x - b.x) + n->z * (c.z - b.z) < 0.0f) *n = {{-n->x, 0.0f, -n->z}};
    return true;
}

// How far c lies from p along n, with a sign: negative means that c is behind the line through p.
static f32 dot2(const coord3d &n, const coord3d &c, const coord3d &p) { return n.x * (c.x - p.x) + n.z * (c.z - p.z); }

s32 tankPushEstimate(const coord3d *c, const coord3d *ea, const coord3d *eb, s32 haveEdge, const coord3d *A,
                     const coord3d *B, coord3d *push) {
    coord3d u = {}, v = {};
    f32 p = 0.0f, q = 0.0f;
    bool hasP = false, hasQ = false;
    if (haveEdge && normalFacing(*A, *B, *eb, &u)) {
        // u turned towards the centre as seen from e_b.
        if (dot2(u, *c, *eb) < 0.0f) u = {{-u.x, 0.0f, -u.z}};
        // How far the hull corner eb has gone past the wall's line. With the centre at (0, 0), a
        // wall along z = 10 and eb at z = 12, u points to -z, p is 12 - 10 = 2, and the push is
        // 2.02 towards -z.
        p = dot2(u, *c, *eb) - dot2(u, *c, *A);
        hasP = p > 0.0f;
    }
    if (haveEdge && normalFacing(*ea, *eb, *c, &v)) {
        // How far the wall's end reaches in past the hull's side. With the centre at (0, 0), a
        // side along z = 12 and wall ends at z = 9 and z = 30, q is 12 - 9 = 3. fminf picks the
        // end that reaches deepest.
        q = dot2(v, *c, *eb) - fminf(dot2(v, *c, *A), dot2(v, *c, *B));
        hasQ = q > 0.0f;
    }
    if (!hasP && !hasQ) return 0;
    // The smaller positive estimate wins, so the rider is moved no more than needed; a tie goes to
    // the wall's normal.
    const bool useP = hasP && (!hasQ || p <= q);
    const coord3d &n = useP ? u : v;
    const f32 d = PUSH_MARGIN * (useP ? p : q);
    *push = {{n.x * d, 0.0f, n.z * d}};
    return 1;
}

// --- Sounds ------------------------------------------------------------------------------------

s32 tankMotionVolume(f32 load) {
    // The three pieces meet without a jump: 20000 at a load of 0.15 and 32767 at 0.9. In between,
    // a load of 0.075 gives 10000 and 0.525 gives about 26383.
    if (load < 0.15f) return (s32)(MOTION_BASE * load / 0.15f);
    if (load < 0.9f) return (s32)((load - 0.15f) * 12767.0f / 0.75f + MOTION_BASE);
    return VOLUME_MAX;
}

// Idles at 25000 and climbs evenly to 32767 at a load of 0.9; a load of 0.45 gives about 28883.
s32 tankEngineVolume(f32 load) { return load < 0.9f ? (s32)(load * 7767.0f / 0.9f + ENGINE_BASE) : VOLUME_MAX; }

static void startLoop(s32 i, s32 sound) {
    // A slot that is still playing is left alone, which makes it fine to call this every frame.
    // Nothing starts while the controls are locked.
    if (playing(g_TankSfxState[i]) || lvlGetControlsLockedFlag()) return;
    sndPlaySfx(g_sfxBankPtr, sound, &g_TankSfxState[i]);
}

void jarnviewRunDownTankSounds(void) {
    // The motion loop stops at once, while the engine fades by 1000 a tick: from 25000 it takes 25
    // ticks to fall silent.
    stopLoop(1);
    if (!playing(g_TankSfxState[0])) return;
    g_TankEngineSfxVolume -= (s32)(ENGINE_RUNDOWN * ticksOfFrame());
    if (g_TankEngineSfxVolume < 1) {
        stopLoop(0);
        g_TankEngineSfxVolume = 0;
        return;
    }
    setVolume(g_TankSfxState[0], g_TankEngineSfxVolume);
}

void cleanupSFXRelated(void) {
    // The states are logged before the stops, because stopLoop clears the handles that the line
    // reads.
    fprintf(stderr, "qv: snd: stage unload - tank sfx engine=%p (state %d) motion=%p (state %d)\n",
            (void *)g_TankSfxState[0], g_TankSfxState[0] ? sndGetPlayingState(g_TankSfxState[0]) : 0,
            (void *)g_TankSfxState[1], g_TankSfxState[1] ? sndGetPlayingState(g_TankSfxState[1]) : 0);
    fflush(stderr);
    stopLoop(0);
    stopLoop(1);
}

// --- Standing on the tank ------------------------------------------------------------------

s32 tankPointOnTurret(const TankRecord *tank, const coord3d *pos) {
    // The count word is read as the number of the outline's points: four at most.
    s32 n = (s32)(intptr_t)tank->collision;
    // The cap keeps n within pts; fewer than three points enclose no area, so the answer is then
    // no.
    if (n > 4) n = 4;
    if (n < 3) return 0;
    coord2d pts[4];
    memcpy(pts, tank->rect, sizeof pts);
    return chrpropTestPointInPolygon(pos, pts, n) != 0;
}

s32 jarnviewTankPlatformStep(void) {
    PropRecord *world = g_WorldTankProp;
    if (!world || world->type != PROP_TYPE_OBJ || !world->obj) return 0;
    player *p = g_CurrentPlayer;
    const ObjectRecord *obj = world->obj;
    coord2d *outline = nullptr;
    s32 count = 0;
    chraiGetCollisionBoundsWithoutY(world, &outline, &count);
    const coord3d &pos = p->collision_info.collision_position;
    // A rider skips the outline test and the slow lift. While climbing, the seat's drop comes in
    // with the glide: a remaining weight of 0.5 puts the player 18.5 below the turret's top, and 0
    // the full 37.
    if (g_PlayerIsInTank) {
        g_PlayerTankProp = world;
        g_JarnCanEnterTank = 1;
        const f32 h = tankHullHeight(obj) + tankTurretHeight(obj);
        g_PlayerTankYOffset = g_EnterTankAudioState != TANK_STATE_CLIMBING
                                  ? h - TANK_SEAT_DROP
                                  : h - TANK_SEAT_DROP * (1.0f - g_TankEnteringSitHeightRemain);
        return 0;
    }
    // Near means that the player's centre is inside the outline or that the player's collision
    // circle touches it.
    const bool near = outline && count > 0 &&
                      (chrpropTestPointInPolygon(&pos, outline, count) ||
                       chrobjTestPointPolygonCollision(&pos, p->collision_info.collision_radius, outline, count));
    if (!near) {
        // Stepping off forgets the world tank as well, so later calls return at the top until
        // g_WorldTankProp is set again.
        g_WorldTankProp = g_PlayerTankProp = nullptr;
        g_PlayerTankYOffset = 0.0f;
        return 0;
    }
    g_PlayerTankProp = world;
    f32 h = tankHullHeight(obj);
    // On the turret the floor is higher by the turret's height, and boarding becomes possible.
    if (tankPointOnTurret((const TankRecord *)obj, &pos)) {
        h += tankTurretHeight(obj);
        g_JarnCanEnterTank = 1;
    }
    const f32 rise = TANK_DECK_RISE * ticksOfFrame();
    // Only the way up is slowed. With a deck at 50 and frames of one tick the offset goes 20, 40,
    // 50, with 1 returned while it is still rising; a drop takes effect at once.
    if (h > g_PlayerTankYOffset + rise) {
        g_PlayerTankYOffset += rise;
        return 1;
    }
    g_PlayerTankYOffset = h;
    return 0;
}

// --- The drive -----------------------------------------------------------------------------------

static void hullTurn(player *p) {
    collision434 &col = p->collision_info;
    const f32 delta = ticksOfFrame() * p->speedtheta * HULL_TURN_RATE * DEG2RAD;
    const f32 turned = wrap2Pi(g_TankOrientationAngle + delta);
    if (delta == 0.0f) return;
    coord3d ea = {}, eb = {};
    // The new angle is tried before it is stored, so g_TankOrientationAngle keeps to angles that
    // passed the fit test.
    if (jarnviewTankCollisionStatus(&col.collision_position, col.current_tile_ptr, turned, &ea, &eb)) {
        g_TankOrientationAngle = turned;
        return;
    }
    coord3d A = {}, B = {}, push = {};
    // Fetched straight after the failed fit test, before the push and the second test run line
    // tests of their own.
    const s32 edge = getCollisionEdge_maybe(&A, &B);
    if (!tankPushEstimate(&col.collision_position, &ea, &eb, edge, &A, &B, &push)) return;
    jarnviewCalcUpdatePlayerCollision(&push, 1);
    // col is a reference, so this tests the position after the push. The push stays even when the
    // turn is still refused.
    if (jarnviewCallTankCollisionStatus(&col.collision_position, col.current_tile_ptr, turned))
        g_TankOrientationAngle = turned;
}

static void turretTurn(player *p) {
    collision434 &col = p->collision_info;
    // All three values are saved because they describe one state; a blocked turn must put them
    // back together.
    const f32 prevBase = g_TankTurretAngle, prevRel = g_TankTurretOrientationAngleRad,
              prevAcc = g_TankTurretOrientationAngleDeg;
    g_TankTurretAngle = wrap2Pi(g_TankTurretAngle + g_TankTurretTurn);
    // The steering leads the aim by up to 14 degrees at a speedtheta of 1. The two loops then
    // bring the target within half a turn of the present angle, so the lag takes the short way:
    // from 6.2 a target of 0.1 becomes about 6.38.
    f32 target = wrap2Pi(g_TankTurretAngle + p->speedtheta * TURRET_TURN_RATE * DEG2RAD);
    while (target - g_TankTurretOrientationAngleRad > TANK_PI) target -= TANK_TWO_PI;
    while (target - g_TankTurretOrientationAngleRad < -TANK_PI) target += TANK_TWO_PI;
    g_TankTurretOrientationAngleDeg = lagTicks(g_TankTurretOrientationAngleDeg, TURRET_KEEP, target, ticksOfFrame());
    const f32 rel = TURRET_SHARE * g_TankTurretOrientationAngleDeg, wrapped = wrap2Pi(rel);
    g_TankTurretOrientationAngleRad = wrapped;
    // When the angle wraps, the running sum must wrap with it, or the next frame would filter from
    // a whole turn away.
    if (wrapped != rel) g_TankTurretOrientationAngleDeg = wrapped / TURRET_SHARE;
    if (!jarnviewCallTankCollisionStatus(&col.collision_position, col.current_tile_ptr, g_TankOrientationAngle)) {
        g_TankTurretAngle = prevBase;
        g_TankTurretOrientationAngleRad = prevRel;
        g_TankTurretOrientationAngleDeg = prevAcc;
    }
}

// The pivot moves with the hull's turn: the rider goes with it.
static void pivotFollow(f32 oldYaw) {
    if (!g_PlayerTankProp) return;
    // Refreshed first, because turretTurn may just have changed the angle the offset depends on.
    jarnviewTankModelRotationRelated();
    const f32 s = scaleOf(tankObj());
    // One offset turned by the old and by the new hull angle. Moving the rider by the difference
    // keeps the tank's own position in place, since jarnviewTankBodyUpdate works it out from the
    // rider.
    const coord3d a = turnY(g_TankModelPositionOffset, TANK_TWO_PI - oldYaw),
                  b = turnY(g_TankModelPositionOffset, TANK_TWO_PI - g_TankOrientationAngle);
    coord3d shift = {{(b.x - a.x) * s, 0.0f, (b.z - a.z) * s}};
    if (shift.x != 0.0f || shift.z != 0.0f) jarnviewCalcUpdatePlayerCollision(&shift, 1);
}

// The seat: the pivot over the tank's own position.
static coord3d seatPos(void) {
    PropRecord *prop = tankProp();
    const f32 s = scaleOf(tankObj());
    const coord3d o = turnY(g_TankModelPositionOffset, TANK_TWO_PI - g_TankOrientationAngle);
    const coord3d base = prop ? prop->pos : coord3d{};
    return {{base.x + o.x * s, base.y, base.z + o.z * s}};
}

// The boarding glide's move this frame.
static coord3d boardingStep(player *p) {
    const f32 t = ticksOfFrame();
    g_TankEnteringSitHeight = fminf(1.0f, g_TankEnteringSitHeight + t / TANK_BOARD_TICKS);
    // Sums of fractional steps fall short of 1 by rounding alone.
    if (g_TankEnteringSitHeight > 1.0f - 1e-5f) g_TankEnteringSitHeight = 1.0f;
    // Half a cosine wave: 1 at the start, 0.5 halfway and 0 at the end, so the glide starts and
    // stops gently.
    const f32 r = (cosf(TANK_PI * g_TankEnteringSitHeight) + 1.0f) / 2.0f;
    g_TankEnteringSitHeightRemain = r;
    p->vv_verta = g_TankEnterJarnVertAngleDeg * r + fmaxf(-20.0f, p->vv_verta) * (1.0f - r);
    // The loops below shift the seat's yaw to within half a turn of the entry yaw. Entering at 350
    // with the seat at 10, the blend runs from 350 to 370 and passes 0 halfway instead of swinging
    // back through 180.
    f32 seatYaw = (g_TankOrientationAngle + g_TankTurretOrientationAngleRad) * RAD2DEG;
    while (seatYaw - g_TankEnterJarnHorizAngleDeg > 180.0f) seatYaw -= 360.0f;
    while (seatYaw - g_TankEnterJarnHorizAngleDeg < -180.0f) seatYaw += 360.0f;
    p->vv_theta = wrap360(g_TankEnterJarnHorizAngleDeg * r + seatYaw * (1.0f - r));
    const coord3d seat = seatPos();
    const coord3d &at = p->collision_info.collision_position;
    // A difference from the present position and not a place, because jarnviewTankMove adds it to
    // the frame's move.
    coord3d move = {{g_EnterTankCoord.x * r + seat.x * (1.0f - r) - at.x, 0.0f,
                     g_EnterTankCoord.z * r + seat.z * (1.0f - r) - at.z}};
    if (g_TankEnteringSitHeight >= 1.0f) g_EnterTankAudioState = TANK_STATE_SEATED;
    return move;
}

static void drivingSounds(player *p) {
    // The greater of the two efforts: a forward speed of 7.5 gives 0.5 and a turn of 0.06 gives
    // 0.2, so the load is 0.5.
    const f32 load = fmaxf(fabsf(p->speedforwards) / 15.0f, fabsf(p->speedtheta) / 0.3f);
    if (load == 0.0f) {
        stopLoop(1);
    } else {
        startLoop(1, TANK_SFX_MOTION);
        setVolume(g_TankSfxState[1], tankMotionVolume(load));
    }
    // Shares its slot with the engine's start sound, so the loop begins only once that sound has
    // ended.
    startLoop(0, TANK_SFX_ENGINE);
    g_TankEngineSfxVolume = tankEngineVolume(load);
    setVolume(g_TankSfxState[0], g_TankEngineSfxVolume);
    // The gun's pitch follows the aim while the shells are held.
    f32 target = getCurrentPlayerWeaponId(0) == ITEM_TANKSHELLS ? PITCH_AIM_LIFT + p->bodyaimback
                                                                 : g_TankTurretVerticalAngle;
    // With another weapon the target is the present pitch, so the gun holds still; with shells it
    // is kept within the pitch limits.
    target = fminf(PITCH_MAX, fmaxf(PITCH_MIN, target));
    g_TankTurretVerticalAngleRelated = lagTicks(g_TankTurretVerticalAngleRelated, PITCH_KEEP, target, ticksOfFrame());
    g_TankTurretVerticalAngle = PITCH_SHARE * g_TankTurretVerticalAngleRelated;
}

void jarnviewTankMove(coord3d *move) {
    player *p = g_CurrentPlayer;
    const f32 t = ticksOfFrame();
    // Taken before hullTurn changes the angle; pivotFollow needs both the old and the new one.
    const f32 oldYaw = g_TankOrientationAngle;
    // 1-3.
    hullTurn(p);
    // Comes after hullTurn because its fit test uses the hull's angle for this frame.
    turretTurn(p);
    pivotFollow(oldYaw);
    // 4. A frame without ticks keeps the rate.
    if (t > 0.0f) {
        const f32 k = powf(TURRET_KEEP, t);
        // Dividing by t makes the frame's turn a rate per tick before it goes through the lag, so
        // the frame rate does not change the result.
        tank_turret_turn_speed = tank_turret_turn_speed * k + g_TankTurretTurn / t * (1.0f - k) / (1.0f - TURRET_KEEP);
    }
    // 5.
    p->vv_theta = wrap360((g_TankOrientationAngle + g_TankTurretOrientationAngleRad +
                           p->speedtheta * TURRET_TURN_RATE * DEG2RAD + tank_turret_turn_speed * TURRET_SHARE * 4.0f) *
                          RAD2DEG);
    // 6.
    coord3d board = {};
    switch (g_EnterTankAudioState) {
    case TANK_STATE_CLIMBING: board = boardingStep(p); break;
    case TANK_STATE_SEATED:
        // Seated lasts a single frame, which plays the engine's start; drivingSounds takes over
        // from the next one.
        g_EnterTankAudioState = TANK_STATE_DRIVING;
        startLoop(0, TANK_SFX_ENGINE_START);
        g_TankEngineSfxVolume = ENGINE_BASE;
        setVolume(g_TankSfxState[0], ENGINE_BASE);
        break;
    default: drivingSounds(p); break;
    }
    // 7.
    p->jarnbreathing = fmaxf(0.0f, p->jarnbreathing - 0.75f * t / 2700.0f);
    jarnviewMoveAnimationTick(0.0f, 0.0f, 0.0f);
    // 8.
    collision434 &col = p->collision_info;
    const f32 yaw = TANK_TWO_PI - g_TankOrientationAngle;
    // The heading is (-sin, cos) of the hull's angle, the same sense as the gun's direction. The
    // boarding part is zero outside the climb.
    coord3d m = {{p->speedforwards * t * sinf(yaw) + board.x, 0.0f, p->speedforwards * t * cosf(yaw) + board.z}};
    if (move) *move = m;
    jarnviewCalcUpdatePlayerCollision(&m, 1);
    if (g_EnterTankAudioState == TANK_STATE_DRIVING && t >= 1.0f) {
        const f32 dx = col.collision_position.x - p->jarnprevpos.x, dz = col.collision_position.z - p->jarnprevpos.z;
        const f32 covered = sqrtf(dx * dx + dz * dz) / t;
        // The speed becomes the distance really covered per tick, so a wall slows the tank. The
        // distance has no sign, so reverse is put back: at -10 with 4 covered, the speed becomes
        // -4.
        p->speedforwards = p->speedforwards < 0.0f ? -covered : covered;
    }
}

// --- Placing the tank ---------------------------------------------------------------------------

static void crush(PropRecord *tankProp, const rect4f &hull) {
    s32 rooms[9];
    chraiGetPropRoomIds(tankProp, rooms);
    static s16 props[ROOM_PROP_QUERY_ENTRIES];
    const s32 n = roomCopyProps(rooms, props);
    for (s32 i = 0; i < n; i++) {
        // Checked before indexing g_Props, so an entry outside the pool is passed over.
        if (props[i] < 0 || props[i] >= PROP_POOL_SIZE) continue;
        PropRecord *prop = &g_Props[props[i]];
        // The tank is in its own rooms and would otherwise detonate itself.
        if (prop == tankProp) continue;
        if (prop->type == PROP_TYPE_CHR && prop->chr) {
            ChrRecord *chr = prop->chr;
            const bool inside = chrpropTestPointInPolygon(&prop->pos, hull.points, 4) != 0;
            const f32 r = chr->chrwidth > 0.0f ? chr->chrwidth : 0.0f;
            if (!inside && !chrobjTestPointPolygonCollision(&prop->pos, r, hull.points, 4)) continue;
            // Sounds are only for a dying character whose centre is under the hull, while the
            // damage below also reaches those who just touch the outline.
            if (inside && chr->actiontype == CHR_ACTION_DIE && !(chr->chrflags & CHRFLAG_CRUSH_YELLED)) {
                chr->chrflags |= CHRFLAG_CRUSH_YELLED;
                // The tick count picks the sounds: remainder 0 plays none, 1 plays both and 2 only
                // the second. The flag is already set, so a silent pick is not tried again.
                const s32 m = g_GlobalTickCount % 3;
                if (m == 1) sndPlaySfx(g_sfxBankPtr, CRUSH_SFX_FIRST, nullptr);
                if (m == 1 || m == 2) sndPlaySfx(g_sfxBankPtr, CRUSH_SFX_LAST, nullptr);
            }
            // Placed at the character's own height, so the damage comes from a level direction.
            const coord3d from = {{tankProp->pos.x, prop->pos.y, tankProp->pos.z}};
            chrlvExplosionDamage(chr, &from, CRUSH_DAMAGE, 1);
        } else if (prop->type == PROP_TYPE_OBJ && prop->obj) {
            coord2d *outline = nullptr;
            s32 count = 0;
            chraiGetCollisionBoundsWithoutY(prop, &outline, &count);
            if (!outline || count <= 0) continue;
            if (!chrobjTestPolygonsTouchingOrOverlap2D(outline, count, hull.points, 4)) continue;
            maybe_detonate_object_and_its_children(prop, DETONATE_DAMAGE, &prop->pos, ITEM_TANKSHELLS,
                                                   get_cur_playernum());
            // Set and not added to, so crushing several objects restarts the same 90 ticks.
            g_TankDamagePenaltyTicks = DAMAGE_PENALTY_TICKS;
        }
    }
}

void jarnviewTankBodyUpdate(void) {
    player *p = g_CurrentPlayer;
    PropRecord *prop = g_PlayerTankProp;
    if (!prop || prop->type != PROP_TYPE_OBJ || !prop->obj) return;
    TankRecord *tank = (TankRecord *)prop->obj;
    ObjectRecord *obj = prop->obj;
    collision434 &col = p->collision_info;
    // 1.
    const bool shells = getCurrentPlayerWeaponId(0) == ITEM_TANKSHELLS;
    // The gun fires with the right hand's trigger only while the shells are the weapon held there;
    // otherwise the tank's firing state is cleared.
    tank->is_firing_tank = shells ? get_hands_firing_status(0) : 0;
    tank->turret_vertical_angle = g_TankTurretVerticalAngle;
    tank->tank_orientation_angle = g_TankOrientationAngle;
    tank->turret_orientation_angle = g_TankTurretOrientationAngleRad;
    // 2.
    const f32 s = scaleOf(obj), yaw = TANK_TWO_PI - g_TankOrientationAngle;
    // The reverse of seatPos: the tank's origin is the rider's position less the turned pivot
    // offset. With an offset of (0, 0, 10), scale 1 and hull angle 0, the tank lies 10 behind the
    // rider in z.
    const coord3d back = turnY({{-g_TankModelPositionOffset.x, 0.0f, -g_TankModelPositionOffset.z}}, yaw);
    coord3d pos = {{col.collision_position.x + back.x * s, 0.0f, col.collision_position.z + back.z * s}};
    StandTile *tile = col.current_tile_ptr;
    if (tile) {
        // Run for its effect on tile, which it carries from the rider to the tank's origin;
        // whether the line was clear is not asked.
        stanTestLineUnobstructed(&tile, col.collision_position.x, col.collision_position.z, pos.x, pos.z, 0, 0.0f,
                                 1.0f, 0.0f, 1.0f);
        tank->stan_y = stanGetPositionYValue(tile, pos.x, pos.z);
    }
    if (tile) prop->stan = tile;
    // unkD0 is the running sum of the floor height, so a step in the ground reaches the hull
    // gradually. On a floor at 100 it settles near 588, and 0.17 times that is 100 again.
    tank->unkD0 = lagTicks(tank->unkD0, HULL_FLOOR_KEEP, tank->stan_y, ticksOfFrame());
    const ModelRoData_BoundingBoxRecord *hull = nodeBox(obj, NODE_HULL);
    // Puts the hull's lowest point 4 above the smoothed floor: with floor 100, ymin -20 and scale
    // 1, y is 124.
    pos.y = HULL_FLOOR_SHARE * tank->unkD0 - (hull ? hull->ymin : 0.0f) * s + HULL_LIFT;
    // 3.
    Mtxf m;
    matrix_4x4_set_rotation_around_y(yaw, &m);
    matrix_scalar_multiply(s, &m);
    obj->mtx = m;
    // Both copies of the position are written before the room and collision updates that follow,
    // so these work on the new place.
    prop->pos = pos;
    obj->runtime_pos = pos;
    setupUpdateObjectRoomPosition(obj);
    chrobjCollisionRelated(obj);
    rect4f outline;
    jarnviewGetTankCollisionBounds(&outline, &col.collision_position, g_TankOrientationAngle);
    p->collision_bounds = outline;
    // 4.
    crush(prop, outline);
}

void tankStageReset(void) {
    g_PlayerIsInTank = 0;
    g_WorldTankProp = g_PlayerTankProp = nullptr;
    g_PlayerTankYOffset = 0.0f;
    // The previous stage's loops went with its sound clean-up; only the
    // handles are forgotten here.
    g_TankSfxState[0] = g_TankSfxState[1] = nullptr;
    g_ExplodeTankOnDeathFlag = 0;
    g_TankTurretTurn = g_TankTurretAngle = 0.0f;
    g_JarnCanEnterTank = 0;
    tank_turret_turn_speed = 0.0f;
    // The running sum and the angle are cleared together; a leftover sum would swing the turret
    // back on the next drive frame.
    g_TankTurretOrientationAngleDeg = g_TankTurretOrientationAngleRad = 0.0f;
    g_TankTurretVerticalAngleRelated = g_TankTurretVerticalAngle = 0.0f;
    tank_turret_unused_angle = 0.0f;
    g_TankOrientationAngle = g_TankTurnSpeed = 0.0f;
}

void tankTestReset(void) {
    // The loops must stop before tankStageReset drops their handles, or they would play on with
    // nothing left to stop them by.
    stopLoop(0);
    stopLoop(1);
    tankStageReset();
    g_EnterTankAudioState = 0;
    g_TankEnteringSitHeight = g_TankEnteringSitHeightRemain = 0.0f;
    g_EnterTankCoord = {};
    g_TankEnterJarnVertAngleDeg = g_TankEnterJarnHorizAngleDeg = 0.0f;
    g_TankModelPositionOffset = {};
    g_TankDamagePenaltyTicks = 0;
    g_TankEngineSfxVolume = 0;
}
