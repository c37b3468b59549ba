// The OpenGL device's core: context checks, capabilities and GLSL dialect,
// textures and samplers, depth, blend and viewport state, and the streaming
// of triangle batches with the stencil clip of decals.
#include "gfx/gfx_opengl.h"

#include "port_crash.h"
#include "port_env.h"
#include "port_mem.h"

#include <SDL.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// Implements the immediate-mode core of an OpenGL device and gathers its functions in the table
// gfx_opengl_api. glInit loads the entry points and settles capabilities and shader dialect. After
// that a program is loaded, textures are selected and uploaded, sampler, depth and blend state is
// set, and glDrawTriangles streams a batch under that state. File-level globals mirror what the
// context was last given, so unchanged uniforms can be skipped and the decal clip can put the
// depth mode back. Retained draws share the context, so functions here that rely on the immediate
// bindings first call gl_ret_restore while gl_ret_active is set.
enum { GL_LOG_ERROR = 1, GL_LOG_WARNING = 2, GL_LOG_NOTE = 3 };

bool gl_core_profile, gl_es;
int gl_glsl_version = 130;
char gl_glsl_version_str[16] = "130";
GLenum gl_mirror_clamp = GL_MIRROR_CLAMP_TO_EDGE;
// 0 means the device has not been asked yet, and 1 that it has no usable anisotropy;
// gfx_opengl_anisotropy fills it in.
float gl_max_anisotropy;
GLuint opengl_vbo, opengl_vao;

ShaderProgram *gl_current_prg;
uint32_t frame_count;
float current_noise_scale;
GLuint current_texture_ids[2];
bool current_textures_linear_filter[2];
int last_selected_tile;
// The three-point filter value last sent to the loaded program for each texture, or -1 when that
// program has no such uniform.
int gl_pushed_three[2] = {-1, -1};
FilteringMode current_filter_mode = FILTER_LINEAR;
bool current_depth_mask;
bool gl_ret_active;

// The arguments of the last glSetDepthMode call, in parameter order, so that glReapplyDepthMode
// can repeat it after the decal passes have changed depth state.
bool qv_dm_args[4];
uint16_t qv_dm_zmode;
bool qv_dec_draw;
float qv_xlu_bias_f, qv_xlu_bias_u;
// Negative offsets pull decals towards the viewer, so they pass the depth test against the surface
// they lie on.
float qv_dec_bias_f = -4.0f, qv_dec_bias_u = -8.0f;

uint32_t g_GfxUploadError, g_GfxUploadErrorCount;
uint64_t g_GfxUpDrainUs, g_GfxUpTexUs, g_GfxUpMipUs, g_GfxUpErrUs;
uint32_t g_GfxUpW, g_GfxUpH;

// Indexed by texture name; a name beyond the end counts as having no mipmaps.
static std::vector<uint8_t> gl_tex_has_mips;
bool gl_depth_clamp_present;

// --- Helpers ---------------------------------------------------------------------------

void *gl_load_proc(const char *name) {
    void *p = SDL_GL_GetProcAddress(name);
    if (p) return p;
    char buf[256];
    static const char *const kSuffix[] = {"ARB", "EXT"};
    for (const char *suffix : kSuffix) {
        // snprintf returns the length it wanted, so a name too long for the buffer is skipped
        // instead of being looked up cut short.
        int n = snprintf(buf, sizeof buf, "%s%s", name, suffix);
        if (n <= 0 || n >= (int)sizeof buf) continue;
        p = SDL_GL_GetProcAddress(buf);
        if (p) return p;
    }
    sysLogPrintf(GL_LOG_ERROR, "GL: could not find function: %s", name);
    return nullptr;
}

void gl_set_has_mips(GLuint id, uint8_t v) {
    // Growing 64 entries past the id saves a resize for each new texture when names rise one by
    // one; the added entries start at 0.
    if (id >= gl_tex_has_mips.size()) gl_tex_has_mips.resize((size_t)id + 64, 0);
    gl_tex_has_mips[id] = v;
}

uint8_t gl_get_has_mips(GLuint id) {
    return id < gl_tex_has_mips.size() ? gl_tex_has_mips[id] : 0;
}

int gfx_sprintf(char *dst, const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    // The copied length comes from the buffer and not from n, which counts the untruncated text. A
    // 2000-character result copies 1023 characters and the terminator but returns 2000, so a
    // caller can detect the cut. On a formatting error dst is left untouched.
    size_t len = strlen(buf); // at most 1023
    memcpy(dst, buf, len + 1);
    return n;
}

uint32_t gfx_opengl_poll_gl_error_from(GLenum (*get_error)(void)) {
    uint32_t first = 0;
    // The bound keeps the loop finite even if the source goes on reporting errors, as glGetError
    // can without a working context.
    for (int i = 0; i < 16; i++) {
        GLenum e = get_error();
        if (e == GL_NO_ERROR) break;
        if (!first) first = e;
    }
    return first;
}

