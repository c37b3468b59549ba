// Texture packs and the crosshair tint: the BMP reader on small files the
// test writes (and a seeded mutation loop over them), the group picture's
// tiles, the encoder's layout check and the tint.
#include "core/memp_fixture.h"
#include "model/texture_fixture.h"
#include "textures/bmp_file.h"
#include "textures/texpack_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "game/model/image_static_data.h"
#include "port_texpack.h"

// Exercises the texture path at three levels. BMP bytes built in memory go straight to
// texReadBmpMemory, files under Data/Textures/Base are picked up through the fixture's load(), and
// the crosshair calls rewrite a small pixel buffer in place. Refusals are recognised by their line
// on standard error, so the calls concerned run between CaptureStderr and GetCapturedStderr. The
// crosshair test changes global state, and its steps build on one another, so their order matters.
extern s32 s_CfgCrosshairColor;

namespace {

using bmpfile::bmp;
using bmpfile::put32;

// Red is 4x, green 4y, blue 0x80, so pixel (1, 1) is 0x0404807F. Each position in a 64 x 64
// picture gets its own colour, which exposes a flipped or shifted row. Alpha is 0x7F, not 255, so
// a reader that takes alpha from anywhere but the 24-bit rule shows up.
uint32_t ramp(int x, int y) { return (uint32_t)(x * 4) << 24 | (uint32_t)(y * 4) << 16 | 0x8000u | 0x7F; }

// The result of one read. After a refusal that hands back no buffer, rgba stays empty, so check ok
// before indexing it.
struct Read {
    int ok;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string log;
};

// Copies the reader's buffer into a vector and frees it, so callers own nothing. GoogleTest allows
// one standard error capture at a time, so a caller must not have its own capture open around this
// call.
Read readMem(const std::vector<uint8_t> &file, int small = 0) {
    Read r;
    u8 *out = nullptr;
    testing::internal::CaptureStderr();
    r.ok = texReadBmpMemory("pic.bmp", file.data(), (long)file.size(), small, &r.w, &r.h, &out);
    r.log = testing::internal::GetCapturedStderr();
    if (out) {
        r.rgba.assign(out, out + (size_t)r.w * (size_t)r.h * 4);
        free(out);
    }
    return r;
}

} // namespace

