// The movement step of the current player: speeds from the input step, the
// shot push, yaw, crouch height, lean and breathing, the head animation's
// walking displacement resolved against the collision tiles, step edges
// climbed one in four, gravity with the landing dip, and the view position
// and collision diamond that the rest of the frame reads.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/player_input.h"
#include "game/prop/objmove.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_settings.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The move offset an AI command forces on the player (x and z).
coord3d g_ForceJarnMoveOffset;

#define DEG2RAD 0.017453292f
#define SHOT_PUSH_DECAY 0.06666667f
#define YAW_PER_SPEED 3.5f
#define DUCK_SQUAT (-100.0f)
#define DUCK_HALF (-60.0f)
#define DUCK_ACCEL 0.5f
#define DUCK_MAX 5.0f
// Squared distances, compared with the squared length of the remaining lean: 100 stands for 10
// units, so no square root is needed.
#define LEAN_WHOLE_SQ 100.0f
#define LEAN_MOVING_SQ 0.1f
#define LEAN_KEEP 0.4f
#define BREATH_REST 0.75f
#define BREATH_UP_TICKS 900.0f
#define BREATH_DOWN_TICKS 2700.0f
#define TURBO_SCALE 10.0f
#define STEP_CLIMB 0.25f
#define STEP_FLAG 0x40
// Each KEEP and SHARE pair adds up to 1. With a constant input the running sum settles at input /
// (1 - keep), so multiplying by the share gives the input back. Change one of a pair and the
// smoothed value settles off its target.
#define FEET_KEEP 0.83f
#define FEET_SHARE 0.17f
#define GRAVITY 0.2777778f
#define GRAVITY_TURBO 1.388889f
#define LAND_HARD (-13.333333f)
#define LAND_SOFT (-5.0f)
// The gap between LAND_SOFT and LAND_HARD (13.333 - 5). It must follow those two, or the dip would
// jump where the scaled landing meets the hard one.
#define LAND_SPAN 8.333333f
#define LAND_DIP_FULL (-90.0f)
#define LAND_HOLD 15
#define LAND_RISE 4.5f
#define LAND_KEEP 0.8f
#define LAND_SHARE 0.2f
#define VIEWLAG_KEEP 0.9f
#define VIEWLAG_SHARE 0.1f
#define STEP_OVER 30.0f
#define BODY_MIN 30.0f
#define EYE_BASE 7.0f
#define LOOKDOWN_SHRINK 0.25f

// Each step's move starts from this offset, before lean, walking and turbo are added to it.
coord3d g_DefaultMoveJarnOffset;
s32 g_jarnviewForceDisarm;
s32 g_portJarnFrozenTick;

static s32 sKillJarnAt = -2;  // -2 unread, -1 off
static s32 sKillJarnSteps;
static s32 sAimDbg = -1;      // 0 off, 1 on change and throttled, 2 every step
static s32 sAimDbgLastMode = -1;
static s32 sAimDbgLastTick;
static s32 sLeanDbg = -1;

void jarnspeedTestReset(void);
// Puts the debug switches back to their unread values, so the next step reads the environment
// again, and clears the counters and globals that would carry over into another test.
void jarnmoveTestReset(void) {
    sKillJarnAt = -2;
    sKillJarnSteps = 0;
    sAimDbg = -1;
    sAimDbgLastMode = -1;
    sAimDbgLastTick = 0;
    sLeanDbg = -1;
    g_jarnviewForceDisarm = 0;
    g_portJarnFrozenTick = 0;
    jarnspeedTestReset();
}

// x <- x * keep + in once per tick of the frame (closed form for fractional
// tick counts in the smooth mode).
static void lagTicks(f32 *x, f32 keep, f32 in) {
    if (portSmoothOn()) {
        portLagStep(x, keep, in, g_GlobalTimerDelta);
        return;
    }
    // Whole-tick form: a frame of zero ticks leaves the value untouched, and a frame of three
    // applies the same decay three times.
    for (s32 n = g_ClockTimer; n > 0; n--) *x = *x * keep + in;
}

