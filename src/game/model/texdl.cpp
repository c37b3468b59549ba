// Display-list texture commands: texSelect for the game's image tables, the
// expansion of the compact texture command of ROM display lists with its
// tile filter, the water lists and the surface sound table.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "game/level/bgquery.h"
#include "game/level/light.h"
#include "game/level/lvl.h"
#include "game/model/model.h"
#include "game/model/modelfile.h"
#include "game/model/texdl.h"
#include "port_console.h"
#include "port_crash.h"

// Three groups of code write display-list commands here. texSelect builds a complete texture setup
// from an image table entry. texLoadFromGdl copies a list and replaces each compact texture
// command with load and tile commands, sending tile settings through the g_TexTileStates,
// g_TexTileSizes and g_TexLutMode statics so that settings already in force are not repeated.
// Those statics describe one output list only, so texLoadFromGdl clears them before it starts. The
// water code patches two shared lists on each tick, and lists that call them by address pick up
// the movement without being rebuilt.
#define G_TEXLUT_NONE 0u
// Highest last-texel index a block load is given: indices 0 to 2047 are 2048 units, which at 16
// bits each fill the 4096 bytes of texture memory.
#define TEX_LOAD_MAX 2047
#define TEX_TILES 8
#define TEX_MODEL_POOL_LOG 8
#define TEX_PAIR_MAX 512

// ---- sizes and masks ----

s32 texDimensionToMask(s32 size) {
    // The result is the smallest n with 2^n >= size, found by counting the bits of size - 1: 32
    // gives 31 and so 5, 33 gives 32 and so 6. Sizes 0 and 1 give 0, and nothing above 8 is
    // returned.
    if (size < 2) return 0;
    s32 bits = 0;
    for (u32 v = (u32)(size - 1); v; v >>= 1) bits++;
    return bits > 8 ? 8 : bits;
}

// Counts 64-bit texture memory words, rounding a part-filled word up: an 8-bit row of 33 texels
// takes (33 + 7) / 8 = 5. 32-bit texels share the 16-bit rule of four per word because texture
// memory splits each of them between its two halves.
static s32 texWordsPerRow(s32 depth, s32 width) {
    switch (depth) {
    case G_IM_SIZ_4b: return (width + 15) / 16;
    case G_IM_SIZ_8b: return (width + 7) / 8;
    default: return (width + 3) / 4;
    }
}

// A stored level's size from the LOD ring (items below its cursor), then
// the persistent list; 1 when neither knows it.
static s32 texExplicitLodSize(const tex *t, s32 level, s32 height) {
    // The sizes start at level 1, hence the level - 1 index. Callers must pass a level of at least
    // 1; texSizeAtLod answers level 0 from the record itself.
    for (s32 i = 0; i < g_TexCacheCount && i < TEX_LOD_RING; i++) {
        const texcacheitem *it = &g_TexCacheItems[i];
        if (it->texturenum == (s32)t->texturenum) return height ? it->heights[level - 1] : it->widths[level - 1];
    }
    const s32 v = portTexLodLookup((s32)t->texturenum, level, height);
    return v ? v : 1;
}

// Generated levels halve with rounding up, so 5 goes 3, 2, 1 and a size of at least 1 never
// reaches 0. Stored levels are looked up instead, and any above 7 count as size 1.
static s32 texSizeAtLod(const tex *t, s32 level, s32 height) {
    s32 v = height ? t->height : t->width;
    if (level <= 0) return v;
    if (t->hasExplicitLods) return level <= 7 ? texExplicitLodSize(t, level, height) : 1;
    for (s32 i = 0; i < level; i++) v = (v + 1) / 2;
    return v;
}

s32 texGetWidthAtLod(const tex *t, s32 level) { return texSizeAtLod(t, level, 0); }
s32 texGetHeightAtLod(const tex *t, s32 level) { return texSizeAtLod(t, level, 1); }

// The result is in 64-bit words, not bytes, which is the unit the tile command's line field takes.
// Multiply by 4 for the 16-bit units of a block load.
s32 texGetLineSizeInBytes(const tex *t, s32 level) { return texWordsPerRow(t->depth, texGetWidthAtLod(t, level)); }

// Also in 64-bit words: a 32x32 texture of 8-bit texels gives 32 rows of 4, or 128. Tile addresses
// in texture memory advance by this amount.
s32 texGetSizeInBytes(const tex *t, s32 level) { return texGetHeightAtLod(t, level) * texGetLineSizeInBytes(t, level); }

// Everything but 32-bit data is loaded as 16-bit units, so length counts load units and not
// texels: 32x32 at 8 bits is 128 words * 4 = 512.
void texGetDepthAndSize(const tex *t, s32 *depth, s32 *length) {
    *depth = t->depth == G_IM_SIZ_32b ? G_IM_SIZ_32b : G_IM_SIZ_16b;
    // A maxlod of 0 means a single level, which the loop below would sum to nothing.
    if (t->maxlod == 0) {
        *length = texGetSizeInBytes(t, 0) * 4;
        return;
    }
    s32 sum = 0;
    for (s32 i = 0; i < t->maxlod; i++) sum += texGetSizeInBytes(t, i) * 4;
    *length = sum;
}

// Rounds up for positive operands; a divisor of 0 or less gives 0 instead of a division fault.
static s32 texCeilDiv(s32 a, s32 b) { return b > 0 ? (a + b - 1) / b : 0; }

// The compact command numbers clamp 1 and mirror 2, while the tile command has them the other way
// round. 0 and 3 both become plain wrapping.
static s32 texModeToGbiMode(s32 mode) { return mode == 1 ? 2 : mode == 2 ? 1 : 0; }

// ---- the command stream ----

// A bounded writer: nothing is written past the capacity; an overflow is
// remembered and reported by the caller.
typedef struct TexGdl {
    Gfx *base;
    s32 cap; // commands
    // Commands written so far. It stops at cap, so base[n] is also the address the next command
    // would get.
    s32 n;
    s32 overflow;
} TexGdl;

