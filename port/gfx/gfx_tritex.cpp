// The texture and vertex-attribute half of the triangle stage: the texture
// step (uploaded size, tile extent, program clamps, sampler state) and the
// vertex writer, which appends each vertex's interleaved floats in the layout
// the combiner program declares.
#include "gfx/gfx_stages.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"

#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns the current tile state into sampler settings and triangle vertices. gfx_tri_texture_step
// runs for a texture slot, stores its sizes in sel->tex and sets two program-clamp bits per slot
// in sel->tm. gfx_tri_vertex_floats and gfx_tri_write_vertices derive the vertex layout from those
// same fields, so the step has to come first for each used slot. The writer resolves combiner
// inputs once per triangle, then appends three vertices at buf_vbo_len. Debug and tuning switches
// come from the environment and are shared by both halves.
int qv_mip_active;

// Maps a colour byte to 0..1. It holds zeros until ttSwitches has filled it.
static float sByteToFloat[256];

// sNoMaskCrop doubles as the "not read yet" mark: -1 makes the next ttSwitches read all the
// switches.
static int sNoMaskCrop = -1, sNoRectClamp, sDetailHack;
// A negative value means no override of the estimated level-of-detail fractions.
static float sDetailF = -1.0f;
// QV_XHAIRDBG: 0 off, 1 rectangles, 2 every triangle. QV_RECTCLAMPDBG.
static int sXhairDbg;
static bool sRectClampDbg;
// What the two lines last reported, so that each is written on a change.
static uint32_t sXhairModes[2];
static bool sXhairModesValid;
static uint32_t sRectClampLast[6];
static bool sRectClampValid;

// Does its work on the first call and returns at once afterwards, so a changed environment
// variable has no effect until gfx_tritex_forget_switches runs.
static void ttSwitches(void) {
    if (sNoMaskCrop >= 0) return;
    for (int i = 0; i < 256; i++) sByteToFloat[i] = (float)i / 255.0f;
    sNoMaskCrop = portEnvGet("QV_NOMASKCROP") ? 1 : 0;
    sNoRectClamp = portEnvGet("QV_NORECTCLAMP") ? 1 : 0;
    const char *d = portEnvGet("QV_DETAILHACK");
    // On by default: an unset variable or a value starting with 0 keeps the estimate, and another
    // value turns it off.
    sDetailHack = (d == nullptr || d[0] == '0') ? 1 : 0;
    const char *f = portEnvGet("QV_DETAILF");
    // atof gives 0 for text that is not a number, and 0 counts as an override.
    sDetailF = (f && f[0]) ? (float)atof(f) : -1.0f;
    const char *x = portEnvGet("QV_XHAIRDBG");
    sXhairDbg = (x == nullptr || x[0] == '0') ? 0 : (strcmp(x, "2") == 0 ? 2 : 1);
    sRectClampDbg = portEnvGet("QV_RECTCLAMPDBG") != nullptr;
    sXhairModesValid = sRectClampValid = false;
}

// The next ttSwitches also clears the change-only report state, so both debug lines are written
// afresh.
void gfx_tritex_forget_switches(void) { sNoMaskCrop = -1; }

static void rectClampLine(const TextureTile &tt, const GfxTexSize &sz, uint32_t cms, uint32_t cmt) {
    uint32_t now[6] = {sz.width, sz.height, (uint32_t)s_RectUvS0, (uint32_t)s_RectUvS1, (uint32_t)s_RectUvT0,
                       (uint32_t)s_RectUvT1};
    // The valid flag is needed because a first span could equal the zeroed array. Only sizes and
    // spans are compared, so a change of tile origin or wrap mode alone prints nothing.
    if (sRectClampValid && memcmp(now, sRectClampLast, sizeof now) == 0) return;
    memcpy(sRectClampLast, now, sizeof now);
    sRectClampValid = true;
    // Tile corners are in quarter texels and rectangle spans in 1/32 texel, hence the factor 8:
    // uls = 4 is one texel, or 32 span units.
    int32_t uls8 = (int32_t)tt.uls * 8, ult8 = (int32_t)tt.ult * 8;
    fprintf(stderr,
            "gfx: rectclamp tex=%ux%u span s=%d..%d t=%d..%d (texels s=%.2f..%.2f t=%.2f..%.2f) tile uls=%d ult=%d "
            "cms=%u cmt=%u\n",
            sz.width, sz.height, s_RectUvS0, s_RectUvS1, s_RectUvT0, s_RectUvT1, (s_RectUvS0 - uls8) / 32.0f,
            (s_RectUvS1 - uls8) / 32.0f, (s_RectUvT0 - ult8) / 32.0f, (s_RectUvT1 - ult8) / 32.0f, (int)tt.uls,
            (int)tt.ult, cms, cmt);
}