// While a tank prop is set, the floor is the tank's own tile height plus the tank offset, and the
// tile and position passed in are ignored.
f32 jarnviewYPositionRelated(StandTile *tile, f32 x, f32 z) {
    if (g_PlayerTankProp) {
        PropRecord *t = g_PlayerTankProp;
        return stanGetPositionYValue(t->stan, t->pos.x, t->pos.z) + g_PlayerTankYOffset;
    }
    return stanGetPositionYValue(tile, x, z);
}

// Finds the player who owns the prop. When none does, the three outputs keep what the caller put
// in them. The height is measured from 30 units above the feet: an eye height of 165 without dip
// or crouch gives 165 + 10 - 30 = 145.
void jarnviewGetCollisionRadius(PropRecord *prop, f32 *collision_radius, f32 *height, f32 *always_30) {
    for (s32 i = 0; i < getPlayerCount(); i++) {
        player *p = g_playerPointers[i];
        if (!p || p->prop != prop) continue;
        *collision_radius = p->collision_info.collision_radius;
        *height = p->eyeheight + p->landdip + p->ducking_height_offset + 10.0f - STEP_OVER;
        *always_30 = STEP_OVER;
        return;
    }
}

// Turns the world-space push into the player's forward and sideways speeds, then shortens it. Each
// component loses its share of a fixed 1/15 per tick, so the direction holds while the length
// falls evenly: (0.3, 0.4) has length 0.5 and after one tick is about (0.26, 0.347), length 0.433.
static void shotPush(player *p) {
    coord3d &s = p->jarnshotspeed;
    // Also guards the division by the length below, which is taken from x and z alone.
    if (s.x == 0.0f && s.z == 0.0f) return;
    p->speedforwards += p->vv_costheta * s.z - p->vv_sintheta * s.x;
    p->speedsideways += -p->vv_costheta * s.x - p->vv_sintheta * s.z;
    f32 mag = sqrtf(s.x * s.x + s.z * s.z);
    for (s32 i = 0; i < 3; i++) {
        f32 c = s.f[i];
        if (c == 0.0f) continue;
        f32 next = c - SHOT_PUSH_DECAY * g_GlobalTimerDelta * c / mag;
        // A component that would change sign stops at zero, so the push ends instead of swinging
        // back.
        s.f[i] = (next > 0.0f) == (c > 0.0f) ? next : 0.0f;
    }
}

static void aimDebugLine(player *p) {
    // Read once and kept: unset means off, the text 2 logs each step, and any other value logs
    // mode changes plus a line about once in 60 ticks while aiming.
    if (sAimDbg < 0) {
        const char *v = portEnvGet("QV_AIMDBG");
        sAimDbg = !v ? 0 : strcmp(v, "2") == 0 ? 2 : 1;
    }
    if (!sAimDbg) return;
    bool changed = p->insightaimmode != sAimDbgLastMode;
    bool due = sAimDbg == 2 || (p->insightaimmode && g_GlobalTimer - sAimDbgLastTick > 60);
    sAimDbgLastMode = p->insightaimmode;
    if (!changed && !due) return;
    sAimDbgLastTick = g_GlobalTimer;
    portConLogf("qv: aim: insight=%d controldef=%d mousedeg=(%+.2f,%+.2f) swivel=(%+.3f,%+.3f) pos=(%+.3f,%+.3f) "
                "speed=(%.3f,%.3f) theta=%.1f cross=(%.1f,%.1f) gunaim=(%.1f,%.1f) dx=%+.1f dy=%+.1f\n",
                p->insightaimmode, p->controldef, g_portMouseYawDeg, g_portMousePitchDeg, 0.0f, 0.0f,
                p->crosshair_x_pos, p->crosshair_y_pos, p->speedtheta, p->speedverta, p->vv_theta, p->crosshair_x_pos,
                p->crosshair_y_pos, p->gun_aim_screen_pos.x, p->gun_aim_screen_pos.y,
                p->gun_aim_screen_pos.x - p->crosshair_x_pos, p->gun_aim_screen_pos.y - p->crosshair_y_pos);
}