TEST(TexPackBmp, HeadersAreCheckedBeforeAnyPixelIsRead) {
    // Bottom-up and top-down files of one picture agree.
    const Read up = readMem(bmp(64, 64, 24, ramp)), down = readMem(bmp(64, -64, 24, ramp));
    ASSERT_EQ(up.ok, 1);
    ASSERT_EQ(down.ok, 1);
    EXPECT_EQ(up.rgba, down.rgba);
    EXPECT_EQ(up.rgba[4 * 65 + 0], 4) << "row 1, column 1: red 4";
    EXPECT_EQ(up.rgba[3], 255) << "24-bit pixels are opaque";

    // All-zero alpha is opaque; one non-zero alpha byte keeps the alpha.
    const Read zero = readMem(bmp(4, 4, 32, [](int, int) { return 0x10203000u; }));
    EXPECT_EQ(zero.rgba[3], 255);
    // Only pixel 0 has alpha 5. Pixel 1 then keeps its 0, which shows that the choice is made for
    // the whole picture and not pixel by pixel.
    const Read one = readMem(bmp(4, 4, 32, [](int x, int y) { return x + y == 0 ? 0x10203005u : 0x10203000u; }));
    EXPECT_EQ(one.rgba[3], 5);
    EXPECT_EQ(one.rgba[7], 0);

    // line is searched for inside the captured log, so it may be just part of the message.
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
        const char *line;
    } cases[] = {
        {"too wide", bmp(2000, 10, 24, ramp), "qv: textures: pic.bmp is 2000x10 - at most 1024x1024\n"},
        {"negative width", bmp(-64, 64, 24, ramp), "qv: textures: pic.bmp is -64x64 - at most 1024x1024\n"},
        {"not a BMP", std::vector<uint8_t>(60, 'X'), "qv: textures: pic.bmp is not a BMP\n"},
        {"compressed", bmp(8, 8, 24, ramp, 1), "need an uncompressed 24- or 32-bit BMP (got 24 bpp, compression 1)"},
        {"8 bits", bmp(8, 8, 8, ramp), "need an uncompressed 24- or 32-bit BMP (got 8 bpp, compression 0)"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readMem(c.file);
        EXPECT_EQ(r.ok, 0);
        EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
    }
    std::vector<uint8_t> odd = bmp(8, 8, 32, ramp, 3);
    // Offset 54 holds the red mask (14 + 40). Giving it green's value leaves the rest of the file
    // valid, so the masks alone cause the refusal.
    put32(odd, 54, 0x0000FF00);
    EXPECT_NE(readMem(odd).log.find("BI_BITFIELDS with non-standard masks"), std::string::npos);
    EXPECT_EQ(readMem(bmp(8, 8, 32, ramp, 3)).ok, 1) << "standard bit fields are plain BGRA";
    std::vector<uint8_t> cut = bmp(64, 64, 24, ramp);
    // A row is 64 * 3 = 192 bytes, already a multiple of 4, so there is no padding and the lost
    // byte belongs to a pixel.
    cut.resize(cut.size() - 1);
    EXPECT_NE(readMem(cut).log.find("qv: textures: pic.bmp is truncated\n"), std::string::npos);
    std::vector<uint8_t> far = bmp(8, 8, 24, ramp);
    put32(far, 10, 0xFFFFFFF0u);
    EXPECT_NE(readMem(far).log.find("is truncated"), std::string::npos) << "an offset beyond the file";
    std::vector<uint8_t> inside = bmp(8, 8, 24, ramp);
    // Offset 10 holds the start of the pixels; for this file the right value is 14 + 40 = 54.
    put32(inside, 10, 20);
    EXPECT_NE(readMem(inside).log.find("qv: textures: pic.bmp: pixel data at 20 starts inside the 54-byte header\n"),
              std::string::npos)
        << "pixels that would overlap the header";
    std::vector<uint8_t> tall = bmp(8, 8, 24, ramp);
    // 0x80000000 read as a signed 32-bit height has no positive counterpart, so negating it to get
    // the row count would overflow.
    put32(tall, 22, 0x80000000u);
    EXPECT_EQ(readMem(tall).ok, 0) << "the most negative height";
    EXPECT_EQ(readMem(bmp(65, 8, 24, ramp), 1).ok, 0) << "named pictures are at most 64 x 64";
}

