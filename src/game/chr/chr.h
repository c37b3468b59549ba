// Characters: the character record, its state words, the per-stage slot
// array and the invisible records that run the stage's background AI lists;
// allocation and release of records, lookup by number, hearing, health; and
// how a character moves, follows the floor and shows its collision shape.
//
// Files of this folder:
// - character records with their state words, action union and per-stage globals, the slot
//   array, invisible records of the background lists, lookup by number, hearing, health,
//   release and stage end (`chr`)
// - movement: wall slides, the root callback's floor following, rooms, the collision diamond
//   and size (`chrmove`)
// - the named animations on list-1 records (`animations.h`, shared with the cartridge builder)
// - the animation viewer of debug mode 8 (`chranimview`)
// - bodies and heads: the body/head table (names, scales and sexes in `chrbodytable.h`, shared
//   with the cartridge builder)
// - the random pools, body models with their heads and sunglasses, the setup's guards, run-time
//   spawns and the clear-spot search (`chrbody`)
// - the per-update action with the background lists' governor, the dead-body fade, the
//   seen-recently count and the `QV_CHRDUMP` lines (`chraction`)
// - standing, facing and turning, the wall check, kneeling, scripted animations, the walk
//   chooser, the idle and spotting animations, stop-firing and the free-distance probe
//   (`chrstand`)
// - the reaction and one-shot states: dying with the shared body-fall sounds and the second
//   fall, hit reactions and their prelude, sidestep, jump aside, surrender, surprise, shuffling
//   feet, the alarm, the grenade throw, the intro, and the dodge and sideways-run decisions
//   (`chrreact`)
// - pads' floor tiles (`padtile`)
// - where lines meet the last refused wall edge and each other (`chrgeom`)
// - the animation groups, hit reactions and body lists the animation table resolves (`chranim`)
// - the per-frame visual update: animation by state, visibility, the joint callback (aim,
//   flinch, big-head cheat)
// - held weapons, hats and hair, the hit-entry list and the animation rate (`chrtick`,
//   `chrtick.h`)
// - the hat rows per head and kind (`chrhat`)
// - drawing in the two passes with the `QV_INTRODBG` lines, the recording seam `g_ChrDrawHook`
//   and the auto-aim bounds (`chrdraw`)
// - aiming: the end aim values with the spread draws, muzzle correction, sway and mirrored
//   limits, the pitch split and the weapon heading (`chraim`)
// - firing: the cadence by rate byte, the door test of the muzzle, the shot's ray, the hit
//   chance against the player, launchers' rounds, hits on objects and (with the flag or cheat,
//   the "qv: enemyff:" line) characters, tracers, flashes and the drawn weapon's muzzle
//   (`chrfire`)
// - damage taken: hats, statistics, fist scaling, a player's body, the waiting reaction, deaths
//   (wall, list, none)
// - knock-back, butt hits and flinches, explosion deaths by sector, the witnesses told four at
//   a time, the shared yelp counters and the gunfire sound's handles with the "gunsnd:" line
//   (`chrdamage`; its test seams `g_ChrShotHook` and `g_ChrExplosionWatch`)
// - the player's shots against characters: the hit test with the held-gun and hat rule and near
//   misses, the hit's tracers, sound, puffs, dropped explosives, decals and blood stains in
//   private vertex copies with bounded chains, paintball colours, stray-shot parts and dropped
//   carried items (`chrshothit`)
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/files/savefile.h"
#include "game/player/beam.h"

struct PropRecord;
struct Model;
struct ModelHitEntry;
struct StandTile;
struct ALSoundState;
struct PathRecord;

// Characters ticked since the last frame; the tick model takes and clears it.
extern u32 g_PortHwChrsTicked;

struct Vertex;
// The model code's per-frame vertex allocator: room for count 16-byte
// vertices in the current frame's display-list memory.
struct Vertex *get_ptr_allocated_block_for_vertices(s32 count);

// --- State words --------------------------------------------------------------------------