// The stick turn is a rate and is multiplied by the frame's ticks; mouse and pad look arrive as
// degrees and are added without that factor.
static void yawStep(player *p) {
    p->vv_theta += g_GlobalTimerDelta * p->speedtheta * YAW_PER_SPEED;
    if (g_portMouseDirect && g_portMouseYawDeg != 0.0f && (!p->insightaimmode || portAimLockActive())) {
        f32 fovy = viGetFovY();
        // Mouse yaw scales with the field of view, so a zoomed view turns more slowly: at 30
        // degrees against a reference of 60, 10 degrees of mouse turn the player 5. Above 60 the
        // reference is the configured default, which keeps the ratio at 1 when the view sits at
        // that default.
        f32 ref = 60.0f;
        if (fovy > 60.0f) {
            ref = portFovDefault();
            if (ref < 1.0f) ref = 60.0f;
        }
        p->vv_theta += fovy / ref * g_portMouseYawDeg;
    }
    if (g_portPadLookYawDeg != 0.0f) p->vv_theta += g_portPadLookYawDeg;
    // A NaN or infinity would survive the wrap below and stay in the angle for good, so it is
    // reset first.
    if (!isfinite(p->vv_theta)) p->vv_theta = 0.0f;
    p->vv_theta = fmodf(p->vv_theta, 360.0f);
    if (p->vv_theta < 0.0f) p->vv_theta += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, so the upper end is checked
    // again to keep the range at 0 up to but not including 360.
    if (p->vv_theta >= 360.0f) p->vv_theta -= 360.0f;
    aimDebugLine(p);
}

static void crouchStep(player *p) {
    s32 c = currentPlayerGetCrouchPos();
    f32 target = c == CROUCH_SQUAT ? DUCK_SQUAT : c == CROUCH_HALF ? DUCK_HALF : 0.0f;
    if (p->ducking_height_offset != target)
        chrobjApplySpeed(&p->ducking_height_offset, target, &p->duckspeed, DUCK_ACCEL, DUCK_ACCEL, DUCK_MAX);
    // The crouch speed also feeds the weapon's pitch sway in MoveJarn, so it must be zero once the
    // height is reached or the gun would go on reacting.
    if (p->ducking_height_offset == target) p->duckspeed = 0.0f;
}

// How many step-edge tiles the circle round (x, z) reaches.
static s32 stepEdgesNear(StandTile *tile, f32 x, f32 z, f32 radius) {
    if (!tile) return 0;
    StandTileLocusCallbackRecord rec;
    // The call gets the address of this function's own copy of the tile pointer, so the caller's
    // tile stays as it was.
    stanTileDistanceRelated(&tile, x, z, radius, &rec);
    return stanGetLocusCount(&rec);
}

