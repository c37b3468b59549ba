// What flight and damage ask of characters, smoke, bullet impacts and
// pickups until those are built. Each is weak (the real code
// replaces it) and records what it was given for tests.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/explosion.h"
#include "game/prop/pickup.h"

struct ChrRecord;
struct Model;
struct ModelNode;
struct StandTile;
struct ObjectRecord;
struct PropRecord;

// A character takes a shot or blow on a body part travelling along dir
// (unit, world space); true when it takes the hit.
s32 handles_shot_actors(struct ChrRecord *chr, s32 hitpart, const coord3d *dir, s32 item, s32 byPlayer);
// A character takes explosion damage from a point.
void chrlvExplosionDamage(struct ChrRecord *chr, const coord3d *from, f32 damage, s32 flag);
// A blood stain on a character's model near a point in the node's space.
void chrCreateBloodStain(struct Model *model, s32 hitpart, struct ModelNode *node, const coord3d *local);
// Clears the bullet impacts on an object (both passes, or the translucent
// pass only).
void explosionClearObjectImpacts(struct ObjectRecord *obj, s32 translucentOnly);

typedef struct EffectsStandinLog {
    s32 shots, explosionDamage, bloodStains, impactClears;
    s32 lastShotPart, lastShotItem, lastShotByPlayer;
    coord3d lastShotDir;
    f32 lastExplosionDamage;
    s32 acceptShots; // handles_shot_actors answers this (1 by default)
} EffectsStandinLog;
extern EffectsStandinLog g_EffectsStandinLog;
void effectsStandinsResetForTest(void);
