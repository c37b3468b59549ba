// Characters and AI (minimal: the counter the tick model takes each tick, and
// stand-ins for the level module's calls).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

// Characters ticked since the last frame; the tick model takes and clears it.
extern u32 g_PortHwChrsTicked;

struct Vertex;
// The model code's per-frame vertex allocator: room for count 16-byte
// vertices in the current frame's display-list memory.
struct Vertex *get_ptr_allocated_block_for_vertices(s32 count);

// --- Stand-ins until the characters and their AI are built ---------------------------
// The stage reset of the characters; it clears the stage flag word.
void init_guards(void);
// The stage flag word the AI lists set (0 at stage load), and whether it
// shares a bit with bits (the character is unused).
extern s32 objectiveregisters1;
s32 chrHasStageFlag(struct ChrRecord *chr, u32 bits);
// Characters that are active (alive and ticking) in the stage.
u32 chrGetNumActive(void);
void bodiesReset(s32 stage);
void init_path_table_links(void);
void cleanupGuardData(void);
// The animation viewer's flag (debug mode 8).
void setanimationdebugflag(s32 flag);
// Its controls: previous and next animation, the step mode, the step flag
// (kept in g_ChrStandinAnimStepFlag for tests).
void chrDecrementAnimationTablePointerCount(void);
void chrIncrementAnimationTablePointerCount(void);
void chrToggleAnimDebugStepMode(void);
void chrSetAnimDebugStepFlag(s32 flag);
extern s32 g_ChrStandinAnimStepFlag;

// --- The character behind a prop (stand-in: the player bodies' needs) -------
struct PropRecord;
struct Model;
// Hidden flags of a character.
#define CHRHIDDEN_MOVING 0x100
#define CHRHIDDEN_NO_AIM_TABLE 0x400
#define CHRHIDDEN_BODY_ANIMATED 0x800
typedef struct ChrRecord {
    u32 hidden;
    u8 actiontype;
    u8 fadealpha;
    u32 chrflags;
    s32 flags;
    struct Model *model;
    const void *aimtable;  // the firing aim table of the body's pose
    f32 aimendback, aimendsideback;
    f32 aimshoulders[2];
    s32 aimcount;
    struct PropRecord *weapons[2];  // held in the right and left hand
    s32 firing[2];
    coord3d firepos[2];  // firing points of drawn weapons
    s32 fireposknown[2];
    // What the AI lists and perception read (named as in the full record).
    s16 chrnum;
    s8 speedrating;
    s16 padpreset1, chrpreset1, chrseeshot, chrseedie;
    struct PropRecord *prop;
    f32 chrwidth, chrheight;
    f32 visionrange;
    s32 lastseetarget60;
    coord3d lastknowntargetpos;
    struct StandTile *targetTile;
    s32 seen_jarn_time;
    s32 lastheartarget60;
} ChrRecord;
#define CHRHIDDEN_ALERT_GUARD_RELATED 0x2
#define CHRFLAG_NEAR_MISS 0x4
#define ACT_DIE 4
#define ACT_DEAD 5
// The invisible records of the background lists and their count.
extern ChrRecord *g_ActiveChrs;
extern s32 g_ActiveChrsCount;
// The character of a prop, or null (a character prop's, or the body of a
// player's prop); stand-in: tests may attach one.
ChrRecord *chrFromProp(struct PropRecord *prop);
void chrStandinAttach(struct PropRecord *prop, ChrRecord *chr);
void chrStandinDetachAll(void);
// Characters ticked through chrTick since start.
extern s32 g_ChrStandinTicks;
s32 chrTick(struct PropRecord *prop);
Gfx *chrRenderProp(struct PropRecord *prop, Gfx *gdl, s32 pass);
void chrSetMoving(ChrRecord *chr, s32 unset);
struct PropRecord *chrGetEquippedWeaponProp(ChrRecord *chr, s32 hand);
void chrlvUpdateAimendbackShoulders(ChrRecord *chr, const void *aimtable, s32 flag1, s32 flag2, f32 back);
void chrSetFiring(ChrRecord *chr, s32 hand, s32 firing);
s32 chrGetHeldWeaponFirePos(ChrRecord *chr, s32 hand, coord3d *out);
// Sets flag 4 on the weapon object the character holds in a hand.
void chrSetWeaponFlag4(ChrRecord *chr, s32 hand);
// Creates a weapon object of a model for an item and puts it in the hand.
void something_with_generating_object(ChrRecord *chr, s32 model, s32 item, u32 flags);
