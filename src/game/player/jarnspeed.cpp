// The player's movement and view speeds of a tick: the digital walk and
// strafe ramps with the speed boost, the turn and pitch ramps, the pitch
// itself with the look-ahead centring toward the floor ahead, the tank's
// turret, drive and hull turn, and the angles' sines and cosines.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/chr/chrgeom.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/player_input.h"
#include "game/player/tank.h"
#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"

#include <math.h>

// Pi over 180: multiplying turns degrees into the radians cosf and sinf take, dividing turns an
// atan2f result back into degrees.
#define DEG2RAD 0.017453292f
// Digital look speeds approach 0.7 x r per tick; the slow and fast steps.
#define LOOK_TOP 0.7f
// The slow step builds a look speed up and the fast one takes it away: at a field-of-view ratio of
// 1, going from rest to 0.7 takes 56 ticks, but coming back to zero takes 14.
#define LOOK_SLOW 0.0125f
#define LOOK_FAST 0.05f
// Analog sticks reach full speed at 70.
#define STICK_FULL 70.0f
// A full stick or key walks at 1.08, and the full boost of 1.25 on top brings it to 1.35.
#define WALK_OVERSPEED 1.08f
#define BOOST_TOP 1.25f
#define BOOST_STEP 0.01f
// Once speedmaxtime60 has reached this count the boost climbs 0.01 a tick, so the full 1.25 needs
// about 25 further ticks.
#define BOOST_AFTER_TICKS 180
// The look-ahead: the pitch it rests at, how far ahead it looks, the floor
// band it follows and the squash of upward targets.
#define LOOKAHEAD_REST (-4.0f)
#define LOOKAHEAD_DIST 300.0f
#define LOOKAHEAD_LINE_TYPES 4096
#define LOOKAHEAD_UP_SCALE 0.8666667f
#define LOOKAHEAD_HOLD_TICKS 60.0f
// A steady input settles at input / (1 - 0.92), which is 12.5 times the input. The 0.08 below
// undoes that gain, so the two values must be changed together.
#define TANK_TURN_FILTER 0.92f
#define TANK_TURN_TO_SPEED 0.07999998f
#define TANK_TOP_SPEED 15.0f
#define TANK_SEATED 2

// Ticks each player has walked without touching the pitch, indexed by player_num & 3.
// lookAheadFlags adds to it and clears it.
f32 sPortLookAheadHold[4];

// A NaN fails both comparisons and comes back unchanged, so a caller that may hold one has to test
// for it first.
static f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The current field of view over the configured one. Look speeds are multiplied by it, so zooming
// from 60 to 30 halves them and aiming stays as fine on screen.
f32 jarnviewFovRatio(void) {
    f32 def = portFovDefault();
    // Written as a negated test so that zero, a negative value and NaN all give the neutral ratio
    // instead of reaching the division.
    if (!(def > 0.0f)) return 1.0f;
    return viGetFovY() / def;
}

// The divisor of the mouse's field-of-view scaling: 60 while zoomed to 60
// or less, else the configured field of view (60 when unset).
static f32 mouseFovBase(f32 fovy) {
    // With a configured 75, the unzoomed view gives 75 / 75 = 1 and a zoom to 30 gives 30 / 60 =
    // 0.5, so a wide setting does not speed the mouse up.
    if (fovy <= 60.0f) return 60.0f;
    f32 def = portFovDefault();
    return def < 1.0f ? 60.0f : def;
}

// Moves the value by the tick's length toward 1, -1 or 0, with the limits stopping any overshoot.
// Reversing passes through zero: with a delta of 1, a speed of 1 becomes 0 on the first call and
// -1 on the second.
static void digitalRamp(f32 *s, s32 dir) {
    f32 d = g_GlobalTimerDelta;
    if (dir > 0)
        *s = fminf(1.0f, *s + d);
    else if (dir < 0)
        *s = fmaxf(-1.0f, *s - d);
    else if (*s > 0.0f)
        *s = fmaxf(0.0f, *s - d);
    else
        *s = fminf(0.0f, *s + d);
}

