// Security cameras and autoguns (see autogun.h).
#include "game/prop/autogun.h"

#include "game/chr/chrgeom.h"
#include "game/chr/chrlvquery.h"
#include "game/core/frametiming.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/beam.h"
#include "game/player/gunmodel.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/objdamage.h"
#include "game/prop/objmove.h"
#include "game/prop/propcoll.h"
#include "game/prop/propsnd.h"
#include "game/prop/alarm.h"
#include "game/prop/setupfile.h"
#include "port_env.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define AG_PI 3.14159265f
#define AG_TWO_PI 6.2831855f
// The player's chest: the gun aims this far below the eye.
#define AG_AIM_DROP 20.0f
#define AG_LINE_TYPES 27
#define AG_SHOT_LINE_TYPES 2
// Length of the shot's ray before a wall shortens it.
#define AG_SHOT_REACH 65536.0f
// A wall hit is pulled back this far along the shot, so the spark and the tracer end in front of
// the surface.
#define AG_WALL_BACKOFF 26.0f
#define AG_SPARK_KIND 1
// Idle sweep and tracking profiles (radians, per tick).
#define AG_IDLE_YAW_ACCEL 1.1635529e-05f
// 0.04 degrees a tick, or 2.4 degrees a second at 60 ticks. The pitch limit below is half of that.
#define AG_IDLE_YAW_MAX 0.00069813174f
#define AG_IDLE_PITCH_ACCEL 5.817764e-06f
#define AG_IDLE_PITCH_MAX 0.00034906587f
#define AG_TRACK_ACCEL 0.0008726647f
// Share of the aim tolerance by which a firing gun sways. Below 1, the sway alone stays inside the
// tolerance.
#define AG_WOBBLE 0.8f
#define AG_BARREL_ACCEL 0.009973311f
// At the acceleration above, the barrel needs 60 ticks to reach this speed.
#define AG_BARREL_MAX 0.5983986f
#define AG_BARREL_DECAY 0.99f
#define AG_BARREL_STOP 0.0001f
// A hit's chance per tick within 200 units: 0.16 per two-tick fire frame, so
// a fire rate of 60 (crediting each frame's own delta) hits as often.
#define AG_HIT_RATE 0.08f
// Up to this distance the hit rate is full; beyond it the rate falls in proportion to distance.
#define AG_HIT_NEAR 200.0f
#define AG_DAMAGE_SHARE 0.125f
#define AG_SND_LOW 200.0f
#define AG_SND_HIGH 6000.0f
#define AG_TRACER_MAX 10000.0f
#define AG_TRACER_MIN 500.0f
#define AG_DEFAULT_RATE 30
#define AG_FAST_RATE 60
// A longer gap in ticks between fire frames counts as a pause and is not credited in full.
#define AG_FIRE_GAP_MAX 4

// The tracer shares the beam record's layout, so the beams' timer ages it.
static_assert(offsetof(AutogunBeam, from) == offsetof(BeamRecord, pos) &&
                  offsetof(AutogunBeam, dist) == offsetof(BeamRecord, unk28),
              "autogun tracer layout");

// The camera's skeleton: the record the camera model's header points at,
// which tells its lens (switch 1) for the shot code. The camera turns its
// head by its own matrices and plays no animation, so the record carries no
// joint table (the game's data, not held by the program).
ModelSkeleton skeleton_cctv = {0, 0, nullptr, 0, 0};

// One state shared by all autoguns. An agrate of -1 means the setting has not been read yet.
AutogunFireState g_AutogunFire = {-1, 0, 0, false, 2.0f, 0, {}};
// -1 is not read yet, then 0 or 1. Each debug line keeps its own cache, though all three read the
// same variable.
static s32 s_AimDbg = -1, s_TraceDbg = -1, s_SndDbg = -1;

void autogunResetForTest(void) {
    memset(&g_AutogunFire, 0, sizeof g_AutogunFire);
    g_AutogunFire.agrate = -1;
    g_AutogunFire.fireDelta = 2.0f;
    s_AimDbg = s_TraceDbg = s_SndDbg = -1;
}

static bool agDebug(s32 *cached) {
    if (*cached < 0) *cached = portEnvOn("QV_SNDDBG") ? 1 : 0;
    return *cached != 0;
}

// The angle in [0, 2pi).
f32 mechWrap2Pi(f32 a) {
    // NaN fails the comparison with itself. It and infinity become 0, so a bad angle cannot spread
    // into the stored aim.
    if (!(a == a) || isinf(a)) return 0.0f;
    a = fmodf(a, AG_TWO_PI);
    if (a < 0.0f) a += AG_TWO_PI;
    // A tiny negative angle plus two pi can round to exactly two pi, which lies outside the range,
    // so it becomes 0.
    if (a >= AG_TWO_PI) a = 0.0f;
    return a;
}

