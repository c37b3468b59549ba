// What others call in the characters that is not built yet: the animation
// viewer and the player's body weapon (each only notes itself or keeps what
// tests read back).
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

void chrSetWeaponFlag4(ChrRecord *, s32) { debStandinNote("chrSetWeaponFlag4"); }

void something_with_generating_object(ChrRecord *, s32, s32, u32) {
    debStandinNote("something_with_generating_object");
}