// The ramp's own state stays in speedstrafe. walkSpeeds may replace speedsideways with the stick's
// value without disturbing where the ramp resumes.
void jarnviewUpdateSpeedSideways(s32 dir) {
    player *p = g_CurrentPlayer;
    digitalRamp(&p->speedstrafe, dir);
    p->speedsideways = p->speedstrafe;
}

// speedgo keeps the plain ramp because walkSpeeds multiplies speedforwards by the overspeed and
// the boost. Ramping from that product would compound the factors every tick.
void jarnviewUpdateSpeedForwards(s32 dir) {
    player *p = g_CurrentPlayer;
    digitalRamp(&p->speedgo, dir);
    p->speedforwards = p->speedgo;
}

// The sign flips: a positive input gives a negative speed, which lowers the pitch or turns left.
// At ratio 1, an input of -0.5 gives 0.35.
f32 jarnviewTargetLookSpeed(f32 v) {
    if (v == 0.0f) return 0.0f;
    return -LOOK_TOP * v * jarnviewFovRatio();
}

// Brakes with the fast step while the speed still runs against the input, then builds with the
// slow one. A speed already beyond the target is cut to it at once: at ratio 1, -0.7 with an input
// of 0.5 becomes -0.35 in one call.
static void lookRamp(f32 *e, f32 v) {
    f32 t = jarnviewTargetLookSpeed(v);
    f32 r = jarnviewFovRatio();
    // Steps and target share the ratio, so a ramp takes the same number of ticks at any zoom.
    f32 slow = g_GlobalTimerDelta * LOOK_SLOW * r, fast = g_GlobalTimerDelta * LOOK_FAST * r;
    if (v > 0.0f)
        *e = fmaxf(t, *e > 0.0f ? *e - fast : *e - slow);
    else if (v < 0.0f)
        *e = fminf(t, *e < 0.0f ? *e + fast : *e + slow);
    else if (*e > 0.0f)
        *e = fmaxf(0.0f, *e - fast);
    else
        *e = fminf(0.0f, *e + fast);
}

void jarnviewCurrentPlayerUpdateSpeedVerta(f32 v) { lookRamp(&g_CurrentPlayer->speedverta, v); }
void jarnviewCurrentPlayerUpdateSpeedTheta(f32 v) { lookRamp(&g_CurrentPlayer->speedtheta, v); }

// Brings the pitch into -90 to 90 and rebuilds everything derived from the two angles. It has to
// run after vv_verta or vv_theta changes, or the sines, cosines and heading describe the old view.
void jarnviewApplyVertaTheta(void) {
    player *p = g_CurrentPlayer;
    // A pitch far out of range (a corrupt record) is clamped rather than
    // wound round an unbounded number of times.
    if (!isfinite(p->vv_verta)) p->vv_verta = 0.0f;
    // fmodf leaves a value strictly between -360 and 360, so neither loop below needs more than
    // one pass.
    p->vv_verta = fmodf(p->vv_verta, 360.0f);
    while (p->vv_verta < -180.0f) p->vv_verta += 360.0f;
    while (p->vv_verta >= 180.0f) p->vv_verta -= 360.0f;
    // The wrap comes first so that 350 counts as -10 and is kept. Clamping first would turn it
    // into 90.
    p->vv_verta = clampf(p->vv_verta, -90.0f, 90.0f);
    p->vv_costheta = cosf(p->vv_theta * DEG2RAD);
    p->vv_sintheta = sinf(p->vv_theta * DEG2RAD);
    p->vv_verta360 = p->vv_verta < 0.0f ? p->vv_verta + 360.0f : p->vv_verta;
    p->vv_cosverta = cosf(p->vv_verta360 * DEG2RAD);
    p->vv_sinverta = sinf(p->vv_verta360 * DEG2RAD);
    // The unit heading on the floor plane: theta 0 gives (0, 0, 1) and theta 90 gives (-1, 0, 0).
    // The look-ahead line is cast along it.
    p->collision_info.theta_transform = {{-p->vv_sintheta, 0.0f, p->vv_costheta}};
}