// The other modes a 32 x 32 rectangle texture in slot 0 is drawn with (a
// crosshair is one), when they change.
static void xhairModesLine(const GfxTriSel *sel, bool linear) {
    if (sXhairModesValid && sXhairModes[0] == rdp.other_mode_h && sXhairModes[1] == rdp.other_mode_l) return;
    sXhairModes[0] = rdp.other_mode_h;
    sXhairModes[1] = rdp.other_mode_l;
    sXhairModesValid = true;
    uint32_t omh = rdp.other_mode_h, oml = rdp.other_mode_l;
    printf("qv: xhairdbg: XHAIR omode_h=%08x omode_l=%08x depth=%d cc=%d tm=%d cyc=%d zmode=%d aa=%d linear=%d\n", omh,
           oml, sel->depth_test ? 1 : 0, sel->comb ? sel->comb->used_textures[0] + 2 * sel->comb->used_textures[1] : 0,
           (int)sel->tm, (int)((omh >> 20) & 3u), (int)((oml >> 10) & 3u), (int)((oml >> 3) & 1u), linear ? 1 : 0);
}

// The tile a texture slot reads.
static uint32_t ttTile(int t) {
    // With level of detail on and detail off, both slots read the first tile; otherwise slot 1
    // reads the tile after it. The mask wraps an index past the last tile, which relies on
    // GFX_TILES being a power of two.
    uint32_t tile = (rdp.tex_lod && !rdp.tex_detail) ? rdp.first_tile_index : rdp.first_tile_index + (uint32_t)t;
    return tile & (GFX_TILES - 1);
}

