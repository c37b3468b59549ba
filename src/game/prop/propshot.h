// The current player's shots: the items used from a hand on its firing
// tick, the hit-scan through the background's rooms and the on-screen props
// with its list of prop hits and the shoot-through rule, the effects where a
// shot ends, melee strikes, and the auto-aim target.
#pragma once

#include "console/os.h"
#include "game/level/stanmath.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ModelNode;
struct Model;
struct StandTile;

// The parts of a character a hit can name.
typedef enum HITTARGET {
    HIT_NULL_PART = 0,
    HIT_LEFT_FOOT = 1,
    HIT_LEFT_LEG = 2,
    HIT_LEFT_THIGH = 3,
    HIT_RIGHT_FOOT = 4,
    HIT_RIGHT_LEG = 5,
    HIT_RIGHT_THIGH = 6,
    HIT_PELVIS = 7,
    HIT_HEAD = 8,
    HIT_LEFT_HAND = 9,
    HIT_LEFT_ARM = 10,
    HIT_LEFT_SHOULDER = 11,
    HIT_RIGHT_HAND = 12,
    HIT_RIGHT_ARM = 13,
    HIT_RIGHT_SHOULDER = 14,
    HIT_CHEST = 15,
    HIT_GUN = 100,
    HIT_HAT = 110,
    HIT_GENERAL = 200,
    HIT_GENERALHALF = 201
} HITTARGET;

// One prop a shot hit (prop null: a free entry).
typedef struct BulletHit {
    f32 dist;  // depth of the hit in the view
    struct PropRecord *prop;
    s32 hitpart;
    struct ModelNode *node;
    HitThing hit;
    s32 room;
    struct ModelNode *node2;
    struct Model *model;
    s32 countsAsPenetration;  // the shot may pass through a limited number of these
} BulletHit;

#define SHOT_HITS_MAX 10
// The depth beyond which a new shot hits nothing yet.
#define SHOT_MAXDIST_START 4294967296.0f
// Effects stand this far before the point a shot ends at.
#define SHOT_EFFECT_BACKOFF 26.0f
// The watch laser's reach.
#define SHOT_WATCHLASER_REACH 300.0f
// Sound of a fist striking nothing.
#define SHOT_FIST_MISS_SOUND 105

typedef struct ShotData {
    coord3d viewOrigin, viewDir;  // the ray in camera space
    s32 weapon;
    coord3d gunpos, dir;  // the ray in world space
    f32 maxdist;
    BulletHit hits[SHOT_HITS_MAX];
} ShotData;

// Uses what both hands of the current player hold on their firing tick.
void chraiCheckUseHeldItems(void);
// Uses what the hand holds when its firing status is set.
void chraiCheckUseHeldItem(s32 hand);
// One hit-scan shot of the weapon in the hand.
void chraiDefaultWeaponFireHandler(s32 hand);
// Records a prop hit in the shot's list, keeping the shoot-through rule.
void chrpropAddBulletHit(ShotData *shot, struct PropRecord *prop, f32 dist, s32 hitpart, struct ModelNode *node,
                         const HitThing *hit, s32 room, struct ModelNode *node2, struct Model *model,
                         s32 countsAsPenetration, s32 blocksFurtherHits);
// A melee strike; 1 when nothing was struck.
s32 chraiFistAttackHandler(s32 hand, s32 item);
// Picks the current player's auto-aim target and feeds the aim holds.
void chrpropUpdateAutoaimTarget(void);
// -2 for an invalid target, up to 1 for one under the crosshair; screen is
// the point to aim at.
f32 chrpropScoreAutoAimTarget(struct PropRecord *target, const coord3d *aimpos, const f32 *xrange,
                              const f32 *yrange, coord2d *screen);
// Slab test of a room-box-space ray against the room's box; 0 for a room
// without geometry.
s32 chrpropRayIntersectsRoomBbox(s32 room, const coord3d *origin, const coord3d *dir);
// The surface kind (a row of the hit-type sound table) of a texture; the
// default row for -1 and numbers outside the table.
s32 shotSurfaceOfTexture(s32 texture);
// The first active object (from the tail) that stands at the pad.
struct ObjectRecord *scan_position_data_table_for_normal_object_at_preset(s32 pad);

// What a shot tests against characters and objects; the character code and
// the object shot test fill them in (tests may replace them).
typedef struct ShotPropTests {
    void (*testChr)(struct PropRecord *prop, ShotData *shot);
    void (*testObj)(struct PropRecord *prop, ShotData *shot);
    void (*hitChr)(ShotData *shot, BulletHit *hit);
    void (*hitObj)(ShotData *shot, BulletHit *hit);
} ShotPropTests;
// Null puts the standard ones back.
void propshotSetPropTests(const ShotPropTests *tests);

// A character's on-screen aim point and its model's extents (view space);
// 0 when it has none this frame (the character code's).
s32 chrGetOnscreenAimBounds(struct PropRecord *prop, coord3d *aim, f32 *xrange, f32 *yrange);
// Tests: the bounds the auto-aim reads in its place (null: the characters').
typedef s32 (*ShotAimBoundsFn)(struct PropRecord *prop, coord3d *aim, f32 *xrange, f32 *yrange);
void propshotSetAimBoundsForTest(ShotAimBoundsFn fn);

// The last shot resolved (tests and the benchmark).
extern ShotData g_LastShot;
// Forgets the switches read once (tests).
void propshotTestResetSwitches(void);
