// The portraits and arena photos decoded from the test cartridge's
// intensity tiles: the counts logged, pixels equal to the builder's picture
// (the one-texel overlap, flipped rows, nibble order, both strides), the
// group picture's colour tiles left empty, and tiles that must not convert.
#include "model/texture_fixture.h"
#include "overlay/ov_model.h"
#include "port_overlay.h"

#include <string>

namespace {

// Row i lists the four texture numbers of picture i in the order handed to the builder. The order
// decides which tile lands where, so the last row must not be sorted. Row 0 is the group picture
// and is never compared.
const int kTiles[16][4] = {
    {2602, 2603, 2604, 2605}, {2610, 2611, 2612, 2613}, {2614, 2615, 2616, 2617}, {2606, 2607, 2608, 2609},
    {2632, 2633, 2634, 2635}, {2636, 2637, 2638, 2639}, {2640, 2641, 2642, 2643}, {2644, 2645, 2646, 2647},
    {2648, 2649, 2650, 2651}, {2652, 2653, 2654, 2655}, {2656, 2657, 2658, 2659}, {2660, 2661, 2662, 2663},
    {2664, 2665, 2666, 2667}, {2668, 2669, 2670, 2671}, {2682, 2683, 2684, 2685}, {2694, 2693, 2691, 2692},
};

// Decoded photos are kept by the overlay model, outside the fixture, so they are reset on both
// sides of each test. Otherwise one test's decode would satisfy the next one's checks.
class OverlayPhotos : public TextureTest {
  protected:
    void SetUp() override {
        TextureTest::SetUp();
        ovModelTestReset();
    }
    void TearDown() override {
        ovModelTestReset();
        TextureTest::TearDown();
    }
};

TEST_F(OverlayPhotos, PortraitsMatchTheBuildersPictures) {
    testing::internal::CaptureStderr();
    ovPhotosDecode();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: overlay: 15 character portraits from the ROM\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" arena photos from the ROM\n"), std::string::npos);
    const OvPhoto *p = ovPhotosPeek();
    EXPECT_EQ(p[0].w, 0) << "the group picture's colour tiles make no portrait";
    EXPECT_EQ(p[0].rgba, nullptr);
    for (int i = 1; i < 16; i++) {
        SCOPED_TRACE(i);
        int w = 0, h = 0;
        std::vector<uint8_t> want = tcPhotoPicture(kTiles[i], 4, &w, &h);
        ASSERT_FALSE(want.empty());
        // The sizes must match before the memcmp below, which reads as many bytes from the decoded
        // picture as the builder's has.
        ASSERT_EQ(p[i].w, w);
        ASSERT_EQ(p[i].h, h);
        EXPECT_EQ(w, 23) << "12-texel tiles overlapping by one";
        ASSERT_NE(p[i].rgba, nullptr);
        EXPECT_EQ(memcmp(p[i].rgba, want.data(), want.size()), 0);
    }
    // Portrait 15's four tiles carry different levels: its corners differ.
    const OvPhoto &q = ovPhotosPeek()[15];
    // Compares the red bytes of the top left and top right pixels; at a width of 23 the second is
    // at 22 * 4 = 88.
    EXPECT_NE(q.rgba[0], q.rgba[(q.w - 1) * 4]);
}

TEST_F(OverlayPhotos, WaitForTheFrontEndAndTheAsk) {
    const OvPhoto *p = nullptr;
    testing::internal::CaptureStderr();
    portOverlayMenuTick(0, 0);
    // A failed get still counts as the ask that a later tick acts on.
    EXPECT_EQ(ovPhotosGet(&p), 0) << "not asked before: nothing decoded";
    portOverlayMenuTick(1, 0);
    EXPECT_EQ(ovPhotosGet(&p), 0) << "asked, but a stage runs";
    portOverlayMenuTick(0, 1);
    // Taken before the last get, so the log line proves that the tick did the decoding.
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ovPhotosGet(&p), 1);
    EXPECT_NE(log.find("character portraits"), std::string::npos);
    EXPECT_GT(p[3].w, 0);
}

TEST_F(OverlayPhotos, TilesThatDoNotConvert) {
    unsigned char px[4 * 4 * 4];
    // A fill value that shows up any stray write.
    memset(px, 0xAB, sizeof px);
    OvPhoto pic{4, 4, px};
    u8 texels[64] = {0};
    tex t{};
    t.data = texels;
    t.gbiformat = 4;
    t.depth = 1;
    struct Case {
        // Zero width, zero height, then three pairs of format and depth that are refused.
        int w, h, fmt, depth;
    } cases[] = {{0, 4, 4, 1}, {4, 0, 4, 0}, {4, 4, 0, 2}, {4, 4, 3, 1}, {4, 4, 4, 2}};
    for (const Case &c : cases) {
        t.width = (u8)c.w;
        t.height = (u8)c.h;
        t.gbiformat = (u8)c.fmt;
        t.depth = (u8)c.depth;
        EXPECT_EQ(ovPhotoPutTile(&t, &pic, 0, 0), 0) << c.w << "x" << c.h << " format " << c.fmt;
    }
    for (unsigned char b : px) ASSERT_EQ(b, 0xAB) << "nothing written";
    // A tile larger than the picture writes only inside it.
    t.width = 8;
    t.height = 8;
    t.gbiformat = 4;
    t.depth = 1;
    // Placed at (2, 2), only 2 x 2 of the tile's 8 x 8 texels fit. Byte 63 is the last pixel's
    // alpha: 255 although the texels are all zero. Pixel (0, 0) lies before the offset and keeps
    // its fill.
    EXPECT_EQ(ovPhotoPutTile(&t, &pic, 2, 2), 1);
    EXPECT_EQ(px[(3 * 4 + 3) * 4 + 3], 255);
    EXPECT_EQ(px[0], 0xAB);
}

}  // namespace
