// The player's shots against characters: whether and where a shot hits a
// character, what the nearest hit does (tracers, impact sound, puffs, the
// damage, a dropped explosive, decals on guns and hats, a blood stain painted
// into a private copy of the model's vertices), the part a guard's stray
// shot hits, and dropping what a character carries.
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/model/gamemath.h"
#include "game/prop/propshot.h"

struct Model;
struct ModelNode;

// Puffs stand this far before the hit (entry) and beyond it (exit).
#define CHR_PUFF_OFFSET 42.0f
// Blood strength: a draw mod 50 above a base by part.
#define CHR_STAIN_SPREAD 50
#define CHR_STAIN_HEAD 120
#define CHR_STAIN_CHEST 70
#define CHR_STAIN_OTHER 20
// Paintball colours: no channel below this.
#define CHR_PAINT_MIN 50

// The blood colour of every character model (chrtick.h) is gBloodColour.
// 1 when the last stray-hit query found its part on the model, 0 when it
// fell back to the height rule.
extern s32 g_PortStrayHitByModel;

void chrTestHit(struct PropRecord *prop, ShotData *shot);
void chrHandleBulletHit(ShotData *shot, BulletHit *hit);
// Puffs of a hit: hitvec is the hit in camera space, front the entry point
// (world space).
void chrCreateHitPuffs(struct PropRecord *prop, s32 hitpart, const coord3d *hitvec, const coord3d *front);
// A stain at the collision vertex nearest localpos (the node's space).
void chrCreateBloodStain(struct Model *model, s32 hitpart, struct ModelNode *node, const coord3d *localpos);
// The same in a random colour while the random-blood setting is on.
void chrCreateBloodStainRandom(struct Model *model, s32 hitpart, struct ModelNode *node, const coord3d *localpos);
// The part a ray from a world point along a world direction hits.
s32 portChrStrayHitPart(struct PropRecord *prop, const coord3d *from, const coord3d *dir);
// The same for callers that hold writable vectors.
s32 portChrStrayHitPart(struct PropRecord *prop, coord3d *from, coord3d *dir);
// Marks every carried item but the hat and the held weapons dropped.
void chrDropItems(ChrRecord *chr);

// Test seam: observes each stain asked for (null: none).
typedef void (*ChrStainWatch)(struct Model *model, s32 hitpart, struct ModelNode *node, const coord3d *localpos);
extern ChrStainWatch g_ChrStainWatch;
// Tests: the hits characters are given and the stains they get, logged
// while watched (the hits are then taken or refused as acceptShots says,
// never applied), so the code that delivers them is tested alone.
typedef struct ChrHitLog {
    s32 shots, bloodStains;
    s32 lastShotPart, lastShotItem, lastShotByPlayer;
    coord3d lastShotDir;
    s32 acceptShots; // what a hit answers while watched (1 by default)
} ChrHitLog;
extern ChrHitLog g_ChrHitLog;
void chrHitLogResetForTest(void);
// Sends the characters' hits to the log and counts their stains (1), or
// gives them back to the damage and stain code (0).
void chrHitLogWatchForTest(s32 on);
// Forgets that a broken blood chain was reported (tests).
void chrShotHitResetReports(void);
// Broken blood chains reported since the last reset.
extern s32 g_ChrBloodChainReports;
