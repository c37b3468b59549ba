// The device's table of operations. The display-list renderer reaches the
// graphics hardware only through the table bound by gfx_init; the one
// implementation is the OpenGL device (gfx_opengl_api).
#pragma once

#include <stddef.h>
#include <stdint.h>

// Texture filter modes of the device. FILTER_THREE_POINT is the console's
// three-point filter, done in the fragment shader on nearest samples.
typedef enum FilteringMode {
    FILTER_NONE = 0,
    FILTER_LINEAR = 1,
    FILTER_THREE_POINT = 2,
} FilteringMode;

typedef struct GfxClipParameters {
    bool z_is_from_0_to_1;
    bool invert_y;
} GfxClipParameters;

// One compiled program, owned by the device's program cache.
struct ShaderProgram;

typedef struct GfxRenderingAPI {
    const char *(*get_name)(void);
    int (*get_max_texture_size)(void);
    GfxClipParameters (*get_clip_parameters)(void);
    void (*unload_shader)(struct ShaderProgram *old_prg);
    void (*load_shader)(struct ShaderProgram *new_prg);
    struct ShaderProgram *(*create_and_load_new_shader)(uint64_t shader_id0, uint32_t shader_id1);
    struct ShaderProgram *(*lookup_shader)(uint64_t shader_id0, uint32_t shader_id1);
    void (*shader_get_info)(struct ShaderProgram *prg, uint8_t *num_inputs, bool used_textures[2]);
    void (*clear_shaders)(void);
    uint32_t (*new_texture)(void);
    void (*select_texture)(int tile, uint32_t texture_id, bool linear_filter);
    void (*upload_texture)(const uint8_t *rgba32_buf, uint32_t width, uint32_t height);
    void (*set_sampler_parameters)(int tile, bool linear_filter, uint32_t cms, uint32_t cmt);
    void (*set_depth_mode)(bool depth_test, bool depth_update, bool depth_compare, bool depth_source_prim,
                           uint16_t zmode);
    void (*set_depth_range)(float znear, float zfar);
    void (*set_viewport)(int x, int y, int width, int height);
    void (*set_scissor)(int x, int y, int width, int height);
    void (*set_use_alpha)(bool use_alpha, bool modulate);
    void (*draw_triangles)(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris);
    void (*init)(void);
    void (*on_resize)(void);
    void (*start_frame)(void);
    void (*end_frame)(void);
    void (*finish_render)(void);
    int (*create_framebuffer)(void);
    void (*update_framebuffer_parameters)(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                          bool opengl_invert_y, bool render_target, bool has_depth_buffer,
                                          bool can_extract_depth);
    bool (*start_draw_to_framebuffer)(int fb_id, float noise_scale);
    void (*copy_framebuffer)(int fb_dst, int fb_src, int left, int top, bool flip_y, bool use_back);
    void (*clear_framebuffer)(bool clear_color, bool clear_depth);
    void (*resolve_msaa_color_buffer)(int fb_id_target, int fb_id_source);
    void *(*get_framebuffer_texture_id)(int fb_id);
    void (*select_texture_fb)(int fb_id);
    void (*delete_texture)(uint32_t texID);
    void (*set_texture_filter)(FilteringMode mode);
    FilteringMode (*get_texture_filter)(void);
    int (*retained_create)(uint32_t vertex_count);
    void (*retained_destroy)(int buffer);
    int (*retained_build)(int buffer, uint32_t first_vertex, struct ShaderProgram *prg, const float *buf_vbo,
                          size_t stride, size_t num_tris, const float *model_pos, const float *model_nrm,
                          const uint32_t *tex_id, const bool *tex_used, const uint8_t *input_kind,
                          int shade_slot);
    void (*retained_draw)(int desc, const float *mvp, const float *fixup, const float *fogp,
                          const float *fogsel, const float *fog_rgb, uint32_t cull_mode, const float *lights,
                          const float *prim_env, const float *decal);
    void (*retained_matrices)(int first_slot, int count, const float *mats);
    void (*retained_draw_indexed)(int desc, const uint16_t *idx, uint32_t n, const float *mvp,
                                  const float *fixup, const float *fogp, const float *fogsel,
                                  const float *fog_rgb, uint32_t cull_mode, const float *lights,
                                  const float *prim_env, const float *decal);
    void (*resolve_p64_aa)(int fb_dst, int fb_src);
    // Sets the colour of the current target's pixels inside the area (window
    // coordinates, y from the bottom) to rgba, leaving depth, the scissor
    // and every other state as they were. Null on a device without it.
    void (*clear_color_area)(int x, int y, int width, int height, const float rgba[4]);
} GfxRenderingAPI;

// The OpenGL device (port/gfx/gfx_opengl.cpp).
extern GfxRenderingAPI gfx_opengl_api;

// Reads and discards pending OpenGL errors, at most 16, and returns the first
// one (0 when none was pending). Called after a frame, at most every 2 s.
uint32_t gfx_opengl_poll_gl_error(void);
