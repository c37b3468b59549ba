// Assembling the test cartridge: header, segments, game files, image bank,
// the code data with the ROM file table and the texture table, then the boot
// checksum and the forged CRC-32. Variants for tests change a built image.
#include "testcart.h"
#include "testcart_chrmodels.h"
#include "rom_identity.h"
#include "testcart_bgx.h"
#include "testcart_levels.h"
#include "testcart_models.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

static void tcFail(const char *what) {
    fprintf(stderr, "qv_testcart: %s\n", what);
    exit(1);
}

static void tcWriteHeader(uint8_t *img) {
    static const uint8_t order[4] = {0x80, 0x37, 0x12, 0x40};
    memcpy(img + TC_HDR_ORDER, order, 4);
    tcPut32(img + TC_HDR_CLOCK, 0x0000000F);
    tcPut32(img + TC_HDR_BOOTADDR, 0x80000400);
    tcPut32(img + TC_HDR_RELEASE, 0x0000144B);
    memset(img + TC_HDR_TITLE, ' ', TC_HDR_TITLE_LEN);
    memcpy(img + TC_HDR_TITLE, TC_HDR_TITLE_TEXT, strlen(TC_HDR_TITLE_TEXT));
    memcpy(img + TC_HDR_GAMEID, ROM_ID_GAME_CODE ROM_ID_REGION, 4);
    img[TC_HDR_VERSION] = 0;
}

// Places the game files from TC_FILES_START, each on a 16-byte boundary, and
// the closing row at its fixed place. Returns each row's ROM offset.
// A row a variant builds differently (the damaged-files cartridge).
struct TcFileOverride {
    const char *name;
    void (*build)(TcBytes &out);
};
static const TcFileOverride *sOverrides;
static int sOverrideCount;

static void (*tcFileBuilder(const TcFile &f))(TcBytes &) {
    for (int i = 0; i < sOverrideCount; i++) {
        if (strcmp(sOverrides[i].name, f.name) == 0) return sOverrides[i].build;
    }
    return f.build;
}

static std::vector<uint32_t> tcPlaceFiles(TcBytes &img) {
    std::vector<uint32_t> ofs((size_t)kTcFileCount);
    uint32_t at = TC_FILES_START;
    for (int i = 0; i < kTcFileCount; i++) {
        const TcFile &f = kTcFiles[i];
        bool last = i == kTcFileCount - 1;
        if (last) {
            if (strcmp(f.name, "ob/ob_end.seg") != 0) tcFail("the file table must end with ob/ob_end.seg");
            at = TC_OBEND_ROMOFS;
        }
        ofs[(size_t)i] = at;
        if (f.store == TC_STORE_ALIAS) continue;
        TcBytes plain;
        tcFileBuilder(f)(plain);
        TcBytes stored = f.store == TC_STORE_1172 ? tcCompress1172(plain.data(), plain.size()) : plain;
        uint32_t limit = last ? TC_IMAGES_ROMOFS : TC_OBEND_ROMOFS;
        if (at + stored.size() > limit) tcFail("game files run past the closing row");
        memcpy(&img[at], stored.data(), stored.size());
        at = (uint32_t)((at + stored.size() + 15) & ~15u);
    }
    return ofs;
}

static uint32_t tcPlaceTextures(TcBytes &img, const std::vector<TcTexture> &tex) {
    uint32_t at = TC_IMAGES_ROMOFS;
    for (size_t i = 0; i < tex.size(); i++) {
        if (at + tex[i].size > TC_FORGE_OFS) tcFail("the image bank runs into the spare bytes");
        tcTextureBytes((int)i, tex[i], &img[at]);
        at += tex[i].size;
    }
    return at - TC_IMAGES_ROMOFS;
}