// The angle in [-pi, pi).
static f32 wrapSigned(f32 a) {
    // Differs from wrapError only at exactly pi: here it becomes -pi, there it stays pi. Three
    // quarters of a turn gives minus a quarter in both.
    a = mechWrap2Pi(a);
    return a >= AG_PI ? a - AG_TWO_PI : a;
}

// The angle in (-pi, pi].
static f32 wrapError(f32 a) {
    a = mechWrap2Pi(a);
    return a > AG_PI ? a - AG_TWO_PI : a;
}

static PropRecord *watchedPlayer(void) {
    return g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
}

ModelNode *mechSwitch(Model *model, s32 i) {
    // A model without this switch gives null, and callers lean on that to skip parts the model
    // does not have.
    if (!model || !model->obj || !model->obj->Switches || i < 0 || i >= model->obj->numSwitches) return nullptr;
    return model->obj->Switches[i];
}

coord3d mechNodeOrigin(ModelNode *node) {
    coord3d o = {{0.0f, 0.0f, 0.0f}};
    // Only group nodes carry an origin; a null node or another kind gives zero.
    if (node && node->Data && MODELNODE_KIND(node) == MODELNODE_OPCODE_GROUP) o = node->Data->Group.Origin;
    return o;
}

coord3d mechNodeWorld(ObjectRecord *obj, ModelNode *node) {
    coord3d p = mechNodeOrigin(node);
    // The origin is in the model's own space, so it is turned by the object's matrix first and
    // then moved to the object's position.
    mtx4RotateVecInPlace(&obj->mtx, &p);
    for (s32 k = 0; k < 3; k++)
        p.f[k] += obj->runtime_pos.f[k];
    return p;
}

Mtxf *mechNodeMatrix(Model *model, ModelNode *node) {
    if (!model || !node || !model->render_pos || !model->obj) return nullptr;
    const s32 i = modelFindNodeMtxIndex(node, 0);
    // The index is checked against the model's matrix count because callers write through the
    // returned pointer.
    if (i < 0 || i >= model->obj->numMatrices) return nullptr;
    return &model->render_pos[i];
}

void mechRotAt(s32 axis, f32 angle, const coord3d *at, Mtxf *out) {
    if (axis == 0) matrix_4x4_set_rotation_around_x(angle, out);
    else if (axis == 1) matrix_4x4_set_rotation_around_y(angle, out);
    else matrix_4x4_set_rotation_around_z(angle, out);
    // The position goes in after the rotation has been built, so the turn is about the given point
    // and not the origin.
    out->m[3][0] = at->x;
    out->m[3][1] = at->y;
    out->m[3][2] = at->z;
}

// --- Cameras -----------------------------------------------------------------------------------

// One tick of the head's sweep towards t.
static void cctvSweep(CCTVRecord *c, f32 t) {
    const f32 a = CCTV_SWEEP_ACCEL, dt = g_GlobalTimerDelta, top = c->unkDC.f;
    f32 v = c->unkD8;
    // Distance needed to brake from v at the rate a. A speed of 10a needs 50a, and twice the speed
    // needs four times as much.
    const f32 stop = v * v / (2.0f * a);
    const bool up = c->unkC8 < t;
    const f32 left = up ? t - c->unkC8 : c->unkC8 - t;
    f32 step;
    if (left <= stop) {
        v -= a * dt;
        // The speed never brakes below a, so the head cannot stall just short of its end point.
        if (v < a) v = a;
        step = v * dt;
    } else if (v < top) {
        // Speeds up only if the faster head could still brake in the distance left; otherwise it
        // holds its speed for this tick.
        const f32 next = fminf(top, v + a * dt);
        if (next * next / (2.0f * a) <= left) {
            v = next;
        }
        step = v * dt;
    } else {
        step = v * dt;
    }
    // The head is set exactly on the end point, since a full step would pass it, and starts back
    // from rest. unkD4 picks the next end in cctvTick: 0 for unkD0 after an upward sweep, 1 for
    // unkCC after a downward one.
    if (step >= left) {
        c->unkC8 = t;
        c->unkD8 = 0.0f;
        c->unkD4 = up ? 0 : 1;
    } else {
        c->unkC8 += up ? step : -step;
        c->unkD8 = v;
    }
}

