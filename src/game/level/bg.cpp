// Stage backgrounds (minimal: no background loads yet).
#include "game/level/bg.h"

#include "deb.h"
#include "console/os.h"

static s32 bg_c_debug;

void bgInit(void) { debTryAdd(&bg_c_debug, "bg_c_debug"); }
