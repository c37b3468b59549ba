// The OpenGL device's framebuffers: records and their storage with a sample
// count the hardware takes, drawing, clearing and copying, the plain resolve
// into the window's present span, and the console-style resolve with its
// coverage blur and composite-video filter.
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_pc.h"

#include "port_crash.h"
#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

// Severity codes passed to sysLogPrintf throughout the device's framebuffer code.
enum { GL_LOG_ERROR = 1, GL_LOG_WARNING = 2, GL_LOG_NOTE = 3 };

// An id is an index into this vector, and id 0 stands for the window. Records are appended and not
// erased here, so ids stay valid, but growth can move the records: a Framebuffer pointer or
// reference must not be kept across gfx_opengl_create_framebuffer.
static std::vector<Framebuffer> framebuffers;
static size_t current_framebuffer;

// A single-sample RGB8 texture with its framebuffer, sized on demand.
struct GlScratch {
    // Both names stay 0 until scratchBind first uses the scratch; a zero fbo is its sign that
    // nothing has been generated yet.
    GLuint fbo, tex;
    // Size of the storage tex has now. Zero at the start, so the first bind with a real size
    // allocates.
    uint32_t w, h;
};
static GlScratch rs_scratch; // resolve_msaa_color_buffer
static GlScratch ws_scratch; // the multisampled window's plain texture
static GlScratch fb_scratch; // the plain fallback of resolve_p64_aa
// -1 until gl_blit_to has probed the window, then 1 if the window has sample buffers and 0 if not.
// The answer is kept for the rest of the run.
static int win_ms = -1;

// -1 until the driver is asked. Lowered later when a framebuffer is refused at a count the driver
// had claimed, so that later requests start from the lower limit.
static int msaa_cap = -1;
// Cleared when a multisample texture framebuffer is refused. From then on updates pick multisample
// renderbuffers, which the coverage shader cannot read, so the plain resolve is used.
static bool msaa_tex_ok = true;

// The video-filter kit.
enum { VI_COVERAGE, VI_BLEND, VI_VIEW, VI_COMPOSITE, VI_PROGRAMS };
// A non-zero VI_COVERAGE entry means the whole kit is built. VI_COMPOSITE may be 0 in a working
// kit, so test it before use.
static GLuint vi_prog[VI_PROGRAMS];
// GL silently ignores a uniform set at location -1, so an entry that was never looked up does no
// harm.
static GLint vi_u_src[VI_PROGRAMS] = {-1, -1, -1, -1};
static GLint vi_u_samples = -1, vi_u_size = -1, vi_u_strength = -1, vi_u_gain = -1;
static GLint vi_u_csize = -1, vi_u_cscale = -1, vi_u_cfreq = -1, vi_u_cframe = -1;
// Slot 0 takes the averaged colour with coverage in alpha, slot 1 the blurred picture or the
// coverage view, slot 2 the composite picture. A pass reads one slot and writes the next, so none
// samples the texture it draws into.
static GLuint vi_tex[3], vi_fbo[3];
static uint32_t vi_w, vi_h;
static GLuint vi_vbo, vi_vao;
// Remembers a failed vi_init, so the shaders are not compiled and the reason not logged again on
// every resolve.
static bool vi_failed;

// Switches of the console-style resolve, read on first use.
static bool sViSwitchesRead;
static float sLineGain, sCompositeFreq, sStrength;
static bool sNoComposite, sSoft;
// Counts composite passes. Only its lowest bit reaches the shader, where it flips the colour
// carrier's phase from one frame to the next.
static uint32_t sCompositeFrame;

// Takes ids that may be negative or past the end and answers null for them, which lets the public
// functions ignore a bad id instead of indexing outside the vector.
static Framebuffer *fbAt(int id) {
    return id >= 0 && (size_t)id < framebuffers.size() ? &framebuffers[(size_t)id] : nullptr;
}

// Falls back to 0, the window's framebuffer name, when the current index has no record yet.
static GLuint currentFbo(void) {
    return current_framebuffer < framebuffers.size() ? framebuffers[current_framebuffer].fbo : 0;
}

// The entry point is a loaded function pointer, null where the GL does not offer multisample
// textures.
static bool msTexturesAvailable(void) {
    return glTexImage2DMultisample != nullptr;
}

// Gives tex GL_RGB8 or GL_RGBA8 storage without disturbing the caller's 2D
// binding on the active unit (the device tracks those bindings itself).
static void texStorageKeepBinding(GLuint tex, GLint internalFormat, GLenum format, uint32_t w, uint32_t h) {
    GLint prev = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, (GLsizei)w, (GLsizei)h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, (GLuint)prev);
}

// Binds the scratch framebuffer, (re)sizing its texture to w x h.
static void scratchBind(GlScratch &s, GLenum target, uint32_t w, uint32_t h) {
    if (!s.fbo) {
        glGenFramebuffers(1, &s.fbo);
        glGenTextures(1, &s.tex);
    }
    glBindFramebuffer(target, s.fbo);
    // Storage is redone only on a change of size, so a steady window size costs one bind per use.
    // No filter is set on the texture because it is only written and read through framebuffer
    // blits.
    if (w != s.w || h != s.h) {
        texStorageKeepBinding(s.tex, GL_RGB8, GL_RGB, w, h);
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
        s.w = w;
        s.h = h;
    }
}