void cctvTick(PropRecord *prop) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    CCTVRecord *c = (CCTVRecord *)obj;
    const f32 t = c->unkD4 ? c->unkCC.f : c->unkD0.f;
    PropRecord *p = watchedPlayer();
    // A blind camera skips the detection but still sweeps.
    if (p && !(obj->flags & OBJFLAG_CCTV_BLIND)) {
        const f32 dx = p->pos.x - prop->pos.x, dy = p->pos.y - prop->pos.y, dz = p->pos.z - prop->pos.z;
        // A range of 0 or less means no limit.
        const bool inRange = !(c->unkE8 > 0.0f) || sqrtf(dx * dx + dy * dy + dz * dz) <= c->unkE8;
        if (inRange) {
            const f32 b = atan2f(dx, dz);
            const f32 h = mechWrap2Pi(mechWrap2Pi(c->unkC8) + c->unkC4);
            // Taking off pi puts the middle of the view opposite to h. A player bearing half a
            // turn from h gives 0, dead centre, while a bearing equal to h gives pi, right behind.
            // The test below allows 45 degrees to each side.
            f32 d = fmodf(b - h, AG_TWO_PI) - AG_PI;
            d = wrapError(d);
            if (fabsf(d) <= AG_PI / 4.0f) {
                // Called with 0 before the line test and with 1 after it. A return added between
                // the two would leave the player in the first state.
                jarnviewUpdateGuardTankFlagsRelated(p, 0);
                StandTile *cursor = prop->stan;
                const s32 clear = stanTestLineUnobstructed(&cursor, prop->pos.x, prop->pos.z, p->pos.x, p->pos.z,
                                                           AG_LINE_TYPES, 100.0f, 100.0f, 0.0f, 1.0f);
                jarnviewUpdateGuardTankFlagsRelated(p, 1);
                if (clear) {
                    // Ticks in view add up over separate glimpses, as losing sight of the player
                    // does not reset them. The difficulty factor stretches or shortens the limit.
                    c->timer += g_ClockTimer;
                    if ((f32)c->timer >= CCTV_ALARM_TICKS * g_CameraDamageDifficultyFactor) {
                        if (!alarmIsActive()) alarmActivate();
                        c->timer = 0;
                    }
                }
            }
        }
    }
    // Runs whether or not the player was seen, towards the end chosen at the top.
    cctvSweep(c, t);
}

// --- Autogun aim -------------------------------------------------------------------------------

static bool agRecent(s32 when) {
    // A negative time stands for never.
    return when >= 0 && g_GlobalTimer - when <= AUTOGUN_HOLD_TICKS;
}

static void agIdle(AutogunRecord *g, ObjectRecord *obj) {
    // Holding makes the present angles the targets, so there is nothing left to turn towards.
    if (obj->flags2 & OBJFLAG2_AUTOGUN_HOLD) {
        g->rot_related = g->unk90;
        g->unk98 = g->unk9C;
    } else if (g->unk90 == g->rot_related && g->unk9C == g->unk98) {
        // A new target is drawn only once both axes have arrived exactly. Pitch falls between 1
        // and 40 degrees, so a draw of 0.5 gives 20.5; yaw can be anywhere in the full turn.
        const f32 u = (f32)randomGetNext() / 4294967296.0f;
        g->unk98 = (1.0f + 39.0f * u) * AG_PI / 180.0f;
        const f32 u2 = (f32)randomGetNext() / 4294967296.0f;
        g->rot_related = AG_TWO_PI * u2;
    }
    chrobjCallsApplySpeed(&g->unk90, g->rot_related, &g->unk94, AG_IDLE_YAW_ACCEL, AG_IDLE_YAW_ACCEL,
                          AG_IDLE_YAW_MAX);
    chrobjCallsApplySpeed(&g->unk9C, g->unk98, &g->unkA0, AG_IDLE_PITCH_ACCEL, AG_IDLE_PITCH_ACCEL,
                          AG_IDLE_PITCH_MAX);
}

static void agBarrel(AutogunRecord *g, bool sees) {
    const f32 dt = g_GlobalTimerDelta;
    // Spins up while firing. The decay below covers the other case, so a gun that stops firing
    // runs down gradually.
    if (g->is_active) g->unkB0 = fminf(g->unkB0 + AG_BARREL_ACCEL * dt, AG_BARREL_MAX);
    if (!sees || !g->is_active) {
        portDecayStep(&g->unkB0, AG_BARREL_DECAY, portSmoothOn() ? dt : (f32)g_ClockTimer);
        // Decay by a factor only creeps towards zero, so a very slow barrel is stopped outright.
        if (g->unkB0 <= AG_BARREL_STOP) g->unkB0 = 0.0f;
    }
    if (g->unkB0 > 0.0f) {
        // The barrel's roll, kept below a full turn; autogunMatrices turns the barrels by it.
        g->unkB4 += g->unkB0 * dt;
        while (g->unkB4 >= AG_TWO_PI)
            g->unkB4 -= AG_TWO_PI;
    }
}

