// The small effect pools that outlive what made them: debris particles thrown
// by explosions, scorch marks on the floor (one player only) and bullet-impact
// decals on walls and on props' models; and the ejected casings' models. Each
// pool is a ring that overwrites its oldest entry.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/vertex.h"

struct PropRecord;
struct Model;

#define PARTICLES_MAX 200
// Stages whose debris pool is halved.
#define PARTICLES_SMALL_STAGE_A 29
#define PARTICLES_SMALL_STAGE_B 30
#define SCORCH_POOL_SIZE 20
#define IMPACT_POOL_SIZE 100
#define IMPACT_TYPES 20
// Decals that fade out ahead of the write index.
#define IMPACT_FADING 10
// The paint-ball cheat's decal row.
#define IMPACT_PAINTBALL 16
// Prop decals lie in a model part's space; their room is this.
#define IMPACT_ROOM_PROP 1
// Object header state bit: the prop has decals in the translucent pass
// (PROPSTATE_DAMAGED is the opaque pass's).
#define PROPSTATE_XLU_DECALS 0x02

typedef struct FlyingParticles {
    s32 unk00; // 0 free, else age in ticks from 1
    coord3d position, rotation, position_drift, rotation_drift;
    Vertex vertex_list[4];
} FlyingParticles;

typedef struct Scorch {
    s16 roomid; // -1 free
    u8 unk02;
    s8 unk03;
    coord3d pos; // room space
    f32 explosion_size;
    struct Model *model;
    Vertex vertex_list[4];
} Scorch;

typedef struct BulletImpact {
    s16 room;        // -1 free; the room of a wall decal, IMPACT_ROOM_PROP on a prop
    s16 impact_type; // the row drawn
    u32 unk04;
    Vertex vertex_list[4];
    struct PropRecord *prop; // null for wall decals
    s8 model_render_pos_index;
    s8 room_clear_flag; // 1: on a breakable glass part
    s16 unk4E;          // the requested row: selects the pass
} BulletImpact;

typedef struct s_impacttype {
    f32 width, height;
    u8 apptype; // 0 dark grey, 1 light grey, 2 paint
    u8 unk1, unk2;
} s_impacttype;

extern const s_impacttype g_ImpactTypes[IMPACT_TYPES];
extern FlyingParticles g_FlyingParticlesBuffer[PARTICLES_MAX];
extern s32 max_particles, g_NumParticleEntries;
extern Scorch g_ScorchBuffer[SCORCH_POOL_SIZE];
extern s32 g_ScorchPoolSize, g_NumScorchEntries;
extern BulletImpact g_BulletImpactBuffer[IMPACT_POOL_SIZE];
extern s32 g_NumImpactEntries;

// Stage load: pool sizes by players and stage, all entries free.
void effectsPoolsReset(void);

void explosionInitFlyingParticles(const coord3d *pos, f32 scatter, f32 hvel, f32 vvel, f32 size);
// Particles alive now.
s32 explosionGetParticleCount(void);
void explosionScorchTick(coord3d *pos, f32 size, s32 room);
void explosionCreateBulletImpact(const coord3d *pos, const coord3d *normal, s16 impact_type, s16 room,
                                 struct PropRecord *prop, s8 model_render_pos_index, s8 room_clear_flag);
Gfx *explosionRenderBulletImpactOnProp(Gfx *gdl, struct PropRecord *prop, s32 pass);
void explosionClearBulletImpactRoomByFlag(struct PropRecord *prop, s32 flag);
void explosionClearBulletImpactRoom(struct PropRecord *prop);
void explosionSetBulletImpactAlpha(s32 index);
// Nearest integer, halves away from zero.
s32 explosionRoundFloat(f32 v);
// A vertex coordinate: truncated, held to the 16-bit range (NaN gives 0), so
// that a far or broken position cannot overflow the conversion.
s16 effectsCoordS16(f32 v);
// A row's pass: 1 translucent, 0 opaque.
s32 explosionImpactPass(s32 type);
// A uniform number in 0..1 from the game's generator.
f32 effectsRandomFloat(void);

// At stage load init_ejected_cartridges (prop.h) empties the casing slots,
// the landing sound's slot and the impact-sound slots, and loads the casing
// models ("GcartridgeZ", "GcartblueZ", "GcartshellZ", "GcartrifleZ") into
// g_CasingHeaders; a name the image lacks stays an empty model.
// A casing model by its CASING_MODEL_ number; null when it did not load.
struct ModelFileHeader;
struct ModelFileHeader *ejectedCartridgeHeader(s32 kind);
// The one sound slot of a case's landing sound (the casings' tick plays it).
struct ALSoundState;
extern struct ALSoundState *g_CasingSfxState;
