// The game's textures: the texture table, the compressed records of the
// image bank, the pixel formats they decode into, the per-stage texture
// pools and the per-stage reset of the static texture words.
#pragma once

#include "console/gbi.h"

#define IMAGE_ENTRY_ROWS 8192
// Size field of the row after the last texture.
#define IMAGE_ENTRY_END 0xFFFFu

// One texture: its surface kinds, where its compressed record lies in the
// image bank (first its size, then its offset once the table is loaded) and
// four parameters of its tile.
typedef struct image_entry {
    u32 hitSound : 4;
    u32 hitTexture : 4;
    u32 dataoffset : 24;
    u32 flag3 : 4;
    u32 flag4 : 4;
    u32 flag5 : 4;
    u32 flag6 : 4;
    u32 : 16;
} image_entry;

extern image_entry g_Textures[IMAGE_ENTRY_ROWS];

// A texture word still holds a texture number while it is at most this.
#define TEX_NUMBER_MAX_WORD 3000u

// ---- pixel formats --------------------------------------------------------------------

enum TexFormat {
    TEXFORMAT_RGBA32 = 0,
    TEXFORMAT_RGBA16 = 1,
    TEXFORMAT_RGB24 = 2,
    TEXFORMAT_RGB15 = 3,
    TEXFORMAT_IA16 = 4,
    TEXFORMAT_IA8 = 5,
    TEXFORMAT_IA4 = 6,
    TEXFORMAT_I8 = 7,
    TEXFORMAT_I4 = 8,
    TEXFORMAT_RGBA16_CI8 = 9,
    TEXFORMAT_RGBA16_CI4 = 10,
    TEXFORMAT_IA16_CI8 = 11,
    TEXFORMAT_IA16_CI4 = 12,
    TEXFORMAT_COUNT = 13,
};

extern const u32 g_TexFormatLutModes[TEXFORMAT_COUNT];
extern const u32 g_TexFormatDepths[TEXFORMAT_COUNT];
extern const u32 g_TexFormatGbiMappings[TEXFORMAT_COUNT];
extern const u32 g_TexFormatBitsPerPixel[TEXFORMAT_COUNT];
extern const u32 g_TexFormatChannelSizes[TEXFORMAT_COUNT];
extern const u32 g_TexFormatHas1BitAlpha[TEXFORMAT_COUNT];
extern const u32 g_TexFormatNumChannels[TEXFORMAT_COUNT];

// Bytes of one decoded row (command format, texel size, width): 32-bit rows
// of whole 4-texel groups, 16-bit likewise, 8-bit of whole 8-byte words,
// 4-bit of whole 16-texel groups.
s32 texRowStride(s32 gbiformat, s32 depth, s32 width);

// ---- decoded textures and pools -------------------------------------------------------

// One decoded texture, placed below its pool's rightpos.
typedef struct tex {
    u32 texturenum : 12;
    u32 unk00_0c : 4;
    u32 : 16;
    u8 *data;
    u8 width;
    u8 height;
    u8 unk0a; // palette colours minus one (DEFLATE family)
    u8 maxlod : 3;
    u8 gbiformat : 3;
    u8 depth : 2;
    u32 lutmodeindex : 2;
    u32 hasExplicitLods : 1;
    u32 unk0c_03 : 1;
    u32 : 4;
    u32 next : 24;
} tex;

// Data grows upward from start; records grow downward from end.
typedef struct texpool {
    u8 *start;
    u8 *end;
    u8 *leftpos;
    tex *rightpos;
} texpool;

// Sizes of levels 1 to 7 of a texture whose levels came from its record.
typedef struct texcacheitem {
    s16 texturenum;
    u8 widths[7];
    u8 heights[7];
} texcacheitem;

#define TEX_LOD_RING 150
#define TEX_LOD_PERSIST 512
extern texcacheitem g_TexCacheItems[TEX_LOD_RING];
extern s32 g_TexCacheCount;

// The stage's main pool (created by set_mt_tex_alloc).
extern texpool g_PortGlobalTexPool;
extern s32 g_TexNumToLoad;

