// Props: the pool of prop records, the active list the ticks walk, the child
// lists of props hanging under others, and the per-room prop lists that
// collision, shots, explosions and the characters' AI query; the object
// record every setup object begins with; and the prop code the level module
// calls at stage load, per tick, in the render pass and at stage end.
//
// Files of this folder:
// - the prop pool with its active, child and per-room lists and the room query (`prop`)
// - footprints, box extents and collision types (`propcoll`)
// - positioned sound volume and pan and the knife whoosh (`propsnd`)
// - the projectile and embedment pools, the ray tests against props and the sticky move of
//   launched objects (`projectile`)
// - objects in motion behind `objmove.h`: the collision move, ray tests against polygons and
//   characters, the motion profile, settling, surface placement, embedding and the throw and
//   fall steps (`objmove`)
// - the 2D polygon and clearance tests, the vehicle's brush and ground alignment and
//   tinted-glass opacity (`objcollide`)
// - weapon objects, fuses and mines (`objweapon`)
// - the flight step of an object carrying a projectile: gravity and powered flight, sticking,
//   knife wounds, rockets, bounces, landings, sliding to rest and the burning wreck
//   (`objflight`)
// - object damage and destruction: the counter and its staged levels, the destruction
//   explosion, charring and crushing of model vertices with the squash fallback, falling,
//   glass, dropping attached objects, a crate's ammunition boxes, bouncing, the `QV_DMGDBG`
//   trace and the ray test against a model's display lists (`objdamage`, with each model's
//   explosion row and deformation seeds in `objdamage_table.h`, shared with the cartridge
//   builder)
// - the weapon, hat and ammunition-box pools and their reuse order, arming characters, hats,
//   the proximity-mine table, the thrown-weapon search, muzzle flashes, a setup's collectable
//   weapon (`weaponObjInit`) and the release of private vertex copies (`weaponobj`)
// - the setup file's records (`setupfile.h`)
// - the setup loader with its links and look-ups (`setup`, tests' view in `setup_internal.h`)
// - object creation from the setup with the per-kind set-up, the reuse search, object rooms and
//   the stage's object reset and release (`initobjects`)
// - the prop walks, the tick operations, regeneration, the sorted on-screen list, the render
//   passes and the use search (`proptick`)
// - the per-frame object tick and its children's ticks (`objtick`)
// - doors: creation, the open state machine, rings and airlocks, the frame step and motion,
//   boxes and matrices by kind, windows, clipped vertices, sounds, the use test, keys and
//   locks, the `QV_DOORDBG` trace (`door`)
// - releasing objects (`objfree`)
// - pickups: the walk-over and use tests, the use action, giving an object's contents with its
//   sound and text, the ammo and weapon texts in the language's word order and the object kind
//   queries (`pickup`)
// - the prop model table and its loading (`propmodels`, file names, scales and bounding radii
//   in `propmodels_table.h`, shared with the cartridge builder)
// - drawing an object's model with its door commands, monitor screens, damaged display,
//   bullet-impact decals and children and handing its matrices over in fixed point
//   (`objrender`)
// - objectives: their lists, statuses, HUD announcements, room, deposit and camera tests,
//   briefing texts and stage-end results, with the object screen bounds and corner projection
//   the camera uses (`objective`)
// - object initialisation, placement, tile shades, fog blend, fade, cull, the on-screen test
//   and the draw choices (`objinit`)
// - the fade notes and their 512-entry table (`objfade`)
// - explosions and smoke clouds: their type tables, pools, ticks, damage passes, view shake,
//   flame and puff billboards and the `QV_SMOKEDBG` trace (`explosion`, which also keeps the
//   notes tests take of the blasts reaching characters and objects and of the player's
//   damage intake)
// - the player's shots: held-item use, the hit-scan through rooms and on-screen props with the
//   hit list's shoot-through rule, the effects where a shot ends with the "bghit:" line, melee
//   and the auto-aim target (`propshot`; tests give the characters' aim bounds through
//   `propshotSetPropTests`)
// - the object shot test and a bullet's hit on an object with the "glasstest:"/"glasshit:"
//   lines and the camera lens (`objshot`)
// - the effect pools: debris particles, scorches, bullet-impact decals, the casings' models and
//   the stage load's emptying of the casing and impact-sound slots (`effects`)
// - each object model's destruction explosion and deformation seeds (`objexplode_table.h`,
//   shared with the cartridge builder)
// - security cameras and autoguns: the camera's sweep and alarm count, the gun's idle sweep,
//   tracking, barrel, fire frames (`QV_AGRATE`)
// - flashes, shot-sound slots, hit accumulator, sparks, ricochets, tracers and the `QV_SNDDBG`
//   "qv: agstat"/"qv: agpos"/"qv: agsnd" lines, and their joint matrices (`autogun`)
// - the drivable tank's object: its turret and gun matrices, the turret's outline and the flash
//   switch (`tankobj`)
// - vehicles and aircraft: speed approach, engine sounds, path heading, turn, drift, clear-path
//   and footprint checks, refusal, the fast-tick carry's slots and speed-loss rule, the
//   aircraft's animation step, wheel and rotor matrices (`vehicle`)
// - the helpers both share (`mechanism_util.h`)
// - the alarm, the gas leak and the countdown clock with their frame step, a dead player's
//   inventory drop and the release of a destroyed off-screen object for vertex-store room
//   (`alarm`)
// - monitor screens: the record, the command interpreter with its stops for unknown opcodes and
//   pause-less cycles, the screen quad and its display-list words, the console skeletons'
//   screen nodes, the collision-node search and the frame's weapon tracers (`monitor`)
// - the monitor command lists and the monitor pictures' colours (`monitor_data.h`, shared with
//   the cartridge builder)
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

