// The part of the OpenGL device not written yet: retained mode. Until it
// exists no retained draw is recorded.
#include "gfx/gfx_opengl.h"

// --- Retained mode ---------------------------------------------------------------------

int gl_ret_cull_state;
bool gl_ret_uses_vao;
ShaderProgram *gl_ret_bound_prg;

// Always answers -1 and allocates nothing, whatever count is asked for, so no handle is handed out
// that the empty destroy, draw and matrix calls below would have to honour.
int gfx_opengl_retained_create(uint32_t) {
    return -1;
}
void gfx_opengl_retained_destroy(int) {}
// Fails with -1 before looking at an argument: none of the arrays is read, so null pointers and
// zero sizes make no difference here.
int gfx_opengl_retained_build(int, uint32_t, ShaderProgram *, const float *, size_t, size_t, const float *,
                              const float *, const uint32_t *, const bool *, const uint8_t *, int) {
    return -1;
}
void gfx_opengl_retained_draw(int, const float *, const float *, const float *, const float *, const float *,
                              uint32_t, const float *, const float *, const float *) {}
void gfx_opengl_retained_matrices(int, int, const float *) {}
void gfx_opengl_retained_draw_indexed(int, const uint16_t *, uint32_t, const float *, const float *,
                                      const float *, const float *, const float *, uint32_t, const float *,
                                      const float *, const float *) {}
// Each output is optional: a null pointer is skipped and the rest are set to 0, so callers never
// read uninitialised counts.
void gfx_opengl_retained_stats(uint32_t *draws, uint32_t *tris, uint32_t *buffers, uint32_t *descs) {
    for (uint32_t *p : {draws, tris, buffers, descs})
        if (p) *p = 0;
}
