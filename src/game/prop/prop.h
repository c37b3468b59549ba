// Props and objects (stand-ins until their issues: the prop record's position
// and the calls the level module makes; no prop exists yet).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/setupfile.h"

struct Model;

#define PROP_TYPE_OBJ 1
// Longest walk of the active list (a damaged link ends it there).
#define PROP_ACTIVE_MAX 1024

// An entry of the prop pool (minimal: its type, position and floor tile, its
// object and its link in the active list).
typedef struct PropRecord {
    u8 type;
    u8 flags;
    u16 pad;
    coord3d pos;
    struct StandTile *stan;
    struct ObjectRecord *obj;  // the object behind the prop, or null
    u8 rooms[8];               // the rooms the prop is in, ended by 0xFF
    struct PropRecord *prev;   // the prop before it in the active list
    s16 timetoregen;           // ticks until a taken object comes back
    f32 zDepth;                // depth in front of the current view, negative behind it
} PropRecord;

// The last prop of the active list, walked through prev.
PropRecord *chrpropGetActiveTail(void);
// Removes the oldest deformed object (its collision vertices differ from its
// model's own), releasing its vertex-store block.
void objFreeOffscreenForVertices(void);
// The stand-in's active list: props appended at the tail, and emptied.
void propStandinActivate(PropRecord *prop);
void propStandinActiveClear(void);

// The fraction of fog visibility of a prop of a size.
f32 chrobjFogVisRangeRelated(PropRecord *prop, f32 size);

// A new weapon object of a model holding an item, or null when the pool is
// full (the stand-in keeps a small pool of its own).
ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item);
// Empties that pool (at every setup load).
void propStandinWeaponsReset(void);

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
// Flying explosion particles in the world.
s32 explosionGetParticleCount(void);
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
// Attaches a sound state as a positional sound at a position (a breaking
// window's).
struct SndState;
void chrobjSndCreatePostEventDefault(struct SndState *state, const coord3d *pos);