// Sizes and clamp bits are settled before the sampler, as the wrap modes depend on them. Clamp
// bits are mostly added to sel->tm, so a selection should arrive with the slot's bits clear.
void gfx_tri_texture_step(GfxTriSel *sel, int t) {
    ttSwitches();
    uint32_t tile = ttTile(t);
    const TextureTile &tt = rdp.texture_tile[tile];
    if (gfx_texlog_active()) {
        const LoadedTexture &lt = rdp.loaded_texture[tt.tmem & (GFX_TMEM_WORDS - 1)];
        fprintf(stderr,
                "texlog: BIND cc=%016llx primm=%u priml=%u i=%d tile=%u fmt=%u siz=%u tmem=%u line=%u h=%u addr=%p "
                "changed=%d palsum=%08x lod=%d det=%d lut=%u\n",
                (unsigned long long)rdp.combine_mode, rdp.prim_min_level, rdp.prim_lod_fraction, t, tile, tt.fmt,
                tt.siz, tt.tmem, tt.line_size_bytes, tt.height, (const void *)lt.addr, rdp.textures_changed[t],
                rdp.palette_sum, rdp.tex_lod, rdp.tex_detail, rdp.palette_fmt >> 14);
    }
    if (rdp.textures_changed[t]) {
        // Cleared first: an import whose upload failed marks the slot again.
        rdp.textures_changed[t] = false;
        import_texture(t, (int)tile);
    }

    GfxTexSize &sz = sel->tex[t];
    // A line size of 0 becomes 1 so that the row count below never divides by zero.
    uint32_t line = tt.line_size_bytes ? tt.line_size_bytes : 1;
    uint32_t h = rdp.loaded_texture[tt.tmem & (GFX_TMEM_WORDS - 1)].orig_size_bytes / line;
    uint32_t w;
    // Texels per line follow from the texel size. For 4096 bytes in 64-byte lines, size 0 gives
    // 128 x 64 and size 2 gives 32 x 64. The default case has 4-byte texels with half of each
    // counted in the line, so the height halves too: 32 x 32.
    switch (tt.siz) {
    case 0: w = line * 2; break;
    case 1: w = line; break;
    case 2: w = line / 2; break;
    default: w = line / 2; h /= 2; break;
    }
    // A masked tile repeats every 2^mask texels, so texels beyond that are not needed: a mask of 5
    // crops 64 to 32. Mask 0 means no mask, and this step only shrinks.
    if (!sNoMaskCrop) {
        if (tt.masks != 0 && (1u << tt.masks) < w) w = 1u << tt.masks;
        if (tt.maskt != 0 && (1u << tt.maskt) < h) h = 1u << tt.maskt;
    }
    // Picks 16-bit RGBA tiles whose line is not exactly one masked row. With masks = 5 a row is 64
    // bytes, so a 72-byte line qualifies.
    bool rgba16Line = tt.fmt == 0 && tt.siz == 2 && tt.masks != 0 && tt.maskt != 0 &&
                      tt.line_size_bytes != 2u * (1u << tt.masks);
    // Unlike the crop above, this takes the size from the masks outright, so it can also enlarge
    // it.
    if (qv_maskwrap_tile((int)tile, w) || rgba16Line) {
        w = 1u << tt.masks;
        h = 1u << tt.maskt;
    }
    sz.width = w;
    sz.height = h;
    // Corners are inclusive and in quarter texels, so one texel (4) is added: uls = 0 and lrs =
    // 124 give 32.
    sz.width2 = (uint32_t)(((int32_t)tt.lrs - (int32_t)tt.uls + 4) / 4);
    sz.height2 = (uint32_t)(((int32_t)tt.lrt - (int32_t)tt.ult + 4) / 4);

    // A clamped tile that shows only part of its texture, or mirrors it, is
    // clamped by the program: the sampler would clamp at the texture's edge.
    uint32_t cms = tt.cms, cmt = tt.cmt;
    // Bit 1 is clamp and bit 0 is mirror. A 32-texel texture with an extent of 32 keeps the
    // sampler's clamp; with an extent of 24 the clamp moves to bit 2t of sel->tm, and the vertex
    // gains one float for the limit.
    if ((cms & 2u) && ((sz.width << (cms & 1u)) != sz.width2 || (cms & 1u))) {
        cms &= ~2u;
        sel->tm |= 1u << (2 * t);
    }
    if ((cmt & 2u) && ((sz.height << (cmt & 1u)) != sz.height2 || (cmt & 1u))) {
        cmt &= ~2u;
        sel->tm |= 1u << (2 * t + 1);
    }
    if (s_DrawingRect) {
        if (s_RectUvValid && !sNoRectClamp) {
            int32_t uls8 = (int32_t)tt.uls * 8, ult8 = (int32_t)tt.ult * 8;
            // A span that stays within one texel of the texture at both ends does not need
            // repeating, so it is clamped to keep filtering from blending in the opposite edge.
            // For a width of 32 the range is -32 to 1056. Each axis is decided separately.
            if (s_RectUvS0 - uls8 >= -32 && s_RectUvS1 - uls8 <= ((int32_t)sz.width + 1) * 32) cms = 2;
            if (s_RectUvT0 - ult8 >= -32 && s_RectUvT1 - ult8 <= ((int32_t)sz.height + 1) * 32) cmt = 2;
        }
        if (s_RectGlyphBorder) {
            cms = cmt = 16;
            // Drops both program clamps of this slot, so its vertices carry no limits.
            sel->tm &= ~(3u << (2 * t));
        }
        if (sRectClampDbg && s_RectUvValid) rectClampLine(tt, sz, cms, cmt);
    }

    TextureCacheValue *entry = rendering_state.textures[t];
    // Without a cache entry there is no sampler state to compare, but the sizes and clamp bits the
    // vertex writer needs are already set.
    if (!entry) return;
    bool linear, mip;
    if (s_DrawingRect) {
        // Rectangles follow the 2D filter setting rather than the game's filter bits, unless
        // gfx_qv_mirror_pillars is set, and they never use mipmaps.
        linear = gfx_qv_mirror_pillars ? (rdp.other_mode_h & 0x3000u) != 0 : gfx_filter_2d != 0;
        mip = false;
    } else {
        linear = (rdp.other_mode_h & 0x3000u) != 0;
        if (qv_sky_tri_active || gfx_mipmaps == 0) {
            mip = false;
        } else if (rdp.tex_lod) {
            mip = true;
        } else {
            mip = gfx_mipmaps != 1 && !(rdp.other_mode_l & 0x1000u);
        }
    }
    if (sXhairDbg && (s_DrawingRect || sXhairDbg == 2)) {
        if (linear != entry->linear_filter || mip != entry->mip_filter)
            printf("qv: xhairdbg: %s linear=%d mip=%d rdp_textfilt=%d G_TL_LOD=%d filter_2d=%d texid=%u cached_linear=%d "
                   "%ux%u fmt=%u\n",
                   s_DrawingRect ? "RECT" : "TRI ", linear ? 1 : 0, mip ? 1 : 0, (int)((rdp.other_mode_h >> 12) & 3u),
                   rdp.tex_lod ? 1 : 0, gfx_filter_2d, entry->texture_id, entry->linear_filter ? 1 : 0, sz.width,
                   sz.height, (unsigned)tt.fmt);
        if (s_DrawingRect && t == 0 && sz.width == 32 && sz.height == 32) xhairModesLine(sel, linear);
    }
    // The last settings are remembered per texture, so an unchanged one costs neither a flush nor
    // a sampler call.
    if (linear != entry->linear_filter || mip != entry->mip_filter || cms != entry->cms || cmt != entry->cmt) {
        // Triangles already buffered must be drawn with the old sampler state, so the flush comes
        // before the change.
        gfx_flush();
        // The mipmap choice travels beside the call in this global, since the call has no
        // parameter for it; it is reset straight after.
        qv_mip_active = mip;
        gfx_rapi->set_sampler_parameters(t, linear, cms, cmt);
        qv_mip_active = 0;
        entry->linear_filter = linear;
        entry->mip_filter = mip;
        entry->cms = (uint8_t)cms;
        entry->cmt = (uint8_t)cmt;
    }
}