// The step-edge climb: the part of the move beyond the touch point turns
// into a climb of one in four toward the top of the step. Sets the step
// offset and whether the floor follows it; may redo the move.
static void stepEdges(player *p, coord3d *move, StandTile *oldTile, f32 oldX, f32 oldZ, s32 allowScoot,
                      f32 *stepOffset, s32 *useStan) {
    collision434 &col = p->collision_info;
    f32 r = col.collision_radius;
    f32 nx = col.collision_position.x, nz = col.collision_position.z;
    // The first two counts use slightly wider circles than the last. When only they find an edge,
    // the floor is still held with a zero offset, so it does not drop the moment the player's
    // circle leaves the step.
    s32 a = stepEdgesNear(oldTile, oldX, oldZ, r * 1.16f);
    s32 b = stepEdgesNear(col.current_tile_ptr, nx, nz, r * 1.01f);
    s32 c = stepEdgesNear(col.current_tile_ptr, nx, nz, r);
    if (!c) c = stepEdgesNear(oldTile, oldX, oldZ, r * 0.990099f);
    *stepOffset = 0.0f;
    if (!c) {
        *useStan = (a || b) ? 1 : 0;
        return;
    }
    StandTile *t1, *t2;
    coord3d q[4];
    *useStan = 1;
    // A step whose top lies below the current floor needs no climb; the hold flag is already set,
    // so the floor stays up while the edge is near.
    if (!stanGetMoveJarnCollisionTiles(&t1, &t2, q) || q[2].y < p->stanHeight) return;
    // A joint without height has no slope to climb along.
    f32 rise = q[2].y - q[0].y;
    if (!(rise > 0.0f)) return;
    // 1. The touch fraction.
    f32 ex = q[1].x - q[0].x, ez = q[1].z - q[0].z;
    f32 el = sqrtf(ex * ex + ez * ez);
    f32 f = 0.0f;
    if (el > 0.0f) {
        f32 nnx = -ez / el, nnz = ex / el;
        f32 u = nnx * (oldX - q[0].x) + nnz * (oldZ - q[0].z);
        f32 w = nnx * (oldX + move->x - q[0].x) + nnz * (oldZ + move->z - q[0].z);
        // u and w are the signed distances from the edge line before and after the whole move. If
        // the move reaches or crosses the line, the fraction stays 0 and the whole move counts as
        // climb.
        if (!(u * w <= 0.0f)) {
            if (u < 0.0f) {
                u = -u;
                w = -w;
            }
            // The fraction applies only when the move starts outside the radius and ends within
            // it. With radius 30, u = 40 and w = 20, the touch comes at (40 - 30) / (40 - 20) =
            // 0.5 of the move.
            if (!(w >= u || w > r || u < r)) f = (u - r) / (u - w);
        }
    }
    // 2. The climb.
    f32 L = sqrtf(move->x * move->x + move->z * move->z);
    f32 h = 0.0f;
    if (L > 0.0f) {
        f32 R = (1.0f - f) * L;
        h = STEP_CLIMB * R;
        // The climb stops at the top of the step, and the length it did not use goes back to the
        // flat part. For a move of 20 with f = 0.5, R is 10 and h is 2.5; if only 1 unit of height
        // is left, h becomes 1 and f grows by (10 - 4) / 20 to 0.8.
        if (p->stanHeight + h >= q[2].y) {
            h = q[2].y - p->stanHeight;
            f += (R - 4.0f * h) / L;
        }
    }
    // 3. Redo the move from the old spot: up to the touch, then up the step.
    f32 d2 = (q[2].x - q[0].x) * (q[2].x - q[0].x) + (q[2].z - q[0].z) * (q[2].z - q[0].z);
    f32 d3 = (q[3].x - q[0].x) * (q[3].x - q[0].x) + (q[3].z - q[0].z) * (q[3].z - q[0].z);
    // The horizontal climb direction runs from the first point to the nearer of the last two,
    // judged by x and z only.
    const coord3d &T = d3 < d2 ? q[3] : q[2];
    // The first collision pass has already moved the player, so tile and position must be put back
    // before the changed move is resolved, or the step would be travelled twice.
    col.current_tile_ptr = oldTile;
    col.collision_position.x = oldX;
    col.collision_position.z = oldZ;
    // The flat part keeps its direction up to the touch; the climb adds the share h / rise of the
    // horizontal run to the step's top.
    move->x = move->x * f + (T.x - q[0].x) * h / rise;
    move->z = move->z * f + (T.z - q[0].z) * h / rise;
    jarnviewCalcUpdatePlayerCollision(move, allowScoot);
    *stepOffset = h;
}

