// The texture loader: the texture table's offsets, the per-stage pools, the
// decode of one texture on first use, the per-stage reset of the static
// texture words and the dump switch.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "deb.h"
#include "game/files/rom.h"
#include "game/model/image_internal.h"
#include "game/model/model.h"
#include "game/model/modelfile.h"
#include "game/model/modeltypes.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_gfx_game.h"
#include "port_hwload.h"
#include "port_hwpace.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_texpack.h"
#include "romdata.h"
#include "token.h"

image_entry g_Textures[IMAGE_ENTRY_ROWS];
texpool g_PortGlobalTexPool;
s32 g_TexNumToLoad;

// Offsets live in 24 bits.
#define IMAGE_OFFSET_LIMIT 0xFFFFFFu
// The main pool is twice this many bytes (or twice the "-mt" token in KiB).
#define TEX_POOL_BASE 450000u
// Pool-exhaustion lines printed in a run.
#define TEX_OOM_LINES 12
// The blank texture: room for the largest level a record can hold (8,192
// RGBA32 texels) and its generated levels, after the 8 bytes in front.
#define TEX_BLANK_BYTES (2u * 4u * TEX_MAX_TEXELS)
// The number in front of the blank texture: above every 12-bit record number.
#define TEX_BLANK_NUMBER 0xFFFFu
// Size of the global image table.
#define TEX_GLOBAL_IMAGE_TABLE_BYTES 5120u

static s32 sOomLines;
static s32 sFailLines;
static u8 *sBlank;

void image_entries_load(void) {
    u32 offset = 0;
    for (int i = 0; i < IMAGE_ENTRY_ROWS; i++) {
        u32 size = g_Textures[i].dataoffset;
        if (offset > IMAGE_OFFSET_LIMIT) {
            portConLogf("qv: image: texture %d lies beyond the image bank's 24-bit offsets - later rows left as sizes\n", i);
            return;
        }
        g_Textures[i].dataoffset = offset;
        if (size == IMAGE_ENTRY_END) return;
        offset += size;
    }
}

s32 portTexRomBytes(s32 texturenum) {
    if (texturenum < 0 || texturenum > IMAGE_ENTRY_ROWS - 2) return 0;
    const s32 size = (s32)g_Textures[texturenum + 1].dataoffset - (s32)g_Textures[texturenum].dataoffset;
    return size >= 1 && size <= 65535 ? size : 0;
}

// ---- pools ----

texpool *texInitPool(texpool *pool, u8 *block, u32 len) {
    portTexCrosshairForget(block, block + len);
    // Data and records are read as words: both ends on 8-byte boundaries.
    u8 *start = (u8 *)(((uintptr_t)block + 7u) & ~(uintptr_t)7u);
    u8 *end = (u8 *)(((uintptr_t)block + len) & ~(uintptr_t)7u);
    if (!block || end < start) start = end = block;
    pool->start = pool->leftpos = start;
    pool->end = end;
    pool->rightpos = (tex *)end;
    return pool;
}

s32 texFreeBytesInBuffer(const texpool *pool) { return (s32)((u8 *)pool->rightpos - pool->leftpos); }

tex *texFindInPool(s32 texturenum, texpool *pool) {
    if (!pool) pool = &g_PortGlobalTexPool;
    for (tex *t = pool->rightpos; t && (u8 *)t < pool->end; t++) {
        if ((s32)t->texturenum == texturenum) return t;
    }
    return nullptr;
}

// A pool's data runs from start to leftpos in the order the records were
// placed, so the record holding an address is the one with the highest data
// address not above it.
static const tex *texHoldingIn(const texpool *pool, const u8 *a) {
    if (!pool->start || a < pool->start || a >= pool->leftpos) return nullptr;
    const tex *best = nullptr;
    for (const tex *t = pool->rightpos; t && (const u8 *)t < pool->end; t++) {
        if (t->data < pool->start || t->data >= pool->leftpos || t->data > a) continue;
        if (!best || t->data > best->data) best = t;
    }
    return best;
}

const tex *texRecordHolding(const void *addr, s32 *offset) {
    const u8 *a = (const u8 *)addr;
    if (!a) return nullptr;
    const texpool *pools[2] = {portModelTexPool(), &g_PortGlobalTexPool};
    for (const texpool *pool : pools) {
        if (const tex *t = texHoldingIn(pool, a)) {
            if (offset) *offset = (s32)(a - t->data);
            return t;
        }
    }
    return nullptr;
}

void set_mt_tex_alloc(void) {
    g_TexCacheCount = 0;
    u32 base = TEX_POOL_BASE;
    const char *mt = tokenFind(1, "-mt");
    if (mt) base = (u32)strtoul(mt, nullptr, 0) * 1024u;
    const u32 bytes = 2u * base;
    texInitPool(&g_PortGlobalTexPool, (u8 *)mempAllocBytesInBank(bytes, MEMPOOL_STAGE), bytes);
}

