// Vehicles and aircraft (see vehicle.h).
#include "game/prop/vehicle.h"

#include "game/chr/ai.h"
#include "game/chr/chrlvquery.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/initobjects.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/objfree.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/propsnd.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "snd.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

// Moves trucks and aircraft each tick and builds their model matrices. A tick first runs the
// object's AI list, then eases the speeds toward their aims; a vehicle steers for the next pad of
// its path, tries the new place and either keeps it or is put back, while an aircraft takes its
// place from its animation. The matrix pass later reads the speeds and angles the tick left in the
// record, and expects matrix 0 to be filled in already. With the fast tick fix on, a small table
// keyed by vehicle keeps rounding remainders and the time of the last speed loss between ticks.
#define VEH_PI 3.14159265f
#define VEH_TWO_PI 6.2831855f
#define VEH_LINE_TYPES 31
#define VEH_SND_LOW 2000.0f
#define VEH_SND_HIGH 3000.0f
#define AIR_SND_LOW 5000.0f
#define AIR_SND_HIGH 6000.0f
#define AIR_ROT_STAGE22 2.3561945f
#define AIR_ROT_STAGE26 3.9269908f

// Linear easing: each call covers dt/t of what is left, so c reaches a just as t runs out. With c
// 0, a 10, t 4 and dt 1 it goes 2.5, 5, 7.5, 10. A negative t means no easing is under way and
// leaves c alone.
void vehicleApproach(f32 *c, f32 a, f32 *t) {
    if (*t < 0.0f) return;
    const f32 dt = g_GlobalTimerDelta;
    if (*t <= dt) *c = a;
    else *c += (a - *c) * dt / *t;
    *t -= dt;
}

// The cell keeps the sound state between ticks, so a playing engine is only repositioned and not
// started again.
static void engineSound(ObjectRecord *obj, void **cell, s32 sfx, f32 low, f32 high, bool quiet) {
    ALSoundState *st = (ALSoundState *)*cell;
    const coord3d *pos = &obj->runtime_pos;
    if (quiet || (obj->flags2 & OBJFLAG2_VEHICLE_SILENT) || !objIsHealthy(obj) ||
        objSndVolumeAtPosRange(pos, low, high) == 0) {
        if (sndGetPlayingState(st)) sndDeactivate(st);
        return;
    }
    // No new engine sound starts while the controls are locked, but one already playing is still
    // updated below.
    if (!sndGetPlayingState(st) && !lvlGetControlsLockedFlag()) {
        st = sndPlaySfx(g_sfxBankPtr, sfx, nullptr);
        *cell = st;
    }
    if (sndGetPlayingState(st)) chrobjSndCreatePostEvent(st, pos, low, high);
}

// --- The carry -------------------------------------------------------------------------------

static PortVehicleCarry *carrySlotOf(VehichleRecord *v) {
    for (PortVehicleCarry &s : s_portVehicleCarry)
        if (s.truck == v) return &s;
    return nullptr;
}

// Returns 1 when a blocked vehicle should lose its speed now. With the fix on, calls less than two
// timer units after the last loss return 0: after a loss at 100, a call at 101 gives 0 and one at
// 102 gives 1.
s32 portVehicleSpeedLossDue(VehichleRecord *v) {
    if (!portFastTickFixOn()) return 1;
    PortVehicleCarry *slot = carrySlotOf(v);
    if (!slot) {
        for (PortVehicleCarry &s : s_portVehicleCarry) {
            if (!s.truck) {
                slot = &s;
                break;
            }
        }
        // With the table full there is nowhere to note the time, so the loss applies at once.
        if (!slot) return 1;
        memset(slot, 0, sizeof *slot);
        slot->truck = v;
        // Two units back makes the first loss of a new entry due immediately.
        slot->lossfield = g_GlobalTimer - 2;
    }
    const s32 since = g_GlobalTimer - slot->lossfield;
    if (since == 0 || since == 1) return 0;
    slot->lossfield = g_GlobalTimer;
    return 1;
}