// Has to count exactly what gfx_tri_write_vertices emits, which holds while num_inputs does not
// exceed CC_MAX_INPUTS. One texture clamped in s, fog and two inputs with alpha make 4 + 3 + 4 + 8
// = 19.
uint32_t gfx_tri_vertex_floats(const GfxTriSel *sel) {
    uint32_t n = 4;
    for (int t = 0; t < 2; t++)
        if (sel->used_textures[t]) n += 2 + ((sel->tm >> (2 * t)) & 1u) + ((sel->tm >> (2 * t + 1)) & 1u);
    if (sel->use_fog) n += 4;
    if (sel->use_pixfog) n += 2;
    if (sel->use_skydiv) n += 1;
    if (sel->use_grayscale) n += 4;
    n += sel->num_inputs * (sel->use_alpha ? 4u : 3u);
    return n;
}

// Rises linearly with distance and levels off at w = 1024. For w = 512, 0.85 x 255 truncates to
// 216.
uint8_t gfx_tri_distance_lod(float w) {
    float r = w / 1024.0f;
    if (r > 1.0f) r = 1.0f;
    // The negated test also catches NaN; 178 is the curve's value at zero, 0.7 x 255 truncated.
    if (!(r > 0.0f)) return 178;
    return (uint8_t)(int)((r * 0.3f + 0.7f) * 255.0f);
}

// Where a slot's texel coordinates come from: the tile's shift and origin,
// the perspective halving and the filter's half-texel centre.
struct TtCoord {
    // su and sv scale to texels, bu and bv are the tile origin in texels, p and c are the halving
    // and centre offset, iw and ih normalise by texture size, and cs and ct are the normalised
    // clamp limits.
    float su, sv, bu, bv, p, c, iw, ih, cs, ct;
    bool clamps, clampt;
};

