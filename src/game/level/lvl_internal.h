// State the stage load and the level drivers share (private to the level
// module and its tests).
#pragma once

#include "console/os.h"
#include "snd.h"

// Time stands still and player control is frozen while non-zero.
extern s32 g_LvlControlsLocked;
// Sum of g_ClockTimer since the stage began, and the never-reset total.
extern s32 g_LvlMatchTicks;
extern s32 g_LvlMatchTickTotal;
extern f32 g_CurrentMultiPlayerSec;
extern f32 g_CurrentMultiPlayerMin;
// The final-countdown sound while it exists.
extern SndState *g_MpSoundStateRelated;