// Commits the remainders of a move once it is accepted. The pending entry must belong to this
// vehicle, so nothing happens when the fix is off and no entry was prepared.
static void carryStore(VehichleRecord *v) {
    if (s_portVehicleCarryPending.truck != v) return;
    PortVehicleCarry *slot = nullptr;
    for (PortVehicleCarry &s : s_portVehicleCarry) {
        if (s.truck == v || !s.truck) {
            slot = &s;
            break;
        }
    }
    // A full table gives up its first entry; the time of the last loss is carried over only if
    // that entry was this vehicle's own.
    if (!slot) slot = &s_portVehicleCarry[0];
    const s32 loss = slot->truck == v ? slot->lossfield : g_GlobalTimer - 2;
    *slot = s_portVehicleCarryPending;
    slot->lossfield = loss;
    memset(&s_portVehicleCarryPending, 0, sizeof s_portVehicleCarryPending);
}

// --- Vehicles --------------------------------------------------------------------------------

static const PadRecord *padLookup(s32 padnum) { return setupGetPad(padnum); }
// The path code asks for pads through this pointer, so another lookup can take the place of the
// setup's.
const PadRecord *(*g_VehiclePadLookup)(s32 padnum) = padLookup;

static const PadRecord *pathPad(const PathRecord *path, s32 step) {
    // A length of 0 leaves the step bounded by 0x7fff alone; the negative number that closes the
    // waypoint list then marks its end.
    if (!path || !path->waypoints || step < 0 || step >= (path->len ? path->len : 0x7fff)) return nullptr;
    const s32 wp = path->waypoints[step];
    if (wp < 0 || !g_CurrentSetup.pathwaypoints) return nullptr;
    const waypoint *w = &g_CurrentSetup.pathwaypoints[wp];
    return w->padID >= 0 ? g_VehiclePadLookup(w->padID) : nullptr;
}

static f32 nodeZ(Model *model, s32 sw) {
    return mechNodeOrigin(mechSwitch(model, sw)).z;
}

// Walks the floor tiles from the prop's centre to one corner of the footprint box and then round
// its four edges; a walk that fails returns 0. A model without such a box counts as clear.
s32 vehicleFootprintClear(ObjectRecord *obj) {
    PropRecord *prop = obj->prop;
    ModelNode *node = mechSwitch(obj->model, VEHICLE_SWITCH_FOOTPRINT);
    if (!prop || !node || !node->Data || MODELNODE_KIND(node) != MODELNODE_OPCODE_BBOX) return 1;
    const ModelRoData_BoundingBoxRecord &b = node->Data->BoundingBox;
    // The first corner is repeated at the end to close the outline.
    const f32 corners[5][2] = {{b.xmin, b.zmin}, {b.xmax, b.zmin}, {b.xmax, b.zmax}, {b.xmin, b.zmax}, {b.xmin, b.zmin}};
    StandTile *tile = prop->stan;
    f32 fx = prop->pos.x, fz = prop->pos.z;
    for (const auto &c : corners) {
        coord3d p = {{c[0], 0.0f, c[1]}};
        mtx4RotateVecInPlace(&obj->mtx, &p);
        const f32 tx = prop->pos.x + p.x, tz = prop->pos.z + p.z;
        // The tile is handed on from walk to walk, so each edge starts on the tile where the last
        // one ended.
        if (!walkTilesBetweenPoints_NoCallback(&tile, fx, fz, tx, tz)) return 0;
        fx = tx;
        fz = tz;
    }
    return 1;
}

static void vehicleRefreshPlace(ObjectRecord *obj) {
    if (obj->ptr_allocated_collisiondata_block) chrobjCollisionRelated(obj);
    setupUpdateObjectRoomPosition(obj);
}

