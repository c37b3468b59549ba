// Display-list texture commands as word streams: texSelect for image table
// entries, the expansion of compact texture commands with its tile filter,
// and the water lists' tick.
#include "gfx/gfx_words.h"
#include "model/texture_fixture.h"

#include "game/level/lvl.h"
#include "game/model/image_static_data.h"
#include "game/model/texdl.h"

#include <math.h>

namespace {

// Feeds texture table entries and short display lists to the texture code and compares the
// commands that come out word by word. texSelect moves the caller's pointer past what it wrote and
// replaces the entry's number with the address of the loaded data, so the expected words are built
// after the call. texLoadFromGdl instead returns a length in bytes, or -1 if the destination is
// too small. The last test drives the water tick through globals and reads the result out of two
// lists that the tick patches in place. Entries built here are zeroed first, so the fields not
// passed in are 0.
sImageTableEntry entry(u32 num, u8 w, u8 h, u8 level, u8 fmt, u8 depth) {
    sImageTableEntry e;
    memset(&e, 0, sizeof e);
    e.texturenum = num;
    e.width = w;
    e.height = h;
    e.level = level;
    e.format = fmt;
    e.depth = depth;
    return e;
}

} // namespace

using TexSelect = TextureTest;

TEST_F(TexSelect, ASingleLevelRgba16Entry) {
    sImageTableEntry e = entry(300, 32, 32, 0, G_IM_FMT_RGBA, G_IM_SIZ_16b);
    Gfx buf[64], *p = buf;
    texSelect(&p, &e, TEX_KIND_OPAQUE, 1, 0);
    const u32 data = e.texturenum;
    // One word holds either a number or an address, and the size tells them apart, so the address
    // has to lie above the largest number.
    ASSERT_GT(data, TEX_NUMBER_MAX_WORD) << "the entry's word became the data address";
    // The load covers 32 x 32 = 1,024 texels, so its last index is 0x3FF. A row is 64 bytes or 8
    // words, giving the step 2048 / 8 = 0x100. The tile's edge is 31 in quarter texels, 0x7C.
    expectGfxWords(gfxWords(buf, p), {{0xE7000000, 0},
                                      {0xBA001402, 0},
                                      {0xB900031D, 0x00552078},
                                      {0xBB000001, 0xFFFFFFFF},
                                      {0xBA001001, 0},
                                      {0xFC121824, 0xFF33FFFF},
                                      {0xFD100000, data},
                                      {0xF5100000, 0x07000000},
                                      {0xE6000000, 0},
                                      {0xF3000000, 0x073FF100},
                                      {0xE7000000, 0},
                                      {0xBA000E02, 0},
                                      {0xF5101000, 0x00014050},
                                      {0xF2000000, 0x0007C07C}});
    // Already an address: not loaded again, the number read in front of it.
    u8 *left = g_PortGlobalTexPool.leftpos;
    p = buf;
    texSelect(&p, &e, TEX_KIND_OPAQUE, 1, 0);
    // An unmoved pool position shows that the second call took no new memory, while it still
    // writes all 14 commands.
    EXPECT_EQ(g_PortGlobalTexPool.leftpos, left);
    EXPECT_EQ(p - buf, 14);
}

TEST_F(TexSelect, A256ColourCi8EntryLoadsItsPalette) {
    sImageTableEntry e = entry(133, 32, 32, 0, G_IM_FMT_CI, G_IM_SIZ_8b);
    Gfx buf[64], *p = buf;
    texSelect(&p, &e, TEX_KIND_OPAQUE, 1, 0);
    // The 1,024 one-byte texels load as 512 units of 16 bits, last index 0x1FF. The 256 colours
    // follow them in the same data, so the palette load runs from 512 to 767 and goes to texture
    // memory word 256, behind the picture.
    const u32 data = e.texturenum;
    // 512 units loaded; k = 768 is not less than 512: S 512, T 0.
    expectGfxWords(gfxWords(buf, p), {{0xE7000000, 0},
                                      {0xBA001402, 0},
                                      {0xB900031D, 0x00552078},
                                      {0xBB000001, 0xFFFFFFFF},
                                      {0xBA001001, 0},
                                      {0xFC121824, 0xFF33FFFF},
                                      {0xFD500000, data},
                                      {0xF5500000, 0x07000000},
                                      {0xE6000000, 0},
                                      {0xF3000000, 0x071FF200},
                                      {0xE7000000, 0},
                                      {0xF5000100, 0x07000000},
                                      {0xE6000000, 0},
                                      {0xF0800000, 0x07BFC000},
                                      {0xE7000000, 0},
                                      {0xBA000E02, 0x8000},
                                      {0xF5480800, 0x00014050},
                                      {0xF2000000, 0x0007C07C}});
}

