// The game's random generators: one shift-and-XOR step on 64-bit states.
// The states are plain game globals: netplay seeds all three at match start,
// demos record and reload the main and character/object states, and the
// music code saves and restores the main state around work that draws.
#pragma once

#include "console/os.h"

// Every state starts here when the program loads.
#define RANDOM_INITIAL_STATE 0xAB8D9F7781280783ull

extern u64 g_randomSeed;       // main generator, used by game code everywhere
extern u64 g_tlbRandomSeed;    // seeded only by netplay
extern u64 g_chrObjRandomSeed; // characters and objects

// Steps g_randomSeed and returns its new low 32 bits; counts the draw for
// demo playback and traces it while a demo tick is armed.
u32 randomGetNext(void);
// Seeds g_randomSeed with the seed widened with its sign, plus 1. QV_SEED,
// when set, replaces the argument so that every run draws the same sequence.
void randomSetSeed(u32 seed);
// Steps a caller-held state in place and returns its new low 32 bits.
u32 randomGetNextFrom(u64 *state);
u32 tlbRandomGetNext(void);
u32 chrObjRandomGetNext(void);
// As randomSetSeed for g_chrObjRandomSeed, without the environment override.
void chrObjRandomSetSeed(s32 seed);
