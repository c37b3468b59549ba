// Desync detection: every 30th tick a fingerprint of the game state (the
// random seed and per player position, view, health, crosshair, weapons;
// FNV-1a parts, net_frame.h), sent ('K') once the tick is final and
// compared with the other players'. A mismatch is counted, named in the
// room's status line and logged with the differing parts (rate-limited).
// The match goes on: nothing is repaired.
#pragma once

#include "net/net_core.h"
#include "net/net_frame.h"

#define NET_DESYNC_INTERVAL 30
#define NET_DESYNC_SLOTS 16
#define NET_DESYNC_K_BYTES (14 + 4 * NET_FINGERPRINT_PARTS)

struct HashSlot {
    s32 tick; // -1: empty
    s32 sent;
    u32 hash;
    s32 nparts;
    u32 parts[NET_FINGERPRINT_PARTS];
};

void netDesyncBegin(u32 matchId, s32 players, s32 localSlot);
void netDesyncEnd(void);
s32 netDesyncCount(void);
// Fingerprint pairs compared so far (a player's against this machine's, one
// tick): what "desyncs 0" was measured over. Kept after the end like the count.
s32 netDesyncChecked(void);
void netDesyncOnTick(s32 tick);
void netDesyncOnFinal(s32 tick);
void netDesyncOnMessage(s32 from, NetReader *r);