// glGetError is a loaded pointer whose calling convention can differ from a plain function's on
// Windows, so this wrapper gives the poll function the type it expects.
static GLenum glErrorFromContext(void) {
    return glGetError();
}

uint32_t gfx_opengl_poll_gl_error(void) {
    // The pointer is null until the entry points are loaded; polling before then reports no error.
    if (!glGetError) return 0;
    return gfx_opengl_poll_gl_error_from(glErrorFromContext);
}

// Reads "%f,%f" from a switch into a factor and units; leaves them otherwise.
static void glReadBiasSwitch(const char *name, float *factor, float *units) {
    const char *v = portEnvGet(name);
    float f, u;
    if (v && sscanf(v, "%f,%f", &f, &u) == 2) {
        *factor = f;
        *units = u;
    }
}

// --- Program bindings ------------------------------------------------------------------

void gfx_opengl_vertex_array_set_attribs(ShaderProgram *prg) {
    size_t num_floats = prg->num_floats;
    size_t pos = 0;
    for (int i = 0; i < prg->num_attribs && i < GFX_GL_MAX_ATTRIBS; i++) {
        if (prg->attrib_locations[i] >= 0) {
            glEnableVertexAttribArray((GLuint)prg->attrib_locations[i]);
            glVertexAttribPointer((GLuint)prg->attrib_locations[i], prg->attrib_sizes[i], GL_FLOAT, GL_FALSE,
                                  (GLsizei)(num_floats * sizeof(float)), (const void *)(pos * sizeof(float)));
        }
        // The position advances even when the compiler dropped the attribute (location -1),
        // because its floats are still in the vertex data. With sizes 4, 2 and 3 and the second
        // one missing, the third still starts at float 6, byte 24.
        pos += prg->attrib_sizes[i];
    }
}

// Sends the uniforms to the program in use, so glUseProgram must come first. It also resets
// gl_pushed_three to match this program, which gfx_opengl_sync_three_point relies on to skip
// unchanged values.
void gfx_opengl_set_uniforms(ShaderProgram *prg) {
    if (prg->frame_count_location >= 0) glUniform1i(prg->frame_count_location, (GLint)frame_count);
    if (prg->noise_scale_location >= 0) glUniform1f(prg->noise_scale_location, current_noise_scale);
    for (int t = 0; t < 2; t++) {
        if (prg->three_point_filter_locations[t] >= 0) {
            int v = current_textures_linear_filter[t] ? 1 : 0;
            glUniform1i(prg->three_point_filter_locations[t], v);
            gl_pushed_three[t] = v;
        } else {
            gl_pushed_three[t] = -1;
        }
    }
}

void gfx_opengl_sync_three_point(void) {
    // While retained bindings are active the program in use may not be gl_current_prg, and
    // glUniform1i would write to the wrong one. Nothing is lost, because gl_ret_restore sends the
    // uniforms again.
    if (!gl_current_prg || gl_ret_active) return;
    for (int t = 0; t < 2; t++) {
        GLint loc = gl_current_prg->three_point_filter_locations[t];
        int v = current_textures_linear_filter[t] ? 1 : 0;
        if (loc >= 0 && v != gl_pushed_three[t]) {
            glUniform1i(loc, v);
            gl_pushed_three[t] = v;
        }
    }
}

void gl_ret_restore(void) {
    if (!gl_ret_active) return;
    if (gl_ret_cull_state != 0) {
        glDisable(GL_CULL_FACE);
        gl_ret_cull_state = 0;
    }
    // With vertex array objects the immediate attribute pointers stayed in their own object, so
    // binding that object brings them back. Without them the retained pointers overwrote the
    // shared ones, so the retained arrays are disabled and the current program's pointers are set
    // again. In both cases the vertex buffer and the program must be rebound before the calls that
    // use them.
    if (gl_ret_uses_vao) {
        if (glBindVertexArray) glBindVertexArray((gl_core_profile || gl_es) ? opengl_vao : 0);
        glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
        if (gl_current_prg) {
            glUseProgram(gl_current_prg->opengl_program_id);
            gfx_opengl_set_uniforms(gl_current_prg);
        }
    } else {
        gl_ret_unbind(true);
        glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
        if (gl_current_prg) {
            glUseProgram(gl_current_prg->opengl_program_id);
            gfx_opengl_vertex_array_set_attribs(gl_current_prg);
            gfx_opengl_set_uniforms(gl_current_prg);
        }
    }
    gl_ret_active = false;
    gl_ret_unbind(false);
}

static void glUnloadShader(ShaderProgram *old_prg) {
    // The restore comes first so that the disabling below acts on the immediate attribute arrays
    // and not on the retained ones.
    if (gl_ret_active) gl_ret_restore();
    if (!old_prg) return;
    for (int i = 0; i < old_prg->num_attribs && i < GFX_GL_MAX_ATTRIBS; i++) {
        if (old_prg->attrib_locations[i] >= 0)
            glDisableVertexAttribArray((GLuint)old_prg->attrib_locations[i]);
    }
}

