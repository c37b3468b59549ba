// Props and objects (stand-ins: no setup is read, so no prop, object or
// effect exists; each call is noted for the level module's tests).
#include "game/prop/prop.h"

#include "deb.h"

void something_with_stage_objectives(void) { debStandinNote("something_with_stage_objectives"); }
void init_load_objpos_table(void) { debStandinNote("init_load_objpos_table"); }
void reinit_between_menus(void) { debStandinNote("reinit_between_menus"); }
void init_sound_effects_registers(void) { debStandinNote("init_sound_effects_registers"); }
void proplvreset2(s32) { debStandinNote("proplvreset2"); }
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