// Makes an empty pool over the block.
texpool *texInitPool(texpool *pool, u8 *block, u32 len);
s32 texFreeBytesInBuffer(const texpool *pool);
// The texture's record in the pool (null = main pool), or null.
tex *texFindInPool(s32 texturenum, texpool *pool);
// The record whose decoded data holds addr, in the model pool or the stage's
// main pool, with addr's offset from the record's data; null when no pool
// holds it (static and blank textures, anything else).
const tex *texRecordHolding(const void *addr, s32 *offset);

// Finds or decodes the texture whose number is the word's low 16 bits and
// overwrites the word with its data address. A texture that cannot be
// placed (a full pool, a record that does not decode) gets the address of a
// blank texture whose number matches no record.
void texLoad(u32 *word, texpool *pool);
void texLoadFromTextureNum(s32 texturenum, texpool *pool);
// Loads every marked texture-image command (0xFD with 0xABCD in the upper
// half of w1) up to the end command, rewriting w1 with the data address.
void texLoadFromDisplayList(Gfx *list, texpool *pool);
// Loads every row of a model's texture table that holds a texture number
// (3,000 or less); a larger word is an embedded texture or already loaded.
void texLoadFromModelFileHeader(struct ModelFileHeader *header, texpool *pool);
// The blank texture's data (what failed loads point at).
u8 *texBlankData(void);

// Once at start-up: sizes become running offsets from the start of the
// image bank, up to the row whose size is IMAGE_ENTRY_END, which receives
// the total.
void image_entries_load(void);
// At each stage load: the LOD ring restarts and the main pool is taken from
// the stage bank (twice 450,000 bytes, or twice the "-mt" token in KiB).
void set_mt_tex_alloc(void);
// At each stage load: restores the static texture words, clears the
// renderer's texture cache, reloads the global image table and preloads the
// fixed images.
void texReset(void);
void imageNoop(void);
// Compressed size of texture n, or 0.
s32 portTexRomBytes(s32 texturenum);
// Level size (1-7) from the persistent LOD list; 0 when not listed.
s32 portTexLodLookup(s32 texturenum, s32 level, s32 height);
void portTexLodRemember(const texcacheitem *item);
// Reports the bit reader's two words, which snapshots skip.
void portImageBankHoles(void (*hole)(void *address, u32 length));

// ---- static texture words (image_static.cpp) ------------------------------------------

// One image of the game's own sprites and effects.
typedef struct sImageTableEntry {
    u32 texturenum; // a texture number until loaded, then the data address
    u8 width;
    u8 height;
    u8 level;
    u8 format; // command format
    u8 depth;  // texel size
    u8 flagsS;
    u8 flagsT;
    u8 pad;
} sImageTableEntry;

extern sImageTableEntry *genericimage;
extern sImageTableEntry *impactimages;
extern sImageTableEntry *explosion_smokeimages;
extern sImageTableEntry *scattered_explosions;
extern sImageTableEntry *flareimage1, *flareimage2, *flareimage3, *flareimage4, *flareimage5;
extern sImageTableEntry *ammoimages[14];
extern sImageTableEntry *crosshairimage;
extern sImageTableEntry *crosshairimage2;
extern sImageTableEntry *glassoverlayimages;
extern sImageTableEntry *monitorimages;
extern sImageTableEntry *skywaterimages;
extern sImageTableEntry *mainfolderimages;
extern sImageTableEntry *mpradarimage;
extern sImageTableEntry *mpcharselimages;
// The arena photos, by a multiplayer stage's `photo`.
#define MPSTAGESEL_IMAGE_COUNT 17
extern sImageTableEntry *mpstageselimages;

#define IMG_GLOBAL_DL_COUNT 17
extern Gfx *g_ImgGlobalDls[IMG_GLOBAL_DL_COUNT];
// The global image table copied from its ROM segment by texReset.
extern u8 *pGlobalimagetable;
extern u32 globalbank_rdram_offset;

// Restores the static texture words from the first call's snapshot (and
// takes the snapshot on the first call); 0 when the snapshot is missing.
s32 texStaticRestore(void);
// Points the image-table globals at their tables.
void texStaticPointTables(void);

// ---- scrolling textures (texdl.cpp) ----------------------------------------------------

void texScrollReset(void);
// Scrolls the water textures once per tick.
void waterTexScrollTick(void);
