// Texture packs: a BMP picture named after a texture number, in
// Data/Textures/Base or Data/Textures/Options, replaces the decoded ROM
// texture right after it is decoded, resampled to every level and encoded in
// the texture's own format so the pool layout stays byte for byte. Pictures
// are files players download: every header field is checked against the
// file before a pixel is read, and a file outside its pack folder is skipped.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "gfx/gfx_pc.h"
#include "port_console.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_texpack.h"
#include "textures/textures_internal.h"

// One BMP reader serves both numbered and named textures. portTexReplaceRom takes freshly decoded
// data, encodes the picture found in either folder, keeps the results and the original bytes in
// the registry, and copies the choice for the current context into the pool. portTexContextSet
// later swaps pool copies from those stored bytes without reading files. portTexExternal instead
// builds a texture of its own from a named picture, with an image table entry pointing at it.
// Failed lookups are remembered too, so a picture added after its lookup failed is not picked up
// until the state is reset.
#define TEXPACK_FILE_MAX 0x410000L
#define TEXPACK_SIDE_MAX 1024
#define TEXPACK_SIDE_SMALL 64
#define TEXPACK_REGISTRY_FIRST 128
#define TEXPACK_EXTERNAL_MAX 32
#define TEXPACK_NAME_MAX 15

static const char *const sCtxDir[2] = {"Data/Textures/Base", "Data/Textures/Options"};
static s32 sCtx;

// The buffers are each bytes long: orig is the decoded texture, enc[0] the Base picture and enc[1]
// the Options one, null where there is none. The registry owns them.
typedef struct portRomTex {
    s32 num;
    s32 bytes;
    u8 *orig;
    u8 *enc[2];
} portRomTex;

static portRomTex *sRom;
static s32 sRomCount, sRomCap;
static s32 sRomFullLogged;
// One bit per texture number, set once neither folder gave a usable picture.
static u8 sRomMiss[IMAGE_ENTRY_ROWS / 8];

// One picture cut into cols x rows tiles, where neighbours share overlap units. The numbers in
// nums run left to right, from the top row down.
typedef struct portTexGroup {
    const char *name;
    s32 cols, rows, tile, overlap;
    s32 nums[4];
} portTexGroup;

static const portTexGroup sGroups[1] = {{"jarnph", 2, 2, 65, 1, {2602, 2603, 2604, 2605}}};
// Set per folder when the group file does not exist, so its other tiles do not look for it again.
static s32 sGroupMiss[2][1];

typedef struct portExtTex {
    char name[16];
    s32 state; // 1 loaded, -1 failed
    u8 *blob;
    sImageTableEntry entry;
} portExtTex;

// A fixed array, so the entry pointers portTexExternal returns stay valid as more names are added.
static portExtTex sTex[TEXPACK_EXTERNAL_MAX];
static s32 sTexCount;
static s32 sDirsMade;

// ---- reading pictures ----

static u32 le32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
static u32 le16(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8; }

