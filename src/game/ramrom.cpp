// Demo recording and playback (minimal: only the draw trace of the main
// random generator so far).
#include "ramrom.h"

s32 g_portRandDrawCount;
s32 g_portRandTraceArmed;
