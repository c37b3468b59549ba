// The records of a stage's setup file as the game reads them once the file is
// converted to this platform's byte order: the header, pads and bound pads,
// the waypoint graph, patrol paths, AI lists, and the propDefs stream whose
// object records are the objects themselves (their run-time fields are
// written in place).
//
// Every record is laid out at its file offsets; pointers are 32-bit, as in
// the file (the program is a 32-bit process).
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

#include <stddef.h>

struct PropRecord;
struct Model;
struct StandTile;
struct ChrRecord;

// The header: ten offsets from the file's start (0 = absent), which the
// loader turns into addresses.
typedef struct stagesetup {
    struct waypoint *pathwaypoints;
    struct waygroup *waypointgroups;
    s32 *intro;
    u32 *propDefs;
    struct PathRecord *patrolpaths;
    struct AIListRecord *ailists;
    struct PadRecord *pads;
    struct BoundPadRecord *boundpads;
    char **padnames;
    char **boundpadnames;
} stagesetup;
#define SETUP_HEADER_FIELDS 10

typedef struct PadRecord {
    coord3d pos;
    coord3d up;
    coord3d look;
    char *plink; // name of the pad's floor tile; 0 ends the table
    struct StandTile *stan;
} PadRecord;

// A bound pad's box in the pad's own frame: x along the side axis (up x
// look), y along up, z along look.
typedef struct bbox {
    f32 xmin, xmax, ymin, ymax, zmin, zmax;
} bbox;

typedef struct BoundPadRecord {
    coord3d pos;
    coord3d up;
    coord3d look;
    char *plink;
    struct StandTile *stan;
    struct bbox bbox;
} BoundPadRecord;

typedef struct waypoint {
    s32 padID; // negative ends the table
    s32 *neighbours;
    s32 groupNum;
    s32 dist;
} waypoint;

typedef struct waygroup {
    s32 *neighbours; // null ends the table
    s32 *waypoints;
    s32 dist;
} waygroup;

typedef struct PathRecord {
    s32 *waypoints; // null ends the table
    u8 ID;
    u8 isLoop;
    u16 len;
} PathRecord;

typedef struct AIListRecord {
    u8 *ailist; // null ends the table
    s32 ID;
} AIListRecord;

// The command that ends an AI list.
#define SETUP_AI_ENDLIST 4

// Pad numbers: below this a pad, from it on a bound pad.
#define SETUP_BOUNDPAD_BASE 10000

// ---- the propDefs stream ----

typedef enum PROPDEF_TYPE {
    PROPDEF_NOTHING = 0,
    PROPDEF_DOOR = 1,
    PROPDEF_DOOR_SCALE = 2,
    PROPDEF_PROP = 3,
    PROPDEF_KEY = 4,
    PROPDEF_ALARM = 5,
    PROPDEF_CCTV = 6,
    PROPDEF_MAGAZINE = 7,
    PROPDEF_COLLECTABLE = 8,
    PROPDEF_GUARD = 9,
    PROPDEF_MONITOR = 10,
    PROPDEF_MULTI_MONITOR = 11,
    PROPDEF_RACK = 12,
    PROPDEF_AUTOGUN = 13,
    PROPDEF_LINK = 14,
    PROPDEF_DEBRIS = 15,
    PROPDEF_UNK16 = 16,
    PROPDEF_HAT = 17,
    PROPDEF_GUARD_ATTRIBUTE = 18,
    PROPDEF_SWITCH = 19,
    PROPDEF_AMMO = 20,
    PROPDEF_ARMOUR = 21,
    PROPDEF_TAG = 22,
    PROPDEF_OBJECTIVE_START = 23,
    PROPDEF_OBJECTIVE_END = 24,
    PROPDEF_OBJECTIVE_DESTROY_OBJECT = 25,
    PROPDEF_OBJECTIVE_COMPLETE_CONDITION = 26,
    PROPDEF_OBJECTIVE_FAIL_CONDITION = 27,
    PROPDEF_OBJECTIVE_COLLECT_OBJECT = 28,
    PROPDEF_OBJECTIVE_DEPOSIT_OBJECT = 29,
    PROPDEF_OBJECTIVE_PHOTOGRAPH = 30,
    PROPDEF_OBJECTIVE_NULL = 31,
    PROPDEF_OBJECTIVE_ENTER_ROOM = 32,
    PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM = 33,
    PROPDEF_OBJECTIVE_COPY_ITEM = 34,
    PROPDEF_WATCH_MENU_OBJECTIVE_TEXT = 35,
    PROPDEF_GAS_RELEASING = 36,
    PROPDEF_RENAME = 37,
    PROPDEF_LOCK_DOOR = 38,
    PROPDEF_VEHICHLE = 39,
    PROPDEF_AIRCRAFT = 40,
    PROPDEF_UNK41 = 41,
    PROPDEF_GLASS = 42,
    PROPDEF_SAFE = 43,
    PROPDEF_SAFE_ITEM = 44,
    PROPDEF_TANK = 45,
    PROPDEF_CAMERAPOS = 46,
    PROPDEF_TINTED_GLASS = 47,
    PROPDEF_END = 48,
} PROPDEF_TYPE;