// On success *rgba is a malloc'd buffer, top row first, that the caller frees. On failure the
// outputs are left as they were.
s32 texReadBmpMemory(const char *path, const u8 *file, long size, s32 small, s32 *width, s32 *height, u8 **rgba) {
    // 54 bytes cover the file header and the smallest accepted info header, so the fixed fields
    // below can be read.
    if (size <= 53 || file[0] != 'B' || file[1] != 'M') {
        portConLogf("qv: textures: %s is not a BMP\n", path);
        return 0;
    }
    const u32 offset = le32(file + 10), hdr = le32(file + 14);
    const s32 w = (s32)le32(file + 18), h = (s32)le32(file + 22);
    const u32 bpp = le16(file + 28), comp = le32(file + 30);
    if (hdr < 40 || w == 0 || h == 0 || (bpp != 24 && bpp != 32) || (comp != 0 && comp != 3)) {
        portConLogf("qv: textures: %s: need an uncompressed 24- or 32-bit BMP (got %u bpp, compression %u)\n", path,
                    bpp, comp);
        return 0;
    }
    if (comp == 3) {
        // The three masks must describe the blue, green, red byte order that the copy loop
        // assumes.
        s32 ok = bpp == 32 && size > 65 && le32(file + 54) == 0x00FF0000u && le32(file + 58) == 0x0000FF00u &&
                 le32(file + 62) == 0x000000FFu;
        // The fourth mask exists only with a header of 56 bytes or more. Zero means no alpha is
        // declared; otherwise alpha must be the top byte.
        if (ok && hdr >= 56 && size >= 70) ok = le32(file + 66) == 0 || le32(file + 66) == 0xFF000000u;
        if (!ok) {
            portConLogf("qv: textures: %s: BI_BITFIELDS with non-standard masks - resave as plain 32-bit BGRA\n", path);
            return 0;
        }
    }
    // A width of 1 to the limit and a height of plus or minus 1 to the limit:
    // a negative width is no picture.
    const s32 limit = small ? TEXPACK_SIDE_SMALL : TEXPACK_SIDE_MAX;
    // Widened first, because negating the smallest 32-bit height would overflow.
    const s64 absH = h < 0 ? -(s64)h : (s64)h;
    if (w < 1 || w > limit || absH > limit) {
        portConLogf("qv: textures: %s is %dx%d - at most %dx%d\n", path, w, h, limit, limit);
        return 0;
    }
    // The pixels follow the file header (14 bytes) and the info header.
    if ((u64)offset < 14u + (u64)hdr) {
        portConLogf("qv: textures: %s: pixel data at %u starts inside the %llu-byte header\n", path, offset,
                    (unsigned long long)(14u + (u64)hdr));
        return 0;
    }
    const u32 px = bpp / 8;
    // BMP rows are padded to four bytes: a 24-bit row of 5 pixels has 15 bytes of colour and takes
    // 16.
    const u64 rowBytes = ((u64)px * (u64)w + 3u) & ~(u64)3u;
    // Summed in 64 bits so that a huge offset cannot wrap around and pass. Both sides are already
    // limited here.
    if ((u64)offset + rowBytes * (u64)absH > (u64)size) {
        portConLogf("qv: textures: %s is truncated\n", path);
        return 0;
    }
    u8 *out = (u8 *)malloc((size_t)w * (size_t)absH * 4u);
    if (!out) return 0;
    s32 anyAlpha = 0;
    for (s64 y = 0; y < absH; y++) {
        // Bottom-up files store the top row last.
        const s64 srcRow = h > 0 ? absH - 1 - y : y;
        const u8 *src = file + offset + (u64)srcRow * rowBytes;
        u8 *dst = out + (size_t)y * (size_t)w * 4u;
        for (s32 x = 0; x < w; x++, src += px, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = px == 4 ? src[3] : 255;
            anyAlpha |= dst[3] != 0;
        }
    }
    // Many 32-bit files leave the fourth byte zero. Taken as alpha it would make the whole picture
    // invisible, so all zero is read as opaque.
    if (px == 4 && !anyAlpha) {
        for (size_t i = 3; i < (size_t)w * (size_t)absH * 4u; i += 4) out[i] = 255;
    }
    *width = w;
    *height = (s32)absH;
    *rgba = out;
    return 1;
}

// 1 when the path lies inside the folder once links are resolved.
static s32 texPathInside(const char *path, const char *folder) {
    char real[PATH_MAX], realDir[PATH_MAX];
    if (!realpath(path, real) || !realpath(folder, realDir)) return 0;
    const size_t n = strlen(realDir);
    // The slash test keeps a sibling such as BaseOld from passing as inside Base.
    return strncmp(real, realDir, n) == 0 && real[n] == '/';
}

// -1 when there is no such file, 0 when it is refused, 1 with a picture.
static s32 texReadBmp(const char *folder, const char *name, s32 small, s32 *width, s32 *height, u8 **rgba) {
    char dir[PORT_PATH_MAX], path[PORT_PATH_MAX + 64];
    snprintf(dir, sizeof dir, "%s", portRootPath(folder));
    snprintf(path, sizeof path, "%s/%s.bmp", dir, name);
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    // stat follows links, so a link to a regular file elsewhere gets this far and is turned away
    // by the resolved path.
    if (!S_ISREG(st.st_mode) || !texPathInside(path, dir)) {
        portConLogf("qv: textures: %s is not a picture file inside %s - skipped\n", path, folder);
        return 0;
    }
    FILE *f = fopen(path, "rb");
    // A file that cannot be opened counts as absent, which lets texPackPicture go on to the group
    // picture.
    if (!f) return -1;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 1 || size > TEXPACK_FILE_MAX) {
        portConLogf("qv: textures: %s: bad size %ld (max %ld)\n", path, size, TEXPACK_FILE_MAX);
        fclose(f);
        return 0;
    }
    u8 *file = (u8 *)malloc((size_t)size);
    if (!file) {
        fclose(f);
        return 0;
    }
    rewind(f);
    const size_t got = fread(file, 1, (size_t)size, f);
    fclose(f);
    // The count actually read is passed on, so a short read is judged by the bytes that arrived.
    const s32 ok = texReadBmpMemory(path, file, (long)got, small, width, height, rgba);
    free(file);
    return ok;
}

