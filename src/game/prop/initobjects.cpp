// Object creation from the setup: the checks that decide whether and where an
// object stands. Models, props and the per-kind set-up come with the prop
// pool; until then the object is handed to g_SetupCreateHook where it would
// be created.
#include "game/prop/initobjects.h"

#include "game/level/stan.h"
#include "game/menu/menu.h"
#include "game/player/player.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/prop/setup_standins.h"
#include "port_console.h"

#include <math.h>
#include <string.h>

s32 g_PortNotPositioned;
SetupCreateHook g_SetupCreateHook;

// Flag object of the flag-tag scenario and the zalven gun of the Ostak one:
// the two objects that never come back in a match.
#define SETUP_MODEL_FLAG 333
#define SETUP_MODEL_ZALVEN 208
#define ITEM_FLAG_TOKEN 88

static void setupHandOver(ObjectRecord *obj, s32 index, const char *op) {
    if (g_SetupCreateHook) g_SetupCreateHook(obj, index, op);
}

static void setupUnit(coord3d *v) {
    f32 len = sqrtf(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
}

// The side axis of a pad: up x look, normalised.
static coord3d setupPadSide(const BoundPadRecord *pad) {
    const coord3d &u = pad->pad.up, &l = pad->pad.look;
    coord3d s = {{u.y * l.z - u.z * l.y, u.z * l.x - u.x * l.z, u.x * l.y - u.y * l.x}};
    setupUnit(&s);
    return s;
}

void boundpadGetCentre(const BoundPadRecord *pad, coord3d *out) {
    const coord3d side = setupPadSide(pad);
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

s32 objIsHealthy(const ObjectRecord *obj) {
    if (!(obj->header.state & PROPSTATE_DESTROYED)) return 1;
    return ((s32)obj->maxdamage >> 2) == -1;
}

// Where an object on pad padnum stands: the pad's position and tile, or for a
// bound pad its box centre on the tile walked to from the pad (the pad's own
// with flags2 0x1 or when the walk fails). False for a pad the file lacks.
static bool setupObjectSpot(const ObjectRecord *obj, s32 padnum, coord3d *pos, StandTile **tile) {
    if (padnum < SETUP_BOUNDPAD_BASE) {
        const PadRecord *pad = setupGetPad(padnum);
        if (!pad) return false;
        *pos = pad->pos;
        *tile = pad->stan;
        return true;
    }
    const BoundPadRecord *bound = setupGetBoundPad(padnum);
    if (!bound) return false;
    const PadRecord *pad = &bound->pad;
    *pos = pad->pos;
    *tile = pad->stan;
    if (obj->flags2 & PROPFLAG2_OWNPADPOS) return true;
    coord3d centre;
    boundpadGetCentre(bound, &centre);
    StandTile *cursor = pad->stan;
    if (cursor && walkTilesBetweenPoints_NoCallback(&cursor, pad->pos.x, pad->pos.z, centre.x, centre.z)) {
        *pos = centre;
        *tile = cursor;
    }
    return true;
}

void domakedefaultobj(s32 stage, ObjectRecord *obj, s32 index) {
    (void)stage;
    if (obj->obj < 0 || obj->obj >= PROP_MODEL_COUNT) {
        portConLogf("modelLoad: BAD modelid=%d header=%p (table 0..%d)\n", obj->obj, (void *)nullptr,
                    PROP_MODEL_COUNT - 1);
        portConLogf("qv: domakedefaultobj: prop %d has no model header (model id %d) - prop skipped\n",
                    index + 1, obj->obj);
        return;
    }
    obj->damage = (f32)obj->damagefixed / 65536.0f;
    if (getPlayerCount() > 1) {
        const s32 scenario = get_scenario();
        const bool keeps = (obj->obj == SETUP_MODEL_FLAG && scenario == SCENARIO_BRAKK) ||
                           (obj->obj == SETUP_MODEL_ZALVEN && scenario == SCENARIO_OSTAK);
        if (!keeps) obj->header.state |= PROPSTATE_RESPAWN;
    }
    if (obj->flags & PROPFLAG_INSIDEANOTHEROBJ) {
        setupHandOver(obj, index, "inside");
        return;
    }
    if (obj->flags & PROPFLAG_ASSIGNEDTOCHR) {
        // Only a live character with a prop and a model takes it.
        if (chrFindByLiteralId(obj->pad)) setupHandOver(obj, index, "held");
        return;
    }
    coord3d pos;
    StandTile *tile = nullptr;
    if (!setupObjectSpot(obj, obj->pad, &pos, &tile)) return;
    if (!tile) {
        if (g_PortNotPositioned < SETUP_NOT_POSITIONED_MAX) {
            g_PortNotPositioned++;
            portConLogf(
                "qv: domakedefaultobj: prop %d (model id %d, type %d, pad %d) not positioned - no stan under "
                "its pad; prop has no model%s\n",
                index + 1, obj->obj, obj->header.type, obj->pad,
                g_PortNotPositioned == SETUP_NOT_POSITIONED_MAX ? " (further lines suppressed this load)"
                                                                : "");
        }
        return;
    }
    obj->runtime_pos = pos;
    setupHandOver(obj, index, "placed");
}

void setupDoor(s32 stage, DoorRecord *door, s32 index) {
    (void)stage;
    const BoundPadRecord *pad = setupGetBoundPad(door->base.pad);
    if (!pad || !pad->pad.stan) return;
    door->base.damage = (f32)door->base.damagefixed / 65536.0f;
    // 16.16 in the file.
    f32 *fields[5] = {&door->maxFrac, &door->perimFrac, &door->accel, &door->decel, &door->maxSpeed};
    for (f32 *f : fields) {
        s32 fixed;
        memcpy(&fixed, f, sizeof fixed);
        *f = (f32)fixed / 65536.0f;
    }
    door->portalNumber = -1;
    setupHandOver(&door->base, index, "door");
}

void setupCctv(s32 stage, ObjectRecord *cctv, s32 index) {
    domakedefaultobj(stage, cctv, index);
}

void setupAutogun(s32 stage, ObjectRecord *autogun, s32 index) {
    domakedefaultobj(stage, autogun, index);
}

void setupSingleMonitor(s32 stage, MonitorObjRecord *monitor, s32 index) {
    if (monitor->base.pad >= 0 || (monitor->base.flags & PROPFLAG_INSIDEANOTHEROBJ)) {
        domakedefaultobj(stage, &monitor->base, index);
    } else {
        setupHandOver(&monitor->base, index, "monitor-on-owner");
    }
}

void setupMultiMonitor(s32 stage, MultiMonitorObjRecord *monitor, s32 index) {
    domakedefaultobj(stage, &monitor->base, index);
}

void setupHat(s32 stage, ObjectRecord *hat, s32 index) {
    if (hat->flags & PROPFLAG_ASSIGNEDTOCHR) {
        if (chrFindByLiteralId(hat->pad)) setupHandOver(hat, index, "hat");
        return;
    }
    domakedefaultobj(stage, hat, index);
}

void weaponAssignToHome(s32 stage, WeaponObjRecord *weapon, s32 index) {
    if (weapon->base.flags & PROPFLAG_ASSIGNEDTOCHR) {
        if (chrFindByLiteralId(weapon->base.pad)) setupHandOver(&weapon->base, index, "weapon-held");
        return;
    }
    if (getPlayerCount() > 1 && (u8)weapon->weaponnum == ITEM_FLAG_TOKEN && get_scenario() != SCENARIO_BRAKK)
        return;
    if (weapon->weaponnum == 0) return;
    domakedefaultobj(stage, &weapon->base, index);
}

// The prop model table comes with the models: nothing is held yet.
void setupPropModelsForget(void) {}