// Compares the floor up to 300 units ahead with the player's own and returns the pitch in degrees
// toward it. It falls back to the resting pitch when the look-ahead is off, there is no tile, or
// the result is unusable.
f32 jarnviewLookAheadTarget(void) {
    player *p = g_CurrentPlayer;
    if (!p->lookaheadcentreenabled) return LOOKAHEAD_REST;
    const coord3d &c = p->collision_info.collision_position;
    const coord3d &t = p->collision_info.theta_transform;
    coord3d end = {{c.x + t.x * LOOKAHEAD_DIST, c.y, c.z + t.z * LOOKAHEAD_DIST}};
    StandTile *tile = p->collision_info.current_tile_ptr;
    if (!tile) return LOOKAHEAD_REST;
    stanResetHits();
    f32 height = jarnviewGetPlayerDuckingHeightRelated(player_num) + 10.0f - 30.0f;
    f32 dist, floorY;
    // tile is a local copy, so passing its address cannot change the player's current tile
    // pointer. The floor heights are read from it after the test.
    if (stanTestLineUnobstructed(&tile, c.x, c.z, end.x, end.z, LOOKAHEAD_LINE_TYPES, height, 30.0f, 0.0f, 1.0f)) {
        dist = LOOKAHEAD_DIST;
        floorY = jarnviewYPositionRelated(tile, end.x, end.z);
    } else {
        // hit starts as the far end so that it holds a defined point before the intersection call.
        coord3d hit = end;
        chrlvStanPointPointIntersection(&c, &t, &hit);
        dist = sqrtf((hit.x - c.x) * (hit.x - c.x) + (hit.z - c.z) * (hit.z - c.z));
        // At zero distance any height difference would read as a slope of 90 degrees, so a wall at
        // the player's feet gives the resting pitch.
        if (!(dist > 0.0f)) return LOOKAHEAD_REST;
        floorY = jarnviewYPositionRelated(tile, hit.x, hit.z);
    }
    f32 h = floorY - p->stanHeight;
    // Drops and rises outside the band are ignored rather than followed, and a NaN height is
    // turned away by the same test.
    if (!(h > -300.0f && h < 500.0f)) return LOOKAHEAD_REST;
    // Level floor gives -4, the resting pitch. A floor 100 higher at 300 gives 18.4 - 4 = 14.4,
    // squashed to about 12.5 below; one 100 lower gives -22.4, which is not squashed.
    f32 target = atan2f(h, dist) / DEG2RAD - 4.0f;
    if (target >= 180.0f) target -= 360.0f;
    if (target > 0.0f) target *= LOOKAHEAD_UP_SCALE;
    return target;
}

// Signed stick shaping: full beyond the stick's reach, else squared.
static f32 stickShape(s32 v) {
    // Squaring makes small deflections finer while keeping the sign: 35 of 70 gives 0.25 and -35
    // gives -0.25.
    f32 s = (f32)v / STICK_FULL;
    if (s > 1.0f) return 1.0f;
    if (s < -1.0f) return -1.0f;
    return s < 0.0f ? -s * s : s * s;
}

// In both switches -1 means the environment has not been asked yet. The answer is then kept, and
// the call counters thin out the log lines.
static s32 sDemoDiagOn = -1;
static s32 sDemoDiagCalls;
static s32 sTankDbgOn = -1;
static s32 sTankDbgCalls;