u8 *texBlankData(void) {
    if (!sBlank) {
        u8 *block = (u8 *)portAllocHigh(TEX_BLANK_BYTES + 8u);
        if (!block) return nullptr;
        memset(block, 0, TEX_BLANK_BYTES + 8u);
        block[0] = (u8)(TEX_BLANK_NUMBER & 0xFF);
        block[1] = (u8)(TEX_BLANK_NUMBER >> 8);
        sBlank = block + 8;
    }
    return sBlank;
}

// ---- dump switch ----

static s32 texDumpWanted(s32 texnum) {
    static s32 mode = -2; // -2 unread, -1 none, -3 all, else the number
    if (mode == -2) {
        const char *v = getenv("QV_TEXDUMP");
        mode = -1;
        if (v && strcmp(v, "a") == 0) {
            mode = -3;
        } else if (v && *v) {
            char *end = nullptr;
            const long n = strtol(v, &end, 10);
            if (end && *end == 0 && n >= 0) mode = (s32)n;
        }
    }
    return mode == -3 || (mode >= 0 && mode == texnum);
}

static void texDump(s32 texnum, const tex *t, const u8 *data, s32 bytes) {
    char name[32];
    snprintf(name, sizeof name, "tex_%d.bin", texnum);
    FILE *f = portRootFopen(name, "wb");
    if (f) {
        fwrite(data, 1, (size_t)bytes, f);
        fclose(f);
    }
    printf("qv: texdump: num=%d bytes=%d w=%d h=%d gbifmt=%d depth=%d lut=%d maxlod=%d explicit=%d ncol=%d data=%p\n",
           texnum, bytes, t->width, t->height, t->gbiformat, t->depth, t->lutmodeindex, t->maxlod,
           t->hasExplicitLods, t->unk0a + 1, (const void *)data);
    fflush(stdout);
}

// ---- loading ----

// A texture that cannot be placed: the word gets the blank texture, so no
// other texture's pixels are drawn in its place.
static void texPointAtBlank(u32 *word) { *word = (u32)(uintptr_t)texBlankData(); }

static void texFail(u32 *word, s32 texnum, const char *why) {
    if (sFailLines < TEX_OOM_LINES) {
        sFailLines++;
        portConLogf("qv: textures: texnum %d %s - drawn blank\n", texnum, why);
    }
    texPointAtBlank(word);
}

void texLoad(u32 *word, texpool *pool) {
    if (!pool) pool = &g_PortGlobalTexPool;
    const s32 texnum = (s32)(*word & 0xFFFF);
    g_TexNumToLoad = texnum;
    if (tex *found = texFindInPool(texnum, pool)) {
        *word = (u32)(uintptr_t)found->data;
        return;
    }
    const u64 t0 = portProfNow();
    if (texnum >= IMAGE_ENTRY_ROWS - 1) {
        texFail(word, texnum, "is outside the texture table");
        return;
    }
    if (!pool->start) {
        texFail(word, texnum, "has no texture pool to go into");
        return;
    }
    const u32 thisOfs = g_Textures[texnum].dataoffset, nextOfs = g_Textures[texnum + 1].dataoffset;
    const u32 size = nextOfs - thisOfs;
    {
        const float v[4] = {(float)texnum, (float)thisOfs, (float)nextOfs, (float)size};
        qv_dbg_vec("texload num/this/next/size", v, 4);
    }

    // The record, copied from the 8-byte boundary at or below it.
    uint32_t romSize = 0;
    const u8 *rom = romdataTablesImage(&romSize);
    const u8 *bank = port_imagesSegmentRomStart;
    if (!bank || !rom || nextOfs <= thisOfs) {
        texFail(word, texnum, "has no record in the image bank");
        return;
    }
    const u32 skew = thisOfs & 7;
    u32 copy = (size + 31u) & ~15u;
    if (copy > TEX_RECORD_BYTES) {
        texFail(word, texnum, "has a record larger than the copy buffer");
        return;
    }
    const u8 *from = bank + (thisOfs - skew);
    const u8 *romEnd = rom + romSize;
    if (from >= romEnd) {
        texFail(word, texnum, "lies past the end of the ROM image");
        return;
    }
    if ((u32)(romEnd - from) < copy) copy = (u32)(romEnd - from);
    u8 record[TEX_RECORD_BYTES];
    memcpy(record, from, copy);
    portHwNoteLoad(size, 1);
    if (skew >= copy) {
        texFail(word, texnum, "lies past the end of the ROM image");
        return;
    }
    const u8 *rec = record + skew;
    const u8 *recEnd = record + copy;
    const s32 header = rec[0];
    const s32 explicitLods = header >> 7 & 1, zlib = header >> 6 & 1, n = header & 0x3F;

    const s32 need = zlib ? TEX_FREE_MIN_ZLIB : TEX_FREE_MIN_OWN;
    if (texFreeBytesInBuffer(pool) < need) {
        if (sOomLines < TEX_OOM_LINES) {
            sOomLines++;
            printf("qv: TEXOOM: texnum %d cannot fit - pointing at pool start (pool %p, %d bytes free)\n", texnum,
                   (void *)pool->start, texFreeBytesInBuffer(pool));
            fflush(stdout);
        }
        // The line keeps its words; the word is given the blank texture, not
        // the pool's first texture.
        texPointAtBlank(word);
        return;
    }

    u8 *const numAt = pool->leftpos;
    tex *const t = pool->rightpos - 1;
    numAt[0] = (u8)(texnum & 0xFF);
    numAt[1] = (u8)(texnum >> 8);
    u8 *const data = numAt + 8;
    const u32 unk = t->unk00_0c;
    memset(t, 0, sizeof *t);
    t->texturenum = (u32)texnum & 0xFFF;
    t->unk00_0c = unk & 0xF;
    t->data = data;
    // Decoded bytes must stay below the new record.
    const u32 cap = (u32)((u8 *)t - data);
    const s32 bytes = zlib ? texInflateZlib(rec + 1, recEnd, data, cap, explicitLods, n, t)
                           : texInflateNonZlib(rec + 1, recEnd, data, cap, explicitLods, n, t);
    if (bytes <= 0) {
        texFail(word, texnum, "did not decode");
        return;
    }
    pool->leftpos = data;
    pool->rightpos = t;

    portHwTexDecoded(texnum, zlib, n, explicitLods);
    if (texDumpWanted(texnum)) texDump(texnum, t, data, bytes);
    portTexReplaceRom(t, data, bytes);
    portTexCrosshairLoaded(t, data, bytes);
    pool->leftpos = data + bytes;
    portHitchNote(2, portProfNow() - t0);
    *word = osVirtualToPhysical(data);
}

