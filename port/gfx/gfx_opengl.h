// The OpenGL device: state shared by its parts (core, shaders, framebuffers,
// retained mode). Everything here is touched only on the thread that owns
// the context.
#pragma once

#include "gfx/gfx_opengl_loader.h"
#include "gfx/gfx_rendering_api.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

#define GFX_GL_MAX_ATTRIBS 16

// One compiled program, owned by the program cache; a pointer stays valid
// until clear_shaders.
struct ShaderProgram {
    GLuint opengl_program_id;
    uint8_t num_inputs;
    bool used_textures[2];
    uint8_t num_floats;
    GLint attrib_locations[GFX_GL_MAX_ATTRIBS];
    uint8_t attrib_sizes[GFX_GL_MAX_ATTRIBS];
    uint8_t num_attribs;
    GLint frame_count_location;
    GLint noise_scale_location;
    GLint three_point_filter_locations[2];
    GLuint fragment_shader;
    uint64_t shader_id0;
    uint32_t shader_id1;
};

// The far end of every depth range (the float 0x3F7FFFF8): just below 1 so
// the farthest depth never equals the cleared value.
#define GFX_GL_DEPTH_FAR 0.99999952f

// Context and dialect.
extern bool gl_core_profile, gl_es;
extern int gl_glsl_version;
extern char gl_glsl_version_str[16];
extern GLenum gl_mirror_clamp;
extern float gl_max_anisotropy;
extern GLuint opengl_vbo, opengl_vao;
// The context clamps depth (else the vertex shaders scale clip z down).
extern bool gl_depth_clamp_present;

// Bindings and uniforms of the loaded program.
extern ShaderProgram *gl_current_prg;
extern uint32_t frame_count;
extern float current_noise_scale;
extern GLuint current_texture_ids[2];
extern bool current_textures_linear_filter[2];
extern int last_selected_tile;
extern int gl_pushed_three[2];
extern FilteringMode current_filter_mode;
extern bool current_depth_mask;
extern bool gl_ret_active;

// The last depth mode (kept for the decal clip) and the polygon offsets.
extern bool qv_dm_args[4];
extern uint16_t qv_dm_zmode;
extern bool qv_dec_draw;
extern float qv_xlu_bias_f, qv_xlu_bias_u, qv_dec_bias_f, qv_dec_bias_u;

// Upload statistics of the last texture upload, read by the texture import.
extern uint32_t g_GfxUploadError, g_GfxUploadErrorCount;
extern uint64_t g_GfxUpDrainUs, g_GfxUpTexUs, g_GfxUpMipUs, g_GfxUpErrUs;
extern uint32_t g_GfxUpW, g_GfxUpH;

// Values of the rest of the renderer that the device reads.
extern bool gfx_framebuffers_enabled;
extern uint32_t gfx_anisotropy;
extern int qv_mip_active, qv_sky_tri_active;
extern float gfx_qv_dec_b, gfx_qv_dec_d;
extern const void *qv_dbg_import_addr;
extern int qv_dbg_import_fmt, qv_dbg_import_siz, qv_dbg_import_tile, qv_dbg_import_tmem;
extern uint32_t qv_dbg_import_palsum;