// Resolves the source's samples into the scratch at the same size and leaves
// the scratch bound for reading.
static void scratchResolve(GlScratch &s, const Framebuffer &src) {
    // Binding to GL_FRAMEBUFFER sets both the read and the draw side, so the two binds that follow
    // must come after it to split them again.
    scratchBind(s, GL_FRAMEBUFFER, src.width, src.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbo);
    // GL resolves a multisampled source only between rectangles of equal size. That is why this
    // step never scales and a scaling blit has to follow from the scratch.
    glBlitFramebuffer(0, 0, (GLint)src.width, (GLint)src.height, 0, 0, (GLint)src.width, (GLint)src.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
}

// The horizontal span a blit into the target covers: the pillarboxed
// picture's in the window, else the whole width.
static void presentSpan(int target, const Framebuffer &t, int *dx0, int *dx1) {
    // Only the window is pillarboxed. With a present x of 240 and a width of 1440 the span is 240
    // to 1680, and the columns outside it are not touched by the blit.
    if (target == 0 && g_GfxPresentW > 0) {
        *dx0 = g_GfxPresentX;
        *dx1 = g_GfxPresentX + g_GfxPresentW;
    } else {
        *dx0 = 0;
        *dx1 = (int)t.width;
    }
}

// --- Records ---------------------------------------------------------------------------

void gfx_opengl_framebuffers_reset(void) {
    // Makes record 0, the window, so that created framebuffers get ids from 1 up. A repeated call
    // leaves existing records and their ids alone.
    if (framebuffers.empty()) framebuffers.push_back(Framebuffer{});
}

const Framebuffer *gfx_opengl_framebuffer(int id) {
    return fbAt(id);
}

// Returns -1 while no multisampled framebuffer has been asked for, since the driver is queried
// only then.
int gfx_opengl_msaa_cap(void) {
    return msaa_cap;
}

void gfx_opengl_framebuffers_forget_for_test(void) {
    current_framebuffer = 0;  // the window again, not a target a test left bound
    msaa_cap = -1;
    msaa_tex_ok = true;
    sViSwitchesRead = false;
    vi_failed = false;
    // Textures, framebuffers and buffers are generated only after the programs were built, so
    // without the coverage program there is nothing to delete.
    if (!vi_prog[VI_COVERAGE]) return;
    for (GLuint &p : vi_prog) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    glDeleteTextures(3, vi_tex);
    glDeleteFramebuffers(3, vi_fbo);
    glDeleteBuffers(1, &vi_vbo);
    glDeleteVertexArrays(1, &vi_vao);
    // The next kit gets new, empty textures. A stale size here would make viSize believe they were
    // already allocated.
    vi_w = vi_h = 0;
}

// Answers false when the current index has no record, which is the case before the first reset.
bool gfx_opengl_current_fb_invert_y(void) {
    return current_framebuffer < framebuffers.size() && framebuffers[current_framebuffer].invert_y;
}

int gfx_opengl_create_framebuffer(void) {
    framebuffers.push_back(Framebuffer{});
    int id = (int)framebuffers.size() - 1;
    Framebuffer &fb = framebuffers.back();
    glGenTextures(1, &fb.clrbuf);
    GLint prev = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    glBindTexture(GL_TEXTURE_2D, fb.clrbuf);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minification filter expects mipmaps, and this texture has none; without a plain
    // filter it would be incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, (GLuint)prev);
    // With framebuffers disabled only the texture is made, so an id can still be handed out and
    // its texture selected.
    if (gfx_framebuffers_enabled) {
        glGenRenderbuffers(1, &fb.clrbuf_msaa);
        glGenRenderbuffers(1, &fb.rbo);
        glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
        // One pixel is a placeholder; gfx_opengl_update_framebuffer_parameters gives the real size
        // and attaches colour and depth.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
        glGenFramebuffers(1, &fb.fbo);
    }
    return id;
}

// Overwrites the values the update function compares against to decide on new storage, so it must
// run after those comparisons and not before.
static void fbRecord(Framebuffer &fb, uint32_t w, uint32_t h, uint32_t samples, bool invert_y, bool depth) {
    fb.width = w;
    fb.height = h;
    fb.has_depth_buffer = depth;
    fb.msaa_level = samples;
    fb.invert_y = invert_y;
}

// The cap is the lower of the general limit and the one for colour textures, because the same
// count serves either kind of storage. Limits of 32 and 8 give 8; a texture limit reported as 0 is
// ignored, and the result is at least 1.
static void msaaCapQuery(void) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (msTexturesAvailable()) {
        GLint texSamples = 0;
        glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &texSamples);
        if (texSamples > 0 && texSamples < maxSamples) maxSamples = texSamples;
    }
    msaa_cap = maxSamples < 1 ? 1 : maxSamples;
    sysLogPrintf(GL_LOG_NOTE, "GL: up to %dx MSAA", msaa_cap);
}