// Turns the gun and decides whether it may fire. It leaves is_active and the times unkB8 and unkBC
// for autogunTickFire, which compares unkBC with the present tick, so the aim has to run first in
// a frame for its shots to hit.
void autogunTickAim(PropRecord *prop) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    AutogunRecord *g = (AutogunRecord *)obj;
    if (obj->flags2 & OBJFLAG2_AUTOGUN_IDLE) {
        agIdle(g, obj);
        return;
    }
    PropRecord *p = watchedPlayer();
    f32 dx = 0.0f, dy = 0.0f, dz = 0.0f;
    if (p) {
        dx = p->pos.x - prop->pos.x;
        dz = p->pos.z - prop->pos.z;
        dy = p->pos.y - prop->pos.y - AG_AIM_DROP;
    }
    // Range is measured on the ground plane, with height counted only under the 3D flag. The aim
    // tolerance tau comes from this same squared distance.
    f32 r2 = dx * dx + dz * dz;
    if (obj->flags & OBJFLAG_AUTOGUN_RANGE3D) r2 += dy * dy;
    const f32 r = sqrtf(r2);
    const f32 tau = chrlvGetAimLimitAngle(r2);
    // The resting yaw and pitch are the default targets, so a gun that sees nobody turns back to
    // them.
    f32 ty = g->rot_related, tp = g->unk98;
    // sees means the gun stays engaged, which a recent sighting is enough for. los means there is
    // a clear line on this very tick.
    bool sees = false, los = false, looked = false;
    if (p && g->aimdist.f >= r) {
        const f32 b = atan2f(dx, dz), c = atan2f(dy, sqrtf(dx * dx + dz * dz));
        // A gun that has seen the player before, or was damaged, notices in any direction.
        // Otherwise the player must be near the way it now points.
        looked = (obj->flags & (OBJFLAG_AUTOGUN_SEEN | OBJFLAG_AUTOGUN_DAMAGED)) ||
                 fabsf(wrapSigned(b - g->unk90)) <= AUTOGUN_LOOK_HALF_ANGLE;
        bool seen = false;
        if (looked) {
            jarnviewUpdateGuardTankFlagsRelated(p, 0);
            // The limits unk8C and unk88 are measured from the resting yaw, not from where the gun
            // points now.
            const f32 rel = wrapSigned(b - g->rot_related);
            if (rel >= g->unk8C.f && rel <= g->unk88.f) {
                StandTile *cursor = prop->stan;
                // The line must also end on the player's own tile. That rules out a player on
                // another floor at the same x and z.
                seen = stanTestLineUnobstructed(&cursor, prop->pos.x, prop->pos.z, p->pos.x, p->pos.z, AG_LINE_TYPES,
                                                prop->pos.y, p->pos.y, 0.0f, 1.0f) &&
                       cursor == p->stan;
            }
            jarnviewUpdateGuardTankFlagsRelated(p, 1);
        }
        if (seen) {
            // The flag stays set, so from the next tick on the facing test is passed at once.
            obj->flags |= OBJFLAG_AUTOGUN_SEEN;
            ty = b;
            tp = c;
            sees = los = true;
        } else if (agRecent(g->unkB8)) {
            // Out of sight but seen a moment ago: the gun holds its present direction instead of
            // swinging back to rest.
            ty = g->unk90;
            tp = g->unk9C;
            sees = true;
        }
    }
    // 8, 9.
    if (g->is_active)
        ty = mechWrap2Pi(ty + tau * AG_WOBBLE * sinf((f32)(g_GlobalTimer % 120) * AG_TWO_PI / 120.0f));
    // The target is held within the arc around the resting yaw, after the sway was added, so
    // swaying cannot carry it past a limit. With limits of -1 and 1, an offset of 1.5 becomes 1.
    f32 off = wrapSigned(ty - g->rot_related);
    off = off > g->unk88.f ? g->unk88.f : off < g->unk8C.f ? g->unk8C.f : off;
    ty = mechWrap2Pi(g->rot_related + off);
    chrobjCallsApplySpeed(&g->unk90, ty, &g->unk94, AG_TRACK_ACCEL, AG_TRACK_ACCEL, g->speed.f);
    chrobjCallsApplySpeed(&g->unk9C, tp, &g->unkA0, AG_TRACK_ACCEL, AG_TRACK_ACCEL, g->speed.f);
    // 10.
    g->is_active = 0;
    if (sees) {
        // Errors are taken against the swayed and limited target. For a tau of 0.1, an error of
        // 0.08 fires and can hit. At 0.15 it fires, but unkBC is not renewed, so the shots miss.
        // At 0.25 it fires only while unkB8 is recent.
        const f32 ey = fabsf(wrapError(ty - g->unk90)), ep = fabsf(wrapError(tp - g->unk9C));
        if (ey <= tau && ep <= tau) {
            g->is_active = 1;
            if (los) g->unkB8 = g->unkBC = g_GlobalTimer;
        } else if (ey <= 2.0f * tau && ep <= 2.0f * tau) {
            g->is_active = 1;
            if (los) g->unkB8 = g_GlobalTimer;
        } else {
            g->is_active = agRecent(g->unkB8) ? 1 : 0;
        }
    }
    agBarrel(g, sees);
    // 11.
    if (agDebug(&s_AimDbg) && g_ClockTimer > 0 && g_GlobalTimer % 60 == 0) {
        // Printed only when time has moved and landed on a multiple of 60, so a paused frame does
        // not repeat the line.
        printf("qv: agstat gt=%d pos=(%.0f %.0f %.0f) dist=%.0f aimdist=%.0f sees=%d los=%d track=%d active=%d "
               "yaw=%.2f pitch=%.2f flags=%x flags2=%x\n",
               g_GlobalTimer, prop->pos.x, prop->pos.y, prop->pos.z, r, g->aimdist.f, sees ? 1 : 0, los ? 1 : 0,
               looked ? 1 : 0, g->is_active, g->unk90, g->unk9C, obj->flags, obj->flags2);
        fflush(stdout);
    }
}