#include <stddef.h>
#include <stdint.h>

struct Model;
struct StandTile;
struct ChrRecord;
struct ObjectRecord;
struct Projectile;
struct Embedment;

// --- Prop records ---------------------------------------------------------------------

#define PROP_TYPE_NUL 0
#define PROP_TYPE_OBJ 1 // a setup or spawned object
#define PROP_TYPE_DOOR 2
#define PROP_TYPE_CHR 3    // a character
#define PROP_TYPE_WEAPON 4 // a weapon object
#define PROP_TYPE_PLAYER 5 // never ticked; treated like PROP_TYPE_NUL
#define PROP_TYPE_VIEWER 6 // a local player's own prop
#define PROP_TYPE_EXPLOSION 7
#define PROP_TYPE_SMOKE 8
#define PROP_TYPE_MAX 9

#define PROPFLAG_RENDERPOSTBG 0x01 // drawn after the background
#define PROPFLAG_ONSCREEN 0x02     // in view (set by the prop's tick)
#define PROPFLAG_ENABLED 0x04      // drawn, used and collided with
// The prop's rooms are recomputed from its own current list (or its
// projectile's) rather than from the tiles around its floor tile.
#define PROPFLAG_OWNROOMS 0x08
#define PROPFLAG_20 0x20 // read by the render pass

// Room numbers a prop may be registered in, and the list's end mark.
#define PROP_ROOMS_MAX 7
#define PROP_ROOM_END 0xFF

typedef struct PropRecord {
    u8 type;         // PROP_TYPE_*
    u8 flags;        // PROPFLAG_*
    s16 timetoregen; // ticks until a taken regenerating object comes back
    union {          // the record behind the prop
        struct ChrRecord *chr;
        struct ObjectRecord *obj;
        struct ObjectRecord *door;
        struct ObjectRecord *weapon;
        void *explosion;
        void *smoke;
        void *scorch;
        void *voidp;
    };
    coord3d pos;               // world units
    struct StandTile *stan;    // the floor tile, or null
    f32 zDepth;                // depth in the current view, negative behind it
    struct PropRecord *parent; // the prop this one hangs under
    struct PropRecord *child;  // the newest child
    struct PropRecord *prev;   // list links (active list, child list or free list)
    struct PropRecord *next;
    u8 rooms[8]; // up to 7 rooms, ended by PROP_ROOM_END
} PropRecord;

// --- The pool and its lists -----------------------------------------------------------------

#define PROP_POOL_SIZE 600
// Longest walk of a list over the pool (a damaged link ends it there).
#define PROP_ACTIVE_MAX 1024

