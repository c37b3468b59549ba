// Renderer pieces called before they exist: the room cache's retained
// translucent units.
#include "gfx/gfx_sorter.h"

// The room cache hands the sorter no retained draws yet, so the sorter never
// has retained indices to replay; a call is recorded all the same.
void roc_xlu_replay_unit(int ret, const uint16_t *, uint32_t count) {
    const int64_t args[2] = {ret, count};
    gfx_stage_note("roc_xlu_replay_unit", 2, args);
}