void vehicleTick(PropRecord *prop) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    VehichleRecord *v = (VehichleRecord *)obj;
    // 1.
    ai(v, PROP_TYPE_OBJ);
    vehicleApproach(&v->speed, v->speedaim, &v->speedtime60);
    // Quiet needs both speeds at zero or below: the engine is heard as soon as a start is ordered
    // and until braking is complete.
    engineSound(obj, &v->Sound, VEHICLE_ENGINE_SFX, VEH_SND_LOW, VEH_SND_HIGH, v->speed <= 0.0f && v->speedaim <= 0.0f);
    // 2.
    PathRecord *path = (PathRecord *)v->path;
    const PadRecord *pad = pathPad(path, v->nextstep);
    f32 target;
    if (pad) {
        // Headings are measured from +z toward +x, matching the sine for x and cosine for z used
        // in the move. A pad straight along +x gives pi/2.
        target = atan2f(pad->pos.x - prop->pos.x, pad->pos.z - prop->pos.z);
        // The flag works once: the vehicle faces its pad without turning gradually, and the flag
        // is cleared. Without a pad the heading is read back from the object's matrix.
        if (obj->flags & OBJFLAG_VEHICLE_SNAP) {
            obj->flags &= ~OBJFLAG_VEHICLE_SNAP;
            v->roty = target;
            vehicleAlignToGround(obj);
        }
    } else {
        if (obj->flags & OBJFLAG_VEHICLE_SNAP) {
            obj->flags &= ~OBJFLAG_VEHICLE_SNAP;
            v->roty = atan2f(obj->mtx.m[2][0], obj->mtx.m[2][2]);
            vehicleAlignToGround(obj);
        }
        target = v->roty;
    }
    // 3.
    if (v->speed <= 0.0f) return;
    // Kept so that a refused move can also undo the turn.
    const f32 h0 = v->roty, turn0 = v->turnrot60;
    if (pad) {
        const coord3d dir = {{sinf(v->roty), 0.0f, cosf(v->roty)}};
        // If driving straight on already passes close enough to the pad, the heading is held,
        // which spares needless small corrections.
        if (chrlvRayPassesNearPoint(&prop->pos, &dir, &pad->pos, VEHICLE_STRAIGHT_RADIUS)) target = v->roty;
    }
    // 4.
    chrobjCallsApplySpeed(&v->roty, target, &v->turnrot60, VEHICLE_TURN_ACCEL, VEHICLE_TURN_DECEL, VEHICLE_TURN_MAX);
    v->roty = mechWrap2Pi(v->roty);
    if (v->roty == target && fabsf(v->turnrot60) <= VEHICLE_TURN_DECEL) v->turnrot60 = 0.0f;
    // 5.
    const f32 dt = g_GlobalTimerDelta;
    // The turn rate of this tick, made positive by a full turn. With dt 1, going from 6.2 to 0.1
    // gives -6.1, which becomes about 0.18, the real turn across the wrap.
    f32 omega = dt > 0.0f ? (v->roty - h0) / dt : 0.0f;
    if (omega < 0.0f) omega += VEH_TWO_PI;
    const f32 scale = obj->model ? obj->model->scale : 1.0f;
    // A sideways shift while turning, from the distance of node 3 to the model's origin. It acts
    // at right angles to the heading: at heading 0 with speed 10, dt 1 and q 2, the move is -2 in
    // x and +10 in z.
    const f32 q = nodeZ(obj->model, 3) * scale * sinf(omega) * dt;
    const f32 fx = sinf(v->roty), fz = cosf(v->roty);
    f32 nx = prop->pos.x + v->speed * dt * fx - q * fz;
    f32 nz = prop->pos.z + v->speed * dt * fz + q * fx;
    // 6.
    if (portFastTickFixOn()) {
        // The step is worked out in double precision and what the float position cannot hold is
        // carried on. Near 16384 floats lie 1/512 apart, so a step of 0.0005 alone would vanish;
        // with the carry, the second such step moves the vehicle.
        PortVehicleCarry &pend = s_portVehicleCarryPending;
        memset(&pend, 0, sizeof pend);
        pend.truck = v;
        const PortVehicleCarry *slot = carrySlotOf(v);
        // A remainder counts only if the prop still stands exactly where the last accepted move
        // left it; after being moved by other means it starts from zero.
        const bool same = slot && slot->x == prop->pos.x && slot->z == prop->pos.z;
        const f64 rx = same ? slot->remx : 0.0, rz = same ? slot->remz : 0.0;
        const f64 dx = (f64)prop->pos.x + (f64)v->speed * dt * fx - (f64)q * fz + rx;
        const f64 dz = (f64)prop->pos.z + (f64)v->speed * dt * fz + (f64)q * fx + rz;
        nx = (f32)dx;
        nz = (f32)dz;
        pend.x = nx;
        pend.z = nz;
        pend.remx = dx - (f64)nx;
        pend.remz = dz - (f64)nz;
    }
    // 7.
    StandTile *tile = prop->stan;
    bool clear = stanTestLineUnobstructed(&tile, prop->pos.x, prop->pos.z, nx, nz, VEH_LINE_TYPES, 1.0f, 0.0f, 1.0f,
                                          0.0f) != 0;
    if (clear) {
        // The volume test gets a copy, so the tile reached by the line test stays the one stored
        // in the prop.
        StandTile *probe = tile;
        clear = stanTestVolume(&probe, nx, nz, VEHICLE_CLEAR_RADIUS, VEH_LINE_TYPES, 1.0f, 0.0f) < 0;
    }
    // The later tests look at the prop in its new place, so the move is made first and everything
    // needed to take it back is saved here.
    const coord3d oldPos = prop->pos, oldRuntime = obj->runtime_pos;
    StandTile *oldTile = prop->stan;
    u8 oldRooms[sizeof prop->rooms];
    memcpy(oldRooms, prop->rooms, sizeof oldRooms);
    bool moved = false, accepted = false;
    if (clear) {
        // 8.
        moved = true;
        prop->pos.x = obj->runtime_pos.x = nx;
        prop->pos.z = obj->runtime_pos.z = nz;
        prop->stan = tile;
        vehicleRefreshPlace(obj);
        // The player brush is asked only when the clearance test fails, and can still let the move
        // through; the footprint must be clear either way.
        accepted = (propTestClearance(prop) || portVehiclePlayerBrush(prop, &oldPos, v->roty, h0)) &&
                   vehicleFootprintClear(obj);
    }
    if (accepted) {
        // 9.
        carryStore(v);
        vehicleAlignToGround(obj);
        objSetShadeFromTile(prop, obj->nextcol);
        detonate_proxmine_In_range(&obj->runtime_pos);
        if (pad && chrlvIsArrivingLaterallyAtPos(&oldPos, &prop->pos, &pad->pos, VEHICLE_ARRIVE_RANGE)) {
            v->nextstep++;
            // After the last waypoint the path is dropped and the speed eased to 0, so the vehicle
            // rolls on along its heading while it brakes.
            if (!path->waypoints || path->waypoints[v->nextstep] < 0) {
                v->speedaim = 0.0f;
                v->path = nullptr;
                v->speedtime60 = VEHICLE_BRAKE_TICKS;
            }
        }
        return;
    }
    // 10.
    memset(&s_portVehicleCarryPending, 0, sizeof s_portVehicleCarryPending);
    if (portVehicleSpeedLossDue(v)) {
        // With no easing under way, the speed before the block becomes the aim, so a vehicle
        // stopped at 8 climbs back to 8. It must be copied before the speed is zeroed. An easing
        // already running keeps its own aim.
        if (v->speedtime60 < 0.0f) {
            v->speedtime60 = VEHICLE_BRAKE_TICKS;
            v->speedaim = v->speed;
        }
        v->speed = 0.0f;
    }
    v->roty = h0;
    v->turnrot60 = turn0;
    if (moved) {
        // The prop leaves the new rooms while its list still names them; restoring the list first
        // would leave it registered in the wrong ones.
        chrpropDeregisterRooms(prop);
        prop->pos = oldPos;
        obj->runtime_pos = oldRuntime;
        prop->stan = oldTile;
        memcpy(prop->rooms, oldRooms, sizeof oldRooms);
        chrpropRegisterRooms(prop);
        if (obj->ptr_allocated_collisiondata_block) chrobjCollisionRelated(obj);
    }
}

