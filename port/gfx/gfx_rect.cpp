// Screen-space rectangles: texture and fill rectangles become two triangles
// on the four reserved vertex slots, with the port's corrections (sub-pixel
// offsets and fractions, HUD scaling about a pivot, glyph margins, HUD pieces
// kept in a centred 4:3 area on a wide picture, mirrored pillars, and a
// full-screen fill enlarged to cover any aspect). A fill over the whole
// picture in one opaque colour reaches the device as a clear.
#include "gfx/gfx_stages.h"

#include "gfx/gfx_dl.h"

#include "port_env.h"

#include <stdio.h>

int s_DrawingRect, s_RectUvValid, s_RectGlyphBorder;
int32_t s_RectUvS0, s_RectUvS1, s_RectUvT0, s_RectUvT1;

// Apply s_QvRectFrac to the rectangle being drawn.
static bool sRectFracOn;

// Switches, read once.
static bool sSwitchesRead;
static bool sNoGlyphPad, sRectDbg, sNoRectUv, sNoBloodMirror, sDumpJarn;
// Line budgets of the QV_DUMP_JARN fill lines.
static int sFillLines, sFillDrawnLines;

#define RECT_FILL_LINES_MAX 20
#define RECT_FILL_DRAWN_LINES_MAX 8
// The full-screen fill of a 320 x 240 picture, inclusive corners.
#define RECT_FULL_LRX 1276
#define RECT_FULL_LRY 956
// Fills this close to white into a colour image that lies just past the
// depth buffer are depth clears aimed at the colour image's neighbour.
#define RECT_DEPTH_NEIGHBOUR_BYTES 290400u

static void rectSwitches(void) {
    if (sSwitchesRead) return;
    sSwitchesRead = true;
    sNoGlyphPad = portEnvOn("QV_NOGLYPHPAD");
    sRectDbg = portEnvOn("QV_RECTDBG");
    sNoRectUv = portEnvOn("QV_NORECTUV");
    sNoBloodMirror = portEnvOn("QV_NOBLOODMIRROR");
    sDumpJarn = portEnvOn("QV_DUMP_JARN");
}

void gfx_rect_reset_for_test(void) {
    sSwitchesRead = false;
    sFillLines = sFillDrawnLines = 0;
    sRectFracOn = false;
    s_DrawingRect = s_RectUvValid = s_RectGlyphBorder = 0;
    gfx_rdp_tri_reset_for_test();
}

static uint32_t cycleType(void) { return (rdp.other_mode_h >> 20) & 3u; }

void gfx_rect_force_combine(uint64_t mode) {
    if (rdp.combine_mode == mode) return;
    rdp.combine_mode = mode;
    qv_state_serial++;
}

void gfx_rect_set_first_tile(uint8_t tile) {
    if (rdp.first_tile_index == tile) return;
    rdp.first_tile_index = tile;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
}

// The whole console picture's viewport on the device; its y is the lower
// edge, counted from the top, before the adjustment.
static XYWidthHeight fullPictureViewport(void) {
    XYWidthHeight vp = {0, (int16_t)gfx_current_native_viewport.height, gfx_current_native_viewport.width,
                        gfx_current_native_viewport.height};
    gfx_adjust_viewport_or_scissor(&vp, false);
    return vp;
}

void gfx_rect_full_viewport(void) {
    rdp.viewport = fullPictureViewport();
    rdp.viewport_or_scissor_changed = true;
}

