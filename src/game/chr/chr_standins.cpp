// What others call in the characters that is not built yet: the animation
// viewer (each only notes itself or keeps what tests read back).
#include "game/chr/chr.h"
#include "game/chr/chraction.h"

#include <math.h>

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

void setanimationdebugflag(s32) {}

s32 g_ChrStandinAnimStepFlag;
void chrDecrementAnimationTablePointerCount(void) { debStandinNote("chrDecrementAnimationTablePointerCount"); }
void chrIncrementAnimationTablePointerCount(void) { debStandinNote("chrIncrementAnimationTablePointerCount"); }
void chrToggleAnimDebugStepMode(void) { debStandinNote("chrToggleAnimDebugStepMode"); }
void chrSetAnimDebugStepFlag(s32 flag) { g_ChrStandinAnimStepFlag = flag; }