// --- Autogun fire ------------------------------------------------------------------------------

static void agSetFlash(Model *model, s32 sw, bool on) {
    ModelNode *node = mechSwitch(model, sw);
    // The switch's runtime word shows the flash at 1 and hides it at 0. A model without the switch
    // is left alone.
    if (u32 *w = node ? modelGetNodeRwData(model, node) : nullptr) *w = on ? 1u : 0u;
}

static void agHideFlashes(ObjectRecord *obj) {
    agSetFlash(obj->model, AUTOGUN_SW_FLASH_A, false);
    agSetFlash(obj->model, AUTOGUN_SW_FLASH_B, false);
}

static void agTrace(PropRecord *prop, ObjectRecord *obj) {
    if (!agDebug(&s_TraceDbg)) return;
    AutogunFireState &f = g_AutogunFire;
    // Each gun is reported once, and a full list ends the reporting before the array can overrun.
    for (s32 i = 0; i < f.census; i++)
        if (f.seen[i] == prop) return;
    if (f.census >= AUTOGUN_REPORTED_MAX) return;
    f.seen[f.census++] = prop;
    printf("qv: agpos %d pos=(%.0f %.0f %.0f) drone=%d\n", f.census, prop->pos.x, prop->pos.y, prop->pos.z,
           (obj->flags & OBJFLAG_CCTV_DISABLED_OR_DRONE) ? 1 : 0);
    fflush(stdout);
}

// Whether this frame fires, updating the credited ticks.
static bool agFireFrame(void) {
    AutogunFireState &f = g_AutogunFire;
    if (f.agrate < 0) {
        const char *v = portEnvGet("QV_AGRATE");
        // Read once. Text that is not a number gives 0, which behaves like any rate other than 60.
        f.agrate = v && *v ? atoi(v) : AG_DEFAULT_RATE;
    }
    if (f.agrate == AG_FAST_RATE) {
        // At this rate each frame with time in it fires and is credited with its own length.
        f.fireDelta = g_GlobalTimerDelta;
        return g_GlobalTimerDelta > 0.0f;
    }
    // Fires when the tick count crosses an even number: 10 to 11 does not, 11 to 12 does. That
    // makes 30 fire frames a second at 60 ticks.
    if (g_ClockTimer < 1 || g_GlobalTimer / 2 == (g_GlobalTimer - g_ClockTimer) / 2) return false;
    // Several guns ask in the same frame. The first works out the gap and the rest reuse it;
    // without the stamp the second would find a gap of 0 and earn no hit chance.
    if (!f.hadFire || g_GlobalTimer != f.stampGt) {
        const s32 gap = g_GlobalTimer - f.lastFireGt;
        // The first shot, or one after a gap of more than 4 ticks, counts as the usual 2, so a
        // long pause does not build up into a sure hit.
        f.fireDelta = !f.hadFire || gap > AG_FIRE_GAP_MAX ? 2.0f : (f32)gap;
        f.lastFireGt = f.stampGt = g_GlobalTimer;
        f.hadFire = true;
    }
    return true;
}

