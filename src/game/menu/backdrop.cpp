// The backdrop picture of the gun-barrel intro and the file select: a packed
// 8-bit intensity picture of 440 x 299 expanded into the scratch buffer and
// drawn one row at a time, each row a one-pixel-high textured rectangle
// tinted by a vertical gradient.
#include "game/menu/title.h"

#include "game/files/rle.h"
#include "game/files/rom.h"
#include "game/menu/text_gbi.h"
#include "port_console.h"
#include "romdata.h"

#include <string.h>

#define BD_ROW_LOAD_WORDS ((TITLE_BACKDROP_W + 1) / 2 - 1)
#define BD_ROW_LINE ((TITLE_BACKDROP_W + 7) / 8)
#define BD_ROW_DXT ((2048 + BD_ROW_LINE - 1) / BD_ROW_LINE)
// The rectangle's right edge, 439.75, in quarter pixels.
#define BD_RIGHT_QUARTERS 1759
#define BD_RM_OPA 0x00552048u
// The intro's tint: each row's intensity texels times the row's primitive
// colour, the gradient between the intro's two ends. (A rectangle has no
// shade to multiply by.)
#define BD_CC_TINT_W0 0xFC119623u
#define BD_CC_TINT_W1 0xFF2FFFFFu

static u32 bdBe16(const u8 *p) { return (u32)p[0] << 8 | p[1]; }

u32 titleExpandBackdrop(const u8 *packed, u32 packedLen, u8 *image) {
    if (!image) return 0;
    memset(image, 0, GUNBARREL_BACKDROP_BYTES);
    if (!packed || packedLen < RLE_HEADER_BYTES) {
        portConLogf("qv: title: backdrop picture missing (%u bytes) - drawn black\n", packedLen);
        return 0;
    }
    const u32 w = bdBe16(packed), h = bdBe16(packed + 2);
    if (w != TITLE_BACKDROP_W || h != TITLE_BACKDROP_H)
        portConLogf("qv: title: backdrop picture is %u x %u, not %d x %d - expanded only into its %u bytes\n", w, h,
                    TITLE_BACKDROP_W, TITLE_BACKDROP_H, GUNBARREL_BACKDROP_BYTES);
    // The picture's own header could ask for more than the area holds: the
    // expansion stops at the area's end and at the packed bytes' end.
    return rleExpand8Bounded(packed, packedLen, image, GUNBARREL_BACKDROP_BYTES);
}

void titleLoadIntroBackdrop(u8 **buffer, u32 *size) {
    if (!buffer || !*buffer) return;
    const u32 room = size ? *size : GUNBARREL_BACKDROP_BYTES;
    if (room < GUNBARREL_BACKDROP_BYTES) {
        portConLogf("qv: title: %u bytes left, the backdrop needs %u - not loaded\n", room, GUNBARREL_BACKDROP_BYTES);
        titleBackdropImage = nullptr;
        return;
    }
    u8 *image = *buffer;
    u8 *packed = image + GUNBARREL_BACKDROP_BYTES;
    const u32 behind = room - GUNBARREL_BACKDROP_BYTES;
    u32 segSize = 0;
    const u8 *seg = romdataSeg("gunbarrel", &segSize);
    u32 n = 0;
    if (seg) {
        // The segment's size padded to 64 bytes, as far as the room behind
        // the picture and the segment itself go.
        n = (segSize + 63u) & ~63u;
        if (n > segSize) n = segSize;
        if (n > behind) n = behind;
        romCopy(packed, seg, n);
    }
    titleBackdropPacked = n ? packed : nullptr;
    titleExpandBackdrop(titleBackdropPacked, n, image);
    titleBackdropImage = image;
    *buffer += GUNBARREL_BACKDROP_BYTES;
    if (size) *size -= GUNBARREL_BACKDROP_BYTES;
}

static s32 bdMix(s32 a, s32 b, s32 i) { return a + (b - a) * i / TITLE_BACKDROP_H; }

Gfx *titleRenderFolderMenuBackgroundLines(Gfx *gdl, const u8 *image, s32 xOffset, FolderSelectColour *top,
                                          FolderSelectColour *bottom) {
    if (!gdl || !image || !top || !bottom) return gdl;
    // A negative offset clips the texture instead of moving the rectangle.
    const s32 ulx = xOffset < 0 ? 0 : xOffset;
    const s32 s = xOffset < 0 ? -xOffset : 0;
    for (s32 i = 0; i < TITLE_BACKDROP_H; i++) {
        const u32 addr = (u32)(uintptr_t)(image + TITLE_BACKDROP_W * i);
        gdl = textSetTImg(gdl, G_IM_FMT_I, G_IM_SIZ_16b, addr);
        gdl = textSetTile(gdl, G_IM_FMT_I, G_IM_SIZ_16b, 0, 0, TEXT_TX_LOADTILE, 0, TEXT_TX_CLAMP, TEXT_TX_CLAMP);
        gdl = textSync(gdl, TEXT_OP_LOADSYNC);
        gdl = textLoadBlock(gdl, TEXT_TX_LOADTILE, BD_ROW_LOAD_WORDS, BD_ROW_DXT);
        gdl = textSync(gdl, TEXT_OP_PIPESYNC);
        gdl = textSetTile(gdl, G_IM_FMT_I, G_IM_SIZ_8b, BD_ROW_LINE, 0, TEXT_TX_RENDERTILE, 0, TEXT_TX_CLAMP,
                          TEXT_TX_CLAMP);
        gdl = textSetTileSize(gdl, TEXT_TX_RENDERTILE, TITLE_BACKDROP_W - 1, 0);
        const u32 r = (u32)bdMix(top->red, bottom->red, i) & 0xFF, g = (u32)bdMix(top->green, bottom->green, i) & 0xFF,
                  b = (u32)bdMix(top->blue, bottom->blue, i) & 0xFF;
        gdl = textPrimColor(gdl, r << 24 | g << 16 | b << 8 | 0xFF);
        if (ulx * 4 >= BD_RIGHT_QUARTERS) continue;
        const s32 y = TITLE_BACKDROP_TOP + i;
        gdl = textPut(gdl, TEXT_OP_TEXRECT << 24 | textXY12(BD_RIGHT_QUARTERS, (y + 1) * 4),
                      (u32)TEXT_TX_RENDERTILE << 24 | textXY12(ulx * 4, y * 4));
        gdl = textPut(gdl, TEXT_OP_TEXRECT_CONT1 << 24, ((u32)(s << 5) & 0xFFFFu) << 16);
        gdl = textPut(gdl, TEXT_OP_TEXRECT_CONT2 << 24, 1u << 10 << 16 | 1u << 10);
    }
    return gdl;
}

Gfx *titleBackdropTintCombine(Gfx *gdl) { return textPut(gdl, BD_CC_TINT_W0, BD_CC_TINT_W1); }

// The combine mode is the caller's: the file select tints the rows by their
// primitive colour, and a combine set here would replace its own.
Gfx *titleRenderFolderMenuBackground(Gfx *gdl, s32 xOffset, FolderSelectColour *top, FolderSelectColour *bottom) {
    gdl = textPut(gdl, 0xB900031Du, BD_RM_OPA);
    gdl = textPut(gdl, 0xBA001402u, 0);
    gdl = textSync(gdl, TEXT_OP_PIPESYNC);
    return titleRenderFolderMenuBackgroundLines(gdl, titleBackdropImage, xOffset, top, bottom);
}
