// The motion record of an object in flight and the record of an object stuck
// into another prop's model. Only the records so far: the room lists and the
// knife whoosh read them; the pools and the flight come with projectile
// motion.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ObjectRecord;
struct SndState;

#define PROJECTILEFLAG_AIRBORNE 0x1
#define PROJECTILEFLAG_STICKY 0x4
#define PROJECTILEFLAG_POWERED 0x10
#define PROJECTILEFLAG_LAUNCHING 0x80
#define PROJECTILEFLAG_FALLING 0x400
#define PROJECTILEFLAG_NOTIMELIMIT 0x4000
// The projectile keeps the object's room list (unkCC).
#define PROJECTILEFLAG_INROOM 0x8000
#define PROJECTILEFLAG_LIGHTWEIGHT 0x40000000
#define PROJECTILEFLAG_FREE 0x80000000u

typedef struct Projectile {
    u32 flags;
    coord3d speed;   // units per tick
    coord3d unk10;   // acceleration
    f32 unk1C;
    Mtxf mtx;        // spin per tick
    f32 unk60, unk64;
    f32 unk68[4], unk78[4];
    struct PropRecord *ownerprop;
    f32 unk8C;       // restitution
    u32 unk90;       // contacts so far
    f32 unk94;
    struct SndState *sounds[2];  // engine, knife whoosh
    u32 lastSfxTimer;            // g_GlobalTimer of the last whoosh
    u32 soundSlot;               // slot of the next whoosh
    u32 unkA8, unkAC;
    f32 unkB0, unkB4;
    s32 droptype;
    s32 refreshrate;
    f32 unkC0, unkC4, unkC8;
    u8 unkCC[8];     // the object's rooms, ended by 255
    f32 unkd4, unkD8, unkDC;
    u32 age;
    struct ObjectRecord *obj;
    s32 unkE8;
} Projectile;

typedef struct Embedment {
    s32 flags;  // bit 0: free
    Mtxf matrix;
    Projectile *projectile;
} Embedment;