static bool agSlotFree(void *slot) {
    return !slot || !sndGetPlayingState((ALSoundState *)slot);
}

static void agShotSound(PropRecord *prop, AutogunRecord *g) {
    // After a shot sound at tick 10 the next must come after tick 12. With fire frames two ticks
    // apart, every second one sounds.
    if (g_GlobalTimer <= g->unkC0) return;
    ALSoundState *c4 = (ALSoundState *)g->unkC4, *c8 = (ALSoundState *)g->unkC8;
    // Earlier shots are stopped before a slot is chosen. If both slots still report playing after
    // that, this shot goes without a sound.
    if (sndGetPlayingState(c4)) sndDeactivate(c4);
    if (sndGetPlayingState(c8)) sndDeactivate(c8);
    const char *where = "DROPPED";
    ALSoundState *st = nullptr;
    if (agSlotFree(g->unkC4)) {
        st = sndPlaySfx(g_sfxBankPtr, AUTOGUN_SHOT_SFX, nullptr);
        g->unkC4 = st;
        where = st ? "slot0" : "DROPPED";
    } else if (agSlotFree(g->unkC8)) {
        st = sndPlaySfx(g_sfxBankPtr, AUTOGUN_SHOT_SFX, nullptr);
        g->unkC8 = st;
        where = st ? "slot1" : "DROPPED";
    }
    if (st) chrobjSndCreatePostEvent(st, &prop->pos, AG_SND_LOW, AG_SND_HIGH);
    g->unkC0 = g_GlobalTimer + 2;
    if (agDebug(&s_SndDbg)) {
        ALSoundState *a = (ALSoundState *)g->unkC4, *b = (ALSoundState *)g->unkC8;
        printf("qv: agsnd ser=%d gt=%d ac=%d c4=%p/%d c8=%p/%d -> %s\n", g_PortTickSerial, g_GlobalTimer, g->unkAC,
               (void *)a, a ? sndGetPlayingState(a) : -1, (void *)b, b ? sndGetPlayingState(b) : -1, where);
        fflush(stdout);
    }
}

// Where the shot leaves the gun.
static coord3d agMuzzle(PropRecord *prop, ObjectRecord *obj, AutogunRecord *g) {
    Model *model = obj->model;
    ModelNode *node = mechSwitch(model, AUTOGUN_SW_FLASH_A);
    // The count has already been raised for this shot. Each eighth one leaves from the second
    // flash if the model has it.
    if (g->unkAC % 8 == 0 && mechSwitch(model, AUTOGUN_SW_FLASH_B)) node = mechSwitch(model, AUTOGUN_SW_FLASH_B);
    coord3d at = prop->pos;
    // Off screen the node matrices are not used, and the shot starts at the gun's own position.
    if (!(prop->flags & PROPFLAG_ONSCREEN) || !node) return at;
    Mtxf *m = mechNodeMatrix(model, node);
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (!m || !v2w) return at;
    // Node matrices include the camera's transform, so the point has to be taken back into the
    // world.
    coord3d view = {{m->m[3][0], m->m[3][1], m->m[3][2]}}, world;
    matrix_4x4_transform_vector(v2w, &view, &world);
    StandTile *tile = prop->stan;
    // The muzzle is accepted only if the floor tiles can be walked from the gun to it. A barrel
    // poking through a wall would otherwise shoot from the far side.
    if (tile && walkTilesBetweenPoints_NoCallback(&tile, prop->pos.x, prop->pos.z, world.x, world.z)) at = world;
    return at;
}