s32 texReadBmpFile(const char *folder, const char *name, s32 small, s32 *width, s32 *height, u8 **rgba) {
    return texReadBmp(folder, name, small, width, height, rgba) == 1;
}

// mkdir makes one level only, so parents have to be created first. A path that already exists is
// left alone.
void texEnsureDir(const char *dir) {
    const char *path = portRootPath(dir);
    struct stat st;
    if (stat(path, &st) == 0) return;
    if (mkdir(path, 0755) == 0) portConLogf("qv: textures: created %s\n", dir);
}

// ---- encoding ----

static u32 texLuma(u32 r, u32 g, u32 b) { return (77 * r + 151 * g + 28 * b) >> 8; }

// Returns the index with the smallest squared distance, the lower index on a tie. With ia set an
// entry is intensity and alpha bytes; otherwise it is 5-5-5-1 colour.
static s32 texNearestPalette(const u16 *pal, s32 colours, s32 ia, const u8 *c) {
    s64 best = -1;
    s32 bestIdx = 0;
    const s32 L = (s32)texLuma(c[0], c[1], c[2]);
    for (s32 i = 0; i < colours; i++) {
        const u32 e = pal[i];
        s64 d;
        if (ia) {
            const s64 di = (s64)(e >> 8) - L, da = (s64)(e & 0xFF) - c[3];
            d = di * di + da * da;
        } else {
            const s64 dr = 8 * (s64)(e >> 11 & 31) - c[0], dg = 8 * (s64)(e >> 6 & 31) - c[1],
                      db = 8 * (s64)(e >> 1 & 31) - c[2];
            const s64 da = 255 * ((s64)(e & 1) - (c[3] >> 7));
            // A wrong alpha bit costs 4 * 255 * 255 = 260100, more than the largest colour
            // distance of 3 * 255 * 255 = 195075. Visibility therefore always wins over colour.
            d = dr * dr + dg * dg + db * db + 4 * da * da;
        }
        if (best < 0 || d < best) {
            best = d;
            bestIdx = i;
        }
    }
    return bestIdx;
}

// Area average of the picture over output texel (x, y) of a w x h level.
static void texAreaAverage(const u8 *rgba, s32 W, s32 H, s32 w, s32 h, s32 x, s32 y, u8 *out) {
    // Gives the source range [a, b) for one output texel. From 5 to 2 texels the ranges are 0-2
    // and 2-5; from 2 to 4, texel 0 would be empty and is widened to one source texel.
    auto span = [](s32 i, s32 from, s32 to, s32 *a, s32 *b) {
        *a = (s32)((s64)i * from / to);
        s32 e = (s32)((s64)(i + 1) * from / to);
        if (e < *a + 1) e = *a + 1;
        if (e > from) e = from;
        *b = e;
    };
    s32 x0, x1, y0, y1;
    span(x, W, w, &x0, &x1);
    span(y, H, h, &y0, &y1);
    u64 sum[4] = {0, 0, 0, 0}, n = 0;
    for (s32 yy = y0; yy < y1; yy++) {
        for (s32 xx = x0; xx < x1; xx++) {
            const u8 *p = rgba + ((size_t)yy * (size_t)W + (size_t)xx) * 4u;
            for (s32 k = 0; k < 4; k++) sum[k] += p[k];
            n++;
        }
    }
    for (s32 k = 0; k < 4; k++) out[k] = n ? (u8)(sum[k] / n) : 0;
}