// --- Aircraft --------------------------------------------------------------------------------

void aircraftTick(PropRecord *prop) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    AircraftRecord *a = (AircraftRecord *)obj;
    // 11.
    ai(a, PROP_TYPE_OBJ);
    Model *model = obj->model;
    if (model && model->anim) {
        setsuboffset(model, &obj->runtime_pos);
        const bool big = (u32)(uintptr_t)model->anim == animation_table_ptrs2[1];
        const s32 stage = lvlGetCurrentStageToLoad();
        modelSetAnimTranslationScale(model, big ? AIRCRAFT_ANIM_SCALE_BIG : AIRCRAFT_ANIM_SCALE);
        // The animation compared above takes a half turn on any stage; otherwise stage 22 gets 135
        // degrees, stage 26 gets 225 and the rest none.
        setsubroty(model, big ? VEH_PI : stage == 22 ? AIR_ROT_STAGE22 : stage == 26 ? AIR_ROT_STAGE26 : 0.0f);
        modelTickAnimF(model, portAnimTicks(), 0);
        subcalcpos(model);
        coord3d root;
        getsuboffset(model, &root);
        const PadRecord *pad = obj->pad >= 0 ? setupGetPad(obj->pad) : nullptr;
        // The animation's height is relative to the object's pad; without a pad it counts from 0.
        const f32 y = (pad ? pad->pos.y : 0.0f) + root.y;
        obj->runtime_pos = {{root.x, y, root.z}};
        prop->pos = obj->runtime_pos;
        setsuboffset(model, &obj->runtime_pos);
    }
    // 12.
    vehicleApproach(&a->speed, a->speedaim, &a->speedtime60);
    vehicleApproach(&a->rotaryspeed, a->rotaryspeedaim, &a->rotaryspeedtime);
    // For aircraft the snap flag is not cleared: it silences the engine here and picks the rotor's
    // axis in the matrix pass.
    engineSound(obj, &a->Sound, AIRCRAFT_ENGINE_SFX, AIR_SND_LOW, AIR_SND_HIGH,
                a->rotaryspeed == 0.0f || (obj->flags & OBJFLAG_VEHICLE_SNAP));
}

