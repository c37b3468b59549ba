// The rollback driver's seams: everything it asks of lockstep, the match, the
// frame loop, the sound player and the snapshots, so that a test can drive it
// with a fake lockstep and a fake tick. Folder-private.
#pragma once

#include "rollback/gamestate.h"

struct RbEnv {
    s32 (*running)(void); // a match is active and lockstep runs
    s32 (*tick)(void);
    s32 (*epoch)(void);
    s32 (*confirmed)(void);
    s32 (*guesses)(s32 tick);
    s32 (*rollbackFrom)(void);
    void (*rollbackDone)(s32 resimulated);
    void (*rewind)(s32 tick);
    void (*simTick)(void);
    void (*applyStage)(s32 stage);
    void (*musicSettle)(void);
    int (*stillPlays)(void *state, void *sound);
    void (*reown)(void *state, void *owner);
    void (*stop)(void *state);
    u32 (*save)(GsSnapshot *snap);
    int (*restore)(const GsSnapshot *snap);
};

// Null puts the real environment back. Either way the driver's rings,
// counters, held change and self-test are cleared.
void rbSetEnvForTest(const RbEnv *env);

struct RbCounters {
    s32 soundsAgain, soundsNew, soundsStopped;
    s32 heldTick, heldStage, heldEpoch;
};
RbCounters rbCountersForTest(void);
// The tick a ring entry holds for `tick` (-1 none).
s32 rbSavedTickForTest(s32 tick);

// QV_RBTEST's value: 1 and t, k, inl when the self-test runs.
struct RbTestConfig {
    s32 t, k, inl;
};
int rbTestParse(const char *value, RbTestConfig *out);

void rbResimulate(s32 ticks);
int rbIsSoundHandle(const void *p);
