// The translucency sorter (not written yet: group changes, deferred draws
// and offered triangles are recorded; every triangle stays in the batch).
#include "gfx/gfx_stages.h"

#include "port_env.h"

bool dxlu_closed;
uint32_t dxlu_num_tris, dxlu_num_states;

bool gfx_dxlu_enabled(void) {
    static int on = -1;
    if (on < 0) on = portEnvGet("QV_NOXLUSORT") ? 0 : 1;
    return on == 1;
}

bool gfx_dxlu_capture(const GfxTriSel *sel, size_t vstart, size_t nf) {
    const int64_t args[3] = {sel->zmode, (int64_t)vstart, (int64_t)nf};
    gfx_stage_note("gfx_dxlu_capture", 3, args);
    return false;
}

void gfx_dxlu_frame_reset(void) { dxlu_closed = false; }

void gfx_dxlu_draw(void) { gfx_stage_note("gfx_dxlu_draw", 0, nullptr); }

void gfx_dxlu_group(uint32_t mode) {
    const int64_t args[1] = {mode};
    gfx_stage_note("gfx_dxlu_group", 1, args);
}
