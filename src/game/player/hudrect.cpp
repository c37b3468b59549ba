// Textured rectangles for HUD images (ammo icons, the crosshair, menu
// pictures): clipping at the screen's top and left, flips, the combine
// modes, the precise-edges tag and the crosshair sprite.
#include "game/player/hud.h"

#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"
#include "port_texpack.h"

#include <math.h>

#define HUD_ENVCOLOR_W0 0xFB000000u
#define HUD_TEXRECT_W0 0xE4000000u
#define HUD_TEXRECTFLIP_W0 0xE5000000u
#define HUD_RDPHALF1_W0 0xB4000000u
#define HUD_RDPHALF2_W0 0xB3000000u

// While nonzero, draw_textured_rectangle puts a tag with the lost edge fractions ahead of its
// rectangle.
s32 g_portRectPrecise;

static s32 sXhairDbg = -1;
// The last sprite's mip flag and half width, so that the debug log gets a line only when one of
// them changes.
static s32 sLastSpriteMip = -1, sLastSpriteHalfW = -1;

s32 hudXhairDbgOn(void) {
    if (sXhairDbg < 0) {
        const char *v = portEnvGet("QV_XHAIRDBG");
        sXhairDbg = v && v[0] != '0';
    }
    return sXhairDbg;
}

void hudRectTestReset(void) {
    sXhairDbg = -1;
    sLastSpriteMip = sLastSpriteHalfW = -1;
    g_portRectPrecise = 0;
}

// The part of a quarter-pixel coordinate that its whole number drops, in 64ths: 10.25 against 10
// gives 16. The clamp keeps it within the tag's 6 bits, since 0.999 would round to 64.
static u32 hudFrac64(f32 v, s32 whole) {
    s32 f = (s32)lroundf((v - (f32)whole) * 64.0f);
    return (u32)(f < 0 ? 0 : f > 63 ? 63 : f);
}

Gfx *portRectPreciseTag(Gfx *gdl, f32 ulx, f32 uly, f32 lrx, f32 lry, s32 iulx, s32 iuly, s32 ilrx, s32 ilry) {
    *gdl++ = Gfx{HUD_HINT_W0, HUD_PRECISE_TAG | hudFrac64(ulx, iulx) << 18 | hudFrac64(uly, iuly) << 12 |
                                  hudFrac64(lrx, ilrx) << 6 | hudFrac64(lry, ilry)};
    return gdl;
}

// Coordinates are cut to 12 bits, so a negative one would wrap to a large value.
// draw_textured_rectangle clips at 0 before it gets here.
static u32 hudXY12(s32 x, s32 y) { return ((u32)x & 0xFFFu) << 12 | ((u32)y & 0xFFFu); }

// Coordinates are in quarter pixels, with the lower right corner in the first word. The texture
// start and steps follow in two half commands that must come directly after it; the 16-bit masks
// keep the sign of negative steps.
Gfx *hudTexRect(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry, s32 s, s32 t, s32 dsdx, s32 dtdy, s32 flip) {
    *gdl++ = Gfx{(flip ? HUD_TEXRECTFLIP_W0 : HUD_TEXRECT_W0) | hudXY12(lrx, lry), hudXY12(ulx, uly)};
    *gdl++ = Gfx{HUD_RDPHALF1_W0, ((u32)s & 0xFFFFu) << 16 | ((u32)t & 0xFFFFu)};
    *gdl++ = Gfx{HUD_RDPHALF2_W0, ((u32)dsdx & 0xFFFFu) << 16 | ((u32)dtdy & 0xFFFFu)};
    return gdl;
}