// --- Matrices --------------------------------------------------------------------------------

static bool owningPass(void) {
    // True with one player, or for the player first in the shuffled order. Wheels and rotors
    // advance only then, so building matrices again for other players does not spin them faster.
    return getPlayerCount() <= 1 || get_player_position_in_shuffled(get_cur_playernum()) == 0;
}

static void setMtx(Model *model, s32 i, const Mtxf *lhs, const Mtxf *rhs) {
    if (i < model->obj->numMatrices) matrix_4x4_multiply(lhs, rhs, &model->render_pos[i]);
}

static void vehicleMatrices(ObjectRecord *obj) {
    VehichleRecord *v = (VehichleRecord *)obj;
    Model *model = obj->model;
    const f32 scale = model->scale;
    ModelNode *box = mechSwitch(model, VEHICLE_SWITCH_WHEEL_BOX);
    f32 wheel = 0.0f;
    if (box && box->Data && MODELNODE_KIND(box) == MODELNODE_OPCODE_BBOX)
        wheel = (box->Data->BoundingBox.ymax - box->Data->BoundingBox.ymin) * scale;
    // A flat or missing wheel box rolls nothing.
    if (owningPass() && wheel > 0.0f) {
        // The distance covered over the wheel's circumference, as an angle: a wheel 20 high moving
        // 10 gives r = 1 radian. It is added twice, so the stored angle gains 2.
        const f32 r = v->speed * g_GlobalTimerDelta * VEH_TWO_PI / (VEH_PI * wheel);
        v->wheelxrot = mechWrap2Pi(mechWrap2Pi(v->wheelxrot + r) + r);
    }
    // A standing vehicle keeps its last steering angle. Otherwise the larger of the turn speed and
    // the angle from the node distance L is used: L 100, turn 0.02 and speed 5 give about 0.38,
    // stored as about 5.90 for a positive turn.
    if (v->speed > 0.0f) {
        const f32 s = fabsf(v->turnrot60);
        const f32 L = (nodeZ(model, 3) - nodeZ(model, 1)) * scale;
        const f32 ang = atan2f(L * sinf(s), L * cosf(s) - L + v->speed);
        const f32 w = fmaxf(s, ang);
        v->wheelyrot = v->turnrot60 > 0.0f ? VEH_TWO_PI - w : w;
    }
    Mtxf R, S, SR;
    matrix_4x4_set_rotation_around_x(v->wheelxrot, &R);
    matrix_4x4_set_rotation_around_y(v->wheelyrot, &S);
    // Roll is applied before steering, so the wheel spins about its own turned axle.
    matrix_4x4_multiply(&S, &R, &SR);
    const Mtxf *m0 = &model->render_pos[0];
    for (s32 sw = 1; sw <= 4; sw++) {
        // Nodes 1 and 2 steer and roll, 3 and 4 only roll. The node number is also the matrix
        // number.
        Mtxf local = sw >= 3 ? R : SR;
        const coord3d at = mechNodeOrigin(mechSwitch(model, sw));
        local.m[3][0] = at.x;
        local.m[3][1] = at.y;
        local.m[3][2] = at.z;
        setMtx(model, sw, m0, &local);
    }
}

