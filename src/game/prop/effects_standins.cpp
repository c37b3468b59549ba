// What the effect pools' stage-load step asks of the casings' tick until it
// exists (weak, so the casings' own definition takes its place).
#include "game/prop/effects.h"

#define WEAK __attribute__((weak))

// The landing sound's slot: free (null) until a landing case plays in it.
WEAK struct SndState *g_CasingSfxState;
