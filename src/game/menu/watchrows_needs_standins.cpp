// Weak stand-in for the watch test harness's drawing-mode flag.
#include "game/menu/watchrows_needs.h"

__attribute__((weak)) s32 sPortWatchHarnessDraw = 0;