// The inflated code data: file names, the ROM file table, the texture
// table, the environments and the head hat table; everything else of the
// console's data segment stays zero. Cut to
// `size` bytes (tests of short code data cut the tables).
static TcBytes tcCodeData(const std::vector<uint32_t> &fileOfs, const std::vector<TcTexture> &tex, uint32_t size) {
    TcBytes cd(TC_CDATA_SIZE, 0);
    uint32_t pool = TC_CDATA_NAMEPOOL;
    uint8_t *row = &cd[TC_CDATA_FILETABLE];
    // Row 0 is unnamed: its name address lies outside the code data.
    tcPut32(row + 0, 0);
    tcPut32(row + 4, 0);
    tcPut32(row + 8, fileOfs[0]);
    for (int i = 0; i < kTcFileCount; i++) {
        const char *name = kTcFiles[i].name;
        size_t len = strlen(name) + 1;
        if (pool + len > TC_CDATA_ENV_TABLE) tcFail("file names overflow their pool");
        memcpy(&cd[pool], name, len);
        row = &cd[TC_CDATA_FILETABLE + (size_t)(i + 1) * TC_FILE_ROW_SIZE];
        if (row + TC_FILE_ROW_SIZE > &cd[TC_CDATA_TEXTABLE]) tcFail("file table runs into the texture table");
        tcPut32(row + 0, (uint32_t)(i + 1));
        tcPut32(row + 4, TC_CDATA_VADDR + pool);
        tcPut32(row + 8, fileOfs[(size_t)i]);
        pool += (uint32_t)len;
    }
    // The texture table ends with a row whose size field is 0xFFFF.
    if (TC_CDATA_TEXTABLE + (tex.size() + 1) * TC_TEX_ROW_SIZE > TC_CDATA_SIZE) tcFail("texture table too long");
    for (size_t i = 0; i <= tex.size(); i++) {
        uint8_t *t = &cd[TC_CDATA_TEXTABLE + i * TC_TEX_ROW_SIZE];
        if (i == tex.size()) {
            tcPut32(t, TC_TEX_END);
            break;
        }
        const TcTexture &x = tex[i];
        if (x.size > 0xFFFFFFu || x.size == TC_TEX_END) tcFail("a texture size the table cannot hold");
        tcPut32(t, (uint32_t)x.hitSound << 28 | (uint32_t)x.hitTexture << 24 | x.size);
        tcPut32(t + 4, (uint32_t)x.flag3 << 28 | (uint32_t)x.flag4 << 24 | (uint32_t)x.flag5 << 20 |
                           (uint32_t)x.flag6 << 16);
    }
    tcWriteEnvironments(cd.data(), cd.size());
    tcWriteHatTable(cd.data(), cd.size());
    cd.resize(size);
    return cd;
}

static void tcPlaceCodeStream(TcBytes &img, const TcBytes &stream) {
    if (stream.size() > TC_CDATA_SEGSIZE) tcFail("the code-data stream outgrows its segment");
    memset(&img[TC_CDATA_ROMOFS], 0, TC_CDATA_SEGSIZE);
    memcpy(&img[TC_CDATA_ROMOFS], stream.data(), stream.size());
}

// Everything but the checksums.
static TcBytes tcLayout(uint32_t cdataSize) {
    TcBytes img(TC_IMAGE_SIZE, 0);
    tcWriteHeader(img.data());
    for (const TcSegment &s : kTcSegments) {
        if (s.build) s.build(&img[s.romofs], s.size);
    }
    std::vector<uint32_t> fileOfs = tcPlaceFiles(img);
    std::vector<TcTexture> tex = tcTextures();
    tcPlaceTextures(img, tex);
    TcBytes cd = tcCodeData(fileOfs, tex, cdataSize);
    tcPlaceCodeStream(img, tcCompress1172(cd.data(), cd.size()));
    return img;
}

// The boot checksum into the header, then the spare bytes forged so the
// whole image's CRC-32 is the stock digest.
static void tcFinish(TcBytes &img) {
    uint32_t c1, c2;
    tcBootChecksum(img.data(), &c1, &c2);
    tcPut32(&img[TC_HDR_CRC1], c1);
    tcPut32(&img[TC_HDR_CRC2], c2);
    tcForgeCrc32(img, TC_FORGE_OFS, ROM_ID_CRC32);
}

