// What flight and damage ask of smoke and pickups until
// those are built. Each is weak (the real code replaces it) and records what
// it was given for tests; tests may also watch the hits and stains that
// characters are given.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/explosion.h"
#include "game/prop/pickup.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chrshothit.h"

struct ChrRecord;
struct Model;
struct ModelNode;
struct StandTile;
struct ObjectRecord;
struct PropRecord;

typedef struct EffectsStandinLog {
    s32 shots, explosionDamage, bloodStains;
    s32 lastShotPart, lastShotItem, lastShotByPlayer;
    coord3d lastShotDir;
    f32 lastExplosionDamage;
    s32 acceptShots; // handles_shot_actors answers this (1 by default)
} EffectsStandinLog;
extern EffectsStandinLog g_EffectsStandinLog;
void effectsStandinsResetForTest(void);
// Sends the characters' hits to the log and counts their stains (1), or
// gives them back to the damage and stain code (0).
void effectsStandinsWatchChrs(s32 on);