// Includes the 1/32 that turns raw coordinates into texels. Shifts 1 to 10 divide and 11 to 15
// multiply: shift 1 gives 1/64, shift 15 gives 2/32.
static float ttShift(uint32_t shift) {
    if (shift == 0) return 1.0f / 32.0f;
    if (shift <= 10) return (1.0f / 32.0f) / (float)(1u << shift);
    return (float)(1u << (16 - shift)) / 32.0f;
}

// Reads the sizes and clamp bits left by gfx_tri_texture_step, and picks the tile through ttTile
// as that step does.
static void ttCoord(const GfxTriSel *sel, int t, bool is_rect, TtCoord *c) {
    const TextureTile &tt = rdp.texture_tile[ttTile(t)];
    const GfxTexSize &sz = sel->tex[t];
    c->su = ttShift(tt.shifts & 15u);
    c->sv = ttShift(tt.shiftt & 15u);
    c->bu = (float)tt.uls * 0.25f;
    c->bv = (float)tt.ult * 0.25f;
    c->p = (!is_rect && !(rdp.other_mode_h & (1u << 19))) ? 0.5f : 1.0f;
    c->c = (!is_rect && (rdp.other_mode_h & 0x3000u) != 0) ? 0.5f : 0.0f;
    c->iw = sz.width ? 1.0f / (float)sz.width : 0.0f;
    c->ih = sz.height ? 1.0f / (float)sz.height : 0.0f;
    c->clamps = (sel->tm >> (2 * t)) & 1u;
    c->clampt = (sel->tm >> (2 * t + 1)) & 1u;
    // The limit is the centre of the last visible texel, so filtering does not reach past it: an
    // extent of 24 in a 32-texel texture gives 23.5 / 32 = 0.734.
    c->cs = ((float)sz.width2 - 0.5f) * c->iw;
    c->ct = ((float)sz.height2 - 0.5f) * c->ih;
}

// An input record: kind 0 constant, 1 vertex colour, 2 vertex alpha,
// 3 level-of-detail fraction.
struct TtInput {
    uint8_t kind, r, g, b, a;
};

// Constants are settled here once per triangle; kinds 1 to 3 only mark a value that the writer
// looks up per vertex. An unknown code gives zeros.
static TtInput ttInput(uint8_t code) {
    const RGBA &p = rdp.prim_color, &e = rdp.env_color;
    switch (code) {
    case 3: return TtInput{0, p.r, p.g, p.b, p.a};
    case 4: return TtInput{1, 0, 0, 0, 0};
    case 5: return TtInput{0, e.r, e.g, e.b, e.a};
    case 6: return TtInput{0, 0, 0, 0, rdp.prim_lod_fraction};
    case 10: return TtInput{0, p.a, p.a, p.a, 0};
    case 11: return TtInput{2, 0, 0, 0, 0};
    case 12: return TtInput{0, e.a, e.a, e.a, 0};
    case 13:
        if (rdp.other_mode_h & (1u << 16)) return TtInput{3, 0, 0, 0, 0};
        return TtInput{0, 255, 255, 255, 255};
    case 14: {
        uint8_t f = rdp.prim_lod_fraction;
        return TtInput{0, f, f, f, 0};
    }
    default: return TtInput{0, 0, 0, 0, 0};
    }
}

