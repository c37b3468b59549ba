// Triangle set-up and submission: every triangle of the lists (and of the
// rectangles) is rejected, culled, counted, brings the device's viewport,
// depth, blending and program up to date, and is appended to the batch, the
// sorter or the room cache's capture.
#include "gfx/gfx_stages.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_hwload.h"
#include "gfx/gfx_sorter.h"

#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Carries a triangle, given as three indices into the loaded vertices, from the display list to
// the batch. gfx_sp_tri1 drops what is off screen or faces the wrong way, sends viewport and
// scissor, and calls selectState only when the hoisted selection in ts no longer holds. The
// selection decides the vertex layout, so it must be settled before vertices are written to the
// batch buffer. State changes made here are compared with rendering_state and preceded by
// gfx_flush, because batched triangles must be drawn under the state they were queued with.
float gfx_qv_dec_b, gfx_qv_dec_d;

#define TRI_BATCH_MAX 256
#define TRI_FOG_COMBOS_MAX 16

// The hoisted selection: reused while the state serial and the key hold.
static GfxTriSel ts;

// Switches, read once.
static bool sSwitchesRead;
static int sFarClipMode; // 0 keep, 1 reject, 2 reject unless the blender fogs
static bool sGfxStats, sNoPixFog, sFogStats, sNoCvgSel, sSkyRgb5;
static float sDecPull;
static ColorCombinerKey sPrevKey; // the key of prev_combiner
static uint32_t sFogSeen[TRI_FOG_COMBOS_MAX];
static int sFogSeenCount;

// Leaving QV_FARCLIP unset gives mode 2, which no value can select: text starting with 0 gives
// mode 0 and other text gives mode 1.
static void triSwitches(void) {
    if (sSwitchesRead) return;
    sSwitchesRead = true;
    const char *fc = portEnvGet("QV_FARCLIP");
    sFarClipMode = fc == nullptr ? 2 : (fc[0] == '0' ? 0 : 1);
    sGfxStats = portEnvGet("QV_GFX_STATS") != nullptr;
    const char *np = portEnvGet("QV_NOPIXFOG");
    sNoPixFog = np && np[0] != '0';
    sFogStats = portEnvGet("QV_FOG_STATS") != nullptr;
    sNoCvgSel = portEnvGet("QV_NOCVGSEL") != nullptr;
    const char *rgb5 = portEnvGet("QV_SKY_RGB5");
    sSkyRgb5 = rgb5 && rgb5[0] != '0';
    const char *dp = portEnvGet("QV_DEC_PULL");
    sDecPull = dp ? (float)atof(dp) : 2.0f;
    // The negated comparison also catches NaN, so a negative or unusable number becomes 0, which
    // turns the decal pull off in selectState.
    if (!(sDecPull > 0.0f)) sDecPull = 0.0f;
    // Done here so that gfx_tri_diag_on is settled before gfx_sp_tri1 tests it for the first
    // triangle.
    gfx_tri_diag_read();
}

// Goes through triSwitches so that the value is right even when it is asked for before any
// triangle has been submitted.
float gfx_tri_dec_pull(void) {
    triSwitches();
    return sDecPull;
}

// Emptying ts makes the next triangle run selectState again, so that switches read anew take
// effect at once instead of after the next state change.
void gfx_tri_reset_for_test(void) {
    sSwitchesRead = false;
    sFogSeenCount = 0;
    ts = GfxTriSel{};
    gfx_tritex_forget_switches();
    gfx_tri_diag_forget();
}

// True when the top two bits are both set, as in 0xC8000000, or when the top six bits equal 1, as
// in 0x04000000. Far-plane rejection and the fog options both rest on this test.
static bool blenderFog(void) { return (rdp.other_mode_l >> 30) == 3 || (rdp.other_mode_l >> 26) == 1; }