// Corners in quarter pixels to device coordinates on slots 128-131
// (texture coordinates and colours set by the caller).
static void rectCorners(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    float x0 = (float)(ulx + rdp.subpixel_ofs_x), x1 = (float)(lrx + rdp.subpixel_ofs_x);
    float y0 = (float)(uly + rdp.subpixel_ofs_y), y1 = (float)(lry + rdp.subpixel_ofs_y);
    if (sRectFracOn) {
        x0 += s_QvRectFrac[0];
        y0 += s_QvRectFrac[1];
        x1 += s_QvRectFrac[2];
        y1 += s_QvRectFrac[3];
    }
    if (s_QvHudScale) {
        x0 = (x0 - s_QvHudPivotX) * 0.5f + s_QvHudPivotX;
        x1 = (x1 - s_QvHudPivotX) * 0.5f + s_QvHudPivotX;
        y0 = (y0 - s_QvHudPivotY) * 0.5f + s_QvHudPivotY;
        y1 = (y1 - s_QvHudPivotY) * 0.5f + s_QvHudPivotY;
    }
    float hw = (float)gfx_current_native_viewport.width * 0.5f * 4.0f;
    float hh = (float)gfx_current_native_viewport.height * 0.5f * 4.0f;
    x0 = x0 / hw - 1.0f;
    x1 = x1 / hw - 1.0f;
    y0 = 1.0f - y0 / hh;
    y1 = 1.0f - y1 / hh;
    if (!fbActive) {
        x0 = gfx_adjust_screen_x_for_aspect_ratio(x0, 1.0f);
        x1 = gfx_adjust_screen_x_for_aspect_ratio(x1, 1.0f);
    }
    LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; i++) {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].z = -1.0f;
        c[i].w = 1.0f;
        c[i].clip_rej = 0;
    }
}

// The common drawing step: the corners, then two triangles over the whole
// console picture's viewport.
static void drawRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    uint32_t omh = rdp.other_mode_h;
    if (cycleType() == 2) rdp.other_mode_h &= ~0x3000u; // copies are point sampled
    rectCorners(ulx, uly, lrx, lry);

    XYWidthHeight viewport = rdp.viewport;
    gfx_rect_full_viewport();
    uint32_t geometry = rsp.geometry_mode;
    rsp.geometry_mode = 0;
    s_DrawingRect = 1;
    gfx_sp_tri1(GFX_RECT_SLOT, GFX_RECT_SLOT + 1, GFX_RECT_SLOT + 3, true);
    gfx_sp_tri1(GFX_RECT_SLOT + 1, GFX_RECT_SLOT + 2, GFX_RECT_SLOT + 3, true);
    s_DrawingRect = 0;
    rsp.geometry_mode = geometry;
    rdp.viewport = viewport;
    rdp.viewport_or_scissor_changed = true;
    rdp.other_mode_h = omh;
}

// A full-width overlay on a wide picture: the rectangle centred at 4:3, and
// beside it strips that mirror its outermost part out to the picture's
// edges. False (nothing drawn) when the picture is not wider.
static bool drawRectMirrored(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    float native = gfx_current_native_aspect;
    float ratio = native != 0.0f ? gfx_current_dimensions.aspect_ratio / native : 0.0f;
    if (sNoBloodMirror || !(ratio > 1.001f) || gfx_current_native_viewport.width == 0 || lrx <= ulx) return false;
    int32_t width = lrx - ulx;
    int32_t pillar = (int32_t)((ratio - 1.0f) * (float)width * 0.5f + 0.5f);
    if (pillar <= 0) return false;

    LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    float saved[4];
    for (int i = 0; i < 4; i++) saved[i] = c[i].u;
    float uLeft = c[0].u, uRight = c[2].u;
    float f = (float)pillar / (float)width * (uRight - uLeft);

    s_QvAspectForceCenter = 1;
    gfx_update_aspect_mode();
    // The strips lie outside the centred area: the scissor is the list's
    // own, stretched over the whole picture.
    XYWidthHeight scissor = rdp.scissor;
    rdp.scissor = s_QvRawScissor;
    gfx_adjust_viewport_or_scissor(&rdp.scissor, false);
    rdp.viewport_or_scissor_changed = true;

    drawRectangle(ulx, uly, lrx, lry);
    c[0].u = c[1].u = uLeft + f; // outer edge
    c[2].u = c[3].u = uLeft;
    drawRectangle(ulx - pillar, uly, ulx, lry);
    c[0].u = c[1].u = uRight;
    c[2].u = c[3].u = uRight - f; // outer edge
    drawRectangle(lrx, uly, lrx + pillar, lry);

    for (int i = 0; i < 4; i++) c[i].u = saved[i];
    s_QvAspectForceCenter = 0;
    rdp.scissor = scissor;
    rdp.viewport_or_scissor_changed = true;
    gfx_update_aspect_mode();
    return true;
}

