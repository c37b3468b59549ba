// Weak stand-ins for what the hands ask of the screen fades until they
// exist: the camera's flash only notes itself.
#include "deb.h"
#include "console/os.h"

#define WEAK __attribute__((weak))

WEAK void currentPlayerSetFadeColour(s32, s32, s32, f32) { debStandinNote("currentPlayerSetFadeColour"); }
WEAK void currentPlayerAdjustFade(f32, s32, s32, s32, f32) { debStandinNote("currentPlayerAdjustFade"); }