// The loader handed to the entry-point loader: SDL's lookup of the name, then
// of the name with "ARB" and with "EXT" appended; null (logged) when none.
void *gl_load_proc(const char *name);
// Returns the context from retained-mode bindings to the immediate ones.
void gl_ret_restore(void);
// The anisotropy to apply; 0 for none.
float gfx_opengl_anisotropy(void);
// Records whether texture id has its mipmap chain.
void gl_set_has_mips(GLuint id, uint8_t v);
uint8_t gl_get_has_mips(GLuint id);
// Formats into a 1024-byte scratch buffer and copies at most 1023 characters
// to dst; returns the full length (negative on a formatting error).
int gfx_sprintf(char *dst, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Attribute pointers and uniforms of a program.
void gfx_opengl_vertex_array_set_attribs(ShaderProgram *prg);
void gfx_opengl_set_uniforms(ShaderProgram *prg);
void gfx_opengl_sync_three_point(void);
// Whether the context can render off-screen.
bool gfx_opengl_supports_framebuffers(void);

// The error drain with its source of errors: reads at most 16 and returns the
// first (0 when none was pending).
uint32_t gfx_opengl_poll_gl_error_from(GLenum (*get_error)(void));
// The decal pull of one clip-space vertex: the z to use for the mark pass.
float gfx_opengl_decal_pull_z(float z, float w, float b, float d, float tol);
// Makes the next texture upload read QV_TEXDUMP_ALL, QV_UPLOADERRCHECK and
// QV_FAKEUPLOADFAIL again and restarts the upload count (tests).
void gfx_opengl_forget_upload_switches(void);
// The FNV-1a hash of the texture dump (every seventh byte, then the size).
uint32_t gfx_opengl_dump_hash(const uint8_t *rgba, uint32_t width, uint32_t height);

// The attributes a vertex shader reads, in layout order.
struct GlLayout {
    char names[GFX_GL_MAX_ATTRIBS][24];
    uint8_t sizes[GFX_GL_MAX_ATTRIBS];
    uint8_t count = 0;
    uint8_t floats = 0;
    void add(const char *name, uint8_t size);
};

// --- Parts of the device outside its core ---------------------------------------------
// Program cache and shader generation.
ShaderProgram *gfx_opengl_create_and_load_new_shader(uint64_t shader_id0, uint32_t shader_id1);
ShaderProgram *gfx_opengl_lookup_shader(uint64_t shader_id0, uint32_t shader_id1);
void gfx_opengl_shader_get_info(ShaderProgram *prg, uint8_t *num_inputs, bool used_textures[2]);
void gfx_opengl_clear_shaders(void);
// The two texts and the float count of an identity, as the generator writes
// them under the current filter mode and dialect (tests).
void gfx_opengl_shader_texts(uint64_t shader_id0, uint32_t shader_id1, std::string *vertex,
                             std::string *fragment, uint8_t *num_floats);
// Compiles text into shader sh; false with the compiler's log when it fails.
bool gfx_opengl_compile(GLuint sh, const std::string &text, char log[1024]);
// The retained vertex shader of an identity, and the attributes it reads
// after its model position and normal.
std::string gfx_opengl_retained_vertex_text(uint64_t shader_id0, uint32_t shader_id1, GlLayout *layout);
// Framebuffers and resolve passes. An id indexes the records; record 0 is
// the window, whose storage belongs to the window manager.
struct Framebuffer {
    uint32_t width, height;
    bool has_depth_buffer;
    uint32_t msaa_level; // samples per pixel in force (1 = none)
    bool invert_y;
    GLuint fbo;          // 0 for the window
    GLuint clrbuf;       // single-sample colour texture
    GLuint clrbuf_msaa;  // multisample colour renderbuffer
    GLuint rbo;          // depth-stencil renderbuffer
    GLuint clrtex_msaa;  // multisample colour texture of the console-style resolve
    bool msaa_is_texture;
};
// Makes sure the window's record exists.
void gfx_opengl_framebuffers_reset(void);
// The record of an id; null beyond the records.
const Framebuffer *gfx_opengl_framebuffer(int id);
// The largest sample count the device takes (-1 until first asked).
int gfx_opengl_msaa_cap(void);
// Asks the device again for its sample cap, allows multisample textures
// again, reads the resolve's switches again and drops the video-filter kit
// so the next console-style resolve builds it anew (tests).
void gfx_opengl_framebuffers_forget_for_test(void);
bool gfx_opengl_current_fb_invert_y(void);
int gfx_opengl_create_framebuffer(void);
void gfx_opengl_update_framebuffer_parameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                              bool opengl_invert_y, bool render_target, bool has_depth_buffer,
                                              bool can_extract_depth);
bool gfx_opengl_start_draw_to_framebuffer(int fb_id, float noise_scale);
void gfx_opengl_copy_framebuffer(int fb_dst, int fb_src, int left, int top, bool flip_y, bool use_back);
void gfx_opengl_clear_framebuffer(bool clear_color, bool clear_depth);
void gfx_opengl_clear_color_area(int x, int y, int width, int height, const float rgba[4]);
void gfx_opengl_resolve_msaa_color_buffer(int fb_id_target, int fb_id_source);
void *gfx_opengl_get_framebuffer_texture_id(int fb_id);
void gfx_opengl_select_texture_fb(int fb_id);
void gfx_opengl_resolve_p64_aa(int fb_dst, int fb_src);
// Retained mode: its bindings, restored by gl_ret_restore.
extern int gl_ret_cull_state;
extern bool gl_ret_uses_vao;
// Forgets the retained program bound last, disabling its attribute arrays
// first when asked.
void gl_ret_unbind(bool disable_attribs);
// Deletes every retained program; destroys every retained buffer and draw.
void gl_ret_clear_programs(void);
void gl_ret_clear_buffers(void);
int gfx_opengl_retained_create(uint32_t vertex_count);
void gfx_opengl_retained_destroy(int buffer);
int gfx_opengl_retained_build(int buffer, uint32_t first_vertex, ShaderProgram *prg, const float *buf_vbo,
                              size_t stride, size_t num_tris, const float *model_pos, const float *model_nrm,
                              const uint32_t *tex_id, const bool *tex_used, const uint8_t *input_kind,
                              int shade_slot);
void gfx_opengl_retained_draw(int desc, const float *mvp, const float *fixup, const float *fogp,
                              const float *fogsel, const float *fog_rgb, uint32_t cull_mode,
                              const float *lights, const float *prim_env, const float *decal);
void gfx_opengl_retained_matrices(int first_slot, int count, const float *mats);
void gfx_opengl_retained_draw_indexed(int desc, const uint16_t *idx, uint32_t n, const float *mvp,
                                      const float *fixup, const float *fogp, const float *fogsel,
                                      const float *fog_rgb, uint32_t cull_mode, const float *lights,
                                      const float *prim_env, const float *decal);
// Draws and triangles since the last call (then zeroed), and the buffers and
// draws in use; each pointer may be null.
void gfx_opengl_retained_stats(uint32_t *draws, uint32_t *tris, uint32_t *buffers, uint32_t *descs);
// The retained program of prg (built at the first request; 0 when it failed).
GLuint gfx_opengl_retained_program(ShaderProgram *prg);
// Makes the next retained draw read QV_ROCGL_CULL and QV_ROCGL_VAO again (tests).
void gfx_opengl_retained_forget_switches(void);
