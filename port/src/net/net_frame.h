// One player's input for one game tick, as the machines of a match exchange
// it, and the game glue: sampling this machine's controls into a frame,
// feeding a frame to the pad layer, and the few calls through which the
// match reaches the menus, the random generators and the player records.
//
// The wire form is 37 bytes, little-endian, fields in declaration order.
// Two frames are the same exactly when their wire bytes are (floats by bit
// pattern, so 0.0 and -0.0 differ): that is how a guess is judged.
#pragma once

#include "net/net_core.h"

#define NET_FRAME_BYTES 37
#define NET_GAME_SAMPLE_RING 20
// Fingerprint parts: the seed and five per player, four players at most.
#define NET_FINGERPRINT_PARTS 21

struct NetFrame {
    u16 buttons;        // console pad buttons pressed or held since the previous tick
    s8 stickX, stickY;  // analogue stick
    s8 moveX, moveY;    // digital move, -1, 0 or +1
    u8 mouseDirect;     // 1: yaw and pitch drive the view directly
    f32 lookX, lookY;   // mouse look delta
    f32 yaw, pitch;     // direct view change in degrees (mouseDirect only)
    f32 aimScale;       // aim sensitivity; 1.0 is neutral
    u32 actionsHeld;    // port actions 0..22
    u32 actionsPressed;
    u16 actionOptions;  // the player's action options, packed by the action layer
};

// No input: all zero but aimScale 1.0.
void netFrameNeutral(NetFrame *f);
void netFrameWrite(NetWriter *w, const NetFrame *f);
// From the first field that does not fit on, the reader is failed and that
// field and the rest read as zero (aimScale too).
void netFrameRead(NetReader *r, NetFrame *f);
// Whether the two frames' wire forms are equal.
s32 netFrameSame(const NetFrame *a, const NetFrame *b);

// --- Game glue ---------------------------------------------------------------------------

typedef s32 (*NetGamePlaybackFn)(void *samples, s32 lastSample);

// This machine's controls for the tick, for player localPlayer.
void netGameSampleLocalInput(s32 localPlayer, NetFrame *out);
// Pad entry `player` of sample `index` takes the frame's pad fields; the
// action layer its actions. The rest the game asks for through the facade.
void netGameApplyFrame(void *samples, s32 index, s32 player, const NetFrame *f);
void netGameClearPad(void *samples, s32 index, s32 slot);
s32 netGameSampleRingSize(void);

// The match-start record of the menus' choices: its length, 0 or less when
// it cannot be packed.
s32 netGameCaptureMatch(u8 *out, s32 cap);
s32 netGameMatchPlayers(void);
s32 netGameMatchStage(void);
// Frame counters and the three random seeds, the same on every machine.
void netGameSeed(u64 seed);
void netGameInstallPlayback(NetGamePlaybackFn fn, s32 players);
void netGameRemovePlayback(void);
void netGameActionsNetMode(s32 on);

// State fingerprint: FNV-1a parts (see net_desync.h), their hash, the part
// names ("rng", "P2 position"; one static buffer) and a one-line summary of
// every player for the match log.
s32 netGameFingerprintParts(s32 players, u32 *parts);
u32 netGameFingerprint(s32 players);
const char *netGamePartName(s32 part);
void netGameDescribe(s32 players, char *out, s32 cap);