// Prints a small sample, chosen by the running count of rejections: the 1st, 2nd and 100th to
// 102nd. The caller must therefore raise qv_tris_cliprej before calling.
static void clipRejectLine(const LoadedVertex *const v[3]) {
    uint32_t n = qv_tris_cliprej;
    if (!sGfxStats || !(n == 1 || n == 2 || n == 100 || n == 101 || n == 102)) return;
    fprintf(stderr,
            "gfx: cliprej flags=%x/%x/%x v1=(%.1f,%.1f,%.1f,%.1f) v2=(%.1f,%.1f,%.1f,%.1f) "
            "v3=(%.1f,%.1f,%.1f,%.1f)\n",
            v[0]->clip_rej, v[1]->clip_rej, v[2]->clip_rej, v[0]->x, v[0]->y, v[0]->z, v[0]->w, v[1]->x, v[1]->y,
            v[1]->z, v[1]->w, v[2]->x, v[2]->y, v[2]->z, v[2]->w);
}

// Estimated pixels of a triangle in front of the eye, for the console-speed
// model.
void gfx_tri_fill_estimate(const LoadedVertex *const v[3], bool is_rect) {
    // The divisions below only make sense for vertices in front of the eye, so a triangle with one
    // at or behind it adds nothing to the load.
    if (!(v[0]->w > 0.0f && v[1]->w > 0.0f && v[2]->w > 0.0f)) return;
    float X[3], Y[3];
    for (int i = 0; i < 3; i++) {
        X[i] = v[i]->x / v[i]->w;
        Y[i] = v[i]->y / v[i]->w;
    }
    float area = fabsf((X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0])) * 0.5f;
    // Plain comparisons: the library's fminf is a call on every triangle.
    auto lo = [](float a, float b) { return a < b ? a : b; };
    auto hi = [](float a, float b) { return a > b ? a : b; };
    float x0 = lo(X[0], lo(X[1], X[2])), x1 = hi(X[0], hi(X[1], X[2]));
    float y0 = lo(Y[0], lo(Y[1], Y[2])), y1 = hi(Y[0], hi(Y[1], Y[2]));
    float box = (x1 - x0) * (y1 - y0);
    // Scales the area by the share of the bounding box that lies on screen, which is cheaper than
    // clipping the triangle. For (-1,-1), (3,-1), (-1,3) the area is 8, the box 16 and its visible
    // part 4, so 2 remains. A box with almost no area skips this, which avoids dividing by zero.
    if (box > 1e-9f) {
        float cw = lo(x1, 1.0f) - hi(x0, -1.0f), ch = lo(y1, 1.0f) - hi(y0, -1.0f);
        float clipped = (cw > 0.0f && ch > 0.0f) ? cw * ch : 0.0f;
        area *= clipped / box;
    }
    if (!fbActive && rsp.aspect_scale != 0.0f) area *= gfx_current_dimensions.aspect_ratio / rsp.aspect_scale;
    // The visible square runs from -1 to 1 on both axes and has area 4, so a full screen comes to
    // 4 * 19200 = 76800 pixels, or 320 by 240.
    uint32_t px = (uint32_t)(area * 19200.0f);
    // Rectangles have their own counter and return early, so they add neither to the cycle-type
    // fills nor to the triangle count.
    if (is_rect) {
        g_PortHwLoad.fillr += px;
        return;
    }
    if ((rdp.other_mode_h & 0x300000u) == 0x100000u) {
        g_PortHwLoad.fill2 += px;
    } else {
        g_PortHwLoad.fill1 += px;
    }
    // Added on top of fill1 or fill2, not instead of them: these pixels are counted twice on
    // purpose, as an extra cost.
    if ((rdp.other_mode_l & 0xC00u) == 0x800u) g_PortHwLoad.fillx += px;
    g_PortHwLoad.tris++;
}

