// The triangle stage against a recording device: rejection and culling, the
// hoisted selection, the batch bounds, the decal pull, the vertex layout and
// the texture step.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_hwload.h"
#include "tri_fake_device.h"

#include <stdlib.h>

namespace {

// Drives the triangle stage without a GPU: each test writes the global rsp and rdp state, sends
// triangles through gfx_sp_tri1 or calls a single step directly, then checks the counters, the
// floats in buf_vbo and the calls recorded by dev. SetUp leaves one visible triangle in slots 0 to
// 2, which tests reuse or overwrite. The selection made for one triangle is kept for the next, so
// a test that changes state between triangles usually raises qv_state_serial or resets the stage
// first. The batch, the counters and the render state are globals, so table-driven tests clear
// what they measure before each row.
class Triangle : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        // An inherited QV_FARCLIP would change which triangles are rejected and which options the
        // programs get, so every test starts with it unset.
        unsetenv("QV_FARCLIP");
        dev.install();
        qv_tris_submitted = qv_tris_cliprej = qv_tris_culled = qv_tris_drawn = 0;
        // A front-facing triangle in the middle of the picture.
        vtx(0, -0.5f, -0.5f, 0.0f, 1.0f);
        // Slots 0, 1, 2 run counterclockwise with y upwards; naming them 0, 2, 1 gives the
        // back-facing version.
        vtx(1, 0.5f, -0.5f, 0.0f, 1.0f);
        vtx(2, 0.0f, 0.5f, 0.0f, 1.0f);
    }
    void TearDown() override {
        unsetenv("QV_FARCLIP");
        DlFixture::TearDown();
    }
    // The clip flags are whatever the caller passes, not worked out from the position. A vertex at
    // y = 2 with w = 1 therefore still counts as inside unless flags are given, which lets tests
    // use convenient coordinates without being rejected.
    static void vtx(int slot, float x, float y, float z, float w, uint8_t clip = 0) {
        LoadedVertex &v = rsp.loaded_vertices[slot];
        v = LoadedVertex{x, y, z, w, 0, 0, {10, 20, 30, 40}, 0, clip};
    }
    // Floats per vertex of the triangles batched so far.
    static size_t stride(void) { return buf_vbo_num_tris ? buf_vbo_len / (3 * buf_vbo_num_tris) : 0; }
    // The options of the only program the device made.
    uint32_t madeOptions(void) {
        // This check does not stop the test, so the next line has to cope with an empty map. The
        // options are the second half of the key under which the device stores a program.
        EXPECT_EQ(dev.programs.size(), 1u);
        return dev.programs.empty() ? 0 : dev.programs.begin()->first.second;
    }
    TriFakeDevice dev;
};

