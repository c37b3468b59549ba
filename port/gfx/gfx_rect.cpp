// Rectangles and the game's pre-rasterised triangles (not written yet: each
// call is recorded, nothing is drawn).
#include "gfx/gfx_stages.h"

void gfx_dp_texture_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s,
                              int16_t t, int16_t dsdx, int16_t dtdy, bool flip) {
    const int64_t args[10] = {ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip};
    gfx_stage_note("gfx_dp_texture_rectangle", 10, args);
}

void gfx_dp_fill_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    const int64_t args[4] = {ulx, uly, lrx, lry};
    gfx_stage_note("gfx_dp_fill_rectangle", 4, args);
}

void gfx_rdp_triangle(const uint32_t *words, int count) {
    // The first word names the triangle kind; the count says how many follow.
    const int64_t args[2] = {(int64_t)words[0], count};
    gfx_stage_note("gfx_rdp_triangle", 2, args);
    s_QvSkyPendingValid = 0;
}

void gfx_qv_draw_rect_pinned(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const int64_t args[4] = {x0, y0, x1, y1};
    gfx_stage_note("gfx_qv_draw_rect_pinned", 4, args);
}

// No rectangle or sky triangle is handed to the triangle stage yet.
int s_DrawingRect, s_RectUvValid, s_RectGlyphBorder;
int32_t s_RectUvS0, s_RectUvS1, s_RectUvT0, s_RectUvT1;
int qv_sky_tri_active, qv_sky_persw_active, qv_sky_pixdiv_active;
float qv_sky_q[3];