// The changed flag only says that something was written. Comparing the values avoids a flush when
// the list sets the same rectangle again, and the flush must come before the device call so that
// queued triangles keep the old one.
static void sendViewportAndScissor(void) {
    if (!rdp.viewport_or_scissor_changed) return;
    const XYWidthHeight &v = rdp.viewport, &rv = rendering_state.viewport;
    if (v.x != rv.x || v.y != rv.y || v.width != rv.width || v.height != rv.height) {
        gfx_flush();
        gfx_rapi->set_viewport(v.x, v.y, (int)v.width, (int)v.height);
        rendering_state.viewport = v;
    }
    const XYWidthHeight &s = rdp.scissor, &rs = rendering_state.scissor;
    if (s.x != rs.x || s.y != rs.y || s.width != rs.width || s.height != rs.height) {
        gfx_flush();
        gfx_rapi->set_scissor(s.x, s.y, (int)s.width, (int)s.height);
        rendering_state.scissor = s;
    }
    rdp.viewport_or_scissor_changed = false;
}

// Packs the drawing switches that selectState depends on into one word. A new global read by the
// selection must either be added here or change qv_state_serial; otherwise triangles go on using a
// stale selection.
static uint32_t hoistKey(bool is_rect) {
    uint32_t key = (uint32_t)is_rect | (uint32_t)(s_DrawingRect != 0) << 1 | (uint32_t)(qv_sky_tri_active != 0) << 2 |
                   (uint32_t)(qv_sky_persw_active != 0) << 3 | (uint32_t)fbActive << 4 |
                   (uint32_t)(qv_sky_pixdiv_active != 0) << 5 | (uint32_t)(gfx_filter_2d != 0) << 6 |
                   (((uint32_t)gfx_mipmaps << 7) & 0x180u) | (uint32_t)(s_RectGlyphBorder != 0) << 31;
    if (s_RectUvValid) {
        uint32_t uv = (((uint32_t)s_RectUvS0 * 31u + (uint32_t)s_RectUvS1) * 31u + (uint32_t)s_RectUvT0) * 31u +
                      (uint32_t)s_RectUvT1;
        key |= (uv << 9) | 0x200u;
    }
    return key;
}

// Prints each combination once. The upper half of the word keeps the blender bits and the two
// lowest bits hold the fog flags; after 16 combinations new ones are silently ignored.
static void fogCoverageLine(bool use_fog) {
    if (!sFogStats) return;
    uint32_t combo = (rdp.other_mode_l & 0xFFFF0000u) | ((rsp.geometry_mode & G_FOG) ? 2u : 0u) | (use_fog ? 1u : 0u);
    for (int i = 0; i < sFogSeenCount; i++)
        if (sFogSeen[i] == combo) return;
    if (sFogSeenCount >= TRI_FOG_COMBOS_MAX) return;
    sFogSeen[sFogSeenCount++] = combo;
    fprintf(stderr, "fogcov: other_mode_l=%08x geomfog=%d blenderfog=%d\n", rdp.other_mode_l,
            (rsp.geometry_mode & G_FOG) ? 1 : 0, use_fog ? 1 : 0);
}

