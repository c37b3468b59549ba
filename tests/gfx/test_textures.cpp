// Texture memory, conversion and the texture cache against a recording
// device: loads go through the interpreter as the game writes them, and the
// uploads are read back texel by texel.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_opengl.h"
#include "gfx/gfx_tex.h"
#include "port_gfx_game.h"
#include "testdl.h"
#include "tri_fake_device.h"

#include <stdlib.h>

#include <array>
#include <string>
#include <vector>

namespace {

using testdl::Cmd;

std::array<uint8_t, 4> px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}
// A 5-bit channel back from its 8-bit expansion.
uint32_t five(uint8_t c) {
    // Rounds to the nearest of the 31 steps, so either common way of widening five bits to eight
    // comes back exactly: 8 gives (248 + 127) / 255 = 1, and 132 gives 4219 / 255 = 16.
    return (c * 31u + 127u) / 255u;
}

// Gives each test a recording device, cleared switches and a freshly reset interpreter. The
// helpers build real display list commands, so a test reaches texture memory the way the game
// does. It then calls the import itself and reads the upload back.
class TexFixture : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        for (const char *v : kSwitches)
            unsetenv(v);
        dev.install();
        // A test that needs a switch sets it first and then calls this reset again, since the one
        // here ran with every switch unset.
        gfx_dl_reset_for_test();
    }
    void TearDown() override {
        for (const char *v : kSwitches)
            unsetenv(v);
        // One test turns asynchronous mode on. Turning it off here keeps cache requests in the
        // tests that follow from being queued.
        gfx_set_async_mode(0);
        DlFixture::TearDown();
    }

    void runCmds(const std::vector<Cmd> &cmds) {
        std::vector<Gfx> g;
        for (const Cmd &c : cmds)
            g.push_back(Gfx{c.w0, c.w1});
        run(g);
    }
    // A command has one 32-bit word for an address, so only the low half of a wider pointer
    // survives. The buffers must therefore lie where 32 bits hold their whole address, or
    // comparisons such as the one of a block record with its source array would fail.
    static uint32_t at(const void *p) { return (uint32_t)(uintptr_t)p; }

    // Loads bytes as one 16-bit block at TMEM word tmem through tile 7.
    void loadBlockAt(const void *bytes, uint32_t nbytes, uint32_t tmem) {
        // The block length is sent as the index of the last 16-bit texel: 64 bytes send 31 and
        // fill eight 8-byte TMEM words. nbytes must be at least 2, because 0 would wrap to a huge
        // index.
        runCmds({testdl::setTextureImage(0, 2, 1, at(bytes)), testdl::setTile(0, 2, 0, tmem, 7, 0),
                 testdl::loadBlock(7, 0, 0, nbytes / 2u - 1u, 0)});
    }
    // Describes tile 0 over TMEM word tmem, line in bytes.
    void tile0(uint32_t fmt, uint32_t siz, uint32_t lineBytes, uint32_t tmem, uint32_t w, uint32_t h,
               testdl::TileModes m = {}, uint32_t palette = 0) {
        // The line goes out in 8-byte words and the corners in quarter texels, with the last texel
        // included: a width of 16 sends 4 * 15 = 60. A width or height of 0 would wrap.
        runCmds({testdl::setTileModes(fmt, siz, lineBytes / 8u, tmem, 0, palette, m),
                 testdl::setTileSize(0, 0, 0, 4u * (w - 1u), 4u * (h - 1u))});
    }
    // Loads palette entries at TMEM word tmem.
    void loadPalette(const uint16_t *entries, uint32_t count, uint32_t tmem, uint32_t lut) {
        // Each entry takes one TMEM word, and palette entry 0 sits at word 256, so tmem 272 starts
        // at entry 16. The load goes through tile 7 and replaces the current texture image, which
        // is why the image loads set both again.
        runCmds({testdl::setTextureImage(0, 2, 1, at(entries)), testdl::setTile(0, 0, 0, tmem, 7, 0),
                 testdl::loadTlut(7, 0, 0, count - 1u, 0), testdl::textureLut(lut)});
    }
    std::array<uint8_t, 4> texel(const TriFakeDevice::Upload &u, uint32_t x, uint32_t y) const {
        // Rows are packed with no padding, four bytes to a texel. Nothing checks x and y here, so
        // callers assert the upload's size first.
        const uint8_t *p = &u.rgba[((size_t)y * u.width + x) * 4u];
        return {p[0], p[1], p[2], p[3]};
    }
    // With no upload the expectation fails, but the caller still gets a valid, empty object, and
    // its own size check then ends the test. The reference points into dev.uploads, so it must be
    // read before the list is cleared or grows.
    const TriFakeDevice::Upload &lastUpload(void) {
        static const TriFakeDevice::Upload none{};
        EXPECT_FALSE(dev.uploads.empty());
        return dev.uploads.empty() ? none : dev.uploads.back();
    }

    // Cleared before and after each test: the shell's own settings must not reach a test, and a
    // fatal assertion can leave a test before it unsets its switch.
    static constexpr const char *kSwitches[] = {"QV_TEXIDAGE",   "QV_NOMASKWRAP", "QV_NOMASKCROP",
                                                "QV_NOTEXCACHE", "QV_TEXCHURN",   "QV_PALKEYOLD"};
    TriFakeDevice dev;
};

