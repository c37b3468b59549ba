// Object creation from the setup: each object record the stage keeps gets
// its model and prop, is placed at its pad (fitted into a bound pad's box),
// inside its container or on its character, and gets the set-up its kind
// needs; doors stand in their portals. Also the search for a record a new
// weapon may take over and the rooms of an object after it moves.
#include "game/prop/initobjects.h"

#include "game/prop/alarm.h"
#include "game/prop/monitor.h"

#include "game/chr/aisound.h"
#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/menu.h"
#include "game/model/modelinst.h"
#include "deb.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/objfree.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/objshot.h"
#include "game/prop/projectile.h"
#include "game/prop/propcoll.h"
#include "game/prop/propmodels.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/player/items.h"
#include "game/player/jarnintro.h"
#include "game/prop/weaponobj.h"
#include "game/model/modelfile.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_settings.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

s32 g_PortNotPositioned;

// Flag object of the flag-tag scenario and the zalven gun of the Ostak one:
// the two objects that never come back in a match.
#define SETUP_MODEL_FLAG 333
#define SETUP_MODEL_ZALVEN 208
#define ITEM_FLAG_TOKEN 88
// The rocket launcher the enemy-rockets cheat hands out.
#define SETUP_ITEM_ROCKETLAUNCHER 25
#define SETUP_MODEL_ROCKETLAUNCHER 211
// A column factor at or below this would flatten the model: none is applied.
#define SETUP_FIT_MIN 1e-6f
// Half the width of the probe across a door (units to either side).
#define SETUP_DOOR_PROBE 50.0f
// How far the rooms of an object reach beyond its box in x and z.
#define SETUP_ROOM_MARGIN 30.0f