// Steps of the selection that are skipped while it is hoisted: depth, fog,
// options, combiner, textures, program, blending and the decal pull.
static void selectState(GfxTriSel &s, uint32_t key) {
    uint32_t oml = rdp.other_mode_l, omh = rdp.other_mode_h;
    s.depth_test = (rsp.geometry_mode & G_ZBUFFER) || (oml & 4u);
    s.depth_update = (oml >> 5) & 1u;
    s.depth_compare = (oml >> 4) & 1u;
    s.depth_source_prim = (oml >> 2) & 1u;
    s.zmode = (uint16_t)(oml & 0xC00u);
    // Packs the five depth settings into one byte, so a single comparison detects a change. Test
    // and compare with zmode 0xC00 give 1 | 4 | 0x30 = 0x35.
    s.depth_mode = (uint8_t)(s.depth_test | s.depth_update << 1 | s.depth_compare << 2 | s.depth_source_prim << 3 |
                             s.zmode >> 6);
    if (s.depth_mode != rendering_state.depth_mode) {
        gfx_flush();
        gfx_rapi->set_depth_mode(s.depth_test, s.depth_update, s.depth_compare, s.depth_source_prim, s.zmode);
        rendering_state.depth_mode = s.depth_mode;
    }

    s.use_fog = blenderFog();
    // Needs fog from both the blender and the geometry mode; blender fog alone sets CC_OPT_FOG but
    // not the per-pixel option.
    s.use_pixfog = s.use_fog && (rsp.geometry_mode & G_FOG) && !sNoPixFog && !fbActive && !qv_sky_tri_active;
    fogCoverageLine(s.use_fog);

    uint32_t opt = 0;
    bool blends = (oml & 0x330000u) == 0x100000u;
    // This bit is tested first and wins over the blending bits, so a mode with both gets the
    // texture-edge option and never the coverage one. use_modulate still follows the blending bits
    // alone.
    if (oml & 0x1000u) {
        s.use_alpha = true;
        opt |= CC_OPT_ALPHA | CC_OPT_TEXTURE_EDGE;
    } else if (blends) {
        s.use_alpha = true;
        opt |= CC_OPT_ALPHA;
        if (!sNoCvgSel && (oml & 0x3002000u) == 0x2000u) opt |= CC_OPT_ALPHA_CVG_SEL;
    } else {
        s.use_alpha = false;
    }
    if (s.use_fog) opt |= CC_OPT_FOG;
    s.use_modulate = blends && (rsp.extra_geometry_mode & 0x200u);
    if ((oml & 3u) == 3u) opt |= CC_OPT_NOISE;
    if ((oml & 3u) == 1u) opt |= CC_OPT_ALPHA_THRESHOLD;
    if ((omh & 0x300000u) == 0x100000u) opt |= CC_OPT_2CYC;
    if ((oml & 0x3300000u) == 0x3100000u) opt |= CC_OPT_INVISIBLE;
    s.use_grayscale = rdp.grayscale;
    if (s.use_grayscale) opt |= CC_OPT_GRAYSCALE;
    if ((omh & 0x3000u) == 0x1000u) opt |= CC_OPT_BLUR;
    s.use_skydiv = false;
    if (qv_sky_tri_active) {
        if (qv_sky_persw_active) opt |= CC_OPT_NOPERSP_SHADE;
        if (qv_sky_pixdiv_active) {
            opt |= CC_OPT_QV_SKY_PIXDIV;
            s.use_skydiv = true;
        }
        if (sSkyRgb5) opt |= CC_OPT_SKY_RGB5;
    }
    // Fogged triangles are left out, in line with mode 2 of the far-plane rejection, which keeps
    // them as well.
    if (!s.use_fog && !qv_sky_tri_active && !fbActive && !(rsp.extra_geometry_mode & 0x100u) && sFarClipMode != 0)
        opt |= CC_OPT_QV_FARCLIP;
    if (s.use_pixfog) opt |= CC_OPT_QV_PIXFOG;

    s.options = opt;
    ColorCombinerKey ck{rdp.combine_mode, opt};
    // Consecutive selections often share a combiner, so the previous one is tried before the pool
    // is searched. The key includes the options, so the same combine mode with different options
    // gets its own entry.
    ColorCombiner *comb = (prev_combiner && sPrevKey == ck) ? prev_combiner : nullptr;
    if (!comb) {
        auto it = color_combiner_pool.find(ck);
        if (it == color_combiner_pool.end()) {
            gfx_flush();
            it = color_combiner_pool.emplace(ck, ColorCombiner{}).first;
            gfx_generate_cc(&it->second, ck);
        }
        comb = &it->second;
    }
    // The pointer outlives this call, so pool entries must not move or be erased while
    // prev_combiner or ts refers to them.
    prev_combiner = s.comb = comb;
    sPrevKey = ck;

    // Cleared before the texture steps because the value they leave here picks the program slot
    // below and becomes part of the shader id.
    s.tm = 0;
    for (int t = 0; t < 2; t++)
        if (comb->used_textures[t]) gfx_tri_texture_step(&s, t);

    ShaderProgram *prg = comb->prg[s.tm];
    if (!prg) {
        prg = gfx_lookup_or_create_shader_program(comb->shader_id0, s.tm << 8 | comb->shader_id1);
        comb->prg[s.tm] = prg;
    }
    if (prg != rendering_state.shader_program) {
        gfx_flush();
        gfx_rapi->unload_shader(rendering_state.shader_program);
        gfx_rapi->load_shader(prg);
        rendering_state.shader_program = prg;
    }
    if (s.use_alpha != rendering_state.alpha_blend || s.use_modulate != rendering_state.modulate) {
        gfx_flush();
        gfx_rapi->set_use_alpha(s.use_alpha, s.use_modulate);
        rendering_state.alpha_blend = s.use_alpha;
        rendering_state.modulate = s.use_modulate;
    }
    s.prg = prg;
    gfx_rapi->shader_get_info(prg, &s.num_inputs, s.used_textures);
    s.clip = gfx_rapi->get_clip_parameters();

    // Decals are pulled toward the viewer by an amount that grows with depth,
    // derived from how the projection maps eye z to clip z.
    s.dec_pull = false;
    s.dec_pull_b = 0.0f;
    if (s.zmode == 0xC00u && s.depth_test && s.depth_compare) {
        const float(*P)[4] = rsp.P_matrix;
        // Splits the clip z column into a multiple of the w column plus a constant b, so that z =
        // a * w + b. With z column (0,0,-1.02), w column (0,0,-1), P[3][2] = -20.2 and P[3][3] =
        // 0, L is 1 and b is -20.2, so the pull is on. An orthographic matrix has L = 0 and gets
        // no pull.
        float L = P[0][3] * P[0][3] + P[1][3] * P[1][3] + P[2][3] * P[2][3];
        gfx_qv_dec_d = sDecPull;
        if (L > 1e-12f) {
            float b = P[3][2] - ((P[0][2] * P[0][3] + P[1][2] * P[1][3] + P[2][2] * P[2][3]) / L) * P[3][3];
            gfx_qv_dec_b = s.dec_pull_b = b;
            s.dec_pull = sDecPull > 0.0f && b < 0.0f;
        } else {
            gfx_qv_dec_b = 0.0f;
        }
    }
    // Stamped last: from here on, triangles with the same serial and key may skip this whole
    // method.
    s.serial = qv_state_serial;
    s.key = key;
    s.valid = true;
}