TEST_F(TexSelect, AMultiLevelEntryTilesEachLevel) {
    sImageTableEntry e = entry(404, 32, 32, 3, G_IM_FMT_RGBA, G_IM_SIZ_16b);
    Gfx buf[64], *p = buf;
    texSelect(&p, &e, TEX_KIND_OPAQUE, 1, 0);
    // The levels are 32, 16 and 8 texels square, 1,344 in all, so one load ends at index 0x53F.
    // Their rows take 8, 4 and 2 words, so no single row step would fit them and it is 0. Each
    // level then gets its own tile, with edges 0x7C, 0x3C and 0x1C.
    const u32 data = e.texturenum;
    // 1,024 + 256 + 64 units; levels at 0, 256 and 320 words.
    expectGfxWords(gfxWords(buf, p), {{0xE7000000, 0},
                                      {0xBA001402, 0x00100000},
                                      {0xB900031D, 0x0C192078},
                                      {0xBB001001, 0xFFFFFFFF},
                                      {0xBA001001, 0x00010000},
                                      {0xFC26A004, 0x1F1093FF},
                                      {0xFD100000, data},
                                      {0xF5100000, 0x07000000},
                                      {0xE6000000, 0},
                                      {0xF3000000, 0x0753F000},
                                      {0xE7000000, 0},
                                      {0xBA000E02, 0},
                                      {0xF5101000, 0x00014050},
                                      {0xF2000000, 0x0007C07C},
                                      {0xF5100900, 0x01010441},
                                      {0xF2000000, 0x0103C03C},
                                      {0xF5100540, 0x0200C832},
                                      {0xF2000000, 0x0201C01C}});
}

TEST_F(TexSelect, NoEntryIsAnUntexturedSetup) {
    Gfx buf[8], *p = buf;
    // A null entry is valid input: the modes and the combiner are still set, but no picture
    // address, load or tile follows.
    texSelect(&p, nullptr, TEX_KIND_TRANSLUCENT, 2, 0);
    expectGfxWords(gfxWords(buf, p), {{0xE7000000, 0},
                                      {0xBA001402, 0},
                                      {0xB900031D, 0x00504DD8},
                                      {0xBB020001, 0xFFFFFFFF},
                                      {0xFCFFFFFF, 0xFFFE793C}});
}

using TexGdl = TextureTest;

TEST_F(TexGdl, TwoCompactCommandsInARowShareTheTextureCommandAndTheTiles) {
    const Gfx src[] = {{0xC0000004, 50}, {0xC0000004, 50}, {0xB8000000, 0}};
    Gfx dst[32];
    // The first command expands to ten. The second repeats just the four that load the picture, as
    // the load tile, the texture command and tile 0 are already set. With the end command that
    // makes 15.
    const s32 n = texLoadFromGdl(src, sizeof src, dst, sizeof dst, nullptr);
    // Looked up after the expansion, because that is what puts texture 50 into the pool. A row of
    // 11 texels is 22 bytes, padded to 3 words or 12 units; six rows make 72, and 2048 / 3 rounds
    // up to 683.
    const u32 data = (u32)(uintptr_t)texFindInPool(50, nullptr)->data;
    // An 11 x 6 IA16 texture: rows of 3 words, 72 units, load step 683.
    ASSERT_EQ(n, 15 * 8);
    expectGfxWords(gfxWords(dst, dst + 15), {{0xE7000000, 0},
                                             {0xBB000001, 0xFFFFFFFF},
                                             {0xFD700000, data},
                                             {0xF5700000, 0x07000000},
                                             {0xE6000000, 0},
                                             {0xF3000000, 0x070472AB},
                                             {0xE7000000, 0},
                                             {0xBA000E02, 0},
                                             {0xF5700600, 0x0000C040},
                                             {0xF2000000, 0x00028014},
                                             {0xFD700000, data},
                                             {0xE6000000, 0},
                                             {0xF3000000, 0x070472AB},
                                             {0xE7000000, 0},
                                             {0xB8000000, 0}});
}

TEST_F(TexGdl, AMissingSecondTextureLeavesOnlyTheTextureCommand) {
    testing::internal::CaptureStderr();
    // This form names two textures in one word: 50 in the low 12 bits and 4095 in the next 12.
    // Number 4095 cannot be loaded, so neither texture gets any load or tile commands, yet the end
    // command is still copied.
    const Gfx src[] = {{0xC0000001, 4095u << 12 | 50}, {0xB8000000, 0}};
    Gfx dst[32];
    const s32 n = texLoadFromGdl(src, sizeof src, dst, sizeof dst, nullptr);
    // The captured text is dropped; the capture keeps the expected complaint out of the test
    // output.
    testing::internal::GetCapturedStderr();
    expectGfxWords(gfxWords(dst, dst + n / 8), {{0xE7000000, 0}, {0xBB000001, 0xFFFFFFFF}, {0xB8000000, 0}});
}