using TexConvert = TexFixture;
using TexMemory = TexFixture;
using TexCache = TexFixture;

// --- Conversions ------------------------------------------------------------------------------

TEST_F(TexConvert, EachFormatGivesItsTexels) {
    alignas(8) static uint8_t img[16];
    alignas(8) static const uint16_t rgbaPal[2] = {0xF801, 0x07C0}; // red opaque, green clear
    // Intensity is the high byte and alpha the low one, so 0x2040 becomes grey 0x20 with alpha
    // 0x40.
    alignas(8) static const uint16_t iaPal[2] = {0x80FF, 0x2040};
    // bytes is in memory order, so a 16-bit texel has its low byte first: 0x42, 0x08 is 0x0842,
    // one step in each colour with the alpha bit clear. Four-bit texels take the high nibble first
    // and scale by 17, so 0x3C gives 3 * 17 = 51 and then 12 * 17 = 204. IA4 has three bits of
    // intensity and one of alpha, and its full intensity comes out as 252, not 255.
    struct Case {
        const char *what;
        uint32_t fmt, siz, lut;
        const uint16_t *palette;
        std::vector<uint8_t> bytes;
        uint32_t w, h;
        std::vector<std::array<uint8_t, 4>> first; // texels 0, 1, ...
    } cases[] = {
        {"I4 0x3C", 4, 0, 0, nullptr, {0x3C}, 16, 2, {px(51, 51, 51, 51), px(204, 204, 204, 204)}},
        {"IA4 0xF", 3, 0, 0, nullptr, {0xF0}, 16, 2, {px(252, 252, 252, 255), px(0, 0, 0, 0)}},
        {"RGBA16 0xFFFF, 0x0842",
         0,
         2,
         0,
         nullptr,
         {0xFF, 0xFF, 0x42, 0x08},
         4,
         2,
         {px(255, 255, 255, 255), px(8, 8, 8, 0)}},
        {"RGBA32 native word",
         0,
         3,
         0,
         nullptr,
         {0x44, 0x33, 0x22, 0x11},
         4,
         1,
         {px(0x11, 0x22, 0x33, 0x44)}},
        {"IA8", 3, 1, 0, nullptr, {0x4C}, 8, 2, {px(68, 68, 68, 204)}},
        {"IA16", 3, 2, 0, nullptr, {0x40, 0x90}, 4, 2, {px(0x90, 0x90, 0x90, 0x40)}},
        {"I8", 4, 1, 0, nullptr, {0x7B}, 8, 2, {px(0x7B, 0x7B, 0x7B, 0x7B)}},
        {"CI4 under RGBA16", 2, 0, 0x8000, rgbaPal, {0x01}, 16, 2, {px(255, 0, 0, 255), px(0, 255, 0, 0)}},
        {"CI4 under IA16",
         2,
         0,
         0xC000,
         iaPal,
         {0x10},
         16,
         2,
         {px(0x20, 0x20, 0x20, 0x40), px(0x80, 0x80, 0x80, 0xFF)}},
        {"CI8 under RGBA16",
         2,
         1,
         0x8000,
         rgbaPal,
         {0x01, 0x00},
         8,
         2,
         {px(0, 255, 0, 0), px(255, 0, 0, 255)}},
        {"CI8 under IA16",
         2,
         1,
         0xC000,
         iaPal,
         {0x00, 0x01},
         8,
         2,
         {px(0x80, 0x80, 0x80, 0xFF), px(0x20, 0x20, 0x20, 0x40)}},
        {"RGBA16 under a palette reads each texel's first byte",
         0,
         2,
         0x8000,
         rgbaPal,
         {0x01, 0x00, 0x00, 0x01},
         4,
         2,
         {px(0, 255, 0, 0), px(255, 0, 0, 255)}},
        {"CI4 without a palette reads as I4",
         2,
         0,
         0,
         nullptr,
         {0xF0},
         16,
         2,
         {px(255, 255, 255, 255), px(0, 0, 0, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, a block, palette or cache entry of the previous case could satisfy
        // this import, because each case reuses the same image address.
        gfx_dl_reset_for_test();
        dev.uploads.clear();
        // The load always takes 16 bytes while a case gives as few as one, so the rest must be
        // known zeros.
        memset(img, 0, sizeof img);
        memcpy(img, c.bytes.data(), c.bytes.size());
        if (c.palette) loadPalette(c.palette, 2, 256, c.lut);
        loadBlockAt(img, 16, 0);
        // The 16 bytes make two rows of 8: 16 texels of 4 bits, 8 of 8 bits or 4 of 16 bits.
        // RGBA32 is the exception: its line counts half of the row's bytes, so the same load is
        // one row of 4 texels.
        tile0(c.fmt, c.siz, 8, 0, c.w, c.h);
        import_texture(0, 0);
        const TriFakeDevice::Upload &u = lastUpload();
        // Fatal on purpose, since a wrong size would make the texel reads below index outside the
        // upload.
        ASSERT_EQ(u.width, c.w);
        ASSERT_EQ(u.height, c.h);
        for (size_t i = 0; i < c.first.size(); i++)
            EXPECT_EQ(texel(u, (uint32_t)i, 0), c.first[i]) << "texel " << i;
    }
}

TEST_F(TexConvert, TheGameLoadSequencesImportTheirTexels) {
    // An RGBA16 4 x 4 image, and a CI4 16 x 4 image with its 16 colours
    // right after it, each loaded as the game's texture writer loads them.
    alignas(8) static uint16_t rgba[16];
    // Red rises by two and green falls by one from texel to texel, so no two are alike and a
    // misplaced row or column shows. Texel (3, 2) is index 2 * 4 + 3 = 11, with red 22 and green
    // 20.
    for (int i = 0; i < 16; i++)
        rgba[i] = (uint16_t)((i * 2) << 11 | (31 - i) << 6 | 1);
    alignas(8) static uint8_t ci[32 + 32];
    // The two nibbles of a byte differ, so swapping them is caught. A row is 8 bytes: texel (5, 1)
    // is the low nibble of byte 10, 15 - 10 = 5, and texel (4, 3) is the high nibble of byte 26,
    // 26 & 15 = 10.
    for (int i = 0; i < 32; i++)
        ci[i] = (uint8_t)((i & 15) << 4 | (15 - (i & 15)));
    for (int c = 0; c < 16; c++) {
        // Blue carries the colour's index and alpha its lowest bit, so colour 5 is opaque and
        // colour 10 is clear.
        uint16_t e = (uint16_t)(c << 1 | (c & 1));
        // The 16 x 4 indices take 32 bytes at half a byte each, so the colours begin at offset 32.
        memcpy(ci + 32 + 2 * c, &e, 2);
    }
    struct Case {
        const char *what;
        testdl::TextureLoad load;
        const void *data;
        uint32_t x, y;
        uint16_t want; // the texel's 5551 value
    } cases[] = {
        {"RGBA16 4x4", {0, 2, 4, 4, 0, 0, 2, 2}, rgba, 3, 2, rgba[11]},
        {"CI4 16x4", {2, 0, 16, 4, 16, 0x8000, 0, 0}, ci, 5, 1, (uint16_t)(5 << 1 | 1)},
        {"CI4 16x4, high nibble", {2, 0, 16, 4, 16, 0x8000, 0, 0}, ci, 4, 3, (uint16_t)(10 << 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_dl_reset_for_test();
        dev.uploads.clear();
        std::vector<Cmd> cmds;
        testdl::appendTextureLoad(cmds, c.load, at(c.data));
        runCmds(cmds);
        import_texture(0, 0);
        const TriFakeDevice::Upload &u = lastUpload();
        ASSERT_EQ(u.width, c.load.width);
        ASSERT_EQ(u.height, c.load.height);
        std::array<uint8_t, 4> t = texel(u, c.x, c.y);
        // Packs the upload back into the source layout, so one comparison covers all four
        // channels. Any nonzero alpha counts as the single alpha bit.
        uint16_t got = (uint16_t)(five(t[0]) << 11 | five(t[1]) << 6 | five(t[2]) << 1 | (t[3] ? 1 : 0));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(TexConvert, MasksWrapOrCropTheDecodedImage) {
    // A 16 x 8 image whose texel value is its index.
    alignas(8) static uint16_t rgba16[128];
    alignas(8) static uint8_t i8[128];
    for (int i = 0; i < 128; i++) {
        // Blue has five bits, so from index 32 on the value spills into green. The RGBA16 case
        // reads index 20, which still fits.
        rgba16[i] = (uint16_t)(i << 1 | 1); // blue channel carries the index
        i8[i] = (uint8_t)i;
    }
    // A mask of n spans 2^n texels, so masks 5/3 ask for 32 x 8 from a 16 x 8 image. The wider row
    // runs on through the bytes that follow instead of repeating itself: column 20 of row 0 is
    // index 20, in the next row. Past the end it starts over: column 31 of row 7 is (112 + 31) %
    // 128 = 15. Masks 3/2 keep the top left 8 x 4, where (5, 3) is still 3 * 16 + 5 = 53.
    struct Case {
        const char *what;
        uint32_t fmt, siz, line;
        const void *src;
        testdl::TileModes m;
        const char *env;
        uint32_t w, h;
        uint32_t x, y, wantIndex;
    } cases[] = {
        {"RGBA16 under masks 5/3", 0, 2, 32, rgba16, {0, 5, 0, 0, 3, 0}, nullptr, 32, 8, 20, 0, 20},
        {"I8 wraps into the next row", 4, 1, 16, i8, {0, 5, 0, 0, 3, 0}, nullptr, 32, 8, 20, 0, 20},
        {"I8 wraps around the image",
         4,
         1,
         16,
         i8,
         {0, 5, 0, 0, 3, 0},
         nullptr,
         32,
         8,
         31,
         7,
         (7 * 16 + 31) % 128},
        {"I8 wrap off: uploaded as decoded",
         4,
         1,
         16,
         i8,
         {0, 5, 0, 0, 3, 0},
         "QV_NOMASKWRAP",
         16,
         8,
         3,
         2,
         35},
        {"I8 cropped to masks 3/2", 4, 1, 16, i8, {0, 3, 0, 0, 2, 0}, nullptr, 8, 4, 5, 3, 3 * 16 + 5},
        {"I8 crop off", 4, 1, 16, i8, {0, 3, 0, 0, 2, 0}, "QV_NOMASKCROP", 16, 8, 5, 3, 3 * 16 + 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env) setenv(c.env, "1", 1);
        gfx_dl_reset_for_test();
        dev.uploads.clear();
        // Eight rows of the case's line: 256 bytes for RGBA16 and 128 for I8.
        loadBlockAt(c.src, c.line * 8u, 0);
        tile0(c.fmt, c.siz, c.line, 0, 16, 8, c.m);
        import_texture(0, 0);
        // Unset before the fatal checks, so a failing case does not leave the switch on.
        if (c.env) unsetenv(c.env);
        const TriFakeDevice::Upload &u = lastUpload();
        ASSERT_EQ(u.width, c.w);
        ASSERT_EQ(u.height, c.h);
        std::array<uint8_t, 4> t = texel(u, c.x, c.y);
        // The RGBA16 image has its index in blue, while I8 puts the same value in every channel.
        uint32_t index = c.fmt == 0 ? five(t[2]) : t[0];
        EXPECT_EQ(index, c.wantIndex);
    }
}

TEST_F(TexConvert, DegenerateAndOversizedImportsUploadNothing) {
    alignas(8) static uint8_t img[64];
    // A tile with a zero line.
    loadBlockAt(img, 64, 0);
    // The load itself is good. Only the line of 0, which leaves the rows without a length, makes
    // the tile unusable.
    tile0(4, 1, 0, 0, 8, 8);
    import_texture(0, 0);
    EXPECT_TRUE(dev.uploads.empty());
    // Masks of 15 and 15 would need 2^32 bytes: refused, nothing uploaded.
    tile0(0, 2, 8, 0, 4, 8, testdl::TileModes{0, 15, 0, 0, 15, 0});
    import_texture(0, 0);
    EXPECT_TRUE(dev.uploads.empty());
    // Asks the reservation directly: a request for 2^30 bytes must be answered with false, which
    // lets a caller give up the upload.
    EXPECT_FALSE(qv_tex_upload_reserve(1ull << 30));
}

// --- Texture memory ---------------------------------------------------------------------------

TEST_F(TexMemory, SetTileRemapsFormatsAndDefaultsToClamp) {
    // RGBA at 4 or 8 bits becomes colour index of the same size, and the 32-bit IA case becomes
    // I8. A wrap mode of 0 with a mask of 0 has no period to repeat over, so it turns into clamp
    // (2). A mode of 1, or a mask of 5, leaves the mode as it was sent.
    struct Case {
        uint32_t fmt, siz, cms, masks;
        uint8_t wantFmt, wantSiz, wantCms;
    } cases[] = {
        {0, 0, 0, 4, 2, 0, 0}, {0, 1, 0, 4, 2, 1, 0}, {3, 3, 0, 4, 4, 1, 0},
        {0, 2, 0, 0, 0, 2, 2}, {0, 2, 1, 0, 0, 2, 1}, {0, 2, 0, 5, 0, 2, 0},
    };
    for (const auto &c : cases) {
        runCmds(
            {testdl::setTileModes(c.fmt, c.siz, 1, 0, 3, 0, testdl::TileModes{c.cms, c.masks, 0, 0, 0, 0})});
        const TextureTile &t = rdp.texture_tile[3];
        EXPECT_EQ(t.fmt, c.wantFmt);
        EXPECT_EQ(t.siz, c.wantSiz);
        EXPECT_EQ(t.cms, c.wantCms);
        // Each case sends a vertical mode and mask of 0, so the vertical default must be clamp
        // whatever happens horizontally.
        EXPECT_EQ(t.cmt, 2);
    }
}

TEST_F(TexMemory, ARepeatedBlockLoadChangesNothing) {
    alignas(8) static uint8_t a[64];
    loadBlockAt(a, 64, 0);
    // Clears the marks of the first load, so a mark found below can come only from the second.
    rdp.textures_changed[0] = rdp.textures_changed[1] = false;
    loadBlockAt(a, 64, 0);
    EXPECT_FALSE(rdp.textures_changed[0]);
    EXPECT_FALSE(rdp.textures_changed[1]);
    // The address alone must not decide that a load is a repeat: 32 bytes instead of 64 describe a
    // different texture.
    loadBlockAt(a, 32, 0); // same image, another length
    EXPECT_TRUE(rdp.textures_changed[0]);
}

// The second load covers words 16..31 of a 64-word load. What remains of the first is a head of
// words 0..15 and a tail of words 32..63, whose source starts 32 * 8 = 256 bytes into the array.
TEST_F(TexMemory, ALoadOverAnotherLeavesHeadAndTailFragments) {
    alignas(8) static uint8_t a[512], b[128];
    for (int i = 0; i < 512; i++)
        a[i] = (uint8_t)i;
    loadBlockAt(a, 512, 0);  // words 0..63
    loadBlockAt(b, 128, 16); // words 16..31
    int head = -1, tail = -1, live = -1;
    // Records are looked up by source address, so the test does not depend on which slots the
    // loads and the split happen to use.
    for (int i = 0; i < QV_TMEM_BLOCKS; i++) {
        const QvTmemBlock &r = qv_tmem_blocks[i];
        if (r.addr == a) head = i;
        if (r.addr == a + 256) tail = i;
        if (r.addr == b) live = i;
    }
    ASSERT_GE(head, 0);
    ASSERT_GE(tail, 0);
    ASSERT_GE(live, 0);
    EXPECT_EQ(qv_tmem_blocks[head].words, 16);
    EXPECT_EQ(qv_tmem_blocks[head].frag, 1);
    EXPECT_EQ(qv_tmem_blocks[tail].tmem, 32);
    EXPECT_EQ(qv_tmem_blocks[tail].words, 32);
    EXPECT_EQ(qv_tmem_blocks[tail].frag, 1);
    EXPECT_EQ(qv_tmem_blocks[live].frag, 0);

    // A level-of-detail tile inside A's head no longer resolves through A.
    runCmds({testdl::setOtherModeH(16, 1, 0x00010000u)});
    // One row of 8 bytes at word 8, well inside the head's words 0..15.
    tile0(4, 1, 8, 8, 8, 1);
    // Starts as true so that the false expected below proves the resolver wrote it.
    bool composite = true;
    gfx_tex_resolve(0, &composite);
    EXPECT_EQ(rdp.loaded_texture[8].addr, b);
    EXPECT_FALSE(composite);
}

TEST_F(TexMemory, WithoutAFreeRecordTheTailGoesToTheShadowMemory) {
    alignas(8) static uint8_t blocks[16][64];
    alignas(8) static uint8_t big[512], cut[8];
    for (int i = 0; i < 512; i++)
        big[i] = (uint8_t)(i * 7);
    loadBlockAt(big, 512, 0); // words 0..63
    // Fifteen loads of eight words each at words 72, 80, ... 184. They overlap neither the big
    // load nor each other, so none frees a record, and they stay below the palette at word 256.
    for (int i = 1; i < 16; i++)
        loadBlockAt(blocks[i], 64, 64u + 8u * (uint32_t)i);
    loadBlockAt(cut, 8, 0); // cuts the first word off the big load
    // The cut takes word 0, leaving 63 words or 504 bytes that start at byte 8. With no record to
    // describe them, their contents must be found at the same offset of the shadow memory.
    EXPECT_EQ(memcmp(qv_shadow_tmem + 8, big + 8, 504), 0);
}

// Eight-bit texels in 16 rows of 8 need 128 bytes, twice what either load holds, so the import has
// to join both in TMEM order. The second array counts down from 200 and shares no value with the
// first, which shows which load a texel came from.
TEST_F(TexMemory, AStraddlingTileImportsThroughTheComposite) {
    alignas(8) static uint8_t a[64], b[64];
    for (int i = 0; i < 64; i++)
        a[i] = (uint8_t)i, b[i] = (uint8_t)(200 - i);
    loadBlockAt(a, 64, 0); // words 0..7
    loadBlockAt(b, 64, 8); // words 8..15
    runCmds({testdl::setOtherModeH(16, 1, 0x00010000u)});
    tile0(4, 1, 8, 0, 8, 16); // 128 bytes over both loads
    import_texture(0, 0);
    std::vector<uint8_t> both(a, a + 64);
    both.insert(both.end(), b, b + 64);
    EXPECT_EQ(qv_composite_hash, qv_fnv1a(both.data(), both.size()));
    // The key holds the hash of the joined bytes in palette_sum. An address alone would not tell
    // two composites apart that share the first load and differ in the second.
    EXPECT_EQ(gfx_texcache_key(0, true).palette_sum, qv_composite_hash);
    const TriFakeDevice::Upload &u = lastUpload();
    ASSERT_EQ(u.height, 16u);
    // Row 8 begins at byte 64, the first byte of the second load, and the last texel of row 7 is
    // byte 63 of the first.
    EXPECT_EQ(texel(u, 0, 8)[0], 200);
    EXPECT_EQ(texel(u, 7, 7)[0], 63);
}

TEST_F(TexMemory, APaletteLoadRehashesOnlyItsBlocks) {
    alignas(8) static uint16_t pal[256];
    for (int i = 0; i < 256; i++)
        pal[i] = (uint16_t)(i * 3);
    loadPalette(pal, 256, 256, 0x8000);
    // The 256 entries are hashed in 16 blocks of 16, one for each palette a 4-bit texture can
    // choose.
    uint32_t before[16];
    memcpy(before, rdp.palette_block_hash, sizeof before);
    EXPECT_NE(before[0], before[1]);
    rdp.palette_block_hash[0] = 0x1234; // a recompute would overwrite it
    alignas(8) static uint16_t fresh[16];
    for (int i = 0; i < 16; i++)
        fresh[i] = (uint16_t)(0xF000 + i);
    // Word 272 is entry 272 - 256 = 16, so the load covers exactly block 1.
    loadPalette(fresh, 16, 272, 0x8000);
    EXPECT_EQ(rdp.palette[16], 0xF000);
    EXPECT_EQ(rdp.palette_block_hash[0], 0x1234u);
    EXPECT_NE(rdp.palette_block_hash[1], before[1]);
    for (int b = 2; b < 16; b++)
        EXPECT_EQ(rdp.palette_block_hash[b], before[b]) << "block " << b;
}

TEST_F(TexMemory, PaletteLoadsStayInsideThePalette) {
    alignas(8) static uint16_t src[300];
    for (int i = 0; i < 300; i++)
        src[i] = (uint16_t)(0x100 + i);
    // Set by hand, and the loads below send no palette mode command, so a changed value would mean
    // that a copy ran past the last entry.
    rdp.palette_fmt = 0x8000;
    // The cases run in order on one palette. Word 500 is entry 244, so 12 of the 32 entries fit
    // and the last one is src[11]. The refused load must leave entry 0 as the first case wrote it,
    // 0x100.
    struct Case {
        uint32_t count, tmem;
        int checkEntry;
        uint16_t want;
    } cases[] = {
        {300, 256, 255, 0x100 + 255}, // the excess is dropped
        {32, 500, 255, 0x100 + 11},   // entries 244..255 only
        {16, 200, 0, 0x100},          // below the palette: refused, entry 0 kept
    };
    for (const Case &c : cases) {
        runCmds({testdl::setTextureImage(0, 2, 1, at(src)), testdl::setTile(0, 0, 0, c.tmem, 7, 0),
                 testdl::loadTlut(7, 0, 0, c.count - 1u, 0)});
        EXPECT_EQ(rdp.palette[c.checkEntry], c.want) << c.count << " at " << c.tmem;
        EXPECT_EQ(rdp.palette_fmt, 0x8000u) << "the field after the palette";
        // Cutting or refusing a load must not move the source address, which a later load may use
        // without setting it again.
        EXPECT_EQ(rdp.texture_to_load.addr, (const uint8_t *)src);
    }
    EXPECT_EQ(rdp.palette_count256, 256u);
}

TEST_F(TexMemory, ATileLoadCopiesARectangleOfTheImage) {
    // An 8-bit image 16 wide; load columns 4..11 of rows 2..5.
    alignas(8) static uint8_t img[16 * 8];
    for (int i = 0; i < 128; i++)
        img[i] = (uint8_t)i;
    // Tile coordinates are in quarter texels and both corners are included: columns 4..11 make 8
    // and rows 2..5 make 4.
    runCmds({testdl::setTextureImage(4, 1, 16, at(img)), testdl::setTile(4, 1, 1, 0, 7, 0),
             testdl::loadTile(7, 4 << 2, 2 << 2, 11 << 2, 5 << 2)});
    const LoadedTexture &lt = rdp.loaded_texture[0];
    // The address is that of the rectangle's first texel, 2 * 16 + 4 = 36 bytes in. The record
    // then needs both strides: 8 bytes for a loaded row and 16 from one image row to the next.
    EXPECT_EQ(lt.addr, img + 2 * 16 + 4);
    EXPECT_EQ(lt.size_bytes, 32u);
    EXPECT_EQ(lt.line_size_bytes, 8u);
    EXPECT_EQ(lt.full_image_line_size_bytes, 16u);
    EXPECT_EQ(rdp.texture_tile[7].width, 8);
    EXPECT_EQ(rdp.texture_tile[7].height, 4);
}

TEST_F(TexMemory, CI8RowsFollowTheLoadedStride) {
    alignas(8) static uint16_t pal[256];
    // Blue holds the low five bits of the index, enough to tell index 16 from index 8 below.
    for (int i = 0; i < 256; i++)
        pal[i] = (uint16_t)(i << 1 | 1);
    loadPalette(pal, 256, 256, 0x8000);
    alignas(8) static uint8_t img[16 * 4];
    for (int i = 0; i < 64; i++)
        img[i] = (uint8_t)i;
    runCmds({testdl::setTextureImage(2, 1, 16, at(img)), testdl::setTile(2, 1, 1, 0, 7, 0),
             testdl::loadTile(7, 0, 0, 7 << 2, 3 << 2)});
    tile0(2, 1, 8, 0, 8, 4);
    rdp.loaded_texture[0].size_bytes = 32;
    import_texture(0, 0);
    const TriFakeDevice::Upload &u = lastUpload();
    ASSERT_EQ(u.width, 8u);
    ASSERT_EQ(u.height, 4u);
    // Index 16 is the first texel of the image's second row. Stepping by the tile's own 8 bytes
    // would read index 8 instead.
    EXPECT_EQ(five(texel(u, 0, 1)[2]), 16u) << "row 1 starts 16 bytes on";
    // A tile whose line disagrees with a load of no row bytes is skipped.
    rdp.loaded_texture[0].line_size_bytes = 0;
    dev.uploads.clear();
    // Marks the slot changed, unbinds it and empties the cache, because a cache hit would also
    // upload nothing and the test would pass for the wrong reason.
    rdp.textures_changed[0] = true;
    rendering_state.textures[0] = nullptr;
    gfx_texture_cache_clear();
    import_texture(0, 0);
    EXPECT_TRUE(dev.uploads.empty());
}

// --- Cache ------------------------------------------------------------------------------------

class TexCacheFill : public TexFixture {
  protected:
    // The addresses are made up and lie 64 bytes apart, the size of one entry, so no two textures
    // overlap. The tests bind and compare these keys but never import through them, so the memory
    // is not read.
    static TextureCacheKey key(uint32_t i) {
        TextureCacheKey k = {};
        k.texture_addr = (const void *)(uintptr_t)(0x20000000u + i * 64u);
        k.line_size_bytes = 8;
        k.size_bytes = 64;
        return k;
    }
    // n entries, key(0) least recently used; slot 0 holds the last.
    void fill(uint32_t n) {
        // Binding through one slot in rising order sets the order of use. A true result means the
        // key was new and needs converting. The saved pointers are good only while their entries
        // stay in the cache.
        entries.clear();
        for (uint32_t i = 0; i < n; i++) {
            EXPECT_TRUE(gfx_texcache_bind(0, &keys(i)));
            entries.push_back(rendering_state.textures[0]);
        }
    }
    // Makes keys on demand, so that an index gives the same key each time. The reference lasts
    // until a later call grows store.
    const TextureCacheKey &keys(uint32_t i) {
        while (store.size() <= i)
            store.push_back(key((uint32_t)store.size()));
        return store[i];
    }
    std::vector<TextureCacheKey> store;
    std::vector<TextureCacheValue *> entries;
};

TEST_F(TexCacheFill, EvictionSparesBoundAndPinnedEntries) {
    // The search starts at the least recently used entry and skips pinned ones, but no more than
    // 24 of them: with 30 pinned, entry 24 goes although it is pinned. A bound entry is spared
    // even then, so with entry 24 bound the victim is entry 25.
    struct Case {
        const char *what;
        uint32_t pinned; // entries 0 .. pinned - 1
        int boundSlot1;  // entry bound to slot 1, or -1
        uint32_t evicted;
    } cases[] = {
        {"least recently used", 0, -1, 0},
        {"bound one spared", 0, 0, 1},
        {"24 pinned spared", 24, -1, 24},
        {"past 24 pinned, pins no longer spare", 30, -1, 24},
        {"past 24 pinned, still not a bound one", 30, 24, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_dl_reset_for_test();
        fill(GFX_TEXTURE_CACHE_CAPACITY);
        for (uint32_t i = 0; i < c.pinned; i++)
            entries[i]->pins = 1;
        if (c.boundSlot1 >= 0) rendering_state.textures[1] = entries[(size_t)c.boundSlot1];
        // The cache is full and this key is new, so exactly one entry has to make room.
        EXPECT_TRUE(gfx_texcache_bind(0, &keys(GFX_TEXTURE_CACHE_CAPACITY)));
        EXPECT_TRUE(qv_up_evicted);
        EXPECT_EQ(gfx_texture_cache_count(), (uint32_t)GFX_TEXTURE_CACHE_CAPACITY);
        // Checking the first 32 covers every expected victim and shows that no neighbour was
        // dropped with it.
        for (uint32_t i = 0; i < 32; i++)
            EXPECT_EQ(gfx_texcache_find(&keys(i)) != nullptr, i != c.evicted) << "entry " << i;
    }
}

TEST_F(TexCacheFill, FreedIdsWaitTheirAge) {
    struct Case {
        const char *age;
        uint32_t reusedAfter; // frames after the release
    } cases[] = {{nullptr, 3}, {"0", 0}, {"1", 1}, {"-4", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.age ? c.age : "unset");
        if (c.age) setenv("QV_TEXIDAGE", c.age, 1);
        gfx_dl_reset_for_test();
        num_dls = 100;
        // The second entry takes over the slot, so the first is no longer bound when it is
        // deleted.
        fill(2);
        uint32_t freed = entries[0]->texture_id;
        gfx_texture_cache_delete_now(keys(0).texture_addr);
        uint32_t frame = 0;
        // Binds one new key per frame until the freed id comes back. With the switch unset, frames
        // 100, 101 and 102 get other ids and frame 103 gets the freed one. A negative age acts as
        // 0, which is reuse in the same frame.
        for (uint32_t i = 2;; i++) {
            // Ends the loop if the id is never handed out again.
            ASSERT_LT(frame, 10u);
            gfx_texcache_bind(0, &keys(i));
            if (rendering_state.textures[0]->texture_id == freed) break;
            frame++;
            num_dls++;
        }
        EXPECT_EQ(frame, c.reusedAfter);
        EXPECT_TRUE(qv_up_recycled);
        unsetenv("QV_TEXIDAGE");
    }
    num_dls = 0;
}

TEST_F(TexCacheFill, RebindingTheBoundKeyCostsNoDeviceCall) {
    fill(2);
    dev.calls.clear();
    // The last key filled is still in slot 0. False means that the texture needs no conversion.
    EXPECT_FALSE(gfx_texcache_bind(0, &keys(1)));
    EXPECT_TRUE(dev.calls.empty());
    EXPECT_FALSE(gfx_texcache_bind(0, &keys(0))); // a hit selects, converts nothing
    EXPECT_EQ(dev.count("select_texture"), 1u);
    EXPECT_EQ(dev.count("new_texture"), 0u);
}

TEST_F(TexCacheFill, RequestsWaitForTheRenderThread) {
    fill(3);
    // From here on, deletes and clears are queued, and gfx_async_apply_pending carries them out.
    gfx_set_async_mode(1);
    uint32_t deletes = qv_texcache_delete_gen;
    gfx_texture_cache_delete(keys(0).texture_addr);
    EXPECT_NE(gfx_texcache_find(&keys(0)), nullptr) << "still drawable until the apply pass";
    gfx_async_apply_pending();
    EXPECT_EQ(gfx_texcache_find(&keys(0)), nullptr);
    EXPECT_EQ(qv_texcache_delete_gen, deletes + 1);

    // A clear, then a delete, in one frame: the clear covers the delete.
    gfx_texture_cache_clear_c();
    gfx_texture_cache_delete(keys(1).texture_addr);
    // Two of the three entries are left after the first delete, and both requests are still
    // waiting.
    EXPECT_EQ(gfx_texture_cache_count(), 2u);
    gfx_async_apply_pending();
    EXPECT_EQ(gfx_texture_cache_count(), 0u);
    // The delete count stands where the first delete put it, so the delete covered by the clear
    // was not carried out separately.
    EXPECT_EQ(qv_texcache_delete_gen, deletes + 1);
    // The bound entry is gone too, so the slot must not keep pointing at it, and the changed mark
    // makes the next draw import again.
    EXPECT_EQ(rendering_state.textures[0], nullptr);
    EXPECT_TRUE(rdp.textures_changed[0]);
}

TEST_F(TexCacheFill, APaletteBlockChangesOnlyTheKeysThatUseIt) {
    alignas(8) static uint16_t pal[256];
    for (int i = 0; i < 256; i++)
        pal[i] = (uint16_t)i;
    loadPalette(pal, 256, 256, 0x8000);
    alignas(8) static uint8_t img[8];
    loadBlockAt(img, 8, 0);
    // Describes the same 8 image bytes as 16 four-bit texels under the given palette. It resolves
    // the tile before building the key, since the key depends on whether the tile is a composite.
    auto keyWith = [&](uint32_t palette) {
        tile0(2, 0, 8, 0, 16, 1, {}, palette);
        bool composite = false;
        gfx_tex_resolve(0, &composite);
        return gfx_texcache_key(0, composite);
    };
    TextureCacheKey one = keyWith(1), two = keyWith(2);
    EXPECT_FALSE(one == two);
    alignas(8) static uint16_t block2[16] = {0xFFFF};
    // Word 256 + 32 is entry 32, the start of palette 2. Palette 1 ends at entry 31, so its key
    // must not change, or textures that look the same would be converted again.
    loadPalette(block2, 16, 256 + 32, 0x8000);
    EXPECT_TRUE(keyWith(1) == one);
    EXPECT_FALSE(keyWith(2) == two);
}

TEST_F(TexCacheFill, FilterChangeDropsTexturesAndPrograms) {
    fill(4);
    gfx_set_texture_filter_now(FILTER_NONE);
    EXPECT_EQ(gfx_texture_cache_count(), 0u);
    // The ids of the four dropped textures go back to the free list instead of being lost.
    EXPECT_EQ(gfx_texcache_free_ids(), 4u);
    EXPECT_EQ(dev.count("clear_shaders"), 1u);
    EXPECT_EQ(dev.count("set_texture_filter"), 1u);
}

} // namespace