// With all three vertices beyond the far plane, the table fixes two results: whether the stage
// drops the triangle itself, and whether the program gets the far-clip option. Unset, the variable
// rejects only without fog; "0" turns both off; "1" rejects with or without fog but sets the
// option only without it. Bit 0x100 of the extra geometry mode overrides all of these and draws.
TEST_F(Triangle, FarPlaneRejectionByModeAndFog) {
    struct Case {
        const char *farclip; // null: unset
        bool fog, noClip;
        bool drawn, farclipOption;
    } cases[] = {
        {nullptr, false, false, false, true}, {nullptr, true, false, true, false},
        {"0", false, false, true, false},     {"0", true, false, true, false},
        {"1", false, false, false, true},     {"1", true, false, false, false},
        {nullptr, false, true, true, false},  {"1", false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.farclip ? c.farclip : "unset") + (c.fog ? " fog" : "") + (c.noClip ? " 0x100" : ""));
        if (c.farclip) setenv("QV_FARCLIP", c.farclip, 1); else unsetenv("QV_FARCLIP");
        // The reset comes after the environment change, so the row is judged by its own value. The
        // combiner pool and the device's programs are cleared together: a combiner left in the
        // pool could answer with its old program, and madeOptions would then find none.
        gfx_tri_reset_for_test();
        gfx_cc_pool_clear();
        dev.programs.clear();
        rendering_state = RenderingState{};
        buf_vbo_len = buf_vbo_num_tris = 0;
        qv_tris_cliprej = 0;
        rdp.other_mode_l = c.fog ? 0xC0000000u : 0;
        rsp.extra_geometry_mode = c.noClip ? 0x100u : 0;
        for (int i = 0; i < 3; i++) rsp.loaded_vertices[i].clip_rej = CLIP_FAR;
        gfx_sp_tri1(0, 1, 2, false);
        EXPECT_EQ(buf_vbo_num_tris, c.drawn ? 1u : 0u);
        EXPECT_EQ(qv_tris_cliprej, c.drawn ? 0u : 1u);
        // A near triangle under the same state shows what the program discards.
        for (int i = 0; i < 3; i++) rsp.loaded_vertices[i].clip_rej = 0;
        // madeOptions needs exactly one program, so rows that reject the far triangle still need
        // this one to be drawn. In the other rows both triangles share the same program.
        gfx_sp_tri1(0, 1, 2, false);
        EXPECT_EQ((madeOptions() & CC_OPT_QV_FARCLIP) != 0, c.farclipOption);
    }
    // Other planes reject whatever the mode; a single vertex outside does not.
    vtx(0, -0.5f, -0.5f, 0.0f, 1.0f, CLIP_LEFT | CLIP_FAR);
    // Rejection needs one plane that all three vertices are outside of. Here the flags have
    // CLIP_LEFT in common, so the count goes to 1.
    vtx(1, 0.5f, -0.5f, 0.0f, 1.0f, CLIP_LEFT);
    vtx(2, 0.0f, 0.5f, 0.0f, 1.0f, CLIP_LEFT | CLIP_TOP);
    rsp.extra_geometry_mode = 0;
    qv_tris_cliprej = 0;
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_EQ(qv_tris_cliprej, 1u);
    // Now slots 1 and 2 share CLIP_TOP and slots 0 and 2 share CLIP_LEFT, but no flag is common to
    // all three, so the triangle is kept and the count stays at 1.
    rsp.loaded_vertices[1].clip_rej = CLIP_TOP;
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_EQ(qv_tris_cliprej, 1u);
}

