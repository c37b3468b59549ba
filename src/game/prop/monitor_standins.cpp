// What the tracer drawing asks of the first-person gun drawing until it is
// built: drawing a beam (weak; noted for tests, draws nothing).
#include "game/prop/monitor.h"

#include "deb.h"

__attribute__((weak)) Gfx *gunRenderBeam(Gfx *gdl, struct BeamRecord *, s32) {
    debStandinNote("gunRenderBeam");
    return gdl;
}
