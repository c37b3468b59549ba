// Object damage and destruction: the damage counter and its staged levels,
// the destruction explosion, charring and crushing of the model's vertices,
// falling, glass, dropping what hangs on an object, a crate's ammunition
// boxes, the response to a player's bullet (bounce), and the ray test
// against an object's model.
#pragma once

#include "console/os.h"
#include "game/level/stanmath.h"
#include "game/model/gamemath.h"
#include "game/prop/prop.h"

struct Model;
struct ModelNode;

#define PROPFLAG_MAYFALL 0x00000001u
#define PROPFLAG_COLLIDES 0x00000100u
#define PROPFLAG_FORCEMORTAL 0x00010000u
#define PROPFLAG_INVINCIBLE 0x00020000u
#define PROPFLAG_BOUNCE_NONCOLLECTABLE 0x00200000u
#define PROPFLAG_NOBOUNCE_COLLECTABLE 0x00400000u
#define PROPFLAG_EXPLOSIONS_HURT_COLLECTABLE 0x00800000u
#define PROPFLAG_IGNORE_EXPLOSIONS 0x01000000u
#define PROPFLAG_CCTV_DISABLED 0x10000000u
#define PROPFLAG_AUTOGUN_DAMAGED 0x40000000u
#define PROPFLAG2_BOUNCE_DESTROYED 0x00000002u
#define PROPFLAG2_NOFALL 0x00000100u
#define PROPFLAG2_FALLWITHOUTROTATION 0x00000200u
#define PROPFLAG2_NEVERBOUNCE 0x00000400u
#define PROPFLAG2_REMOVE_WHEN_DESTROYED 0x00002000u
#define PROPFLAG2_IMMUNE_TO_GUNFIRE 0x00004000u
#define RUNTIMEBITFLAG_WRECKED 0x00001000u
#define RUNTIMEBITFLAG_DESTRUCTION_FALL 0x00010000u
#define RUNTIMEBITFLAG_HELD_FROM_SETUP 0x00080000u
// Header state: copy of the wrecked bit taken when regeneration is armed.
#define PROPSTATE_WRECK_COPY 0x10

// Kinds that may be picked up (key, magazine, collectable, hat, ammo, armour).
#define OBJ_COLLECTABLE_KINDS 0x320190u
#define OBJ_REGEN_TICKS 1200
#define OBJ_DAMAGE_SCALE 250.0f
#define EXPLOSIONTYPE_DEBRIS 16

#define DROPTYPE_NONE 0
#define DROPTYPE_DEFAULT 1
#define DROPTYPE_SURRENDER 2
#define DROPTYPE_THROWGRENADE 3
#define DROPTYPE_HAT 4


// A model's destruction: its explosion row and six deformation seeds (0: a
// random seed).
typedef struct ExplosionDetailsRecord {
    s16 TypeID;
    s16 Seed[6];
} ExplosionDetailsRecord;
#define OBJ_EXPLOSION_DETAILS_ROWS 341
extern const ExplosionDetailsRecord object_explosion_details[OBJ_EXPLOSION_DETAILS_ROWS];

// 0 intact, else (counter >> 2) + 1.
s32 objGetDestroyedLevel(const ObjectRecord *obj);
void objApplyDamage(ObjectRecord *obj, f32 damage, const coord3d *pos, s32 item, s32 player);
// Called first by every blast that reaches an object (null: nobody
// watches); tests watch what the explosions deal through it.
typedef void (*ObjBlastWatch)(PropRecord *prop, f32 damage, s32 item, s32 owner);
extern ObjBlastWatch g_ObjBlastWatch;
void maybe_detonate_object_and_its_children(PropRecord *prop, f32 damage, const coord3d *pos, s32 item, s32 owner);
void chrobjMaybeDetonateObjectIfFlags(ObjectRecord *obj, f32 damage, const coord3d *pos, s32 item, s32 owner);
void objExplode(ObjectRecord *obj, const coord3d *pos, s32 player);
void objDeform(ObjectRecord *obj, s32 level);
void objFall(ObjectRecord *obj, s32 player);
void objDestroySupportedObjects(PropRecord *prop, s32 player);
void objShatterGlass(ObjectRecord *obj);
void objBounce(ObjectRecord *obj, const coord3d *dir);
void propobjSetDropped(PropRecord *prop, s32 droptype);
void objDetach(PropRecord *prop);
s32 objDrop(PropRecord *prop);
void objDropRecursively(PropRecord *prop);
// The current player's remote mines go off.
void trigger_remote_mine_detonation(void);
// The QV_DMGDBG line for a damage call.
void portDmgDbg(ObjectRecord *obj, f32 damage, s32 item, const char *label);

// The ray (rayPos + t rayDir, world space) against the model's display lists
// from a node: 1 with the hit, the node's matrix index and node.
s32 propobjFindHit(struct Model *model, struct ModelNode *startNode, coord3d *rayPos, coord3d *rayDir,
                   HitThing *hit, s32 *dstmtxindex, struct ModelNode **dstnode);
// The nearest triangle of one or two display lists the segment meets (model
// space); vertices serve addresses below the program image.
s32 bgTestHitOnObj(const coord3d *rayPos, const coord3d *rayEnd, const coord3d *rayDir, Gfx *gdl, Gfx *gdl2,
                   Vertex *vertices, HitThing *hit);

// Tests: the QV_ switches are read again.
void objDamageResetForTest(void);