static void setupUnit(coord3d *v) {
    f32 len = sqrtf(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
}

// The side axis of a pad: up x look, normalised.
static coord3d setupPadSide(const PadRecord *p) {
    const coord3d &u = p->up, &l = p->look;
    coord3d s = {{u.y * l.z - u.z * l.y, u.z * l.x - u.x * l.z, u.x * l.y - u.y * l.x}};
    setupUnit(&s);
    return s;
}

void boundpadGetCentre(const BoundPadRecord *pad, coord3d *out) {
    const coord3d side = setupPadSide(&pad->pad);
    const PadRecord &p = pad->pad;
    const f32 x = (pad->xmin + pad->xmax) * 0.5f, y = (pad->ymin + pad->ymax) * 0.5f,
              z = (pad->zmin + pad->zmax) * 0.5f;
    out->x = p.pos.x + side.x * x + p.up.x * y + p.look.x * z;
    out->y = p.pos.y + side.y * x + p.up.y * y + p.look.y * z;
    out->z = p.pos.z + side.z * x + p.up.z * y + p.look.z * z;
}

void propweaponSetDual(WeaponObjRecord *left, WeaponObjRecord *right) {
    left->dualweapon = &right->base;
    right->dualweapon = &left->base;
    left->LinkedWeaponType = right->weaponnum;
    right->LinkedWeaponType = left->weaponnum;
}

// The tile walked to from the pad's own towards to, or null when the walk
// fails.
static StandTile *setupWalkFromPad(const PadRecord *pad, const coord3d *to) {
    StandTile *cursor = pad->stan;
    if (cursor && walkTilesBetweenPoints_NoCallback(&cursor, pad->pos.x, pad->pos.z, to->x, to->z)) return cursor;
    return nullptr;
}

s32 getposstan(const coord3d *pos, StandTile *tile, f32 radius, coord3d *outpos, StandTile **outtile) {
    *outpos = *pos;
    *outtile = tile;
    if (!tile) return 0;
    if (radius > 0.0f) {
        StandTile *cursor = tile;
        return stanTestVolume(&cursor, pos->x, pos->z, radius, 0, 0.0f, 0.0f) < 0 ? 1 : 0;
    }
    return 1;
}

// The live character with id that has a prop and a model, or null.
static PropRecord *setupHolder(s32 id) {
    ChrRecord *chr = chrFindByLiteralId(id);
    if (!chr || !chr->model) return nullptr;
    return chr->prop;
}

static PropRecord *setupInitFromModel(ObjectRecord *obj, ModelFileHeader *header) {
    if (obj->header.type == PROPDEF_COLLECTABLE) return weaponObjInit((WeaponObjRecord *)obj, header);
    return objInitWithModelDef(obj, header);
}

// Fits the model into a bound pad's box (flags 0x10 uniformly by the
// smallest ratio, else 0x20/0x40/0x80 per axis): the model scale takes the
// largest factor (at least 1), the matrix's axes the rest.
void setupFitToBoundPad(ObjectRecord *obj, const BoundPadRecord *pad, const ModelRoData_BoundingBoxRecord *box,
                        Mtxf *mtx) {
    const f32 scale = obj->model->scale;
    const bool turned = (obj->flags & PROPFLAG_HANGING) != 0;
    const f32 model[3] = {(box->xmax - box->xmin) * scale, (box->ymax - box->ymin) * scale,
                          (box->zmax - box->zmin) * scale};
    const f32 want[3] = {pad->xmax - pad->xmin, turned ? pad->zmax - pad->zmin : pad->ymax - pad->ymin,
                         turned ? pad->ymax - pad->ymin : pad->zmax - pad->zmin};
    static const u32 kAxisFlag[3] = {PROPFLAG_FIT_X, PROPFLAG_FIT_Y, PROPFLAG_FIT_Z};
    f32 factor[3] = {1.0f, 1.0f, 1.0f};
    if (obj->flags & PROPFLAG_FIT_UNIFORM) {
        f32 smallest = 0.0f;
        bool any = false;
        for (s32 k = 0; k < 3; k++) {
            if (model[k] == 0.0f) continue;
            const f32 r = want[k] / model[k];
            if (!any || r < smallest) smallest = r;
            any = true;
        }
        if (any) factor[0] = factor[1] = factor[2] = smallest;
    } else {
        for (s32 k = 0; k < 3; k++)
            if ((obj->flags & kAxisFlag[k]) && model[k] != 0.0f) factor[k] = want[k] / model[k];
    }
    f32 largest = 1.0f;
    for (f32 f : factor)
        largest = f > largest ? f : largest;
    f32 column[3];
    bool flat = false;
    for (s32 k = 0; k < 3; k++) {
        column[k] = factor[k] / largest;
        flat = flat || column[k] <= SETUP_FIT_MIN;
    }
    if (flat) column[0] = column[1] = column[2] = 1.0f;
    modelSetScale(obj->model, obj->model->scale * largest);
    matrix_column_1_scalar_multiply(column[0], mtx);
    matrix_column_2_scalar_multiply(column[1], mtx);
    matrix_column_3_scalar_multiply_2(column[2], mtx);
}

// The pad's orientation: z along its look, y along its up.
static void setupPadMatrix(const PadRecord *pad, Mtxf *mtx) {
    const coord3d zero = {{0, 0, 0}};
    const coord3d back = {{-pad->look.x, -pad->look.y, -pad->look.z}};
    matrix_4x4_set_basis_and_position(mtx, &zero, &back, &pad->up);
}

void domakedefaultobj(s32 stage, ObjectRecord *obj, s32 index) {
    (void)stage;
    // 1: the model.
    modelLoad(obj->obj);
    ModelFileHeader *header = propModelHeader(obj->obj);
    if (!header) {
        portConLogf("qv: domakedefaultobj: prop %d has no model header (model id %d) - prop skipped\n", index + 1,
                    obj->obj);
        return;
    }
    // 2.
    const f32 factor = (f32)obj->header.extrascale / 256.0f;
    obj->damage = (f32)obj->damagefixed / 65536.0f;
    if (getPlayerCount() > 1) {
        const s32 scenario = get_scenario();
        const bool keeps = (obj->obj == SETUP_MODEL_FLAG && scenario == SCENARIO_BRAKK) ||
                           (obj->obj == SETUP_MODEL_ZALVEN && scenario == SCENARIO_OSTAK);
        if (!keeps) obj->header.state |= PROPSTATE_RESPAWN;
    }
    // 3: inside another object; the link pass attaches it.
    if (obj->flags & PROPFLAG_INSIDEANOTHEROBJ) {
        if (setupInitFromModel(obj, header)) modelSetScale(obj->model, obj->model->scale * factor);
        return;
    }
    // 4: held by a character.
    if (obj->flags & PROPFLAG_ASSIGNEDTOCHR) {
        PropRecord *holder = setupHolder(obj->pad);
        if (!holder) return;
        PropRecord *prop = setupInitFromModel(obj, header);
        if (!prop) return;
        modelSetScale(obj->model, obj->model->scale * factor);
        chrpropReparent(prop, holder);
        return;
    }
    // 5: at its pad, or at the centre of its bound pad's box.
    const bool bound = obj->pad >= SETUP_BOUNDPAD_BASE;
    const BoundPadRecord *boundpad = bound ? setupGetBoundPad(obj->pad) : nullptr;
    const PadRecord *pad = bound ? (boundpad ? &boundpad->pad : nullptr) : setupGetPad(obj->pad);
    if (!pad) return; // the loader refuses such records first
    Mtxf mtx;
    setupPadMatrix(pad, &mtx);
    coord3d pos = pad->pos, target = pad->pos;
    StandTile *tile = pad->stan;
    if (boundpad) {
        coord3d centre;
        boundpadGetCentre(boundpad, &centre);
        const f32 half = (boundpad->ymax - boundpad->ymin) * 0.5f;
        for (s32 k = 0; k < 3; k++)
            target.f[k] = centre.f[k] - pad->up.f[k] * half;
        if (!(obj->flags2 & PROPFLAG2_OWNPADPOS)) {
            if (StandTile *walked = setupWalkFromPad(pad, &centre)) {
                pos = centre;
                tile = walked;
            }
        }
    }
    // 6.
    coord3d at;
    StandTile *attile;
    if (!getposstan(&pos, tile, 0.0f, &at, &attile)) {
        if (g_PortNotPositioned < SETUP_NOT_POSITIONED_MAX) {
            g_PortNotPositioned++;
            portConLogf("qv: domakedefaultobj: prop %d (model id %d, type %d, pad %d) not positioned - no stan under "
                        "its pad; prop has no model%s\n",
                        index + 1, obj->obj, obj->header.type, obj->pad,
                        g_PortNotPositioned == SETUP_NOT_POSITIONED_MAX ? " (further lines suppressed this load)"
                                                                        : "");
        }
        return;
    }
    // 7.
    PropRecord *prop = obj->header.type == PROPDEF_COLLECTABLE ? weaponObjInit((WeaponObjRecord *)obj, header)
                                                               : objInitWithAutoModel(obj);
    if (!prop) return;
    // 8.
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjFile(header);
    if (boundpad && box) setupFitToBoundPad(obj, boundpad, box, &mtx);
    // 9.
    modelSetScale(obj->model, obj->model->scale * factor);
    matrix_scalar_multiply(obj->model->scale, &mtx);
    if (obj->flags & PROPFLAG_HANGING) {
        objPlaceOnWall(obj, &at, &mtx, attile, &target);
    } else {
        objPlaceOnFloor(obj, &at, &mtx, attile, &target);
    }
    // 10.
    setupUpdateObjectRoomPosition(obj);
    chrpropActivate(prop);
    chrpropEnable(prop);
}

// ---- doors ----

void propFindDoorRooms(const BoundPadRecord *pad, s32 *room1, s32 *room2, coord3d *p1, coord3d *p2) {
    coord3d start;
    boundpadGetCentre(pad, &start);
    StandTile *tile = setupWalkFromPad(&pad->pad, &start);
    if (!tile) {
        start = pad->pad.pos;
        tile = pad->pad.stan;
    }
    const coord3d side = setupPadSide(&pad->pad);
    *p1 = {{start.x + side.x * SETUP_DOOR_PROBE, start.y, start.z + side.z * SETUP_DOOR_PROBE}};
    *p2 = {{start.x - side.x * SETUP_DOOR_PROBE, start.y, start.z - side.z * SETUP_DOOR_PROBE}};
    const coord3d *points[2] = {p1, p2};
    s32 *rooms[2] = {room1, room2};
    for (s32 i = 0; i < 2; i++) {
        StandTile *cursor = tile;
        const bool reached =
            cursor && walkTilesBetweenPoints_NoCallback(&cursor, start.x, start.z, points[i]->x, points[i]->z);
        *rooms[i] = reached && cursor ? getTileRoom(cursor) : -1;
    }
    if (*room2 == *room1) *room2 = -1;
    if (*room1 < 0) *room2 = -1;
}

// A door pad's box for the door: its x limits and position move with the
// doors' scale (towards the portal's plane when there is one).
static void setupDoorScale(BoundPadRecord *pad, s32 portal) {
    if (g_DoorScale == 1.0f) return;
    if (portal < 0) {
        pad->xmin *= g_DoorScale;
        pad->xmax *= g_DoorScale;
        return;
    }
    PortalMetric metric;
    bgCalcPortalMetric(portal, &metric);
    const coord3d &n = metric.normal;
    const coord3d &p = pad->pad.pos;
    const f32 dist = n.x * p.x + n.y * p.y + n.z * p.z - metric.min * get_room_data_float2();
    const f32 move = (1.0f - g_DoorScale) * dist;
    const coord3d to = {{p.x - n.x * move, p.y - n.y * move, p.z - n.z * move}};
    StandTile *walked = setupWalkFromPad(&pad->pad, &to);
    if (!walked) return;
    pad->pad.pos = to;
    pad->pad.stan = walked;
    pad->xmin *= g_DoorScale;
    pad->xmax *= g_DoorScale;
}

void setupDoor(s32 stage, DoorRecord *door, s32 index) {
    (void)stage;
    (void)index;
    BoundPadRecord *pad = setupGetBoundPad(door->base.pad);
    if (!pad) return; // the loader refuses a door on any other pad
    const u32 flags = door->base.flags;
    s32 room1 = -1, room2 = -1, portal = -1;
    if (flags & (PROPFLAG_PORTAL | PROPFLAG_DOOR_ROOMS)) {
        coord3d p1, p2;
        propFindDoorRooms(pad, &room1, &room2, &p1, &p2);
        if ((flags & PROPFLAG_PORTAL) && room1 >= 0 && room2 >= 0)
            portal = bgGetPortalBetweenRooms(room1, room2, &p1, &p2);
    }
    setupDoorScale(pad, portal);
    if (!pad->pad.stan) return;
    door->base.damage = (f32)door->base.damagefixed / 65536.0f;

    // The pad's frame turned so that the model's x runs along the pad's up,
    // its y along the look and its z along the side axis.
    Mtxf padmtx, mtx;
    setupPadMatrix(&pad->pad, &padmtx);
    matrix_4x4_set_identity(&mtx);
    for (s32 c = 0; c < 3; c++) {
        mtx.m[0][c] = padmtx.m[1][c];
        mtx.m[1][c] = padmtx.m[2][c];
        mtx.m[2][c] = padmtx.m[0][c];
    }
    f32 ratio[3] = {1.0f, 1.0f, 1.0f};
    modelLoad(door->base.obj);
    ModelFileHeader *header = propModelHeader(door->base.obj);
    const ModelRoData_BoundingBoxRecord *box = header ? chrobjGetBboxFromObjFile(header) : nullptr;
    if (box) {
        const f32 want[3] = {pad->ymax - pad->ymin, pad->zmax - pad->zmin, pad->xmax - pad->xmin};
        const f32 have[3] = {box->xmax - box->xmin, box->ymax - box->ymin, box->zmax - box->zmin};
        bool flat = false;
        for (s32 k = 0; k < 3; k++) {
            ratio[k] = have[k] != 0.0f ? want[k] / have[k] : 0.0f;
            flat = flat || ratio[k] <= SETUP_FIT_MIN;
        }
        if (flat) ratio[0] = ratio[1] = ratio[2] = 1.0f;
        matrix_column_1_scalar_multiply(ratio[0], &mtx);
        matrix_column_2_scalar_multiply(ratio[1], &mtx);
        matrix_column_3_scalar_multiply_2(ratio[2], &mtx);
    }
    // 16.16 in the file.
    f32 *fields[5] = {&door->maxFrac, &door->perimFrac, &door->accel, &door->decel, &door->maxSpeed};
    for (f32 *f : fields) {
        s32 fixed;
        memcpy(&fixed, f, sizeof fixed);
        *f = (f32)fixed / 65536.0f;
    }
    coord3d centre;
    boundpadGetCentre(pad, &centre);
    coord3d pos = centre;
    StandTile *tile = (door->base.flags2 & PROPFLAG2_OWNPADPOS) ? nullptr : setupWalkFromPad(&pad->pad, &centre);
    if (!tile) {
        pos.x = pad->pad.pos.x;
        pos.z = pad->pad.pos.z;
        tile = pad->pad.stan;
    }
    coord3d vector;
    const bool alongLook = door->doorType == DOORTYPE_VERTICAL || door->doorType == DOORTYPE_FALLAWAY;
    const f32 length = alongLook ? pad->zmax - pad->zmin : pad->ymin - pad->ymax;
    const coord3d &axis = alongLook ? pad->pad.look : pad->pad.up;
    for (s32 k = 0; k < 3; k++)
        vector.f[k] = axis.f[k] * length;
    if (!header) {
        portConLogf("qv: domakedefaultobj: prop %d has no model header (model id %d) - prop skipped\n", index + 1,
                    door->base.obj);
        return;
    }
    PropRecord *prop = doorInit(door, &pos, &mtx, tile, &vector, &centre);
    if (!prop) return;
    if (flags & PROPFLAG_PORTAL) {
        door->portalNumber = portal;
        if (portal >= 0 && door->openPosition == 0.0f) doorDeactivatePortal(door);
    }
    chrpropDeregisterRooms(prop);
    const s32 own = getTileRoom(tile);
    s32 n = 0;
    prop->rooms[n++] = (u8)own;
    if (flags & (PROPFLAG_PORTAL | PROPFLAG_DOOR_ROOMS)) {
        const s32 other = room1 >= 0 && room1 != own ? room1 : room2;
        if (other >= 0 && other != own) prop->rooms[n++] = (u8)other;
    }
    prop->rooms[n] = PROP_ROOM_END;
    chrpropRegisterRooms(prop);
    f32 largest = ratio[0];
    for (f32 r : ratio)
        largest = r > largest ? r : largest;
    modelSetScale(door->base.model, door->base.model->scale * largest);
    chrpropActivate(prop);
    chrpropEnable(prop);
}

// ---- the other kinds ----

// Cameras without model data and monitors without an owner model: lines of
// each kind stop after 8 in a run.
#define SETUP_KIND_LINES_MAX 8
static s32 sCctvLines, sMonitorLines;
// A monitor hangs on one of its owner's first four switches, tilted back.
#define MONITOR_OWNER_PARTS 4
#define MONITOR_OWNER_TILT 0.4f

// A 16.16 fraction of a full turn as radians.
static f32 setupTurns(s32 fixed) {
    return (f32)fixed * 2.0f * (f32)M_PI / 65536.0f;
}

// The model's first positioned node: the first group in its tree.
static ModelNode *setupFirstPositionNode(Model *model) {
    if (!model || !model->obj || !model->obj->RootNode) return nullptr;
    s32 steps = 0;
    for (ModelNode *n = model->obj->RootNode; n && steps < MODEL_WALK_MAX_STEPS; n = modelTreeNext(n, nullptr, true), steps++)
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_GROUP && n->Data) return n;
    return nullptr;
}

