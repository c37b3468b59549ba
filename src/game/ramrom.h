// Demo recording and playback (minimal: only the draw trace of the main
// random generator so far).
#pragma once

#include "console/os.h"

// Draws of the main generator since start; playback logs the draws per tick.
extern s32 g_portRandDrawCount;
// Set by playback while the tick named by QV_RNGTRACE is replayed; each draw
// is then traced on standard output.
extern s32 g_portRandTraceArmed;