typedef enum ACT_TYPE {
    ACT_INIT = 0,
    ACT_STAND = 1,
    ACT_KNEEL = 2,
    ACT_ANIM = 3,
    ACT_DIE = 4,
    ACT_DEAD = 5,
    ACT_ARGH = 6,
    ACT_PREARGH = 7,
    ACT_ATTACK = 8,
    ACT_ATTACKWALK = 9,
    ACT_ATTACKROLL = 10,
    ACT_SIDESTEP = 11,
    ACT_JUMPOUT = 12,
    ACT_RUNPOS = 13,
    ACT_PATROL = 14,
    ACT_GOPOS = 15,
    ACT_SURRENDER = 16,
    ACT_LOOKATTARGET = 17,
    ACT_SURPRISED = 18,
    ACT_STARTALARM = 19,
    ACT_THROWGRENADE = 20,
    ACT_TURNDIR = 21,
    ACT_TEST = 22,
    ACT_JARNINTRO = 23,
    ACT_JARNDIE = 24,
    ACT_JARNMULTI = 25,
    ACT_NULL = 26,
    ACT_TYPE_MAX = 27,
} ACT_TYPE;

// Bits of ChrRecord.hidden.
typedef enum CHRHIDDEN {
    CHRHIDDEN_DROP_HELD_ITEMS = 0x1,      // drop every attached prop at the next visual update
    CHRHIDDEN_ALERT_GUARD_RELATED = 0x2,  // cleared after every AI run
    CHRHIDDEN_FIRE_WEAPON_LEFT = 0x4,     // the left hand is firing
    CHRHIDDEN_FIRE_WEAPON_RIGHT = 0x8,    // the right hand is firing
    CHRHIDDEN_OFFSCREEN_PATROL = 0x10,
    CHRHIDDEN_REMOVE = 0x20,              // release at the next visual update
    CHRHIDDEN_TIMER_ACTIVE = 0x40,        // timer60 counts
    CHRHIDDEN_FIRE_TRACER = 0x80,         // a gunfire sound runs: do not restart it
    CHRHIDDEN_MOVING = 0x100,             // testing its own move: its own shape is ignored
    CHRHIDDEN_BACKGROUND_AI = 0x200,      // not fully updated on screen this frame
    CHRHIDDEN_0400 = 0x400,               // head and torso share the back's pitch
    CHRHIDDEN_FREEZE = 0x800,             // the animation does not advance
    CHRHIDDEN_RAND_FLINCH_1 = 0x1000,
    CHRHIDDEN_RAND_FLINCH_2 = 0x2000,
    CHRHIDDEN_RAND_FLINCH_4 = 0x4000,
    CHRHIDDEN_RAND_FLINCH_8 = 0x8000,
} CHRHIDDEN;

// Bits of ChrRecord.chrflags.
typedef enum CHRFLAG : u32 {
    CHRFLAG_NONE = 0,
    CHRFLAG_INIT = 0x1,  // cleared once the first floor height is taken
    CHRFLAG_CLONE = 0x2,
    CHRFLAG_NEAR_MISS = 0x4,  // cleared after every AI run
    CHRFLAG_HAS_BEEN_ON_SCREEN = 0x8,
    CHRFLAG_INVINCIBLE = 0x10,
    CHRSTART_FORCENOBLOOD = 0x20,
    CHRFLAG_CAN_SHOOT_CHRS = 0x40,
    CHRFLAG_00000080 = 0x80,  // no wall check while standing
    CHRFLAG_WAS_DAMAGED = 0x100,
    CHRFLAG_00000200 = 0x200,  // may turn, sidestep or dodge while reacting to a hit
    CHRFLAG_HIDDEN = 0x400,    // not updated, drawn or collided with
    CHRFLAG_NO_AUTOAIM = 0x800,
    CHRFLAG_LOCK_Y_POS = 0x1000,  // the floor height is not re-read
    CHRFLAG_NO_SHADOW = 0x2000,
    CHRFLAG_IGNORE_ANIM_TRANSLATION = 0x4000,
    CHRFLAG_IMPACT_ALWAYS = 0x8000,
    CHRFLAG_00010000 = 0x10000,  // not collidable
    CHRFLAG_00020000 = 0x20000,  // drawn in the translucent pass only
    CHRFLAG_00040000 = 0x40000,  // AI runs every update, and updates even while hidden
    CHRFLAG_INCREASE_RUNNING_SPEED = 0x80000,
    CHRFLAG_COUNT_DEATH_AS_CIVILIAN = 0x100000,
    CHRFLAG_WAS_HIT = 0x200000,
    CHRFLAG_00400000 = 0x400000,
    CHRFLAG_CULL_USING_HITBOX = 0x800000,  // always animated and drawn
    CHRFLAG_01000000 = 0x1000000,
    CHRFLAG_02000000 = 0x2000000,  // the one-off sound of a scripted animation has played
    CHRFLAG_04000000 = 0x4000000,  // no distance fade
    CHRFLAG_08000000 = 0x8000000,
    CHRFLAG_10000000 = 0x10000000,
    CHRFLAG_20000000 = 0x20000000,
    CHRFLAG_40000000 = 0x40000000,
    CHRFLAG_80000000 = 0x80000000u,
} CHRFLAG;

