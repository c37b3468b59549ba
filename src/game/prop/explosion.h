// Explosions and smoke clouds: props of their own (kinds 7 and 8) whose
// records live in two per-stage pools. An explosion grows a cloud of flame
// billboards for its duration, hurts what is near at a fixed cadence, throws
// debris, leaves a scorch and then a smoke cloud; a cloud emits drifting,
// fading puffs. Both follow one row of their type table. Explosions also
// shake the players' views.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct StandTile;

#define EXPLOSION_POOL_SIZE 100
#define EXPLOSION_PARTS 40
#define EXPLOSION_TYPES 21
#define SMOKE_POOL_SIZE 20
#define SMOKE_PARTS 10
#define SMOKE_TYPES 11
// Slots the console had; more only with the unlimited-explosions settings.
#define EXPLOSION_CONSOLE_SLOTS 6
// A frame advances explosions and smoke by this many ticks at most.
#define EXPLOSION_TICK_CAP 15
// Ticks the view shakes after an explosion starts.
#define EXPLOSION_SHAKE_TICKS 6
// The scorch position's x when the explosion leaves no scorch.
#define EXPLOSION_NO_SCORCH_X 999999.9f
// Flame animation frames (textures).
#define EXPLOSION_FLAME_FRAMES 15
// Lines QV_SMOKEDBG prints at most.
#define SMOKEDBG_MAX_LINES 600

// The explosion types the rest of the game names.
#define EXPLOSIONTYPE_SILENT_BURST 1
#define EXPLOSIONTYPE_RISING 14
#define EXPLOSIONTYPE_STAGED_BURST 16

typedef struct ExplosionPart {
    coord3d pos;
    f32 size, rot; // the half-diagonal (s cos t, s sin t)
    s16 frame;     // 0 free, else 1 + ticks lived
} ExplosionPart;

typedef struct Explosion {
    struct PropRecord *prop;   // null: a free slot
    struct PropRecord *source; // left out of the damage; gives the smoke's place
    ExplosionPart parts[EXPLOSION_PARTS];
    s16 age;
    s16 unk3CA; // age at which damage may next be dealt
    s8 explosion_type;
    s8 unk3CD; // 1: leave a scorch
    s8 player; // credited with kills
    coord3d pos; // scorch position
    s16 room;    // room of the scorch position
} Explosion;

typedef struct SmokePart {
    coord3d pos;
    f32 size; // 0: free
    f32 rot, deltarot;
    f32 offset1, offset2; // wobble phases
    f32 alpha;            // 0-255
    s16 count;            // ticks lived
} SmokePart;

typedef struct Smoke {
    struct PropRecord *prop; // null: a free slot
    s16 duration;            // the cloud's age in ticks
    s16 smoke_type;
    SmokePart parts[SMOKE_PARTS];
} Smoke;

typedef struct s_explosiontype {
    f32 hrange, vrange, hchange, vchange;
    f32 explosion_size;
    f32 explosion_range, dmg_range;
    s16 duration, propagationrate;
    f32 flareanimspeed;
    s16 numshrapnelbits;
    f32 shrapnel_size, shrapnel_scatter_dist, shrapnel_hvel, shrapnel_vvel;
    u8 smoketype, sndID;
    f32 damage;
} s_explosiontype;

typedef struct s_smoketype {
    s16 duration, rateappear, ratedissolve, size;
    f32 bg_rotrate;
    u8 r, g, b;
    f32 fg_rotrate;
    s16 propagated_clouds;
} s_smoketype;

extern const s_explosiontype g_ExplosionTypes[EXPLOSION_TYPES];
extern const s_smoketype g_SmokeTypes[SMOKE_TYPES];
extern Explosion g_ExplosionBuffer[EXPLOSION_POOL_SIZE];
extern Smoke g_SmokeBuffer[SMOKE_POOL_SIZE];
// Ticks of view shake left (and the extra shake of a tank shell).
extern s32 g_NumExplosionEntries, g_NumSmokeEntries;
// A slot past the console's six was used this stage (logged once).
extern s32 g_PortExplosionPastSix;

// Stage load: both pools free, the shake counters 0, the debris, scorch and
// impact pools emptied (see effects.h).
void explosionPoolsReset(void);

// Starts an explosion of a type at pos; rooms is a 255-ended list. 1 when an
// explosion was made.
s32 explosionCreate(struct PropRecord *source, coord3d *pos, struct StandTile *tile, s16 type, s32 scorch,
                    s32 player, u8 *rooms, s32 mark);
// One damage pass with a horizontal and a vertical reach.
void explosionInflictDamage(struct PropRecord *prop, f32 h, f32 v);
// Starts a smoke cloud of a type at pos.
void explosionCreateSmoke(coord3d *pos, struct StandTile *tile, s16 type, u8 *rooms, s32 mark);
// The game tick of an explosion and of a cloud: 1 when it ended and its prop
// must be freed.
s32 explosionTick(struct PropRecord *prop);
s32 smokeTick(struct PropRecord *prop);
// Per view: the prop's depth for sorting; 0.
s32 explosionTickPlayer(struct PropRecord *prop);
s32 smokeTickPlayer(struct PropRecord *prop);
// Drawn in the translucent pass only; the advanced list.
Gfx *explosionRender(struct PropRecord *prop, Gfx *gdl, s32 withalpha);
Gfx *smokeRender(struct PropRecord *prop, Gfx *gdl, s32 withalpha);
// A tank shell's firing: both shake counters 6.
void setSixExplosionAndSmokeEntries(void);

// The billboard step shared by flames and puffs: the centre pulled toward
// the eye and its fraction o (see the drawing).
f32 explosionBillboardPull(const coord3d *eye, const coord3d *centre, coord3d *pulled);
// The factor 16-bit vertex coordinates are scaled by: 100, 10 or 1.
s32 explosionVertexScale(const f32 *coords, s32 n);

// Room in the frame's data area for bytes more (a reserve kept for what is
// drawn after the effects); logs once a stage when there is none.
#define EXPLOSION_FRAME_MEMORY_RESERVE 8192
bool explosionFrameMemoryLeft(s32 bytes);
// The same for cmds commands more at gdl in the frame's command area.
#define EXPLOSION_FRAME_COMMAND_RESERVE 1024
bool explosionFrameCommandsLeft(const Gfx *gdl, s32 cmds);

// QV_SMOKEDBG is read again at its next use, its lines counted anew.
void explosionResetForTest(void);

// Tests: the blasts that reach objects and characters and the players'
// damage intake, noted in the call trace and kept here while watched.
struct PropRecord;
typedef struct ExplosionHitNote {
    s32 kind; // prop kind hit (1 object, 3 character, 6 player)
    struct PropRecord *prop;
    f32 damage, dirx, dirz;
    s32 item;   // the item (objects), the flag (characters) or affects_armor (players)
    s32 owner;  // the attacker
    s32 player; // the current player during the call
} ExplosionHitNote;
#define EXPLOSION_HIT_NOTES 64
extern ExplosionHitNote g_ExplosionHitNotes[EXPLOSION_HIT_NOTES];
extern s32 g_ExplosionHitNoteCount;
void explosionHitNotesResetForTest(void);
// Notes every blast that reaches an object or a character and every damage
// intake of a player instead of applying it (1), or stops (0).
void explosionHitNotesWatchForTest(s32 on);
s32 explosionSmokeDbgLines(void);