static void gdlPut(TexGdl *g, u32 w0, u32 w1) {
    // Overflow is sticky: n never moves again after it, so the output stays a whole prefix of the
    // intended list and callers need to check only once at the end.
    if (g->n >= g->cap) {
        g->overflow = 1;
        return;
    }
    g->base[g->n].w0 = w0;
    g->base[g->n].w1 = w1;
    g->n++;
}

// For the writers that extend a caller's list with no known limit. The caller must have left
// enough room, since gdlPut cannot detect the end there.
#define GDL_UNBOUNDED 0x7FFFFFFF

// Always writes three commands: a pipe sync, the cycle type and the render mode. The sync comes
// first because the mode changes must not affect primitives still being drawn. Unknown kinds use
// the opaque row, negative depth modes the first column and those above 2 the last.
static void texSetRenderModeTo(TexGdl *g, s32 kind, s32 cycles, s32 depthMode) {
    static const u32 kModes[4][3] = {
        {0x00552048u, 0x00552078u, 0x00552D58u}, // opaque
        {0x005041C8u, 0x005049D8u, 0x00504DD8u}, // translucent
        {0x00553048u, 0x00553078u, 0x00553078u}, // alpha-tested edges
        {0x00504340u, 0x00504B50u, 0x00504B50u}, // cloud surface
    };
    static const u32 kTwoCycle[4][3] = {
        {0x0C192048u, 0x0C192078u, 0x0C192D58u},
        {0x0C1841C8u, 0x0C1849D8u, 0x0C184DD8u},
        {0x0C193048u, 0x0C193078u, 0x0C193078u},
        {0x0C184340u, 0x0C184B50u, 0x0C184B50u},
    };
    const s32 row = kind == TEX_KIND_TRANSLUCENT ? 1 : kind == TEX_KIND_EDGES ? 2 : kind == TEX_KIND_CLOUD ? 3 : 0;
    const s32 col = depthMode <= 0 ? 0 : depthMode == 1 ? 1 : 2;
    gdlPut(g, 0xE7000000u, 0);
    gdlPut(g, 0xBA001402u, cycles == 2 ? 0x00100000u : 0);
    gdlPut(g, 0xB900031Du, cycles == 2 ? kTwoCycle[row][col] : kModes[row][col]);
}

void texSetRenderMode(Gfx **gdl, s32 kind, s32 cycles, s32 depthMode) {
    TexGdl g = {*gdl, GDL_UNBOUNDED, 0, 0};
    texSetRenderModeTo(&g, kind, cycles, depthMode);
    *gdl += g.n;
}

// The palette load after an image load of u 16-bit units: c colours sit
// after the levels. The expansion sends its tile and lookup mode through
// the filter; texSelect writes them as they are.
static void texPaletteSequence(TexGdl *g, s32 u, s32 c, u32 lutMode, s32 filtered);

// ---- texSelect ----

static s32 sModelPoolLogs;

// Finds the record behind loaded texel data. The word must already be an address, because the
// texture number is read from the bytes 8 and 7 before it, low byte first: 0xE4, 0x05 is 1508. The
// model pool is tried only after the first lookup fails, and the result may still be null.
static const tex *texSelectRecord(u32 word) {
    const u8 *data = (const u8 *)(uintptr_t)word;
    const s32 num = (s32)(data[-8] | data[-7] << 8);
    const tex *t = texFindInPool(num, nullptr);
    if (t) return t;
    texpool *model = portModelTexPool();
    t = model ? texFindInPool(num, model) : nullptr;
    // Logs only the first few fallbacks, as this can run for each texture selected.
    if (sModelPoolLogs < TEX_MODEL_POOL_LOG) {
        sModelPoolLogs++;
        const float v[2] = {(float)num, t ? 1.0f : 0.0f};
        qv_dbg_vec("texsel modelpool num/hit", v, 2);
    }
    return t;
}

// Returns the first word of the combine command and puts the second in w1. A result of 0 means the
// format has no setting here; w1 is then left alone and the caller writes no command, so the
// combiner in force stays. This includes colour-indexed textures without a palette.
static u32 texSelectCombiner(s32 fmt, s32 multi, s32 palette, u32 *w1) {
    if (fmt == G_IM_FMT_CI && palette) {
        *w1 = 0xFF33FFFFu;
        return 0xFC121824u;
    }
    if (fmt == G_IM_FMT_RGBA || fmt == G_IM_FMT_IA) {
        *w1 = multi ? 0x1F1093FFu : 0xFF33FFFFu;
        return multi ? 0xFC26A004u : 0xFC121824u;
    }
    if (fmt == G_IM_FMT_I) {
        *w1 = multi ? 0x1FFC93FCu : 0xFFFFF9FCu;
        return multi ? 0xFC26A004u : 0xFC127E24u;
    }
    return 0;
}