void texLoadFromTextureNum(s32 texturenum, texpool *pool) {
    u32 word = (u32)texturenum;
    texLoad(&word, pool);
}

void texLoadFromDisplayList(Gfx *list, texpool *pool) {
    for (Gfx *c = list; (c->w0 >> 24) != 0xB8; c++) {
        if ((c->w0 >> 24) == 0xFD && (c->w1 >> 16) == 0xABCD) texLoad(&c->w1, pool);
    }
}

#define TEX_MODEL_ROW_LOADED_ABOVE 3000

void texLoadFromModelFileHeader(ModelFileHeader *header, texpool *pool) {
    if (!header || !header->Textures) return;
    for (s32 i = 0; i < header->numtextures; i++) {
        ModelFileTextures *row = &header->Textures[i];
        if (row->TextureID <= TEX_MODEL_ROW_LOADED_ABOVE) texLoad(&row->TextureID, pool);
    }
}

// ---- per-stage reset ----

void texReset(void) {
    texStaticRestore();
    gfx_texture_cache_clear_c();
    u8 *block = (u8 *)mempAllocBytesInBank(TEX_GLOBAL_IMAGE_TABLE_BYTES + 4096u, MEMPOOL_STAGE);
    pGlobalimagetable = (u8 *)(((uintptr_t)block + 4095u) & ~(uintptr_t)4095u);
    globalbank_rdram_offset = 0;
    uint32_t segSize = 0;
    const u8 *seg = romdataSeg("Globalimagetable", &segSize);
    uint32_t romSize = 0;
    const u8 *rom = romdataTablesImage(&romSize);
    if (seg && rom) {
        // The table reaches past its segment's own length; the copy stays
        // inside the image.
        u32 bytes = TEX_GLOBAL_IMAGE_TABLE_BYTES;
        if ((u32)(rom + romSize - seg) < bytes) bytes = (u32)(rom + romSize - seg);
        romCopy(pGlobalimagetable, seg, bytes);
    }
    texStaticPointTables();
    for (s32 k = 0; k < IMG_GLOBAL_DL_COUNT; k++) texLoadFromDisplayList(g_ImgGlobalDls[k], nullptr);
    texLoad(&genericimage->texturenum, nullptr);
    for (s32 i = 0; i < 6; i++) texLoad(&explosion_smokeimages[i].texturenum, nullptr);
    for (s32 i = 0; i < 5; i++) texLoad(&scattered_explosions[i].texturenum, nullptr);
}

void imageNoop(void) {}

void texLogResetForTest(void) { sFailLines = sOomLines = 0; }

void portImageBankHoles(void (*hole)(void *address, u32 length)) {
    hole(&img_curdatatable, 4);
    hole((void *)&img_curpos, 4);
}