// Brings a framebuffer to the wanted size, sample count and depth, reallocating only what differs
// from its record. When the GL rejects a combination it records what was tried and calls itself
// with a weaker one. With framebuffers enabled it leaves fb.fbo bound without changing
// current_framebuffer, so drawing must be started again through
// gfx_opengl_start_draw_to_framebuffer.
void gfx_opengl_update_framebuffer_parameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                              bool opengl_invert_y, bool render_target, bool has_depth_buffer,
                                              bool can_extract_depth) {
    Framebuffer *rec = fbAt(fb_id);
    if (!rec) return;
    Framebuffer &fb = *rec;
    // An attachment of zero size makes a framebuffer incomplete, and the composite pass divides by
    // the height. A minimised window can therefore not pass a zero through to either.
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    if (msaa_level == 0) msaa_level = 1;
    if (!gfx_framebuffers_enabled) {
        fbRecord(fb, width, height, msaa_level, opengl_invert_y, false);
        return;
    }
    if (fb_id != 0 && msaa_level > 1) {
        // Halving keeps the count a power of two if the request was one: 16 asked with a cap of 6
        // goes to 8 and then to 4.
        if (msaa_cap < 0) msaaCapQuery();
        while (msaa_level > 1 && msaa_level > (uint32_t)msaa_cap) msaa_level /= 2;
        if (msaa_level < 1) msaa_level = 1;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    if (fb_id == 0) {
        // The window's storage belongs to the window manager.
        fbRecord(fb, width, height, msaa_level, opengl_invert_y, has_depth_buffer);
        return;
    }

    // Compared with the record of the last update, after the request was clamped. Comparing the
    // raw request would reallocate on each call whenever the cap lowers it.
    const bool sizeSame = width == fb.width && height == fb.height && msaa_level == fb.msaa_level;
    // The coverage shader fetches single samples, which works on a multisample texture but not on
    // a renderbuffer. The texture is used only when that resolve is switched on and has not been
    // refused.
    const bool useTexture = msaa_level > 1 && gfx_p64_aa && msTexturesAvailable() && msaa_tex_ok;
    // Turning the console-style resolve on or off changes the kind of storage even at the same
    // size, so the kind is part of the comparison.
    const bool colourSame = sizeSame && useTexture == fb.msaa_is_texture;
    bool reallocated = false;
    if (!colourSame) {
        reallocated = true;
        if (useTexture) {
            if (!fb.clrtex_msaa) glGenTextures(1, &fb.clrtex_msaa);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, fb.clrtex_msaa);
            // The last argument asks for fixed sample positions. GL demands them when a texture
            // shares a framebuffer with a renderbuffer, as this one does with the depth buffer.
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, (GLsizei)msaa_level, GL_RGB8, (GLsizei)width,
                                    (GLsizei)height, GL_TRUE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                   fb.clrtex_msaa, 0);
        } else if (msaa_level > 1) {
            glBindRenderbuffer(GL_RENDERBUFFER, fb.clrbuf_msaa);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, (GLsizei)msaa_level, GL_RGB8, (GLsizei)width,
                                             (GLsizei)height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fb.clrbuf_msaa);
        } else {
            // A single-sample framebuffer draws straight into clrbuf, the texture that
            // gfx_opengl_select_texture_fb binds, so it can be sampled without a resolve.
            texStorageKeepBinding(fb.clrbuf, GL_RGB8, GL_RGB, width, height);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.clrbuf, 0);
        }
        fb.msaa_is_texture = useTexture;
    }

    // The depth storage itself is kept when depth is dropped; only the attachment goes, and a
    // later request for depth attaches it again.
    if (!has_depth_buffer) {
        if (fb.has_depth_buffer)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    } else if (!(sizeSame && fb.has_depth_buffer)) {
        // Depth must have the same sample count as colour or the framebuffer is incomplete, so a
        // change of count alone also lands here.
        reallocated = true;
        glBindRenderbuffer(GL_RENDERBUFFER, fb.rbo);
        if (msaa_level > 1) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, (GLsizei)msaa_level, GL_DEPTH24_STENCIL8,
                                             (GLsizei)width, (GLsizei)height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)width, (GLsizei)height);
        }
        // New storage for an attached renderbuffer keeps the attachment, so attaching is needed
        // only when depth was off before.
        if (!fb.has_depth_buffer)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb.rbo);
    }

    // Unchanged storage was already checked when it was made. Single-sample framebuffers are not
    // checked, which also ends the chain of retries below.
    if (msaa_level > 1 && reallocated) {
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            // Recorded before the retry so that it compares with what is allocated now. After a
            // refused texture the size matches and only colour is redone; after a halved count
            // both colour and depth are.
            fbRecord(fb, width, height, msaa_level, opengl_invert_y, has_depth_buffer);
            if (fb.msaa_is_texture) {
                sysLogPrintf(GL_LOG_WARNING,
                             "GL: %ux MSAA texture framebuffer rejected (0x%x), P64 AA falls back to the plain "
                             "resolve",
                             msaa_level, status);
                // Set before the call below, which then chooses a renderbuffer at the same sample
                // count. Left true, the call would try the same texture again without end.
                msaa_tex_ok = false;
                gfx_opengl_update_framebuffer_parameters(fb_id, width, height, msaa_level, opengl_invert_y,
                                                         render_target, has_depth_buffer, can_extract_depth);
            } else {
                uint32_t half = msaa_level / 2;
                sysLogPrintf(GL_LOG_WARNING, "GL: %ux MSAA framebuffer rejected (0x%x), trying %ux", msaa_level,
                             status, half);
                // Retries go down step by step, for example 8, 4, 2, 1, and the lowered cap spares
                // later framebuffers the counts that failed.
                msaa_cap = (int)half;
                gfx_opengl_update_framebuffer_parameters(fb_id, width, height, half, opengl_invert_y,
                                                         render_target, has_depth_buffer, can_extract_depth);
            }
            return;
        }
    }
    fbRecord(fb, width, height, msaa_level, opengl_invert_y, has_depth_buffer);
}

// --- Drawing, clearing, copying --------------------------------------------------------

bool gfx_opengl_start_draw_to_framebuffer(int fb_id, float noise_scale) {
    Framebuffer *fb = fbAt(fb_id);
    if (!gfx_framebuffers_enabled || !fb) return false;
    // The noise cells of the shaders stay the size of console pixels.
    if (noise_scale != 0.0f) current_noise_scale = 1.0f / noise_scale;
    glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
    // Passes that bind other framebuffers return to this one through currentFbo, so the index has
    // to follow the bind.
    current_framebuffer = (size_t)fb_id;
    return true;
}

