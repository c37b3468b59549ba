// Props and objects (stand-ins until their issues: the prop record's position
// and the calls the level module makes; no prop exists yet).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

// An entry of the prop pool (minimal: its type, position and floor tile).
typedef struct PropRecord {
    u8 type;
    u8 flags;
    u16 pad;
    coord3d pos;
    struct StandTile *stan;
} PropRecord;

void something_with_stage_objectives(void);
void init_load_objpos_table(void);
void reinit_between_menus(void);
void init_sound_effects_registers(void);
// Reads the stage's setup file and creates its props, objects and characters.
void proplvreset2(s32 stage);
void alloc_explosion_smoke_casing_scorch_impact_buffers(void);
void init_ejected_cartridges(void);
void portVehicleCarryReset(void);
void cleanupObjectSounds(void);
void cleanupExplosions(void);
void cleanupAlarms(void);
void cleanupObjects(s32 stage);
void cleanupObjectives(void);
// Per tick.
void portSndPanTick(void);
void explosionUpdateFlyingParticles(void);
void chrpropTick(void);
// Per player view, in the render pass.
void propsTick(void);
void chraiUpdateOnscreenPropCount(void);
void chrpropUpdateAutoaimTarget(void);
void chraiCheckUseHeldItems(void);
// The current player's use action: 1 when nothing was within reach.
s32 jarn_interact_object(void);
void propsTickPlayer(void);
Gfx *weaponRenderTracers(Gfx *gdl);
Gfx *explosionRenderFlyingParticles(Gfx *gdl);
// The props of a room for a drawing pass (0 before the room's opaque list,
// 2 after it, 1 in the translucent pass); the scorch marks and the bullet
// impacts of the current view.
Gfx *chrpropsRenderPass(Gfx *gdl, s32 room, s32 pass);
Gfx *explosionRenderScorchBuffer(Gfx *gdl);
Gfx *explosionCallRenderBulletImpactOnProp(Gfx *gdl);