// Appends the whole setup for one table entry and advances *gdl past it. It bypasses the tile
// filter, so its output does not depend on what was selected before. ul is the upper left corner
// of each tile in quarter texels.
void texSelect(Gfx **gdl, sImageTableEntry *entry, s32 kind, s32 depthMode, s32 ul) {
    TexGdl g = {*gdl, GDL_UNBOUNDED, 0, 0};
    const u32 texCmd = 0xBB000001u | (depthMode >= 2 ? (u32)(depthMode & 0xFF) << 16 : 0);
    // A small word is still a texture number. texLoad receives the word's address so that it can
    // put the data's address there.
    if (entry && entry->texturenum <= TEX_NUMBER_MAX_WORD) texLoad(&entry->texturenum, nullptr);
    // The word is tested again because the load may have failed. The fallback then sets a render
    // mode and a combiner but no image or tile, so no texture number is ever used as an address.
    if (!entry || entry->texturenum <= TEX_NUMBER_MAX_WORD) {
        texSetRenderModeTo(&g, kind, 1, depthMode);
        gdlPut(&g, texCmd, 0xFFFFFFFFu);
        gdlPut(&g, 0xFCFFFFFFu, 0xFFFE793Cu);
        *gdl += g.n;
        return;
    }
    // Width and height always come from the table entry, whereas format and depth prefer the
    // loaded record when there is one.
    const s32 W = entry->width, H = entry->height;
    const tex *t = texSelectRecord(entry->texturenum);
    const s32 f = t ? t->gbiformat : entry->format;
    const s32 d = t ? t->depth : entry->depth;
    const u32 lut = t ? (u32)t->lutmodeindex << 14 : G_TEXLUT_NONE;
    // A palette needs the record's colour count; without a record the
    // palette sequence is left out.
    const s32 palette = f == G_IM_FMT_CI && t && lut != G_TEXLUT_NONE;
    const s32 colours = t ? t->unk0a + 1 : 0;
    // The low two bits of each flag field go straight into the tile command's wrap fields, without
    // the swap that texModeToGbiMode makes.
    const u32 flags = (u32)(entry->flagsT & 3) << 18 | (u32)(entry->flagsS & 3) << 8;
    const s32 L = entry->level;
    u32 cw1 = 0;

    if (L == 0) {
        const s32 w = texWordsPerRow(d, W);
        static const s32 kDxtBase[4] = {32768, 16384, 8192, 4096};
        static const s32 kRound[4] = {16, 8, 4, 4};
        // dxt tells the block loader how much of a row each 64-bit word covers, in 1/2048 steps.
        // The width is first rounded up to whole words, since a part-filled word still takes up a
        // full one: 20 texels at 4 bits become 32, and 32768 / 32 = 1024, or two words per row.
        const s32 rounded = (W + kRound[d] - 1) / kRound[d] * kRound[d];
        const s32 dxt = texCeilDiv(kDxtBase[d], rounded);
        // Index of the last load unit, as the command wants it: 32x32 at 16 bits has 8 words per
        // row, so 8 * 32 * 4 - 1 = 1023.
        const s32 n = w * H * 4 - 1;
        const u32 size = d == G_IM_SIZ_32b ? G_IM_SIZ_32b : G_IM_SIZ_16b;
        texSetRenderModeTo(&g, kind, 1, depthMode);
        gdlPut(&g, texCmd, 0xFFFFFFFFu);
        gdlPut(&g, 0xBA001001u, 0);
        const u32 cw0 = texSelectCombiner(f, 0, palette, &cw1);
        if (cw0) gdlPut(&g, cw0, cw1);
        gdlPut(&g, 0xFD000000u | (u32)f << 21 | size << 19, entry->texturenum);
        // Tile 7 serves only for loading here; tile 0, set further down, is the one that is drawn
        // with.
        gdlPut(&g, 0xF5000000u | (u32)f << 21 | size << 19, 0x07000000u | flags);
        gdlPut(&g, 0xE6000000u, 0);
        gdlPut(&g, 0xF3000000u, 0x07000000u | (u32)(n < TEX_LOAD_MAX ? n : TEX_LOAD_MAX) << 12 | ((u32)dxt & 0xFFF));
        gdlPut(&g, 0xE7000000u, 0);
        if (palette) {
            texPaletteSequence(&g, n + 1, colours, lut, 0);
        } else {
            gdlPut(&g, 0xBA000E02u, 0);
        }
        gdlPut(&g, 0xF5000000u | (u32)f << 21 | (u32)d << 19 | (u32)w << 9,
               flags | (u32)texDimensionToMask(H) << 14 | (u32)texDimensionToMask(W) << 4);
        // Tile sizes are in quarter texels and name the last texel, not the one after it: width 32
        // with ul 2 runs from 2 to 2 + 4 * 31 = 126.
        gdlPut(&g, 0xF2000000u | ((u32)ul & 0xFFF) << 12 | ((u32)ul & 0xFFF),
               ((u32)(ul + 4 * (W - 1)) & 0xFFF) << 12 | ((u32)(ul + 4 * (H - 1)) & 0xFFF));
        *gdl += g.n;
        return;
    }

    // Several levels.
    s32 loadDepth, length;
    const s32 explicitLods = t && t->hasExplicitLods;
    // Stored levels can have sizes of their own, so their total has to come from the record.
    // Otherwise the sizes are derived by halving the entry's.
    if (explicitLods) {
        texGetDepthAndSize(t, &loadDepth, &length);
    } else {
        loadDepth = d == G_IM_SIZ_32b ? G_IM_SIZ_32b : G_IM_SIZ_16b;
        length = 0;
        s32 lw = W, lh = H;
        for (s32 i = 0; i < L; i++) {
            // Levels lie one after another and are loaded as one block. For 32x32 at 16 bits with
            // three levels the sum is 1024 + 256 + 64 = 1344 units.
            length += lh * texWordsPerRow(d, lw) * 4;
            lw = lw > 1 ? lw / 2 : 1;
            lh = lh > 1 ? lh / 2 : 1;
        }
    }
    const s32 n = length - 1;
    texSetRenderModeTo(&g, kind, 2, depthMode);
    gdlPut(&g, texCmd | (u32)((L - 1) & 7) << 11, 0xFFFFFFFFu);
    gdlPut(&g, 0xBA001001u, 0x00010000u);
    const u32 cw0 = texSelectCombiner(f, 1, palette, &cw1);
    if (cw0) gdlPut(&g, cw0, cw1);
    gdlPut(&g, 0xFD000000u | (u32)f << 21 | (u32)loadDepth << 19, entry->texturenum);
    gdlPut(&g, 0xF5000000u | (u32)f << 21 | (u32)loadDepth << 19, 0x07000000u);
    gdlPut(&g, 0xE6000000u, 0);
    gdlPut(&g, 0xF3000000u, 0x07000000u | (u32)(n < TEX_LOAD_MAX ? (n < 0 ? 0 : n) : TEX_LOAD_MAX) << 12);
    gdlPut(&g, 0xE7000000u, 0);
    if (palette) {
        texPaletteSequence(&g, n + 1, colours, lut, 0);
    } else {
        gdlPut(&g, 0xBA000E02u, 0);
    }
    // Each level gets the tile of its own number, and that number is also the shift in both
    // directions, which scales the coordinates down by 2^i to match the smaller image. address
    // counts 64-bit words: the three-level example above puts its tiles at 0, 256 and 320.
    s32 lw = W, lh = H;
    u32 address = 0;
    for (s32 i = 0; i < L; i++) {
        const s32 w = texWordsPerRow(d, lw);
        const u32 lvl = (u32)i;
        gdlPut(&g, 0xF5000000u | (u32)f << 21 | (u32)d << 19 | ((u32)w << 9 & 0x3FE00u) | (address & 0x1FF),
               flags | lvl << 24 | lvl << 10 | lvl | (u32)texDimensionToMask(lh) << 14 |
                   (u32)texDimensionToMask(lw) << 4);
        gdlPut(&g, 0xF2000000u | ((u32)ul & 0xFFF) << 12 | ((u32)ul & 0xFFF),
               lvl << 24 | ((u32)(ul + 4 * (lw - 1)) & 0xFFF) << 12 | ((u32)(ul + 4 * (lh - 1)) & 0xFFF));
        address += (u32)(lh * w);
        if (explicitLods) {
            lw = texGetWidthAtLod(t, i + 1);
            lh = texGetHeightAtLod(t, i + 1);
        } else {
            // Halving rounds down here and must match the loop that summed length, or the tile
            // addresses would drift away from the loaded data.
            if (lw > 1) lw /= 2;
            if (lh >= 2) lh /= 2;
        }
    }
    *gdl += g.n;
}

