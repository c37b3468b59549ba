// The match: the host packs the menus' match settings into a match-start
// record, makes an id and a seed, chooses the input delay and sends it all
// in 'G'; every machine (the host too) hands the record once to the front
// end, and when the match's stage begins, seeds the game, starts lockstep
// and the desync checks and switches the pad layer to lockstep playback.
// The stage end undoes it. Any machine ends the match for everyone ('E');
// so does this machine when lockstep gives up on a player, because a
// give-up decided by one machine's clock alone would split the simulations.
#pragma once

#include "net/net_core.h"

#define NET_MATCH_RECORD_BYTES 4096
#define NET_MATCH_DELAY_MIN 2
#define NET_MATCH_DELAY_MAX 30

void netMatchHostStart(void);
void netMatchOnMessage(s32 from, NetReader *r);
void netMatchOnEnd(s32 from, NetReader *r);
// Copies a pending record (in the lobby only) and arms the stage begin: its
// length, or 0.
s32 netMatchTakeStart(u8 *buf, s32 cap);
void netMatchStageBegin(s32 stage);
void netMatchStageEnd(void);
s32 netMatchActive(void);
void netMatchRequestEnd(void);
s32 netMatchTakeEnd(void);
// This machine's input delay choice in ticks (QV_NETDELAY, rollback, the
// room's round trips).
s32 netMatchInputDelay(void);

// Test seam: the record as at start.
void netMatchTestReset(void);
