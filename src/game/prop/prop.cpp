// Props and objects (stand-ins: no setup is read, so no prop, object or
// effect exists; each call is noted for the level module's tests).
#include "game/prop/prop.h"

#include "deb.h"

void something_with_stage_objectives(void) { debStandinNote("something_with_stage_objectives"); }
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

Gfx *explosionRenderFlyingParticles(Gfx *gdl) {
    debStandinNote("explosionRenderFlyingParticles");
    return gdl;
}

// Weapon objects for the level's test harnesses until the prop pool exists.
#define PROP_STANDIN_WEAPONS 16
static ObjectRecord sStandinWeapons[PROP_STANDIN_WEAPONS];
static PropRecord sStandinWeaponProps[PROP_STANDIN_WEAPONS];
static s32 sStandinWeaponCount;

void proplvreset2(s32) {
    debStandinNote("proplvreset2");
    sStandinWeaponCount = 0;
}

ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item) {
    if (sStandinWeaponCount >= PROP_STANDIN_WEAPONS) return nullptr;
    s32 i = sStandinWeaponCount++;
    sStandinWeaponProps[i] = {};
    sStandinWeaponProps[i].rooms[0] = 0xFF;
    sStandinWeapons[i] = {&sStandinWeaponProps[i], 0, model, item, nullptr, 0};
    sStandinWeaponProps[i].obj = &sStandinWeapons[i];
    return &sStandinWeapons[i];
}

// Without fog ranges every prop is fully visible.
f32 chrobjFogVisRangeRelated(PropRecord *, f32) { return 1.0f; }