// A 16.16 fixed-point value of the file that the loader or the creation
// turns into a float in place.
typedef union SetupFixed {
    s32 fixed;
    f32 f;
} SetupFixed;

typedef struct PropDefHeaderRecord {
    u16 extrascale; // 1/256ths
    u8 state;
    u8 type;
} PropDefHeaderRecord;

// Object state bits (the header's state).
#define PROPSTATE_DAMAGED 0x01
#define PROPSTATE_RESPAWN 0x04
#define PROPSTATE_EXT_COLISION_BLOCK 0x08
#define PROPSTATE_ACTIVATED 0x40
#define PROPSTATE_DESTROYED 0x80

// flags bits the loader and the creation read.
#define PROPFLAG_HANGING 0x00000002
#define PROPFLAG_FIT_UNIFORM 0x00000010
#define PROPFLAG_FIT_X 0x00000020
#define PROPFLAG_FIT_Y 0x00000040
#define PROPFLAG_FIT_Z 0x00000080
#define PROPFLAG_ASSIGNEDTOCHR 0x00004000
#define PROPFLAG_INSIDEANOTHEROBJ 0x00008000
#define PROPFLAG_UNCOLLECTABLE 0x00100000
#define PROPFLAG_PORTAL 0x10000000 // door: bound to its portal; tinted glass: owns one
#define PROPFLAG_DOOR_ROOMS 0x40000000
#define PROPFLAG_MONITOR_RENDERPOSTBG 0x40000000
// flags2 bits.
#define PROPFLAG2_OWNPADPOS 0x00000001
#define PROPFLAG2_SKIP_DIFF0 0x00000010 // << difficulty
#define PROPFLAG2_LINKEDTOSAFE 0x00000400
#define PROPFLAG2_TILEROOMONLY 0x00020000
// runtime_bitflags bits set at load and creation.
#define RUNTIMEBITFLAG_SWITCH 0x00000001
#define RUNTIMEBITFLAG_TAGGED 0x00000010
#define RUNTIMEBITFLAG_EMBEDDED_MONITOR 0x00000040
#define RUNTIMEBITFLAG_TEXTOVERRIDE 0x00000400
#define RUNTIMEBITFLAG_PADLOCKED 0x00002000
#define RUNTIMEBITFLAG_INSIDE 0x00080000

typedef struct ObjectRecord {
    PropDefHeaderRecord hdr;
    s16 obj; // model number
    s16 pad;
    u32 flags;
    u32 flags2;
    struct PropRecord *prop;
    struct Model *model;
    f32 mtx[16];
    coord3d runtime_pos;
    u32 runtime_bitflags;
    void *ptr_allocated_collisiondata_block;
    void *projectile;
    f32 maxdamage;
    SetupFixed damage; // health: 16.16 in the file, a float once created
    u8 shadecol[4];
    u8 nextcol[4];
} ObjectRecord;

typedef struct GlobalDoorScaleRecord {
    PropDefHeaderRecord hdr;
    s32 Scale; // 16.16
} GlobalDoorScaleRecord;

