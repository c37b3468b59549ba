// The motion record of an object in flight and the record of an object stuck
// into another prop's model, their two fixed pools, the shared record of what
// a projectile's ray struck, the ray tests against props and the sticky move
// a launched object makes each frame.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ObjectRecord;
struct ALSoundState;

#define PROJECTILEFLAG_AIRBORNE 0x1
#define PROJECTILEFLAG_BOUNCEMIN 0x2 // the first floor bounce keeps a minimum speed
#define PROJECTILEFLAG_STICKY 0x4
// The object lost its floor tile: it stops at the first contact.
#define PROJECTILEFLAG_NOFLOOR 0x8
#define PROJECTILEFLAG_POWERED 0x10
#define PROJECTILEFLAG_RISING 0x20
#define PROJECTILEFLAG_THROWN 0x40
#define PROJECTILEFLAG_LAUNCHING 0x80
#define PROJECTILEFLAG_LAUNCHMOVE 0x100
#define PROJECTILEFLAG_NOSPIN 0x200
#define PROJECTILEFLAG_FALLING 0x400
#define PROJECTILEFLAG_NOTIMELIMIT 0x4000
// The projectile keeps the object's room list (unkCC).
#define PROJECTILEFLAG_INROOM 0x8000
#define PROJECTILEFLAG_LIGHTWEIGHT 0x40000000
#define PROJECTILEFLAG_FREE 0x80000000u

typedef struct Projectile {
    u32 flags;
    coord3d speed; // units per tick
    coord3d unk10; // acceleration
    f32 unk1C;
    Mtxf mtx; // spin per tick
    f32 unk60, unk64;
    f32 unk68[4], unk78[4];
    struct PropRecord *ownerprop;
    f32 unk8C; // restitution
    u32 unk90; // contacts so far
    f32 unk94;
    struct ALSoundState *sounds[2]; // engine, knife whoosh
    u32 lastSfxTimer;           // g_GlobalTimer of the last whoosh
    u32 soundSlot;              // slot of the next whoosh
    u32 unkA8, unkAC;
    f32 unkB0, unkB4;
    s32 droptype;
    s32 refreshrate;
    f32 unkC0, unkC4, unkC8;
    u8 unkCC[8]; // the object's rooms, ended by 255
    f32 unkd4, unkD8, unkDC;
    u32 age;
    struct ObjectRecord *obj;
    s32 unkE8;
} Projectile;

typedef struct Embedment {
    s32 flags; // bit 0: free
    Mtxf matrix;
    Projectile *projectile;
} Embedment;

#define PROJECTILES_MAX 20
#define EMBEDMENTS_MAX 40
#define EMBEDMENTFLAG_FREE 0x1
// The props of the segment's rooms: the rooms along it (at most 20) and the
// rooms visible this frame (at most 100).
#define PROJECTILE_SEGMENT_ROOMS 20
#define PROJECTILE_VISIBLE_ROOMS 100
// A wall hit is pulled back along the move by this much.
#define PROJECTILE_WALL_PULLBACK 0.1f
// What the sticky move collides with: objects, doors, players, characters and
// path blockers.
#define PROJECTILE_CDTYPES 31
// An object's runtime bit: projectiles pass it by.
#define RUNTIMEBITFLAG_NOPROJECTILEHIT 0x00000008
#ifndef PROPFLAG2_THROWTHROUGH
#define PROPFLAG2_THROWTHROUGH 0x00000008
#endif

extern Projectile g_Projectiles[PROJECTILES_MAX];
extern Embedment g_Embedments[EMBEDMENTS_MAX];

// What the last projectile ray struck.
extern struct PropRecord *g_ProjectileHitProp;
extern s32 bodypartshot; // -1 an object's model, 0 a prop's polygon, else a body part
extern struct Model *g_CurrentProjectileModel;
extern struct ModelNode *g_CurrentProjectileNode;
extern coord3d g_ProjectileHitDir, g_ProjectileHitViewDir;

// Every slot free (stage load).
void projectilesReset(void);
Projectile *projectileAllocate(void);
void projectileReset(Projectile *p);
void projectileFree(Projectile *p);
void objFreeEmbedmentOrProjectile(struct PropRecord *prop);
void projectileSetSticky(struct PropRecord *prop);
Embedment *embedmentAllocate(void);
void embedmentFree(Embedment *e);
// The pools' free slots: at a stage's end, once every object has gone, each
// slot is free unless a release was missed.
s32 projectilesFreeCount(void);
s32 embedmentsFreeCount(void);

// 0 blocked, 1 moved (or nothing to do), 2 stuck.
s32 objMoveWithProjectile(struct ObjectRecord *obj, const coord3d *target, coord3d *hitpos, coord3d *normal,
                          s32 stick, s32 clearpath);
s32 handles_projectile_motion(struct ObjectRecord *obj, const coord3d *target, coord3d *hitpos,
                              coord3d *normal, s32 stick, s32 clearpath);
// The nearest prop on the segment in the rooms (ended by a negative value),
// ignoring one: 1 with the hit point and normal.
s32 projectileFindCollidingProp(struct PropRecord *ignore, const coord3d *start, const coord3d *end,
                                u32 types, coord3d *hitpos, coord3d *normal, const s32 *rooms);
s32 projectileTestPropBoundingSphere(const coord3d *origin, const coord3d *dir, const coord3d *centre,
                                     f32 radius);

// Test seam: the room-geometry hit test (null: the background's own).
typedef bool (*ProjectileBgHitFunc)(const coord3d *from, const coord3d *to, s32 room, struct HitThing *hit);
void projectileSetBgHitForTest(ProjectileBgHitFunc fn);
