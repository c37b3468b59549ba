// The device's entry-point loader: every OpenGL function by name, then the
// context's version and the extensions the device asks about.
#include "gfx/gfx_opengl_loader.h"

#include <stdio.h>
#include <string.h>

// Static storage starts these pointers as null, so a call through one before
// gfx_gl_load_entry_points has run would jump to address zero.
#define GFX_GL_DEFINE(T, name) PFNGL##T##PROC gfxgl_##name;
GFX_GL_FUNCS(GFX_GL_DEFINE)
#undef GFX_GL_DEFINE

GfxGlCaps gfx_gl_caps;

// The outputs are reset first, so a failed parse leaves major and minor at 0; es may still be true
// if the prefix matched but no number followed.
bool gfx_gl_parse_version(const char *s, int *major, int *minor, bool *es) {
    *major = 0;
    *minor = 0;
    *es = false;
    if (!s) return false;
    if (strncmp(s, "OpenGL ES", 9) == 0) *es = true;
    while (*s && (*s < '0' || *s > '9'))
        s++;
    int ma = 0, mi = 0;
    // Both numbers must be read: "4.6.0 text" gives 4 and 6, while "4" alone, or an empty
    // remainder, fails.
    if (sscanf(s, "%d.%d", &ma, &mi) != 2) return false;
    *major = ma;
    *minor = mi;
    return true;
}

// The extension flags looked for, by name.
static const struct {
    const char *name;
    // A pointer to member lets one loop set whichever flag the matching row names.
    bool GfxGlCaps::*flag;
} kGlExtensions[] = {
    {"GL_ARB_depth_clamp", &GfxGlCaps::ARB_depth_clamp},
    {"GL_EXT_depth_clamp", &GfxGlCaps::EXT_depth_clamp},
    {"GL_NV_depth_clamp", &GfxGlCaps::NV_depth_clamp},
    {"GL_ARB_texture_mirror_clamp_to_edge", &GfxGlCaps::ARB_texture_mirror_clamp_to_edge},
    {"GL_EXT_texture_mirror_clamp_to_edge", &GfxGlCaps::EXT_texture_mirror_clamp_to_edge},
    {"GL_ARB_framebuffer_object", &GfxGlCaps::ARB_framebuffer_object},
    {"GL_EXT_framebuffer_object", &GfxGlCaps::EXT_framebuffer_object},
    {"GL_EXT_framebuffer_blit", &GfxGlCaps::EXT_framebuffer_blit},
    {"GL_EXT_framebuffer_multisample", &GfxGlCaps::EXT_framebuffer_multisample},
    {"GL_EXT_gpu_shader4", &GfxGlCaps::EXT_gpu_shader4},
};

// The length is passed in because a name cut from the space-separated list has no terminator of
// its own.
static void glNoteExtension(const char *name, size_t len) {
    for (const auto &e : kGlExtensions) {
        // Equal lengths are required before the bytes are compared, so a longer name that merely
        // starts with a table entry does not match.
        if (strlen(e.name) == len && memcmp(e.name, name, len) == 0) gfx_gl_caps.*(e.flag) = true;
    }
}

bool gfx_gl_load_entry_points(void *(*load)(const char *name)) {
// #name keeps the plain GL name although the header defines it as a macro, because operands of #
// and ## are not expanded first.
#define GFX_GL_LOAD(T, name) gfxgl_##name = (PFNGL##T##PROC)load(#name);
    GFX_GL_FUNCS(GFX_GL_LOAD)
#undef GFX_GL_LOAD
    gfx_gl_caps = GfxGlCaps{};
    // These two are needed below; glGetStringi may be null, which selects the single-string
    // branch.
    if (!gfxgl_glGetString || !gfxgl_glGetIntegerv) return false;
    if (!gfx_gl_parse_version((const char *)gfxgl_glGetString(GL_VERSION), &gfx_gl_caps.major,
                              &gfx_gl_caps.minor, &gfx_gl_caps.es))
        return false;
    // Core contexts have no single extension string; older ones have no
    // indexed query.
    if (gfx_gl_caps.major >= 3 && gfxgl_glGetStringi) {
        // Starting at 0 makes the loop do nothing if the query fails and writes no count.
        GLint n = 0;
        gfxgl_glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n; i++) {
            const char *e = (const char *)gfxgl_glGetStringi(GL_EXTENSIONS, (GLuint)i);
            if (e) glNoteExtension(e, strlen(e));
        }
    } else {
        // A null result, which a core context gives here, skips the loop and leaves the flags
        // false.
        const char *all = (const char *)gfxgl_glGetString(GL_EXTENSIONS);
        while (all && *all) {
            while (*all == ' ')
                all++;
            const char *end = all;
            while (*end && *end != ' ')
                end++;
            // Trailing spaces leave an empty token, which is dropped here.
            if (end > all) glNoteExtension(all, (size_t)(end - all));
            all = end;
        }
    }
    // True means that the version was read; the other pointers hold whatever load returned,
    // unchecked.
    return true;
}
