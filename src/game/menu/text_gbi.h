// The display-list commands the text emitters write, in the console's
// command layout (folder-private).
#pragma once

#include "console/gbi.h"

// Builds eight-byte graphics commands from named opcodes and field values. Each helper packs its
// fields, hands two words to textPut and returns the slot after them, so callers chain emitters by
// storing the result back into their list pointer. Nothing here checks the room left in the list
// or keeps state. Several fields are masked to their width, so larger values wrap.
#define TEXT_OP_NOOP 0xC0u
#define TEXT_OP_TEXRECT_CONT2 0xB3u
#define TEXT_OP_TEXRECT_CONT1 0xB4u
#define TEXT_OP_OTHERMODE_L 0xB9u
#define TEXT_OP_OTHERMODE_H 0xBAu
#define TEXT_OP_TEXRECT 0xE4u
#define TEXT_OP_TEXRECTFLIP 0xE5u
#define TEXT_OP_LOADSYNC 0xE6u
#define TEXT_OP_PIPESYNC 0xE7u
#define TEXT_OP_TILESYNC 0xE8u
#define TEXT_OP_LOADTLUT 0xF0u
#define TEXT_OP_SETTILESIZE 0xF2u
#define TEXT_OP_LOADBLOCK 0xF3u
#define TEXT_OP_SETTILE 0xF5u
#define TEXT_OP_FILLRECT 0xF6u
#define TEXT_OP_PRIMCOLOR 0xFAu
#define TEXT_OP_COMBINE 0xFCu
#define TEXT_OP_SETTIMG 0xFDu

// The port's text-span hint in a no-op's second word.
#define TEXT_SPAN_OPEN 0x47000001u
// Ends the span that TEXT_SPAN_OPEN starts; the string walk writes it last, even when a text
// breaks off early, so the two stay paired.
#define TEXT_SPAN_CLOSE 0x47000000u

// Other-mode fields: (shift, length) and values.
#define TEXT_MDSFT_ALPHACOMPARE 0
#define TEXT_MDSFT_RENDERMODE 3
#define TEXT_MDSFT_RGBDITHER 6
#define TEXT_MDSFT_TEXTCONV 9
#define TEXT_MDSFT_TEXTFILT 12
#define TEXT_MDSFT_TEXTLUT 14
#define TEXT_MDSFT_TEXTLOD 16
#define TEXT_MDSFT_TEXTPERSP 19
#define TEXT_MDSFT_CYCLETYPE 20
// Values from here on already sit at their field's position and are passed as data unshifted:
// TEXT_TT_IA16, 0xC000, is 3 << 14.
#define TEXT_CYC_1CYCLE 0u
#define TEXT_CD_BAYER 0x40u
#define TEXT_CD_DISABLE 0xC0u
#define TEXT_TC_FILT 0xC00u
#define TEXT_TF_BILERP 0x2000u
#define TEXT_TT_NONE 0u
#define TEXT_TT_IA16 0xC000u
#define TEXT_TL_TILE 0u
#define TEXT_TL_LOD 0x10000u
#define TEXT_TP_NONE 0u
#define TEXT_TP_PERSP 0x80000u
#define TEXT_AC_NONE 0u
// Render modes, both cycles: anti-aliased translucent surface, and
// translucent surface.
#define TEXT_RM_AA_XLU_SURF2 0x005041C8u
#define TEXT_RM_XLU_SURF2 0x00504240u
// Combine modes, both cycles: colour = primitive, alpha = texel 0 alpha x
// primitive alpha (text); colour = alpha = primitive (rectangles).
#define TEXT_CC_TEXT_W0 0xFCFF97FFu
#define TEXT_CC_TEXT_W1 0xFF2DFEFFu
#define TEXT_CC_PRIM_W0 0xFCFFFFFFu
#define TEXT_CC_PRIM_W1 0xFFFDF6FBu

// Bitmaps are loaded through one tile descriptor and drawn through the other, so the same bytes
// can have a different texel size for each.
#define TEXT_TX_LOADTILE 7
#define TEXT_TX_RENDERTILE 0
#define TEXT_TX_WRAP 0u
#define TEXT_TX_CLAMP 2u

static inline Gfx *textPut(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}

static inline Gfx *textOtherModeH(Gfx *g, u32 shift, u32 len, u32 data) {
    return textPut(g, TEXT_OP_OTHERMODE_H << 24 | shift << 8 | len, data);
}
static inline Gfx *textOtherModeL(Gfx *g, u32 shift, u32 len, u32 data) {
    return textPut(g, TEXT_OP_OTHERMODE_L << 24 | shift << 8 | len, data);
}
static inline Gfx *textSync(Gfx *g, u32 op) { return textPut(g, op << 24, 0); }
static inline Gfx *textPrimColor(Gfx *g, u32 rgba) { return textPut(g, TEXT_OP_PRIMCOLOR << 24, rgba); }
// The width field stays 0, meaning one texel, which suits block loads because they read memory as
// one run.
static inline Gfx *textSetTImg(Gfx *g, u32 fmt, u32 siz, u32 addr) {
    return textPut(g, TEXT_OP_SETTIMG << 24 | fmt << 21 | siz << 19, addr);
}
static inline Gfx *textSetTile(Gfx *g, u32 fmt, u32 siz, u32 line, u32 tmem, u32 tile, u32 pal, u32 cmt, u32 cms) {
    return textPut(g, TEXT_OP_SETTILE << 24 | fmt << 21 | siz << 19 | (line & 0x1FFu) << 9 | (tmem & 0x1FFu),
                   tile << 24 | (pal & 15u) << 20 | cmt << 18 | cms << 8);
}
// lrs is the index of the last texel, not a count, and must fit 12 bits. dxt is the line step in
// 1.11 fixed point: 0x800 starts a new line every 64-bit word.
static inline Gfx *textLoadBlock(Gfx *g, u32 tile, u32 lrs, u32 dxt) {
    return textPut(g, TEXT_OP_LOADBLOCK << 24, tile << 24 | (lrs & 0xFFFu) << 12 | (dxt & 0xFFFu));
}
// The field holds the last entry's index: 16 colours are sent as 15. count must be at least 1.
static inline Gfx *textLoadTlut(Gfx *g, u32 tile, u32 count) {
    return textPut(g, TEXT_OP_LOADTLUT << 24, tile << 24 | ((count - 1) & 0x3FFu) << 14);
}
// Tile size in whole texels.
static inline Gfx *textSetTileSize(Gfx *g, u32 tile, u32 lrs, u32 lrt) {
    return textPut(g, TEXT_OP_SETTILESIZE << 24, tile << 24 | ((lrs << 2) & 0xFFFu) << 12 | ((lrt << 2) & 0xFFFu));
}
// Two screen coordinates in 10.2 fixed point.
static inline u32 textXY12(s32 x, s32 y) { return ((u32)x & 0xFFFu) << 12 | ((u32)y & 0xFFFu); }