// The level-of-detail fractions of the three vertices, estimated from the
// triangle's texel density on screen; false when the estimate does not run.
static bool ttDetailFractions(const GfxTriSel *sel, const LoadedVertex *const v[3], const TtCoord &c1,
                              float frac[3]) {
    // These values stand when the triangle is too thin on screen to measure, and the function
    // still returns true then.
    frac[0] = frac[1] = frac[2] = 1.0f;
    if (!sDetailHack || !rdp.tex_lod || !rdp.tex_detail || !sel->used_textures[1] ||
        gfx_current_dimensions.height == 0)
        return false;
    // Brings window pixels back to native ones, so the density does not depend on window size: 240
    // native lines over 960 give k = 0.25.
    float k = (float)gfx_current_native_viewport.height / (float)gfx_current_dimensions.height;
    float hw = (float)rdp.viewport.width * 0.5f * k, hh = (float)rdp.viewport.height * 0.5f * k;
    bool behind = false;
    float sx[3], sy[3], tx[3], ty[3], wsum = 0.0f;
    for (int i = 0; i < 3; i++) {
        float w = v[i]->w;
        // A vertex at or behind the eye cannot be projected, so the whole triangle falls back to
        // the minimum level.
        if (w < 0.001f) {
            behind = true;
            sx[i] = sy[i] = 0.0f;
        } else {
            sx[i] = v[i]->x / w * hw;
            sy[i] = v[i]->y / w * hh;
        }
        tx[i] = (v[i]->u * c1.su - c1.bu) * c1.p + c1.c;
        ty[i] = (v[i]->v * c1.sv - c1.bv) * c1.p + c1.c;
        wsum += w;
    }
    float minf = (float)(rdp.prim_min_level & 31u) / 32.0f;
    if (behind) {
        frac[0] = frac[1] = frac[2] = minf;
        return true;
    }
    // Both areas are doubled, and the factor cancels in their ratio.
    float a = fabsf((sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]));
    float at = fabsf((tx[1] - tx[0]) * (ty[2] - ty[0]) - (tx[2] - tx[0]) * (ty[1] - ty[0]));
    if (a > 1e-6f && wsum > 0.0f) {
        // Texels per native pixel along one side: 400 texels over 1600 pixels give 0.5.
        float r = sqrtf(at / a);
        for (int i = 0; i < 3; i++) {
            // Weights the density by each vertex's depth against the mean. With r = 0.5 and w of
            // 1, 2 and 3 the fractions are 0.25, 0.5 and 0.75, then held between minf and 1.
            float f = v[i]->w * r / (wsum / 3.0f);
            frac[i] = f < minf ? minf : (f < 1.0f ? f : 1.0f);
        }
    }
    return true;
}

