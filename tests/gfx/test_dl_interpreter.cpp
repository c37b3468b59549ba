// The display-list interpreter on golden command words: segment resolution,
// triangles, vertex loads, combiner packing, fill colours and hints, the HUD
// anchor command, restated state, the texture-slot rule and the nesting bound.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_hwload.h"
#include "port_gfx_game.h"
#include "testdl.h"
#include "tri_fake_device.h"

#include <stdint.h>

namespace {

class Dl : public DlFixture {};

TEST_F(Dl, SegmentResolution) {
    const uintptr_t base = 0x30000000u;
    segmentPointers[5] = base;
    struct {
        uint32_t word;
        uintptr_t want;
    } cases[] = {
        {0xF5000011u, base + 0x10}, // odd: bits 24-27 are the segment, the marker bit dropped
        {0x05000011u, base + 0x10},
        {0x05000010u, base + 0x10}, // even, top byte 5
        {0x15000010u, 0x15000010u}, // even, top byte 0x15: a plain pointer
        {0x06000010u, 0x06000010u}, // segment without a base
        {0x00000011u, 0x00000011u}, // odd, segment 0
        {0x30000400u, 0x30000400u}, // a pointer of this process
    };
    for (const auto &c : cases) EXPECT_EQ(gfx_resolve_segment(c.word), c.want) << std::hex << c.word;
}

TEST_F(Dl, SegmentIndexOutOfRangeIsLoggedAndDropped) {
    testing::internal::CaptureStderr();
    run({{0xBC004006u, 0x30000000u}, {0xBC000406u, 0x31000000u}});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gfx: G_MW_SEGMENT index 16 out of range (dropped)\n"), std::string::npos) << err;
    EXPECT_EQ(segmentPointers[0], 0u);
    EXPECT_EQ(segmentPointers[1], 0x31000000u);
    for (int i = 2; i < GFX_SEGMENTS; i++) EXPECT_EQ(segmentPointers[i], 0u) << i;
}

TEST_F(Dl, TriangleCommands) {
    // Each slot's x is its number, so the batch shows which slots each
    // triangle named, in order (the plain combiner writes 4 floats a vertex).
    TriFakeDevice dev;
    dev.install();
    for (int i = 0; i < 16; i++) rsp.loaded_vertices[i] = LoadedVertex{(float)i, 0, 0, 1, 0, 0, {}, 0, 0};
    struct {
        Gfx cmd;
        std::vector<float> slots;
    } cases[] = {
        {{0xB1000032u, 0x00002010u}, {0, 1, 2, 0, 2, 3}},
        {{0xB1000000u, 0x00000000u}, {}},
        {{0xB1000300u, 0x00540000u}, {4, 5, 3}},
        {{0xBF000000u, 0x001E1F27u}, {3, 3, 3}},
        {{0xBF000000u, 0xFF00000Au}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        buf_vbo_len = buf_vbo_num_tris = 0;
        run({c.cmd});
        std::vector<float> slots;
        for (size_t i = 0; i < buf_vbo_len; i += 4) slots.push_back(buf_vbo[i]);
        EXPECT_EQ(slots, c.slots) << std::hex << c.cmd.w0 << " " << c.cmd.w1;
        EXPECT_EQ(buf_vbo_num_tris, c.slots.size() / 3);
    }
}

TEST_F(Dl, VertexLoadOfFourAtSlotZero) {
    const float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    uint32_t m[16];
    testdl::matrix(ident, m);
    testdl::Vtx v[5] = {};
    for (int i = 0; i < 5; i++) v[i] = testdl::Vtx{(int16_t)(10 * i - 20), 3, -4, 0, 0, 0, 1, 2, 3, 4};
    rsp.loaded_vertices[4].x = 99.0f;
    run({{0x01030000u, addr(m)}, {0x01020000u, addr(m)}, {0x04300040u, addr(v)}});
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(rsp.loaded_vertices[i].x, 10.0f * i - 20.0f) << i;
        EXPECT_FLOAT_EQ(rsp.loaded_vertices[i].w, 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(rsp.loaded_vertices[4].x, 99.0f) << "only four records";
    // A vertex address that names no memory of the process loads nothing.
    rsp.loaded_vertices[0].x = 7.0f;
    run({{0x04000010u, 0x05000000u}});
    EXPECT_FLOAT_EQ(rsp.loaded_vertices[0].x, 7.0f);
}

TEST_F(Dl, CombinePacking) {
    struct {
        Gfx cmd;
        uint64_t want;
    } cases[] = {
        {{0xFCFFFFFFu, 0xFFFE793Cu}, 0x009FF9FFF9FF9FFFull},
        {{0xFC000000u, 0x00000000u}, 0},
    };
    for (const auto &c : cases) {
        run({c.cmd});
        EXPECT_EQ(rdp.combine_mode, c.want) << std::hex << c.cmd.w0 << " " << c.cmd.w1;
    }
}

TEST_F(Dl, FillColourFrom5551AndTheExactHint) {
    run({{0xF7000000u, 0x0000F801u}});
    EXPECT_EQ(rdp.fill_color.r, 255);
    EXPECT_EQ(rdp.fill_color.g, 0);
    EXPECT_EQ(rdp.fill_color.b, 0);
    EXPECT_EQ(rdp.fill_color.a, 255);
    run({{0xC0000000u, 0x46123456u}, {0xF7000000u, 0x0000F801u}});
    EXPECT_EQ(rdp.fill_color.r, 0x12);
    EXPECT_EQ(rdp.fill_color.g, 0x34);
    EXPECT_EQ(rdp.fill_color.b, 0x56);
    EXPECT_EQ(rdp.fill_color.a, 255);
    run({{0xF7000000u, 0x0000083Eu}}); // the hint was consumed: 5551 again
    EXPECT_EQ(rdp.fill_color.r, 8);
    EXPECT_EQ(rdp.fill_color.g, 0);
    EXPECT_EQ(rdp.fill_color.b, 255);
    EXPECT_EQ(rdp.fill_color.a, 0);
}

TEST_F(Dl, NoOpHints) {
    run({{0xC0000000u, 0x53590007u}});
    EXPECT_EQ(s_QvSkyPendingValid, 1);
    EXPECT_EQ(s_QvSkyPendingSeq, 7u);
    run({{0xC0000000u, 0x58123456u}});
    EXPECT_TRUE(s_QvHudScale);
    EXPECT_FLOAT_EQ(s_QvHudPivotX, (float)0x123);
    EXPECT_FLOAT_EQ(s_QvHudPivotY, (float)0x456);
    run({{0xC0000000u, 0x58FFFFFFu}});
    EXPECT_FALSE(s_QvHudScale);
    run({{0xC0000000u, 0x59000000u | 1u << 18 | 2u << 12 | 3u << 6 | 63u}});
    EXPECT_TRUE(s_QvRectFracPending);
    EXPECT_FLOAT_EQ(s_QvRectFrac[0], 1 / 64.0f);
    EXPECT_FLOAT_EQ(s_QvRectFrac[3], 63 / 64.0f);
    unsigned serial = qv_state_serial;
    run({{0xC0000000u, 0x47000001u}});
    EXPECT_EQ(s_QvTextGlyphs, 1);
    EXPECT_EQ(qv_state_serial, serial) << "hints are quiet";
}

TEST_F(Dl, HudAnchorCommand) {
    run({{0x3AFFFF8Fu, 0x00000010u}});
    EXPECT_EQ(rsp.extra_geometry_mode & 0x70u, 0x10u);
    EXPECT_EQ(rsp.aspect_mode, 0x10u);
    EXPECT_FLOAT_EQ(s_QvHudAnchorFrac, 1.0f);
    run({{0x3AFFFF8Fu, 0x01800020u}});
    EXPECT_EQ(rsp.aspect_mode, 0x20u);
    EXPECT_FLOAT_EQ(s_QvHudAnchorFrac, 128.0f / 255.0f);
    run({{0x3AFFFF8Fu, 0}});
    EXPECT_EQ(rsp.aspect_mode, 0u);
}

// The first water list of the texture commands, word for word.
static const Gfx kWaterList[13] = {
    {0xF5800800u, 0x00018060u}, {0xF5800800u, 0x01018060u}, {0xF2002002u, 0x00000000u},
    {0xF2002002u, 0x01000000u}, {0xFA00000Fu, 0xFFFFFFFFu}, {0xBA001102u, 0x00000000u},
    {0xBA000C02u, 0x00002000u}, {0xFC272C04u, 0x1F1093FFu}, {0xB900031Du, 0x0C192078u},
    {0xBA001001u, 0x00000000u}, {0xBA001402u, 0x00100000u}, {0xB7000000u, 0x00002000u},
    {0xB8000000u, 0x00000000u},
};

TEST_F(Dl, RestatedStateChangesNothing) {
    gfx_run_dl((Gfx *)kWaterList);
    EXPECT_EQ(rdp.other_mode_l, 0x0C192078u);
    EXPECT_EQ(rdp.other_mode_h, 0x00102000u);
    EXPECT_EQ(rsp.geometry_mode, 0x2000u);
    EXPECT_EQ(rdp.texture_tile[1].uls, 2u);
    rdp.textures_changed[0] = rdp.textures_changed[1] = false; // as a triangle's import does
    unsigned serial = qv_state_serial;
    gfx_run_dl((Gfx *)kWaterList);
    EXPECT_EQ(qv_state_serial, serial);
    EXPECT_FALSE(rdp.textures_changed[0]);
    EXPECT_FALSE(rdp.textures_changed[1]);
}

TEST_F(Dl, TileChangesMarkTheSlotsThatReadTheTile) {
    struct {
        uint32_t otherModeH; // level of detail (bit 16) and detail (bit 18)
        uint32_t tile;
        bool slot0, slot1;
    } cases[] = {
        {0, 0, true, false},
        {0, 1, false, true},
        {0x00010000u, 1, false, false}, // both slots read the first tile
        {0x00010000u, 0, true, true},
        {0x00050000u, 1, false, true},  // detail: each slot its own tile again
    };
    uint32_t n = 0;
    for (const auto &c : cases) {
        gfx_dl_reset_for_test();
        run({{0xBA001003u, c.otherModeH}});
        rdp.textures_changed[0] = rdp.textures_changed[1] = false;
        n++;
        run({{0xF2000000u, c.tile << 24 | n << 12 | n}});
        EXPECT_EQ(rdp.textures_changed[0], c.slot0) << std::hex << c.otherModeH << " tile " << c.tile;
        EXPECT_EQ(rdp.textures_changed[1], c.slot1) << std::hex << c.otherModeH << " tile " << c.tile;
    }
}

TEST_F(Dl, OtherModeFields) {
    run({{0xBA001402u, 0x00100000u}, {0xB9000002u, 0x00000003u}});
    EXPECT_EQ(rdp.other_mode_h, 0x00100000u);
    EXPECT_EQ(rdp.other_mode_l, 0x00000003u);
    unsigned serial = qv_state_serial;
    // A field past bit 63 changes nothing.
    run({{0xBA00C802u, 0}, {0xB900FF20u, 0}});
    EXPECT_EQ(rdp.other_mode_h, 0x00100000u);
    EXPECT_EQ(rdp.other_mode_l, 0x00000003u);
    EXPECT_EQ(qv_state_serial, serial);
    // The whole register pair at once, with no follow-ups.
    run({{0xEF0FFFFFu, 0x12345678u}});
    EXPECT_EQ(rdp.other_mode_h, 0x000FFFFFu);
    EXPECT_EQ(rdp.other_mode_l, 0x12345678u);
    EXPECT_FALSE(rdp.tex_lod);
}

// The frame's two set-up lists put back what a previous frame's lists left:
// one cycle, bilinear texels without a palette, opaque depth-tested surfaces
// of the shaded colour, and the depth test, shading and back-face culling of
// the world's geometry.
TEST_F(Dl, FrameSetUpListsRestoreTheWorldState) {
    run({{0xBA001402u, 0x00100000u}, {0xBA000E02u, 0xC000u}, {0xBA000C02u, 0}, {0xB900031Du, 0x0C192078u},
         {0xB9000002u, 3}, {0xB7000000u, 0x00031000u}});
    run({{0x06000000u, addr(dlFastPipelineSetup)}, {0x06000000u, addr(dlZBufferGeometry)}});
    EXPECT_EQ(rdp.other_mode_h & 0x00300000u, 0u);
    EXPECT_EQ(rdp.other_mode_h & 0xC000u, 0u);
    EXPECT_EQ(rdp.other_mode_h & 0x3000u, 0x2000u);
    EXPECT_EQ(rdp.other_mode_l, 0x00552078u);
    EXPECT_EQ(rsp.geometry_mode, G_ZBUFFER | 0x4u | 0x200u | 0x2000u);
    EXPECT_EQ(rsp.geometry_mode & (G_FOG | G_LIGHTING), 0u);
}

TEST_F(Dl, StateSerialAndWorkCounters) {
    g_PortHwLoad = {};
    unsigned serial = qv_state_serial;
    // A scissor always counts; a new combiner counts once; a sync never.
    run({{0xED000000u, 0x00500400u}, {0xFC121824u, 0xFF33FFFFu}, {0xFC121824u, 0xFF33FFFFu}, {0xE7000000u, 0}});
    EXPECT_EQ(qv_state_serial, serial + 2);
    EXPECT_EQ(g_PortHwLoad.cmds, 5u);
    // Texture loads count their bytes: a 16-bit block of 1,024 texels.
    run({{0xFD100000u, 0x30000000u}, {0xF3000000u, 0x073FF100u}});
    EXPECT_EQ(g_PortHwLoad.loads, 1u);
    EXPECT_EQ(g_PortHwLoad.lbytes, 2048u);
    g_PortHwLoad = {};
}

TEST_F(Dl, CallsAreRecordedAndNestingIsBounded) {
    Gfx sub[2] = {{0xE7000000u, 0}, {0xB8000000u, 0}};
    uint32_t before = s_DlJumpRingIdx;
    run({{0x06000000u, addr(sub)}, {0x06000000u, 0}});
    EXPECT_EQ(s_DlJumpRingIdx, before + 2);
    EXPECT_EQ(s_DlJumpRing[before & 511].cmd, &list[0]);
    EXPECT_EQ(s_DlJumpRing[before & 511].w1, addr(sub));

    // A list that calls itself stops at 64 levels, with one log line.
    Gfx self[2] = {{0x06000000u, 0}, {0xB8000000u, 0}};
    self[0].w1 = addr(self);
    testing::internal::CaptureStderr();
    gfx_run_dl(self);
    gfx_run_dl(self);
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find("gfx: display lists nested deeper than 64 levels");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("gfx: display lists nested deeper", first + 1), std::string::npos) << "logged once";
    EXPECT_EQ(s_DlJumpRingIdx, before + 2 + 2 * 64);

    // A branch continues at its target without returning.
    Gfx tail[2] = {{0xF8000000u, 0x11223344u}, {0xB8000000u, 0}};
    run({{0x06010000u, addr(tail)}, {0xF8000000u, 0x55667788u}});
    EXPECT_EQ(rdp.fog_color.r, 0x11);
}

TEST_F(Dl, RectanglesAndPortCommandsReachTheirStages) {
    // With no device the rectangles only set their corner slots: upper-left
    // (128) and lower-right (130), read back in quarter pixels.
    const LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    auto expectCorners = [&](float ulx, float uly, float lrx, float lry, const char *what) {
        EXPECT_NEAR((c[0].x + 1.0f) * 640.0f, ulx, 1e-3f) << what;
        EXPECT_NEAR((1.0f - c[0].y) * 480.0f, uly, 1e-3f) << what;
        EXPECT_NEAR((c[2].x + 1.0f) * 640.0f, lrx, 1e-3f) << what;
        EXPECT_NEAR((1.0f - c[2].y) * 480.0f, lry, 1e-3f) << what;
    };
    testdl::Cmd tr[3];
    testdl::texRect(tr, 40, 44, 400, 300, 2, 16, -32, 1024, -1024);
    run({{tr[0].w0, tr[0].w1}, {tr[1].w0, tr[1].w1}, {tr[2].w0, tr[2].w1}});
    expectCorners(40, 44, 400, 300, "texture rectangle");
    EXPECT_FLOAT_EQ(c[0].u, 16.0f);
    EXPECT_FLOAT_EQ(c[0].v, -32.0f);
    EXPECT_FLOAT_EQ(c[2].u, 16.0f + 1024.0f * 360.0f / 128.0f);
    EXPECT_FLOAT_EQ(c[2].v, -32.0f - 1024.0f * 256.0f / 128.0f);
    EXPECT_EQ(rdp.first_tile_index, 0) << "the rectangle's tile is first only while it draws";

    uint8_t colour[8];
    run({{0xFF000000u, addr(colour)}, {0xF6190130u, 0x00028028u}});
    expectCorners(40, 40, 400, 304, "fill");
    run({{0x38000010u, 0x00000200u}, {0xFFFFFFF0u, 0xFFFFFFFCu}});
    expectCorners(-16, -4, 16, 512, "wide fill, signed corners");

    run({{0x49000000u, 1}, {0x03000000u | 0x8Cu << 16, 0x30000000u}});
    EXPECT_TRUE(dxlu_group_open);
    EXPECT_EQ(dxlu_group_mode, 1u);
}

TEST_F(Dl, LightCountIsKeptToTheLightsThereAre) {
    struct {
        uint32_t w1;
        uint8_t want;
    } cases[] = {{0x80000000u, 1}, {0x80000040u, 2}, {0x800000A0u, 5}, {0x80000120u, 5}, {0x7FFFFFE0u, 5}};
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        run({{0xBC000002u, c.w1}});
        EXPECT_EQ(rsp.current_num_lights, c.want) << std::hex << c.w1;
    }
    testing::internal::GetCapturedStderr();
}

} // namespace