typedef struct DoorRecord {
    ObjectRecord base;
    s32 linkedDoorOffset;
    SetupFixed maxFrac, perimFrac, accel, decel, maxSpeed;
    u16 doorFlags;
    u16 doorType;
    u32 keyflags;
    u32 autoCloseFrames;
    u32 doorOpenSound;
    f32 frac;
    f32 scratch1, scratch2;
    f32 openPosition;
    f32 speed;
    s8 openstate;
    s8 scratch3;
    s16 calculatedopacity;
    s32 TintDist;
    s16 CullDist;
    s8 soundType;
    s8 fadeTime60;
    struct DoorRecord *linkedDoor;
    void *vertices;
    u8 bbox[28];
    s32 openedTime;
    s32 portalNumber;
    void *openSoundState;
    void *closeSoundState;
    s32 lastcalc60;
} DoorRecord;

typedef struct KeyRecord {
    ObjectRecord base;
    u32 keyflags;
} KeyRecord;

typedef struct WeaponObjRecord {
    ObjectRecord base;
    s8 weaponnum;
    s8 LinkedWeaponType;
    s16 timer;
    struct WeaponObjRecord *dualweapon;
} WeaponObjRecord;

typedef struct GuardRecord {
    PropDefHeaderRecord hdr;
    u16 chrnum;
    u16 PadID;
    u16 BodyID;
    u16 AIListID;
    u16 Preset;
    u16 chrpreset1;
    u16 health;
    u16 ReactionTime;
    u16 bitflags;
    s16 HeadID;
    struct ChrRecord *Data;
} GuardRecord;

typedef struct MonitorObjRecord {
    ObjectRecord base;
    u8 monitor[116];
    s32 OwnerOffset;
    s32 OwnerPart;
    s32 ImageNum;
} MonitorObjRecord;

typedef struct MultiMonitorObjRecord {
    ObjectRecord base;
    u8 monitors[4][116];
    u8 ImageNums[4];
} MultiMonitorObjRecord;

typedef struct AmmoCrateSlot {
    u16 modelnum;
    u16 quantity;
} AmmoCrateSlot;

#define AMMO_CRATE_SLOTS 13
typedef struct MultiAmmoCrateRecord {
    ObjectRecord base;
    AmmoCrateSlot slots[AMMO_CRATE_SLOTS]; // slot n holds ammo type n + 1
} MultiAmmoCrateRecord;

typedef struct BodyArmourRecord {
    ObjectRecord base;
    SetupFixed initialamount;
    f32 amount;
} BodyArmourRecord;

typedef struct TagObjectRecord {
    PropDefHeaderRecord hdr;
    u16 ID;
    s16 OffsetToObj;
    struct TagObjectRecord *NextTag;
    ObjectRecord *TaggedObject;
} TagObjectRecord;

// Switches (and, without next, dual-weapon links): the relative indices are
// replaced by the props at load.
typedef struct LinkRecord {
    PropDefHeaderRecord hdr;
    union {
        s32 Index1;
        struct PropRecord *first;
    };
    union {
        s32 Index2;
        struct PropRecord *second;
    };
    struct LinkRecord *next;
} LinkRecord;

typedef struct GuardAttributeRecord {
    PropDefHeaderRecord hdr;
    s32 chrnum;
    s16 unk08;
    s8 unk0a;
    s8 GrenadeProb;
} GuardAttributeRecord;

typedef struct RenameObjectRecord {
    PropDefHeaderRecord hdr;
    union {
        s32 TagID;
        ObjectRecord *obj;
    };
    s32 text[7];
    ObjectRecord *renobj;
} RenameObjectRecord;

typedef struct LockDoorRecord {
    PropDefHeaderRecord hdr;
    union {
        s32 Index1;
        DoorRecord *door;
    };
    union {
        s32 Index2;
        ObjectRecord *lock;
    };
    struct LockDoorRecord *next;
} LockDoorRecord;

typedef struct VehichleRecord {
    ObjectRecord base;
    union {
        s32 id;
        u8 *list;
    } ailist;
    u16 aioffset;
    s16 aireturnlist;
    f32 speed, wheelxrot, wheelyrot, speedaim, speedtime60, turnrot60, roty;
    void *path;
    s32 nextstep;
    void *Sound;
} VehichleRecord;