bool gfx_fill_as_clear = true;

// A fill that the plain drawing step would spread over the whole picture
// in one opaque colour, with nothing on the way changing that colour or
// touching depth, sets exactly the pixels a clear of the target within the
// scissor sets. A clear costs any GL next to nothing, where a software GL
// rasterises and shades the full-screen quad (seconds a frame when the
// emulator runs it). The console-speed model still counts the fill's
// pixels. False when the fill must be drawn.
static bool fillAsClear(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    if (!gfx_fill_as_clear || !gfx_rapi || !gfx_rapi->clear_color_area) return false;
    if (cycleType() != 3 || rdp.fill_color.a != 255 || rdp.grayscale || roc_capturing) return false;
    // Mirrored pillars and a HUD scale place the quad by rules of their own.
    if ((gfx_qv_mirror_pillars && gfx_qv_aspect_pin != 0) || s_QvHudScale) return false;
    uint32_t oml = rdp.other_mode_l;
    bool depthTouched = (oml & 4u) && (oml & 0x30u);   // tested or written (the drawing clears geometry's z)
    bool fogged = (oml >> 30) == 3 || (oml >> 26) == 1; // the blender's fog
    bool invisible = (oml & 0x3300000u) == 0x3100000u;
    bool modulated = (oml & 0x330000u) == 0x100000u && (rsp.extra_geometry_mode & 0x200u);
    if (depthTouched || fogged || invisible || modulated) return false;

    rectCorners(ulx, uly, lrx, lry);
    const LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    if (!(c[0].x <= -1.0f && c[2].x >= 1.0f && c[0].y >= 1.0f && c[1].y <= -1.0f)) return false;

    // The quad's pixels: the whole picture's viewport within the scissor.
    const XYWidthHeight vp = fullPictureViewport();
    const XYWidthHeight &sc = rdp.scissor;
    int32_t x0 = vp.x > sc.x ? vp.x : sc.x, y0 = vp.y > sc.y ? vp.y : sc.y;
    int32_t x1 = vp.x + (int32_t)vp.width, y1 = vp.y + (int32_t)vp.height;
    if (sc.x + (int32_t)sc.width < x1) x1 = sc.x + (int32_t)sc.width;
    if (sc.y + (int32_t)sc.height < y1) y1 = sc.y + (int32_t)sc.height;

    // An empty box here (no scissor set yet, as before a list's first one)
    // says nothing of what the device clips by: draw the quad instead.
    if (x1 <= x0 || y1 <= y0) return false;

    gfx_flush(); // what came before lies under the fill
    const RGBA f = rdp.fill_color;
    const float rgba[4] = {f.r / 255.0f, f.g / 255.0f, f.b / 255.0f, 1.0f};
    gfx_rapi->clear_color_area(x0, y0, x1 - x0, y1 - y0, rgba);
    const LoadedVertex *const t0[3] = {&c[0], &c[1], &c[3]}, *const t1[3] = {&c[1], &c[2], &c[3]};
    gfx_tri_fill_estimate(t0, true);
    gfx_tri_fill_estimate(t1, true);
    return true;
}

void gfx_qv_draw_rect_pinned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    rectSwitches();
    if (gfx_qv_mirror_pillars) {
        if (gfx_qv_aspect_pin == 0) {
            drawRectangle(ulx, uly, lrx, lry);
            return;
        }
        if (drawRectMirrored(ulx, uly, lrx, lry)) return;
    }
    int32_t w4 = 4 * (int32_t)gfx_current_native_viewport.width, h4 = 4 * (int32_t)gfx_current_native_viewport.height;
    bool wholeScreen = ulx <= 16 && uly <= 16 && lrx >= w4 - 16 && lry >= h4 - 16;
    if (gfx_qv_aspect_pin == 0 || (gfx_qv_aspect_pin == 1 && wholeScreen)) {
        drawRectangle(ulx, uly, lrx, lry);
        return;
    }
    s_QvAspectForceCenter = 1;
    gfx_update_aspect_mode();
    drawRectangle(ulx, uly, lrx, lry);
    s_QvAspectForceCenter = 0;
    gfx_update_aspect_mode();
}

