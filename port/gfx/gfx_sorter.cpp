// The translucency sorter (not written yet: group changes and deferred draws
// are recorded).
#include "gfx/gfx_stages.h"

bool dxlu_closed;

void gfx_dxlu_frame_reset(void) { dxlu_closed = false; }

void gfx_dxlu_draw(void) { gfx_stage_note("gfx_dxlu_draw", 0, nullptr); }

void gfx_dxlu_group(uint32_t mode) {
    const int64_t args[1] = {mode};
    gfx_stage_note("gfx_dxlu_group", 1, args);
}