static void glLoadShader(ShaderProgram *new_prg) {
    // Set before the restore, so that gl_ret_restore binds the new program and not the one being
    // replaced.
    gl_current_prg = new_prg;
    if (gl_ret_active) gl_ret_restore();
    if (!new_prg) return;
    glUseProgram(new_prg->opengl_program_id);
    gfx_opengl_vertex_array_set_attribs(new_prg);
    gfx_opengl_set_uniforms(new_prg);
}

// --- Textures and samplers -------------------------------------------------------------

static uint32_t glNewTexture(void) {
    GLuint t = 0;
    glGenTextures(1, &t);
    return t;
}

static void glDeleteTexture(uint32_t texID) {
    GLuint t = texID;
    glDeleteTextures(1, &t);
    // GL may hand a deleted name out again, and the new texture must not inherit the old mipmap
    // record.
    gl_set_has_mips(t, 0);
}

// Binds a texture and makes its unit the active one. glUploadTexture writes to whatever is bound
// there, so a texture must be selected before its upload. The filter flag can change the
// three-point uniform, hence the sync at the end.
static void glSelectTexture(int tile, uint32_t texture_id, bool linear_filter) {
    if (tile < 0 || tile > 1) return;
    if (gl_ret_active) gl_ret_restore();
    glActiveTexture(GL_TEXTURE0 + tile);
    glBindTexture(GL_TEXTURE_2D, texture_id);
    current_texture_ids[tile] = texture_id;
    current_textures_linear_filter[tile] = linear_filter;
    last_selected_tile = tile;
    gfx_opengl_sync_three_point();
}

float gfx_opengl_anisotropy(void) {
    if (gfx_anisotropy <= 1) return 0.0f;
    if (gl_max_anisotropy == 0.0f) {
        // Errors left by earlier calls are cleared first, otherwise the check after the query
        // could blame them on a missing anisotropy extension.
        while (glGetError() != GL_NO_ERROR) {
        }
        float m = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &m);
        if (glGetError() != GL_NO_ERROR || m < 1.0f) {
            gl_max_anisotropy = 1.0f;
            return 0.0f;
        }
        gl_max_anisotropy = m;
    }
    // The smaller of the setting and the device limit: a setting of 16 on a device that allows 8
    // gives 8. A limit of 1 gives 0, meaning none.
    float a = (float)gfx_anisotropy < gl_max_anisotropy ? (float)gfx_anisotropy : gl_max_anisotropy;
    return a > 1.0f ? a : 0.0f;
}

uint32_t gfx_opengl_dump_hash(const uint8_t *rgba, uint32_t width, uint32_t height) {
    uint32_t h = 0x811C9DC5u;
    size_t n = (size_t)width * height * 4;
    // Since 7 and 4 share no factor, the step visits the four channels in turn: bytes 0, 7, 14 and
    // 21 are red, alpha, blue and green.
    for (size_t i = 0; i < n; i += 7) {
        h ^= rgba[i];
        h *= 16777619u;
    }
    // Mixing in the size separates images with equal samples but different shapes: 64x32 adds in
    // 8416, 32x64 adds in 4256.
    return h ^ (width * 131u + height);
}

#define GL_DUMP_MAX_HASHES 512
#define GL_DUMP_MAX_FILES 400

static void glDumpTexture(const uint8_t *rgba, uint32_t width, uint32_t height) {
    static uint32_t hashes[GL_DUMP_MAX_HASHES];
    static int numHashes, numFiles;
    uint32_t h = gfx_opengl_dump_hash(rgba, width, height);
    for (int i = 0; i < numHashes; i++) {
        if (hashes[i] == h) return;
    }
    if (numHashes >= GL_DUMP_MAX_HASHES || numFiles >= GL_DUMP_MAX_FILES) return;
    // The hash is recorded before the file is opened, so an image whose file cannot be created is
    // not tried again. The file number rises only after a successful open.
    hashes[numHashes++] = h;
    char name[160];
    snprintf(name, sizeof name, "texall_%03d_%ux%u_a%08lx_f%d_s%d_t%d_m%d_p%08x.bin", numFiles, width, height,
             (unsigned long)(uintptr_t)qv_dbg_import_addr, qv_dbg_import_fmt, qv_dbg_import_siz,
             qv_dbg_import_tile, qv_dbg_import_tmem, qv_dbg_import_palsum);
    FILE *f = fopen(name, "wb");
    if (!f) return;
    fwrite(rgba, 1, (size_t)width * height * 4, f);
    fclose(f);
    numFiles++;
}

// A switch holding a number, read once; 0 when unset or not a number.
static int glSwitchNumber(const char *name) {
    const char *v = portEnvGet(name);
    return v ? atoi(v) : 0;
}

// Upload switches, read at the first upload; the count drives fake failures.
static struct {
    bool read;
    bool dumpAll, errCheck;
    int fakeFail;
    uint32_t uploads;
} sUploadSw;