static void aircraftMatrices(ObjectRecord *obj) {
    AircraftRecord *a = (AircraftRecord *)obj;
    Model *model = obj->model;
    if (owningPass() && g_GlobalTimerDelta > 0.0f) a->rotoryrot = mechWrap2Pi(a->rotoryrot + a->rotaryspeed);
    Mtxf *m = model->render_pos;
    // Matrix 1 is the parent of the parts below: the animation fills it, and a model without one
    // copies matrix 0.
    if (model->anim) {
        ModelRenderData ctx = {};
        ctx.basemtx = camGetWorldToScreenMtxf();
        subcalcmatrices(&ctx, model);
    } else if (model->obj->numMatrices > 1) {
        m[1] = m[0];
    }
    if (model->obj->numMatrices < 2) return;
    Mtxf rot;
    const coord3d at2 = mechNodeOrigin(mechSwitch(model, 2));
    // The rotor turns about z with the flag set, about y otherwise.
    mechRotAt((obj->flags & OBJFLAG_VEHICLE_SNAP) ? 2 : 1, a->rotoryrot, &at2, &rot);
    setMtx(model, 2, &m[1], &rot);
    if (ModelNode *n3 = mechSwitch(model, 3)) {
        // Nodes 3 and 4 are optional and write to whichever matrix the node owns; node 3 turns
        // about x by the same rotor angle, node 4 is only placed.
        if (Mtxf *out = mechNodeMatrix(model, n3)) {
            const coord3d at = mechNodeOrigin(n3);
            mechRotAt(0, a->rotoryrot, &at, &rot);
            matrix_4x4_multiply(&m[1], &rot, out);
        }
    }
    if (ModelNode *n4 = mechSwitch(model, 4)) {
        if (Mtxf *out = mechNodeMatrix(model, n4)) {
            const coord3d at = mechNodeOrigin(n4);
            matrix_4x4_set_identity_and_position(&at, &rot);
            matrix_4x4_multiply(&m[1], &rot, out);
        }
    }
}

// Objects that are neither vehicle nor aircraft, or that have no matrices to fill, are left
// untouched.
void vehicleSetMatrices(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj || !obj->model || !obj->model->obj || !obj->model->render_pos) return;
    if (obj->header.type == PROPDEF_VEHICHLE) vehicleMatrices(obj);
    else if (obj->header.type == PROPDEF_AIRCRAFT) aircraftMatrices(obj);
}
