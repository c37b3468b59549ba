// What the action update and the calm states ask of code not built yet,
// weak so that its real module replaces it: the AI interpreter (counts its
// runs and changes nothing).
#include "game/chr/chraction.h"

#define WEAK __attribute__((weak))

WEAK s32 g_ChrStandinAiRuns;
WEAK void ai(ChrRecord *, s32) { g_ChrStandinAiRuns++; }