TEST(TexPackBmp, MutatedHeadersNeverReadOutsideTheFile) {
    // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
    std::mt19937 rng(19);
    const std::vector<uint8_t> base[2] = {bmp(9, 7, 24, ramp), bmp(5, -6, 32, ramp, 3)};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3000; i++) {
        std::vector<uint8_t> f = base[i & 1];
        const int flips = 1 + (int)(rng() % 4);
        // The first 70 bytes are the whole header of the 32-bit file (14 + 56), and the header
        // plus 16 pixel bytes of the 24-bit one. Both files are longer than 70 bytes, so this has
        // to come before the cut below.
        for (int k = 0; k < flips; k++) f[rng() % 70] = (uint8_t)rng();
        // The new length runs from 0 to one less than the old, so empty files occur too.
        if (rng() % 4 == 0) f.resize(rng() % f.size());
        // An exact-size copy, so a read past the end is an error the
        // sanitizer sees.
        u8 *exact = (u8 *)malloc(f.size() + 1);
        memcpy(exact, f.data(), f.size());
        s32 w = 0, h = 0;
        u8 *out = nullptr;
        // Files alternate by i % 2 and the small flag by i % 3, so both files are read in both
        // modes. Refusal is a fine outcome here; only an accepted picture has its size checked.
        if (texReadBmpMemory("m.bmp", exact, (long)f.size(), i % 3 == 0, &w, &h, &out)) {
            EXPECT_GE(w, 1);
            EXPECT_LE(w, 1024);
            EXPECT_GE(h, 1);
            EXPECT_LE(h, 1024);
            free(out);
        }
        free(exact);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(TexPack, TheGroupPictureGivesEachTextureItsTileAndOwnPicturesWin) {
    // Right half red, left half blue; the lower rows green on top.
    write("Data/Textures/Base/jarnph.bmp", bmp(129, 129, 24, [](int x, int y) {
              return (x >= 64 ? 0xFF000000u : 0x0000FF00u) | (y >= 65 ? 0x00FF0000u : 0u);
          }));
    testing::internal::CaptureStderr();
    u8 *data = load(2603);
    std::string log = testing::internal::GetCapturedStderr();
    // Columns 64 to 128 and rows 0 to 64: red only.
    for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(((u16 *)data)[i], 0xF801) << i;
    EXPECT_NE(log.find("qv: textures: t02603.bmp 65x65 -> ROM texture 2603 (32x32, fmt 0 depth 2, 1 level)\n"),
              std::string::npos)
        << log;

    // A picture of its own takes precedence over the group's tile.
    write("Data/Textures/Base/t02605.bmp", bmp(8, 8, 24, [](int, int) { return 0x00FF0000u; }));
    data = load(2605);
    // Green 31 shifted left by 6 is 0x07C0, plus the alpha bit. The 8 x 8 picture has been scaled
    // up to fill 32 x 32.
    for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(((u16 *)data)[i], 0x07C1) << i;

    // A number without any picture keeps its ROM texture.
    data = load(42);
    EXPECT_EQ(memcmp(data, expected(42).data(), expected(42).size()), 0);
}

TEST_F(TexPack, ARefusedPictureLeavesTheRomTexture) {
    write("Data/Textures/Base/t00300.bmp", bmp(-64, 64, 24, ramp));
    testing::internal::CaptureStderr();
    u8 *data = load(300);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcmp(data, expected(300).data(), expected(300).size()), 0);
    EXPECT_NE(log.find("t00300.bmp is -64x64 - at most 1024x1024"), std::string::npos) << log;
}

TEST_F(TexPack, APictureOutsideItsFolderIsSkipped) {
    write("outside.bmp", bmp(8, 8, 24, [](int, int) { return 0xFF000000u; }));
    // The picture itself is valid, so only where the link leads can get it skipped. The link's
    // path is relative, so the working directory must already contain Data/Textures/Base.
    ASSERT_EQ(symlink((dir + "/outside.bmp").c_str(), "Data/Textures/Base/t00301.bmp"), 0);
    testing::internal::CaptureStderr();
    u8 *data = load(301);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcmp(data, expected(301).data(), expected(301).size()), 0);
    EXPECT_NE(log.find("is not a picture file inside Data/Textures/Base - skipped"), std::string::npos) << log;
}

TEST_F(TexPack, ALayoutThatDiffersFromTheDecodeIsNotReplaced) {
    tex t;
    memset(&t, 0, sizeof t);
    t.texturenum = 77;
    t.width = 16, t.height = 16, t.maxlod = 1;
    t.gbiformat = G_IM_FMT_CI, t.depth = G_IM_SIZ_4b, t.lutmodeindex = 2, t.unk0a = 15;
    // 16 x 16 pixels at 4 bits take 128 bytes and 16 colours of 2 bytes take 32, which makes the
    // 160 in the message. The 8 extra bytes create the mismatch.
    std::vector<u8> data(128 + 32 + 8, 0x11), rgba(16 * 16 * 4, 0x80);
    testing::internal::CaptureStderr();
    EXPECT_EQ(texRomEncode(&t, data.data(), (s32)data.size(), rgba.data(), 16, 16), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: textures: t00077: pool layout 160 bytes but inflater wrote 168 (fmt 2 depth 0 16x16 lods 1 "
                       "ncol 16) - not replaced\n"),
              std::string::npos)
        << log;
    // The refusal must come before anything is written to the texture's bytes.
    EXPECT_EQ(data[0], 0x11);
}