void gfx_opengl_forget_upload_switches(void) {
    sUploadSw = {};
}

static void glUploadTexture(const uint8_t *rgba32_buf, uint32_t width, uint32_t height) {
    if (!sUploadSw.read) {
        sUploadSw.read = true;
        // Being set is enough for this switch, even with the value 0, whereas the two below need a
        // nonzero number to take effect.
        sUploadSw.dumpAll = portEnvGet("QV_TEXDUMP_ALL") != nullptr;
        sUploadSw.errCheck = glSwitchNumber("QV_UPLOADERRCHECK") != 0;
        sUploadSw.fakeFail = glSwitchNumber("QV_FAKEUPLOADFAIL");
    }
    const bool dumpAll = sUploadSw.dumpAll, errCheck = sUploadSw.errCheck;
    const int fakeFail = sUploadSw.fakeFail;
    if (gl_ret_active) gl_ret_restore();
    if (dumpAll && rgba32_buf) glDumpTexture(rgba32_buf, width, height);

    g_GfxUpW = width;
    g_GfxUpH = height;
    uint64_t t0 = portProfNow();
    if (errCheck) {
        // Clears older errors, so that the check after the upload reports only what the upload and
        // its mipmaps caused.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    uint64_t t1 = portProfNow();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)width, (GLsizei)height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba32_buf);
    uint64_t t2 = portProfNow();
    GLuint tex = current_texture_ids[last_selected_tile & 1];
    // The new image replaces level 0 only, so mipmaps built from the previous image no longer
    // match. The record is cleared here and set again if they are rebuilt at once for anisotropic
    // filtering.
    gl_set_has_mips(tex, 0);
    if (gfx_opengl_anisotropy() > 1.0f) {
        glGenerateMipmap(GL_TEXTURE_2D);
        gl_set_has_mips(tex, 1);
    }
    uint64_t t3 = portProfNow();
    GLenum err = GL_NO_ERROR;
    if (errCheck) err = glGetError();
    uint64_t t4 = portProfNow();
    g_GfxUpDrainUs = t1 - t0;
    g_GfxUpTexUs = t2 - t1;
    g_GfxUpMipUs = t3 - t2;
    g_GfxUpErrUs = t4 - t3;

    sUploadSw.uploads++;
    // The real upload has already happened; only the report is faked. A value of 3 reports out of
    // memory on the 3rd, 6th and 9th uploads. A success leaves g_GfxUploadError as it was, so a
    // change in the count is what marks a new failure.
    if (fakeFail > 0 && sUploadSw.uploads % (uint32_t)fakeFail == 0) {
        g_GfxUploadErrorCount++;
        g_GfxUploadError = GL_OUT_OF_MEMORY;
        return;
    }
    if (err != GL_NO_ERROR) {
        g_GfxUploadErrorCount++;
        g_GfxUploadError = err;
    }
}

// Maps the wrap code to GL: 1 mirrors, 2 clamps, 3 does both, 16 clamps to the border colour, and
// other values repeat. Code 3 goes through gl_mirror_clamp because glInit may have replaced that
// mode with plain mirroring.
static GLint glWrapMode(uint32_t cm) {
    switch (cm) {
    case 1:
        return GL_MIRRORED_REPEAT;
    case 2:
        return GL_CLAMP_TO_EDGE;
    case 3:
        return (GLint)gl_mirror_clamp;
    case 16:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Builds the bound texture's mipmaps, unless it has no image yet: a texture
// the cache has just created gets its sampler set before its first upload,
// and building mipmaps of nothing is a GL error. The upload clears the
// record, so the next sampler set builds them.
static bool glGenerateMipsOfImage(void) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    if (w <= 0) return false;
    glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

static void glEnsureMips(void) {
    GLuint tex = current_texture_ids[last_selected_tile & 1];
    if (!gl_get_has_mips(tex) && glGenerateMipsOfImage()) gl_set_has_mips(tex, 1);
}

// Sets filtering and wrapping of the texture bound on a unit. GL keeps these parameters with the
// texture object, so the texture must be bound before this call. Linear filtering needs both the
// caller's flag and FILTER_LINEAR as the current mode; otherwise GL samples nearest, and a shader
// with the three-point uniform still receives the flag.
static void glSetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) {
    static int skyNoMip = -1;
    if (skyNoMip < 0) skyNoMip = portEnvOn("QV_SKY_NOMIP") ? 1 : 0;
    if (tile < 0 || tile > 1) return;
    if (gl_ret_active) gl_ret_restore();
    GLint filter = (linear_filter && current_filter_mode == FILTER_LINEAR) ? GL_LINEAR : GL_NEAREST;
    current_textures_linear_filter[tile] = linear_filter;
    gfx_opengl_sync_three_point();
    float aniso = gfx_opengl_anisotropy();
    glActiveTexture(GL_TEXTURE0 + tile);
    // The mipmap record follows the texture bound on this unit.
    int savedTile = last_selected_tile;
    // glEnsureMips finds its texture through last_selected_tile, so the variable points at this
    // unit for now. Both ways out of the function put the old value back.
    last_selected_tile = tile;
    GLint minFilter = filter, magFilter = filter;
    if (aniso > 1.0f) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, aniso);
        if (filter == GL_LINEAR && !qv_sky_tri_active) {
            glEnsureMips();
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrapMode(cms));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrapMode(cmt));
            last_selected_tile = savedTile;
            return;
        }
    } else if (gl_max_anisotropy > 1.0f) {
        // Takes anisotropy off a texture that may have received it before the setting was lowered.
        // If the limit was never queried, no texture here was given any, and the parameter may not
        // even exist on this device.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
    }
    if (qv_sky_tri_active) {
        if (!skyNoMip && glGenerateMipsOfImage()) {
            gl_set_has_mips(current_texture_ids[tile], 1);
            minFilter = GL_LINEAR_MIPMAP_LINEAR;
        }
    } else if (qv_mip_active) {
        // A mipmapped minification filter needs a complete chain, or the texture is incomplete and
        // does not sample properly, so the levels are built before the filter is chosen.
        glEnsureMips();
        minFilter = filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    last_selected_tile = savedTile;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrapMode(cms));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrapMode(cmt));
}