// Bits of ChrRecord.flags2.
typedef enum FLAGS2 {
    FLAGS2_NONE = 0,
    FLAGS2_DONT_POINT_AT_JARN = 0x1,
    FLAGS2_02 = 0x2,
    FLAGS2_04 = 0x4,
} FLAGS2;

// --- Small records the character record holds ----------------------------------------------

typedef struct rgba_u8 {
    u8 r, g, b, a;
} rgba_u8;

// One position of an AI list: an opcode byte and its argument bytes.
typedef struct AIRecord {
    u8 cmd;
    u8 val[1];
} AIRecord;

// Travel along a route (route following and steering).
typedef struct waydata {
    s8 mode;  // WAYMODE_*
    s8 unk01;  // retry count of the steering modes
    s8 unk02;  // pos chosen by the steering probe
    s8 unk03;  // pos_copy pinned to a detour point
    coord3d pos;
    coord3d pos2, pos3;  // ends of the last blocking wall edge
    s32 age;
    coord3d pos_copy;
    f32 segdistdone;
    f32 segdisttotal;
} waydata;

struct waypoint;
struct weapon_firing_animation_table;

// --- The action union: one member per action state, all on the same 120 bytes -------------

typedef struct ActNone {
    s32 words[30];
} ActNone;

typedef struct ActStand {
    s32 prestand;
    s32 face_entitytype;
    s32 face_entityid;
    s32 reaim;
    s32 turning;
    u32 checkfacingwall;
    s32 wallcount;
    f32 mergetime;
    s8 face_target;
} ActStand;

typedef struct ActAnim {
    u32 unk02c;  // bit 0x2 of the animation request
    u32 holdLastFrame;
    u32 playSfx;
    u32 idleOnEnd;
    u32 noTranslate;
    u8 unk040, unk041;
    u16 unk042, unk044, unk046;
    s16 animnum;
    u8 flip;
    f32 startframe;
    f32 endframe;
    f32 unk054, unk058;
} ActAnim;

typedef struct ActDie {
    s32 notifychrindex;
    f32 thudframe1;
    f32 thudframe2;
    f32 timeextra;    // length of the extra slide, clock units
    f32 elapseextra;  // slide time spent
    coord3d extraspeed;
    s16 imagedelay;
} ActDie;

typedef struct ActDead {
    s32 allowfade;
    s32 allowreap;
    s32 reaptimer;
    s32 fadetimer;
    s32 notifychrindex;
} ActDead;

typedef struct ActArgh {
    s32 notifychrindex;
    s32 unk030;
} ActArgh;

typedef struct ActPreargh {
    coord3d pos;  // direction of the deferred hit
    f32 unk038;   // its angle
    s32 unk03c;   // the part hit
    s32 unk040;   // the item
    u32 unk044;
} ActPreargh;

typedef struct ActAttack {
    struct weapon_firing_animation_table *animfloats;  // the current row
    u8 unk30;  // turn state: 1 at start, 2 done or not wanted
    u8 unk31;  // a replay of the shooting part is pending
    u8 unk32;  // the hand that fires next
    u8 unk33;  // bursts fired
    u8 unk34;  // bursts wanted
    u8 unk35;  // roll followed by a separate firing row
    u8 unk36;  // every hand in use rapid, none the laser
    u8 unk37;  // some hand in use not rapid
    u8 unk38[2];  // hands in use
    u8 unk3a[2];  // rapid, per hand
    u8 unk3c[2];  // launcher, per hand
    s32 unk40;  // roll: clock units of slowed shooting
    s32 unk44;  // time of the last shot started
    s32 attack_time;
    u32 attacktype;  // ATTACKTYPE flags
    s32 entityid;
    s32 unk54;  // 1 standing, 0 kneeling
    s32 type_of_motion;
} ActAttack;