// Even texels take the high half of the byte and odd ones the low half; the other half is kept.
static void texPutNibble(u8 *row, s32 x, u32 v) {
    if (x & 1) {
        row[x >> 1] = (u8)((row[x >> 1] & 0xF0) | (v & 0xF));
    } else {
        row[x >> 1] = (u8)((row[x >> 1] & 0x0F) | (v & 0xF) << 4);
    }
}

// data must hold the decoded texture on entry, because a palette is read from it, and rgba must be
// bottom row first. A return of 0 comes before anything is written.
s32 texRomEncode(const tex *t, u8 *data, s32 bytes, const u8 *rgba, s32 width, s32 height) {
    const s32 num = (s32)t->texturenum;
    const s32 fmt = t->gbiformat, depth = t->depth;
    const s32 levels = t->maxlod ? t->maxlod : 1;
    const s32 palette = fmt == G_IM_FMT_CI;
    const s32 colours = palette ? t->unk0a + 1 : 0;
    s32 lw[8], lh[8];
    u32 ofs[8], total = 0;
    for (s32 i = 0; i < levels; i++) {
        if (i == 0) {
            lw[0] = t->width;
            lh[0] = t->height;
        } else if (t->hasExplicitLods) {
            lw[i] = portTexLodLookup(num, i, 0);
            lh[i] = portTexLodLookup(num, i, 1);
        } else {
            // Without explicit sizes each level is half the last, rounded up: 65, 33, 17.
            lw[i] = (lw[i - 1] + 1) / 2;
            lh[i] = (lh[i - 1] + 1) / 2;
        }
        if (lw[i] <= 0 || lh[i] <= 0) {
            portConLogf("qv: textures: t%05d: level %d size unknown, not replaced\n", num, i);
            return 0;
        }
        ofs[i] = total;
        total += (u32)texRowStride(fmt, depth, lw[i]) * (u32)lh[i];
    }
    // The palette follows the last level and the whole is rounded up to 8 bytes: 100 bytes of
    // levels and 16 colours make 132, then 136. A mismatch means the offsets above are wrong for
    // this data, so it is checked before writing.
    const u32 layout = (total + 2u * (u32)colours + 7u) & ~7u;
    if ((s64)layout != (s64)bytes) {
        portConLogf("qv: textures: t%05d: pool layout %d bytes but inflater wrote %d (fmt %d depth %d %dx%d lods %d "
                    "ncol %d) - not replaced\n",
                    num, (s32)layout, bytes, fmt, depth, lw[0], lh[0], levels, colours);
        return 0;
    }
    u16 pal[256] = {0};
    // Only the level bytes are rewritten below. The palette stays in place and the picture is
    // fitted to its colours.
    if (palette) memcpy(pal, data + total, 2u * (u32)colours);
    const s32 ia = t->lutmodeindex == 3;
    for (s32 i = 0; i < levels; i++) {
        const s32 stride = texRowStride(fmt, depth, lw[i]);
        u8 *lvl = data + ofs[i];
        // Clears the padding at the end of each row, which the texel loop does not reach.
        memset(lvl, 0, (size_t)stride * (size_t)lh[i]);
        for (s32 y = 0; y < lh[i]; y++) {
            u8 *row = lvl + (size_t)y * (size_t)stride;
            for (s32 x = 0; x < lw[i]; x++) {
                u8 c[4];
                texAreaAverage(rgba, width, height, lw[i], lh[i], x, y, c);
                const u32 L = texLuma(c[0], c[1], c[2]);
                if (palette) {
                    const u32 idx = (u32)texNearestPalette(pal, colours, ia, c);
                    if (depth == G_IM_SIZ_4b) {
                        texPutNibble(row, x, idx);
                    } else {
                        row[x] = (u8)idx;
                    }
                } else if (depth == G_IM_SIZ_32b) {
                    ((u32 *)row)[x] = (u32)c[0] << 24 | (u32)c[1] << 16 | (u32)c[2] << 8 | c[3];
                } else if (depth == G_IM_SIZ_16b) {
                    ((u16 *)row)[x] = fmt == G_IM_FMT_IA
                                          ? (u16)(L << 8 | c[3])
                                          : (u16)((c[0] / 8u) << 11 | (c[1] / 8u) << 6 | (c[2] / 8u) << 1 | c[3] >> 7);
                } else if (depth == G_IM_SIZ_8b) {
                    row[x] = fmt == G_IM_FMT_IA ? (u8)((L & 0xF0) | c[3] >> 4) : (u8)L;
                } else {
                    // With luma 200 and alpha 255, IA packs 6 and the alpha bit into 13, while
                    // plain intensity stores 200 >> 4 = 12.
                    texPutNibble(row, x, fmt == G_IM_FMT_IA ? ((L >> 5) << 1 | c[3] >> 7) : L >> 4);
                }
            }
        }
    }
    portConLogf("qv: textures: t%05d.bmp %dx%d -> ROM texture %d (%dx%d, fmt %d depth %d, %d level%s%s)\n", num, width,
                height, num, lw[0], lh[0], fmt, depth, levels, levels != 1 ? "s" : "", palette ? ", palette kept" : "");
    return 1;
}

