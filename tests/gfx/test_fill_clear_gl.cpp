// A whole-picture fill handed to a real context (llvmpipe under Xvfb) as a
// clear leaves the very pixels the drawn fill leaves: under and over other
// fills, within a scissor, at the picture's exact size and enlarged.
#include "gfx/dl_fixture.h"

#include "test_window_fixture.h"

#include <vector>

namespace fill_clear_gl_test {

namespace {

const int kW = 160, kH = 120; // the shared window

uint8_t sImages[2][kW * kH * 2]; // addresses only

// Corners are in quarter pixels and the lower-right one goes in the first word. The fields are 12
// bits wide and not masked. A lower-right of 1276, 956 names pixel 319, 239, the last of a 320 by
// 240 picture.
Gfx fill(int ulx, int uly, int lrx, int lry) {
    return Gfx{0xF6000000u | (uint32_t)lrx << 12 | (uint32_t)lry, (uint32_t)ulx << 12 | (uint32_t)uly};
}
// Takes whole pixels, unlike fill(), and puts the upper-left corner in the first word.
Gfx scissor(int ulx, int uly, int lrx, int lry) {
    return Gfx{0xED000000u | (uint32_t)(4 * ulx) << 12 | (uint32_t)(4 * uly),
               (uint32_t)(4 * lrx) << 12 | (uint32_t)(4 * lry)};
}
// The 16-bit colour is repeated in both halves of the word: red 0xF801 becomes 0xF801F801.
Gfx fillColour(uint16_t c) { return Gfx{0xF7000000u, (uint32_t)c << 16 | c}; }
// Sets the two-bit cycle type at bit 20 to 3, the fill cycle.
const Gfx kFillCycle = {0xBA001402u, 0x00300000u};

class FillClearGL : public DlFixture {
  protected:
    void SetUp() override {
        // The skip comes before the base set-up, so without a display neither the fixture nor the
        // window is touched.
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        DlFixture::SetUp();
        intoTheWindow(kW, kH);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a skip in SetUp, and then there is no base set-up to
        // undo.
        if (IsSkipped()) return;
        // The switch is a global that outlives the test, so the value left by the last frame()
        // call must not stay.
        gfx_fill_as_clear = true;
        DlFixture::TearDown();
        qvTestWindowRestore();
    }
    // One frame from the device's own clear, and the window's pixels.
    std::vector<uint8_t> frame(const std::vector<Gfx> &cmds, bool asClear, uint32_t *tris) {
        gfx_fill_as_clear = asClear;
        // Both runs of a case start from the same reset state and a cleared framebuffer, so a
        // pixel difference can come only from how the fill was carried out.
        gfx_dl_reset_for_test();
        gfx_tri_reset_for_test();
        glViewport(0, 0, kW, kH);
        gfx_opengl_clear_framebuffer(true, true);
        // The depth and colour images get different addresses, so a fill of the colour image is
        // not taken for one of the depth image.
        rdp.z_buf_address = sImages[0];
        rdp.color_image_address = sImages[1];
        rdp.other_mode_l = 0;
        rdp.combine_mode = 0;
        qv_tris_drawn = 0;
        num_dls++;
        run(cmds);
        // Sends out triangles still held in the batch before the pixels are read back.
        gfx_flush();
        *tris = qv_tris_drawn;
        return qvTestWindowPixels(kW, kH);
    }
};

TEST_F(FillClearGL, AClearedFillLeavesTheDrawnFillsPixels) {
    // These are 5551 colours with the alpha bit set; grey is 15 in each of the three channels.
    const uint16_t red = 0xF801, green = 0x07C1, blue = 0x003F, grey = 0x7BDF, black = 0x0001;
    // Each list holds exactly one fill that covers the whole picture or scissor. The grey fill of
    // the second case stops at row 117 of 0 to 119, so it is drawn in both runs.
    struct Case {
        const char *what;
        std::vector<Gfx> cmds;
    } cases[] = {
        {"the game's clear to black over a red corner, a green box on top",
         {scissor(0, 0, kW, kH), kFillCycle, fillColour(red), fill(0, 0, 160, 120), fillColour(black),
          fill(0, 0, 1276, 956), fillColour(green), fill(200, 120, 400, 280)}},
        {"blue within a scissor over a grey picture",
         {scissor(0, 0, kW, kH), kFillCycle, fillColour(grey), fill(0, 0, 4 * (kW - 1), 4 * (kH - 1) - 8),
          scissor(30, 20, 110, 90), fillColour(blue), fill(0, 0, 1276, 956)}},
        {"the picture's exact size (not enlarged), then a box",
         {scissor(0, 0, kW, kH), kFillCycle, fillColour(grey), fill(40, 40, 400, 300), fillColour(blue),
          fill(0, 0, 4 * (kW - 1), 4 * (kH - 1)), fillColour(red), fill(0, 0, 80, 80)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t drawnTris = 0, clearedTris = 0;
        const std::vector<uint8_t> drawn = frame(c.cmds, false, &drawnTris);
        const std::vector<uint8_t> cleared = frame(c.cmds, true, &clearedTris);
        // A drawn fill costs two triangles and a clear costs none, so the counts differ by 2 for
        // the single converted fill.
        EXPECT_EQ(clearedTris + 2, drawnTris) << "one fill became a clear";
        int differ = 0, first = -1;
        for (size_t i = 0; i < drawn.size(); i++)
            if (drawn[i] != cleared[i]) {
                // Bytes are four to a pixel: byte 1300 is pixel 325, reported as (5, 2) in the
                // 160-wide window.
                if (first < 0) first = (int)i;
                differ++;
            }
        EXPECT_EQ(differ, 0) << "first at pixel " << first / 4 << " (" << (first / 4) % kW << ", "
                             << (first / 4) / kW << ")";
        // The picture holds more than one colour.
        bool varied = false;
        // Two blank pictures would also compare equal, so one pixel must differ from the first in
        // red, green or blue.
        for (size_t i = 4; i < drawn.size() && !varied; i += 4)
            varied = drawn[i] != drawn[0] || drawn[i + 1] != drawn[1] || drawn[i + 2] != drawn[2];
        EXPECT_TRUE(varied);
    }
}

} // namespace

} // namespace fill_clear_gl_test