static const PadRecord *setupAnyPad(s32 padnum) {
    if (padnum < SETUP_BOUNDPAD_BASE) return setupGetPad(padnum);
    const BoundPadRecord *b = setupGetBoundPad(padnum);
    return b ? &b->pad : nullptr;
}

void setupCctv(s32 stage, ObjectRecord *obj, s32 index) {
    CCTVRecord *cctv = (CCTVRecord *)obj;
    domakedefaultobj(stage, obj, index);
    if (cctv->lookpad < 0) return;
    ModelNode *node = setupFirstPositionNode(obj->model);
    const PadRecord *look = setupAnyPad(cctv->lookpad);
    if (!obj->prop || !node || !look) {
        if (sCctvLines < SETUP_KIND_LINES_MAX) {
            sCctvLines++;
            portConLogf("qv: setupCctv: CCTV %d (model id %d, pad %d) has no model data - skipping pad setup "
                        "(model=%p prop=%p obj=%p)\n",
                        index, obj->obj, obj->pad, (void *)obj->model, (void *)obj->prop, (void *)obj);
        }
        return;
    }
    // The lens: the node's position turned by the object's matrix, at the prop.
    coord3d lens = node->Data->Group.Origin;
    mtx4RotateVecInPlace(&obj->mtx, &lens);
    for (s32 k = 0; k < 3; k++)
        lens.f[k] += obj->prop->pos.f[k];
    coord3d dir = {{look->pos.x - lens.x, look->pos.y - lens.y, look->pos.z - lens.z}};
    const coord3d up = {{0, 1, 0}}, zero = {{0, 0, 0}};
    matrix_4x4_set_basis_and_position(&cctv->unk84, &zero, &dir, &up);
    matrix_scalar_multiply(obj->model->scale, &cctv->unk84);
    if (!cctv->convert_to_f32) {
        cctv->unkCC.f = setupTurns(cctv->unkCC.fixed);
        cctv->unkD0.f = setupTurns(cctv->unkD0.fixed);
        cctv->unkDC.f = setupTurns(cctv->unkDC.fixed);
        cctv->convert_to_f32 = 1;
    }
    cctv->unkC8 = atan2f(lens.x - look->pos.x, lens.z - look->pos.z);
    cctv->timer = 0;
    cctv->unkD8 = 0.0f;
    // The pad's look direction against the aim: a camera whose look pad lies
    // behind it is marked.
    const f32 len = sqrtf(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    const PadRecord *own = setupAnyPad(obj->pad);
    const coord3d padlook = own ? own->look : up, padup = own ? own->up : up;
    const f32 dot = len > 0.0f ? (dir.x * padlook.x + dir.y * padlook.y + dir.z * padlook.z) / len : 0.0f;
    char probe[256];
    snprintf(probe, sizeof probe,
             "cctvprobe: pad=%d look=(%.2f,%.2f,%.2f) up=(%.2f,%.2f,%.2f) aim=(%.2f,%.2f,%.2f) yaw=%.2f "
             "dotlook=%.3f%s\n",
             obj->pad, padlook.x, padlook.y, padlook.z, padup.x, padup.y, padup.z, len > 0 ? dir.x / len : 0.0f,
             len > 0 ? dir.y / len : 0.0f, len > 0 ? dir.z / len : 0.0f, cctv->unkC8, dot,
             dot < 0.0f ? "  <-- BACKWARD" : "");
    static s32 dump = -1;
    if (dump < 0) dump = portEnvOn("QV_DUMP_JARN");
    if (dump) portConLogf("%s", probe);
    const float v[] = {lens.x, lens.y, lens.z, obj->prop->pos.x, obj->prop->pos.y, obj->prop->pos.z,
                       own ? own->pos.x : 0.0f, own ? own->pos.y : 0.0f, own ? own->pos.z : 0.0f};
    qv_dbg_vec("cctvprobe lens/prop/pad", v, 9);
    qv_dbg_vec("cctvprobe matrix", &cctv->unk84.m[0][0], 12);
}

void setupAutogun(s32 stage, ObjectRecord *obj, s32 index) {
    AutogunRecord *gun = (AutogunRecord *)obj;
    domakedefaultobj(stage, obj, index);
    gun->unk90 = gun->unk94 = gun->unk98 = gun->unk9C = gun->unkA0 = 0.0f;
    gun->unkAC = 0;
    gun->unkB0 = gun->unkB4 = 0.0f;
    gun->unkB8 = gun->unkBC = gun->unkC0 = -1;
    gun->unkC4 = gun->unkC8 = nullptr;
    gun->unkD4 = 0.0f;
    gun->speed.f = setupTurns(gun->speed.fixed);
    gun->aimdist.f = (f32)gun->aimdist.fixed * 100.0f / 65536.0f;
    gun->unk88.f = setupTurns(gun->unk88.fixed);
    gun->unk8C.f = setupTurns(gun->unk8C.fixed);
    gun->beam = (AutogunBeam *)mempAllocBytesInBank(sizeof(AutogunBeam), MEMPOOL_STAGE);
    if (gun->beam) {
        memset(gun->beam, 0, sizeof *gun->beam);
        gun->beam->age = -1;
    }
    gun->is_active = 0;
    const PadRecord *aim = gun->padID >= 0 ? setupAnyPad(gun->padID) : nullptr;
    if (aim && obj->prop) {
        const f32 dx = aim->pos.x - obj->prop->pos.x, dy = aim->pos.y - obj->prop->pos.y,
                  dz = aim->pos.z - obj->prop->pos.z;
        gun->rot_related = gun->unk90 = atan2f(dx, dz);
        gun->unk98 = gun->unk9C = atan2f(dy, sqrtf(dx * dx + dz * dz));
    }
}

void setupSingleMonitor(s32 stage, MonitorObjRecord *monitor, s32 index) {
    ObjectRecord *obj = &monitor->base;
    monitorInitFromStage(monitor->monitor, monitor->ImageNum);
    if (obj->pad >= 0 || (obj->flags & PROPFLAG_INSIDEANOTHEROBJ)) {
        domakedefaultobj(stage, obj, index);
    } else {
        // Hung on its owner object.
        ObjectRecord *owner = setupCommandGetObject(stage, setupIndexAfter(index, monitor->OwnerOffset));
        modelLoad(obj->obj);
        ModelFileHeader *header = propModelHeader(obj->obj);
        obj->damage = (f32)obj->damagefixed / 65536.0f;
        if (getPlayerCount() > 1) obj->header.state |= PROPSTATE_RESPAWN;
        if (!header) {
            portConLogf("qv: domakedefaultobj: prop %d has no model header (model id %d) - prop skipped\n",
                        index + 1, obj->obj);
            return;
        }
        PropRecord *prop = objInitWithAutoModel(obj);
        if (!prop) return;
        // The screen rides on its owner's model through an embedment; one
        // that ends up carrying nothing goes back to the pool, as nothing
        // would free it.
        Embedment *e = embedmentAllocate();
        if (owner && owner->prop && owner->model && owner->model->obj) {
            // Only an owner whose model has switches holds a screen: at the
            // switch the record names (the first four), which the file may
            // name wrongly.
            const ModelFileHeader *ownerFile = owner->model->obj;
            const s32 part = monitor->OwnerPart;
            ModelNode *node = part >= 0 && part < MONITOR_OWNER_PARTS && part < ownerFile->numSwitches &&
                                      ownerFile->Switches
                                  ? ownerFile->Switches[part]
                                  : nullptr;
            if (ownerFile->numSwitches > 0 && (!node || !e)) {
                if (sMonitorLines < SETUP_KIND_LINES_MAX) {
                    sMonitorLines++;
                    portConLogf("qv: setupSingleMonitor: monitor %d names part %d of owner %d (%d switches)%s - "
                                "skipping the attach\n",
                                index, part, index + monitor->OwnerOffset, ownerFile->numSwitches,
                                e ? "" : ", no embedment free");
                }
            } else if (ownerFile->numSwitches > 0) {
                obj->runtime_bitflags |= RUNTIMEBITFLAG_EMBEDDED;
                modelSetScale(obj->model, obj->model->scale * (f32)obj->header.extrascale / 256.0f);
                obj->model->attachedto = owner->model;
                obj->model->attachedto_objinst = node;
                obj->embedment = e;
                e = nullptr;
                chrpropReparent(prop, owner->prop);
                // Tilted back a little, at the screen's own size on the
                // owner's scaled node.
                const f32 ownerScale = owner->model->scale != 0.0f ? owner->model->scale : 1.0f;
                matrix_4x4_set_rotation_around_x(MONITOR_OWNER_TILT, &obj->embedment->matrix);
                matrix_scalar_multiply(obj->model->scale / ownerScale, &obj->embedment->matrix);
            }
        } else if (sMonitorLines < SETUP_KIND_LINES_MAX) {
            sMonitorLines++;
            portConLogf("qv: setupSingleMonitor: monitor %d has no owner model (owner %d) - skipping the attach\n",
                        index, index + monitor->OwnerOffset);
        }
        if (e) embedmentFree(e);
    }
    if (obj->prop && (obj->flags & PROPFLAG_MONITOR_RENDERPOSTBG)) obj->prop->flags |= PROPFLAG_RENDERPOSTBG;
}

void setupMultiMonitor(s32 stage, MultiMonitorObjRecord *monitor, s32 index) {
    for (s32 i = 0; i < 4; i++)
        monitorInitFromStage(monitor->monitors[i], monitor->ImageNums[3 - i]);
    domakedefaultobj(stage, &monitor->base, index);
}

void setupHat(s32 stage, ObjectRecord *hat, s32 index) {
    if (hat->flags & PROPFLAG_ASSIGNEDTOCHR) {
        // On the head of the live character whose chrnum the record's pad
        // holds; none for a character that did not spawn.
        if (setupHolder(hat->pad)) hatAssignToChr(hat, chrFindByLiteralId(hat->pad));
        return;
    }
    domakedefaultobj(stage, hat, index);
}

s32 lastmpweaponnum = -1;
static_assert(SETUP_MP_WEAPON_SLOTS == MP_WEAPON_SLOTS, "a match weapon record names a slot of the set");

// Weapons the enemy-rockets cheat turns into the rocket launcher.
static bool setupRocketable(s32 weaponnum) {
    return (weaponnum >= 2 && weaponnum <= 23) || (weaponnum >= 29 && weaponnum <= 31);
}

static void setupRocketLauncher(WeaponObjRecord *weapon) {
    weapon->weaponnum = SETUP_ITEM_ROCKETLAUNCHER;
    weapon->base.obj = SETUP_MODEL_ROCKETLAUNCHER;
    weapon->base.header.extrascale = 256;
}

void weaponAssignToHome(s32 stage, WeaponObjRecord *weapon, s32 index) {
    const bool rockets = cheatIsActive(CHEAT_ENEMY_ROCKETS) != 0;
    if (weapon->base.flags & PROPFLAG_ASSIGNEDTOCHR) {
        if (rockets && setupRocketable((u8)weapon->weaponnum)) setupRocketLauncher(weapon);
        // In the hand of the live character whose chrnum the record's pad
        // holds; none for a character that did not spawn.
        if (setupHolder(weapon->base.pad)) weaponAssignFromSetup(weapon, chrFindByLiteralId(weapon->base.pad));
        return;
    }
    if (getPlayerCount() > 1) {
        lastmpweaponnum = -1;
        const s32 num = (u8)weapon->weaponnum;
        if (num == ITEM_FLAG_TOKEN && get_scenario() != SCENARIO_BRAKK) return;
        if (num >= SETUP_MP_WEAPON_SLOT0 && num < SETUP_MP_WEAPON_SLOT0 + SETUP_MP_WEAPON_SLOTS) {
            const s32 slot = num - SETUP_MP_WEAPON_SLOT0;
            const s_mp_weapon_set &row = getPtrMPWeaponSetData()[slot];
            weapon->weaponnum = (s8)row.itemID;
            weapon->base.obj = (s16)row.propID;
            weapon->base.header.extrascale = (u16)(row.size * 256.0f);
            // Remembered even when nothing is placed: thrown and placed kinds
            // never lie as pickups, and the crate after them hands out their
            // ammo instead.
            lastmpweaponnum = slot;
            if (!row.allowpickup || row.itemID == 0) return;
        }
    }
    if (portTrueEnemyRocketsEnabled() && rockets && setupRocketable((u8)weapon->weaponnum)) setupRocketLauncher(weapon);
    if (weapon->weaponnum == 0) return;
    weaponLoadProjectileModels((u8)weapon->weaponnum);
    domakedefaultobj(stage, &weapon->base, index);
}

void setupAmmoCrate(s32 stage, MultiAmmoCrateRecord *crate, s32 index) {
    if (getPlayerCount() > 1) {
        // The crate stocks the weapon placed just before it; none without one.
        s32 type = 0, amount = 0;
        if (lastmpweaponnum >= 0 && lastmpweaponnum < SETUP_MP_WEAPON_SLOTS) {
            const s_mp_weapon_set &row = getPtrMPWeaponSetData()[lastmpweaponnum];
            type = row.ammotype;
            amount = row.ammoamount;
        }
        // A type outside the crate's 13 slots changes none of them.
        if (type >= 1 && type <= AMMO_CRATE_SLOTS) crate->slots[type - 1].quantity = (u16)amount;
        if (amount <= 0) return;
    }
    for (const AmmoCrateSlot &slot : crate->slots)
        if (slot.quantity != 0 && slot.modelnum != 0xFFFF) modelLoad(slot.modelnum);
    domakedefaultobj(stage, &crate->base, index);
}

void setupTank(s32 stage, TankRecord *tank, s32 index) {
    weaponLoadProjectileModels(ITEM_TANKSHELLS);
    domakedefaultobj(stage, &tank->base, index);
    tank->turret_vertical_angle = 0.0f;
    tank->turret_orientation_angle = 0.0f;
    tank->tank_orientation_angle = 2.0f * (f32)M_PI - atan2f(tank->base.mtx.m[2][0], tank->base.mtx.m[2][2]);
    PropRecord *prop = tank->base.prop;
    tank->stan_y = prop && prop->stan ? stanGetPositionYValue(prop->stan, prop->pos.x, prop->pos.z) : 0.0f;
    tank->unkD0 = tank->stan_y / 0.17f;
}

// The record after rec in the stream.
static PropDefHeaderRecord *setupNextRecord(PropDefHeaderRecord *rec) {
    return (PropDefHeaderRecord *)((u32 *)rec + sizepropdef(rec));
}

// ---- per-stage resets and clean-ups ----

// What the setup is about to fill, and what the last stage's play left
// behind, back to the stage's start.
void reinit_between_menus(void) {
    debCallNote("reinit_between_menus");
    write_monitor_ani_control_blocks();
    // The armed proximity mines.
    objWeaponReset();
    alarmGasClockReset();
    weaponPoolsReset();
    // Every flight and embedment record free.
    projectilesReset();
    // The switch, padlock and safe lists the link pass fills.
    setupForgetLinks();
    // The shared hit record of the last object move.
    g_ProjectileHitProp = nullptr;
    bodypartshot = -1;
    // The damage and ammo multipliers; the level sets them per difficulty
    // once the stage ticks.
    g_SpExplosionDamageMult = 1.0f;
    g_AutogunDamageScalar = 1.0f;
    g_AutogunPendingDamageTick = 1.0f;
    g_SoloAmmoMultiplier = 1.0f;
    g_AutogunShotDamageMult = 1.0f;
    g_CctvShotDamageMult = 1.0f;
}

void cleanupObjectSounds(void) {
    for (s32 ch = 0; ch < AI_SFX_CHANNELS; ch++) {
        sfxRecord *c = aiSfxChannel(ch);
        if (c->state && sndGetPlayingState(c->state)) sndDeactivate(c->state);
    }
}

void cleanupObjects(s32 stage) {
    (void)stage;
    debCallNote("cleanupObjects");
    // Only objects whose prop still names them: a record left without one
    // has nothing to release.
    PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(0);
    for (s32 index = 0; rec && index < setupRecordCount(); index++, rec = setupNextRecord(rec)) {
        if (!setupTypeIsObject(rec->type)) continue;
        ObjectRecord *obj = (ObjectRecord *)rec;
        if (obj->prop && chrpropIndex(obj->prop) >= 0 && obj->prop->obj == obj) objFreePermanently(obj, 1);
    }
    // A slot still taken now was never given back by the object that held it.
    portConLogf("qv: props: stage end - %d of %d projectile slots free, %d of %d embedment slots free\n",
                projectilesFreeCount(), PROJECTILES_MAX, embedmentsFreeCount(), EMBEDMENTS_MAX);
}

// ---- rooms and reuse ----

void setupUpdateObjectRoomPosition(ObjectRecord *obj) {
    PropRecord *prop = obj->prop;
    if (!prop) return;
    chrpropDeregisterRooms(prop);
    if (obj->flags2 & PROPFLAG2_TILEROOMONLY) {
        s32 n = 0;
        if (prop->stan) prop->rooms[n++] = (u8)getTileRoom(prop->stan);
        prop->rooms[n] = PROP_ROOM_END;
    } else {
        const ModelRoData_BoundingBoxRecord *box =
            obj->model && obj->model->obj ? chrobjGetBboxFromObjFile(obj->model->obj) : nullptr;
        if (box) {
            // The Pos sums are the smallest extents, the Neg sums the largest.
            coord3d min = {{chrpropSumMatrixPosX(box, &obj->mtx) - SETUP_ROOM_MARGIN,
                            chrpropSumMatrixPosY(box, &obj->mtx),
                            chrpropSumMatrixPosZ(box, &obj->mtx) - SETUP_ROOM_MARGIN}};
            coord3d max = {{chrpropSumMatrixNegX(box, &obj->mtx) + SETUP_ROOM_MARGIN,
                            chrpropSumMatrixNegY(box, &obj->mtx),
                            chrpropSumMatrixNegZ(box, &obj->mtx) + SETUP_ROOM_MARGIN}};
            const f32 halfx = (max.x - min.x) * 0.5f, halfz = (max.z - min.z) * 0.5f;
            for (s32 k = 0; k < 3; k++) {
                min.f[k] += obj->runtime_pos.f[k];
                max.f[k] += obj->runtime_pos.f[k];
            }
            chrpropUpdateRoomList(prop, &min, &max, halfx > halfz ? halfx : halfz);
        }
    }
    chrpropRegisterRooms(prop);
}

ObjectRecord *setupFindObjForReuse(s32 wanttype, ObjectRecord **offscreen, ObjectRecord **anyobj, s32 needprop,
                                   s32 needmodel, ModelFileHeader *header) {
    *offscreen = nullptr;
    *anyobj = nullptr;
    PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(0);
    for (s32 index = 0; rec && index < setupRecordCount(); index++, rec = setupNextRecord(rec)) {
        if (!setupTypeIsObject(rec->type) || rec->type != wanttype) continue;
        ObjectRecord *obj = (ObjectRecord *)rec;
        if (!obj->prop) {
            if (!needprop && !needmodel) return obj;
            continue;
        }
        if (wanttype == PROPDEF_COLLECTABLE) continue;
        if (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) continue;
        if (obj->header.state & PROPSTATE_RESPAWN) continue;
        if (obj->prop->parent) continue;
        if (needmodel && (!obj->model || !modelmgrCanSlotFitRwdata(obj->model, header))) continue;
        if (!*offscreen && !(obj->prop->flags & PROPFLAG_ONSCREEN)) *offscreen = obj;
        if (!*anyobj) *anyobj = obj;
    }
    return nullptr;
}