void autogunTickFire(PropRecord *prop) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    AutogunRecord *g = (AutogunRecord *)obj;
    agTrace(prop, obj);
    const bool idle = !g->is_active || (obj->flags & OBJFLAG_CCTV_DISABLED_OR_DRONE);
    // The fire frame is asked for before idle is looked at, so the shared gap keeps count even
    // when this gun is idle. An active gun between fire frames keeps its flash as it was.
    if (!agFireFrame() || idle) {
        if (idle) agHideFlashes(obj);
        objDropRecursively(prop);
        return;
    }
    Model *model = obj->model;
    const s32 before = g->unkAC++;
    // The old and the new count differ by one, so exactly one of the two flashes is lit for each
    // shot.
    agSetFlash(model, AUTOGUN_SW_FLASH_A, before & 1);
    agSetFlash(model, AUTOGUN_SW_FLASH_B, g->unkAC & 1);
    agShotSound(prop, g);
    // A model without the first flash sends a bullet only on every second fire frame.
    if (mechSwitch(model, AUTOGUN_SW_FLASH_A) || (before & 1)) {
        coord3d from = agMuzzle(prop, obj, g);
        // A unit vector with yaw 0 along +z, matching the atan2f(dx, dz) used for the aim.
        const coord3d d = {{cosf(g->unk9C) * sinf(g->unk90), sinf(g->unk9C), cosf(g->unk9C) * cosf(g->unk90)}};
        coord3d end = {{from.x + AG_SHOT_REACH * d.x, from.y + AG_SHOT_REACH * d.y, from.z + AG_SHOT_REACH * d.z}};
        StandTile *cursor = prop->stan;
        bool wall = false;
        // A blocked line counts as a wall only if the crossing point can be found. If not, the
        // shot keeps its full reach and leaves no mark.
        if (!stanTestLineUnobstructed(&cursor, from.x, from.z, end.x, end.z, AG_SHOT_LINE_TYPES, 100.0f, 100.0f, 0.0f,
                                      1.0f)) {
            coord3d hit;
            if (chrlvStanLineDirIntersection(&from, &d, &hit)) {
                wall = true;
                for (s32 k = 0; k < 3; k++)
                    end.f[k] = hit.f[k] - AG_WALL_BACKOFF * d.f[k];
            }
        }
        PropRecord *p = watchedPlayer();
        bool struckPlayer = false;
        // Only a gun that was on target with a clear line this very tick can hit.
        if (p && g->unkBC == g_GlobalTimer) {
            const f32 pd = sqrtf(powf(p->pos.x - from.x, 2) + powf(p->pos.y - from.y, 2) + powf(p->pos.z - from.z, 2));
            const f32 ed = sqrtf(powf(end.x - from.x, 2) + powf(end.y - from.y, 2) + powf(end.z - from.z, 2));
            // The player must be no further than the wall, and takes no new hit while the last one
            // is still showing.
            if (pd <= ed && !jarnviewGetIfCurrentPlayerDamageShowTime()) {
                // Hits are saved up, not rolled. With a scale of 1, a fire frame of two ticks adds
                // 0.16 within 200 units and so hits on the seventh; at 400 units it adds 0.08 and
                // needs thirteen.
                f32 add = AG_HIT_RATE * g_AutogunFire.fireDelta * g_AutogunPendingDamageTick;
                if (pd > AG_HIT_NEAR) add *= AG_HIT_NEAR / pd;
                g->unkD4 += add;
                if (g->unkD4 >= 1.0f) {
                    jarnviewCallRecordDamageKills(gunItemGetDestructionAmount(ITEM_FNP90) * AG_DAMAGE_SHARE *
                                                      g_AutogunDamageScalar,
                                                  g->unk90, -1, 1);
                    // What went over 1 is dropped, so each hit is saved up from nothing.
                    g->unkD4 = 0.0f;
                    // The damage display was off just before, so finding it on means the hit was
                    // taken. The shot then ends at the player and makes no wall spark.
                    if (jarnviewGetIfCurrentPlayerDamageShowTime()) {
                        end = p->pos;
                        struckPlayer = true;
                        recall_joy2_hits_edit_detail_edit_flag(ITEM_FNP90, p, -1);
                    }
                }
            }
        }
        if (!struckPlayer && wall) {
            // The cursor is where the line test left it, and its tile gives the spark's room, or 0
            // without a tile.
            bullet_spark_create(&end, AG_SPARK_KIND, AG_WALL_BACKOFF, (s16)(cursor ? getTileRoom(cursor) : 0));
            recall_joy2_hits_edit_flag(ITEM_FNP90, &end, -1);
        }
        if (g->unkAC % 4 == 0 && g->beam) {
            AutogunBeam *b = g->beam;
            const coord3d v = {{end.x - from.x, end.y - from.y, end.z - from.z}};
            const f32 len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
            b->age = 0;
            b->weaponnum = ITEM_FNP90;
            b->from = from;
            // A shot of no length has no direction of its own and takes the aim's, which avoids a
            // division by zero.
            b->dir = len > 0.0f ? coord3d{{v.x / len, v.y / len, v.z / len}} : d;
            b->maxdist = fminf(len, AG_TRACER_MAX);
            const f32 sp = 0.2f * fminf(fmaxf(len, AG_TRACER_MIN), AG_TRACER_MAX);
            // A fifth of the length, with the length held between 500 and 10000. A 3000 unit shot
            // gives 600, and the random start below then falls between -600 and 600, so tracers do
            // not move in step.
            b->speed = b->mindist = sp;
            const f32 u = (f32)randomGetNext() / 4294967296.0f;
            b->dist = (2.0f * u - 1.0f) * sp;
        }
    }
    objDropRecursively(prop);
}