static void walkSpeeds(MoveData *md) {
    player *p = g_CurrentPlayer;
    // 1. Strafe.
    jarnviewUpdateSpeedSideways(md->digitalStepLeft ? -1 : md->digitalStepRight ? 1 : 0);
    // The stick replaces the key ramp's result and may exceed 1 here; the clamp further down
    // limits it.
    if (md->canTurnTank) p->speedsideways = (f32)md->analogStrafe / STICK_FULL;
    // 2. Forward.
    s32 dir = 0;
    // Forward wins when both keys are held, and only forward adds to the time that earns the
    // boost.
    if (md->digitalStepForward) {
        p->speedmaxtime60 += g_ClockTimer;
        dir = 1;
    } else if (md->digitalStepBack) {
        dir = -1;
    }
    jarnviewUpdateSpeedForwards(dir);
    if (md->canLookAhead) {
        p->speedforwards = (f32)md->analogWalk / STICK_FULL;
        // Anything under 61 restarts the count, so easing the stick for one tick costs the whole
        // 180-tick wait. Walking backward is negative and does not count.
        if (md->analogWalk >= 61)
            p->speedmaxtime60 += g_ClockTimer;
        else
            p->speedmaxtime60 = 0;
    }
    // 3. Overspeed and boost.
    f32 f;
    if (p->speedforwards > 1.0f)
        f = WALK_OVERSPEED;
    else if (p->speedforwards < -1.0f)
        f = -WALK_OVERSPEED;
    else
        f = p->speedforwards * WALK_OVERSPEED;
    p->speedsideways = clampf(p->speedsideways, -1.0f, 1.0f);
    // The boost used here is the one left by the previous tick, since speedBoost runs after this.
    p->speedforwards = f * p->speedboost;
    if (!md->digitalStepForward && !md->canLookAhead) p->speedmaxtime60 = 0;
    // 4.
    jarnviewLeanAndCrouch(md);
}

static void speedBoost(void) {
    player *p = g_CurrentPlayer;
    f32 step = BOOST_STEP * g_GlobalTimerDelta;
    if (p->speedmaxtime60 < BOOST_AFTER_TICKS)
        p->speedboost = fmaxf(1.0f, p->speedboost - step);
    else
        p->speedboost = fminf(BOOST_TOP, p->speedboost + step);
}

// Sets the turret's turn for this tick in radians, rebuilt from zero, then moves the drive speed
// toward its target. While aiming, the drive is skipped and speedforwards keeps its value.
static void tankDrive(MoveData *md) {
    player *p = g_CurrentPlayer;
    f32 d = g_GlobalTimerDelta;
    bool seated = g_EnterTankAudioState == TANK_SEATED;
    // 1. The turret's own turn.
    g_TankTurretTurn = 0.0f;
    if (seated) {
        if (md->tankTurnRightSpeed > 0.0f)
            g_TankTurretTurn = md->tankTurnRightSpeed * d * DEG2RAD;
        else if (md->tankTurnLeftSpeed > 0.0f)
            g_TankTurretTurn = -md->tankTurnLeftSpeed * d * DEG2RAD;
        else if (md->canTurnTank)
            g_TankTurretTurn = clampf((f32)md->analogStrafe / STICK_FULL, -1.0f, 1.0f) * DEG2RAD * d;
    }
    // 2. Look added to the turret.
    f32 fovy = viGetFovY();
    if (!p->insightaimmode || getCurrentPlayerWeaponId(0) == ITEM_TANKSHELLS) {
        // Direct mouse yaw already covers the whole tick, so it is not multiplied by d. The other
        // path caps the rate instead: a movement of 6 in one tick counts as 4 degrees, but spread
        // over two ticks all 6 pass.
        if (g_portMouseDirect) {
            g_TankTurretTurn += fovy / mouseFovBase(fovy) * g_portMouseYawDeg * DEG2RAD / 2.5f;
        } else if (d > 0.0f) {
            g_TankTurretTurn += clampf(md->freeLookDx / d, -4.0f, 4.0f) * DEG2RAD * d;
        }
    }
    if (g_portPadLookYawDeg != 0.0f) g_TankTurretTurn += g_portPadLookYawDeg * DEG2RAD / 2.5f;
    // 3. Drive.
    if (seated && !p->insightaimmode) {
        f32 target;
        if (md->canLookAhead)
            target = TANK_TOP_SPEED * clampf((f32)md->analogWalk / STICK_FULL, -1.0f, 1.0f);
        else
            target = md->digitalStepForward ? TANK_TOP_SPEED : md->digitalStepBack ? -TANK_TOP_SPEED : 0.0f;
        f32 factor = 1.0f;
        // While the penalty lasts, the target is halved and the step is four times as large, so
        // the tank drops to half speed quickly.
        if (g_TankDamagePenaltyTicks >= 1) {
            g_TankDamagePenaltyTicks -= g_ClockTimer;
            target *= 0.5f;
            factor = 4.0f;
        }
        // The step grows with the gap: starting from rest toward 15 it is 0.125 a tick, shrinking
        // to about 0.083 near the target.
        f32 step = (0.5f + 0.25f * fabsf(target - p->speedforwards) / TANK_TOP_SPEED) * factor * 10.0f / 60.0f * d;
        if (p->speedforwards < target)
            p->speedforwards = fminf(target, p->speedforwards + step);
        else
            p->speedforwards = fmaxf(target, p->speedforwards - step);
    }
}

