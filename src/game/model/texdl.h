// Display-list texture commands: the commands that set up one image of an
// image table (texSelect), the expansion of the compact texture commands of
// ROM display lists (texLoadFromGdl), the animated water lists and the
// bullet-impact sounds per surface kind.
#pragma once

#include "game/model/image.h"

// Render kinds of texSelect and texSetRenderMode.
#define TEX_KIND_OPAQUE 0
#define TEX_KIND_TRANSLUCENT 2
#define TEX_KIND_EDGES 3
#define TEX_KIND_CLOUD 4

// Appends the commands for the entry (null: an untextured set-up); ul is
// the upper-left S and T in 10.2 fixed point.
void texSelect(Gfx **gdl, sImageTableEntry *entry, s32 kind, s32 depthMode, s32 ul);
void texSetRenderMode(Gfx **gdl, s32 kind, s32 cycles, s32 depthMode);

// Writes the expansion of a ROM display list of srcBytes into dst, which
// holds dstBytes, and returns the bytes written: 0 for a source under 8
// bytes, -1 (with a log line) when the expansion does not fit.
s32 texLoadFromGdl(const Gfx *src, s32 srcBytes, Gfx *dst, s32 dstBytes, texpool *pool);
// Copies bytes of commands last to first, swapping the bytes of every word.
void texCopyGdls(const Gfx *src, Gfx *dst, s32 bytes);

s32 texGetWidthAtLod(const tex *t, s32 level);
s32 texGetHeightAtLod(const tex *t, s32 level);
// Row length and level size in 64-bit words.
s32 texGetLineSizeInBytes(const tex *t, s32 level);
s32 texGetSizeInBytes(const tex *t, s32 level);
// Load depth, and load length in units of that depth.
void texGetDepthAndSize(const tex *t, s32 *depth, s32 *length);
// 0 below 2, else the bit length of size - 1, at most 8.
s32 texDimensionToMask(s32 size);
// Clears the tile filter of the expansion.
void texResetTileCache(void);

// The water lists of textures 1508 and 1511, patched every tick.
#define WATER_LIST_CMDS 13
extern Gfx MipMap2C_Something_Setup[WATER_LIST_CMDS];
extern Gfx MipMap2C_Something2_Setup[WATER_LIST_CMDS];
extern f32 g_WaterScrollA, g_WaterScrollB, g_WaterWaveAngle;
// The cloud and water planes' texture scroll (0 up to 4096), advanced by the
// sky's tick.
extern f32 g_SkyCloudOffset;
// Appends a call of the list (call set) or its commands inline.
Gfx *waterTexSetupDL(Gfx *gdl, s32 call);
Gfx *waterTexSetupDL2(Gfx *gdl, s32 call);

// Bullet-impact sounds and impact kinds per surface kind (HIT_TYPE).
enum HIT_TYPE {
    HIT_DEFAULT = 0,
    HIT_STONE,
    HIT_WOOD,
    HIT_METAL,
    HIT_GLASS,
    HIT_WATER,
    HIT_SNOW,
    HIT_DIRT,
    HIT_MUD,
    HIT_TILE,
    HIT_METALOBJ,
    HIT_CHR,
    HIT_GLASS_XLU,
    HIT_TYPE_COUNT,
};

typedef struct image_sound {
    const s16 *sfx;
    const s16 *thing2;
    s32 sfx_len;
    s32 thing2_len;
} image_sound;

extern const image_sound g_HitTypeSounds[HIT_TYPE_COUNT];
extern const char *const image_sound_names[HIT_TYPE_COUNT];