// ---- the tile filter of the expansion ----

typedef struct TexTileState {
    // 0 after a reset, so that an untouched tile differs from any wanted state, even one that is
    // all zeros.
    s32 inuse;
    s32 fmt, depth, line, tmem, cms, cmt, masks, maskt, shifts, shiftt;
} TexTileState;

// Corners in quarter texels, as in the tile size command.
typedef struct TexTileSize {
    s32 inuse;
    s32 uls, ult, lrs, lrt;
} TexTileSize;

// What the output list has set in each tile so far. Commands that reach the list without passing
// through the filter are not recorded here.
static TexTileState g_TexTileStates[TEX_TILES];
static TexTileSize g_TexTileSizes[TEX_TILES];
// -1 means that no lookup mode has been written yet, so the first request always goes out.
static s32 g_TexLutMode = -1;

// Call this before each new output list and after any command that changes tiles behind the
// filter's back. Otherwise a needed tile command could be dropped as a repeat.
void texResetTileCache(void) {
    memset(g_TexTileStates, 0, sizeof g_TexTileStates);
    memset(g_TexTileSizes, 0, sizeof g_TexTileSizes);
    g_TexLutMode = -1;
}

// Returns 1 when the command has to be written and records the new state at once, so the caller
// must then write it. tile must be below TEX_TILES.
static s32 texTrySetTileState(s32 tile, const TexTileState *s) {
    TexTileState *o = &g_TexTileStates[tile];
    TexTileState want = *s;
    want.inuse = 1;
    // A byte comparison works because the struct holds nothing but s32 fields and so has no
    // padding.
    if (memcmp(o, &want, sizeof want) == 0) return 0;
    *o = want;
    return 1;
}

static s32 texTrySetTileSize(s32 tile, s32 uls, s32 ult, s32 lrs, s32 lrt) {
    TexTileSize *o = &g_TexTileSizes[tile];
    if (o->inuse && o->uls == uls && o->ult == ult && o->lrs == lrs && o->lrt == lrt) return 0;
    *o = {1, uls, ult, lrs, lrt};
    return 1;
}

static void texSetLutMode(TexGdl *g, s32 mode) {
    if (mode == g_TexLutMode) return;
    g_TexLutMode = mode;
    gdlPut(g, 0xBA000E02u, (u32)mode);
}

// A tile through the filter.
static void texPutTile(TexGdl *g, s32 tile, const TexTileState *s) {
    if (!texTrySetTileState(tile, s)) return;
    gdlPut(g, 0xF5000000u | (u32)s->fmt << 21 | (u32)s->depth << 19 | ((u32)s->line & 0x1FF) << 9 | ((u32)s->tmem & 0x1FF),
           (u32)tile << 24 | (u32)(s->cmt & 3) << 18 | (u32)(s->maskt & 0xF) << 14 | (u32)(s->shiftt & 0xF) << 10 |
               (u32)(s->cms & 3) << 8 | (u32)(s->masks & 0xF) << 4 | (u32)(s->shifts & 0xF));
}

// Loads c colours into the upper half of texture memory (word 0x100). They sit u units into the
// image, which has been set with a width of one texel, so column plus row gives the offset.
// Callers must have set that image first.
static void texPaletteSequence(TexGdl *g, s32 u, s32 c, u32 lutMode, s32 filtered) {
    const s32 k = 1024 - c;
    s32 S, T;
    // The last column, S + c - 1, must fit in ten bits, so a far palette is reached partly through
    // rows. With c = 16, k is 1008: u = 512 stays at column 512, row 0, while u = 1024 becomes
    // column 16, row 1008. T is in quarter texels, hence the factor 4.
    if (u - 1 > 2046 || k < u) {
        S = u - k;
        T = 4 * k;
    } else {
        S = u;
        T = 0;
    }
    // Tile 7 for the palette: line 1 in the expansion, 0 in texSelect.
    const TexTileState pal = {1, G_IM_FMT_RGBA, G_IM_SIZ_4b, filtered ? 1 : 0, 0x100, 0, 0, 0, 0, 0, 0};
    if (filtered) {
        texPutTile(g, 7, &pal);
    } else {
        gdlPut(g, 0xF5000100u, 0x07000000u);
    }
    gdlPut(g, 0xE6000000u, 0);
    gdlPut(g, 0xF0000000u | (u32)T | ((u32)S << 14 & 0xFFC000u), 0x07000000u | (u32)T | ((u32)(S + c - 1) << 14 & 0xFFC000u));
    gdlPut(g, 0xE7000000u, 0);
    if (filtered) {
        texSetLutMode(g, (s32)lutMode);
    } else {
        gdlPut(g, 0xBA000E02u, lutMode);
    }
}

