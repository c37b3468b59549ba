// A lit, fogged, textured room on a real context (llvmpipe under Xvfb):
// drawn from its retained buffer it looks as it does interpreted.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_roomcache.h"
#include "gfx/gfx_tex.h"
#include "port_gfx_game.h"
#include "test_window_fixture.h"
#include "testdl.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace roomcache_gl_test {

namespace {

const int kW = 160, kH = 120; // the shared window

class RoomCacheGL : public DlFixture {
  protected:
    void SetUp() override {
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        DlFixture::SetUp();
        intoTheWindow(kW, kH);
        gfx_roc_reset_for_test();
        roc_hooks_reset_for_test();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        gfx_roc_reset_for_test();
        g_PortRoomCacheMode = 0;
        DlFixture::TearDown();
        qvTestWindowRestore();
    }
    // The window's pixels, bottom row first.
    static std::vector<uint8_t> pixels(void) { return qvTestWindowPixels(kW, kH); }
    // One frame: the state the frame list does not set, then the list.
    void frame(const std::vector<Gfx> &list) {
        qvTestWindowClear(kW, kH);
        // Texel 0 times shade, shade alpha; fog blended over the result
        // by shade alpha, with a depth buffer; point-sampled, perspective
        // correct texturing.
        rdp.combine_mode = 1 | 15 << 4 | 4 << 8 | 7 << 13 | 1u << 16 | 7u << 19 | 4u << 22 | 7u << 25;
        rdp.other_mode_l = 0xC8000000u | 0x30u;
        rdp.other_mode_h = 1u << 19;
        rsp.fog_mul = 1485;
        rsp.fog_offset = -1165;
        rdp.fog_color = RGBA{200, 180, 255, 255};
        memset(rsp.current_lights, 0, sizeof rsp.current_lights);
        rsp.current_num_lights = 2;
        for (int c = 0; c < 3; c++) {
            rsp.current_lights[0].col[c] = (uint8_t)(c == 0 ? 220 : 160);
            rsp.current_lights[1].col[c] = 50; // ambient
        }
        rsp.current_lights[0].dir[0] = 60;
        rsp.current_lights[0].dir[2] = 110;
        rsp.lights_changed = true;
        num_dls++;
        list_ = list;
        gfx_run_dl(list_.data());
        gfx_flush();
    }
    std::vector<Gfx> list_;
};

TEST_F(RoomCacheGL, ALitFoggedTexturedRoomDrawsRetainedAsImmediate) {
    // A 4 x 4 texture of distinct colours, magnified over a quad that
    // recedes to the right (so fog and texture perspective vary across it),
    // with a normal of its own at each corner.
    alignas(8) static uint16_t texels[16];
    for (uint32_t i = 0; i < 16; i++)
        texels[i] = (uint16_t)((8u + 7u * (i % 4)) << 11 | (30u - 6u * (i / 4)) << 6 | (6u + (5u * i) % 24u) << 1 | 1u);
    alignas(8) static testdl::Vtx quad[4] = {
        {-60, -45, -100, 0, 0, 128, 0, 0, 127, 255},
        {60, -45, -220, 0, 128, 128, 90, 0, 90, 255},
        {60, 45, -220, 0, 128, 0, 0, 90, 90, 255},
        {-60, 45, -100, 0, 0, 0, (uint8_t)-60, (uint8_t)-40, 100, 255},
    };
    const uint8_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    std::vector<Gfx> room;
    std::vector<testdl::Cmd> load;
    testdl::appendTextureLoad(load, testdl::TextureLoad{0, 2, 4, 4, 0, 0, 0, 0}, (uint32_t)(uintptr_t)texels);
    for (const testdl::Cmd &c : load) room.push_back(Gfx{c.w0, c.w1});
    for (testdl::Cmd c : {testdl::vtx(4, 0, (uint32_t)(uintptr_t)quad), testdl::tri4(tris, 2), testdl::endList()})
        room.push_back(Gfx{c.w0, c.w1});

    // A perspective view (near 10, far 1000) and an unmoved model view.
    const float proj[4][4] = {{1.5f, 0, 0, 0}, {0, 2.0f, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -20.2f, 0}};
    const float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    alignas(8) static uint32_t p[16], m[16];
    testdl::matrix(proj, p);
    testdl::matrix(ident, m);
    alignas(8) static int16_t vp[8] = {kW * 2, kH * 2, 511, 0, kW * 2, kH * 2, 511, 0};
    std::vector<Gfx> list = {
        {0xED000000u, (uint32_t)(kW * 4) << 12 | (uint32_t)(kH * 4)},
        {0x03800010u, (uint32_t)(uintptr_t)vp},
        {0x01030040u, (uint32_t)(uintptr_t)p},
        {0x01020040u, (uint32_t)(uintptr_t)m},
        {0xBB000000u, 0xFFFFFFFFu},                                     // texture scale 1, tile 0
        {0xB7000000u, G_ZBUFFER | 0x4u | 0x200u | G_LIGHTING | G_FOG}, // shade, smooth
        {0x4A000000u, 7 | 0x10000u},
        {0x06000000u, (uint32_t)(uintptr_t)room.data()},
        {0xB8000000u, 0},
    };

    frame(list);
    const std::vector<uint8_t> live = pixels();
    ASSERT_EQ(roc_rooms[7].state, 0) << "no cache in mode 0";

    portRoomCacheSetMode(2);
    testing::internal::CaptureStderr();
    frame(list); // the capture, drawn as it is recorded
    if (roc_rooms[7].state != 2) {
        // Give the capture back, so its lines say why and no later capture aborts.
        const std::string why = testing::internal::GetCapturedStderr();
        FAIL() << "room 7 is in state " << roc_rooms[7].state << ", not captured:\n" << why;
    }
    ASSERT_GE(roc_rooms[7].gpu_buffer, 0);
    ASSERT_EQ(roc_rooms[7].draws.size(), 1u);
    EXPECT_TRUE(roc_rooms[7].draws[0].lit);
    EXPECT_TRUE(roc_rooms[7].draws[0].fog_on);
    EXPECT_TRUE(roc_rooms[7].draws[0].state.tex_used[0]);
    uint32_t draws = 0, drawnTris = 0;
    gfx_opengl_retained_stats(nullptr, nullptr, nullptr, nullptr);
    frame(list);
    gfx_opengl_retained_stats(&draws, &drawnTris, nullptr, nullptr);
    const std::vector<uint8_t> retained = pixels();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(draws, 1u) << err;
    EXPECT_EQ(drawnTris, 2u);
    EXPECT_EQ(err.find("UNCACHEABLE"), std::string::npos) << err;
    EXPECT_EQ(err.find("not GPU-retainable"), std::string::npos) << err;

    // Every pixel away from a texel edge or the quad's outline agrees
    // within 3 in each channel; the picture is not empty and varies.
    auto at = [](const std::vector<uint8_t> &px, int x, int y, int c) { return (int)px[4 * (y * kW + x) + c]; };
    int compared = 0, lit = 0, worst = 0, wx = 0, wy = 0, lo = 255, hi = 0;
    for (int y = 1; y < kH - 1; y++)
        for (int x = 1; x < kW - 1; x++) {
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; dy++)
                for (int dx = -1; dx <= 1 && flat; dx++)
                    for (int c = 0; c < 3 && flat; c++)
                        flat = abs(at(live, x + dx, y + dy, c) - at(live, x, y, c)) <= 12;
            if (!flat) continue;
            compared++;
            const int sum = at(live, x, y, 0) + at(live, x, y, 1) + at(live, x, y, 2);
            if (sum > 0) {
                lit++;
                lo = std::min(lo, at(live, x, y, 0));
                hi = std::max(hi, at(live, x, y, 0));
            }
            for (int c = 0; c < 3; c++) {
                const int d = abs(at(retained, x, y, c) - at(live, x, y, c));
                if (d > worst) worst = d, wx = x, wy = y;
            }
        }
    EXPECT_LE(worst, 3) << "at " << wx << "," << wy << ": live " << at(live, wx, wy, 0) << " "
                        << at(live, wx, wy, 1) << " " << at(live, wx, wy, 2) << ", retained "
                        << at(retained, wx, wy, 0) << " " << at(retained, wx, wy, 1) << " "
                        << at(retained, wx, wy, 2);
    EXPECT_GT(compared, kW * kH / 2);
    EXPECT_GT(lit, kW * kH / 4) << "the quad covers much of the window";
    EXPECT_GT(hi - lo, 40) << "texture, light and fog vary the picture";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace

} // namespace roomcache_gl_test
