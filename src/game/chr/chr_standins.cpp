// What others call in the characters that is not built yet: the animation
// viewer (each only notes itself or keeps what tests read back); and,
// weak so that their real modules replace them, the perception calls hearing
// makes and the K42 health multiplier.
#include "game/chr/chr.h"
#include "game/chr/chraction.h"

#include <math.h>

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#define WEAK __attribute__((weak))

void setanimationdebugflag(s32) {}

s32 g_ChrStandinAnimStepFlag;
void chrDecrementAnimationTablePointerCount(void) { debStandinNote("chrDecrementAnimationTablePointerCount"); }
void chrIncrementAnimationTablePointerCount(void) { debStandinNote("chrIncrementAnimationTablePointerCount"); }
void chrToggleAnimDebugStepMode(void) { debStandinNote("chrToggleAnimDebugStepMode"); }
void chrSetAnimDebugStepFlag(s32 flag) { g_ChrStandinAnimStepFlag = flag; }

WEAK f32 get_k42_health_mod(void) { return 1.0f; }
WEAK f32 get_k42_accuracy_mod(void) { return 1.0f; }
WEAK f32 get_k42_damage_mod(void) { return 1.0f; }
