// What the firing code calls in the damage code, the shot hits and the K42
// difficulty that is built elsewhere; weak stand-ins until those are merged.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct ChrRecord;
struct PropRecord;

// The gunfire sound of one hand (play: the call fired or skipped by cadence).
void chrlvPlayGunfireSound(struct ChrRecord *chr, s32 hand, s32 play);
// The body part a ray from a world point along a world direction hits on a
// character; g_PortStrayHitByModel says whether the model found it (1) or
// the height rule (0).
s32 portChrStrayHitPart(struct PropRecord *prop, const coord3d *from, const coord3d *dir);
extern s32 g_PortStrayHitByModel;
// The K42 accuracy and damage multipliers (1 outside that difficulty).
f32 get_k42_accuracy_mod(void);
f32 get_k42_damage_mod(void);
