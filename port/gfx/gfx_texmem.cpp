// Texture memory as the lists use it: tiles that view it, block and tile
// loads, palettes with their per-block hashes, and the search that finds,
// for a tile a draw samples, the main-memory bytes it shows.
#include "gfx/gfx_tex.h"
#include "game/model/image.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"

#include "pcsched.h"
#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps track of what the load commands placed at which 8-byte word of texture memory, mostly as
// pointers into main memory instead of copies. A load takes its source from rdp.texture_to_load
// and its place from the tile, so both must be set before it. Block loads also leave a record in
// qv_tmem_blocks, and gfx_tex_resolve searches those records to give a tile its address, line and
// size. Where several whole loads cover one tile, the bytes are gathered through the shadow memory
// into a composite buffer. Palette loads copy the entries and maintain the hashes from which the
// texture cache makes its keys.
QvTmemBlock qv_tmem_blocks[QV_TMEM_BLOCKS];
uint8_t qv_shadow_tmem[QV_TMEM_BYTES];
uint8_t qv_composite_buf[QV_TMEM_BYTES];
uint32_t qv_composite_hash;

const void *qv_dbg_import_addr;
int qv_dbg_import_fmt, qv_dbg_import_siz, qv_dbg_import_tile, qv_dbg_import_tmem;
uint32_t qv_dbg_import_palsum;

static bool sPaletteHashed; // the first palette load hashes every block

static const RawTexMetadata kUnscaled = {0, 0, 1.0f, 1.0f};

// Switches read once.
static struct {
    bool read;
    bool texlog;
    uint32_t texlogFrame;
    int compSwiz;
} sSw;

static void readSwitches(void) {
    if (sSw.read) return;
    sSw.read = true;
    const char *f = portEnvGet("QV_TEXLOGF");
    sSw.texlog = f && f[0];
    sSw.texlogFrame = sSw.texlog ? (uint32_t)strtoul(f, nullptr, 10) : 0;
    const char *c = portEnvGet("QV_COMPSWIZ");
    // 0 leaves composites as gathered, 1 swaps the halves of words on odd lines, another value
    // does so for odd words of texture memory.
    sSw.compSwiz = c ? atoi(c) : 0;
}

// Nothing else sets the scales: they start at 1.0 for the run.
static struct ScalesAtStart {
    ScalesAtStart() { rdp.texture_to_load.raw_tex_metadata = kUnscaled; }
} sScalesAtStart;

void gfx_texmem_reset_for_test(void) {
    memset(qv_tmem_blocks, 0, sizeof qv_tmem_blocks);
    memset(qv_shadow_tmem, 0, sizeof qv_shadow_tmem);
    memset(qv_composite_buf, 0, sizeof qv_composite_buf);
    qv_composite_hash = 0;
    // Makes the next palette load hash all sixteen blocks again.
    sPaletteHashed = false;
    sSw = {};
    rdp.texture_to_load.raw_tex_metadata = kUnscaled;
}

uint32_t qv_fnv1a(const uint8_t *p, size_t n) {
    uint32_t h = QV_FNV_BASIS;
    for (size_t i = 0; i < n; i++)
        h = qv_fnv_step(h, p[i]);
    return h;
}

bool gfx_texlog_active(void) {
    readSwitches();
    // True during the one frame named by the setting, so the log covers a single frame.
    return sSw.texlog && g_PortFramesPumped == sSw.texlogFrame;
}

// --- Tiles ----------------------------------------------------------------------------------

bool gfx_dp_set_tile(uint8_t fmt, uint8_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint8_t palette,
                     uint8_t cmt, uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts) {
    // The console has no 4- or 8-bit RGBA (such tiles are read as indices)
    // and no 32-bit IA.
    if (fmt == 0 && siz < 2) fmt = 2;
    // Stored as 8-bit intensity, the form the converters then see.
    if (fmt == 3 && siz == 3) fmt = 4, siz = 1;
    // A direction with neither a mask nor a wrap mode clamps.
    if (masks == 0 && cms == 0) cms = 2;
    if (maskt == 0 && cmt == 0) cmt = 2;
    TextureTile &t = rdp.texture_tile[tile & 7u];
    uint32_t lineBytes = line * 8u;
    // The comparison comes after the adjustments above, so a repeated command with the same raw
    // arguments still counts as unchanged. The result tells the caller whether the tile changed.
    if (t.fmt == fmt && t.siz == siz && t.line_size_bytes == lineBytes && t.tmem == tmem &&
        t.palette == palette && t.cmt == cmt && t.maskt == maskt && t.shiftt == shiftt && t.cms == cms &&
        t.masks == masks && t.shifts == shifts)
        return false;
    t.fmt = fmt;
    t.siz = siz;
    t.line_size_bytes = lineBytes;
    t.tmem = (uint16_t)tmem;
    t.palette = palette;
    t.cmt = cmt;
    t.maskt = maskt;
    t.shiftt = shiftt;
    t.cms = cms;
    t.masks = masks;
    t.shifts = shifts;
    return true;
}