void gfx_opengl_clear_framebuffer(bool clear_color, bool clear_depth) {
    // glClear obeys the scissor box, and the whole framebuffer is meant here. The test is switched
    // on again at the end whatever it was before.
    glDisable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (clear_color) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clear_depth) {
        // The depth and stencil write masks also limit glClear. A draw that left depth writes off
        // would otherwise make the depth clear do nothing.
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearStencil(0);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    // Puts back the mask the device tracks, so that its own record of the GL state stays true.
    if (clear_depth) glDepthMask(current_depth_mask ? GL_TRUE : GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
}

// Clears one rectangle by narrowing the scissor box for the length of the clear. The box is put
// back, but the scissor test is left enabled and the clear colour left at opaque black.
void gfx_opengl_clear_color_area(int x, int y, int width, int height, const float rgba[4]) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glScissor(box[0], box[1], box[2], box[3]);
}

// Binds the framebuffer being drawn into again after a pass elsewhere. The
// window's read buffer goes back to the back buffer; a framebuffer object
// has no such buffer (asking for one is an error).
static void rebindCurrent(void) {
    GLuint fbo = currentFbo();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (fbo == 0) glReadBuffer(GL_BACK);
}

// Copies colour into the whole of the destination. A negative left or top takes the entire source
// and scales it; otherwise a piece of the destination's size is taken unscaled. With left 10, top
// 20 and a 320x240 destination the piece runs from (10, 20) to (330, 260).
void gfx_opengl_copy_framebuffer(int fb_dst, int fb_src, int left, int top, bool flip_y, bool use_back) {
    Framebuffer *dst = fbAt(fb_dst), *src = fbAt(fb_src);
    if (!gfx_framebuffers_enabled || !dst || !src) return;
    GLint dy0 = 0, dy1 = (GLint)dst->height;
    if (flip_y) {
        // Swapped destination edges make the blit mirror the picture vertically, so no second pass
        // is needed.
        dy0 = (GLint)dst->height;
        dy1 = 0;
    }
    GLint sx0, sy0, sx1, sy1;
    if (left < 0 || top < 0) {
        sx0 = sy0 = 0;
        sx1 = (GLint)src->width;
        sy1 = (GLint)src->height;
    } else {
        sx0 = left;
        sy0 = top;
        sx1 = left + (GLint)dst->width;
        sy1 = top + (GLint)dst->height;
    }
    // The scissor box also cuts what a blit writes, so it must be off or parts of the destination
    // keep their old pixels.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst->fbo);
    if (fb_src != 0) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    } else {
        // OpenGL ES has no front buffer to read, so there the back buffer is used whatever
        // use_back says.
        glReadBuffer((use_back || gl_es) ? GL_BACK : GL_FRONT);
    }
    glBlitFramebuffer(sx0, sy0, sx1, sy1, 0, dy0, (GLint)dst->width, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    rebindCurrent();
    glEnable(GL_SCISSOR_TEST);
}

// The texture name is packed into the pointer; it is no address to read from. For a multisampled
// framebuffer clrbuf is not what gets drawn into, so its pixels reach a texture only by a resolve
// into a single-sample framebuffer.
void *gfx_opengl_get_framebuffer_texture_id(int fb_id) {
    Framebuffer *fb = fbAt(fb_id);
    return fb ? (void *)(uintptr_t)fb->clrbuf : nullptr;
}

void gfx_opengl_select_texture_fb(int fb_id) {
    // An id from a display-list word: one beyond the records is ignored, as
    // the other framebuffer operations ignore it.
    Framebuffer *fb = fbAt(fb_id);
    if (!fb) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fb->clrbuf);
    // Matches the linear filter the texture was created with, so the device's record for unit 0
    // agrees with GL.
    current_textures_linear_filter[0] = true;
}

// --- Plain resolve ---------------------------------------------------------------------

// Blits the bound read framebuffer's (0, 0, sw, sh) to (dx0, 0, dx1, dy1) of
// dst_fbo. A multisampled window takes only blits that do not scale, so a
// scaled one goes through a plain texture of the destination's size first.
static void gl_blit_to(GLuint dst_fbo, uint32_t sw, uint32_t sh, int dx0, int dx1, int dy1, GLenum filter) {
    // Asked once, on the first blit. The sample queries describe the bound draw framebuffer, so
    // the window has to be bound for them, and the caller's read framebuffer is put back
    // afterwards because the blit still needs it.
    if (win_ms < 0) {
        GLint read = 0, buffers = 0, samples = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        glGetIntegerv(GL_SAMPLES, &samples);
        win_ms = buffers > 0 ? 1 : 0;
        if (win_ms)
            sysLogPrintf(GL_LOG_WARNING,
                         "GL: the window is multisampled (%d samples, a driver antialiasing override?); scaled "
                         "frames reach it through a plain texture",
                         samples);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
    }
    const int width = dx1 - dx0;
    // A 640x480 frame shown in the span 240 to 1680 at height 1080 has a width of 1440, so it
    // scales. A shift to the right alone does not count as scaling.
    const bool scales = (uint32_t)width != sw || (uint32_t)dy1 != sh;
    if (dst_fbo == 0 && win_ms == 1 && width > 0 && dy1 > 0 && scales) {
        scratchBind(ws_scratch, GL_DRAW_FRAMEBUFFER, (uint32_t)width, (uint32_t)dy1);
        // The requested filter does its work here, where the size changes. The second blit is one
        // to one, so nearest loses nothing.
        glBlitFramebuffer(0, 0, (GLint)sw, (GLint)sh, 0, 0, width, dy1, GL_COLOR_BUFFER_BIT, filter);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ws_scratch.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, dy1, dx0, 0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst_fbo);
    glBlitFramebuffer(0, 0, (GLint)sw, (GLint)sh, dx0, 0, dx1, dy1, GL_COLOR_BUFFER_BIT, filter);
}