// One step for the current player, in a fixed order: input sets the speeds, the speeds and the
// head animation build one move, collision resolves it, and the height, view position and bounds
// are then derived from the result. On foot and in the tank differ only in how the move and turn
// are made.
void MoveJarn(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    // 1.
    g_portJarnFrozenTick = 0;
    if (sKillJarnAt == -2) {
        const char *v = portEnvGet("QV_KILLJARN");
        sKillJarnAt = v && atoi(v) > 0 ? atoi(v) : -1;
    }
    // The equality makes this fire at most once: with QV_KILLJARN set to 300, the 300th counted
    // call kills if it is for player 0. Unset, zero or negative values turn it off.
    if (sKillJarnAt > 0 && ++sKillJarnSteps == sKillJarnAt && player_num == 0) jarnviewKillCurrentPlayer();
    // 2.
    coord3d move = g_DefaultMoveJarnOffset;
    // 3.
    if (g_jarnviewForceDisarm > 0) {
        // A delayed disarm: set to 1, the counter reaches 4 on the third call, when both hands are
        // emptied and the counter returns to idle.
        if (++g_jarnviewForceDisarm > 3) {
            g_jarnviewForceDisarm = 0;
            p->lock_hand_model[0] = p->lock_hand_model[1] = 0;
            currentPlayerUnEquipWeaponWrapper(GUNLEFT, getCurrentPlayerWeaponId(GUNLEFT));
            currentPlayerUnEquipWeaponWrapper(GUNRIGHT, getCurrentPlayerWeaponId(GUNRIGHT));
        }
    }
    // 4.
    currentPlayerSetCameraMode(0);
    jarnviewPlayerTickDamageAndHealth();
    jarnviewPlayerTickExplode();
    jarnviewProcessInput(stick_x, stick_y, buttons, oldbuttons);
    // 5.
    if (lvlGetControlsLockedFlag()) jarnviewPlayerStopAudioForPause();
    portPauseBoxTick();
    if (p->watch_animation_state != 0) jarnviewWatchAnimationTick();
    bool tank = g_PlayerIsInTank != 0;
    // 6.
    if (!tank) {
        // The two halvings stack, so squatting while walking leaves a quarter of the speed. They
        // come before shotPush so that the push itself is not slowed.
        if (portJoyPortWalkActive()) {
            p->speedsideways *= 0.5f;
            p->speedforwards *= 0.5f;
        }
        if (currentPlayerGetCrouchPos() == CROUCH_SQUAT) {
            p->speedsideways *= 0.5f;
            p->speedforwards *= 0.5f;
        }
        shotPush(p);
        // 7.
        yawStep(p);
    }
    // 8-9.
    jarnviewApplyVertaTheta();
    crouchStep(p);
    // These zeros are what the tank path hands on: no activity for the weapon sway and no held
    // step for the floor.
    f32 activity = 0.0f, stepOffset = 0.0f;
    s32 useStan = 0;
    if (tank) {
        // 10. The tank's own move.
        jarnviewTankMove(&move);
    } else {
        collision434 &col = p->collision_info;
        const coord3d &th = col.theta_transform;
        // 10.1.
        jarnviewRunDownTankSounds();
        // 10.2. Lean.
        f32 rx = -p->swaytarget * th.z - p->swayoffset0;
        f32 rz = p->swaytarget * th.x - p->swayoffset2;
        f32 rsq = rx * rx + rz * rz;
        // Long leans cover a fraction that depends on time, so frame rate does not change their
        // pace: two ticks cover 1 - 0.4 = 0.6, one tick about 0.37, and two single ticks again
        // make 0.6. Under 10 units the rest is taken at once, so the lean really ends.
        f32 k = rsq >= LEAN_WHOLE_SQ ? 1.0f - powf(LEAN_KEEP, 0.5f * g_GlobalTimerDelta) : 1.0f;
        f32 leanX = rx * k, leanZ = rz * k;
        if (rsq >= LEAN_WHOLE_SQ && p->swaytarget != 0.0f) {
            if (sLeanDbg < 0) sLeanDbg = portEnvGet("QV_LEANDBG") ? 1 : 0;
            if (sLeanDbg)
                portConLogf("qv: lean delta=%.3f ref=%.3f k=%.3f off=(%.2f %.2f)\n", g_GlobalTimerDelta, 2.0f, k,
                            p->swayoffset0, p->swayoffset2);
        }
        // 10.3. Activity and breathing.
        activity = fmaxf(fmaxf(fabsf(0.8f * p->speedsideways), fabsf(0.8f * p->speedtheta)), fabsf(p->speedforwards));
        if (rsq >= LEAN_MOVING_SQ) activity = fmaxf(activity, 0.8f);
        // Breathing rises above an activity of 0.75 and falls below it. From 0 to 1 takes 3600
        // ticks at activity 1 (0.25 / 900 per tick), and the way back at complete rest takes just
        // as long (0.75 / 2700).
        if (activity >= BREATH_REST)
            p->jarnbreathing += (activity - BREATH_REST) * g_GlobalTimerDelta / BREATH_UP_TICKS;
        else
            p->jarnbreathing -= (BREATH_REST - activity) * g_GlobalTimerDelta / BREATH_DOWN_TICKS;
        p->jarnbreathing = fminf(1.0f, fmaxf(0.0f, p->jarnbreathing));
        // 10.4-10.5. The head animation carries the player.
        f32 side = g_JarnMoveAnimationSetup[1].speedMultiplier * 0.5f * g_GlobalTimerDelta * p->speedsideways;
        jarnviewMoveAnimationTick(activity, p->speedforwards, side);
        // The head displacement is per tick in the player's own axes, z forward and x sideways,
        // and is turned into world axes here. The lean is added without the tick factor because k
        // already contains the time.
        move.x += (th.x * p->headpos.z - th.z * p->headpos.x) * g_GlobalTimerDelta + leanX;
        move.z += (th.z * p->headpos.z + th.x * p->headpos.x) * g_GlobalTimerDelta + leanZ;
        // 10.6.
        if (jarnviewTurboModeOn()) {
            move.x += (th.x * p->speedforwards - th.z * p->speedsideways) * g_GlobalTimerDelta * TURBO_SCALE;
            move.z += (th.z * p->speedforwards + th.x * p->speedsideways) * g_GlobalTimerDelta * TURBO_SCALE;
        }
        // 10.7.
        StandTile *oldTile = col.current_tile_ptr;
        // Kept for two later uses: stepEdges returns here to redo the move, and the lean below
        // measures the distance really covered.
        f32 oldX = col.collision_position.x, oldZ = col.collision_position.z;
        s32 scoot = p->swaytarget == 0.0f ? 1 : 0;
        jarnviewCalcUpdatePlayerCollision(&move, scoot);
        // 10.8.
        stepEdges(p, &move, oldTile, oldX, oldZ, scoot, &stepOffset, &useStan);
        // 10.9.
        f32 msq = move.x * move.x + move.z * move.z;
        // The lean is credited only as far as the move succeeded. If a wall lets 4 of 10 units
        // through, a lean part of 5 adds 2 to the offset; crediting all 5 would carry the player
        // past the starting spot when the lean is undone. A zero move is skipped because it would
        // divide by zero.
        if (msq > 0.0f) {
            f32 dx = col.collision_position.x - oldX, dz = col.collision_position.z - oldZ;
            f32 s = sqrtf((dx * dx + dz * dz) / msq);
            p->swayoffset0 += leanX * s;
            p->swayoffset2 += leanZ * s;
        }
    }
    // 11.
    f32 breath = bheadGetBreathingValue();
    if (p->headanim == 1) breath *= 1.2f;
    // Looking up or down and crouching both tilt the weapon. Full crouch speed (5) alone reaches
    // the limit, so the sum is clamped to -1..1.
    f32 pitchrate = fminf(1.0f, fmaxf(-1.0f, p->speedverta / 0.7f + p->duckspeed / 5.0f));
    gunSetJarnWeaponSway(breath, activity, pitchrate, p->speedtheta);
    gunSetOffsetRelated(p->vv_verta360 * DEG2RAD);
    // 12.
    if (tank) jarnviewTankBodyUpdate();
    // 13.
    jarnviewUpdatePlayerY(useStan, stepOffset);
    jarnviewUpdatePlayerCollisionPositionFields();
    jarnviewUpdatePlayerCollisionBounds();
    if (jarnviewDebugPosOn())
        copy_tile_RGB_as_24bit(p->collision_info.current_tile_ptr, p->collision_info.collision_position.x,
                               p->collision_info.collision_position.z, p->tileColor);
}

