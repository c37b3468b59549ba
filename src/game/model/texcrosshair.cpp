// Crosshair tint (minimal: no crosshair copy is captured yet, so there is
// nothing to forget).
#include "game/model/texcrosshair.h"

void portTexCrosshairForget(const void *, const void *) {}