// ---- the registry ----

static portRomTex *texRegistryEntry(s32 num) {
    for (s32 i = 0; i < sRomCount; i++) {
        if (sRom[i].num == num) return &sRom[i];
    }
    if (sRomCount == sRomCap) {
        const s32 cap = sRomCap ? sRomCap * 2 : TEXPACK_REGISTRY_FIRST;
        // Growing may move the array, so an entry pointer does not outlive the next call that adds
        // a number. On failure the old array is kept.
        portRomTex *grown = (portRomTex *)realloc(sRom, sizeof(portRomTex) * (size_t)cap);
        if (!grown) return nullptr;
        sRom = grown;
        sRomCap = cap;
    }
    portRomTex *e = &sRom[sRomCount++];
    // Zeroed so that portTexReplaceRom can free the buffers of a new entry without a special case.
    memset(e, 0, sizeof *e);
    e->num = num;
    return e;
}

// The picture for texture num in one folder: its own file, or its tile of
// the group picture. Rows come back bottom first.
static s32 texPackPicture(s32 folder, s32 num, s32 *w, s32 *h, u8 **rgba) {
    char name[16];
    snprintf(name, sizeof name, "t%05d", num);
    const s32 own = texReadBmp(sCtxDir[folder], name, 0, w, h, rgba);
    s32 got = own == 1;
    // Only an absent file falls back to the group. A picture that was refused ends the search in
    // this folder.
    if (own < 0) {
        for (s32 g = 0; g < 1 && !got; g++) {
            const portTexGroup &grp = sGroups[g];
            s32 k = -1;
            for (s32 i = 0; i < grp.cols * grp.rows; i++) {
                if (grp.nums[i] == num) k = i;
            }
            if (k < 0 || sGroupMiss[folder][g]) continue;
            s32 W, H;
            u8 *pic = nullptr;
            const s32 r = texReadBmp(sCtxDir[folder], grp.name, 0, &W, &H, &pic);
            // Only absence is remembered; a refused group picture is read again for its next tile.
            if (r < 0) sGroupMiss[folder][g] = 1;
            if (r != 1) continue;
            // Two tiles of 65 sharing 1 unit span 129 units, and the picture may be any scale of
            // that. At a width of 258 the columns cover 0-130 and 128-258, both including the
            // shared strip.
            const s32 units = grp.cols * (grp.tile - grp.overlap) + grp.overlap; // 129
            const s32 c = k % grp.cols, rr = k / grp.cols;
            const s32 step = grp.tile - grp.overlap;
            const s32 x0 = (s32)((s64)step * c * W / units), x1 = (s32)(((s64)step * c * W + (s64)grp.tile * W) / units);
            const s32 y0 = (s32)((s64)step * rr * H / units), y1 = (s32)(((s64)step * rr * H + (s64)grp.tile * H) / units);
            const s32 tx1 = x1 < W ? x1 : W, ty1 = y1 < H ? y1 : H;
            if (tx1 > x0 && ty1 > y0) {
                const s32 tw = tx1 - x0, th = ty1 - y0;
                u8 *tile = (u8 *)malloc((size_t)tw * (size_t)th * 4u);
                if (tile) {
                    for (s32 y = 0; y < th; y++) {
                        memcpy(tile + (size_t)y * (size_t)tw * 4u, pic + ((size_t)(y0 + y) * (size_t)W + (size_t)x0) * 4u,
                               (size_t)tw * 4u);
                    }
                    *w = tw;
                    *h = th;
                    *rgba = tile;
                    got = 1;
                }
            }
            free(pic);
        }
    }
    if (!got) return 0;
    // Bottom row first, as the texture stores it.
    const size_t row = (size_t)*w * 4u;
    u8 *tmp = (u8 *)malloc(row);
    if (!tmp) {
        free(*rgba);
        return 0;
    }
    // Swaps rows from both ends towards the middle; the middle row of an odd height stays put.
    for (s32 y = 0; y < *h / 2; y++) {
        u8 *a = *rgba + (size_t)y * row, *b = *rgba + (size_t)(*h - 1 - y) * row;
        memcpy(tmp, a, row);
        memcpy(a, b, row);
        memcpy(b, tmp, row);
    }
    free(tmp);
    return 1;
}