extern PropRecord g_Props[PROP_POOL_SIZE];
// Free list, singly linked through prev.
extern PropRecord *g_FreeProps;
// Active list: from the head next leads to the tail, from the tail prev to
// the head. Walks start at the tail, so a prop put at the head during a walk
// is still reached in it, and one appended at the tail only in the next.
extern PropRecord *g_ActivePropsHead;
extern PropRecord *g_ActivePropsTail;

// A prop's index in g_Props, or -1 for a record outside the pool.
s32 chrpropIndex(const PropRecord *prop);

// Stage-load reset: empties the active and on-screen lists, rebuilds the
// free list over the whole pool, sets difficulty to 1.0 and takes the room
// lists and the query buffer afresh from the stage bank.
void init_load_objpos_table(void);
// Takes the head of the free list and clears its links, floor tile, rooms,
// flags and regeneration time; null when the pool is empty.
PropRecord *chrpropAllocate(void);
// Pushes the prop on the free list (callers delist and deregister first).
void chrpropFree(PropRecord *prop);
// Appends the prop at the tail of the active list.
void chrpropActivate(PropRecord *prop);
// Inserts the prop at the head of the active list.
void chrpropActivateThisFrame(PropRecord *prop);
// Takes the prop out of the active list (or a child list); returns it.
PropRecord *chrpropDelist(PropRecord *prop);
PropRecord *chrpropGetActiveTail(void);
// Attaches child as host's newest child.
void chrpropReparent(PropRecord *child, PropRecord *host);
// Takes the prop out of its parent's child list; nothing without a parent.
void chrpropDetach(PropRecord *prop);
PropRecord *chrpropEnable(PropRecord *prop);
void chrpropDisable(PropRecord *prop);

// --- Per-room prop lists -----------------------------------------------------------------

// Slots 0-14 hold prop indices (-1 empty); slot 15 the room's next block
// (-1 at the end). A block of no room has -2 in slot 0.
#define ROOM_PROP_BLOCK_SLOTS 16
#define ROOM_PROP_BLOCK_PROPS 15
#define ROOM_PROP_BLOCK_NEXT 15
#define ROOM_PROP_BLOCK_FREE (-2)
#define ROOM_PROP_BLOCKS 256
// The room query's answer: 511 indices and the -1 end.
#define ROOM_PROP_QUERY_ENTRIES 512

typedef struct roomproplistblock {
    s16 propnums[ROOM_PROP_BLOCK_SLOTS];
} roomproplistblock;

// All four come from the stage bank at every stage load (null before).
extern roomproplistblock *RoomPropListBlocks;
// Per room of the stage: its first block, -1 without one.
extern s16 *RoomPropListBlockIndices;
extern s16 *ptr_list_object_lookup_indices;
// Entries the last query wrote, its -1 included.
extern s32 num_obj_position_data_entries;
// Rooms the first-block table was made for (the stage's room count).
extern s32 g_RoomPropListRooms;

// Adds the prop's index to the room's list (nothing for a room outside the
// stage; nothing when all blocks are used).
void chrpropRegisterRoom(PropRecord *prop, s16 room);
// Removes the prop's index from the room's list, releasing emptied blocks.
void chrpropDeregisterRoom(PropRecord *prop, s16 room);
void chrpropRegisterRooms(PropRecord *prop);
// Deregisters the prop from every room of its list and empties the list.
void chrpropDeregisterRooms(PropRecord *prop);
// Recomputes the prop's rooms: seeded from its floor tile's surroundings
// (radius) or its own list, grown through portals the box overlaps; at most
// 7. Does not register.
void chrpropUpdateRoomList(PropRecord *prop, const coord3d *min, const coord3d *max, f32 radius);
// Fills ptr_list_object_lookup_indices with the distinct indices of the props
// in the rooms (a list ended by a negative value), ended by -1.
void roomGetProps(const s32 *rooms);
// roomGetProps, then its list copied into out (ROOM_PROP_QUERY_ENTRIES
// entries): the query's buffer is shared, so a walk that calls code which
// queries again must walk its own copy. How many were copied (at most
// ROOM_PROP_QUERY_ENTRIES - 1).
s32 roomCopyProps(const s32 *rooms, s16 *out);
// The prop's rooms as s32, ended by -1.
void chraiGetPropRoomIds(PropRecord *prop, s32 *out);
// Compacts every room's chain of blocks; once a frame.
void propsDefragRoomProps(void);
void propsDebugRoomBlocks(void);
// Test reset: lists emptied and the stage-bank tables forgotten, so no test
// reads the last one's bank.
void propsResetForTest(void);