typedef struct ActAttackWalk {
    s32 unk02c;
    s32 clock_timer30;  // clock units elapsed
    s32 clock_timer34;  // duration
    s32 unk038;         // has faced the player
    struct weapon_firing_animation_table *animfloats;
    s32 timer40;
    s32 unk044;  // hand to fire next
    u8 unk48[2];
    u8 unk4a[2];
    u8 unk4C[2];
    f32 speed;
} ActAttackWalk;

typedef struct ActSidestep {
    s32 side;
} ActSidestep;

typedef struct ActSurprised {
    u32 type;
} ActSurprised;

typedef struct ActRunpos {
    coord3d pos;
    f32 neardist;
    s32 eta60;
    f32 turnspeed;
} ActRunpos;

typedef struct ActPatrol {
    struct PathRecord *path;
    s32 nextstep;
    s32 forward;
    struct waydata waydata;
    s32 lastvisible60;
    f32 speed;
    s32 unk80[9];
} ActPatrol;

typedef struct ActGopos {
    coord3d targetpos;
    struct StandTile *target;
    struct waypoint *target_path;
    struct waypoint *waypoints[6];
    u8 curindex;
    u8 unk59;    // SPEED_WALK, SPEED_RUN, SPEED_SPRINT
    u16 unk5a;   // re-plan countdown
    struct waydata waydata;
    s32 unk9c;   // time off-screen travel was last left or refused
    f32 speed;
} ActGopos;

typedef struct ActThrowGrenade {
    u32 entitytype;
    u32 entityid;
    u32 hand;
    s32 needsequip;
} ActThrowGrenade;

typedef struct ActJarnMulti {
    const f32 *aimtable;  // the firing row of the player's body
    s32 unk030, unk034, unk038, unk03c;
} ActJarnMulti;

#define CHR_ACT_UNION_BYTES 120

typedef struct ChrRecord {
    s16 chrnum;  // setup id, 5000 up at run time, 254 invisible, -1 released
    s8 accuracyrating;
    s8 speedrating;
    u8 firecount[2];
    s8 headnum;
    u8 actiontype;  // ACT_TYPE
    s8 sleep;
    s8 invalidmove;  // 0 went through, 1 blocked, 2 slid
    s8 numclosearghs;
    s8 numarghs;
    u8 fadealpha;
    s8 arghrating;
    s8 aimendcount;
    s8 bodynum;
    u8 grenadeprob;
    s8 flinchcnt;
    u16 hidden;    // CHRHIDDEN
    u32 chrflags;  // CHRFLAG
    struct PropRecord *prop;
    struct Model *model;  // null: the slot is free
    struct ModelHitEntry *field_20;
    f32 chrwidth;
    f32 chrheight;
    union {
        ActNone act_init, act_kneel, act_surrender, act_lookattarget, act_startalarm, act_turndir, act_test,
            act_jarnintro, act_jarndie, act_null;
        s8 act_bytes[CHR_ACT_UNION_BYTES];
        u8 act_ubytes[CHR_ACT_UNION_BYTES];
        ActStand act_stand;
        ActAnim act_anim;
        ActDie act_die;
        ActDead act_dead;
        ActArgh act_argh;
        ActPreargh act_preargh;
        ActAttack act_attack;
        ActAttackWalk act_attackwalk;
        ActAttack act_attackroll;
        ActSidestep act_sidestep, act_jumpout;
        ActSurprised act_surprised;
        ActThrowGrenade act_throwgrenade;
        ActRunpos act_runpos;
        ActPatrol act_patrol;
        ActGopos act_gopos;
        ActJarnMulti act_jarnmulti;
    };
    f32 sumground;  // running sum behind manground
    f32 manground;  // smoothed floor height the body is drawn at
    f32 ground;     // floor height at the position
    coord3d fallspeed;  // x, z: decaying push per tick; y: fall speed
    coord3d prevpos;
    s32 lastwalk60;
    s32 lastmoveok60;
    f32 visionrange;
    s32 lastseetarget60;
    coord3d lastknowntargetpos;
    struct StandTile *targetTile;
    union {
        s32 seen_jarn_time;
        struct {
            s16 lastshooter;
            s16 timeshooter;
        };
    };
    f32 hearingscale;
    s32 lastheartarget60;
    rgba_u8 shadecol;
    rgba_u8 nextcol;
    f32 damage;  // negative: armour
    f32 maxdamage;
    AIRecord *ailist;
    u16 aioffset;
    s16 aireturnlist;
    u8 morale;
    u8 alertness;
    u8 flags2;  // FLAGS2
    u8 random;
    s32 timer60;
    s16 padpreset1;
    s16 chrpreset1;
    s16 chrseeshot;
    s16 chrseedie;
    rect4f collision_bounds;
    f32 shotjarnsum;
    f32 aimuplshoulder, aimuprshoulder, aimupback, aimsideback;
    f32 aimendlshoulder, aimendrshoulder, aimendback, aimendsideback;
    struct PropRecord *weapons_held[2];
    struct {
        struct ALSoundState *ptr_SEbuffer1;
        struct ALSoundState *ptr_SEbuffer2;
    } field_160[2];
    s32 field_178[2];
    BeamRecord beams[2];
    struct PropRecord *handle_positiondata_hat;
} ChrRecord;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(((ChrRecord *)0)->act_gopos) == CHR_ACT_UNION_BYTES, "gopos fills the action union");
static_assert(sizeof(((ChrRecord *)0)->act_patrol) == CHR_ACT_UNION_BYTES, "patrol fills the action union");
static_assert(offsetof(ChrRecord, field_20) == 0x20, "record head");
static_assert(offsetof(ChrRecord, act_bytes) == 0x2C, "action union place");
static_assert(offsetof(ChrRecord, sumground) == 0x2C + CHR_ACT_UNION_BYTES, "action union size");
#endif