// Options falls back to Base, and Base to the decoded original, so a picture present only in
// Options shows only there.
static const u8 *texPackChoice(const portRomTex *e) {
    if (sCtx == 1 && e->enc[1]) return e->enc[1];
    if (e->enc[0]) return e->enc[0];
    return e->orig;
}

s32 portTexReplaceRom(tex *t, u8 *data, s32 bytes) {
    if (!t || !data || bytes <= 0) return 0;
    const s32 num = (s32)t->texturenum;
    if (sRomMiss[num >> 3] & (1 << (num & 7))) return 0;
    portRomTex *e = texRegistryEntry(num);
    if (!e) {
        if (!sRomFullLogged) {
            sRomFullLogged = 1;
            portConLogf("qv: textures: registry full (%d), t%05d.bmp not applied\n", sRomCount, num);
        }
        return 0;
    }
    // A texture decoded again replaces its old entry, and its pictures are read anew. data must
    // therefore be the decoded bytes, not an earlier replacement.
    free(e->orig);
    e->orig = nullptr;
    s32 any = 0;
    for (s32 f = 0; f < 2; f++) {
        free(e->enc[f]);
        e->enc[f] = nullptr;
        s32 w, h;
        u8 *pic = nullptr;
        if (!texPackPicture(f, num, &w, &h, &pic)) continue;
        u8 *enc = (u8 *)malloc((size_t)bytes);
        if (enc) {
            // The encoder needs the decoded palette, so each buffer starts as a copy of the
            // texture.
            memcpy(enc, data, (size_t)bytes);
            if (texRomEncode(t, enc, bytes, pic, w, h)) {
                e->enc[f] = enc;
                any = 1;
            } else {
                free(enc);
            }
        }
        free(pic);
    }
    if (!any) {
        // The registry entry stays behind with a null orig, which portTexContextSet skips.
        sRomMiss[num >> 3] |= (u8)(1 << (num & 7));
        return 0;
    }
    // Saved before the replacement overwrites data, as it is the only source for going back to the
    // original.
    e->orig = (u8 *)malloc((size_t)bytes);
    if (e->orig) memcpy(e->orig, data, (size_t)bytes);
    e->bytes = bytes;
    const u8 *src = texPackChoice(e);
    if (src) memcpy(data, src, (size_t)bytes);
    // 1 means some picture is registered, even if the current context still shows the original.
    return 1;
}

void portTexContextSet(s32 options) {
    options = options ? 1 : 0;
    if (options == sCtx) return;
    sCtx = options;
    s32 swapped = 0;
    // The same texture can sit in both pools, so each copy is swapped on its own.
    texpool *pools[2] = {&g_PortGlobalTexPool, portModelTexPool()};
    for (s32 i = 0; i < sRomCount; i++) {
        const portRomTex *e = &sRom[i];
        if (!e->orig) continue;
        for (texpool *pool : pools) {
            if (!pool || !pool->start) continue;
            tex *t = texFindInPool(e->num, pool);
            if (!t || !t->data) continue;
            memcpy(t->data, texPackChoice(e), (size_t)e->bytes);
            swapped++;
            // The copy above wrote untinted bytes over the tinted crosshair. Recapturing takes
            // them as the new untinted copy and applies the colour again.
            if (texCrosshairIsNumber(e->num)) portTexCrosshairRefresh(1);
        }
    }
    if (swapped) {
        gfx_texture_cache_clear_c();
        portConLogf("qv: textures: %s context - %d texture%s swapped\n", sCtx ? "options" : "base", swapped,
                    swapped == 1 ? "" : "s");
    }
}

