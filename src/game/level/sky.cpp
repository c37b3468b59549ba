// Sky, clouds and water (stand-ins: no sky is loaded, so nothing is drawn).
#include "game/level/sky.h"

#include "deb.h"

void skyTick(void) { debStandinNote("skyTick"); }

Gfx *skyRender(Gfx *gdl) {
    debStandinNote("skyRender");
    return gdl;
}
