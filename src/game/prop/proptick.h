// Driving the props: the per-tick walk (characters' background work, beams,
// explosions, regeneration), the per-frame walk for the current player, the
// pickup walk, the operation every prop tick hands back, the sorted on-screen
// list, the per-room render passes, the use search and the props' collision
// types.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/prop/prop.h"

// What a prop's tick asks of the walk that ticked it.
#define TICKOP_NONE 0
#define TICKOP_FREE 1         // remove the prop
#define TICKOP_DISABLE 2      // out of the world, not freed (its owner brings it back)
#define TICKOP_RETICK 3       // tick it again in this walk
#define TICKOP_GIVETOPLAYER 4 // the current player takes it
#define TICKOP_CHANGEDLIST 5  // the handler moved the prop itself; the walk only moves on

// Regeneration: how long a taken object stays away, how near a player keeps
// it away at the last second, and the steps in which it then waits.
#define PROP_REGEN_TICKS 1200
#define PROP_REGEN_LAST_STEP 60
#define PROP_REGEN_NEAR_DIST 400.0f
// runtime_bitflags: a taken object waits to come back.
#define RUNTIMEBITFLAG_REGENWAIT 0x00000800
// runtime_bitflags: set at the end of the countdown from the object state's
// 0x10.
#define RUNTIMEBITFLAG_REGENSTATE10 0x00001000
// flags: set on reappearing in place when the state has 0x08.
#define PROPFLAG_REGEN_COLLISIONBLOCK 0x00000100
// Sound played where a regenerating object reappears.
#define PROP_REGEN_SOUND 82
// The translucency sorter's group command: second word 1 opens a group, 0
// closes it.
#define G_XLU_GROUP_WORD 0x49000000u
// The stage that draws its props only after the rooms' geometry.
#define PROP_POSTBG_ONLY_STAGE 54

extern PropRecord *g_InteractProp;

// Carries out a tick's operation on the prop (RETICK and CHANGEDLIST are the
// walks' own business and do nothing here).
void propExecuteTickOperation(PropRecord *prop, s32 op);
// The walk every prop tick goes through: from the tail through prev, the next
// prop kept before each tick; a retick moves the prop to the head (ticked
// again when the walk gets there, at once when it was the head).
void propsWalk(s32 (*tick)(PropRecord *prop));
// The per-tick prop work (the level tick calls it once a tick).
void chrpropTick(void);
// One prop's regeneration countdown (part of chrpropTick).
void propTickRegeneration(PropRecord *prop);
// The per-frame walk for the current player; the first player in the tick
// order also runs the frame's housekeeping.
void propsTick(void);
// The current player's pickup walk.
void propsTickPlayer(void);
// Rebuilds the on-screen list for the current player, farthest first.
void chraiUpdateOnscreenPropCount(void);
// The props of a room for a pass (0 before its geometry, 2 after, 1 in the
// translucent stage), closed by the whole view's scissor.
Gfx *chrpropsRenderPass(Gfx *gdl, s32 room, s32 pass);
// Draws one prop by its kind; withalpha draws its translucent part.
Gfx *chrpropRender(Gfx *gdl, PropRecord *prop, s32 withalpha);
// The prop the current player would use, nearest first; null for none.
PropRecord *propFindForInteract(void);
// The use action: 1 when nothing was in reach, else 0.
s32 jarn_interact_object(void);
// 1 when every player's prop is at least 400 units away.
s32 chrpropIsFarFromPlayers(PropRecord *prop);
// 1 when the two room lists (ended by a negative value) share a room.
s32 roomListsIntersect(const s32 *a, const s32 *b);
// Stage load: the on-screen list may log its overflow again.
void propTickStageReset(void);
// Tests: the overflow log, the use result and the stage put back.
void propTickResetForTest(void);
// Tests: the stage the render passes and the overflow log take as current.
void propTickSetStageForTest(s32 stage);