// The other-mode bits each choose their own combiner option.
TEST_F(Triangle, OtherModeBitsChooseTheCombinerOptions) {
    // Only these options are compared. Without fog and with QV_FARCLIP unset the program also
    // carries CC_OPT_QV_FARCLIP, which would make even the opaque row differ from 0.
    const uint32_t looked = CC_OPT_ALPHA | CC_OPT_TEXTURE_EDGE | CC_OPT_NOISE | CC_OPT_ALPHA_THRESHOLD |
                            CC_OPT_ALPHA_CVG_SEL | CC_OPT_INVISIBLE | CC_OPT_2CYC;
    struct Case {
        const char *what;
        uint32_t oml, omh, want;
    } cases[] = {
        {"opaque", 0, 0, 0},
        {"alpha compare 1: threshold", 0x1u, 0, CC_OPT_ALPHA_THRESHOLD},
        {"alpha compare 2: nothing", 0x2u, 0, 0},
        {"alpha compare 3: dither", 0x3u, 0, CC_OPT_NOISE},
        {"alpha compare 3 in two cycles", 0x3u, 0x100000u, CC_OPT_NOISE | CC_OPT_2CYC},
        {"coverage times alpha: texture edge", 0x1000u, 0, CC_OPT_ALPHA | CC_OPT_TEXTURE_EDGE},
        {"texture edge with threshold", 0x1001u, 0, CC_OPT_ALPHA | CC_OPT_TEXTURE_EDGE | CC_OPT_ALPHA_THRESHOLD},
        {"blending", 0x100000u, 0, CC_OPT_ALPHA},
        {"blending, alpha from coverage", 0x102000u, 0, CC_OPT_ALPHA | CC_OPT_ALPHA_CVG_SEL},
        {"invisible", 0x3100000u, 0, CC_OPT_ALPHA | CC_OPT_INVISIBLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_tri_reset_for_test();
        gfx_cc_pool_clear();
        dev.programs.clear();
        rendering_state = RenderingState{};
        buf_vbo_len = buf_vbo_num_tris = 0;
        rdp.other_mode_l = c.oml;
        rdp.other_mode_h = c.omh;
        gfx_sp_tri1(0, 1, 2, false);
        EXPECT_EQ(madeOptions() & looked, c.want);
    }
    rdp.other_mode_l = rdp.other_mode_h = 0;
}

// Facing is judged after the divide by w, corrected for the sign of w. With w = -1, slot 0 lands
// at (0.5, 0.5) instead of (-0.5, -0.5) and the projected triangle runs clockwise; the negative w
// reverses that again, so it still counts as front-facing and back-face culling keeps it.
TEST_F(Triangle, CullingWithNegativeW) {
    struct Case {
        const char *what;
        uint32_t mode;
        float w[3];
        bool reversed; // the vertices named clockwise
        bool culled;
    } cases[] = {
        {"back, front-facing", 0x2000, {1, 1, 1}, false, false},
        {"back, back-facing", 0x2000, {1, 1, 1}, true, true},
        {"front, front-facing", 0x1000, {1, 1, 1}, false, true},
        {"front, back-facing", 0x1000, {1, 1, 1}, true, false},
        {"both", 0x3000, {1, 1, 1}, false, true},
        {"back, one w negative flips twice", 0x2000, {-1, 1, 1}, false, false},
        {"back, middle w negative flips once", 0x2000, {1, -1, 1}, false, false},
        {"back, middle w negative, clockwise", 0x2000, {1, -1, 1}, true, true},
    };
    for (const Case &c : cases) {
        qv_tris_culled = 0;
        rsp.geometry_mode = c.mode;
        for (int i = 0; i < 3; i++) rsp.loaded_vertices[i].w = c.w[i];
        if (c.reversed) gfx_sp_tri1(0, 2, 1, false); else gfx_sp_tri1(0, 1, 2, false);
        EXPECT_EQ(qv_tris_culled, c.culled ? 1u : 0u) << c.what;
    }
}

// The expected areas assume a 320 x 240 picture. The right triangle has legs of 1.0 in clip space,
// which is 160 and 120 pixels, so it covers 160 * 120 / 2 = 9600. Shifted right by 1.0, half its
// width is inside and the estimate is 9600 / 2 = 4800; it is scaled by that share rather than
// clipped exactly, which would give 7200.
TEST_F(Triangle, FillEstimateByKind) {
    struct Case {
        const char *what;
        uint32_t omh, oml;
        bool rect;
        float shift; // moves the triangle right, partly off the picture
        uint32_t fill1, fill2, fillr, fillx, tris;
    } cases[] = {
        {"one cycle", 0, 0, false, 0, 9600, 0, 0, 0, 1},
        {"two cycles", 0x100000u, 0, false, 0, 0, 9600, 0, 0, 1},
        {"translucent depth mode", 0, 0x800u, false, 0, 9600, 0, 0, 9600, 1},
        {"rectangle", 0, 0, true, 0, 0, 0, 9600, 0, 0},
        {"half beyond the right edge", 0, 0, false, 1.0f, 4800, 0, 0, 0, 1},
    };
    rsp.aspect_scale = 0.0f;
    // This counter is never cleared here, so the test compares against its starting value; the
    // table has one rectangle row, hence a difference of 1.
    uint32_t rects = roc_stat_tri_origin[1];
    for (const Case &c : cases) {
        g_PortHwLoad = PortHwLoad{};
        rdp.other_mode_h = c.omh;
        rdp.other_mode_l = c.oml;
        vtx(0, -0.5f + c.shift, -0.5f, 0.0f, 1.0f);
        vtx(1, 0.5f + c.shift, -0.5f, 0.0f, 1.0f);
        vtx(2, -0.5f + c.shift, 0.5f, 0.0f, 1.0f);
        gfx_sp_tri1(0, 1, 2, c.rect);
        EXPECT_EQ(g_PortHwLoad.fill1, c.fill1) << c.what;
        EXPECT_EQ(g_PortHwLoad.fill2, c.fill2) << c.what;
        EXPECT_EQ(g_PortHwLoad.fillr, c.fillr) << c.what;
        EXPECT_EQ(g_PortHwLoad.fillx, c.fillx) << c.what;
        EXPECT_EQ(g_PortHwLoad.tris, c.tris) << c.what;
    }
    EXPECT_EQ(roc_stat_tri_origin[1] - rects, 1u) << "rectangles count under label 1";
    g_PortHwLoad = PortHwLoad{};
}

// Covers three levels of reuse: the same serial, a new serial with unchanged state, and a new
// serial with changed state. Only the last may reach the device, and it must first flush what was
// batched under the old state.
TEST_F(Triangle, SecondIdenticalTriangleMakesNoDeviceCall) {
    rdp.viewport = rdp.scissor = XYWidthHeight{0, 0, 320, 240};
    rdp.viewport_or_scissor_changed = true;
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_EQ(dev.count("set_viewport"), 1u);
    EXPECT_EQ(dev.count("set_scissor"), 1u);
    EXPECT_EQ(dev.created, 1);
    // From here the total number of recorded calls is compared, so any redundant call fails the
    // test, not just a repeated viewport or scissor.
    size_t calls = dev.calls.size();
    rdp.viewport_or_scissor_changed = true; // restated, not changed
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_EQ(dev.calls.size(), calls);
    EXPECT_EQ(buf_vbo_num_tris, 2u);

    // A new serial selects afresh but finds everything in place.
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_EQ(dev.calls.size(), calls);
    // A changed blend mode: the batch is drawn before the state changes.
    rdp.other_mode_l = 0x00100000u;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
    ASSERT_EQ(dev.drawTris.size(), 1u);
    // The three triangles batched so far go out together with the old blend mode; the fourth
    // starts the next batch.
    EXPECT_EQ(dev.drawTris[0], 3u);
    EXPECT_EQ(dev.count("set_use_alpha"), 1u);
}

// With the hoist off, the second triangle is selected from scratch, yet it must find the same
// program and join the same batch.
TEST_F(Triangle, TheHoistSwitchOffSelectsEveryTriangle) {
    gfx_tri_hoist = 0;
    gfx_sp_tri1(0, 1, 2, false);
    gfx_sp_tri1(0, 1, 2, false);
    // The switch is a global, so it goes back to 1 for the tests that follow.
    gfx_tri_hoist = 1;
    EXPECT_EQ(dev.created, 1) << "the combiner's program slot still answers";
    EXPECT_EQ(buf_vbo_num_tris, 2u);
}

// A batch ends at whichever limit comes first: 256 triangles or GFX_VBO_FLOATS floats. The narrow
// layout reaches the triangle limit, the wide one the float limit.
TEST_F(Triangle, BatchOf256AndWideLayoutsStayInBounds) {
    for (int i = 0; i < 256; i++) gfx_sp_tri1(0, 1, 2, false);
    ASSERT_EQ(dev.drawTris.size(), 1u);
    EXPECT_EQ(dev.drawTris[0], 256u);
    // An empty buffer shows that the 256th triangle itself triggers the draw, without waiting for
    // a 257th.
    EXPECT_EQ(buf_vbo_len, 0u);

    // The widest layout the stage chooses: two clamped textures, fog, pixel
    // fog, grayscale and four inputs with alpha.
    dev.drawTris.clear();
    dev.drawLens.clear();
    uint64_t c0 = 1 | 2 << 4 | 3 << 8 | 4 << 13 | 5 << 16 | 3 << 19 | 1 << 22 | 4u << 25;
    uint64_t c1 = 0 | 5 << 4 | 14 << 8 | 0 << 13 | 7 << 16 | 7 << 19 | 7 << 22 | 0u << 25;
    // Each cycle takes 28 bits: four colour fields at bits 0, 4, 8 and 13, then four alpha fields
    // at 16, 19, 22 and 25. The second cycle starts at bit 28, so the shift must be done in 64
    // bits.
    rdp.combine_mode = c0 | c1 << 28;
    rdp.other_mode_h = 0x100000u;
    rdp.other_mode_l = 0xC0100000u;
    rsp.geometry_mode = G_FOG;
    rdp.grayscale = true;
    for (int t = 0; t < 2; t++) {
        TextureTile &tile = rdp.texture_tile[t];
        tile.siz = 2;
        // At 16 bits per texel, 32 bytes hold 16 texels, while an lrs of 124 quarter texels shows
        // 32. This mismatch moves the clamp into the program and adds floats to each vertex; with
        // equal widths the sampler would clamp and the layout would be narrower.
        tile.line_size_bytes = 32;
        tile.cms = tile.cmt = 2;
        tile.lrs = tile.lrt = 124;
    }
    qv_state_serial++;
    for (int i = 0; i < 300; i++) gfx_sp_tri1(0, 1, 2, false);
    gfx_flush();
    ASSERT_EQ(dev.programs.size(), 2u);
    // Two programs exist, one from the first 256 triangles and one from the wide layout. The map
    // is ordered by key, not by width, so the wide one is picked by its float count.
    const ShaderProgram &wide = dev.programs.rbegin()->second.num_floats > dev.programs.begin()->second.num_floats
                                    ? dev.programs.rbegin()->second
                                    : dev.programs.begin()->second;
    EXPECT_EQ(wide.num_floats, 38);
    ASSERT_EQ(dev.drawTris.size(), 2u);
    // One triangle takes 3 * 38 = 114 floats, so 215 use 24,510 and another would pass 24,576. The
    // remaining 85 of the 300 go out with gfx_flush.
    EXPECT_EQ(dev.drawTris[0], 215u) << "24,576 floats hold 215 triangles of 38-float vertices";
    EXPECT_EQ(dev.drawTris[0] + dev.drawTris[1], 300u);
    for (size_t i = 0; i < dev.drawLens.size(); i++) {
        EXPECT_LE(dev.drawLens[i], (size_t)GFX_VBO_FLOATS);
        EXPECT_EQ(dev.drawLens[i], dev.drawTris[i] * 3 * wide.num_floats) << "the writer's layout is the program's";
    }
}

// A decal vertex gets the depth it would have 2 units nearer, scaled back to its own w. For z = 5
// and w = 10 the change is -1 * 2 / (10 - 2) = -0.25, giving 4.75. Below w = 4 * 2 = 8 the depth
// stays as it is, as for the third vertex with w = 5.
TEST_F(Triangle, DecalPullAndClipParameters) {
    // Depth mode decal with test and compare; a projection whose bottom row
    // is (.., -1, 0) and last column (0, 0, c, 0).
    rsp.geometry_mode = G_ZBUFFER;
    rdp.other_mode_l = 0xC00u | 0x10u;
    memset(rsp.P_matrix, 0, sizeof rsp.P_matrix);
    rsp.P_matrix[0][0] = rsp.P_matrix[1][1] = 1.0f;
    rsp.P_matrix[2][2] = -1.2f;
    rsp.P_matrix[2][3] = -1.0f;
    rsp.P_matrix[3][2] = -1.0f;
    vtx(0, 0.0f, 0.0f, 5.0f, 10.0f);
    vtx(1, 8.0f, 0.0f, 5.0f, 10.0f);
    vtx(2, 0.0f, 8.0f, 5.0f, 5.0f); // w below 4 x the pull: left alone
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_FLOAT_EQ(gfx_qv_dec_b, -1.0f);
    EXPECT_FLOAT_EQ(gfx_qv_dec_d, 2.0f);
    size_t n = stride();
    // Four floats are the position alone, so z is at index 2 of each vertex.
    ASSERT_EQ(n, 4u);
    EXPECT_FLOAT_EQ(buf_vbo[2], 4.75f);
    EXPECT_FLOAT_EQ(buf_vbo[n + 2], 4.75f);
    EXPECT_FLOAT_EQ(buf_vbo[2 * n + 2], 5.0f);

    // Depth from 0 to 1 and an inverted y, with a fresh selection.
    buf_vbo_len = buf_vbo_num_tris = 0;
    rdp.other_mode_l = 0;
    dev.clip = GfxClipParameters{true, true};
    // The clip parameters are picked up during selection, so without a new serial the changed ones
    // could go unnoticed.
    qv_state_serial++;
    vtx(0, 1.0f, 2.0f, 0.5f, 1.0f);
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_FLOAT_EQ(buf_vbo[0], 1.0f);
    EXPECT_FLOAT_EQ(buf_vbo[1], -2.0f);
    // Depth moves from the range -w to w into 0 to w: (0.5 + 1) / 2 = 0.75.
    EXPECT_FLOAT_EQ(buf_vbo[2], 0.75f);
    EXPECT_FLOAT_EQ(buf_vbo[3], 1.0f);
}

TEST_F(Triangle, LevelOfDetailBytesAndInputRecords) {
    // 512 is halfway to 1024, and halfway between 178 and 255 is 216.5, cut down to 216. Distances
    // below 0 or above 1024 keep the end values.
    EXPECT_EQ(gfx_tri_distance_lod(512.0f), 216);
    EXPECT_EQ(gfx_tri_distance_lod(0.0f), 178);
    EXPECT_EQ(gfx_tri_distance_lod(-3.0f), 178);
    EXPECT_EQ(gfx_tri_distance_lod(1024.0f), 255);
    EXPECT_EQ(gfx_tri_distance_lod(5000.0f), 255);

    // (1 - 0) * level-of-detail fraction; with the level of detail on, the
    // input follows each vertex's w.
    rdp.combine_mode = 6 | 15 << 4 | 13 << 8 | 7 << 13 | 7u << 16 | 7u << 19 | 7u << 22 | 7u << 25;
    rdp.other_mode_h = 1u << 16;
    rdp.tex_lod = true;
    // The alpha of 51 would appear as 0.2 in the buffer, so taking the input from the environment
    // colour by mistake would fail the checks below.
    rdp.env_color = RGBA{1, 2, 3, 51};
    vtx(0, -0.5f, -0.5f, 0.0f, 512.0f);
    vtx(1, 0.5f, -0.5f, 0.0f, 0.0f);
    vtx(2, 0.0f, 0.5f, 0.0f, 2048.0f);
    rsp.extra_geometry_mode = 0x100;
    gfx_sp_tri1(0, 1, 2, false);
    // Seven floats are four of position and three of colour input; the alpha half of the combiner
    // uses no input. Index 14 + 6 is thus the last colour component of the third vertex, whose w
    // of 2048 is past the upper end and gives 255 / 255.
    ASSERT_EQ(stride(), 7u);
    EXPECT_FLOAT_EQ(buf_vbo[4], 216.0f / 255.0f);
    EXPECT_FLOAT_EQ(buf_vbo[7 + 4], 178.0f / 255.0f);
    EXPECT_FLOAT_EQ(buf_vbo[14 + 6], 1.0f);

    // Without the level of detail the input is a constant 255.
    buf_vbo_len = buf_vbo_num_tris = 0;
    rdp.other_mode_h = 0;
    qv_state_serial++;
    gfx_sp_tri1(0, 1, 2, false);
    EXPECT_FLOAT_EQ(buf_vbo[4], 1.0f);
}

// Checks how clamping is split between program and sampler. The program clamps when the tile also
// mirrors or shows a different width than the texture has, and the sampler then gets the mode
// without the clamp bit. The limit is the centre of the last visible texel: 64 texels shown 32
// wide give 31.5 / 64.
TEST_F(Triangle, TextureStepClampsAndSampler) {
    struct Case {
        const char *what;
        uint32_t line, lrs, cms;
        uint32_t tm;             // program clamps of slot 0
        uint8_t samplerCms;
        float clampS;            // the largest s the program lets through
    } cases[] = {
        {"clamp and mirror: program clamp", 32, 60, 3, 1, 1, (16 - 0.5f) / 16},
        {"64 wide shown 32 wide", 128, 124, 2, 1, 0, (32 - 0.5f) / 64},
        {"tile as wide as its texture", 32, 60, 2, 0, 2, 0},
        {"wrap", 32, 60, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        GfxTriSel sel = {};
        TextureCacheValue entry = {};
        rendering_state.textures[0] = &entry;
        TextureTile &t = rdp.texture_tile[0];
        t = TextureTile{};
        t.siz = 2;
        t.line_size_bytes = c.line;
        t.lrs = (uint16_t)c.lrs;
        t.lrt = 60;
        t.height = 16;
        t.cms = (uint8_t)c.cms;
        // Sixteen rows of the line size, which agrees with the lrt of 60 and the height of 16, so
        // t needs no clamp and each row tests s alone.
        rdp.loaded_texture[0].orig_size_bytes = c.line * 16;
        rdp.textures_changed[0] = true;
        gfx_tri_texture_step(&sel, 0);
        EXPECT_FALSE(rdp.textures_changed[0]);
        EXPECT_EQ(sel.tm, c.tm) << c.what;
        EXPECT_EQ(entry.cms, c.samplerCms) << c.what;
        EXPECT_EQ(sel.tex[0].height, 16u) << c.what;
        if (c.tm) {
            // The writer is called directly, without the selection gfx_sp_tri1 would make, so the
            // texture is marked as used by hand.
            sel.used_textures[0] = true;
            vtx(0, 0, 0, 0, 1);
            const LoadedVertex *const v[3] = {&rsp.loaded_vertices[0], &rsp.loaded_vertices[0],
                                              &rsp.loaded_vertices[0]};
            buf_vbo_len = 0;
            int fog, pix;
            gfx_tri_write_vertices(&sel, v, false, &fog, &pix);
            // Seven floats per vertex: four of position, two texture coordinates and one s limit,
            // which is why the limit is read at index 6.
            EXPECT_EQ(buf_vbo_len, 3u * 7u);
            EXPECT_FLOAT_EQ(buf_vbo[6], c.clampS) << c.what;
            buf_vbo_len = 0;
        }
        // The same again: the sampler is already as wanted.
        size_t samplers = dev.count("set_sampler_parameters");
        GfxTriSel again = {};
        gfx_tri_texture_step(&again, 0);
        EXPECT_EQ(dev.count("set_sampler_parameters"), samplers) << c.what;
        // The global pointer refers to entry, a local of this loop pass, and must be cleared
        // before entry goes out of scope.
        rendering_state.textures[0] = nullptr;
    }
}

// The sorter takes a triangle only if it is open and the triangle blends, compares depth and does
// not write it. Each refusing row changes one of these against the first row; 0x30 is the compare
// bit 0x10 plus the write bit 0x20.
TEST_F(Triangle, TranslucentTrianglesGoToTheOpenSorter) {
    struct Case {
        const char *what;
        bool open;
        uint32_t oml;
        bool recorded;
    } cases[] = {
        {"translucent, sorter open", true, 0x00100000u | 0x10u | 0x800u, true},
        {"sorter closed", false, 0x00100000u | 0x10u | 0x800u, false},
        {"writes depth", true, 0x00100000u | 0x30u | 0x800u, false},
        {"no depth compare", true, 0x00100000u | 0x800u, false},
        {"no blending", true, 0x10u | 0x800u, false},
    };
    rsp.geometry_mode = G_ZBUFFER;
    for (const Case &c : cases) {
        gfx_dxlu_reset_for_test();
        // Set after the reset, so the reset cannot overwrite the row's choice.
        dxlu_closed = !c.open;
        buf_vbo_len = buf_vbo_num_tris = 0;
        rdp.other_mode_l = c.oml;
        qv_state_serial++;
        gfx_sp_tri1(0, 1, 2, false);
        EXPECT_EQ(dxlu_num_tris, c.recorded ? 1u : 0u) << c.what;
        // A triangle must end up in exactly one place: a recorded one leaves no count and no
        // floats in the normal batch, otherwise it would be drawn twice.
        EXPECT_EQ(buf_vbo_num_tris, c.recorded ? 0u : 1u) << c.what;
        EXPECT_EQ(buf_vbo_len == 0, c.recorded) << c.what;
    }
}

} // namespace
