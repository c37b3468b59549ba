// The level setup loader (minimal: no setup loads yet, so there are no
// waypoints to check).
#include "game/prop/setup.h"

void portDbgCheckWp(const char *) {}
