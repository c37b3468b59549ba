// Props and objects (stand-ins: no setup is read, so no prop, object or
// effect exists; each call is noted for the level module's tests).
#include "game/prop/prop.h"

#include "deb.h"
#include "snd.h"
#include "game/model/modelinst.h"
#include "game/model/vtxstore.h"

void init_load_objpos_table(void) { debStandinNote("init_load_objpos_table"); }
void reinit_between_menus(void) { debStandinNote("reinit_between_menus"); }
void init_sound_effects_registers(void) { debStandinNote("init_sound_effects_registers"); }
void alloc_explosion_smoke_casing_scorch_impact_buffers(void) { debStandinNote("alloc_explosion_buffers"); }
void init_ejected_cartridges(void) { debStandinNote("init_ejected_cartridges"); }
void portVehicleCarryReset(void) { debStandinNote("portVehicleCarryReset"); }
void cleanupObjectSounds(void) { debStandinNote("cleanupObjectSounds"); }
void cleanupExplosions(void) { debStandinNote("cleanupExplosions"); }
void cleanupAlarms(void) { debStandinNote("cleanupAlarms"); }
void cleanupObjects(s32) { debStandinNote("cleanupObjects"); }
void cleanupObjectives(void) { debStandinNote("cleanupObjectives"); }
void portSndPanTick(void) { debStandinNote("portSndPanTick"); }
void explosionUpdateFlyingParticles(void) { debStandinNote("explosionUpdateFlyingParticles"); }
s32 explosionGetParticleCount(void) { return 0; }
void chrpropTick(void) { debStandinNote("chrpropTick"); }
void propsTick(void) { debStandinNote("propsTick"); }
void chraiUpdateOnscreenPropCount(void) { debStandinNote("chraiUpdateOnscreenPropCount"); }
void chrpropUpdateAutoaimTarget(void) { debStandinNote("chrpropUpdateAutoaimTarget"); }
void chraiCheckUseHeldItems(void) { debStandinNote("chraiCheckUseHeldItems"); }

s32 jarn_interact_object(void) {
    debStandinNote("jarn_interact_object");
    return 1;
}

void propsTickPlayer(void) { debStandinNote("propsTickPlayer"); }

Gfx *weaponRenderTracers(Gfx *gdl) {
    debStandinNote("weaponRenderTracers");
    return gdl;
}

// No prop, scorch mark or impact is drawn yet.
Gfx *chrpropsRenderPass(Gfx *gdl, s32, s32) { return gdl; }
Gfx *explosionRenderScorchBuffer(Gfx *gdl) { return gdl; }
Gfx *explosionCallRenderBulletImpactOnProp(Gfx *gdl) { return gdl; }

Gfx *explosionRenderFlyingParticles(Gfx *gdl) {
    debStandinNote("explosionRenderFlyingParticles");
    return gdl;
}

// --- The active list: only what the vertex stores walk ---------------------------------

static PropRecord *s_ActiveTail;

PropRecord *chrpropGetActiveTail(void) { return s_ActiveTail; }

void propStandinActivate(PropRecord *prop) {
    prop->prev = s_ActiveTail;
    s_ActiveTail = prop;
}

void propStandinActiveClear(void) { s_ActiveTail = nullptr; }

// The current-vertices word of a deformed object: one whose first collision
// list draws other vertices than its model's own; null otherwise.
static u32 *deformedWord(PropRecord *p) {
    if (p->type != PROP_TYPE_OBJ || !p->obj || !p->obj->model) return nullptr;
    ModelNode *n = vtxstoreObjectNode(p->obj->model);
    u32 *w = n ? modelGetNodeRwData(p->obj->model, n) : nullptr;
    if (!w || w[0] == (u32)(uintptr_t)n->Data->DisplayListCollision.Vertices) return nullptr;
    return w;
}

void objFreeOffscreenForVertices(void) {
    debStandinNote("objFreeOffscreenForVertices");
    // The oldest is the one farthest from the tail.
    PropRecord *oldest = nullptr, *after = nullptr, *next = nullptr;
    s32 steps = 0;
    for (PropRecord *p = s_ActiveTail; p && ++steps <= PROP_ACTIVE_MAX; next = p, p = p->prev) {
        if (!deformedWord(p)) continue;
        oldest = p;
        after = next;
    }
    if (!oldest) return;
    u32 *w = deformedWord(oldest);
    vtxstore_free((Vertex *)(uintptr_t)w[0]);
    w[0] = (u32)(uintptr_t)vtxstoreObjectNode(oldest->obj->model)->Data->DisplayListCollision.Vertices;
    if (after) {
        after->prev = oldest->prev;
    } else {
        s_ActiveTail = oldest->prev;
    }
    oldest->prev = nullptr;
}

// Weapon objects for the level's test harnesses until the prop pool exists.
#define PROP_STANDIN_WEAPONS 16
static WeaponObjRecord sStandinWeapons[PROP_STANDIN_WEAPONS];
static PropRecord sStandinWeaponProps[PROP_STANDIN_WEAPONS];
static s32 sStandinWeaponCount;

void propStandinWeaponsReset(void) { sStandinWeaponCount = 0; }

ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item) {
    if (sStandinWeaponCount >= PROP_STANDIN_WEAPONS) return nullptr;
    s32 i = sStandinWeaponCount++;
    sStandinWeaponProps[i] = {};
    sStandinWeaponProps[i].rooms[0] = 0xFF;
    sStandinWeapons[i] = {};
    sStandinWeapons[i].base.hdr.type = PROPDEF_COLLECTABLE;
    sStandinWeapons[i].base.obj = (s16)model;
    sStandinWeapons[i].base.prop = &sStandinWeaponProps[i];
    sStandinWeapons[i].weaponnum = (s8)item;
    sStandinWeaponProps[i].obj = &sStandinWeapons[i].base;
    return &sStandinWeapons[i].base;
}

// Without fog ranges every prop is fully visible.
f32 chrobjFogVisRangeRelated(PropRecord *, f32) { return 1.0f; }

void chrobjSndCreatePostEventDefault(SndState *, const coord3d *) { debStandinNote("chrobjSndCreatePostEventDefault"); }