// --- The on-screen list (rebuilt per player each frame) -------------------------------------
#define ONSCREEN_PROP_LIST_SIZE 500
extern PropRecord *g_OnScreenPropList[ONSCREEN_PROP_LIST_SIZE];
extern s32 g_OnScreenPropCount;
extern PropRecord **g_LastOnScreenProp;

// --- Object records -------------------------------------------------------------------------

typedef struct PropDefHeaderRecord {
    u16 extrascale; // 1/256ths
    u8 state;       // PROPSTATE_*
    u8 type;        // PROPDEF_TYPE
} PropDefHeaderRecord;

#define PROPSTATE_DAMAGED 0x01
#define PROPSTATE_RESPAWN 0x04
#define PROPSTATE_EXT_COLISION_BLOCK 0x08
#define PROPSTATE_COLLISIONOFF 0x20
#define PROPSTATE_ACTIVATED 0x40
#define PROPSTATE_DESTROYED 0x80

#define PROPDEF_DOOR 1
#define PROPDEF_PROP 3
#define PROPDEF_COLLECTABLE 8

#define PROPFLAG_ASSIGNEDTOCHR 0x00004000
#define PROPFLAG_INSIDEANOTHEROBJ 0x00008000
#define PROPFLAG_UNCOLLECTABLE 0x00100000

#define RUNTIMEBITFLAG_TAGGED 0x00000010
#define RUNTIMEBITFLAG_EMBEDDED 0x00000040
#define RUNTIMEBITFLAG_HASPROJECTILE 0x00000080
#define RUNTIMEBITFLAG_THROWING_KNIFE_RELATED 0x00000200

// An object's collision footprint: a convex polygon on the floor plane (x
// holds world x, y world z) and a height range.
#define COLLISION_DATA_POINTS 8
typedef struct collision_data {
    s32 edges;
    coord2d polygon[COLLISION_DATA_POINTS];
    f32 top, bottom;
} collision_data;

// The setup file's object record; the game writes its run-time fields in
// place.
typedef struct ObjectRecord {
    PropDefHeaderRecord header;
    s16 obj; // model number
    s16 pad; // pad number (or the holder's id, or the container's index)
    u32 flags;
    u32 flags2;
    PropRecord *prop; // null while the object is not in the world
    struct Model *model;
    Mtxf mtx; // orientation and scale
    coord3d runtime_pos;
    u32 runtime_bitflags;
    collision_data *ptr_allocated_collisiondata_block;
    union {
        struct Projectile *projectile; // with RUNTIMEBITFLAG_HASPROJECTILE
        struct Embedment *embedment;   // with RUNTIMEBITFLAG_EMBEDDED
    };
    f32 maxdamage; // damage taken so far
    union {
        s32 damagefixed; // 16.16 in the file
        f32 damage;      // the threshold once loaded
    };
    u8 shadecol[4];
    u8 nextcol[4];
} ObjectRecord;

// A weapon lying in the world.
typedef struct WeaponObjRecord {
    ObjectRecord base;
    s8 weaponnum;
    s8 LinkedWeaponType;
    s16 timer;
    struct ObjectRecord *dualweapon;
} WeaponObjRecord;