// A tile size through the filter: half a texel in when the offset mode is 2
// and the levels were generated.
static void texPutTileSize(TexGdl *g, s32 tile, const tex *t, s32 level, s32 offsetMode) {
    // 2 quarter texels is the half-texel offset. Both corners move by it, so the tile keeps its
    // size.
    const s32 ul = offsetMode == 2 && !t->hasExplicitLods ? 2 : 0;
    const s32 lrs = ul + 4 * (texGetWidthAtLod(t, level) - 1), lrt = ul + 4 * (texGetHeightAtLod(t, level) - 1);
    if (!texTrySetTileSize(tile, ul, ul, lrs, lrt)) return;
    gdlPut(g, 0xF2000000u | (u32)ul << 12 | (u32)ul, (u32)tile << 24 | ((u32)lrs & 0xFFF) << 12 | ((u32)lrt & 0xFFF));
}

// ---- writers ----

typedef struct TexGdlState {
    TexGdl *g;
    s32 lastTexCmd; // index in the output, -1 before any
} TexGdlState;

// Puts the texture's highest level into bits 11 to 13 of the texture command: maxlod 5 gives 4.
// With create 0 the last command is patched in place, which is allowed only while no triangle has
// been drawn with it; otherwise a changed copy is appended.
static void texWriteTextureCmd(TexGdlState *st, const tex *t, s32 create) {
    const u32 level = t->maxlod ? (u32)(t->maxlod - 1) & 7 : 0;
    TexGdl *g = st->g;
    if (!create) {
        if (st->lastTexCmd >= 0) {
            Gfx *c = &g->base[st->lastTexCmd];
            c->w0 = (c->w0 & ~(7u << 11)) | level << 11;
        }
        return;
    }
    u32 w0 = 0xBB000001u | level << 11, w1 = 0xFFFFFFFFu;
    if (st->lastTexCmd >= 0) {
        const Gfx last = g->base[st->lastTexCmd];
        // Scale and other settings carry over from the previous texture command; only the level
        // field is replaced. If that changes nothing, no command is written.
        w0 = (last.w0 & ~(7u << 11)) | level << 11;
        w1 = last.w1;
        if (w0 == last.w0) return;
    }
    gdlPut(g, w0, w1);
    // After an overflow the last entry is some other command, so the index must not be moved to
    // it.
    if (!g->overflow) st->lastTexCmd = g->n - 1;
}

// Loads all levels as one block at address, in 64-bit words, and then the palette if the texture
// has one. The palette starts right after the levels, so length is also its offset. Tile 7 goes
// through the filter because texWriteTileLods may have used it for a level.
static void texWriteLoad(TexGdl *g, const tex *t, u32 address, u32 dxt) {
    s32 loadDepth, length;
    texGetDepthAndSize(t, &loadDepth, &length);
    gdlPut(g, 0xFD000000u | (u32)t->gbiformat << 21 | (u32)loadDepth << 19, (u32)(uintptr_t)t->data);
    const TexTileState load = {1, t->gbiformat, loadDepth, 0, (s32)(address & 0x1FF), 0, 0, 0, 0, 0, 0};
    texPutTile(g, 7, &load);
    gdlPut(g, 0xE6000000u, 0);
    const s32 n = length - 1 < 0 ? 0 : length - 1;
    gdlPut(g, 0xF3000000u, 0x07000000u | (u32)(n < TEX_LOAD_MAX ? n : TEX_LOAD_MAX) << 12 | (dxt & 0xFFF));
    gdlPut(g, 0xE7000000u, 0);
    if (t->gbiformat == G_IM_FMT_CI && t->lutmodeindex) {
        texPaletteSequence(g, length, t->unk0a + 1, (u32)t->lutmodeindex << 14, 1);
    }
}

static void texWriteLoadToTmemAddr(TexGdl *g, const tex *t, u32 address) { texWriteLoad(g, t, address, 0); }

static void texWriteLoadToTmemZero(TexGdl *g, const tex *t) {
    const s32 line = texGetLineSizeInBytes(t, 0);
    // The same row step as in texSelect, derived from words per row: 2048 / 8 = 256 for 32 texels
    // of 16 bits. A 32-bit row takes twice as many words in memory as line counts, hence 1024.
    const s32 dxt = texCeilDiv(t->depth == G_IM_SIZ_32b ? 1024 : 2048, line);
    texWriteLoad(g, t, 0, (u32)dxt);
}

static s32 texLevels(const tex *t) { return t->maxlod ? t->maxlod : 1; }

// Sets up tile 0 from the texture's row in g_Textures. Each of flag5 and flag6 lowers a wrap mask,
// so a width of 32 (mask 5) with flag5 at 1 repeats every 16 texels. flag4 whole lines plus flag3
// words give the start in texture memory. minLevel goes into the primitive colour command.
static void texWriteTileFromDefinition(TexGdl *g, const tex *t, s32 offsetMode, s32 sShift, s32 tShift, s32 minLevel) {
    gdlPut(g, 0xFA000000u | ((u32)minLevel & 0xFF) << 8, 0xFFFFFFFFu);
    texSetLutMode(g, (s32)((u32)t->lutmodeindex << 14));
    const image_entry *row = &g_Textures[t->texturenum];
    const s32 line = texGetLineSizeInBytes(t, 0);
    s32 masks = texDimensionToMask(t->width) - (s32)row->flag5, maskt = texDimensionToMask(t->height) - (s32)row->flag6;
    if (masks < 0) masks = 0;
    if (maskt < 0) maskt = 0;
    const TexTileState s = {1, t->gbiformat, t->depth, line, line * (s32)row->flag4 + (s32)row->flag3, 0, 0, masks,
                            maskt, sShift, tShift};
    texPutTile(g, 0, &s);
    texPutTileSize(g, 0, t, 0, offsetMode);
}