static void glSetTextureFilter(FilteringMode mode) {
    current_filter_mode = mode;
}
static FilteringMode glGetTextureFilter(void) {
    return current_filter_mode;
}

// --- Depth, blend, viewport ------------------------------------------------------------

#define GL_ZMODE_OPA 0x000
// The mode is a two-bit field in bits 10 and 11, compared as a whole and not bit by bit, since
// 0xC00 contains both 0x400 and 0x800.
#define GL_ZMODE_INTER 0x400
#define GL_ZMODE_XLU 0x800
#define GL_ZMODE_DEC 0xC00

static void glPolygonOffsetOff(void) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
}

// Translates the depth flags and surface mode into GL state. With test and compare on, decals use
// less-or-equal with their offset, the 0x400 mode uses less-or-equal without one, and the other
// modes use strict less unless depth comes from the primitive. The arguments are saved first so
// that glReapplyDepthMode can replay them, and qv_dec_draw tells glDrawTriangles whether the decal
// clip applies.
static void glSetDepthMode(bool depth_test, bool depth_update, bool depth_compare, bool depth_source_prim,
                           uint16_t zmode) {
    static bool biasRead;
    if (!biasRead) {
        biasRead = true;
        glReadBiasSwitch("QV_XLU_ZBIAS", &qv_xlu_bias_f, &qv_xlu_bias_u);
        glReadBiasSwitch("QV_DEC_ZBIAS", &qv_dec_bias_f, &qv_dec_bias_u);
    }
    if (gl_ret_active) gl_ret_restore();
    qv_dm_args[0] = depth_test;
    qv_dm_args[1] = depth_update;
    qv_dm_args[2] = depth_compare;
    qv_dm_args[3] = depth_source_prim;
    qv_dm_zmode = zmode;
    if (depth_test && depth_compare) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(depth_update ? GL_TRUE : GL_FALSE);
        current_depth_mask = depth_update;
        if (zmode == GL_ZMODE_DEC) {
            qv_dec_draw = true;
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(qv_dec_bias_f, qv_dec_bias_u);
            return;
        }
        qv_dec_draw = false;
        if (zmode == GL_ZMODE_INTER) {
            glDepthFunc(GL_LEQUAL);
            glPolygonOffsetOff();
            return;
        }
        // A primitive depth is the same across the whole draw, so overlapping layers can tie
        // exactly; less-or-equal lets the later one show.
        glDepthFunc(depth_source_prim ? GL_LEQUAL : GL_LESS);
        // Applies to draws that test depth without writing it. Both values start at zero, so there
        // is no offset unless QV_XLU_ZBIAS supplies one.
        if (!depth_update && (qv_xlu_bias_f != 0.0f || qv_xlu_bias_u != 0.0f)) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(qv_xlu_bias_f, qv_xlu_bias_u);
        } else {
            glPolygonOffsetOff();
        }
        return;
    }
    qv_dec_draw = false;
    // Disabling the test also stops depth writes in GL, so the mask and its mirror can keep their
    // earlier values.
    if (!depth_test) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    // GL writes depth only while the test is enabled, so a draw that updates without comparing
    // keeps the test on and passes everything with GL_ALWAYS.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(depth_update ? GL_TRUE : GL_FALSE);
    current_depth_mask = depth_update;
    glDepthFunc(GL_ALWAYS);
    glPolygonOffsetOff();
}

static void glApplyDepthRange(float znear, float zfar) {
    // Desktop GL gained the float version in 4.1 and ES has only that one, so whichever is loaded
    // gets used.
    if (glDepthRangef) {
        glDepthRangef(znear, zfar);
    } else {
        glDepthRange(znear, zfar);
    }
}