// A door: the setup file's record (the motion fields are 16.16 in the file
// and floats once the door is created) and its run-time state.
typedef struct DoorRecord {
    ObjectRecord base;
    s32 linkedDoorOffset;
    f32 maxFrac, perimFrac, accel, decel, maxSpeed;
    u16 doorFlags, doorType;
    u32 keyflags;
    u32 autoCloseFrames;
    u32 doorOpenSound;
    f32 frac;
    f32 scratch[2];
    f32 openPosition; // 0 closed, maxFrac fully open
    f32 speed;
    s8 openstate;
    s8 scratch2;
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

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(DoorRecord, maxFrac) == 132, "door record layout");
static_assert(offsetof(DoorRecord, doorFlags) == 152, "door record layout");
static_assert(offsetof(DoorRecord, frac) == 168, "door record layout");
static_assert(offsetof(DoorRecord, openPosition) == 180, "door record layout");
static_assert(offsetof(DoorRecord, TintDist) == 192 && offsetof(DoorRecord, bbox) == 208, "door record layout");
static_assert(offsetof(DoorRecord, portalNumber) == 240 && sizeof(DoorRecord) == 256, "door record layout");
static_assert(sizeof(PropRecord) == 52, "prop record layout");
static_assert(sizeof(ObjectRecord) == 128, "object record layout");
static_assert(offsetof(ObjectRecord, obj) == 4, "object record layout");
static_assert(offsetof(ObjectRecord, pad) == 6, "object record layout");
static_assert(offsetof(ObjectRecord, flags) == 8, "object record layout");
static_assert(offsetof(ObjectRecord, flags2) == 12, "object record layout");
static_assert(offsetof(ObjectRecord, prop) == 16, "object record layout");
static_assert(offsetof(ObjectRecord, model) == 20, "object record layout");
static_assert(offsetof(ObjectRecord, mtx) == 24, "object record layout");
static_assert(offsetof(ObjectRecord, runtime_pos) == 88, "object record layout");
static_assert(offsetof(ObjectRecord, runtime_bitflags) == 100, "object record layout");
static_assert(offsetof(ObjectRecord, ptr_allocated_collisiondata_block) == 104, "object record layout");
static_assert(offsetof(ObjectRecord, projectile) == 108, "object record layout");
static_assert(offsetof(ObjectRecord, maxdamage) == 112, "object record layout");
static_assert(offsetof(ObjectRecord, damage) == 116, "object record layout");
static_assert(offsetof(ObjectRecord, shadecol) == 120, "object record layout");
static_assert(offsetof(ObjectRecord, nextcol) == 124, "object record layout");
static_assert(offsetof(WeaponObjRecord, weaponnum) == 128, "weapon record layout");
static_assert(offsetof(WeaponObjRecord, timer) == 130, "weapon record layout");
static_assert(offsetof(WeaponObjRecord, dualweapon) == 132, "weapon record layout");
#endif

// --- What the level module calls in the prop code ----------------------------------------

// Removes the oldest deformed object (its collision vertices differ from its
// model's own) from the active list, releasing its vertex-store block.
void objFreeOffscreenForVertices(void);

// The fraction of fog visibility of a prop of a size.
f32 chrobjFogVisRangeRelated(PropRecord *prop, f32 size);

// A loose weapon object of a model (0 to 339) holding an item, not yet
// placed; null when the model, a prop, an instance or a weapon slot cannot
// be had.
ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item);
// Empties the weapon, hat and ammunition-box pools (at every setup load).
void weaponPoolsReset(void);

void something_with_stage_objectives(void);
void reinit_between_menus(void);
void init_sound_effects_registers(void);
// Reads the stage's setup file and creates its props, objects and characters.
void proplvreset2(s32 stage);
void alloc_explosion_smoke_casing_scorch_impact_buffers(void);
void init_ejected_cartridges(void);
void portVehicleCarryReset(void);
void cleanupObjectSounds(void);
void cleanupExplosions(void);
void cleanupAlarms(void);
void cleanupObjects(s32 stage);
void cleanupObjectives(void);
// Per tick.
void explosionUpdateFlyingParticles(void);
// Flying explosion particles in the world.
s32 explosionGetParticleCount(void);
// Per player view, in the render pass.
void chrpropUpdateAutoaimTarget(void);
void chraiCheckUseHeldItems(void);
Gfx *weaponRenderTracers(Gfx *gdl);
Gfx *explosionRenderFlyingParticles(Gfx *gdl);
// The scorch marks and the bullet impacts of the current view.
Gfx *explosionRenderScorchBuffer(Gfx *gdl);
Gfx *explosionCallRenderBulletImpactOnProp(Gfx *gdl);

// Positioned sounds (volume and pan by distance and side): propsnd.h.
#include "game/prop/propsnd.h"
// The walks, the on-screen list, the render passes and the use search.
#include "game/prop/proptick.h"