// Gives consecutive tiles to consecutive levels, with the level as the shift. address must be
// where level 0 was loaded, and it advances by each level's words in the order the block load
// stored them.
static void texWriteTileLods(TexGdl *g, const tex *t, s32 sMode, s32 tMode, s32 offsetMode, s32 baseTile, u32 address) {
    for (s32 l = 0; l < texLevels(t); l++) {
        const s32 tile = baseTile + l;
        if (tile >= TEX_TILES) break; // eight tiles: deeper levels have none
        texSetLutMode(g, (s32)((u32)t->lutmodeindex << 14));
        const s32 w = texGetWidthAtLod(t, l), h = texGetHeightAtLod(t, l);
        const s32 line = texGetLineSizeInBytes(t, l);
        const TexTileState s = {1, t->gbiformat, t->depth, line, (s32)(address & 0x1FF), texModeToGbiMode(sMode),
                                texModeToGbiMode(tMode), texDimensionToMask(w), texDimensionToMask(h), l, l};
        texPutTile(g, tile, &s);
        texPutTileSize(g, tile, t, l, offsetMode);
        address += (u32)(h * line);
    }
}

// Level 0 alone, at the start of texture memory and without shifts. The expansion also uses it to
// fill a second tile when the texture has just one level.
static void texWriteTile(TexGdl *g, const tex *t, s32 sMode, s32 tMode, s32 offsetMode, s32 tile) {
    texSetLutMode(g, (s32)((u32)t->lutmodeindex << 14));
    const TexTileState s = {1, t->gbiformat, t->depth, texGetLineSizeInBytes(t, 0), 0, texModeToGbiMode(sMode),
                            texModeToGbiMode(tMode), texDimensionToMask(t->width), texDimensionToMask(t->height), 0, 0};
    texPutTile(g, tile, &s);
    texPutTileSize(g, tile, t, 0, offsetMode);
}

// ---- the expansion ----

static void texPairCheck(const tex *t) {
    // A diagnostic, read from the environment once and then kept. It remembers the data address of
    // each texture number and prints when a later load yields another one; numbers beyond the
    // table's capacity are not tracked.
    static s32 on = -1;
    static struct {
        s32 num;
        const u8 *data;
        s32 w, h, fmt;
    } pairs[TEX_PAIR_MAX];
    static s32 count;
    if (on < 0) on = getenv("QV_TEXPAIR") != nullptr;
    if (!on) return;
    for (s32 i = 0; i < count; i++) {
        if (pairs[i].num != (s32)t->texturenum) continue;
        if (pairs[i].data != t->data) {
            printf("qv: TEXPAIR texnum %d CHANGED: %p (%dx%d fmt%d) -> %p (%dx%d fmt%d)\n", pairs[i].num,
                   (const void *)pairs[i].data, pairs[i].w, pairs[i].h, pairs[i].fmt, (const void *)t->data, t->width,
                   t->height, t->gbiformat);
            pairs[i] = {(s32)t->texturenum, t->data, t->width, t->height, t->gbiformat};
        }
        return;
    }
    if (count < TEX_PAIR_MAX) pairs[count++] = {(s32)t->texturenum, t->data, t->width, t->height, t->gbiformat};
}

// Turns one compact command into its full sequence, with the layout chosen by the low three bits.
// For example, 0xC0980002 is type 2 with sMode 2 (mirror), tMode 1 (clamp), offsetMode 2 and no
// shifts. Types above 4 produce nothing beyond the texture command.
static void texExpandCompact(TexGdlState *st, const Gfx *cmd, const tex *t, s32 newTexCmd, texpool *pool) {
    TexGdl *g = st->g;
    const u32 w0 = cmd->w0, w1 = cmd->w1;
    const s32 type = (s32)(w0 & 7);
    const s32 tShift = (s32)(w0 >> 10 & 0xF), sShift = (s32)(w0 >> 14 & 0xF);
    const s32 offsetMode = (s32)(w0 >> 18 & 3), tMode = (s32)(w0 >> 20 & 3), sMode = (s32)(w0 >> 22 & 3);
    const s32 minLevel = (s32)(w1 >> 24);
    texWriteTextureCmd(st, t, newTexCmd);
    const s32 oneLevel = texLevels(t) == 1;
    switch (type) {
    case 0:
        // Tile 0 shows the variant from g_Textures, and the levels follow from tile 1. Both read
        // the same loaded data.
        texWriteLoadToTmemAddr(g, t, 0);
        texWriteTileFromDefinition(g, t, offsetMode, sShift, tShift, minLevel);
        texWriteTileLods(g, t, sMode, tMode, offsetMode, 1, 0);
        if (oneLevel) texWriteTile(g, t, sMode, tMode, offsetMode, 2);
        break;
    case 1: {
        // Two textures: the second number's data goes to the start of texture memory for tile 0,
        // and the main texture is loaded behind it for the tiles from 1 on. When the second cannot
        // be found, no load or tile is written.
        const s32 second = (s32)(w1 >> 12 & 0xFFF);
        texLoadFromTextureNum(second, pool);
        const tex *t2 = texFindInPool(second, pool);
        if (!t2) break;
        texWriteLoadToTmemZero(g, t2);
        gdlPut(g, 0xE8000000u, 0);
        const u32 address = (u32)(t2->height * texGetLineSizeInBytes(t2, 0));
        texWriteLoadToTmemAddr(g, t, address);
        texWriteTileFromDefinition(g, t2, offsetMode, sShift, tShift, minLevel);
        texWriteTileLods(g, t, sMode, tMode, offsetMode, 1, address);
        if (oneLevel) texWriteTile(g, t, sMode, tMode, offsetMode, 2);
        break;
    }
    case 2:
        // The levels start at tile 0. A single level is repeated on tile 1, so that tile is
        // defined as well.
        texWriteLoadToTmemAddr(g, t, 0);
        texWriteTileLods(g, t, sMode, tMode, offsetMode, 0, 0);
        if (oneLevel) texWriteTile(g, t, sMode, tMode, offsetMode, 1);
        break;
    case 3:
        texWriteLoadToTmemZero(g, t);
        texWriteTile(g, t, sMode, tMode, offsetMode, 0);
        texWriteTile(g, t, sMode, tMode, offsetMode, 1);
        break;
    case 4:
        texWriteLoadToTmemZero(g, t);
        texWriteTile(g, t, sMode, tMode, offsetMode, 0);
        break;
    default: break;
    }
}