typedef struct AircraftRecord {
    ObjectRecord base;
    union {
        s32 id;
        u8 *list;
    } ailist;
    u16 aioffset;
    s16 aireturnlist;
    f32 rotoryrot, rotaryspeed, rotaryspeedaim, rotaryspeedtime, speed, speedaim, speedtime60, yrot;
    s32 nextstep;
    void *path;
    void *Sound;
} AircraftRecord;

typedef struct SafeObjectRecord {
    PropDefHeaderRecord hdr;
    union {
        s32 Index1;
        ObjectRecord *item;
    };
    union {
        s32 Index2;
        ObjectRecord *safe;
    };
    union {
        s32 Index3;
        DoorRecord *door;
    };
    struct SafeObjectRecord *next;
} SafeObjectRecord;

typedef struct CutsceneRecord {
    PropDefHeaderRecord hdr;
    SetupFixed pos[3];      // hundredths of a unit in the file
    SetupFixed theta, verta; // 16.16 in the file
    s32 pad;
} CutsceneRecord;

typedef struct TintedGlassRecord {
    ObjectRecord base;
    s32 TintDist;
    s32 CullDist;
    s32 calculatedopacity;
    s32 portalnum;
    SetupFixed opacity;
} TintedGlassRecord;

// Objective records.
typedef struct objective_entry {
    PropDefHeaderRecord hdr;
    u32 menu;
    u16 reserved;
    u16 text;
    u16 unk0c;
    u8 flags;
    s8 difficulty;
} objective_entry;

typedef struct criteria_picture {
    PropDefHeaderRecord hdr;
    u32 tag_id;
    u32 flag;
    struct criteria_picture *next;
} criteria_picture;

typedef struct criteria_roomentered {
    PropDefHeaderRecord hdr;
    s32 pad;
    u32 status;
    struct criteria_roomentered *next;
} criteria_roomentered;

typedef struct criteria_deposit {
    PropDefHeaderRecord hdr;
    s32 weaponnum;
    s32 padid;
    u32 flag;
    struct criteria_deposit *next;
} criteria_deposit;

typedef struct watchMenuObjectiveText {
    PropDefHeaderRecord hdr;
    u32 menu;
    u16 reserved;
    u16 text;
    struct watchMenuObjectiveText *nextentry;
} watchMenuObjectiveText;

static_assert(sizeof(void *) == 4, "setup records hold 32-bit pointers");
static_assert(sizeof(stagesetup) == 40, "setup header");
static_assert(sizeof(PadRecord) == 44 && sizeof(BoundPadRecord) == 68, "pads");
static_assert(sizeof(waypoint) == 16 && sizeof(waygroup) == 12 && sizeof(PathRecord) == 8, "graph");
static_assert(sizeof(ObjectRecord) == 128 && offsetof(ObjectRecord, damage) == 116, "object record");
static_assert(offsetof(ObjectRecord, runtime_pos) == 88 && offsetof(ObjectRecord, runtime_bitflags) == 100, "object");
static_assert(sizeof(DoorRecord) == 256 && offsetof(DoorRecord, portalNumber) == 240, "door record");
static_assert(offsetof(DoorRecord, TintDist) == 192 && offsetof(DoorRecord, bbox) == 208, "door record");
static_assert(sizeof(GuardRecord) == 28 && sizeof(TagObjectRecord) == 16 && sizeof(LinkRecord) == 16, "records");
static_assert(offsetof(MonitorObjRecord, OwnerOffset) == 244 && offsetof(MultiMonitorObjRecord, ImageNums) == 592,
              "monitors");
static_assert(sizeof(MultiAmmoCrateRecord) == 180 && sizeof(RenameObjectRecord) == 40, "records");
static_assert(sizeof(VehichleRecord) == 176 && sizeof(AircraftRecord) == 180, "vehicles");
static_assert(sizeof(SafeObjectRecord) == 20 && sizeof(CutsceneRecord) == 28, "records");
static_assert(offsetof(TintedGlassRecord, opacity) == 144 && sizeof(TintedGlassRecord) == 148, "tinted glass");
static_assert(sizeof(objective_entry) == 16 && sizeof(criteria_deposit) == 20, "objectives");