void gfx_dp_texture_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                              int16_t ult, int16_t dsdx, int16_t dtdy, bool flip) {
    rectSwitches();
    bool precise = s_QvRectFracPending;
    s_QvRectFracPending = false;
    if (lrx <= ulx || lry <= uly) return;
    tile &= 7u;
    const int32_t lrx0 = lrx, lry0 = lry;
    bool copy = cycleType() == 2;

    // The glyph margin lets a filtered glyph fade into its neighbour texels
    // instead of being cut off at its edge.
    s_RectGlyphBorder = 0;
    if (s_QvTextGlyphs && gfx_filter_2d && !flip && dsdx > 0 && dtdy > 0 && !copy && !sNoGlyphPad) {
        const TextureTile &tt = rdp.texture_tile[tile];
        int16_t ps = (int16_t)((dsdx / 2 + 2048) / dsdx); // half a texel in quarter pixels
        int16_t pt = (int16_t)((dtdy / 2 + 2048) / dtdy);
        ulx -= ps;
        lrx += ps;
        uls = (int16_t)(uls - ((dsdx * ps) >> 7));
        if (ult - 8 * (int32_t)tt.ult <= 16) {
            uly -= pt;
            ult = (int16_t)(ult - ((dtdy * pt) >> 7));
        }
        int32_t rows = ((int32_t)tt.lrt + 4 - (int32_t)tt.ult) / 4;
        if (ult - 8 * (int32_t)tt.ult + (((lry - uly) * dtdy) >> 7) + 16 >= rows * 32) lry += pt;
        s_RectGlyphBorder = 1;
    }
    int32_t w = lrx - ulx, h = lry - uly;

    uint64_t combine = rdp.combine_mode;
    if (copy) {
        gfx_rect_force_combine(0x2002000u); // colour and alpha = texel 0
        dsdx = (int16_t)(dsdx >> 2);
        lrx += 4;
        lry += 4;
        // A copy includes its lower-right pixel, and a texel for it.
        w += 4;
        h += 4;
    } else if (!s_RectGlyphBorder && !precise) {
        lrx = (lrx + 3) & ~3;
        lry = (lry + 3) & ~3;
    }
    if (sNoRectUv) {
        w = lrx - ulx;
        h = lry - uly;
    }
    if (sRectDbg && lry - uly >= 48 && lry - uly <= 80)
        fprintf(stderr, "gfx: rect ul=(%d,%d) lr=(%d,%d) lr0=(%d,%d) st=(%d,%d) dsdt=(%d,%d)\n", ulx, uly, lrx, lry,
                lrx0, lry0, uls, ult, dsdx, dtdy);

    int32_t lrs = ((int32_t)uls * 128 + (int32_t)dsdx * (flip ? h : w)) >> 7;
    int32_t lrt = ((int32_t)ult * 128 + (int32_t)dtdy * (flip ? w : h)) >> 7;
    LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    c[0].u = (float)uls, c[0].v = (float)ult;
    c[2].u = (float)lrs, c[2].v = (float)lrt;
    if (!flip) {
        c[1].u = (float)uls, c[1].v = (float)lrt;
        c[3].u = (float)lrs, c[3].v = (float)ult;
    } else {
        c[1].u = (float)lrs, c[1].v = (float)ult;
        c[3].u = (float)uls, c[3].v = (float)lrt;
    }

    uint8_t firstTile = rdp.first_tile_index;
    gfx_rect_set_first_tile(tile);
    s_RectUvS0 = uls < lrs ? uls : lrs;
    s_RectUvS1 = uls < lrs ? lrs : uls;
    s_RectUvT0 = ult < lrt ? ult : lrt;
    s_RectUvT1 = ult < lrt ? lrt : ult;
    s_RectUvValid = 1;
    sRectFracOn = precise;
    gfx_qv_draw_rect_pinned(ulx, uly, lrx, lry);
    sRectFracOn = false;
    s_RectUvValid = 0;
    s_RectGlyphBorder = 0;
    gfx_rect_set_first_tile(firstTile);
    gfx_rect_force_combine(combine);
}

