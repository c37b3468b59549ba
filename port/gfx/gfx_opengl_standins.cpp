// Parts of the OpenGL device not written yet: framebuffers and resolve
// passes, and retained mode. Until they exist everything draws into the
// window and no retained draw is recorded.
#include "gfx/gfx_opengl.h"

// --- Framebuffers ----------------------------------------------------------------------

static int sFramebufferCount = 1;

void gfx_opengl_framebuffers_reset(void) {
    sFramebufferCount = 1;
}
bool gfx_opengl_current_fb_invert_y(void) {
    return false;
}
int gfx_opengl_create_framebuffer(void) {
    return sFramebufferCount++;
}
void gfx_opengl_update_framebuffer_parameters(int, uint32_t, uint32_t, uint32_t, bool, bool, bool, bool) {}
bool gfx_opengl_start_draw_to_framebuffer(int, float noise_scale) {
    current_noise_scale = noise_scale;
    if (glBindFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}
void gfx_opengl_copy_framebuffer(int, int, int, int, bool, bool) {}
void gfx_opengl_clear_framebuffer(bool clear_color, bool clear_depth) {
    GLbitfield bits = 0;
    if (clear_color) bits |= GL_COLOR_BUFFER_BIT;
    if (clear_depth) {
        glDepthMask(GL_TRUE);
        current_depth_mask = true;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}
void gfx_opengl_resolve_msaa_color_buffer(int, int) {}
void *gfx_opengl_get_framebuffer_texture_id(int) {
    return nullptr;
}
void gfx_opengl_select_texture_fb(int) {}
void gfx_opengl_resolve_p64_aa(int, int) {}

// --- Retained mode ---------------------------------------------------------------------

int gl_ret_cull_state;
bool gl_ret_uses_vao;
ShaderProgram *gl_ret_bound_prg;

int gfx_opengl_retained_create(uint32_t) {
    return -1;
}
void gfx_opengl_retained_destroy(int) {}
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