TcBytes tcBuildStock(void) {
    TcBytes img = tcLayout(TC_CDATA_SIZE);
    tcFinish(img);
    return img;
}

// ---- byte orders ----

static void tcToV64(TcBytes &img) {
    for (size_t i = 0; i + 1 < img.size(); i += 2) std::swap(img[i], img[i + 1]);
}

static void tcToP64(TcBytes &img) {
    for (size_t i = 0; i + 3 < img.size(); i += 4) {
        std::swap(img[i], img[i + 3]);
        std::swap(img[i + 1], img[i + 2]);
    }
}

// ---- a ZIP archive holding the image ----

static void tcLe16(TcBytes &b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

static void tcLe32(TcBytes &b, uint32_t v) {
    tcLe16(b, v & 0xFFFF);
    tcLe16(b, v >> 16);
}

static TcBytes tcZip(const char *name, const TcBytes &data) {
    TcBytes packed = tcCompress1172(data.data(), data.size());
    packed.erase(packed.begin(), packed.begin() + 2); // plain raw DEFLATE
    uint32_t crc = tcCrc32(data.data(), data.size());
    uint32_t nameLen = (uint32_t)strlen(name);
    TcBytes z;
    tcLe32(z, 0x04034B50); // local file header
    tcLe16(z, 20);
    tcLe16(z, 0);
    tcLe16(z, 8); // deflated
    tcLe16(z, 0);
    tcLe16(z, 0x21); // 1980-01-01
    tcLe32(z, crc);
    tcLe32(z, (uint32_t)packed.size());
    tcLe32(z, (uint32_t)data.size());
    tcLe16(z, nameLen);
    tcLe16(z, 0);
    z.insert(z.end(), name, name + nameLen);
    z.insert(z.end(), packed.begin(), packed.end());
    uint32_t cdOfs = (uint32_t)z.size();
    tcLe32(z, 0x02014B50); // central directory
    tcLe16(z, 20);
    tcLe16(z, 20);
    tcLe16(z, 0);
    tcLe16(z, 8);
    tcLe16(z, 0);
    tcLe16(z, 0x21);
    tcLe32(z, crc);
    tcLe32(z, (uint32_t)packed.size());
    tcLe32(z, (uint32_t)data.size());
    tcLe16(z, nameLen);
    for (int i = 0; i < 4; i++) tcLe16(z, 0); // extra, comment, disk, internal attributes
    tcLe32(z, 0);
    tcLe32(z, 0); // local header at 0
    z.insert(z.end(), name, name + nameLen);
    uint32_t cdSize = (uint32_t)z.size() - cdOfs;
    tcLe32(z, 0x06054B50); // end of central directory
    tcLe16(z, 0);
    tcLe16(z, 0);
    tcLe16(z, 1);
    tcLe16(z, 1);
    tcLe32(z, cdSize);
    tcLe32(z, cdOfs);
    tcLe16(z, 0);
    return z;
}

// ---- variants ----

static void tcVarZ64(TcBytes &img) { img = tcBuildStock(); }

static void tcVarV64(TcBytes &img) {
    img = tcBuildStock();
    tcToV64(img);
}

static void tcVarP64(TcBytes &img) {
    img = tcBuildStock();
    tcToP64(img);
}

// Odd and ragged sizes: the trailing bytes that no whole pair or word covers
// stay where they are, so the normalised image is the padded stock one.
static void tcVarV64Odd(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    img.push_back(0xEE);
    tcFinish(img);
    tcToV64(img);
}

static void tcVarP64Ragged(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    img.insert(img.end(), {0xE1, 0xE2, 0xE3});
    tcFinish(img);
    tcToP64(img);
}

static void tcVarModded(TcBytes &img) {
    img = tcBuildStock();
    img[TC_FORGE_OFS - 16] ^= 0x01;
}

static void tcVarShort(TcBytes &img) {
    img = tcBuildStock();
    img.resize(TC_IMAGE_SIZE - 1);
}

static void tcVarMax(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    img.resize(TC_MAX_IMAGE_SIZE, 0);
    tcFinish(img);
}

static void tcVarOversize(TcBytes &img) {
    img = tcBuildStock();
    img.resize(TC_MAX_IMAGE_SIZE + 1, 0);
}

static void tcVarZip(TcBytes &img) { img = tcZip("testcart.z64", tcBuildStock()); }

static void tcSetTitle(TcBytes &img, const char *title) {
    memset(&img[TC_HDR_TITLE], ' ', TC_HDR_TITLE_LEN);
    memcpy(&img[TC_HDR_TITLE], title, strlen(title));
}

static void tcVarTitleOnly(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    memcpy(&img[TC_HDR_GAMEID], "XYZE", 4);
    tcFinish(img);
}

static void tcVarCodeOnly(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    tcSetTitle(img, "SOME OTHER TITLE");
    tcFinish(img);
}

static void tcVarForeign(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    tcSetTitle(img, "ANOTHER GAME");
    memcpy(&img[TC_HDR_GAMEID], "XYZP", 4);
    tcFinish(img);
}

static void tcVarNo1172(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    img[TC_CDATA_ROMOFS] = 0x12;
    img[TC_CDATA_ROMOFS + 1] = 0x34;
    tcFinish(img);
}

// A code-data stream that inflates to one byte more than a mebibyte.
static void tcVarCdataOverflow(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    TcBytes big(0x100001, 0x5A);
    tcPlaceCodeStream(img, tcCompress1172(big.data(), big.size()));
    tcFinish(img);
}

// A code-data stream whose first block has the reserved block type.
static void tcVarCdataDamaged(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    TcBytes bad = {0x11, 0x72, 0xFF, 0xFF, 0xFF, 0xFF};
    tcPlaceCodeStream(img, bad);
    tcFinish(img);
}

// Code data cut one byte short of holding the file table's first row.
static void tcVarCdataShort(TcBytes &img) {
    img = tcLayout(152295);
    tcFinish(img);
}

// The shortest code data that still holds three file-table rows.
static void tcVarCdataMinimum(TcBytes &img) {
    img = tcLayout(152296);
    tcFinish(img);
}

static void tcVarStaleBoot(TcBytes &img) {
    img = tcLayout(TC_CDATA_SIZE);
    tcFinish(img);
    tcPut32(&img[TC_HDR_CRC1], 0);
    tcPut32(&img[TC_HDR_CRC2], 0);
    tcForgeCrc32(img, TC_FORGE_OFS, ROM_ID_CRC32);
}

static void tcVarBadOrder(TcBytes &img) {
    img = tcBuildStock();
    tcPut32(&img[0], 0x12345678);
}

// The body model with its root node made its own parent: a walk that climbs
// from the root never ends. The loader must refuse it.
static void tcBodyModelSelfParentBytes(TcBytes &out) {
    tcBodyModelBytes(out);
    const uint32_t root = 4 * TC_BODY_SWITCHES + 12 * TC_BODY_TEXTURES;
    tcPut32(&out[root + 8], TC_SEG5(root));
}

// Stage 33's key model with its root made its own parent, as above: the
// one model of the set a stage's objects load.
static void tcKeyModelSelfParentBytes(TcBytes &out) {
    tcPropModelBytes(TC_DAM_MODEL_KEY, out);
    if (out.size() >= 12) tcPut32(&out[8], TC_SEG5(0));
}

// Stage 57's bg file with an unknown command in room 3's primary list, the
// body model and stage 33's key model damaged: the stages still load and
// draw their other rooms and objects.
static void tcVarDamagedFiles(TcBytes &img) {
    static const TcFileOverride kDamaged[] = {
        {"bg/bgx.seg", tcLevelBgxDamagedBytes},
        {TC_BODY_NAME, tcBodyModelSelfParentBytes},
        {kPropModelFileRows[TC_DAM_MODEL_KEY].filename, tcKeyModelSelfParentBytes},
    };
    sOverrides = kDamaged;
    sOverrideCount = 3;
    img = tcLayout(TC_CDATA_SIZE);
    sOverrides = nullptr;
    sOverrideCount = 0;
    tcFinish(img);
}

// Stage 34's setup with guard C's head number 0, which names a body: the
// guard is left out with a line, guard D stands.
static void tcCombatSetupGuardHeadBodyBytes(TcBytes &out) {
    const TcLevelFile f = tcLevelCombatSetup();
    out = f.be;
    // The head number is the record's last half-word before its run-time word.
    const uint32_t head = f.at.at("propdefs") + 22;
    out[head] = 0;
    out[head + 1] = 0;
}

static void tcVarGuardHeadBody(TcBytes &img) {
    static const TcFileOverride kHeadBody[] = {
        {"UsetuparkZ", tcCombatSetupGuardHeadBodyBytes},
    };
    sOverrides = kHeadBody;
    sOverrideCount = 1;
    img = tcLayout(TC_CDATA_SIZE);
    sOverrides = nullptr;
    sOverrideCount = 0;
    tcFinish(img);
}

struct TcVariant {
    const char *name;
    const char *help;
    void (*build)(TcBytes &img);
};

static const TcVariant kTcVariants[] = {
    {"z64", "the stock test cartridge (native order)", tcVarZ64},
    {"v64", "byte pairs exchanged", tcVarV64},
    {"p64", "32-bit words reversed", tcVarP64},
    {"v64-odd", "one byte longer, then byte pairs exchanged (the last byte stays)", tcVarV64Odd},
    {"p64-ragged", "three bytes longer, then words reversed (the tail stays)", tcVarP64Ragged},
    {"modded", "one byte changed: the CRC-32 no longer matches", tcVarModded},
    {"short", "one byte below 12 MiB", tcVarShort},
    {"max", "padded to exactly 64 MiB, CRC-32 forged (accepted)", tcVarMax},
    {"oversize", "padded to 64 MiB and one byte", tcVarOversize},
    {"zip", "a ZIP archive holding the stock image", tcVarZip},
    {"title-only", "title word kept, another game code (CRC-32 forged)", tcVarTitleOnly},
    {"code-only", "game code kept, another title (CRC-32 forged)", tcVarCodeOnly},
    {"foreign", "another title and game code (CRC-32 forged)", tcVarForeign},
    {"no1172", "no 0x11 0x72 at the code data (CRC-32 forged)", tcVarNo1172},
    {"cdata-overflow", "code data inflating past 1 MiB (CRC-32 forged)", tcVarCdataOverflow},
    {"cdata-damaged", "code data that is not valid DEFLATE (CRC-32 forged)", tcVarCdataDamaged},
    {"cdata-short", "code data of 152,295 bytes (CRC-32 forged)", tcVarCdataShort},
    {"cdata-minimum", "code data of 152,296 bytes: three file rows (CRC-32 forged)", tcVarCdataMinimum},
    {"stale-boot", "boot checksum words zeroed (CRC-32 forged)", tcVarStaleBoot},
    {"bad-order", "first four bytes of no known byte order", tcVarBadOrder},
    {"damaged-files", "stage 57's room 3 list, the body model and stage 33's key model damaged (CRC-32 forged)",
     tcVarDamagedFiles},
    {"guard-head-body", "stage 34's guard C with head number 0, a body's (CRC-32 forged)", tcVarGuardHeadBody},
};

int tcVariantCount(void) { return (int)(sizeof kTcVariants / sizeof kTcVariants[0]); }
const char *tcVariantName(int i) { return kTcVariants[i].name; }
const char *tcVariantHelp(int i) { return kTcVariants[i].help; }

bool tcBuildVariant(const char *variant, TcBytes &out, std::string &err) {
    for (const TcVariant &v : kTcVariants) {
        if (strcmp(v.name, variant) == 0) {
            v.build(out);
            return true;
        }
    }
    err = std::string("unknown variant \"") + variant + "\" (see --list)";
    return false;
}