void gfx_dp_fill_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    rectSwitches();
    bool precise = s_QvRectFracPending;
    s_QvRectFracPending = false;
    const RGBA fill = rdp.fill_color;
    bool toDepth = rdp.color_image_address == rdp.z_buf_address;
    bool black = fill.r == 0 && fill.g == 0 && fill.b == 0;
    if (sDumpJarn && !black && sFillLines < RECT_FILL_LINES_MAX) {
        sFillLines++;
        fprintf(stderr, "fillrect: %d,%d..%d,%d rgb=%d,%d,%d zimg=%d\n", ulx / 4, uly / 4, lrx / 4, lry / 4, fill.r,
                fill.g, fill.b, toDepth ? 1 : 0);
    }
    // The device clears depth by itself.
    if (toDepth) return;
    uintptr_t z = (uintptr_t)rdp.z_buf_address, cimg = (uintptr_t)rdp.color_image_address;
    if (fill.r > 239 && fill.g > 239 && fill.b > 239 && z != 0 && cimg > z && cimg - z < RECT_DEPTH_NEIGHBOUR_BYTES)
        return;

    // A clear of the console screen covers the whole picture at any aspect.
    if (ulx == 0 && uly == 0 && lrx == RECT_FULL_LRX && lry == RECT_FULL_LRY) {
        ulx = uly = -1024;
        lrx = lry = 2048;
    }
    uint64_t combine = rdp.combine_mode;
    LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    for (int i = 0; i < 4; i++) c[i].color = fill;
    if (rdp.other_mode_h & (1u << 21)) { // copy and fill include their lower-right pixel
        lrx += 4;
        lry += 4;
    }
    if (cycleType() == 3) gfx_rect_force_combine(0x8008000u); // colour and alpha = shade
    if (lrx <= ulx || lry <= uly) {
        gfx_rect_force_combine(combine);
        return;
    }

    uint32_t drawn0 = qv_tris_drawn;
    sRectFracOn = precise;
    bool done = fillAsClear(ulx, uly, lrx, lry);
    if (!done && gfx_qv_mirror_pillars) {
        if (gfx_qv_aspect_pin == 0) {
            drawRectangle(ulx, uly, lrx, lry);
            done = true;
        } else {
            done = drawRectMirrored(ulx, uly, lrx, lry);
        }
    }
    if (!done) {
        int32_t w4 = 4 * (int32_t)gfx_current_native_viewport.width;
        const XYWidthHeight &s = s_QvRawScissor;
        bool screenWide = ulx <= 16 && lrx >= w4 - 16;
        bool scissorWide = ulx <= 4 * s.x + 16 && lrx >= 4 * (s.x + (int32_t)s.width) - 16;
        uint32_t hud = (rsp.extra_geometry_mode >> 4) & 7u;
        if (gfx_qv_aspect_pin == 1 && !screenWide && !scissorWide && hud != 4)
            gfx_qv_draw_rect_pinned(ulx, uly, lrx, lry);
        else
            drawRectangle(ulx, uly, lrx, lry);
    }
    sRectFracOn = false;
    gfx_rect_force_combine(combine);

    if (sDumpJarn && !black && sFillDrawnLines < RECT_FILL_DRAWN_LINES_MAX) {
        sFillDrawnLines++;
        fprintf(stderr, "fillrect drawn %+d scissor=%d,%d %ux%u\n", (int)(qv_tris_drawn - drawn0), rdp.scissor.x,
                rdp.scissor.y, rdp.scissor.width, rdp.scissor.height);
    }
}