// 5. The hull turn, filtered, after the turn step.
static void tankHull(MoveData *md) {
    // Takes the speedtheta turnStep has just set as input and overwrites it with the filtered hull
    // speed, so it must run after turnStep.
    player *p = g_CurrentPlayer;
    bool seated = g_EnterTankAudioState == TANK_SEATED;
    f32 in = 0.0f;
    if (seated) {
        if (md->canNaturalTurn)
            in = 0.3f * p->speedtheta;
        else if (md->aimTurnLeftSpeed > 0.0f)
            in = 0.3f * jarnviewFovRatio() * -0.7f;
        else if (md->aimTurnRightSpeed > 0.0f)
            in = 0.3f * jarnviewFovRatio() * 0.7f;
        if (g_portPadTankSteer != 0.0f) in = 0.3f * g_portPadTankSteer;
    }
    if (portSmoothOn()) {
        portLagStep(&g_TankTurnSpeed, TANK_TURN_FILTER, in, g_GlobalTimerDelta);
    } else {
        // One pass per whole tick keeps the filter's pace the same at any frame length: two ticks
        // with an input of 0.3 go 0.3, then 0.576.
        for (s32 n = g_ClockTimer; n > 0; n--) g_TankTurnSpeed = g_TankTurnSpeed * TANK_TURN_FILTER + in;
    }
    p->speedtheta = seated ? g_TankTurnSpeed * TANK_TURN_TO_SPEED : 0.0f;
    if (sTankDbgOn < 0) sTankDbgOn = portEnvGet("QV_TANKDBG") ? 1 : 0;
    if (sTankDbgOn && (sTankDbgCalls++ % 60) == 0)
        portConLogf("qv: tank: turn=%d strafe=%d aimL=%.2f aimR=%.2f tankL=%.2f tankR=%.2f mousedx=%+.3f | "
                    "speedtheta=%+.3f turretturn=%+.4f hull=%.3f turretrel=%.3f aim=%d\n",
                    md->canNaturalTurn, md->analogStrafe, md->aimTurnLeftSpeed, md->aimTurnRightSpeed,
                    md->tankTurnLeftSpeed, md->tankTurnRightSpeed, md->freeLookDx, p->speedtheta, g_TankTurretTurn,
                    g_TankTurnSpeed, g_TankTurretOrientationAngleRad, p->insightaimmode);
}