// Returns the bytes written, 0 for a source shorter than one command and -1 when dst is too small,
// in which case dst holds an incomplete list that must not be used. Source bytes after the last
// whole command are ignored, and a null pool means the global one.
s32 texLoadFromGdl(const Gfx *src, s32 srcBytes, Gfx *dst, s32 dstBytes, texpool *pool) {
    if (srcBytes < (s32)sizeof(Gfx)) return 0;
    if (!pool) pool = &g_PortGlobalTexPool;
    TexGdl g = {dst, dstBytes > 0 ? dstBytes / (s32)sizeof(Gfx) : 0, 0, 0};
    TexGdlState st = {&g, -1};
    texResetTileCache();
    s32 syncNeeded = 1, newTexCmd = 1, lightOpen = 0;
    s32 seen = 0, found = 0, missing = 0, firstMissing = -1;
    const s32 count = srcBytes / (s32)sizeof(Gfx);
    for (s32 i = 0; i < count && !g.overflow; i++) {
        const Gfx *c = &src[i];
        const u32 op = c->w0 >> 24;
        if (op != 0xC0) {
            gdlPut(&g, c->w0, c->w1);
            if (op == 0xE7) syncNeeded = 0;
            // Triangles make later changes need a pipe sync, and they fix the current texture
            // command: it can no longer be patched without altering what they drew with.
            if (op == 0xB1 || op == 0xBF) {
                syncNeeded = 1;
                newTexCmd = 1;
            } else if (op == 0xBB && !g.overflow) {
                // The source's own texture command becomes the one to patch, so a compact command
                // straight after it only corrects its level field.
                st.lastTexCmd = g.n - 1;
                newTexCmd = 0;
            }
            continue;
        }
        seen++;
        if (syncNeeded) gdlPut(&g, 0xE7000000u, 0);
        syncNeeded = 0;
        // A light fixture's range runs from the end of its texture's expansion to the next compact
        // command, even if that command's texture turns out to be missing.
        if (lightOpen) {
            lightFixtureEntryEnd(g.base + g.n);
            lightOpen = 0;
        }
        const s32 num = (s32)(c->w1 & 0xFFF);
        texLoadFromTextureNum(num, pool);
        const tex *t = texFindInPool(num, pool);
        // A missing texture is left out and the rest of the list is still copied. What follows
        // draws with the tiles already set.
        if (!t) {
            missing++;
            if (firstMissing < 0) firstMissing = num;
            continue;
        }
        found++;
        texPairCheck(t);
        texExpandCompact(&st, c, t, newTexCmd, pool);
        // The two water textures also call their animated list. That list sets tiles 0 and 1
        // itself, which the filter cannot see, so the cache is cleared afterwards.
        if (num == 1508 || num == 1511) {
            gdlPut(&g, 0x06000000u,
                   (u32)(uintptr_t)(num == 1508 ? MipMap2C_Something_Setup : MipMap2C_Something2_Setup));
            texResetTileCache();
        }
        if (check_if_imageID_is_light(num)) {
            g_LightDbgTexnum = num;
            lightFixtureEntryBegin(g.base + g.n);
            lightOpen = 1;
        }
        newTexCmd = 0;
    }
    if (seen) {
        const float v[5] = {(float)seen, (float)found, (float)missing, (float)firstMissing, (float)srcBytes};
        qv_dbg_vec("texgdl seen/found/miss/first/srcsz", v, 5);
    }
    // A list may end while a fixture is open; its range then closes at the end of the output.
    if (lightOpen) lightFixtureEntryEnd(g.base + g.n);
    if (g.overflow) {
        portConLogf("qv: textures: expanded display list does not fit its %d-byte buffer (%d-byte source) - "
                    "list dropped\n",
                    dstBytes, srcBytes);
        return -1;
    }
    return g.n * (s32)sizeof(Gfx);
}

// Swaps the bytes of every word while copying. Each command is read whole before its slot is
// written and the order is last to first, so dst may be src itself or overlap it at a higher
// address.
void texCopyGdls(const Gfx *src, Gfx *dst, s32 bytes) {
    for (s32 i = bytes / (s32)sizeof(Gfx) - 1; i >= 0; i--) {
        const Gfx c = src[i];
        dst[i].w0 = __builtin_bswap32(c.w0);
        dst[i].w1 = __builtin_bswap32(c.w1);
    }
}

// ---- water ----

Gfx MipMap2C_Something_Setup[WATER_LIST_CMDS] = {
    {0xF5800800u, 0x00018060u}, {0xF5800800u, 0x01018060u}, {0xF2002002u, 0x00000000u}, {0xF2002002u, 0x01000000u},
    {0xFA00000Fu, 0xFFFFFFFFu}, {0xBA001102u, 0x00000000u}, {0xBA000C02u, 0x00002000u}, {0xFC272C04u, 0x1F1093FFu},
    {0xB900031Du, 0x0C192078u}, {0xBA001001u, 0x00000000u}, {0xBA001402u, 0x00100000u}, {0xB7000000u, 0x00002000u},
    {0xB8000000u, 0x00000000u},
};
// Positions matter here and in the list above: waterTexScrollTick rewrites commands 2, 3 and 4,
// and waterSetup copies 5 to 11. The last command ends the list, so a called list returns to its
// caller.
Gfx MipMap2C_Something2_Setup[WATER_LIST_CMDS] = {
    {0xF5480400u, 0x00014050u}, {0xF5480400u, 0x01014050u}, {0xF2002002u, 0x00000000u}, {0xF2002002u, 0x01000000u},
    {0xFA00000Fu, 0xFFFFFFFFu}, {0xBA001102u, 0x00000000u}, {0xBA000C02u, 0x00002000u}, {0xFC272C04u, 0x1F1093FFu},
    {0xB900031Du, 0x0C192078u}, {0xBA001001u, 0x00000000u}, {0xBA001402u, 0x00100000u}, {0xB7000000u, 0x00002000u},
    {0xB8000000u, 0x00000000u},
};