static void glSetDepthRange(float znear, float zfar) {
    // Keeps the farthest depth just under 1, so drawn geometry can be told apart from a cleared
    // buffer.
    if (zfar > GFX_GL_DEPTH_FAR) zfar = GFX_GL_DEPTH_FAR;
    glApplyDepthRange(znear, zfar);
}

static void glSetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}
static void glSetScissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

static void glSetUseAlpha(bool use_alpha, bool modulate) {
    if (gl_ret_active) gl_ret_restore();
    if (use_alpha) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    if (modulate) {
        // Multiplies the colour already in the target by the incoming colour; source alpha plays
        // no part in the result.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// --- Draws -----------------------------------------------------------------------------

float gfx_opengl_decal_pull_z(float z, float w, float b, float d, float tol) {
    float wp = w > 4.0f * d ? w - d : w;
    if (wp > 1.0f) z -= w * tol * b / (wp * (tol + wp));
    return z;
}

static void glStreamDraw(const float *buf, size_t len, size_t tris) {
    // Refilling the whole buffer lets the driver supply fresh storage instead of waiting for
    // earlier draws. The buffer name stays the same, so the attribute pointers remain valid.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(len * sizeof(float)), buf, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(3 * tris));
}

static void glReapplyDepthMode(void) {
    glSetDepthMode(qv_dm_args[0], qv_dm_args[1], qv_dm_args[2], qv_dm_args[3], qv_dm_zmode);
}

static void glDrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) {
    static bool switchesRead;
    static bool decClip = true;
    static float decTol = 8.0f;
    static std::vector<float> pushed;
    if (!switchesRead) {
        switchesRead = true;
        const char *v = portEnvGet("QV_DEC_CLIP");
        // Only a value starting with 0 turns the clip off. A tolerance that is not a positive
        // number leaves the default of 8.
        decClip = !(v && v[0] == '0');
        const char *t = portEnvGet("QV_DEC_TOL");
        if (t) {
            float f = (float)atof(t);
            if (f > 0.0f) decTol = f;
        }
    }
    if (gl_ret_active) gl_ret_restore();
    // Floats per vertex: 60 floats for 2 triangles give 10. The decal path reads z and w as floats
    // 2 and 3, so a stride below 4 falls back to a plain draw, as does an empty batch.
    size_t stride = buf_vbo_num_tris ? buf_vbo_len / (3 * buf_vbo_num_tris) : 0;
    if (!(decClip && qv_dec_draw && gfx_qv_dec_b < 0.0f && buf_vbo_num_tris > 0) || stride < 4) {
        glStreamDraw(buf_vbo, buf_vbo_len, buf_vbo_num_tris);
        return;
    }
    // The mark pass draws a copy pushed away from the viewer; the stencil then
    // limits the decal to where the surface it lies on is the nearest one.
    pushed.assign(buf_vbo, buf_vbo + buf_vbo_len);
    size_t verts = 3 * buf_vbo_num_tris;
    for (size_t i = 0; i < verts; i++) {
        float *v = &pushed[i * stride];
        v[2] = gfx_opengl_decal_pull_z(v[2], v[3], gfx_qv_dec_b, gfx_qv_dec_d, decTol);
    }
    // Mark pass: writes 1 into the stencil where the pushed copy is at or behind the stored depth.
    // Colour and depth writes are off, and the decal offset is removed because it would pull the
    // copy forward again.
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GEQUAL);
    glPolygonOffsetOff();
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStreamDraw(pushed.data(), buf_vbo_len, buf_vbo_num_tris);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Brings back the decal's own depth test, mask and offset for the visible pass, which draws
    // the unpushed triangles where the stencil holds 1.
    glReapplyDepthMode();
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStreamDraw(buf_vbo, buf_vbo_len, buf_vbo_num_tris);

    // Clean-up pass: zeroes the stencil under the same triangles whatever the depth, so the next
    // decal does not inherit these marks. The push changed only z, so the footprint is the same,
    // and the unpushed vertices are still in the buffer and need no second upload.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)verts);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    // The clean-up pass changed the depth mask and function, so the saved mode is applied once
    // more for the draws that follow.
    glReapplyDepthMode();
}

// --- Context ---------------------------------------------------------------------------

bool gfx_opengl_supports_framebuffers(void) {
    const GfxGlCaps &c = gfx_gl_caps;
    bool base;
    if (c.major > 2) {
        base = glFramebufferRenderbuffer != nullptr;
    } else {
        base = c.ARB_framebuffer_object ||
               (c.EXT_framebuffer_object && c.EXT_framebuffer_blit && c.EXT_framebuffer_multisample &&
                glFramebufferRenderbuffer != nullptr);
    }
    // Blitting and multisample storage are required on top of the base support. glInit must have
    // loaded the EXT entry points first, or an older context with only those extensions would fail
    // this test.
    return base && glBlitFramebuffer && glRenderbufferStorageMultisample;
}

static void *glLoadExt(const char *name) {
    char buf[256];
    snprintf(buf, sizeof buf, "%sEXT", name);
    return SDL_GL_GetProcAddress(buf);
}