// --- Palettes -------------------------------------------------------------------------------

static uint32_t paletteBlockHash(int b) {
    uint32_t h = QV_FNV_BASIS;
    for (int i = 0; i < 16; i++)
        h = qv_fnv_step(h, rdp.palette[b * 16 + i]);
    return h;
}

void gfx_dp_load_tlut(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    TextureTile &t = rdp.texture_tile[tile & 7u];
    // Both ends are included: uls 0 and lrs 15 make 16 entries.
    uint32_t count = lrs + 1u - uls;
    // A single row that starts at column 0 is read from the start of the image whatever its ult.
    // Otherwise the row offset applies and the rows multiply the count: lrs 15 with ult 0 and lrt
    // 1 gives 32 entries, read as one run.
    bool twoD = uls != 0 || ult != lrt;
    if (twoD) count *= lrt - ult + 1u;
    const uint8_t *src =
        rdp.texture_to_load.addr + ((rdp.texture_to_load.width + 1u) * (twoD ? ult : 0u) + uls) * 2u;
    t.uls = (uint16_t)uls;
    t.ult = (uint16_t)ult;
    t.lrs = (uint16_t)lrs;
    t.lrt = (uint16_t)lrt;
    if (rdp.texture_to_load.siz != 2) gfx_assert_line("rdp.texture_to_load.siz == 2", __LINE__);
    if (t.tmem < 256) {
        // Such a load would land before the palette: it is refused.
        gfx_assert_line("rdp.texture_tile[tile].tmem >= 256", __LINE__);
        return;
    }
    // The palette starts at word 256, one word per entry, so tmem 272 is entry 16, the start of
    // block 1.
    uint32_t palofs = t.tmem - 256u;
    if (palofs == 0) {
        rdp.palette_addrs[0] = src;
        // Set by loads at entry 0 alone. It limits how many entries the 8-bit palette hash covers.
        rdp.palette_count256 = count < 256 ? count : 256;
        if (count >= 256) rdp.palette_addrs[1] = src + 256;
    } else {
        rdp.palette_addrs[1] = src;
    }
    // Entries that would run past the palette's end are dropped.
    uint32_t copied = count;
    // With palofs 240 and 32 entries, 16 are copied.
    if (palofs + count > 256) {
        gfx_assert_line("palofs + count <= 256", __LINE__);
        copied = 256 - palofs;
    }
    // Without a source the old entries stay, while the hashes and flags below are still brought up
    // to date.
    if (src) memcpy(&rdp.palette[palofs], src, copied * 2u);

    // Until the first load the block hashes have not been computed, so all are done once;
    // afterwards the touched blocks suffice.
    if (!sPaletteHashed) {
        for (int b = 0; b < 16; b++)
            rdp.palette_block_hash[b] = paletteBlockHash(b);
        sPaletteHashed = true;
    } else if (count > 0) {
        // The last block is found from the last entry: palofs 16 with 16 entries gives 31 / 16 =
        // 1, so block 1 alone is hashed. The loop's limit of 16 covers counts that ran past the
        // end.
        uint32_t last = (palofs + count - 1u) / 16u;
        for (uint32_t b = palofs / 16u; b <= last && b < 16; b++)
            rdp.palette_block_hash[b] = paletteBlockHash((int)b);
    }
    // Built from the block hashes, so a change in one block reaches the sum without reading all
    // 256 entries again.
    uint32_t sum = QV_FNV_BASIS;
    for (int b = 0; b < 16; b++)
        sum = qv_fnv_step(sum, rdp.palette_block_hash[b]);
    rdp.palette_sum = sum;
    // The 8-bit palette hash is worked out again when a texture key next asks for it.
    rdp.palette_ci8_hash_ok = false;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    if (gfx_texlog_active())
        fprintf(stderr, "texlog: LOADTLUT tmem=%u base=%p count=%u palsum=%08x pal01=%04x,%04x\n", t.tmem,
                (const void *)src, count, rdp.palette_sum, rdp.palette[0], rdp.palette[1]);
}

// --- Block and tile loads ---------------------------------------------------------------------

