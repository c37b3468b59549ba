// A player's bullet against objects: the shot test against an object's
// model (recording hits in the shot's list) and the object's response to a
// recorded hit (spark, sound, decal, damage, dropping what it carries,
// bouncing); and breaking a camera's lens.
#pragma once

#include "console/os.h"

struct PropRecord;
struct ObjectRecord;
struct ShotData;
struct BulletHit;

// An object the shot passes without a hit.
#define PROPFLAG2_SHOOTTHROUGH 0x00000004
// A hit on the object blocks the shot's farther hits.
#define PROPFLAG2_BLOCKSHOTS 0x00100000
// Immune to shots and to characters' fire.
#define PROPFLAG2_SHOTIMMUNE 0x00004000
// Runtime bit: the object is not shot-tested.
#define RUNTIMEBITFLAG_NOSHOTTEST 0x00001000

// The shot test against one object (and its children first).
void objTestShot(struct PropRecord *prop, struct ShotData *shot);
void objTestShotNodes(struct PropRecord *prop, struct ShotData *shot);
// A player's bullet struck an object.
void objHit(struct ShotData *shot, struct BulletHit *hit);
// Shatters a drawn camera's lens and hides it.
void objBreakCCTVGlass(struct ObjectRecord *obj);

// Shot damage multipliers of drone guns and cameras (1 at stage start).
extern float g_AutogunShotDamageMult, g_CctvShotDamageMult;
// Forgets the switches read once (tests).
void objshotTestResetSwitches(void);