// Averages a framebuffer's samples into another framebuffer or the window's present span. Also
// serves single-sample sources, for which it is an ordinary scaled copy. Always leaves the scissor
// test enabled.
void gfx_opengl_resolve_msaa_color_buffer(int fb_id_target, int fb_id_source) {
    Framebuffer *dst = fbAt(fb_id_target), *src = fbAt(fb_id_source);
    if (!gfx_framebuffers_enabled || !dst || !src) return;
    int dx0, dx1;
    presentSpan(fb_id_target, *dst, &dx0, &dx1);
    glDisable(GL_SCISSOR_TEST);
    const bool sizesDiffer = src->width != dst->width || src->height != dst->height;
    // A blit from samples may not scale, and the window's span can differ from the source in place
    // and width. In those cases the samples are averaged at their own size first; otherwise a
    // single blit resolves directly.
    if (src->msaa_level > 1 && (fb_id_target == 0 || sizesDiffer)) {
        scratchResolve(rs_scratch, *src);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
    }
    gl_blit_to(dst->fbo, src->width, src->height, dx0, dx1, (int)dst->height, GL_NEAREST);
    rebindCurrent();
    glEnable(GL_SCISSOR_TEST);
}

// --- The video-filter kit --------------------------------------------------------------

static const char kViVertex[] = "in vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";

// Writes the average colour and, in alpha, the share of samples in the larger of two groups: those
// like sample 0 and the rest. With 4 samples, 3 alike give 0.75 whether sample 0 is among them or
// is the odd one, so coverage runs from 0.5 to 1. The tolerance of 1.5 steps forgives a rounding
// difference of one 8-bit step.
static const char kViCoverage[] = "uniform sampler2DMS uSrc;\n"
                                  "uniform int uSamples;\n"
                                  "out vec4 outColor;\n"
                                  "void main() {\n"
                                  "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
                                  "    vec3 c0 = texelFetch(uSrc, p, 0).rgb;\n"
                                  "    vec3 sum = c0;\n"
                                  "    int same = 1;\n"
                                  "    for (int i = 1; i < uSamples; i++) {\n"
                                  "        vec3 c = texelFetch(uSrc, p, i).rgb;\n"
                                  "        sum += c;\n"
                                  "        if (all(lessThan(abs(c - c0), vec3(1.5 / 255.0)))) same++;\n"
                                  "    }\n"
                                  "    float cov = float(max(same, uSamples - same)) / float(uSamples);\n"
                                  "    outColor = vec4(sum / float(uSamples), cov);\n"
                                  "}\n";

// Mixes a pixel with the mean of its 3x3 neighbourhood by how uncovered it is. Coverage 0.75 at
// strength 1 takes a quarter of the mean; full coverage or strength 0 leaves the pixel unchanged,
// so flat interiors stay sharp. Neighbours beyond the border repeat the edge pixel.
static const char kViBlend[] = "uniform sampler2D uTex;\n"
                               "uniform ivec2 uSize;\n"
                               "uniform float uStrength;\n"
                               "out vec4 outColor;\n"
                               "void main() {\n"
                               "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
                               "    vec4 c = texelFetch(uTex, p, 0);\n"
                               "    vec3 acc = vec3(0.0);\n"
                               "    for (int dy = -1; dy <= 1; dy++) {\n"
                               "        for (int dx = -1; dx <= 1; dx++) {\n"
                               "            ivec2 q = clamp(p + ivec2(dx, dy), ivec2(0), uSize - ivec2(1));\n"
                               "            acc += texelFetch(uTex, q, 0).rgb;\n"
                               "        }\n"
                               "    }\n"
                               "    float w = clamp((1.0 - c.a) * uStrength, 0.0, 1.0);\n"
                               "    outColor = vec4(mix(c.rgb, acc / 9.0, w), 1.0);\n"
                               "}\n";

// Shows coverage as grey on white. Since coverage does not fall below 0.5, the factor 2 spreads it
// over the full range: at gain 1, coverage 1 gives white, 0.75 mid grey and 0.5 black.
static const char kViView[] = "uniform sampler2D uTex;\n"
                              "uniform float uGain;\n"
                              "out vec4 outColor;\n"
                              "void main() {\n"
                              "    float cov = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0).a;\n"
                              "    float v = clamp(1.0 - (1.0 - cov) * 2.0 * uGain, 0.0, 1.0);\n"
                              "    outColor = vec4(v, v, v, 1.0);\n"
                              "}\n";

