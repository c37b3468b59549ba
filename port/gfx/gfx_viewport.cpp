// Console coordinates onto window pixels: how the picture's x axis fits a
// window of any shape (stretched, a centred 4:3 picture, or HUD elements
// anchored to an edge), viewports and scissors in window pixels, framebuffer
// sizes at the picture's scale, and the 2D virtual size menus lay out in.
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include <math.h>

#define WIDE_LIMIT 1.7777778f // 16:9

uint32_t s_QvAspectForceCenter;
bool gfx_qv_con2d;
uint32_t gfx_qv_con2d_saved_w, gfx_qv_con2d_saved_h;
float gfx_qv_con2d_saved_aspect;

// The factor cache of gfx_adjust_x_for_aspect_ratio.
static float k_scale, k_ratio, k = 1.0f;

void gfx_viewport_reset_for_test(void) {
    s_QvAspectForceCenter = 0;
    gfx_qv_con2d = false;
    gfx_qv_con2d_saved_w = gfx_qv_con2d_saved_h = 0;
    gfx_qv_con2d_saved_aspect = 0.0f;
    k_scale = k_ratio = 0.0f;
    k = 1.0f;
}

enum AspectOutcome { ASPECT_PLAIN, ASPECT_CENTRED, ASPECT_ANCHORED };

// The offsets below are in the current viewport's clip units. A point P of
// the picture (normalised device units) stays where it is while the rest
// narrows by k = native / ratio around it; for a viewport of centre c and
// half width r that takes ofs = (P - c) x (ratio / native - 1) / r. The
// centred picture keeps the picture's centre (P = 0); a HUD anchored to a
// side keeps the viewport's edge (P = c -+ a), one anchored to the centre
// the viewport's centre (P = c). For the full picture (c = 0, r = 1) these
// are the plain forms.
static float viewHalfWidth(void) { return s_QvViewportHalfWndc > 0.0f ? s_QvViewportHalfWndc : 1.0f; }

void gfx_update_aspect_mode(void) {
    uint32_t pin = gfx_qv_aspect_pin;
    uint32_t m = rsp.extra_geometry_mode & 0x70u;
    float ratio = gfx_current_dimensions.aspect_ratio;
    float native = gfx_current_native_aspect;

    AspectOutcome outcome;
    uint32_t mode = m;
    if (pin == 1) {
        if (m == 0x40u || gfx_qv_con2d) {
            outcome = ASPECT_PLAIN;
        } else if (s_QvAspectForceCenter) {
            uint32_t side = m & 0x30u;
            outcome = (side == 0x10u || side == 0x20u) ? ASPECT_ANCHORED : ASPECT_CENTRED;
            mode = side;
        } else {
            outcome = m ? ASPECT_ANCHORED : ASPECT_PLAIN;
        }
    } else if (gfx_qv_con2d) {
        outcome = ASPECT_PLAIN;
    } else if (pin == 2 || s_QvAspectForceCenter) {
        outcome = ASPECT_CENTRED;
    } else {
        outcome = m ? ASPECT_ANCHORED : ASPECT_PLAIN;
    }

    switch (outcome) {
    case ASPECT_PLAIN:
        rsp.aspect_mode = 0;
        rsp.aspect_ofs = 0.0f;
        rsp.aspect_scale = gfx_current_window_dimensions.aspect_ratio;
        return;
    case ASPECT_CENTRED:
        rsp.aspect_mode = 0x30u;
        rsp.aspect_scale = native;
        rsp.aspect_ofs = -(ratio / native - 1.0f) * s_QvViewportCenterNdc / viewHalfWidth();
        return;
    case ASPECT_ANCHORED:
        break;
    }
    rsp.aspect_mode = mode;
    rsp.aspect_scale = native;
    float g = ratio / native - 1.0f;
    float a = s_QvViewportHalfWndc * s_QvHudAnchorFrac;
    float r = viewHalfWidth();
    switch (mode & 0x30u) {
    case 0x10u:
        rsp.aspect_ofs = -a * g / r;
        break;
    case 0x20u:
        rsp.aspect_ofs = a * g / r;
        break;
    case 0x30u:
        rsp.aspect_ofs = 0.0f;
        break;
    default:
        rsp.aspect_ofs = 0.0f;
        return;
    }
    if ((mode & 0x40u) && ratio > WIDE_LIMIT) rsp.aspect_ofs = rsp.aspect_ofs * WIDE_LIMIT / ratio;
}

float gfx_adjust_x_for_aspect_ratio(float x, float w) {
    float ratio = gfx_current_dimensions.aspect_ratio;
    if (rsp.aspect_scale != k_scale || ratio != k_ratio) {
        k_scale = rsp.aspect_scale;
        k_ratio = ratio;
        k = ratio == 0.0f ? 0.0f : rsp.aspect_scale / ratio;
    }
    return (x + w * rsp.aspect_ofs) * k;
}