void gfx_tri_write_vertices(const GfxTriSel *sel, const LoadedVertex *const v[3], bool is_rect, int *fog_ofs,
                            int *pixfog_ofs) {
    // An untextured triangle may get here without a texture step, and the byte table must be
    // filled by then.
    ttSwitches();
    TtCoord tc[2];
    for (int t = 0; t < 2; t++)
        if (sel->used_textures[t]) ttCoord(sel, t, is_rect, &tc[t]);
    const float *b2f = sByteToFloat;
    float fogRgb[3] = {}, pixMul = 0.0f, pixOfs = 0.0f, gray[4] = {};
    if (sel->use_fog) {
        fogRgb[0] = b2f[rdp.fog_color.r];
        fogRgb[1] = b2f[rdp.fog_color.g];
        fogRgb[2] = b2f[rdp.fog_color.b];
        pixMul = (float)rsp.fog_mul;
        pixOfs = (float)rsp.fog_offset;
    }
    if (sel->use_grayscale) {
        gray[0] = b2f[rdp.grayscale_color.r];
        gray[1] = b2f[rdp.grayscale_color.g];
        gray[2] = b2f[rdp.grayscale_color.b];
        gray[3] = b2f[rdp.grayscale_color.a];
    }
    int channels = sel->use_alpha ? 2 : 1;
    TtInput cin[CC_MAX_INPUTS][2] = {};
    bool anyLod = false;
    // Keeps the loops inside cin.
    int inputs = sel->num_inputs < CC_MAX_INPUTS ? sel->num_inputs : CC_MAX_INPUTS;
    for (int n = 0; n < inputs; n++) {
        for (int ch = 0; ch < channels; ch++) {
            cin[n][ch] = ttInput(sel->comb ? sel->comb->shader_input_mapping[ch][n] : 0);
            anyLod |= cin[n][ch].kind == 3;
        }
    }
    uint8_t lod[3] = {255, 255, 255};
    if (anyLod) {
        float frac[3];
        // tc[1] is filled only if slot 1 is used; otherwise the call returns false before reading
        // it.
        if (ttDetailFractions(sel, v, tc[1], frac)) {
            for (int i = 0; i < 3; i++) {
                // The override applies only where the estimate ran, not to the distance fallback.
                float f = sDetailF >= 0.0f ? sDetailF : frac[i];
                lod[i] = (uint8_t)(int)(f * 255.0f + 0.5f);
            }
        } else {
            for (int i = 0; i < 3; i++) lod[i] = gfx_tri_distance_lod(v[i]->w);
        }
    }

    float pull = gfx_tri_dec_pull();
    size_t start = buf_vbo_len;
    float *out = buf_vbo + buf_vbo_len;
    *fog_ofs = *pixfog_ofs = -1;
    for (int k = 0; k < 3; k++) {
        const LoadedVertex &vx = *v[k];
        float z = vx.z;
        // Shifts depth alone. For a positive pull the test keeps the divisor above three times
        // pull, well away from zero.
        if (sel->dec_pull && vx.w > 4.0f * pull) z = z + sel->dec_pull_b * pull / (vx.w - pull);
        *out++ = vx.x;
        *out++ = sel->clip.invert_y ? -vx.y : vx.y;
        *out++ = sel->clip.z_is_from_0_to_1 ? (z + vx.w) / 2.0f : z;
        *out++ = vx.w;
        float q = qv_sky_q[k];
        for (int t = 0; t < 2; t++) {
            if (!sel->used_textures[t]) continue;
            const TtCoord &c = tc[t];
            float u, vv;
            if (sel->use_skydiv) {
                // Here the texture coordinates are taken as already scaled by q, so the constant
                // offsets are scaled to match; with q = 1 this equals the plain form below.
                u = vx.u * c.su * c.p + (c.c - c.bu * c.p) * q;
                vv = vx.v * c.sv * c.p + (c.c - c.bv * c.p) * q;
            } else {
                u = (vx.u * c.su - c.bu) * c.p + c.c;
                vv = (vx.v * c.sv - c.bv) * c.p + c.c;
            }
            *out++ = u * c.iw;
            *out++ = vv * c.ih;
            // Written only when the clamp bit is set, in step with gfx_tri_vertex_floats.
            if (c.clamps) *out++ = c.cs;
            if (c.clampt) *out++ = c.ct;
        }
        if (sel->use_fog) {
            // Counted in floats from the start of the first vertex. All three share one layout, so
            // one offset serves; it stays -1 without fog.
            if (k == 0) *fog_ofs = (int)(out - (buf_vbo + start));
            *out++ = fogRgb[0];
            *out++ = fogRgb[1];
            *out++ = fogRgb[2];
            *out++ = b2f[vx.fog];
        }
        if (sel->use_pixfog) {
            if (k == 0) *pixfog_ofs = (int)(out - (buf_vbo + start));
            *out++ = pixMul;
            *out++ = pixOfs;
        }
        if (sel->use_skydiv) *out++ = q;
        if (sel->use_grayscale)
            for (float g : gray) *out++ = g;
        for (int n = 0; n < inputs; n++) {
            const TtInput &c = cin[n][0];
            switch (c.kind) {
            case 0: *out++ = b2f[c.r]; *out++ = b2f[c.g]; *out++ = b2f[c.b]; break;
            case 1: *out++ = b2f[vx.color.r]; *out++ = b2f[vx.color.g]; *out++ = b2f[vx.color.b]; break;
            case 2: *out++ = b2f[vx.color.a]; *out++ = b2f[vx.color.a]; *out++ = b2f[vx.color.a]; break;
            default: *out++ = b2f[lod[k]]; *out++ = b2f[lod[k]]; *out++ = b2f[lod[k]]; break;
            }
            if (channels == 2) {
                // Kinds 1 and 2 both come down to the vertex alpha in this channel.
                const TtInput &a = cin[n][1];
                *out++ = a.kind == 0 ? b2f[a.a] : a.kind == 3 ? b2f[lod[k]] : b2f[vx.color.a];
            }
        }
    }
    // The length counts floats and moves only once all three vertices are written.
    buf_vbo_len = (size_t)(out - buf_vbo);
}
