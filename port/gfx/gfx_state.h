// The emulated console graphics state every renderer stage reads: the
// geometry processor (rsp), the rasteriser (rdp), what was last sent to the
// device, and the console records the lists point at. Renderer-internal.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "libzorta/gu/gu.h"

// --- Console records read from the lists -------------------------------------------

// A vertex as the lists hold it (16 bytes): position, a flag word, texture
// coordinates, then a colour or, for lit vertices, a normal and an alpha.
typedef struct GfxVtx {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];
    uint8_t cn[4]; // r g b a, or nx ny nz (signed) a
} GfxVtx;

// Lights (Light_t) have the console library's layout: colour, a copy of it, direction.

// The viewport record: half size and centre in quarter pixels.
typedef struct GfxVp {
    int16_t vscale[4];
    int16_t vtrans[4];
} GfxVp;

// --- Geometry state ---------------------------------------------------------------------

typedef struct RGBA {
    uint8_t r, g, b, a;
} RGBA;

typedef struct LoadedVertex {
    float x, y, z, w; // clip space
    float u, v;       // 1/32 texel
    RGBA color;
    uint8_t fog;
    uint8_t clip_rej;
} LoadedVertex;

#define GFX_MTX_STACK 11
#define GFX_VTX_SLOTS 128
#define GFX_RECT_SLOT 128 // first of the four rectangle corners
#define GFX_LOADED_VERTICES 132
#define GFX_LIGHTS 5

// Clip-rejection bits of a loaded vertex.
#define CLIP_LEFT 0x01
#define CLIP_RIGHT 0x02
#define CLIP_BOTTOM 0x04
#define CLIP_TOP 0x08
#define CLIP_FAR 0x20

// Geometry-mode bits the geometry stage reads.
#define G_ZBUFFER 0x00000001u
#define G_FOG 0x00010000u
#define G_LIGHTING 0x00020000u
#define G_TEXTURE_GEN 0x00040000u
#define G_TEXTURE_GEN_LINEAR 0x00080000u

typedef struct RSP {
    float modelview_matrix_stack[GFX_MTX_STACK][4][4];
    uint8_t modelview_matrix_stack_size;
    float MP_matrix[4][4];
    float P_matrix[4][4];
    Light_t lookat[2];
    bool lookat_enabled;
    Light_t current_lights[GFX_LIGHTS];
    float current_lights_coeffs[GFX_LIGHTS - 1][3];
    float current_lookat_coeffs[2][3];
    uint8_t current_num_lights;
    bool lights_changed;
    uint32_t geometry_mode;
    int16_t fog_mul, fog_offset;
    uint32_t extra_geometry_mode;
    uint32_t aspect_mode;
    float aspect_ofs, aspect_scale;
    struct {
        uint16_t s, t;
    } texture_scaling_factor;
    LoadedVertex loaded_vertices[GFX_LOADED_VERTICES];
} RSP;

// --- Raster state ---------------------------------------------------------------------------

// What a load knows of its image beyond the bytes. The scales stay 1.0: no
// list changes them, so every size is unscaled.
typedef struct RawTexMetadata {
    uint16_t width, height;
    float h_byte_scale, v_pixel_scale;
} RawTexMetadata;

typedef struct TextureTile {
    uint8_t fmt, siz, cms, cmt, masks, maskt, shifts, shiftt;
    uint16_t uls, ult, lrs, lrt, width, height, tmem;
    uint32_t line_size_bytes;
    uint8_t palette;
} TextureTile;

typedef struct LoadedTexture {
    const uint8_t *addr;
    uint32_t orig_size_bytes, full_size_bytes, size_bytes;
    uint32_t full_image_line_size_bytes, line_size_bytes;
    uint32_t tex_flags;
    RawTexMetadata raw_tex_metadata;
} LoadedTexture;

#define GFX_TILES 8
#define GFX_TMEM_WORDS 512

typedef struct RDP {
    uint16_t palette[256];
    uint32_t palette_sum;
    uint32_t palette_block_hash[16];
    uint32_t palette_count256;
    uint32_t palette_ci8_hash;
    bool palette_ci8_hash_ok;
    const void *palette_addrs[2];
    uint32_t palette_fmt;
    struct {
        const uint8_t *addr;
        uint8_t siz;
        uint32_t width;
        uint32_t tex_flags;
        RawTexMetadata raw_tex_metadata;
        uint16_t tmem;
    } texture_to_load;
    TextureTile texture_tile[GFX_TILES];
    LoadedTexture loaded_texture[GFX_TMEM_WORDS];
    bool textures_changed[2];
    uint8_t first_tile_index, tex_min_lod, tex_max_lod;
    uint32_t other_mode_l, other_mode_h;
    uint64_t combine_mode;
    bool grayscale, tex_lod, tex_detail;
    uint8_t prim_lod_fraction, prim_min_level;
    RGBA env_color, prim_color, fog_color, fill_color, grayscale_color;
    XYWidthHeight viewport, scissor;
    bool viewport_or_scissor_changed;
    const void *z_buf_address;
    const void *color_image_address;
    int16_t subpixel_ofs_x, subpixel_ofs_y;
} RDP;

typedef struct RenderingState {
    uint8_t depth_mode;
    bool alpha_blend, modulate;
    XYWidthHeight viewport, scissor;
    struct ShaderProgram *shader_program;
    struct TextureCacheValue *textures[2]; // the cache entry bound to each slot
} RenderingState;

extern RSP rsp;
extern RDP rdp;
extern RenderingState rendering_state;

// --- Interpreter bookkeeping read by the other stages -------------------------------------

typedef struct DlJumpEntry {
    const Gfx *cmd;
    uint32_t w0, w1;
} DlJumpEntry;

#define DL_JUMP_RING 512
extern DlJumpEntry s_DlJumpRing[DL_JUMP_RING];
extern uint32_t s_DlJumpRingIdx;

extern uint32_t s_RdpTriBuf[44];
extern int s_RdpTriLen, s_RdpTriExpect;

extern int s_QvExactFillValid;
extern uint32_t s_QvExactFillRGB;
extern int s_QvTextGlyphs;
extern float s_QvHudPivotX, s_QvHudPivotY;
extern float s_QvRectFrac[4];

extern float s_QvViewportCenterNdc;
extern float s_QvViewportHalfWndc;
extern XYWidthHeight s_QvRawScissor;
extern float s_QvHudAnchorFrac;
extern bool gfx_qv_mirror_pillars;

extern int roc_next_arg;
extern const Gfx *roc_cur_cmd;
extern uint32_t qv_tri_origin;

#define GFX_VBO_FLOATS 24576
extern float buf_vbo[GFX_VBO_FLOATS];
extern size_t buf_vbo_len, buf_vbo_num_tris;
extern uint32_t qv_flush_origin;

// Resolves a segmented address word of a list.
uintptr_t gfx_resolve_segment(uint32_t addr);
// Other-mode registers: replaces bits shift .. shift + num_bits - 1.
void gfx_sp_set_other_mode(uint32_t shift, uint32_t num_bits, uint64_t mode);
// Marks for lookup again every texture slot that reads tile t.
void gfx_tile_changed(uint32_t tile);
// The assertion line of the console log ("--- ASSERTION FAULT ...").
void gfx_assert_line(const char *cond, int line);

// Forgets the interpreter's run-long state (tests): records, segments, ring,
// latches, switches and the one-time log lines.
void gfx_dl_reset_for_test(void);