// Copies a record's bytes into the shadow memory at its word.
static void toShadow(const uint8_t *addr, uint32_t tmem, uint32_t bytes, bool wholeWords) {
    // A word past the end of texture memory is ignored, and a run that starts inside is cut at the
    // end.
    if (!addr || tmem * 8u > QV_TMEM_BYTES - 1u) return;
    uint32_t room = QV_TMEM_BYTES - tmem * 8u;
    if (bytes > room) bytes = room;
    if (wholeWords) {
        if (bytes < 4) return;
        bytes &= ~3u;
    }
    memcpy(qv_shadow_tmem + tmem * 8u, addr, bytes);
}

// Returns an empty slot, else makes one by giving up a fragment, else -1 when the table is full of
// whole loads.
int qv_tmem_free_slot(void) {
    for (int i = 0; i < QV_TMEM_BLOCKS; i++)
        if (!qv_tmem_blocks[i].addr) return i;
    for (int i = 0; i < QV_TMEM_BLOCKS; i++) {
        QvTmemBlock &b = qv_tmem_blocks[i];
        if (!b.frag) continue;
        // The bytes move to the shadow memory before the record goes, so a later composite can
        // still see them there.
        toShadow(b.addr, b.tmem, b.words * 8u, false);
        b.addr = nullptr;
        return i;
    }
    return -1;
}

static bool sameLoad(const LoadedTexture &lt, const uint8_t *addr, uint32_t orig) {
    const RawTexMetadata &m = rdp.texture_to_load.raw_tex_metadata;
    // Compares the sizes too, because gfx_tex_resolve may have rewritten them for a tile at this
    // word since the load.
    return lt.addr == addr && lt.orig_size_bytes == orig && lt.full_size_bytes == orig &&
           lt.size_bytes == orig && lt.full_image_line_size_bytes == orig && lt.line_size_bytes == orig &&
           lt.tex_flags == rdp.texture_to_load.tex_flags && memcmp(&lt.raw_tex_metadata, &m, sizeof m) == 0;
}

// Cuts every record that overlaps [tmem, end): heads stay as fragments,
// tails become fragments of their own (or go into the shadow memory).
static void trimOverlaps(uint32_t tmem, uint32_t end) {
    for (int i = 0; i < QV_TMEM_BLOCKS; i++) {
        // A copy, because the slot may be shortened, emptied or handed out again below while its
        // old values are still needed.
        QvTmemBlock rec = qv_tmem_blocks[i];
        if (!rec.addr) continue;
        uint32_t start = rec.tmem, stop = (uint32_t)rec.tmem + rec.words;
        // Both ranges exclude their end, so records that merely touch the new load stay whole.
        if (stop <= tmem || start >= end) continue;
        if (start < tmem) {
            qv_tmem_blocks[i].frag = 1;
            qv_tmem_blocks[i].words = (uint16_t)(tmem - start);
        } else {
            qv_tmem_blocks[i].addr = nullptr;
        }
        if (stop <= end) continue;
        // For a record over words 0 to 100 and a load over 40 to 60, the head keeps 40 words and
        // the tail starts 60 * 8 = 480 bytes into the source, 40 words long.
        const uint8_t *tail = rec.addr + (end - start) * 8u;
        uint32_t tailWords = stop - end;
        // This may return the slot just emptied. A tail stored further on is met again by the
        // loop, but it starts at end and so no longer overlaps.
        int slot = qv_tmem_free_slot();
        if (slot >= 0) {
            qv_tmem_blocks[slot] = QvTmemBlock{tail, (uint16_t)end, (uint16_t)tailWords, 1};
        } else if (end < GFX_TMEM_WORDS) {
            toShadow(tail, end, tailWords * 8u, false);
        }
    }
}