// --- Per-stage globals ------------------------------------------------------------------------

extern ChrRecord *g_ChrSlots;
extern s32 g_NumChrSlots;
extern ChrRecord *g_ActiveChrs;
extern s32 g_ActiveChrsCount;
// The next character number handed out (5000 at stage load).
extern s32 player1_guardID;
extern f32 animation_rate;
// The difficulty modifiers (defined with the level, which sets them each tick).
extern f32 g_AiAccuracyModifier, g_AiDamageModifier, g_AiHealthModifier, g_AiReactionSpeed;
// The stage's objective flag word, set and tested by AI lists.
extern s32 objectiveregisters1;
extern s32 g_SeenJarnRecentlyGuardCount;
// The all-zero template of the invisible records.
extern ChrRecord global_action_block_temp_buffer;

#define CHR_SPARE_SLOTS 10
#define CHR_FIRST_RUNTIME_NUM 5000
#define CHR_INVISIBLE_NUM 254
// Setup list ids above this run as background lists on invisible records.
#define CHR_GLOBAL_LIST_ID_MIN 4096
// The most invisible records the per-tick code treats as global.
#define CHR_GLOBAL_RECORDS_MAX 512
#define CHR_START_WIDTH 20.0f
#define CHR_START_HEIGHT 185.0f
#define CHR_START_VISION 250.0f

// --- Records and slots ------------------------------------------------------------------------

// Stage-load reset (before the setup is read).
void init_guards(void);
void init_obj_register_difficulty_vals(void);
// count + 10 free slots from the stage bank.
void alloc_init_GUARDdata_entries(s32 count);
// One invisible record per setup list with an id above 4095.
void alloc_false_GUARDdata_to_exec_global_action(void);
// A prop from the pool joined with a free slot; null when either is used up.
struct PropRecord *chrAllocate(struct Model *model, coord3d *pos, f32 angle, struct StandTile *tile, AIRecord *ailist);
// Takes the first free slot for an existing prop; null (nothing changed) when none.
struct PropRecord *init_GUARDdata_with_set_values(struct PropRecord *prop, struct Model *model, coord3d *pos, f32 angle,
                                                  struct StandTile *tile, AIRecord *ailist);
// The in-use slot with that number, or null; each slot looked at counts as
// one unit of character-lookup work.
ChrRecord *chrFindByLiteralId(s32 chrnum);
s32 get_numguards(void);
s32 chrGetNumFree(void);
// Releases what a character owns (sounds, vertex copies, rooms, attached
// props, model); the prop itself stays with the caller.
void chrpropCleanupForRemoval(struct PropRecord *prop);
// Stage end: releases every character and gives its prop back.
void cleanupGuardData(void);
// Alerts every character that hears a noise of the current player.
void chrCheckGuardsHeardSound(f32 noise);
void chrSetMaxDamage(ChrRecord *chr, f32 value);
void chrAddHealth(ChrRecord *chr, f32 value);
// Sets CHRHIDDEN_MOVING, or clears it when unset is nonzero.
void chrSetMoving(ChrRecord *chr, s32 unset);
void chrlvToggleHiddenRelated(ChrRecord *chr, s32 hand, s32 on);
struct PropRecord *chrGetEquippedWeaponProp(ChrRecord *chr, s32 hand);
struct PropRecord *chrGetEquippedWeaponPropWithCheck(ChrRecord *chr, s32 hand);
// Whether the stage flag word shares a bit with bits (the character is unused).
s32 chrHasStageFlag(ChrRecord *chr, u32 bits);
// Characters that are active (alive and ticking) in the stage.
u32 chrGetNumActive(void);
// The character of a prop, or null (a character prop's, or the body of a
// player's prop); tests may also attach a record to any prop.
ChrRecord *chrFromProp(struct PropRecord *prop);
void chrAttachForTest(struct PropRecord *prop, ChrRecord *chr);
void chrDetachAllForTest(void);

