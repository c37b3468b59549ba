// What the settings rows ask of the watch's test harness before it exists
// (weak stand-in in watchrows_needs_standins.cpp).
#pragma once

#include "console/os.h"

// Set while the harness runs its step from the row drawing.
extern s32 sPortWatchHarnessDraw;