void gfx_dp_load_block(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    const TextureTile &t = rdp.texture_tile[tile & 7u];
    const uint8_t *addr = rdp.texture_to_load.addr;
    if (gfx_texlog_active()) {
        int num = (uintptr_t)addr >= 9 ? *(const int16_t *)(addr - 8) : -1;
        fprintf(stderr, "texlog: LOADBLOCK tile=%u tmem=%u addr=%p lrs=%u dxt=%u texnum=%d\n", tile, t.tmem,
                (const void *)addr, lrs, dxt, num);
    }
    if (uls != 0) gfx_assert_line("uls == 0", __LINE__);
    if (ult != 0) gfx_assert_line("ult == 0", __LINE__);
    // Size codes 0 to 3 mean half, 1, 2 and 4 bytes per texel: lrs 1023 at code 2 is 1024 * 4 / 2
    // = 2048 bytes, or 256 words.
    uint32_t orig = ((lrs + 1u) << rdp.texture_to_load.siz) >> 1;
    uint32_t tmem = t.tmem % GFX_TMEM_WORDS;
    rdp.texture_to_load.tmem = (uint16_t)tmem;
    uint16_t words = (uint16_t)((orig + 7u) / 8u);
    if (words == 0) words = 1;

    LoadedTexture &lt = rdp.loaded_texture[tmem];
    // A repeated load is skipped only while its record is still whole; had another load cut into
    // it, the memory would no longer hold these bytes. Returning here leaves the textures_changed
    // flags alone and so spares a new import.
    if (sameLoad(lt, addr, orig)) {
        for (const QvTmemBlock &b : qv_tmem_blocks)
            if (b.addr == addr && !b.frag && b.tmem == tmem && b.words == words) return;
    }
    lt.addr = addr;
    lt.orig_size_bytes = lt.full_size_bytes = lt.size_bytes = orig;
    lt.full_image_line_size_bytes = lt.line_size_bytes = orig;
    lt.tex_flags = rdp.texture_to_load.tex_flags;
    lt.raw_tex_metadata = rdp.texture_to_load.raw_tex_metadata;

    // Trimming comes first because it can free the slot the new record needs.
    trimOverlaps(tmem, tmem + words);
    int slot = qv_tmem_free_slot();
    // When the table is full of whole loads, the record in slot 0 gives way.
    qv_tmem_blocks[slot >= 0 ? slot : 0] = QvTmemBlock{addr, (uint16_t)tmem, words, 0};
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
}

void gfx_dp_load_tile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    if (tile != 7) gfx_assert_line("tile == 7", __LINE__);
    TextureTile &t = rdp.texture_tile[tile & 7u];
    uint32_t siz = rdp.texture_to_load.siz;
    // Corners the wrong way round load nothing (the import then skips the tile).
    int32_t rows = lrt >= ult ? (int32_t)((lrt - ult) >> 2) + 1 : 0;
    // The corners carry two fraction bits and are inclusive: uls 0 and lrs 124 give 31 + 1 = 32
    // columns.
    uint32_t cols = lrs >= uls ? ((lrs - uls) >> 2) + 1u : 0u;
    uint32_t rowBytes = (cols << siz) >> 1;
    uint32_t size = (uint32_t)rows * rowBytes;
    uint32_t fullLine = ((rdp.texture_to_load.width + 1u) << siz) >> 1;
    // Byte offset of the upper left corner. In an 8-bit image 64 wide, uls 32 and ult 16 mean
    // column 8 of row 4: 8 + 4 * 64 = 264.
    uint32_t start = (((uls >> 2) << siz) >> 1) + (ult >> 2) * fullLine;
    uint32_t tmem = t.tmem % GFX_TMEM_WORDS;
    rdp.texture_to_load.tmem = (uint16_t)tmem;
    LoadedTexture &lt = rdp.loaded_texture[tmem];
    lt.addr = rdp.texture_to_load.addr ? rdp.texture_to_load.addr + start : nullptr;
    lt.orig_size_bytes = lt.size_bytes = size;
    lt.full_size_bytes = (uint32_t)rows * fullLine;
    // Differs from line_size_bytes when the tile is narrower than its image; ci8 uses this one as
    // its source stride.
    lt.full_image_line_size_bytes = fullLine;
    lt.line_size_bytes = rowBytes;
    lt.tex_flags = rdp.texture_to_load.tex_flags;
    lt.raw_tex_metadata = rdp.texture_to_load.raw_tex_metadata;
    t.uls = (uint16_t)uls;
    t.ult = (uint16_t)ult;
    t.lrs = (uint16_t)lrs;
    t.lrt = (uint16_t)lrt;
    t.width = (uint16_t)cols;
    // gfx_tex_resolve later multiplies this height by the tile's line to get a size.
    t.height = (uint16_t)rows;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
}

// --- Finding a tile's bytes -------------------------------------------------------------------