TEST_F(TexGdl, WaterTexturesCallTheirListAndClearTheFilter) {
    const Gfx src[] = {{0xC0000004, IMGS_WATER_TEX_A}, {0xC0000004, IMGS_WATER_TEX_A}, {0xB8000000, 0}};
    Gfx dst[64];
    const s32 n = texLoadFromGdl(src, sizeof src, dst, sizeof dst, nullptr) / 8;
    std::vector<s32> calls, tiles;
    for (s32 i = 0; i < n; i++) {
        if (dst[i].w0 == 0x06000000) {
            calls.push_back(i);
            EXPECT_EQ(dst[i].w1, (u32)(uintptr_t)MipMap2C_Something_Setup);
        }
        // The tile number sits in the top byte of the second word, so the check for 0 leaves out
        // the load tile, number 7.
        if (dst[i].w0 >> 24 == 0xF5 && (dst[i].w1 >> 24) == 0) tiles.push_back(i);
    }
    // Stops here on a wrong count, since calls[1] is read next. The last slot, n - 1, is the end
    // command, so n - 2 is the slot just before it.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], n - 2) << "the call follows the texture's commands";
    EXPECT_EQ(tiles.size(), 2u) << "after the call the filter starts over, so tile 0 is written again";
}

TEST_F(TexGdl, ADestinationOneCommandShortIsReportedNotOverrun) {
    const Gfx src[] = {{0xC0000004, 50}, {0xB8000000, 0}};
    Gfx dst[16];
    // A first run with ample room measures the exact size. If n is 88, the second run is offered
    // 80 bytes and slot 10 must keep its marker.
    const s32 n = texLoadFromGdl(src, sizeof src, dst, sizeof dst, nullptr);
    ASSERT_GT(n, 0);
    // Every slot is overwritten so that leftovers of the first run cannot be taken for output of
    // the second.
    for (Gfx &g : dst) g = {0xDEADBEEF, 0xDEADBEEF};
    testing::internal::CaptureStderr();
    EXPECT_EQ(texLoadFromGdl(src, sizeof src, dst, n - 8, nullptr), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dst[n / 8 - 1].w0, 0xDEADBEEF) << "nothing past the destination";
    EXPECT_NE(log.find("does not fit its"), std::string::npos) << log;
    // A source under one command writes nothing.
    dst[0].w0 = 0xDEADBEEF;
    // A command is eight bytes, so seven hold none. The result is 0, which is not the error value
    // -1.
    EXPECT_EQ(texLoadFromGdl(src, 7, dst, sizeof dst, nullptr), 0);
    EXPECT_EQ(dst[0].w0, 0xDEADBEEF);
}

TEST(WaterScroll, OffsetsAndTheWaveWrapAndPatchBothLists) {
    texScrollReset();
    const s32 saved = g_ClockTimer;
    // The tick reads this clock, so it is fixed at 1 to make each call count as one step.
    g_ClockTimer = 1;
    for (int i = 0; i < 158; i++) waterTexScrollTick();
    EXPECT_LT(g_WaterWaveAngle, 0.1f) << "the angle wrapped after 158 ticks";
    for (int i = 158; i < 1024; i++) waterTexScrollTick();
    // The offset grows by 0.25 a tick, which a float holds exactly, so comparing with 0 needs no
    // tolerance.
    EXPECT_EQ(g_WaterScrollA, 0.0f) << "256 after 1,024 ticks wraps to 0";
    // One more tick brings the offset to exactly 200. The second offset is then 200 + 90 = 290,
    // less 256, which is 34.
    g_WaterScrollA = 199.75f;
    waterTexScrollTick();
    for (const Gfx *list : {MipMap2C_Something_Setup, MipMap2C_Something2_Setup}) {
        EXPECT_EQ(list[2].w0 >> 12 & 0xFFF, 200u);
        EXPECT_EQ(list[3].w0 >> 12 & 0xFFF, 34u) << "(A + 90) modulo 256";
        // The wave swings between 1 and 255, so it fits the low byte; the fraction is cut off, not
        // rounded.
        EXPECT_EQ(list[4].w0 & 0xFF, (u32)(s32)(127.0f * sinf(g_WaterWaveAngle) + 128.0f));
    }
    // The clock and the scroll state outlive the test, so both are put back for whatever runs
    // next.
    g_ClockTimer = saved;
    texScrollReset();
}