void autogunAdvanceBeam(PropRecord *prop) {
    // The type is checked before the cast, as only an autogun's record has a beam. Passing it on
    // as a BeamRecord rests on the layout assert at the top.
    if (!prop || !prop->obj || prop->obj->header.type != PROPDEF_AUTOGUN) return;
    AutogunRecord *g = (AutogunRecord *)prop->obj;
    if (g->beam) gunAdvanceBeamTimer((BeamRecord *)g->beam);
}

// --- Matrices ----------------------------------------------------------------------------------

static void cctvMatrices(ObjectRecord *obj) {
    CCTVRecord *c = (CCTVRecord *)obj;
    Model *model = obj->model;
    // Matrix 1 is written below, so a model with fewer than two is left alone.
    if (model->obj->numMatrices < 2) return;
    Mtxf rot, head;
    matrix_4x4_set_rotation_around_y(mechWrap2Pi(c->unkC8), &rot);
    matrix_4x4_multiply(&rot, &c->unk84, &head);
    // The product's own position is overwritten with the head pivot's place in the world; only its
    // turn is kept.
    const coord3d at = mechNodeWorld(obj, mechSwitch(model, CCTV_SW_HEAD));
    head.m[3][0] = at.x;
    head.m[3][1] = at.y;
    head.m[3][2] = at.z;
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &head, &model->render_pos[1]);
}

static void agChild(Model *model, s32 sw, const Mtxf *parent, s32 axis, f32 angle) {
    ModelNode *node = mechSwitch(model, sw);
    Mtxf *out = mechNodeMatrix(model, node);
    // A part the model lacks, or one without a matrix, is skipped. A negative axis places the part
    // without turning it.
    if (!out) return;
    const coord3d at = mechNodeOrigin(node);
    Mtxf local;
    if (axis < 0) matrix_4x4_set_identity_and_position(&at, &local);
    else mechRotAt(axis, angle, &at, &local);
    matrix_4x4_multiply(parent, &local, out);
}

static void autogunMatrices(ObjectRecord *obj) {
    AutogunRecord *g = (AutogunRecord *)obj;
    Model *model = obj->model;
    // Matrices 1 and 2 are written directly, so three must exist.
    if (model->obj->numMatrices < 3) return;
    Mtxf base;
    const coord3d at = mechNodeWorld(obj, mechSwitch(model, AUTOGUN_SW_BASE));
    // Aim yaw 0 points along z, while the model's barrel lies along x, hence the quarter turn. It
    // is also why pitch turns about z and the barrels spin about x.
    mechRotAt(1, mechWrap2Pi(g->unk90 + AG_PI / 2.0f), &at, &base);
    // Only the turning part is scaled, so the base stays in place. The pitch part and the barrels
    // take the scale over from their parent.
    for (s32 i = 0; i < 3; i++)
        for (s32 j = 0; j < 3; j++)
            base.m[i][j] *= model->scale;
    Mtxf *m = model->render_pos;
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &base, &m[1]);
    Mtxf pitch;
    const coord3d p2 = mechNodeOrigin(mechSwitch(model, AUTOGUN_SW_PITCH));
    mechRotAt(2, -g->unk9C, &p2, &pitch);
    // Order matters: the pitch part builds on the base just written, and the barrels and body
    // build on the pitch part.
    matrix_4x4_multiply(&m[1], &pitch, &m[2]);
    agChild(model, AUTOGUN_SW_BARREL, &m[2], 0, g->unkB4);
    agChild(model, AUTOGUN_SW_BODY, &m[2], -1, 0.0f);
    agChild(model, AUTOGUN_SW_BARREL2, &m[2], 0, g->unkB4);
}

void cctvAutogunSetMatrices(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    // Checked here for both builders, which use the model and its matrices without testing them
    // again.
    if (!obj || !obj->model || !obj->model->obj || !obj->model->render_pos) return;
    if (obj->header.type == PROPDEF_CCTV) cctvMatrices(obj);
    else if (obj->header.type == PROPDEF_AUTOGUN) autogunMatrices(obj);
}