static const char *glStr(GLenum name) {
    const char *s = (const char *)glGetString(name);
    // The fallback gives the log calls and the strstr search a valid string when GL returns null.
    return s ? s : "unknown";
}

static void glInit(void) {
    if (!gfx_gl_load_entry_points(gl_load_proc) || !glGetString || !glEnable)
        sysFatalError("Could not load OpenGL.\nReported SDL error: %s", SDL_GetError());
    int mask = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &mask);
    gl_core_profile = mask == SDL_GL_CONTEXT_PROFILE_CORE;
    gl_es = mask == SDL_GL_CONTEXT_PROFILE_ES;

    GfxGlCaps &c = gfx_gl_caps;
    // The EXT and NV depth clamps use the same enable value as the ARB one, so either can stand in
    // for it; desktop GL has the feature in core from 3.2.
    if (!c.ARB_depth_clamp && (c.EXT_depth_clamp || c.NV_depth_clamp)) {
        c.ARB_depth_clamp = true;
    } else if (!gl_es && c.major > 2) {
        c.ARB_depth_clamp = c.major > 3 || (c.major == 3 && c.minor >= 2);
    }
    gl_depth_clamp_present = c.ARB_depth_clamp;
    if (!c.ARB_texture_mirror_clamp_to_edge)
        c.ARB_texture_mirror_clamp_to_edge = c.EXT_texture_mirror_clamp_to_edge;
    // Stores the EXT functions in the core pointers, so the rest of the device calls one set of
    // names whichever extension the context offers.
    if (c.major <= 2 && !c.ARB_framebuffer_object && c.EXT_framebuffer_object && c.EXT_framebuffer_blit &&
        c.EXT_framebuffer_multisample) {
        glGenFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)glLoadExt("glGenFramebuffers");
        glGenRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)glLoadExt("glGenRenderbuffers");
        glDeleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)glLoadExt("glDeleteFramebuffers");
        glDeleteRenderbuffers = (PFNGLDELETERENDERBUFFERSPROC)glLoadExt("glDeleteRenderbuffers");
        glBindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)glLoadExt("glBindFramebuffer");
        glBindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)glLoadExt("glBindRenderbuffer");
        glFramebufferRenderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)glLoadExt("glFramebufferRenderbuffer");
        glFramebufferTexture2D = (PFNGLFRAMEBUFFERTEXTURE2DPROC)glLoadExt("glFramebufferTexture2D");
        glRenderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)glLoadExt("glRenderbufferStorage");
        glRenderbufferStorageMultisample =
            (PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)glLoadExt("glRenderbufferStorageMultisample");
        glBlitFramebuffer = (PFNGLBLITFRAMEBUFFERPROC)glLoadExt("glBlitFramebuffer");
    }

    const char *renderer = glStr(GL_RENDERER);
    sysLogPrintf(GL_LOG_NOTE, "GL: version: %s", glStr(GL_VERSION));
    sysLogPrintf(GL_LOG_NOTE, "GL: vendor: %s", glStr(GL_VENDOR));
    sysLogPrintf(GL_LOG_NOTE, "GL: renderer: %s", renderer);
    sysLogPrintf(GL_LOG_NOTE, "GL: GLSL version: %s", glStr(GL_SHADING_LANGUAGE_VERSION));
    static const char *const kSoftware[] = {"GDI Generic", "llvmpipe", "softpipe", "Microsoft Basic Render"};
    for (const char *sw : kSoftware) {
        if (strstr(renderer, sw)) {
            sysLogPrintf(GL_LOG_WARNING,
                         "GL: WARNING: '%s' is a SOFTWARE renderer - no GPU driver is serving OpenGL",
                         renderer);
            break;
        }
    }
    bool fbOk = gfx_opengl_supports_framebuffers();
    sysLogPrintf(GL_LOG_NOTE, "GL: ARB_framebuffer_object: %s", fbOk ? "yes" : "no");
    sysLogPrintf(GL_LOG_NOTE, "GL: ARB_depth_clamp: %s", c.ARB_depth_clamp ? "yes" : "no");
    sysLogPrintf(GL_LOG_NOTE, "GL: ARB_texture_mirror_clamp_to_edge: %s",
                 c.ARB_texture_mirror_clamp_to_edge ? "yes" : "no");

    if (c.major <= 1 || (c.major == 2 && c.minor == 0)) {
        const char *v = (const char *)glGetString(GL_VERSION);
        sysFatalError("Could not load OpenGL 2.1.\nReported version: %d.%d (%s)", c.major, c.minor,
                      v ? v : "unknown");
    }
    if (c.major == 2) {
        const char *g = (const char *)glGetString(GL_SHADING_LANGUAGE_VERSION);
        int gma = 0, gmi = 0;
        // Flags GLSL 1.20 and below, or a version that cannot be parsed, since the dialect chosen
        // later for such a context is 1.30.
        bool low = !g || sscanf(g, "%d.%d", &gma, &gmi) != 2 || gma < 1 || (gma == 1 && gmi <= 20);
        if (low && !c.EXT_gpu_shader4) sysLogPrintf(GL_LOG_WARNING, "GL: GLSL 1.30 may be unsupported");
    }

    if (!gfx_framebuffers_enabled) {
        sysLogPrintf(GL_LOG_WARNING, "GL: framebuffer effects disabled by user");
    } else if (!fbOk) {
        sysLogPrintf(GL_LOG_WARNING,
                     "GL: GL_ARB_framebuffer_object unsupported, framebuffer effects disabled");
        gfx_framebuffers_enabled = false;
    }

    bool below44 = c.major < 4 || (c.major == 4 && c.minor < 4);
    // GL_MIRROR_CLAMP_TO_EDGE entered core in 4.4. Without it or its extension, mirrored repeat
    // still mirrors correctly but no longer clamps after the first reflection.
    if (below44 && !c.ARB_texture_mirror_clamp_to_edge) gl_mirror_clamp = GL_MIRRORED_REPEAT;
    if (gl_es) {
        gl_glsl_version = 300;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "300 es");
    } else if (gl_core_profile) {
        // GLSL numbers follow the GL version from 3.3 on, so 3.3 gives 330 and 4.6 gives 460; GL
        // 3.2 pairs with 150.
        gl_glsl_version = (below44 && c.major == 3 && c.minor == 2) ? 150 : c.major * 100 + c.minor * 10;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "%d core", gl_glsl_version);
    } else {
        gl_glsl_version = 130;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "130");
    }
    sysLogPrintf(GL_LOG_NOTE, "GL: using GLSL version %s", gl_glsl_version_str);

    glGenBuffers(1, &opengl_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
    if (gl_core_profile || gl_es) {
        sysLogPrintf(GL_LOG_WARNING, "GL: using core profile or ES, watch out for errors");
        // A core context refuses attribute pointers and draws unless a vertex array object is
        // bound, so one object stays bound for immediate drawing.
        if (glGenVertexArrays && glBindVertexArray) {
            glGenVertexArrays(1, &opengl_vao);
            glBindVertexArray(opengl_vao);
        }
    }

    if (gl_depth_clamp_present) glEnable(GL_DEPTH_CLAMP);
    glApplyDepthRange(0.0f, GFX_GL_DEPTH_FAR);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gfx_opengl_framebuffers_reset();
}