// The landing dip of a tick: the hold counts down, then the target rises.
static void landDip(player *p) {
    // A hard landing holds the target at -90 for 15 ticks and then raises it 4.5 a tick, reaching
    // zero after 20 more. The visible dip trails the target: the first ticks give -18 and -32.4.
    for (s32 n = g_ClockTimer; n > 0; n--) {
        if (p->landdiphold > 0)
            p->landdiphold--;
        else if (p->vertical_bounce_adjust < 0.0f)
            p->vertical_bounce_adjust = fminf(0.0f, p->vertical_bounce_adjust + LAND_RISE);
        if (!portSmoothOn()) p->landdipsum = p->landdipsum * LAND_KEEP + p->vertical_bounce_adjust;
    }
    // Smooth mode filters once with the fractional frame time instead of in the loop, though the
    // hold and target still count whole ticks.
    if (portSmoothOn()) portLagStep(&p->landdipsum, LAND_KEEP, p->vertical_bounce_adjust, g_GlobalTimerDelta);
    p->landdip = LAND_SHARE * p->landdipsum;
}

// Settles the floor height first, then moves the feet to it: up through a lag, down by gravity,
// with a dip on landing. The tank path follows its floor through the lag in both directions and
// skips gravity.
void jarnviewUpdatePlayerY(s32 use_stanHeight, f32 stanHeight_offset) {
    player *p = g_CurrentPlayer;
    collision434 &col = p->collision_info;
    f32 x = col.collision_position.x, z = col.collision_position.z;
    if (g_PlayerIsInTank) {
        p->stanHeight = jarnviewYPositionRelated(col.current_tile_ptr, x, z);
        p->feetsmoothsum = p->feety / FEET_SHARE;
        lagTicks(&p->feetsmoothsum, FEET_KEEP, p->stanHeight);
        p->feety = FEET_SHARE * p->feetsmoothsum;
        landDip(p);
        return;
    }
    // 1. Floor.
    f32 y = col.current_tile_ptr ? jarnviewYPositionRelated(col.current_tile_ptr, x, z) : p->stanHeight;
    if (use_stanHeight) {
        // Near a step the floor starts from its last height plus the climb and can only be raised
        // by the tile, which hides the drop between neighbouring tiles at the edge.
        p->stanHeight += stanHeight_offset;
        if (y > p->stanHeight) p->stanHeight = y;
    } else {
        StandTile *t = col.current_tile_ptr;
        f32 eyeTop = p->landdip + p->eyeheight + p->ducking_height_offset + y;
        if (t && stanTestLocusEdgeAboveY(&t, x, z, col.collision_radius, eyeTop) >= 0)
            p->stanHeight = fmaxf(p->stanHeight, y);
        else
            p->stanHeight = y;
    }
    // 2. Rising.
    if (p->feetspeed >= 0.0f || p->feety < p->stanHeight) {
        // The sum is rebuilt from the current feet height, since falling and landing change that
        // height without updating the sum. Feet at 0 under a floor of 10 rise to 1.7 in one tick.
        p->feetsmoothsum = p->feety / FEET_SHARE;
        lagTicks(&p->feetsmoothsum, FEET_KEEP, p->stanHeight);
        if (p->stanHeight > p->feety) p->feety = FEET_SHARE * p->feetsmoothsum;
    }
    // 3. Falling.
    if (p->feety > p->stanHeight) {
        // Turbo falls five times as fast, but a forced sideways move keeps normal gravity.
        f32 g = jarnviewTurboModeOn() && g_ForceJarnMoveOffset.x == 0.0f && g_ForceJarnMoveOffset.z == 0.0f
                    ? GRAVITY_TURBO
                    : GRAVITY;
        f32 t = g_GlobalTimerDelta, v = p->feetspeed;
        f32 v2 = v - g * t;
        // The mean of old and new speed gives the exact distance under constant gravity, so the
        // fall does not depend on the frame's length.
        f32 feet2 = p->feety + (v + v2) * t * 0.5f;
        if (feet2 < p->stanHeight) {
            // The feet would pass the floor within this step, so the speed is worked out at the
            // moment of contact, from v squared plus twice gravity times height. Otherwise the
            // landing dip would vary with frame time. The division and multiplication by 60
            // cancel.
            p->feetspeed = -sqrtf((p->feety - p->stanHeight) * 2.0f * g / 60.0f * 60.0f + v * v);
            p->feety = p->stanHeight;
        } else {
            p->feety = feet2;
            p->feetspeed = v2;
        }
    }
    // 4. Landing: no fall damage, only the dip.
    if (p->feetspeed < 0.0f && p->feety <= p->stanHeight) {
        f32 v = p->feetspeed;
        // From rest under normal gravity, falls up to about 45 units cause no dip and those beyond
        // about 320 the full one. Between them it scales: a speed of -10 gives (-5 + 10) * -90 /
        // 8.333 = -54.
        if (v < LAND_HARD) {
            p->landdiphold = LAND_HOLD;
            p->vertical_bounce_adjust = LAND_DIP_FULL;
        } else if (v < LAND_SOFT) {
            p->landdiphold = LAND_HOLD;
            p->vertical_bounce_adjust = (LAND_SOFT - v) * LAND_DIP_FULL / LAND_SPAN;
        }
        p->feetspeed = 0.0f;
    }
    // 5.
    landDip(p);
}