// The look-ahead flags of a tick on foot.
static void lookAheadFlags(MoveData *md, f32 target) {
    // Decides whether the pitch is centred. Setting docentreupdown sends the tick to pitchCentre
    // instead of pitchStep, and movecentrerelease holds that back after a manual look until the
    // walk stick nears its middle or the walk has lasted long enough.
    player *p = g_CurrentPlayer;
    f32 &hold = sPortLookAheadHold[player_num & 3];
    bool demo = get_is_ramrom_flag() != 0;
    // 1.
    if (p->movecentrerelease && md->analogWalk >= -39 && md->analogWalk <= 39) p->movecentrerelease = 0;
    bool manual = (md->canNaturalPitch && md->analogPitch != 0) || g_portMousePitchDeg != 0.0f ||
                  g_portPadLookPitchDeg != 0.0f;
    bool walking = (md->canLookAhead && md->analogWalk > 60) || sPortDigitalWalk;
    if (manual) {
        // 2.
        p->docentreupdown = 0;
        p->automovecentre = 0;
        p->prevupdown = 1;
        p->movecentrerelease = 1;
        hold = 0.0f;
    } else if (md->speedVertaDown > 0.0f || md->speedVertaUp > 0.0f ||
               (md->freeLookDy != 0.0f && md->canNaturalPitch)) {
        // 3.
        p->docentreupdown = 0;
        p->prevupdown = 1;
        p->automovecentre = 0;
        hold = 0.0f;
    } else {
        // 4.
        if (walking) {
            hold += g_GlobalTimerDelta;
            if (hold >= LOOKAHEAD_HOLD_TICKS && !demo) p->movecentrerelease = 0;
        } else {
            hold = 0.0f;
        }
        // A dead band keeps small differences from starting a centring: with a target of -4,
        // pitches from -14 to 1 are left alone.
        bool off = p->vv_verta > target + 5.0f || p->vv_verta < target - 10.0f;
        if (md->disableLookAhead) {
            p->automovecentre = 0;
        } else if (p->automovecentreenabled) {
            // automovecentre outlasts the walk, so demo playback can still start a centring after
            // the stick is released. Otherwise the hold count, back at zero, prevents it.
            if (walking) p->automovecentre = 1;
            // Not walking with no centring under way ends the flags here;
            // the demo's diagnostic line below still counts the call.
            if ((walking || p->automovecentre) && off && !p->movecentrerelease &&
                (hold >= LOOKAHEAD_HOLD_TICKS || demo))
                p->docentreupdown = 1;
        } else if (p->fastmovecentreenabled) {
            if (md->canLookAhead && md->analogWalk > 60 && off && !p->movecentrerelease) p->docentreupdown = 1;
        }
        p->prevupdown = 0;
    }
    // 5.
    if (sDemoDiagOn < 0) sDemoDiagOn = portEnvGet("QV_DEMODIAG") ? 1 : 0;
    if (sDemoDiagOn && demo && (sDemoDiagCalls++ % 30) == 0)
        portConLogf("qv: lookahead: walk=%d canLA=%d amcEn=%d amc=%d docentre=%d vDn=%.2f vUp=%.2f mdy=%.3f dis=%d\n",
                    walking ? 1 : 0, md->canLookAhead, p->automovecentreenabled, p->automovecentre,
                    p->docentreupdown, md->speedVertaDown, md->speedVertaUp, md->freeLookDy, md->disableLookAhead);
}

static void pitchStep(MoveData *md) {
    player *p = g_CurrentPlayer;
    f32 d = g_GlobalTimerDelta, r = jarnviewFovRatio();
    // 1-2.
    if (md->canNaturalPitch) {
        // The look movement is divided by d because the speed is multiplied by d again below, so
        // the same movement turns the view equally far at any tick length.
        f32 s = stickShape(md->analogPitch);
        if (!g_portMouseDirect && d > 0.0f) s -= md->freeLookDy / d;
        p->speedverta = -s * r;
    } else {
        f32 v = md->speedVertaDown > 0.0f ? md->speedVertaDown : md->speedVertaUp > 0.0f ? -md->speedVertaUp : 0.0f;
        jarnviewCurrentPlayerUpdateSpeedVerta(v);
        if (v != 0.0f && md->canLookAhead && md->analogWalk != 60) p->movecentrerelease = 1;
    }
    // 3-5.
    p->vv_verta += p->speedverta * d * 3.5f;
    if (g_portMousePitchDeg != 0.0f && (!p->insightaimmode || portAimLockActive())) {
        f32 fovy = viGetFovY();
        p->vv_verta += fovy / mouseFovBase(fovy) * g_portMousePitchDeg;
    }
    p->vv_verta += g_portPadLookPitchDeg;
    // 6.
    if (g_PlayerIsInTank && g_EnterTankAudioState == TANK_SEATED && p->vv_verta < -20.0f) p->vv_verta = -20.0f;
}