Gfx *draw_textured_rectangle(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                             s32 flipXY, s32 flipX, s32 flipY) {
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones, before the divisions below.
    if (!(halfsize->x > 0.0f) || !(halfsize->y > 0.0f)) return gdl;
    const f32 fulx = (centre->x - halfsize->x) * 4.0f, fuly = (centre->y - halfsize->y) * 4.0f;
    const f32 flrx = (centre->x + halfsize->x) * 4.0f, flry = (centre->y + halfsize->y) * 4.0f;
    s32 ulx = (s32)fulx, uly = (s32)fuly;
    const s32 lrx = (s32)flrx, lry = (s32)flry;
    // 1.
    *gdl++ = Gfx{HUD_TEXPERSP_W0, 0};
    // 2.
    if (lrx >= 0 && lry >= 0) {
        s32 dsdx, dtdy;
        // A step of 1024 is one texel a pixel: a width of 32 over a half size of 16 gives 32 / 32
        // * 1024. With flipXY the s axis runs down the screen, so width is divided by the
        // rectangle's height.
        if (flipXY) {
            dsdx = (s32)((f32)width / (2.0f * halfsize->y) * 1024.0f);
            dtdy = (s32)((f32)height / (2.0f * halfsize->x) * 1024.0f);
        } else {
            dsdx = (s32)((f32)width / (2.0f * halfsize->x) * 1024.0f);
            dtdy = (s32)((f32)height / (2.0f * halfsize->y) * 1024.0f);
        }
        // 3. A clipped edge moves the texture start along the axis that
        // runs across the screen in that direction.
        s32 s = 0, t = 0;
        const bool clipX = ulx < 0, clipY = uly < 0;
        if (clipX) {
            const s32 dim = flipXY ? height : width;
            // The start is in 32nds of a texel. With dim 32, ulx -16 and lrx 48 it is 1024 * 16 /
            // 64 = 256, or 8 texels. The divisor is above 0, since ulx is negative and lrx is not.
            const s32 start = dim * 32 * -ulx / (lrx - ulx);
            if (flipXY) t = start; else s = start;
            ulx = 0;
        }
        if (clipY) {
            const s32 dim = flipXY ? width : height;
            const s32 start = dim * 32 * -uly / (lry - uly);
            if (flipXY) s = start; else t = start;
            uly = 0;
        }
        // 4.
        if (g_portRectPrecise)
            gdl = portRectPreciseTag(gdl, clipX ? 0.0f : fulx, clipY ? 0.0f : fuly, flrx, flry, ulx, uly, lrx, lry);
        // 5.
        if (flipX) {
            // Mirrors by starting at the far end and stepping back. It must follow the clipping,
            // so that a clipped start of 256 on a 32-wide image becomes 1024 - 256 = 768.
            s = width * 32 - s;
            dsdx = -dsdx;
        }
        if (flipY) {
            t = height * 32 - t;
            dtdy = -dtdy;
        }
        gdl = hudTexRect(gdl, ulx, uly, lrx, lry, s, t, dsdx, dtdy, flipXY);
    }
    // 6.
    *gdl++ = Gfx{HUD_TEXPERSP_W0, HUD_TEXPERSP_ON};
    return gdl;
}

static u32 hudRgba(s32 r, s32 g, s32 b, s32 a) {
    return ((u32)r & 0xFFu) << 24 | ((u32)g & 0xFFu) << 16 | ((u32)b & 0xFFu) << 8 | ((u32)a & 0xFFu);
}

Gfx *display_image_at_position(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                               s32 flipXY, s32 flipX, s32 flipY, s32 r, s32 g, s32 b, s32 a, s32 mipmapped,
                               s32 highlight) {
    *gdl++ = Gfx{HUD_ENVCOLOR_W0, hudRgba(r, g, b, a)};
    // highlight wins over mipmapped when both are set. The modes differ only in these two combiner
    // words; the colour is in the environment register for each of them.
    if (highlight) {
        *gdl++ = Gfx{0xFC129BFFu, 0xFFFFFE38u};
    } else if (mipmapped) {
        *gdl++ = Gfx{0xFC26A005u, 0x1F1493FFu};
    } else {
        *gdl++ = Gfx{0xFC129A25u, 0xFF37FFFFu};
    }
    return draw_textured_rectangle(gdl, centre, halfsize, width, height, flipXY, flipX, flipY);
}

Gfx *portDisplayCrosshairImage(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                               u32 alpha, s32 mipmapped) {
    // Cut to whole pixels, so changes of less than a pixel do not fill the log.
    const s32 halfw = (s32)halfsize->x;
    if (hudXhairDbgOn() && (mipmapped != sLastSpriteMip || halfw != sLastSpriteHalfW)) {
        portConLogf("qv: xhairdbg: SPRITE mip=%d halfw=%d halfh=%d alpha=%u\n", mipmapped, halfw, (s32)halfsize->y,
                    alpha);
    }
    sLastSpriteMip = mipmapped;
    sLastSpriteHalfW = halfw;
    const s32 colour = portCrosshairColor();
    // A negative setting means no chosen colour. Then, or when the texture pack has its own tint,
    // the image is drawn through display_image_at_position with white; both ways flip it in y.
    if (colour >= 0 && !portTexCrosshairTinted()) {
        // Colour from the setting, shape from the texture's alpha.
        *gdl++ = Gfx{HUD_ENVCOLOR_W0, (u32)colour << 8 | (alpha & 0xFFu)};
        *gdl++ = Gfx{0xFCFF9BFFu, 0xFF36FF7Fu};
        return draw_textured_rectangle(gdl, centre, halfsize, width, height, 0, 0, 1);
    }
    return display_image_at_position(gdl, centre, halfsize, width, height, 0, 0, 1, 255, 255, 255, (s32)alpha,
                                     mipmapped, 0);
}