// ---- named pictures ----

static s32 texNameOk(const char *name) {
    const size_t n = strlen(name);
    // 15 characters and the terminator fill the name field exactly, so stored names are not cut
    // short and compare reliably.
    if (n < 1 || n > TEXPACK_NAME_MAX) return 0;
    for (size_t i = 0; i < n; i++) {
        const char c = name[i];
        // Dots and slashes are excluded, so a name cannot lead to another folder.
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
            return 0;
        }
    }
    return 1;
}

sImageTableEntry *portTexExternal(const char *name) {
    if (!name || !texNameOk(name)) return nullptr;
    if (!sDirsMade) {
        sDirsMade = 1;
        texEnsureDir("Data/Textures");
        texEnsureDir(sCtxDir[0]);
        texEnsureDir(sCtxDir[1]);
    }
    for (s32 i = 0; i < sTexCount; i++) {
        // A name that failed before returns null here without another file read.
        if (strcmp(sTex[i].name, name) == 0) return sTex[i].state == 1 ? &sTex[i].entry : nullptr;
    }
    if (sTexCount >= TEXPACK_EXTERNAL_MAX) return nullptr;
    portExtTex *x = &sTex[sTexCount++];
    memset(x, 0, sizeof *x);
    snprintf(x->name, sizeof x->name, "%s", name);
    // Marked failed in advance, so the early returns below leave the right state behind.
    x->state = -1;
    s32 w, h;
    u8 *pic = nullptr;
    if (!texReadBmpFile(sCtxDir[0], name, 1, &w, &h, &pic)) return nullptr;
    // Rows are padded to four texels, or 8 bytes: a width of 5 takes 8 texels.
    const u32 rowTexels = ((u32)w + 3u) & ~3u;
    u8 *blob = (u8 *)portAllocHigh(16u + (u32)h * rowTexels * 2u);
    if (!blob) {
        free(pic);
        return nullptr;
    }
    // 0xFF in front: the number read back there matches no pool record.
    memset(blob, 0xFF, 16);
    u16 *texels = (u16 *)(blob + 16);
    memset(texels, 0, (size_t)h * rowTexels * 2u);
    for (s32 y = 0; y < h; y++) {
        // The picture is top row first and the texture bottom row first, so rows are read from the
        // end.
        const u8 *src = pic + (size_t)(h - 1 - y) * (size_t)w * 4u;
        for (s32 xx = 0; xx < w; xx++, src += 4) {
            texels[(size_t)y * rowTexels + (size_t)xx] =
                (u16)((src[0] / 8u) << 11 | (src[1] / 8u) << 6 | (src[2] / 8u) << 1 | src[3] >> 7);
        }
    }
    free(pic);
    x->blob = blob;
    x->state = 1;
    // Holds the address of the texels instead of a number; the cast keeps 32 bits of it.
    x->entry.texturenum = (u32)(uintptr_t)(blob + 16);
    // Both sides fit a byte because the small limit of 64 was asked for when reading.
    x->entry.width = (u8)w;
    x->entry.height = (u8)h;
    x->entry.level = 0;
    x->entry.format = G_IM_FMT_RGBA;
    x->entry.depth = G_IM_SIZ_16b;
    x->entry.flagsS = 2;
    x->entry.flagsT = 2;
    char path[PORT_PATH_MAX + 64];
    snprintf(path, sizeof path, "%s/%s.bmp", sCtxDir[0], name);
    portConLogf("qv: textures: %s %dx%d loaded\n", path, w, h);
    return &x->entry;
}

void portTexPackResetForTest(void) {
    for (s32 i = 0; i < sRomCount; i++) {
        free(sRom[i].orig);
        free(sRom[i].enc[0]);
        free(sRom[i].enc[1]);
    }
    free(sRom);
    sRom = nullptr;
    sRomCount = sRomCap = 0;
    sRomFullLogged = 0;
    memset(sRomMiss, 0, sizeof sRomMiss);
    memset(sGroupMiss, 0, sizeof sGroupMiss);
    // Forgets the named pictures but does not free their blobs, which came from the high arena.
    sTexCount = 0;
    sDirsMade = 0;
    sCtx = 0;
}