// --- Movement, floor following and collision shape --------------------------------------------

// The model's root-position callback: slides the move along walls, adds the
// dying slide and the push, and follows the floor. Always returns 1.
s32 chrMoveRootCallback(struct Model *model, coord3d *src, coord3d *dst, f32 *groundout);
// Moves from src to dst through the collision tiles, sliding along a wall or
// round a corner (dst shortened); the tile reached, or null when blocked.
struct StandTile *chrMoveWithCollision(ChrRecord *chr, struct StandTile *tile, coord3d *src, coord3d *dst,
                                       s32 updateLastMoveOk);
void chrDetectRooms(ChrRecord *chr);
// The character's collision diamond for the prop queries (edges 0: none).
void chrUpdateCollisionBounds(struct PropRecord *prop, coord2d **polygon, s32 *edges, f32 *ytop, f32 *ground);
void chrGetChrWidthHeight(struct PropRecord *prop, f32 *width, f32 *height, f32 *step);

// --- What the stage load and the level call in the characters -----------------------------------

// Stage load's reset of the body/head table and its pools (chrbody.h).
void bodiesReset(s32 stage);

void init_path_table_links(void);
// The animation viewer of debug mode 8 (chranimview.cpp): the level turns it
// on exactly in that mode each render pass, and its tick drives the controls.
typedef struct ChrAnimViewer {
    s32 on;       // the debug mode is 8
    s32 index;    // the entry of animation_table_ptrs1 shown (never a placeholder)
    s32 stepMode; // toggled by L
    s32 stepFlag; // R held
} ChrAnimViewer;
extern ChrAnimViewer g_ChrAnimViewer;
void setanimationdebugflag(s32 flag);
// Previous and next animation of the list (placeholders skipped, wrapping at
// both ends), the step mode toggled, the step flag set.
void chrDecrementAnimationTablePointerCount(void);
void chrIncrementAnimationTablePointerCount(void);
void chrToggleAnimDebugStepMode(void);
void chrSetAnimDebugStepFlag(s32 flag);
// The viewer off at the list's first entry, step mode and flag clear.
void chrAnimViewerResetForTest(void);
// The per-frame visual update (chrtick.cpp): 1 when the character was
// released; drawing in one pass (chrdraw.cpp).
s32 chrTick(struct PropRecord *prop);
Gfx *chrRenderProp(struct PropRecord *prop, Gfx *gdl, s32 pass);
// Aiming and firing (chraim.cpp, chrfire.cpp): the split of a pitch between
// back and shoulders for a firing row (left, right: the hands in use); the
// hand's muzzle flash shown or hidden, and whether it shows; the muzzle of
// a drawn weapon in world space (0 when not drawn or without a fire node).
void chrlvUpdateAimendbackShoulders(ChrRecord *chr, const void *aimtable, s32 left, s32 right, f32 pitch);
void chrSetFiring(ChrRecord *chr, s32 hand, s32 firing);
s32 chrGetHeldWeaponFirePos(ChrRecord *chr, s32 hand, coord3d *out);
s32 chrIsFiringVisible(ChrRecord *chr, s32 hand);
// Sets flag 4 on the weapon object the character holds in a hand.
void chrSetWeaponFlag4(ChrRecord *chr, s32 hand);
// Creates a weapon object of a model for an item and puts it in the hand.
void something_with_generating_object(ChrRecord *chr, s32 model, s32 item, u32 flags);
// Distance from a character to the current player, and the alert a heard
// noise raises (perception).
f32 chrGetDistanceToJarn(ChrRecord *chr);
void chrlvAlertGuardToPlayerPosition(ChrRecord *chr);
