// The game's random generators.
#include "random.h"

#include "game/input/ramrom.h"
#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>

u64 g_randomSeed = RANDOM_INITIAL_STATE;
u64 g_tlbRandomSeed = RANDOM_INITIAL_STATE;
u64 g_chrObjRandomSeed = RANDOM_INITIAL_STATE;

// One step: bits 1..32 of the state moved down one place, XOR the low half
// moved up twelve; the high half keeps only the old bit 0. A zero state stays
// zero for ever.
static inline u32 randomStep(u64 *state) {
    u64 s = *state;
    u64 s1 = (((s << 63) >> 31) | ((s << 31) >> 32)) ^ ((s << 44) >> 32);
    u64 s2 = s1 ^ ((s1 >> 20) & 0xFFF);
    *state = s2;
    return (u32)s2;
}

// Not inlined: the trace names the caller's return address.
__attribute__((noinline)) u32 randomGetNext(void) {
    u32 value = randomStep(&g_randomSeed);
    // Wraps rather than overflowing after 2^31 draws.
    g_portRandDrawCount = (s32)((u32)g_portRandDrawCount + 1);
    if (g_portRandTraceArmed) {
        printf("qv: rng draw %d from %p\n", g_portRandDrawCount, __builtin_return_address(0));
    }
    return value;
}

void randomSetSeed(u32 seed) {
    // Read on every call, so a fixed seed also covers later reseeds.
    const char *fixed = portEnvGet("QV_SEED");
    if (fixed) seed = (u32)atol(fixed);
    g_randomSeed = (u64)(s64)(s32)seed + 1;
}

u32 randomGetNextFrom(u64 *state) { return randomStep(state); }

u32 tlbRandomGetNext(void) { return randomStep(&g_tlbRandomSeed); }

u32 chrObjRandomGetNext(void) { return randomStep(&g_chrObjRandomSeed); }

void chrObjRandomSetSeed(s32 seed) { g_chrObjRandomSeed = (u64)(s64)seed + 1; }