f32 g_WaterScrollA, g_WaterScrollB, g_WaterWaveAngle;
f32 g_SkyCloudOffset;

// In quarter texels, so 64 texels. The tiles of the two lists repeat after 64 and 32 texels, so
// the wrap causes no visible jump.
#define WATER_WRAP 256.0f
#define WATER_TURN 6.28318f

// Resets the positions only; the two lists keep their last words until the next tick.
void texScrollReset(void) {
    g_WaterScrollA = 0.0f;
    g_WaterScrollB = 0.0f;
    g_WaterWaveAngle = 0.0f;
}

// Corrects by one range at most, which is enough for steps smaller than the range: 255.9 + 0.25 =
// 256.15 becomes 0.15.
static f32 waterWrap(f32 v, f32 range) {
    if (v >= range) return v - range;
    if (v < 0.0f) return v + range;
    return v;
}

// Swings between 1 and 255 around 128, which is the value at angle 0, so the blend always fits its
// byte.
static u32 waterBlend(void) { return (u32)(s32)(127.0f * sinf(g_WaterWaveAngle) + 128.0f) & 0xFF; }

// Moves the water by the elapsed clock ticks. It patches only the first word of each command, as
// the lists are called by address and must stay where they are.
void waterTexScrollTick(void) {
    const f32 dt = (f32)g_ClockTimer;
    g_WaterScrollA = waterWrap(g_WaterScrollA + 0.25f * dt, WATER_WRAP);
    g_WaterScrollB = waterWrap(g_WaterScrollB + 0.1f * dt, WATER_WRAP);
    g_WaterWaveAngle = waterWrap(g_WaterWaveAngle + 0.04f * dt, WATER_TURN);
    const s32 a = (s32)g_WaterScrollA, b = (s32)g_WaterScrollB;
    const u32 blend = waterBlend();
    for (Gfx *list : {MipMap2C_Something_Setup, MipMap2C_Something2_Setup}) {
        list[2].w0 = 0xF2000000u | ((u32)a & 0xFFF) << 12 | ((u32)b & 0xFFF);
        // The second tile is offset by 90 and 150 so that the two layers do not coincide. The mask
        // wraps the sum at 256: a = 200 gives 290, which becomes 34.
        list[3].w0 = 0xF2000000u | ((u32)(a + 90) & 0xFF) << 12 | ((u32)(b + 150) & 0xFF);
        list[4].w0 = (list[4].w0 & ~0xFFu) | blend;
    }
}

// With call set this writes one command, which follows the shared list as it scrolls. Otherwise it
// writes twelve commands inline, with fixed tile offsets (0x5A and 0x96 are the same 90 and 150)
// and the blend of this moment; the end command is left out so that the caller's list continues.
static Gfx *waterSetup(Gfx *gdl, s32 call, const Gfx *list, u32 tileW0) {
    if (call) {
        gdl->w0 = 0x06000000u;
        gdl->w1 = (u32)(uintptr_t)list;
        return gdl + 1;
    }
    *gdl++ = {tileW0, 0x00014050u};
    *gdl++ = {tileW0, 0x01014050u};
    *gdl++ = {0xF2000000u, 0x00000000u};
    *gdl++ = {0xF205A096u, 0x01000000u};
    *gdl++ = {0xFA000000u | waterBlend(), 0xFFFFFFFFu};
    for (s32 i = 5; i <= 11; i++) *gdl++ = list[i];
    return gdl;
}

Gfx *waterTexSetupDL(Gfx *gdl, s32 call) { return waterSetup(gdl, call, MipMap2C_Something_Setup, 0xF5100800u); }
Gfx *waterTexSetupDL2(Gfx *gdl, s32 call) { return waterSetup(gdl, call, MipMap2C_Something2_Setup, 0xF5480400u); }

// ---- surface sounds ----

static const s16 kSfxStone[] = {208, 209}, kSfxWood[] = {75, 217}, kSfxMetal[] = {72, 240, 239}, kSfxGlass[] = {70},
                 kSfxWater[] = {76}, kSfxSnow[] = {74}, kSfxDirt[] = {220, 185}, kSfxMud[] = {231, 230, 224},
                 kSfxTile[] = {212}, kSfxMetalObj[] = {120, 221}, kSfxChr[] = {69};
static const s16 kKind7[] = {7}, kKind1[] = {1}, kKindGlass[] = {4, 5, 6}, kKind2[] = {2}, kKindMetalObj[] = {1, 7},
                 kKindGlassXlu[] = {17, 18, 19};

// The counts come from sizeof, so both arguments must be real arrays. Rows that lack one of the
// two are written out by hand with a null pointer and a count of 0.
#define IMGSND(s, k) {s, k, (s32)(sizeof s / sizeof s[0]), (s32)(sizeof k / sizeof k[0])}
// Indexed by hit type, in the same order as image_sound_names. The first row has no sounds and the
// water row no kinds, so the count must be checked before either pointer is used.
const image_sound g_HitTypeSounds[HIT_TYPE_COUNT] = {
    {nullptr, kKind7, 0, 1},        IMGSND(kSfxStone, kKind1),   IMGSND(kSfxWood, kKind1),
    IMGSND(kSfxMetal, kKind7),      IMGSND(kSfxGlass, kKindGlass), {kSfxWater, nullptr, 1, 0},
    IMGSND(kSfxSnow, kKind1),       IMGSND(kSfxDirt, kKind2),    IMGSND(kSfxMud, kKind2),
    IMGSND(kSfxTile, kKind1),       IMGSND(kSfxMetalObj, kKindMetalObj), IMGSND(kSfxChr, kKind2),
    IMGSND(kSfxGlass, kKindGlassXlu),
};

const char *const image_sound_names[HIT_TYPE_COUNT] = {
    "HIT_DEFAULT", "HIT_STONE", "HIT_WOOD", "HIT_METAL", "HIT_GLASS",    "HIT_WATER",     "HIT_SNOW",
    "HIT_DIRT",    "HIT_MUD",   "HIT_TILE", "HIT_METALOBJ", "HIT_CHR", "HIT_GLASS_XLU",
};