static void pitchCentre(f32 target) {
    player *p = g_CurrentPlayer;
    f32 e = p->speedverta;
    // The distance needed to brake from speed e at 0.05 a tick. A speed of 0.7 gives 4.9, so
    // within 4.9 degrees of the target the ramp is told to stop rather than build.
    f32 k = e * e * 0.5f / LOOK_FAST;
    if (p->vv_verta > target + k)
        jarnviewCurrentPlayerUpdateSpeedVerta(1.0f);
    else if (p->vv_verta < target - k)
        jarnviewCurrentPlayerUpdateSpeedVerta(-1.0f);
    else
        jarnviewCurrentPlayerUpdateSpeedVerta(0.0f);
    f32 step = p->speedverta * g_GlobalTimerDelta * 2.0f;
    if (!get_is_ramrom_flag()) step *= 1.0f / 3.0f;
    f32 next = p->vv_verta + step;
    // True while the step stays on the same side of the target. A step that reaches or crosses it
    // lands exactly on the target and ends the motion.
    bool shortOf = p->vv_verta > target ? next > target : next < target;
    if (shortOf && p->vv_verta != target) {
        p->vv_verta = next;
    } else {
        p->vv_verta = target;
        p->speedverta = 0.0f;
        if (!p->prevupdown) p->docentreupdown = 0;
    }
}

static void turnStep(MoveData *md) {
    player *p = g_CurrentPlayer;
    if (md->canNaturalTurn) {
        f32 s = stickShape(md->analogTurn);
        if (!g_portMouseDirect && g_GlobalTimerDelta > 0.0f) s += md->freeLookDx / g_GlobalTimerDelta;
        p->speedtheta = jarnviewFovRatio() * s;
    } else if (md->aimTurnLeftSpeed > 0.0f) {
        jarnviewCurrentPlayerUpdateSpeedTheta(md->aimTurnLeftSpeed);
    } else if (md->aimTurnRightSpeed > 0.0f) {
        jarnviewCurrentPlayerUpdateSpeedTheta(-md->aimTurnRightSpeed);
    } else {
        jarnviewCurrentPlayerUpdateSpeedTheta(0.0f);
    }
}

// The order matters: the drive or walk comes first, the flags before the choice between stepping
// and centring the pitch, and the hull after the turn it filters.
void jarnviewUpdateMovementSpeeds(MoveData *md) {
    player *p = g_CurrentPlayer;
    bool tank = g_PlayerIsInTank != 0;
    if (tank)
        tankDrive(md);
    else
        walkSpeeds(md);
    speedBoost();
    // Mouse movement in look units (a net frame record) turns and pitches.
    if (!g_portMouseDirect && (md->freeLookDx != 0.0f || md->freeLookDy != 0.0f) && md->canSwivelGun) {
        md->canNaturalPitch = 1;
        if (!tank) md->canNaturalTurn = 1;
    }
    if (portAimLockActive() && p->insightaimmode) {
        md->canNaturalTurn = 1;
        md->canNaturalPitch = 1;
    }
    // While the watch animation runs the pitch is left alone, but turning goes on.
    if (p->watch_animation_state == 0) {
        f32 target = LOOKAHEAD_REST;
        if (p->lookaheadcentreenabled && (p->docentreupdown || !tank)) target = jarnviewLookAheadTarget();
        if (!tank) lookAheadFlags(md, target);
        if (!p->docentreupdown)
            pitchStep(md);
        else if (!tank)
            pitchCentre(target);
    }
    turnStep(md);
    if (tank) tankHull(md);
}

// Puts the cached switches back to unread and clears the counters and hold times, so the
// environment is read again on next use.
void jarnspeedTestReset(void) {
    sDemoDiagOn = -1;
    sDemoDiagCalls = 0;
    sTankDbgOn = -1;
    sTankDbgCalls = 0;
    for (f32 &h : sPortLookAheadHold) h = 0.0f;
}
