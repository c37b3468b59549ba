// Triangle set-up and submission (not written yet: each triangle is counted
// and recorded, nothing is drawn).
#include "gfx/gfx_stages.h"

void gfx_sp_tri1(uint8_t a, uint8_t b, uint8_t c, bool is_rect) {
    qv_tris_submitted++;
    const int64_t args[4] = {a, b, c, is_rect};
    gfx_stage_note("gfx_sp_tri1", 4, args);
}