// Encodes 33 taps, a quarter of a native pixel apart, into one signal and decodes them again.
// Brightness is averaged over about one carrier period so colour cancels out: at 0.5866 the half
// period is 0.852, which keeps the 7 taps within 0.75. Colour is multiplied by the carrier and
// smoothed; that halves it, which the factor 1.9 nearly makes up for. The phase turns by half a
// period per line and per frame.
static const char kViComposite[] =
    "uniform sampler2D uTex;\n"
    "uniform vec2 uSizeF;\n"
    "uniform float uScale;\n"
    "uniform float uFreq;\n"
    "uniform float uFrame;\n"
    "out vec4 outColor;\n"
    "const float PI = 3.14159265;\n"
    "vec3 toYiq(vec3 c) { return vec3(dot(c, vec3(0.299, 0.587, 0.114)), dot(c, vec3(0.596, -0.274, -0.322)), "
    "dot(c, vec3(0.211, -0.523, 0.312))); }\n"
    "vec3 toRgb(vec3 y) { return vec3(y.x + 0.956 * y.y + 0.621 * y.z, y.x - 0.272 * y.y - 0.647 * y.z, y.x - "
    "1.106 * y.y + 1.703 * y.z); }\n"
    "void main() {\n"
    "    vec2 p = gl_FragCoord.xy;\n"
    "    float line = floor(p.y * uScale);\n"
    "    float x0 = p.x * uScale;\n"
    "    float half_period = 0.5 / uFreq;\n"
    "    float ys = 0.0, yw = 0.0, is = 0.0, iw = 0.0, qs = 0.0, qw = 0.0;\n"
    "    for (int k = -16; k <= 16; k++) {\n"
    "        float dx = float(k) * 0.25;\n"
    "        float xs = x0 + dx;\n"
    "        vec3 yiq = toYiq(texture(uTex, vec2(xs / uScale, p.y) / uSizeF).rgb);\n"
    "        float ph = 2.0 * PI * uFreq * xs + PI * (line + uFrame);\n"
    "        float s = yiq.x + yiq.y * cos(ph) + yiq.z * sin(ph);\n"
    "        float wl = (abs(dx) <= half_period) ? 1.0 : 0.0;\n"
    "        float wi = exp(-dx * dx / 2.0);\n"
    "        float wq = exp(-dx * dx / 4.5);\n"
    "        ys += s * wl; yw += wl;\n"
    "        is += s * cos(ph) * wi; iw += wi;\n"
    "        qs += s * sin(ph) * wq; qw += wq;\n"
    "    }\n"
    "    vec3 o = vec3(ys / yw, 1.9 * is / iw, 1.9 * qs / qw);\n"
    "    outColor = vec4(clamp(toRgb(o) * 0.95, 0.0, 1.0), 1.0);\n"
    "}\n";