void jarnviewUpdatePlayerCollisionPositionFields(void) {
    player *p = g_CurrentPlayer;
    collision434 &col = p->collision_info;
    f32 pph = g_playerPerm ? g_playerPerm->player_perspective_height : 1.0f;
    // 1-2.
    p->eyeheight = p->headpos.y * pph + EYE_BASE;
    // Crouch and dip together could push the body into the floor: an eye height of 165 with -100
    // and -90 would give -25, so at least 30 units above the feet are kept.
    col.collision_position.y = p->feety + fmaxf(BODY_MIN, (p->landdip + p->ducking_height_offset) * pph + p->eyeheight);
    // 3.
    if ((p->cameramode >= 5 && p->cameramode <= 7) && p->bodyModel) {
        // In these camera modes only the height follows the player; x and z of the view position
        // keep their earlier values.
        col.pos.y = col.collision_position.y;
    } else {
        col.pos = col.collision_position;
    }
    if (p->jarndead) p->lookdowndrop = fmaxf(0.0f, p->lookdowndrop - LOOKDOWN_SHRINK);
    // Looking down lowers the view by a share that grows with the angle: nothing when level, half
    // of lookdowndrop at 60 degrees down.
    if (p->vv_verta < 0.0f) col.pos.y -= (1.0f - cosf(p->vv_verta * DEG2RAD)) * p->lookdowndrop;
    // 4.
    StandTile *t = col.current_tile_ptr;
    if (t) {
        // The view can stand apart from the body, so its tile is found by walking from the body's
        // tile. The walk works on a copy, leaving the collision tile alone.
        walkTilesBetweenPoints_NoCallback(&t, col.collision_position.x, col.collision_position.z, col.pos.x, col.pos.z);
        col.current_tile_ptr_for_portals = t;
        col.pos3 = {{col.pos.x, stanGetPositionYValue(t, col.pos.x, col.pos.z), col.pos.z}};
    } else {
        col.current_tile_ptr_for_portals = nullptr;
        col.pos3 = {{col.pos.x, p->stanHeight, col.pos.z}};
    }
    // 5.
    if (p->prop) {
        // The prop gets the body's position, not the view's, so its tile and position stay a
        // matching pair.
        p->prop->stan = col.current_tile_ptr;
        p->prop->pos = col.collision_position;
    }
    // 6.
    for (s32 i = 0; i < 3; i++) lagTicks(&p->viewlagsum.f[i], VIEWLAG_KEEP, col.pos.f[i]);
    p->viewlagx = VIEWLAG_SHARE * p->viewlagsum.x;
    p->viewlagy = VIEWLAG_SHARE * p->viewlagsum.y;
    p->viewlagz = VIEWLAG_SHARE * p->viewlagsum.z;
}

void jarnviewUpdatePlayerCollisionBounds(void) {
    player *p = g_CurrentPlayer;
    if (g_PlayerIsInTank) {
        jarnviewGetTankCollisionBounds(&p->collision_bounds);
        return;
    }
    f32 x = p->collision_info.collision_position.x, z = p->collision_info.collision_position.z;
    f32 r = p->collision_info.collision_radius;
    // The corners lie on the axes at the collision radius, going round from +x through +z, so the
    // shape is a diamond inside the circle.
    p->collision_bounds.points[0] = {x + r, z};
    p->collision_bounds.points[1] = {x, z + r};
    p->collision_bounds.points[2] = {x - r, z};
    p->collision_bounds.points[3] = {x, z - r};
}
