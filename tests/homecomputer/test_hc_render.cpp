// The home computer's screen through the real renderer on a real context
// (llvmpipe under Xvfb): snapshot 0 of the test cartridge after 30 frames,
// drawn by the emulator menu's constructor into the shared 160x120 window,
// which shows the console's 320x240 picture at half size. The bars fill
// (32, 24)-(288, 216) of the console picture; outside it stays black. A
// key pressed later shows too: rewritten tiles are imported again.
#include "gfx/dl_fixture.h"

#include "core/memp_fixture.h"
#include "game/homecomputer/hc_internal.h"
#include "game/menu/menu_handlers.h"
#include "gfx/test_window_fixture.h"
#include "level/level_fixture.h"
#include "testcart_homecomputer.h"

#include <stdlib.h>

#include <vector>

namespace hc_render_test {

namespace {

const int kW = 160, kH = 120; // the shared window

u16 gHeld;
void noConsume(void) {}
u16 heldButtons(s32 pad, u16 mask) { return pad == 0 ? (u16)(gHeld & mask) : 0; }
s32 centred(s32, s32, s32) { return 0; }
const SpecPadSource kPad = {noConsume, heldButtons, centred, centred};

class HcRenderGL : public DlFixture {
protected:
    void SetUp() override {
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        DlFixture::SetUp();
        picture(kW, kH);
        gfx_set_async_mode(0);
        gfx_rapi = &gfx_opengl_api;
        saved_ = {ptr_spectrum_roms, ptr_pc_keyboard_table_alloc, ptr_300alloc, ptr_6000alloc};
        spectrumSetPadSourceForTest(&kPad);
        gHeld = 0;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        spectrumSetPadSourceForTest(nullptr);
        ptr_spectrum_roms = saved_[0];
        ptr_pc_keyboard_table_alloc = saved_[1];
        ptr_300alloc = saved_[2];
        ptr_6000alloc = saved_[3];
        DlFixture::TearDown();
        qvTestWindowRestore();
    }
    // The emulator menu's frame drawn into the window; its pixels.
    static std::vector<uint8_t> draw(void) {
        std::vector<Gfx> list(SPEC_DRAW_COMMANDS + 64);
        list[0] = Gfx{0xED000000u, (u32)(320 * 4) << 12 | (u32)(240 * 4)}; // scissor: the whole picture
        Gfx *end = constructor_menu19_spectrum(list.data() + 1);
        *end++ = Gfx{0xB8000000u, 0};
        EXPECT_LE((size_t)(end - list.data()), list.size());
        qvTestWindowClear(kW, kH);
        gfx_run_dl(list.data());
        gfx_flush();
        return qvTestWindowPixels(kW, kH);
    }
    // The window's pixel (x, y from the top left): r, g, b.
    static void pixel(const std::vector<uint8_t> &px, int x, int y, int out[3]) {
        const uint8_t *p = &px[(size_t)(4 * ((kH - 1 - y) * kW + x))];
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
    }

private:
    std::vector<u8 *> saved_;
};

TEST_F(HcRenderGL, SnapshotZeroDrawsItsBarsInTheMiddleOfThePicture) {
    ScopedTestCartridge cart;
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";
    ASSERT_TRUE(cart.loaded()) << cart.log;
    TestBanks banks;
    TestBanks::splitArena("-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400");
    testing::internal::CaptureStdout();
    init_spectrum_game(0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(spec_stopped, 0);
    for (int f = 0; f < 30; f++) run_spectrum_game();

    std::vector<uint8_t> px = draw();

    // Normal colours at 16 of 31, the bright row at 31; console pixels at
    // half size.
    const int tol = 24;
    for (int c = 0; c < 8; c++) {
        int got[3];
        pixel(px, (32 + 32 * c + 16) / 2, (24 + 32) / 2, got);
        const int want[3] = {(c & 2) ? 132 : 0, (c & 4) ? 132 : 0, (c & 1) ? 132 : 0};
        for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], want[k], tol) << "bar " << c << " channel " << k;
        pixel(px, (32 + 32 * c + 16) / 2, (24 + TC_SPEC_BRIGHT_ROW * 8 + 4) / 2, got);
        const int bright[3] = {(c & 2) ? 255 : 0, (c & 4) ? 255 : 0, (c & 1) ? 255 : 0};
        for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], bright[k], tol) << "bright " << c << " channel " << k;
    }
    // The first and last columns of bar 7 lie inside the picture's edges.
    int got[3];
    pixel(px, (32 + 7 * 32 + 2) / 2, 20, got);
    EXPECT_GT(got[0], 100) << "bar 7 starts at console x 256";
    pixel(px, (288 - 2) / 2, 20, got);
    EXPECT_GT(got[0], 100) << "bar 7 ends at console x 288";
    // Black outside (32, 24)-(288, 216).
    const int outside[][2] = {{4, 60}, {kW - 4, 60}, {80, 4}, {80, kH - 4}, {15, 13}, {145, 13}};
    for (const auto &o : outside) {
        pixel(px, o[0], o[1], got);
        EXPECT_LE(got[0] + got[1] + got[2], 3 * 8) << o[0] << "," << o[1];
    }

    // A held: the program lights key 0's cell in a tile the renderer had
    // imported already; the next picture shows it.
    const int keyX = (32 + 4) / 2, keyY = (24 + (TC_SPEC_KEY_ROW0 + 4) * 8 + 4) / 2;
    pixel(px, keyX, keyY, got);
    EXPECT_LT(got[0], 60) << "idle: blue paper";
    gHeld = 0x8000;
    run_spectrum_game();
    run_spectrum_game();
    px = draw();
    pixel(px, keyX, keyY, got);
    for (int k = 0; k < 3; k++) EXPECT_GT(got[k], 255 - tol) << "key 0 lit, channel " << k;
}

} // namespace

} // namespace hc_render_test
