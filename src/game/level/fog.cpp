// Fog and environment tables. The tables themselves are not written yet, so
// there is nothing to take from the code data.
#include "fog.h"

void portFogServeFromRom(void) {}
