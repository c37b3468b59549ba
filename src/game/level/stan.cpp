// Collision tiles (minimal: no tile file loads yet).
#include "game/level/stan.h"

#include "deb.h"
#include "console/os.h"

static s32 stan_c_debug;

void stanInit(void) { debTryAdd(&stan_c_debug, "stan_c_debug"); }