void gfx_sp_tri1(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool is_rect) {
    triSwitches();
    uint32_t label = is_rect ? 1u : (qv_tri_origin & 15u);
    roc_stat_tri_origin[label]++;
    qv_flush_origin = label;
    qv_tris_submitted++;
    // Bad indices stop here, before the vertex table is touched but after the counters, so
    // qv_tris_submitted includes them.
    if (!gfx_rapi || vtx1_idx >= GFX_LOADED_VERTICES || vtx2_idx >= GFX_LOADED_VERTICES ||
        vtx3_idx >= GFX_LOADED_VERTICES)
        return;
    const LoadedVertex *const v[3] = {&rsp.loaded_vertices[vtx1_idx], &rsp.loaded_vertices[vtx2_idx],
                                      &rsp.loaded_vertices[vtx3_idx]};

    bool drop = false; // recorded by a capture, not drawn
    if (!(rsp.extra_geometry_mode & 0x100u)) {
        // The flags are ANDed, so a triangle is rejected only if all three vertices are outside
        // the same plane. Flags 1, 2 and 4 give 0 and the triangle stays, since it may still cross
        // the view.
        uint8_t f = v[0]->clip_rej & v[1]->clip_rej & v[2]->clip_rej;
        bool reject = (f & 0xDFu) != 0;
        if (!reject && (f & CLIP_FAR)) reject = sFarClipMode == 1 || (sFarClipMode == 2 && !blenderFog());
        if (reject) {
            qv_tris_cliprej++;
            clipRejectLine(v);
            if (!roc_capturing) return;
            drop = true;
        }
    }
    if (rsp.geometry_mode & 0x3000u) {
        float x1 = v[0]->x, y1 = v[0]->y, w1 = v[0]->w;
        float x2 = v[1]->x, y2 = v[1]->y, w2 = v[1]->w;
        float x3 = v[2]->x, y3 = v[2]->y, w3 = v[2]->w;
        // Works on clip coordinates without dividing, which leaves the result scaled by w1 * w3 *
        // w2 squared. The first flip below removes the sign of w1 * w3; the second reverses the
        // facing when an odd number of w are negative.
        float cross = (x1 * w2 - x2 * w1) * (y3 * w2 - y2 * w3) - (y1 * w2 - y2 * w1) * (x3 * w2 - x2 * w3);
        if (w1 * w3 < 0.0f) cross = -cross;
        if ((w1 < 0.0f) ^ (w2 < 0.0f) ^ (w3 < 0.0f)) cross = -cross;
        uint32_t mode = rsp.geometry_mode & 0x3000u;
        // With every w at 1, the points (1,0), (0,0), (0,1) give cross = 1, culled by mode 0x2000
        // and kept by 0x1000. A cross of zero is culled by either.
        bool culled = mode == 0x3000u || (mode == 0x2000u && cross >= 0.0f) || (mode == 0x1000u && cross <= 0.0f);
        if (culled) {
            qv_tris_culled++;
            if (!roc_capturing) return;
            drop = true;
        }
    }
    // Triangles marked drop come this far too, because a capture needs their state and their
    // written vertices.
    qv_tris_drawn++;
    gfx_tri_fill_estimate(v, is_rect);
    if (gfx_tri_diag_on) gfx_tri_diag_kept(v);
    sendViewportAndScissor();

    uint32_t key = hoistKey(is_rect);
    // A pending texture change defeats the reuse even if serial and key match, since the texture
    // steps are reached only through selectState.
    bool hoisted = gfx_tri_hoist && ts.valid && ts.serial == qv_state_serial && ts.key == key &&
                   !rdp.textures_changed[0] && !rdp.textures_changed[1];
    if (!hoisted) selectState(ts, key);
    const GfxTriSel &s = ts;
    if (gfx_tri_diag_on) gfx_tri_diag_selected(&s, v);

    // The batch holds GFX_VBO_FLOATS: a wide layout fills it before the
    // triangle count does.
    uint32_t nf = 3 * gfx_tri_vertex_floats(&s);
    if (buf_vbo_len + nf > GFX_VBO_FLOATS) gfx_flush();
    // Taken after the possible flush, so it marks where this triangle's own floats begin. Setting
    // buf_vbo_len back to it takes the triangle out of the batch again.
    size_t vstart = buf_vbo_len;
    // Only blended triangles that test depth without writing it qualify for the sorter, and only
    // while it is open and has room for another triangle and state.
    bool xlu = gfx_dxlu_enabled() && !dxlu_closed && s.depth_test && s.use_alpha && !s.depth_update &&
               s.depth_compare && dxlu_num_tris < DXLU_MAX_TRIS && dxlu_num_states < DXLU_MAX_STATES;
    int fogOfs, pixfogOfs;
    gfx_tri_write_vertices(&s, v, is_rect, &fogOfs, &pixfogOfs);

    if (roc_capturing && !roc_capture_bad) {
        // A rectangle spoils the whole capture, and the reason is kept beside the flag. Later
        // triangles then skip recording but are still drawn.
        if (is_rect) {
            roc_capture_bad = true;
            roc_capture_bad_why = "rect in the list";
        } else if (xlu && !gfx_kvex_xlu_retained) {
            roc_capture_passthrough(roc_cur_cmd);
        } else {
            roc_record_tri(&s, vstart, fogOfs, pixfogOfs, v, xlu);
        }
    }
    if (drop) {
        buf_vbo_len = vstart;
        return;
    }
    // When the sorter takes the triangle, its floats leave the batch. If it is too wide or
    // refused, it falls through and is drawn in submission order.
    if (xlu && nf <= DXLU_TRI_FLOATS_MAX && gfx_dxlu_capture(&s, vstart, nf)) {
        roc_stat_tri_dxlu++;
        buf_vbo_len = vstart;
        return;
    }
    if (++buf_vbo_num_tris >= TRI_BATCH_MAX) gfx_flush();
}