TEST_F(TexPack, CrosshairTint) {
    texStaticPointTables();
    // Put back at the end of the test. The checks here are all EXPECT, since a failing ASSERT
    // would return early and leave the setting changed for later tests.
    const s32 saved = s_CfgCrosshairColor;
    portTexCrosshairResetForTest();
    crosshairimage->texturenum = IMGS_CROSSHAIR_TEX;
    tex t;
    memset(&t, 0, sizeof t);
    t.texturenum = IMGS_CROSSHAIR_TEX;
    std::vector<u32> px(16 * 16, 0xFFFFFFFFu);
    px[1] = 0x00FF00FFu;
    // The crosshair calls keep working on this memory between steps, so px must not be resized
    // before the final reset.
    t.data = (u8 *)px.data();
    s_CfgCrosshairColor = 0xFF0000;
    portTexCrosshairLoaded(&t, t.data, (s32)(px.size() * 4));
    EXPECT_EQ(portTexCrosshairTinted(), 1);
    EXPECT_EQ(px[0], 0xFFFFFFFFu) << "white has no spread: it stays white";
    EXPECT_EQ(px[1], 0xFF0000FFu) << "pure green becomes red";

    // Turning the colour off restores the untinted crosshair.
    s_CfgCrosshairColor = -1;
    EXPECT_EQ(portTexCrosshairRefresh(0), 1);
    EXPECT_EQ(px[1], 0x00FF00FFu);
    EXPECT_EQ(portTexCrosshairTinted(), 0);
    // The colour comes from the argument; the setting is still -1 at this point.
    EXPECT_EQ(((const u32 *)portTexCrosshairCopyFor(0x0000FF))[1], 0x0000FFFFu) << "a copy tinted blue";

    // A memory range beside the pixels keeps the remembered copy: a refresh
    // still tints it.
    u8 *pixels = (u8 *)px.data();
    // The addresses are computed as integers because a pointer 64 bytes before the array would be
    // undefined. The ranges are half-open: the first ends exactly where the pixels start and the
    // second starts where they end, so neither overlaps them.
    const uintptr_t start = (uintptr_t)pixels, end = start + px.size() * 4;
    portTexCrosshairForget((const void *)(start - 64), pixels);
    portTexCrosshairForget((const void *)end, (const void *)(end + 64));
    s_CfgCrosshairColor = 0xFF0000;
    EXPECT_EQ(portTexCrosshairRefresh(0), 1);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    // A bank reset over the pixels forgets it: the next refresh leaves them.
    {
        TestBanks banks;
        // Lays the stage pool over the 1024 bytes of px, so that resetting the bank covers the
        // remembered pixels.
        g_mempPools[MEMPOOL_STAGE] = MemoryPool{pixels, pixels, (u8 *)end, nullptr};
        mempResetBank(MEMPOOL_STAGE);
    }
    s_CfgCrosshairColor = 0x0000FF;
    // The result is 1 although the pixels are left alone, so only the pixel check below proves
    // that the copy was forgotten.
    EXPECT_EQ(portTexCrosshairRefresh(0), 1);
    EXPECT_EQ(px[1], 0xFF0000FFu) << "forgotten: still red";
    // So does a range over the record alone.
    portTexCrosshairLoaded(&t, t.data, (s32)(px.size() * 4));
    // This load took the red pixels as the untinted picture, and the blue setting turned them
    // blue.
    EXPECT_EQ(px[1], 0x0000FFFFu);
    // Covers only t itself; the pixels lie elsewhere, in the vector's own storage.
    portTexCrosshairForget(&t, &t + 1);
    s_CfgCrosshairColor = 0xFF0000;
    portTexCrosshairRefresh(0);
    EXPECT_EQ(px[1], 0x0000FFFFu) << "forgotten: still blue";

    // A crosshair of another size falls back to the flat tint.
    testing::internal::CaptureStderr();
    // 64 bytes instead of 16 * 16 * 4 = 1024. With no usable copy, the refresh below returns 0.
    portTexCrosshairLoaded(&t, t.data, 64);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("crosshair is 64 bytes, not 16x16 RGBA32"), std::string::npos) << log;
    EXPECT_EQ(portTexCrosshairRefresh(0), 0);
    s_CfgCrosshairColor = saved;
    portTexCrosshairResetForTest();
}