// Gathers every load into the shadow memory and copies the tile's bytes out
// of it, so a tile that straddles several loads sees them all.
static void buildComposite(uint32_t tmem, LoadedTexture &lt) {
    if (tmem * 8u >= QV_TMEM_BYTES) return;
    // Cut so that the copy stays inside texture memory.
    uint32_t n = lt.size_bytes < QV_TMEM_BYTES - tmem * 8u ? lt.size_bytes : QV_TMEM_BYTES - tmem * 8u;
    // Fragments take part as well. Words that no record covers keep what an earlier copy left in
    // the shadow memory.
    for (const QvTmemBlock &b : qv_tmem_blocks)
        if (b.addr) toShadow(b.addr, b.tmem, b.words * 8u, true);
    memcpy(qv_composite_buf, qv_shadow_tmem + tmem * 8u, n);
    uint32_t line = lt.line_size_bytes;
    if (sSw.compSwiz != 0 && line >= 8 && n >= 8) {
        for (uint32_t k = 0; k < n / 8u; k++) {
            bool odd = sSw.compSwiz == 1 ? ((8u * k / line) & 1u) : ((tmem + k) & 1u);
            if (!odd) continue;
            uint8_t *w = qv_composite_buf + 8u * k;
            uint8_t tmp[4];
            memcpy(tmp, w, 4);
            memmove(w, w + 4, 4);
            memcpy(w + 4, tmp, 4);
        }
    }
    // Taken after the swaps, so it describes the bytes that will be converted. The buffer is
    // overwritten by the next composite, which makes this hash the mark that separates them in the
    // cache.
    qv_composite_hash = qv_fnv1a(qv_composite_buf, n);
    lt.addr = qv_composite_buf;
    // The conversion reads no further than the gathered bytes.
    lt.orig_size_bytes = lt.full_size_bytes = lt.size_bytes = n;
}

void gfx_tex_resolve(int tile, bool *composite) {
    readSwitches();
    *composite = false;
    const TextureTile &t = rdp.texture_tile[tile & 7];
    uint32_t tmem = t.tmem % GFX_TMEM_WORDS;
    LoadedTexture &lt = rdp.loaded_texture[tmem];
    // With tex_lod on, tiles from the first index upwards count, or from the one after it when
    // tex_detail is set. These are worked out afresh at each call, even when a load left an
    // address at their word.
    bool mipTile =
        rdp.tex_lod && (uint32_t)tile >= (uint32_t)rdp.first_tile_index + (rdp.tex_detail ? 1u : 0u);
    if (lt.addr && !mipTile) return;

    int found = -1;
    for (int i = 0; i < QV_TMEM_BLOCKS; i++) {
        const QvTmemBlock &b = qv_tmem_blocks[i];
        // The tile's first word must lie inside a whole load; fragments do not qualify as the
        // base.
        if (b.addr && !b.frag && b.tmem <= tmem && tmem < (uint32_t)b.tmem + b.words) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        // Words to bytes: a tile 64 words into the record starts 512 bytes into the source.
        lt.addr = qv_tmem_blocks[found].addr + (tmem - qv_tmem_blocks[found].tmem) * 8u;
    } else {
        // Without a record the image last set for loading is the best remaining source; with
        // tex_lod on, the distance from that load's word is added.
        lt.addr = rdp.texture_to_load.addr;
        if (lt.addr && rdp.tex_lod && rdp.texture_to_load.tmem < tmem)
            lt.addr += (tmem - rdp.texture_to_load.tmem) * 8u;
    }
    // 32-bit texels take both halves of texture memory.
    uint32_t size = t.line_size_bytes * t.height;
    lt.line_size_bytes = lt.full_image_line_size_bytes = t.line_size_bytes;
    lt.size_bytes = lt.full_size_bytes = lt.orig_size_bytes = size * (t.siz == 3 ? 2u : 1u);
    if (!lt.addr) {
        gfx_assert_line("orig_addr", __LINE__);
        return;
    }
    if (found < 0) return;
    // Rounded up to whole words, so a partly used last word counts as covered.
    uint32_t end = tmem + (lt.size_bytes + 7u) / 8u;
    for (int i = 0; i < QV_TMEM_BLOCKS; i++) {
        const QvTmemBlock &b = qv_tmem_blocks[i];
        if (i == found || !b.addr || b.frag) continue;
        // Another whole load reaches into the tile's range, so one pointer cannot describe the
        // tile and the bytes must be gathered.
        if (b.tmem < end && tmem < (uint32_t)b.tmem + b.words) {
            buildComposite(tmem, lt);
            *composite = true;
            return;
        }
    }
}

// --- Texture records of the game's pools ------------------------------------------------------

QvTexRec qv_texrec_of(const void *addr) {
    s32 off = 0;
    const tex *t = texRecordHolding(addr, &off);
    // An address outside the records gives -1 in all eight fields, so qv_texnum_of answers -1 too.
    if (!t) return QvTexRec{-1, -1, -1, -1, -1, -1, -1, -1};
    return QvTexRec{(int)t->texturenum, t->width, t->height, t->maxlod, t->gbiformat, t->depth,
                    (int)t->lutmodeindex, off};
}

int qv_texnum_of(const void *addr) {
    return qv_texrec_of(addr).num;
}
