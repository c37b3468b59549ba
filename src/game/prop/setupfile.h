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
#include "game/prop/prop.h"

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
    const char *plink;      // name of the pad's floor tile; 0 ends the table
    struct StandTile *stan; // filled at load
} PadRecord;

// A pad with a box in its own frame: x along the side axis (up x look), y
// along up, z along look.
typedef struct BoundPadRecord {
    PadRecord pad;
    f32 xmin, xmax, ymin, ymax, zmin, zmax;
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

#define PROPDEF_NOTHING 0
#define PROPDEF_DOOR 1
#define PROPDEF_DOOR_SCALE 2
#define PROPDEF_PROP 3
#define PROPDEF_KEY 4
#define PROPDEF_ALARM 5
#define PROPDEF_CCTV 6
#define PROPDEF_MAGAZINE 7
#define PROPDEF_COLLECTABLE 8
#define PROPDEF_GUARD 9
#define PROPDEF_MONITOR 10
#define PROPDEF_MULTI_MONITOR 11
#define PROPDEF_RACK 12
#define PROPDEF_AUTOGUN 13
#define PROPDEF_LINK 14
#define PROPDEF_DEBRIS 15
#define PROPDEF_UNK16 16
#define PROPDEF_HAT 17
#define PROPDEF_GUARD_ATTRIBUTE 18
#define PROPDEF_SWITCH 19
#define PROPDEF_AMMO 20
#define PROPDEF_ARMOUR 21
#define PROPDEF_TAG 22
#define PROPDEF_OBJECTIVE_START 23
#define PROPDEF_OBJECTIVE_END 24
#define PROPDEF_OBJECTIVE_DESTROY_OBJECT 25
#define PROPDEF_OBJECTIVE_COMPLETE_CONDITION 26
#define PROPDEF_OBJECTIVE_FAIL_CONDITION 27
#define PROPDEF_OBJECTIVE_COLLECT_OBJECT 28
#define PROPDEF_OBJECTIVE_DEPOSIT_OBJECT 29
#define PROPDEF_OBJECTIVE_PHOTOGRAPH 30
#define PROPDEF_OBJECTIVE_NULL 31
#define PROPDEF_OBJECTIVE_ENTER_ROOM 32
#define PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM 33
#define PROPDEF_OBJECTIVE_COPY_ITEM 34
#define PROPDEF_WATCH_MENU_OBJECTIVE_TEXT 35
#define PROPDEF_GAS_RELEASING 36
#define PROPDEF_RENAME 37
#define PROPDEF_LOCK_DOOR 38
#define PROPDEF_VEHICHLE 39
#define PROPDEF_AIRCRAFT 40
#define PROPDEF_UNK41 41
#define PROPDEF_GLASS 42
#define PROPDEF_SAFE 43
#define PROPDEF_SAFE_ITEM 44
#define PROPDEF_TANK 45
#define PROPDEF_CAMERAPOS 46
#define PROPDEF_TINTED_GLASS 47
#define PROPDEF_END 48

// A 16.16 fixed-point value of the file that the loader or the creation
// turns into a float in place.
typedef union SetupFixed {
    s32 fixed;
    f32 f;
} SetupFixed;

// flags bits the loader and the creation read.
#define PROPFLAG_HANGING 0x00000002
#define PROPFLAG_FIT_UNIFORM 0x00000010
#define PROPFLAG_FIT_X 0x00000020
#define PROPFLAG_FIT_Y 0x00000040
#define PROPFLAG_FIT_Z 0x00000080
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
#define RUNTIMEBITFLAG_TEXTOVERRIDE 0x00000400
#define RUNTIMEBITFLAG_PADLOCKED 0x00002000
#define RUNTIMEBITFLAG_INSIDE 0x00080000

typedef struct GlobalDoorScaleRecord {
    PropDefHeaderRecord hdr;
    s32 Scale; // 16.16
} GlobalDoorScaleRecord;

typedef struct KeyRecord {
    ObjectRecord base;
    u32 keyflags;
} KeyRecord;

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

// A security camera: its look pad, the head's rest orientation, sweep
// angles (16.16 fractions of a turn in the file, radians once converted)
// and its timers.
typedef struct CCTVRecord {
    ObjectRecord base;
    s32 lookpad;
    Mtxf unk84;    // the head's rest orientation
    f32 unkC4;     // added to the head yaw: where the lens faces
    f32 unkC8;     // current head yaw
    SetupFixed unkCC; // upper sweep limit
    SetupFixed unkD0; // lower sweep limit
    s32 unkD4;
    f32 unkD8;        // current sweep speed
    SetupFixed unkDC; // maximum sweep speed
    s32 timer;
    s32 convert_to_f32; // the angles were converted (a second load leaves them)
    f32 unkE8;          // view range
} CCTVRecord;

// An autogun's tracer.
typedef struct AutogunBeam {
    s8 age; // 255 (-1) idle
    s8 weaponnum;
    s16 pad;
    coord3d from, dir;
    f32 maxdist, speed, mindist, dist;
    u32 spare;
} AutogunBeam;

// An autogun: its first aim pad, yaw limits, turn speed and range (16.16 in
// the file), and its run-time aim, barrel and fire state.
typedef struct AutogunRecord {
    ObjectRecord base;
    s32 padID;
    f32 rot_related;     // centre yaw
    SetupFixed unk88, unk8C; // yaw limits
    f32 unk90, unk94, unk98, unk9C, unkA0; // yaw, yaw speed, rest pitch, pitch, pitch speed
    SetupFixed speed, aimdist;
    s32 unkAC;
    f32 unkB0, unkB4;
    s32 unkB8, unkBC, unkC0; // last seen, last on target, next shot sound; -1 never
    void *unkC4, *unkC8;     // shot sounds
    AutogunBeam *beam;
    s32 is_active;
    f32 unkD4;
} AutogunRecord;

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
// A magazine or ammunition box lying in the world: the word after the
// object is its ammo type.
typedef struct AmmoCrateRecord {
    ObjectRecord base;
    s32 ammoType;
} AmmoCrateRecord;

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

// A vehicle's or aircraft's AI list: its id in the file, the list once
// loaded; where it runs and where it returns.
typedef struct SetupAiListRef {
    union {
        s32 id;
        u8 *list;
    } ailist;
    u16 aioffset;
    s16 aireturnlist;
} SetupAiListRef;

typedef struct VehichleRecord {
    ObjectRecord base;
    SetupAiListRef ai;
    f32 speed, wheelxrot, wheelyrot, speedaim, speedtime60, turnrot60, roty;
    void *path;
    s32 nextstep;
    void *Sound;
} VehichleRecord;

typedef struct AircraftRecord {
    ObjectRecord base;
    SetupAiListRef ai;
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

// The drivable tank: the object, its turret outline and angles, the floor
// under it and its heading.
typedef struct TankRecord {
    ObjectRecord base;
    collision_data *collision; // read as the number of points of rect
    coord2d rect[4];
    u32 reserved[8];
    s32 is_firing_tank;
    f32 turret_vertical_angle;
    f32 turret_orientation_angle; // relative to the hull
    f32 unkD0;                    // smoothing accumulator of the hull's height
    f32 stan_y;                   // the floor under the tank
    s32 unkD8;
    f32 tank_orientation_angle;
} TankRecord;

typedef struct CutsceneRecord {
    PropDefHeaderRecord hdr;
    SetupFixed pos[3];       // hundredths of a unit in the file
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

// Pushes a record on the front of a list linked through its field link.
template <typename T> inline void setupListPush(T *&head, T *record, T *T::*link) {
    record->*link = head;
    head = record;
}

static_assert(sizeof(void *) == 4, "setup records hold 32-bit pointers");
static_assert(sizeof(stagesetup) == 40, "setup header");
static_assert(sizeof(PadRecord) == 44 && sizeof(BoundPadRecord) == 68, "pads");
static_assert(sizeof(waypoint) == 16 && sizeof(waygroup) == 12 && sizeof(PathRecord) == 8, "graph");
static_assert(sizeof(GuardRecord) == 28 && sizeof(TagObjectRecord) == 16 && sizeof(LinkRecord) == 16,
              "records");
static_assert(offsetof(MonitorObjRecord, OwnerOffset) == 244 &&
                  offsetof(MultiMonitorObjRecord, ImageNums) == 592,
              "monitors");
static_assert(sizeof(MultiAmmoCrateRecord) == 180 && sizeof(RenameObjectRecord) == 40, "records");
static_assert(sizeof(VehichleRecord) == 176 && sizeof(AircraftRecord) == 180, "vehicles");
static_assert(offsetof(CCTVRecord, unkCC) == 204 && offsetof(CCTVRecord, unkDC) == 220 &&
                  offsetof(CCTVRecord, convert_to_f32) == 228 && sizeof(CCTVRecord) == 236,
              "camera");
static_assert(offsetof(AutogunRecord, unk88) == 136 && offsetof(AutogunRecord, speed) == 164 &&
                  offsetof(AutogunRecord, beam) == 204 && sizeof(AutogunRecord) == 216 && sizeof(AutogunBeam) == 48,
              "autogun");
static_assert(sizeof(TankRecord) == 224 && offsetof(TankRecord, unkD0) == 0xD0, "tank");
static_assert(sizeof(SafeObjectRecord) == 20 && sizeof(CutsceneRecord) == 28, "records");
static_assert(offsetof(TintedGlassRecord, opacity) == 144 && sizeof(TintedGlassRecord) == 148,
              "tinted glass");
static_assert(sizeof(objective_entry) == 16 && sizeof(criteria_deposit) == 20, "objectives");
