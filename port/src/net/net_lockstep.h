// Lockstep: every player's frame for every tick, so that all machines of a
// match simulate the same ticks from the same input. This machine samples
// its own input `inputDelay` ticks ahead and sends it ('I'); frames arrive
// into rings of 256 ticks per player. Before each tick the frame loop asks
// netLockstepAdmit: it runs when every player's frame for it is confirmed
// (or, with prediction, at most maxPredict ticks past the confirmed input,
// on guesses that repeat the last confirmed frame). A stall asks the missing
// player to resend ('N', answered with 'F') and sends this machine's own
// frames again, logs every second and gives up after 15 s or when the
// player's slot empties. Guesses that later prove wrong mark the oldest such
// tick (rollbackFrom) for the rollback driver.
//
// With waitForLoads, tick 0 waits until every player has loaded the stage:
// a machine says it has by its first 'I' (sent every resend period while it
// waits), so no give-up clock runs for a machine that is still loading; one
// that has not loaded after 60 s is given up on.
//
// Resend answers are bounded per asking peer: a frame goes to the same peer
// at most once per resend period, and the bytes answered stay within a
// budget per second; requests beyond it are not answered.
//
// Prediction stays off (maxPredict 0) until a rollback driver can repair a
// wrong guess: netLockstepAllowPrediction is that one switch.
#pragma once

#include "net/net_core.h"
#include "net/net_frame.h"

#define NET_LOCKSTEP_RING 256
#define NET_LOCKSTEP_PLAYERS 4
#define NET_LOCKSTEP_SEND_FRAMES 8
#define NET_LOCKSTEP_PREDICT 12
// Frames further ahead than this are dropped; a rewind reaches at most
// NET_LOCKSTEP_REWIND ticks back; resends cover the newest
// NET_LOCKSTEP_RESEND_SPAN + 1 ticks.
#define NET_LOCKSTEP_AHEAD 244
#define NET_LOCKSTEP_REWIND 243
#define NET_LOCKSTEP_RESEND_SPAN 248
#define NET_LOCKSTEP_NACK_MS 120
#define NET_LOCKSTEP_NOTICE_MS 1000
#define NET_LOCKSTEP_GIVE_UP_MS 15000
#define NET_LOCKSTEP_LOAD_GIVE_UP_MS 60000
#define NET_LOCKSTEP_LOAD_NOTICE_MS 5000
// Bytes of resends one peer's requests may draw per second (one answer of
// the whole resend span is about 9.6 KB).
#define NET_LOCKSTEP_ANSWER_BYTES_PER_S 16384
// An 'I' of 8 frames with 4 players' pacing values.
#define NET_LOCKSTEP_I_BYTES (10 + NET_FRAME_BYTES * NET_LOCKSTEP_SEND_FRAMES + 1 + 2 * NET_LOCKSTEP_PLAYERS)

struct NetLockstepHooks {
    s32 (*slotOfPeer)(s32 peer); // -1 when the peer has no slot
    s32 (*peerInSlot)(s32 slot); // 0 when the slot is empty
    void (*onTick)(s32 tick);    // before the game simulates the tick
    void (*onFinal)(s32 tick);   // the final tick advanced
    // Called once when a player is given up on (the match decides what follows).
    void (*onGiveUp)(s32 slot);
    // The player's shown name for log lines; may be null.
    const char *(*nameOfSlot)(s32 slot);
};

struct NetLockstepConfig {
    u32 matchId;
    s32 players;   // 1..4
    s32 localSlot;
    s32 inputDelay; // ticks, at least 1
    s32 waitForLoads; // tick 0 waits until every player has loaded the stage
    NetLockstepHooks hooks;
};

struct NetLockstepStats {
    s32 tick;
    s32 stalls;
    s32 dropped;
    s32 predicted;
    s32 rollbacks;
    s32 rolledTicks;
    s32 deepest;
    s32 skipped;
    f32 ahead;
    s32 players;
};

void netLockstepBegin(const NetLockstepConfig *cfg);
void netLockstepEnd(void);
s32 netLockstepActive(void);
// 1 when the next tick may run now; pumps the network itself.
s32 netLockstepAdmit(void);
// The pad layer's playback source: fills the next pad sample, returns its index.
s32 netLockstepPlayback(void *samples, s32 lastSample);
void netLockstepOnMessage(s32 from, u8 type, NetReader *r);
// The frame applied to the player on the tick being simulated; null when none.
const NetFrame *netLockstepFrame(s32 player);
s32 netLockstepTick(void);
s32 netLockstepEpoch(void);
s32 netLockstepConfirmed(void);
s32 netLockstepGuesses(s32 tick);
s32 netLockstepRollbackFrom(void);
void netLockstepRollbackDone(s32 resimulated);
void netLockstepRewind(s32 tick);
// 1 while stalled on missing input, or waiting for a player to load the
// stage: the slot waited for and the ms so far.
s32 netLockstepWaiting(s32 *slot, double *ms);
// 1 once every player has loaded the stage (at once without waitForLoads).
s32 netLockstepStarted(void);
// The match has ended: nobody is waited for any more. The other players'
// missing frames become what this machine guessed for them (no rollback)
// or neutral, so every tick is confirmed and a stage change held until its
// tick is confirmed goes ahead, though they stopped sending at the end.
void netLockstepMatchOver(void);
NetLockstepStats netLockstepStats(void);

// A pacing value in the quarter ticks 'I' carries: clamped to +-32000,
// else rounded half away from zero.
s16 netLockstepQuarterTicks(f32 ticks);

// The rollback driver turns guessing on once it can repair a wrong guess.
void netLockstepAllowPrediction(s32 on);