// In picture units X = c + r x the viewport mapping x' = (x + ofs) k reads
// X' = k X + (1 - k) c + ofs r k: this is the shift after the narrowing.
static float screenShift(float kk) {
    return (1.0f - kk) * s_QvViewportCenterNdc + rsp.aspect_ofs * viewHalfWidth() * kk;
}

float gfx_adjust_screen_x_for_aspect_ratio(float x, float w) {
    float kk = gfx_adjust_x_for_aspect_ratio(1.0f, 0.0f);
    return x * kk + w * screenShift(kk);
}

// Nearest integer, half-way cases away from zero.
static int32_t nearest(float v) { return (int32_t)lroundf(v); }

void gfx_adjust_viewport_or_scissor(XYWidthHeight *area, bool preserve_aspect) {
    float nw = (float)gfx_current_native_viewport.width, nh = (float)gfx_current_native_viewport.height;
    float dw = (float)gfx_current_dimensions.width, dh = (float)gfx_current_dimensions.height;
    float sx = nw != 0.0f ? dw / nw : 1.0f, sy = nh != 0.0f ? dh / nh : 1.0f;
    float x = area->x, y = area->y, w = (float)area->width, h = (float)area->height;
    int32_t x0 = nearest(x * sx), x1 = nearest((x + w) * sx);
    int32_t y0 = nearest((nh - y) * sy), y1 = nearest((nh - y + h) * sy);
    int32_t width = x1 - x0, height = y1 - y0;
    int32_t outX = x0;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    if (preserve_aspect) {
        float ratio = gfx_current_dimensions.aspect_ratio;
        float kk = ratio != 0.0f ? gfx_current_native_aspect / ratio : 0.0f;
        float half = dw * 0.5f;
        outX = (int32_t)((x0 - half) * kk + half);
        outX = (int32_t)(outX + screenShift(kk) * half);
        width = (int32_t)(width * kk);
        if (width <= 0) width = 1;
    }
    int16_t outY = (int16_t)y0;
    if (!game_renders_to_framebuffer) {
        outX += gfx_current_game_window_viewport.x;
        outY = (int16_t)(y0 + ((int32_t)gfx_current_window_dimensions.height - gfx_current_game_window_viewport.y -
                               (int32_t)gfx_current_game_window_viewport.height));
    } else if (gfx_msaa_level > 1 && gfx_current_dimensions.width == gfx_current_game_window_viewport.width &&
               gfx_current_dimensions.height == gfx_current_game_window_viewport.height) {
        outY = (int16_t)(y0 + ((int32_t)gfx_current_window_dimensions.height - gfx_current_game_window_viewport.y -
                               (int32_t)gfx_current_game_window_viewport.height));
    }
    area->x = (int16_t)outX;
    area->y = outY;
    area->width = (uint32_t)width;
    area->height = (uint32_t)height;
}

void gfx_adjust_width_height_for_scale(uint32_t &width, uint32_t &height) {
    uint32_t nh = gfx_current_native_viewport.height ? gfx_current_native_viewport.height : 240u;
    float s = (float)gfx_current_dimensions.height / (float)nh;
    uint32_t w = (uint32_t)lroundf((float)width * s);
    uint32_t h = (uint32_t)lroundf((float)height * s);
    width = w ? w : 1u;
    height = h ? h : 1u;
}

void gfx_qv_con2d_set(uint32_t w, uint32_t h) {
    if (w != 0 && h != 0) {
        if (gfx_qv_con2d) return;
        if (game_renders_to_framebuffer) {
            gfx_present_game_fb();
            game_renders_to_framebuffer = false;
            gfx_current_dimensions = gfx_current_window_dimensions;
            if (gfx_rapi) gfx_rapi->start_draw_to_framebuffer(0, (float)gfx_current_window_dimensions.height / h);
        }
        gfx_qv_con2d_saved_w = gfx_current_native_viewport.width;
        gfx_qv_con2d_saved_h = gfx_current_native_viewport.height;
        gfx_qv_con2d_saved_aspect = gfx_current_native_aspect;
        gfx_qv_con2d = true;
        gfx_current_native_viewport.width = w;
        gfx_current_native_viewport.height = h;
        gfx_current_native_aspect = (float)w / (float)h;
        return;
    }
    if (!gfx_qv_con2d) return;
    gfx_qv_con2d = false;
    gfx_current_native_viewport.width = gfx_qv_con2d_saved_w;
    gfx_current_native_viewport.height = gfx_qv_con2d_saved_h;
    gfx_current_native_aspect = gfx_qv_con2d_saved_aspect;
}