static const char *glGetName(void) {
    return "OpenGL";
}

static int glGetMaxTextureSize(void) {
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    return n;
}

static GfxClipParameters glGetClipParameters(void) {
    GfxClipParameters p;
    p.z_is_from_0_to_1 = false;
    // The vertical direction depends on the framebuffer being drawn to, so the answer can change
    // after a switch of target.
    p.invert_y = gfx_opengl_current_fb_invert_y();
    return p;
}

static void glOnResize(void) {}
static void glStartFrame(void) {
    // Programs see the new number when gfx_opengl_set_uniforms next runs, on a program load or a
    // return from retained mode.
    frame_count++;
}
static void glEndFrame(void) {
    glFlush();
}
static void glFinishRender(void) {}

// The entries are matched to the structure's members by position, so their order must follow the
// declaration of GfxRenderingAPI. Neighbours of the same type, such as glStartFrame and
// glEndFrame, could be swapped without a compile error.
GfxRenderingAPI gfx_opengl_api = {
    glGetName,
    glGetMaxTextureSize,
    glGetClipParameters,
    glUnloadShader,
    glLoadShader,
    gfx_opengl_create_and_load_new_shader,
    gfx_opengl_lookup_shader,
    gfx_opengl_shader_get_info,
    gfx_opengl_clear_shaders,
    glNewTexture,
    glSelectTexture,
    glUploadTexture,
    glSetSamplerParameters,
    glSetDepthMode,
    glSetDepthRange,
    glSetViewport,
    glSetScissor,
    glSetUseAlpha,
    glDrawTriangles,
    glInit,
    glOnResize,
    glStartFrame,
    glEndFrame,
    glFinishRender,
    gfx_opengl_create_framebuffer,
    gfx_opengl_update_framebuffer_parameters,
    gfx_opengl_start_draw_to_framebuffer,
    gfx_opengl_copy_framebuffer,
    gfx_opengl_clear_framebuffer,
    gfx_opengl_resolve_msaa_color_buffer,
    gfx_opengl_get_framebuffer_texture_id,
    gfx_opengl_select_texture_fb,
    glDeleteTexture,
    glSetTextureFilter,
    glGetTextureFilter,
    gfx_opengl_retained_create,
    gfx_opengl_retained_destroy,
    gfx_opengl_retained_build,
    gfx_opengl_retained_draw,
    gfx_opengl_retained_matrices,
    gfx_opengl_retained_draw_indexed,
    gfx_opengl_resolve_p64_aa,
    gfx_opengl_clear_color_area,
};