// On failure fills log, deletes the shader and returns 0 with ok false. On success log is not
// written, so the caller may read it only after a failure.
static GLuint vi_compile_stage(GLenum kind, const std::string &text, bool *ok, char *log, GLsizei logSize) {
    GLuint sh = glCreateShader(kind);
    const char *src = text.c_str();
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    GLint status = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &status);
    *ok = status == GL_TRUE;
    if (!*ok) {
        log[0] = '\0';
        glGetShaderInfoLog(sh, logSize, nullptr, log);
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

// A program of the kit from its two texts, or 0 with the reason logged.
static GLuint vi_compile(const std::string &vs, const std::string &fs) {
    char log[1024];
    bool ok = false;
    GLuint v = vi_compile_stage(GL_VERTEX_SHADER, vs, &ok, log, sizeof log);
    if (!ok) {
        sysLogPrintf(GL_LOG_ERROR, "P64 AA vertex shader: %s", log);
        return 0;
    }
    GLuint f = vi_compile_stage(GL_FRAGMENT_SHADER, fs, &ok, log, sizeof log);
    if (!ok) {
        sysLogPrintf(GL_LOG_ERROR, "P64 AA fragment shader: %s\n%s", log, fs.c_str());
        glDeleteShader(v);
        return 0;
    }
    GLuint prg = glCreateProgram();
    glAttachShader(prg, v);
    glAttachShader(prg, f);
    // An attribute binding takes effect at the next link, so it has to come before glLinkProgram.
    if (gl_glsl_version < 130) glBindAttribLocation(prg, 0, "aPos");
    glLinkProgram(prg);
    // A linked program no longer needs its shader objects. Detaching them first lets the deletes
    // free them at once.
    glDetachShader(prg, v);
    glDetachShader(prg, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(prg, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        log[0] = '\0';
        glGetProgramInfoLog(prg, sizeof log, nullptr, log);
        sysLogPrintf(GL_LOG_ERROR, "P64 AA link: %s", log);
        glDeleteProgram(prg);
        return 0;
    }
    return prg;
}

// Builds the kit on the first resolve that needs it and remembers either outcome. A false result
// sends the caller to the plain resolve.
static bool vi_init(void) {
    if (vi_prog[VI_COVERAGE]) return true;
    if (vi_failed) return false;
    if (!glTexImage2DMultisample || !glGenVertexArrays || !glBindVertexArray) {
        sysLogPrintf(GL_LOG_WARNING,
                     "P64 AA: multisample textures / VAOs unavailable on this GL - plain MSAA resolve instead");
        vi_failed = true;
        return false;
    }
    // Extension directives must come before any other token, so the ES
    // precision line follows them.
    char header[256];
    snprintf(header, sizeof header, "#version %s\n#extension GL_ARB_texture_multisample : enable\n%s",
             gl_glsl_version_str, gl_es ? "precision mediump float;\n" : "");
    const std::string vs = std::string(header) + kViVertex;
    static const char *const kFragments[VI_PROGRAMS] = {kViCoverage, kViBlend, kViView, kViComposite};
    for (int i = 0; i < VI_PROGRAMS; i++) {
        vi_prog[i] = vi_compile(vs, std::string(header) + kFragments[i]);
        // The first three programs are essential, so losing one drops the whole kit. A failed
        // composite program only leaves its entry at 0, and that pass is then skipped.
        if (!vi_prog[i] && i < VI_COMPOSITE) {
            for (int k = 0; k < VI_PROGRAMS; k++) {
                if (vi_prog[k]) glDeleteProgram(vi_prog[k]);
                // Zeroing all entries matters because a leftover coverage program would make the
                // next call report a finished kit.
                vi_prog[k] = 0;
            }
            vi_failed = true;
            return false;
        }
    }

    vi_u_src[VI_COVERAGE] = glGetUniformLocation(vi_prog[VI_COVERAGE], "uSrc");
    vi_u_samples = glGetUniformLocation(vi_prog[VI_COVERAGE], "uSamples");
    vi_u_src[VI_BLEND] = glGetUniformLocation(vi_prog[VI_BLEND], "uTex");
    vi_u_size = glGetUniformLocation(vi_prog[VI_BLEND], "uSize");
    vi_u_strength = glGetUniformLocation(vi_prog[VI_BLEND], "uStrength");
    vi_u_src[VI_VIEW] = glGetUniformLocation(vi_prog[VI_VIEW], "uTex");
    vi_u_gain = glGetUniformLocation(vi_prog[VI_VIEW], "uGain");
    if (vi_prog[VI_COMPOSITE]) {
        vi_u_src[VI_COMPOSITE] = glGetUniformLocation(vi_prog[VI_COMPOSITE], "uTex");
        vi_u_csize = glGetUniformLocation(vi_prog[VI_COMPOSITE], "uSizeF");
        vi_u_cscale = glGetUniformLocation(vi_prog[VI_COMPOSITE], "uScale");
        vi_u_cfreq = glGetUniformLocation(vi_prog[VI_COMPOSITE], "uFreq");
        vi_u_cframe = glGetUniformLocation(vi_prog[VI_COMPOSITE], "uFrame");
    }

    // One oversized triangle covers the whole screen: its long edge runs along x + y = 2 and just
    // touches the corner (1, 1). The parts outside are clipped.
    static const float kTriangle[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    glGenBuffers(1, &vi_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vi_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
    glGenVertexArrays(1, &vi_vao);
    glBindVertexArray(vi_vao);
    GLint pos = glGetAttribLocation(vi_prog[VI_COVERAGE], "aPos");
    if (pos < 0) pos = 0;
    glEnableVertexAttribArray((GLuint)pos);
    // The null pointer is an offset into the buffer bound to GL_ARRAY_BUFFER, so vi_vbo must still
    // be bound here; the vertex array remembers it.
    glVertexAttribPointer((GLuint)pos, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Hands the device its own bindings back. Core profile and ES draw from a real vertex array
    // object, other contexts from the default one.
    glBindVertexArray((gl_core_profile || gl_es) ? opengl_vao : 0);
    glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);

    glGenTextures(3, vi_tex);
    glGenFramebuffers(3, vi_fbo);
    vi_w = vi_h = 0;
    sysLogPrintf(GL_LOG_NOTE, "P64 AA: VI resolve ready");
    return true;
}

static void viReadSwitches(void) {
    if (sViSwitchesRead) return;
    sViSwitchesRead = true;
    const char *v = portEnvGet("QV_LINEMODE_GAIN");
    // Text that is no number reads as 0, which turns the effect off, and negative values are
    // raised to 0.
    sLineGain = v ? (float)atof(v) : 1.0f;
    if (sLineGain < 0.0f) sLineGain = 0.0f;
    v = portEnvGet("QV_P64AA_STRENGTH");
    sStrength = v ? (float)atof(v) : 1.0f;
    if (sStrength < 0.0f) sStrength = 0.0f;
    sCompositeFreq = 0.5866f;
    v = portEnvGet("QV_COMPOSITE_FREQ");
    if (v) {
        char *end = nullptr;
        float f = strtof(v, &end);
        // Only a parsed, positive number replaces the default, because the composite shader
        // divides by the frequency.
        if (end != v && f > 0.0f) sCompositeFreq = f;
    }
    v = portEnvGet("QV_NOCOMPOSITE");
    sNoComposite = v && v[0] != '0';
    v = portEnvGet("QV_P64AA_SOFT");
    // On by default; only a value beginning with 0 selects the hard-edged blit.
    sSoft = !(v && v[0] == '0');
}

// Sizes the kit's three textures to the source.
static void viSize(uint32_t w, uint32_t h) {
    // Expects the caller to have made unit 0 active and to repair the bindings afterwards, since
    // resizing leaves both the 2D texture and the framebuffer binding changed.
    if (w == vi_w && h == vi_h) return;
    for (int i = 0; i < 3; i++) {
        glBindTexture(GL_TEXTURE_2D, vi_tex[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The composite shader samples up to 4 native pixels to either side. Clamping repeats the
        // edge colour there instead of wrapping in the opposite side of the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, vi_fbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, vi_tex[i], 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    vi_w = w;
    vi_h = h;
}

// One full-screen pass of a kit program into vi_fbo[target] reading tex.
static void viPass(int prog, int target, GLenum texTarget, GLuint tex) {
    // Does everything but the draw. The caller sets the program's other uniforms afterwards, as
    // they go to the program in use, and then draws. Unit 0 must be active, because the sampler is
    // pointed at it.
    glBindFramebuffer(GL_FRAMEBUFFER, vi_fbo[target]);
    glUseProgram(vi_prog[prog]);
    glBindTexture(texTarget, tex);
    glUniform1i(vi_u_src[prog], 0);
}

// The coverage blur, the optional composite filter and the soft scaled blit.
static void resolveCoverage(int fb_dst, const Framebuffer &dst, const Framebuffer &src) {
    viReadSwitches();
    if (gl_ret_active) gl_ret_restore();
    GLint viewport[4];
    // Read back from GL before the passes change it; the depth mask and texture names come from
    // the device's own records instead.
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool depthOn = glIsEnabled(GL_DEPTH_TEST), blendOn = glIsEnabled(GL_BLEND);
    const bool scissorOn = glIsEnabled(GL_SCISSOR_TEST), cullOn = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);

    // Unit 0 before the kit is sized: the restore below rebinds only unit 0.
    glActiveTexture(GL_TEXTURE0);
    viSize(src.width, src.height);
    // The shaders use gl_FragCoord as the texel position, so the viewport has to match the source
    // exactly, one pixel to one texel.
    glViewport(0, 0, (GLsizei)src.width, (GLsizei)src.height);
    glBindVertexArray(vi_vao);

    viPass(VI_COVERAGE, 0, GL_TEXTURE_2D_MULTISAMPLE, src.clrtex_msaa);
    glUniform1i(vi_u_samples, (GLint)src.msaa_level);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    if (gfx_line_mode) {
        viPass(VI_VIEW, 1, GL_TEXTURE_2D, vi_tex[0]);
        glUniform1f(vi_u_gain, sLineGain);
    } else {
        viPass(VI_BLEND, 1, GL_TEXTURE_2D, vi_tex[0]);
        glUniform2i(vi_u_size, (GLint)src.width, (GLint)src.height);
        // With blending off the pass still runs at strength 0, which copies the averaged colour,
        // so slot 1 holds the picture either way.
        glUniform1f(vi_u_strength, gfx_vi_blend ? sStrength : 0.0f);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);

    int last = 1;
    // The coverage view is a diagnostic picture and is shown unfiltered. If this pass is skipped,
    // last stays 1 and the blit reads the second slot.
    if (gfx_composite && !gfx_line_mode && !sNoComposite && vi_prog[VI_COMPOSITE]) {
        viPass(VI_COMPOSITE, 2, GL_TEXTURE_2D, vi_tex[1]);
        float nh = gfx_current_native_viewport.height > 0 ? (float)gfx_current_native_viewport.height : 240.0f;
        float nw = gfx_current_native_viewport.width > 0 ? (float)gfx_current_native_viewport.width : 320.0f;
        glUniform2f(vi_u_csize, (float)src.width, (float)src.height);
        // Native lines per rendered line: a 960 line source over 240 native lines gives 0.25, so
        // the filter's width follows the console's pixels and not the render resolution.
        glUniform1f(vi_u_cscale, nh / (float)src.height);
        // Keeps the number of carrier periods across the picture constant. A native width of 320
        // gives 0.5866 per pixel, and 640 gives half of that, 0.2933.
        glUniform1f(vi_u_cfreq, 320.0f * sCompositeFreq / nw);
        glUniform1f(vi_u_cframe, (float)(sCompositeFrame & 1u));
        sCompositeFrame++;
        glDrawArrays(GL_TRIANGLES, 0, 3);
        last = 2;
    }

    int dx0, dx1;
    presentSpan(fb_dst, dst, &dx0, &dx1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, vi_fbo[last]);
    // The kit's framebuffers have one sample, so this blit may scale directly from them.
    gl_blit_to(dst.fbo, src.width, src.height, dx0, dx1, (int)dst.height, sSoft ? GL_LINEAR : GL_NEAREST);

    glBindFramebuffer(GL_FRAMEBUFFER, currentFbo());
    glBindVertexArray((gl_core_profile || gl_es) ? opengl_vao : 0);
    glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
    // Unit 0 is still active and gets its texture back here. Only then may the active unit move to
    // the last selected tile, or the texture would be bound to the wrong unit.
    glBindTexture(GL_TEXTURE_2D, current_texture_ids[0]);
    glActiveTexture((GLenum)(GL_TEXTURE0 + last_selected_tile));
    if (gl_current_prg) {
        glUseProgram(gl_current_prg->opengl_program_id);
        // Attribute pointers depend on the buffer bound just above, so this comes after the
        // device's vertex array and buffer are back.
        if (!gl_ret_uses_vao) gfx_opengl_vertex_array_set_attribs(gl_current_prg);
        gfx_opengl_set_uniforms(gl_current_prg);
    } else {
        glUseProgram(0);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (depthOn) glEnable(GL_DEPTH_TEST);
    if (blendOn) glEnable(GL_BLEND);
    if (scissorOn) glEnable(GL_SCISSOR_TEST);
    if (cullOn) glEnable(GL_CULL_FACE);
    glDepthMask(current_depth_mask ? GL_TRUE : GL_FALSE);
}

// Picks the best resolve the source allows: the coverage kit for a multisample texture, otherwise
// a plain resolve. The window cannot be a source, so ids below 1 are ignored.
void gfx_opengl_resolve_p64_aa(int fb_dst, int fb_src) {
    Framebuffer *dst = fbAt(fb_dst), *src = fbAt(fb_src);
    if (!gfx_framebuffers_enabled || fb_src < 1 || !dst || !src) return;
    if (src->msaa_level <= 1) {
        gfx_opengl_resolve_msaa_color_buffer(fb_dst, fb_src);
        return;
    }
    // The storage kind is tested first, so the kit is not built for a source it could not read.
    if (src->msaa_is_texture && vi_init()) {
        resolveCoverage(fb_dst, *dst, *src);
        return;
    }
    if (src->width == dst->width && src->height == dst->height) {
        gfx_opengl_resolve_msaa_color_buffer(fb_dst, fb_src);
        return;
    }
    int dx0, dx1;
    presentSpan(fb_dst, *dst, &dx0, &dx1);
    glDisable(GL_SCISSOR_TEST);
    // The sizes differ here and the source has several samples, so they are averaged at full size
    // before the scaling blit.
    scratchResolve(fb_scratch, *src);
    gl_blit_to(dst->fbo, src->width, src->height, dx0, dx1, (int)dst->height, GL_NEAREST);
    rebindCurrent();
    glEnable(GL_SCISSOR_TEST);
}
