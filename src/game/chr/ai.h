// The AI interpreter: runs a character's, vehicle's or aircraft's AI list
// from where it last yielded until it yields again or ends, and the pieces of
// the chr commands that other code calls too.
//
// The AI interpreter's files:
// - the interpreter `ai` (`ai.h`): the run loop with its budget of 1,000 commands a call, the
//   pause and run-off lines, chr commands stepped over in object lists, the `QV_AIDBG` lines
//   (`ai`)
// - the seam between the run loop and its two command tables (`aiexec.h`)
// - the chr commands: flow, random numbers, self's actions and tests, perception, movement,
//   combat, settings, flags, other chrs, the timer, spawns, teleports, grenades, item drops,
//   clones and given items (`aichr`)
#pragma once

#include "console/os.h"

struct ChrRecord;
struct ObjectRecord;

// What ai runs: a chr (its ChrRecord) or an object (its ObjectRecord; only
// vehicles and aircraft have lists). The values are the prop types.
#define AI_KIND_OBJ 1
#define AI_KIND_CHR 3

// The most commands one call runs. A list that never yields is paused
// there: its position is stored as a yield would store it and the next call
// goes on from it.
#define AI_CALL_BUDGET 1000

// Runs entity's list (kind AI_KIND_CHR or AI_KIND_OBJ); a null entity, an
// object other than a vehicle or aircraft and any other kind do nothing.
void ai(void *entity, s32 kind);

// Whether QV_AIDBG asks for the interpreter's lines (read once).
s32 portAiDbg(void);
// Forgets which lists already logged a pause, a run off their memory or a
// chr command in an object list (a new stage forgets them by itself).
void aiResetLog(void);

// Whether the chr may start an action: not dying, dead or about to react to
// a hit, and not reacting to one unless it may act while it does.
s32 chrIsNotDeadOrShot(struct ChrRecord *chr);
// Whether the opcode is a chr command that needs self's chr; an object's
// list steps over such commands.
s32 aiCommandNeedsChr(s32 op);

// The chr commands' actions, by their own names.
void chraiStopAnimation(struct ChrRecord *chr);
void chrTrySurrender(struct ChrRecord *chr);
void chrFadeOut(struct ChrRecord *chr);
// Start a route to the player, or to chr id (it must have a model and a
// prop); false when nothing started (not free to act, or more than 9 chrs saw
// the player recently).
s32 chrGoToJarn(struct ChrRecord *chr, s32 speed);
s32 chrGoToChr(struct ChrRecord *chr, s32 id, s32 speed);
// Presses an alarm: an object stands at the pad (9000 the chr's preset) and
// is healthy; 1 when the chr went to press it.
s32 chrTryStartAlarm(struct ChrRecord *chr, s32 pad);
s32 actor_draws_throws_grenade_at_player_if_possible(struct ChrRecord *chr);
s32 chrDropItem(struct ChrRecord *chr, s32 model, s32 item);
s32 chrTryTeleportToPad(struct ChrRecord *self, s32 id, s32 pad);
s32 chrTryClone(struct ChrRecord *self, s32 id, s32 listid);
struct PropRecord *chrTryGiveItem(struct ChrRecord *chr, s32 model, s32 item, u32 flags);
