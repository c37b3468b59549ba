// Rectangles and pre-rasterised triangles against a recording device: the
// game's own clear and overlay streams, fills and their skips, texture
// rectangle corners, HUD pinning and mirrored pillars on a wide picture, the
// outlines of the rasteriser's triangles, the sky ring and the sub-division
// bounds.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_hwload.h"
#include "tri_fake_device.h"

#include <math.h>
#include <stdlib.h>

namespace rect_test {

namespace {

// Addresses only: fills never write the colour image.
uint8_t sImages[4][320 * 240 * 2];

// Cleared before and after each test, so neither the shell's settings nor a test that set one can
// change the results of another.
const char *const kSwitches[] = {"QV_NOGLYPHPAD",  "QV_NORECTUV",    "QV_NOBLOODMIRROR", "QV_SKY_QUANT",
                                 "QV_SKY_PIXDIV",  "QV_SKY_PERSW",   "QV_SKY_SUBDIV",    "QV_SKY_UVMUL",
                                 "QV_SKY_NOPERSP", "QV_SKY_RINGDBG", "QV_DUMP_JARN"};

const uint64_t kShadeCombine = 0x8008000u;
const uint64_t kTexelCombine = 0x2002000u;

// A drawn vertex: device x and y, and the next two floats (texture
// coordinates in texels for a textured rectangle on a 1 x 1 tile, else the
// first colour input's red and green).
struct V {
    // The position is already divided by w, so x and y run from -1 to 1 with y upwards.
    float x, y, a, b;
    // The vertex's length tells which inputs the combiner asked for: 4 is a bare position, and 7
    // is a position with a three-part colour.
    size_t floats;
};

// Commands go through the display list interpreter into a device that records vertices instead of
// drawing. A test sets state, calls run() and then drawn(), which hands over what was recorded
// since the last call.
class Rect : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        // The variables are removed before the reset, because the reset is what makes the code
        // read its switches again. Tests that set a variable follow the same order.
        for (const char *s : kSwitches) unsetenv(s);
        gfx_rect_reset_for_test();
        qv_sky_reset();
        dev.install();
        gfx_filter_2d = 0;
        qv_tris_submitted = qv_tris_drawn = 0;
        // Depth and colour start at different addresses, with colour beyond depth. Fills compare
        // the two, so tests that depend on them set their own pair.
        rdp.z_buf_address = sImages[0];
        rdp.color_image_address = sImages[1];
    }
    void TearDown() override {
        for (const char *s : kSwitches) unsetenv(s);
        gfx_rect_reset_for_test();
        qv_sky_reset();
        gfx_filter_2d = 0;
        // The base class goes last, so the resets above still run with its setup in place.
        DlFixture::TearDown();
    }

    // Triangles wait in a batch until a flush, so this flushes first and then empties the
    // recorder. Without that, vertices from one case would turn up in the next.
    std::vector<V> drawn(void) {
        gfx_flush();
        std::vector<V> out;
        // Divides by the fourth float, w, so callers compare screen positions. Vertices with fewer
        // than six floats have no second pair and get zeros.
        for (const std::vector<float> &f : dev.vertices)
            out.push_back(V{f[0] / f[3], f[1] / f[3], f.size() > 5 ? f[4] : 0.0f, f.size() > 5 ? f[5] : 0.0f,
                            f.size()});
        dev.vertices.clear();
        return out;
    }
    // Quarter pixels of the console picture (320 x 240, stretched).
    static float qx(float x) { return (x + 1.0f) * 640.0f; }
    static float qy(float y) { return (1.0f - y) * 480.0f; }

    // Texture rectangles sample a 1 x 1 texture in tile 0, so the device
    // gets their texture coordinates in texels.
    static void oneTexelTile(void) {
        // Starts from an empty tile so that nothing from an earlier case survives. One line of 2
        // bytes at 16 bits a texel is a single texel, and dividing by a size of 1 leaves
        // coordinates in texels. It also sets the combiner, which makes the device receive them.
        TextureTile &t = rdp.texture_tile[0];
        t = TextureTile{};
        t.siz = 2;
        t.line_size_bytes = 2;
        rdp.loaded_texture[0].orig_size_bytes = 2;
        rdp.combine_mode = kTexelCombine;
    }
    static void widePicture(uint32_t pin) {
        picture(1280, 720);
        gfx_qv_aspect_pin = pin;
        // The mode is derived from the picture's size and the pin, so it is updated after both are
        // set.
        gfx_update_aspect_mode();
    }

    TriFakeDevice dev;
};

// Holds either device coordinates, with y upwards, or quarter pixels, with y downwards.
// quarterPixels converts, and expectBox needs both boxes in the same unit.
struct Box {
    float x0, y0, x1, y1;
};

// The extent of vertices [from, from + n).
Box boxOf(const std::vector<V> &v, size_t from, size_t n) {
    // Starts inside out, so the first vertex sets all four edges. With too few vertices the box
    // stays inside out and fails the comparison rather than passing as empty.
    Box b = {1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t i = from; i < from + n && i < v.size(); i++) {
        b.x0 = fminf(b.x0, v[i].x), b.x1 = fmaxf(b.x1, v[i].x);
        b.y0 = fminf(b.y0, v[i].y), b.y1 = fmaxf(b.y1, v[i].y);
    }
    return b;
}

void expectBox(const Box &got, const Box &want, float tol, const char *what) {
    EXPECT_NEAR(got.x0, want.x0, tol) << what;
    EXPECT_NEAR(got.y0, want.y0, tol) << what;
    EXPECT_NEAR(got.x1, want.x1, tol) << what;
    EXPECT_NEAR(got.y1, want.y1, tol) << what;
}

// The same box in quarter pixels of the 320 x 240 picture.
Box quarterPixels(const Box &ndc) {
    // Turning y upside down swaps the two edges: the highest device y becomes the smallest y0.
    // Device (-1, 1) maps to (0, 0), and (1, -1) to (1280, 960).
    return Box{(ndc.x0 + 1.0f) * 640.0f, (1.0f - ndc.y1) * 480.0f, (ndc.x1 + 1.0f) * 640.0f,
               (1.0f - ndc.y0) * 480.0f};
}

// The coordinates are quarter pixels packed into 12 bits each, so they must lie between 0 and
// 4095. A larger or negative one would run into its neighbour or the command byte.
Gfx fillRect(int ulx, int uly, int lrx, int lry) {
    return Gfx{0xF6000000u | (uint32_t)lrx << 12 | (uint32_t)lry, (uint32_t)ulx << 12 | (uint32_t)uly};
}

// Appends three commands, because the rectangle takes its texture start and steps from the two
// that follow it. s and t count 1/32 texels; the steps count 1/1024 texels, so 1024 is one texel a
// pixel.
void texRect(std::vector<Gfx> &l, int ulx, int uly, int lrx, int lry, int16_t s, int16_t t, int16_t dsdx,
             int16_t dtdy, bool flip = false) {
    l.push_back(Gfx{(flip ? 0xE5000000u : 0xE4000000u) | (uint32_t)lrx << 12 | (uint32_t)lry,
                    (uint32_t)ulx << 12 | (uint32_t)uly});
    // The cast to uint16_t comes before the widening, so a negative s does not spread its sign
    // bits over the word: -64 becomes 0xFFC0.
    l.push_back(Gfx{0xB4000000u, (uint32_t)(uint16_t)s << 16 | (uint16_t)t});
    l.push_back(Gfx{0xB3000000u, (uint32_t)(uint16_t)dsdx << 16 | (uint16_t)dtdy});
}

// The three cycle commands differ only in bits 20 and 21. Fill and copy take the lower right
// corner as included, one cycle does not, which decides many of the sizes below.
const Gfx kFillCycle = {0xBA001402u, 0x00300000u};
const Gfx kCopyCycle = {0xBA001402u, 0x00200000u};
const Gfx kOneCycle = {0xBA001402u, 0x00000000u};

TEST_F(Rect, ClearToBlackWordForWord) {
    struct Case {
        const char *what;
        bool depthIsColour;
    } cases[] = {{"into the colour image", false}, {"colour image on the depth buffer", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dev.vertices.clear();
        rdp.combine_mode = 0;
        // The list points the colour image at sImages[2]. With the depth buffer there too, the
        // same four commands clear depth instead, and nothing must be drawn.
        rdp.z_buf_address = c.depthIsColour ? sImages[2] : sImages[0];
        // The clear's own four commands for a 320 x 240 screen.
        run({kFillCycle,
             {0xFF10013Fu, addr(sImages[2])},
             {0xF7000000u, 0x00010001u},
             {0xF6000000u | 1276u << 12 | 956u, 0}});
        std::vector<V> v = drawn();
        if (c.depthIsColour) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        // A rectangle is two triangles, so six vertices.
        ASSERT_EQ(v.size(), 6u);
        // Enlarged to (-1024, -1024)-(2048, 2048), then the fill's own pixel.
        expectBox(quarterPixels(boxOf(v, 0, 6)), Box{-1024, -1024, 2052, 2052}, 0.05f, "corners");
        for (const V &x : v) {
            ASSERT_EQ(x.floats, 7u) << "position and the shade input";
            EXPECT_EQ(x.a, 0.0f);
            EXPECT_EQ(x.b, 0.0f);
        }
        // The colour is read from the rectangle's first corner, which stays in the vertex slots
        // after the draw. Alpha can be checked just here, since the device received three colour
        // floats. The fill value's lowest bit is set, giving 255.
        const RGBA &k = rsp.loaded_vertices[GFX_RECT_SLOT].color;
        EXPECT_EQ(k.r + k.g + k.b, 0);
        EXPECT_EQ(k.a, 255);
        EXPECT_EQ(rdp.combine_mode, 0u) << "the list's combiner is back";
    }
}

TEST_F(Rect, FillsAimedAtDepthAreSkipped) {
    // In 0xFFFB the five-bit blue is 29, and 29 * 255 / 31 is 238 rounded down. The other channels
    // are full, so this row shows that near white does not count as white.
    const uint32_t white = 0xFFFFFFFFu, almost = 0xFFFBFFFBu; // blue 238
    // The rows place the colour image relative to the depth buffer. White is skipped at 153,600
    // bytes past it, the size of one 16-bit 320 x 240 picture, and drawn at 290,400 or when the
    // colour image comes first. A null depth buffer matches nothing.
    struct Case {
        const char *what;
        const void *depth;
        const void *colour;
        uint32_t fill;
        bool drawn;
    } cases[] = {
        {"black onto the depth buffer", sImages[0], sImages[0], 0x00010001u, false},
        {"white just past the depth buffer", sImages[0], sImages[0] + 153600, white, false},
        {"white 290,400 bytes past it", sImages[0], sImages[0] + 290400, white, true},
        {"white before it", sImages[1], sImages[0], white, true},
        {"a channel at 238", sImages[0], sImages[0] + 153600, almost, true},
        {"white without a depth buffer", nullptr, sImages[1], white, true},
    };
    for (const Case &c : cases) {
        rdp.z_buf_address = c.depth;
        rdp.color_image_address = c.colour;
        run({kOneCycle, {0xF7000000u, c.fill}, fillRect(40, 40, 80, 80)});
        EXPECT_EQ(drawn().size(), c.drawn ? 6u : 0u) << c.what;
    }
}

// Fill and copy modes add a whole pixel at the lower right: corner 0 becomes 4 quarter pixels, and
// 8 becomes 12. One cycle adds nothing, so equal corners have no area. Only a rectangle that ends
// exactly at 1276, 956 is enlarged beyond the screen; 1272 is drawn as given.
TEST_F(Rect, FillCornersByCycleType) {
    struct Case {
        const char *what;
        Gfx cycle;
        int ulx, uly, lrx, lry;
        Box want; // quarter pixels; empty when nothing is drawn
    } cases[] = {
        {"one pixel in fill mode", kFillCycle, 0, 0, 0, 0, {0, 0, 4, 4}},
        {"one pixel in copy mode", kCopyCycle, 8, 12, 8, 12, {8, 12, 12, 16}},
        {"nothing in one cycle", kOneCycle, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"one cycle as given", kOneCycle, 4, 8, 40, 20, {4, 8, 40, 20}},
        {"the screen in one cycle", kOneCycle, 0, 0, 1276, 956, {-1024, -1024, 2048, 2048}},
        {"one short of the screen", kOneCycle, 0, 0, 1272, 956, {0, 0, 1272, 956}},
    };
    for (const Case &c : cases) {
        run({c.cycle, {0xF7000000u, 0xF801F801u}, fillRect(c.ulx, c.uly, c.lrx, c.lry)});
        std::vector<V> v = drawn();
        // A right edge of 0 marks the rows that expect no draw, so no real case may use it.
        if (c.want.x1 == 0) {
            EXPECT_TRUE(v.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(v.size(), 6u) << c.what;
        expectBox(quarterPixels(boxOf(v, 0, 6)), c.want, 0.05f, c.what);
    }
}

// A fill-mode rectangle over the whole picture in one opaque colour, with
// nothing in the render mode changing that colour or touching depth, is
// handed to the device as a clear of the scissored picture; anything else
// is drawn. The console-speed model counts the same pixels either way.
TEST_F(Rect, AWholePictureFillInOneOpaqueColourBecomesAClear) {
    const Gfx fullScissor = {0xED000000u, 1280u << 12 | 960u};
    // In pixels this runs from (40, 20) to (200, 100), so 160 wide and 80 high. The device counts
    // y from the bottom, and the clear therefore starts at 240 - 100 = 140.
    const Gfx narrowScissor = {0xED000000u | 160u << 12 | 80u, 800u << 12 | 400u};
    const Gfx clearRect = fillRect(0, 0, 1276, 956);
    struct Case {
        const char *what;
        std::vector<Gfx> cmds; // after the scissor
        Gfx scissor;
        uint32_t oml;          // the render mode's low word
        bool cleared;
        int area[4];     // x, y (from the bottom), width, height
        float rgb[3];
    } cases[] = {
        {"the game's clear to black", {kFillCycle, {0xF7000000u, 0x00010001u}, clearRect}, fullScissor, 0, true,
         {0, 0, 320, 240}, {0, 0, 0}},
        {"red over the picture", {kFillCycle, {0xF7000000u, 0xF801F801u}, clearRect}, fullScissor, 0, true,
         {0, 0, 320, 240}, {1, 0, 0}},
        {"the scissor bounds the clear", {kFillCycle, {0xF7000000u, 0x00010001u}, clearRect}, narrowScissor, 0, true,
         {40, 140, 160, 80}, {0, 0, 0}},
        {"no coverage bit: transparent", {kFillCycle, {0xF7000000u, 0x00000000u}, clearRect}, fullScissor, 0, false,
         {}, {}},
        {"one cycle", {kOneCycle, {0xF7000000u, 0x00010001u}, clearRect}, fullScissor, 0, false, {}, {}},
        {"part of the picture", {kFillCycle, {0xF7000000u, 0x00010001u}, fillRect(0, 0, 636, 956)}, fullScissor,
         0, false, {}, {}},
        {"depth tested and written", {kFillCycle, {0xF7000000u, 0x00010001u}, clearRect}, fullScissor, 0x34u,
         false, {}, {}},
        {"the blender's fog", {kFillCycle, {0xF7000000u, 0x00010001u}, clearRect}, fullScissor, 0xC0000000u,
         false, {}, {}},
        {"grey-scaled", {kFillCycle, {0x39000000u, 1u}, {0xF7000000u, 0x00010001u}, clearRect}, fullScissor, 0, false,
         {}, {}},
        {"no scissor yet: drawn, clipped as the device clips", {kFillCycle, {0xF7000000u, 0x00010001u}, clearRect},
         {0xED000000u, 0u}, 0, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 holds the count with the fill drawn and index 1 with the device able to clear,
        // so the two can be compared after the inner loop.
        uint32_t load[2];
        // The drawn pass comes first as the reference: without a device clear, every row gives six
        // vertices, even those that would qualify.
        for (int withClear = 0; withClear < 2; withClear++) {
            dev.clears.clear();
            dev.vertices.clear();
            dev.canClear = withClear != 0;
            // The device is installed again after canClear changes, so that the renderer sees it
            // with or without the clear.
            dev.install();
            rdp.color_image_address = sImages[1];
            rdp.combine_mode = 0;
            rdp.other_mode_l = c.oml;
            // The grey-scaled row switches this on from within its list. It would otherwise stay
            // on for the rows after it and keep them from being cleared.
            rdp.grayscale = false;
            uint32_t before = g_PortHwLoad.fillr;
            std::vector<Gfx> l = {c.scissor};
            l.insert(l.end(), c.cmds.begin(), c.cmds.end());
            run(l);
            std::vector<V> v = drawn();
            load[withClear] = g_PortHwLoad.fillr - before;
            EXPECT_EQ(rdp.combine_mode, 0u) << "the list's combiner is back";
            // The drawn pass has nothing to compare with a clear, so it ends here.
            if (!withClear) {
                EXPECT_EQ(v.size(), 6u) << "drawn without a device clear";
                continue;
            }
            ASSERT_EQ(dev.clears.size(), c.cleared ? 1u : 0u);
            EXPECT_EQ(v.size(), c.cleared ? 0u : 6u);
            if (!c.cleared) continue;
            const TriFakeDevice::Clear &k = dev.clears[0];
            EXPECT_EQ(k.x, c.area[0]);
            EXPECT_EQ(k.y, c.area[1]);
            EXPECT_EQ(k.width, c.area[2]);
            EXPECT_EQ(k.height, c.area[3]);
            for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(k.rgba[i], c.rgb[i]);
            EXPECT_FLOAT_EQ(k.rgba[3], 1.0f);
        }
        EXPECT_EQ(load[1], load[0]) << "the console-speed model's fill pixels";
        // Equal counts would also be true of a model that counted nothing.
        EXPECT_GT(load[0], 0u);
    }
    // Later cases expect fills as vertices, so the device goes back to having no clear.
    dev.canClear = false;
    dev.install();
}

TEST_F(Rect, TextureRectangleCorners) {
    // Copy mode includes the last pixel, so corner 28 gives an edge at 32, 8 pixels, and a step of
    // 4096 is 4 texels for 4 pixels, ending at 8. In one cycle the edge of 30 is rounded up to 32
    // but the texture still ends at 7.5. In the last row -64 starts at -2, and half a texel for 8
    // pixels ends at 2.
    struct Case {
        const char *what;
        Gfx cycle;
        // The hint carries fractions of a quarter pixel in 1/64 steps: 32 moves the left edge to
        // 0.5 and 16 moves the right edge to 30.25. It also stops the rounding up to a whole
        // pixel.
        uint32_t hint; // 0: none
        int ulx, uly, lrx, lry;
        int16_t s, t, dsdx, dtdy;
        // When flipped, s advances with the height and t with the width. Over 8 pixels down s goes
        // from 1 to 9, and over 16 pixels across at 2 texels each t goes from 0 to 32.
        bool flip;
        Box want;          // quarter pixels
        float uv[4][2];    // texels at the corners: upper-left, lower-left, lower-right, upper-right
    } cases[] = {
        {"copy mode, four texels a pixel", kCopyCycle, 0, 0, 0, 28, 28, 0, 0, 4096, 1024, false, {0, 0, 32, 32},
         {{0, 0}, {0, 8}, {8, 8}, {8, 0}}},
        {"one cycle rounds up to the pixel", kOneCycle, 0, 0, 0, 30, 30, 0, 0, 1024, 1024, false, {0, 0, 32, 32},
         {{0, 0}, {0, 7.5f}, {7.5f, 7.5f}, {7.5f, 0}}},
        {"precise edges", kOneCycle, 0x59000000u | 32u << 18 | 16u << 6, 0, 0, 30, 30, 0, 0, 1024, 1024, false,
         {0.5f, 0, 30.25f, 30}, {{0, 0}, {0, 7.5f}, {7.5f, 7.5f}, {7.5f, 0}}},
        {"flipped: s runs down the screen", kOneCycle, 0, 0, 0, 64, 32, 32, 0, 1024, 2048, true, {0, 0, 64, 32},
         {{1, 0}, {9, 0}, {9, 32}, {1, 32}}},
        {"sub-pixel start", kOneCycle, 0, 8, 8, 40, 40, -64, 64, 512, 512, false, {8, 8, 40, 40},
         {{-2, 2}, {-2, 6}, {2, 6}, {2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated for each case because it also puts back the combiner that the check at the end
        // compares with.
        oneTexelTile();
        std::vector<Gfx> l = {c.cycle};
        if (c.hint) l.push_back(Gfx{0xC0000000u, c.hint});
        texRect(l, c.ulx, c.uly, c.lrx, c.lry, c.s, c.t, c.dsdx, c.dtdy, c.flip);
        run(l);
        std::vector<V> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        expectBox(quarterPixels(boxOf(v, 0, 6)), c.want, 0.01f, "corners");
        for (int k = 0; k < 4; k++) {
            // The four corners stay in the vertex slots in the order of the uv table. Their u and
            // v count 1/32 texels, hence the division.
            const LoadedVertex &x = rsp.loaded_vertices[GFX_RECT_SLOT + k];
            EXPECT_FLOAT_EQ(x.u / 32.0f, c.uv[k][0]) << "corner " << k;
            EXPECT_FLOAT_EQ(x.v / 32.0f, c.uv[k][1]) << "corner " << k;
        }
        // The device sees the same texels: vertex 0 is the upper-left corner.
        EXPECT_FLOAT_EQ(v[0].a, c.uv[0][0]);
        EXPECT_FLOAT_EQ(v[0].b, c.uv[0][1]);
        EXPECT_EQ(rdp.combine_mode, kTexelCombine);
        EXPECT_FALSE(s_QvRectFracPending) << "the hint is consumed";
    }
}

// The HUD hint draws rectangles at half size about its pivot (quarter
// pixels), in any cycle type.
TEST_F(Rect, HudScaleHalvesRectanglesAboutThePivot) {
    // A coordinate moves to the pivot plus half its distance from it. With the pivot at (64, 16),
    // the left edge 0 goes to 32 and the right edge 32 to 48; the top 0 goes to 8 and the bottom
    // 32 to 24.
    struct Case {
        const char *what;
        uint32_t hint; // 0: none
        Box want;
    } cases[] = {
        {"no hint", 0, {0, 0, 32, 32}},
        {"pivot at the origin", 0x58000000u, {0, 0, 16, 16}},
        {"pivot at (64, 16)", 0x58000000u | 64u << 12 | 16u, {32, 8, 48, 24}},
        {"the all-ones pivot switches it off", 0x58FFFFFFu, {0, 0, 32, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        oneTexelTile();
        std::vector<Gfx> l = {kCopyCycle};
        if (c.hint) l.push_back(Gfx{0xC0000000u, c.hint});
        texRect(l, 0, 0, 28, 28, 0, 0, 4096, 1024);
        // This hint stays in force until it is switched off, unlike the precise edges, which last
        // for one rectangle. It is switched off here so that it does not reach the next case.
        l.push_back(Gfx{0xC0000000u, 0x58FFFFFFu});
        run(l);
        std::vector<V> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        expectBox(quarterPixels(boxOf(v, 0, 6)), c.want, 0.01f, "corners");
    }
}

// Copy mode samples points: the texture filter of the other mode does not
// reach the combiner (no blur), and the mode is back after the rectangle.
TEST_F(Rect, CopyModeSamplesPoints) {
    const Gfx blurFilter = {0xBA000C02u, 0x1000u};
    struct Case {
        const char *what;
        Gfx cycle;
        bool blur;
    } cases[] = {{"copy", kCopyCycle, false}, {"one cycle", kOneCycle, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A combiner already in the pool would be reused and no program would be created. The
        // pool, the device's programs and the remembered state are emptied together, so each case
        // makes exactly one.
        gfx_cc_pool_clear();
        dev.programs.clear();
        rendering_state = RenderingState{};
        oneTexelTile();
        std::vector<Gfx> l = {blurFilter, c.cycle};
        texRect(l, 0, 0, 28, 28, 0, 0, 4096, 1024);
        run(l);
        // Called for its flush, since the program is not created until the batch is drawn; the
        // vertices are not used.
        drawn();
        ASSERT_EQ(dev.programs.size(), 1u);
        EXPECT_EQ((dev.programs.begin()->first.second & CC_OPT_BLUR) != 0, c.blur);
        // The mode must still hold the filter that the list set, even in copy mode, where the
        // rectangle was drawn without it.
        EXPECT_EQ(rdp.other_mode_h & 0x3000u, 0x1000u);
    }
}

TEST_F(Rect, GlyphMarginWhenFiltered) {
    // At one texel a pixel, half a texel is 2 quarter pixels. The box from 40 to 72 grows to 38
    // and 74, and u widens by the same half, from 0 and 8 to -0.5 and 8.5, so the glyph keeps its
    // scale. The text flag and the filter are both required.
    struct Case {
        const char *what;
        bool glyphs, filter, noPad;
        Box want;
        float u0, u1;
    } cases[] = {
        {"a filtered glyph gets half a texel around it", true, true, false, {38, 38, 74, 74}, -0.5f, 8.5f},
        {"unfiltered: no margin", true, false, false, {40, 40, 72, 72}, 0, 8},
        {"not text: no margin", false, true, false, {40, 40, 72, 72}, 0, 8},
        {"switched off", true, true, true, {40, 40, 72, 72}, 0, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noPad) setenv("QV_NOGLYPHPAD", "1", 1); else unsetenv("QV_NOGLYPHPAD");
        gfx_rect_reset_for_test();
        oneTexelTile();
        rdp.texture_tile[0].lrt = 28; // eight rows
        s_QvTextGlyphs = c.glyphs;
        gfx_filter_2d = c.filter;
        std::vector<Gfx> l = {kOneCycle};
        texRect(l, 40, 40, 72, 72, 0, 0, 1024, 1024);
        run(l);
        std::vector<V> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        expectBox(quarterPixels(boxOf(v, 0, 6)), c.want, 0.01f, "corners");
        EXPECT_FLOAT_EQ(rsp.loaded_vertices[GFX_RECT_SLOT].u / 32.0f, c.u0);
        // Two slots on from the upper left is the lower right corner, so the pair of checks covers
        // both ends of u.
        EXPECT_FLOAT_EQ(rsp.loaded_vertices[GFX_RECT_SLOT + 2].u / 32.0f, c.u1);
        EXPECT_EQ(s_RectGlyphBorder, 0) << "cleared after the draw";
    }
}

TEST_F(Rect, HudPiecesStayInTheCentredAreaUnderPin1) {
    // 4/3 divided by 16/9 is 0.75, the share of the wide picture that a 4:3 area takes.
    const float k = 0.75f; // 4:3 on 16:9
    // Textured rectangles stretch when they cover nearly the whole screen both ways; a band of
    // full width is still centred. Fills stretch when they span the screen or the scissor across,
    // whatever their height. HUD mode 4 leaves a fill uncentred as well.
    struct Case {
        const char *what;
        bool fill;
        uint32_t hudMode;
        int ulx, uly, lrx, lry;
        bool centred;
    } cases[] = {
        {"a HUD rectangle", false, 0, 40, 40, 200, 120, true},
        {"a rectangle over the screen", false, 0, 8, 8, 1272, 952, false},
        {"a band across the screen", false, 0, 0, 40, 1280, 120, true},
        {"a HUD fill", true, 0, 40, 40, 200, 120, true},
        {"a fill across the screen", true, 0, 0, 40, 1280, 120, false},
        {"a fill across the scissor", true, 0, 160, 40, 640, 120, false},
        {"a fill in HUD mode 4", true, 0x40, 40, 40, 200, 120, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        widePicture(1);
        oneTexelTile();
        // The scissor runs from 160 to 640 across, narrower than the picture, so that the fill
        // with just those edges can be told from an ordinary HUD fill.
        std::vector<Gfx> l = {kOneCycle, {0xED000000u | 160u << 12, 640u << 12 | 960u},
                              {0x3AFFFF8Fu, c.hudMode}};
        if (c.fill)
            l.push_back(fillRect(c.ulx, c.uly, c.lrx, c.lry));
        else
            texRect(l, c.ulx, c.uly, c.lrx, c.lry, 0, 0, 1024, 1024);
        run(l);
        std::vector<V> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        // A left edge of 40 becomes 40 / 640 - 1 = -0.9375. Centred, that is multiplied by 0.75
        // and gives -0.703.
        float x0 = c.ulx / 640.0f - 1.0f, x1 = c.lrx / 640.0f - 1.0f;
        if (c.centred) x0 *= k, x1 *= k;
        Box b = boxOf(v, 0, 6);
        EXPECT_NEAR(b.x0, x0, 1e-4f);
        EXPECT_NEAR(b.x1, x1, 1e-4f);
        // Centring is forced for the one rectangle. Left on, it would squeeze whatever is drawn
        // next.
        EXPECT_EQ(s_QvAspectForceCenter, 0u);
        EXPECT_EQ(rsp.aspect_mode, 0u) << "the list's aspect mode is back";
    }
}

TEST_F(Rect, MirroredPillarsBesideAFullWidthOverlay) {
    // The blood overlay's rectangle over a 320 x 240 screen: 96 texels
    // stretched across, between the mirroring commands.
    std::vector<Gfx> overlay = {kOneCycle, {0x48000000u, 1}};
    // 98304 is 96 texels in 1/1024 steps. Over 320 pixels that is 307.2 a pixel, cut to 307, which
    // is why the right edge lands at 3,067 and not at the full 96 * 32 = 3,072.
    texRect(overlay, 0, 0, 1279, 959, 0, 0, (int16_t)(98304 / 320), (int16_t)(81920 / 240));
    overlay.push_back(Gfx{0x48000000u, 0});
    struct Case {
        const char *what;
        bool wide;
        const char *noMirror;
        // The overlay itself is two triangles, and the strips on the left and right add two each.
        size_t tris;
    } cases[] = {
        {"16:9", true, nullptr, 6},
        {"4:3", false, nullptr, 2},
        {"16:9, switched off", true, "1", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noMirror) setenv("QV_NOBLOODMIRROR", c.noMirror, 1); else unsetenv("QV_NOBLOODMIRROR");
        gfx_rect_reset_for_test();
        if (c.wide) {
            widePicture(1);
        } else {
            picture(320, 240);
            gfx_qv_aspect_pin = 0;
            gfx_update_aspect_mode();
        }
        oneTexelTile();
        run(overlay);
        std::vector<V> v = drawn();
        ASSERT_EQ(v.size(), 3 * c.tris);
        EXPECT_FALSE(gfx_qv_mirror_pillars);
        // Only the wide case with mirroring has strips to measure.
        if (c.tris != 6) continue;
        // The overlay centred at 4:3, then strips of 213 quarter pixels.
        const float k = 0.75f, strip = 213.0f / 640.0f * k;
        // The draw order is the overlay, the left strip and the right strip, with six vertices
        // each.
        Box main = boxOf(v, 0, 6), left = boxOf(v, 6, 6), right = boxOf(v, 12, 6);
        EXPECT_NEAR(main.x0, -k, 1e-4f);
        EXPECT_NEAR(main.x1, k, 1e-4f);
        EXPECT_NEAR(left.x0, -k - strip, 1e-4f);
        EXPECT_NEAR(left.x1, -k, 1e-4f);
        EXPECT_NEAR(right.x0, k, 1e-4f);
        EXPECT_NEAR(right.x1, k + strip, 1e-4f);
        // Each strip mirrors the outermost 213 / 1280 of the overlay's
        // texels: 3,067 / 32 texels across, so 15.95 of them.
        const float uRight = 3067.0f / 32.0f, f = 213.0f / 1280.0f * uRight;
        // The strip's inner edge has u 0, the same as the overlay's edge that it touches, and u
        // grows outwards. The picture therefore runs on across the seam as a reflection. Comparing
        // with the strip's middle tells outer vertices from inner ones.
        for (size_t i = 6; i < 12; i++) EXPECT_NEAR(v[i].a, v[i].x < -k - strip / 2 ? f : 0.0f, 1e-3f);
        for (size_t i = 12; i < 18; i++)
            EXPECT_NEAR(v[i].a, v[i].x > k + strip / 2 ? uRight - f : uRight, 1e-3f);
        // The strips are drawn by changing the rectangle's corners, and the originals must be back
        // afterwards.
        EXPECT_FLOAT_EQ(rsp.loaded_vertices[GFX_RECT_SLOT + 2].u, 3067.0f) << "corners restored";
        EXPECT_EQ(s_QvAspectForceCenter, 0u);
    }
}

TEST_F(Rect, PillarOverlayFillsThePillarsOfAWideScene) {
    // The pillar overlay's stream for a 16:9 frame at full strength: black
    // fills anchored to the left and right edges, 213 quarter pixels wide.
    widePicture(1);
    // Fill mode includes the last pixel, so the left fill ends at d - 4 to cover exactly 213, and
    // the right one runs from 1067 to 1276 + 4 = 1280.
    const int d = 213;
    run({{0xE7000000u, 0},
         {0xED000000u, 1280u << 12 | 960u},
         kFillCycle,
         {0xB900031Du, 0},
         {0xF7000000u, 0x00010001u},
         {0x3AFFFF8Fu, 0x10},
         fillRect(0, 0, d - 4, 956),
         {0x3AFFFF8Fu, 0x20},
         fillRect(1280 - d, 0, 1276, 956),
         {0x3AFFFF8Fu, 0},
         {0xE7000000u, 0},
         kOneCycle});
    std::vector<V> v = drawn();
    ASSERT_EQ(v.size(), 12u);
    // Each lies beyond the centred 4:3 picture (x within +-0.75).
    Box left = boxOf(v, 0, 6), right = boxOf(v, 6, 6);
    // The inner edge is at -1 + 213 / 640 * 0.75 = -0.7504, so the tolerance of 0.001 covers the
    // pillar's width being a whole number of quarter pixels.
    EXPECT_NEAR(left.x0, -1.0f, 1e-3f);
    EXPECT_NEAR(left.x1, -0.75f, 1e-3f);
    EXPECT_NEAR(right.x0, 0.75f, 1e-3f);
    EXPECT_NEAR(right.x1, 1.0f, 1e-3f);
    EXPECT_NEAR(left.y0, -1.0f, 1e-3f);
    EXPECT_NEAR(left.y1, 1.0f, 1e-3f);
}

// --- Pre-rasterised triangles ---------------------------------------------------------------

// The rasteriser's edge words: y in pixels (11.2), x and slopes in 15.16.
struct Edges {
    // The H edge runs the full height from yh to yl. On the other side the M edge goes from yh to
    // ym and the L edge from ym to yl. The slopes give the change in x for one line down.
    float yh, ym, yl, xh, dxh, xm, dxm, xl, dxl;
};

// Two's complement with 16 fraction bits: 2.5 becomes 0x00028000 and -2.5 becomes 0xFFFD8000. The
// value must lie within -32768 and 32768 to fit.
uint32_t fix16(float v) { return (uint32_t)(int32_t)lroundf(v * 65536.0f); }

// Attribute n of a 16-word block with the value base + ddx * dx + ddy * dy.
void putPlane(uint32_t *block, int n, float base, float ddx, float ddy) {
    // Two attributes share a word, the even one in the upper half and the odd one in the lower.
    // Attribute 2 therefore goes into the upper half of the second word of each group.
    int word = n >> 1, shift = (n & 1) ? 0 : 16;
    // Halves are merged with OR, so the block must start as zeros and an attribute may be written
    // once only.
    auto put = [&](int w, uint32_t half) { block[w + word] |= (half & 0xFFFFu) << shift; };
    uint32_t b = fix16(base), x = fix16(ddx), y = fix16(ddy);
    // A value is split into its whole part and its fraction, kept four words apart. A base of 10
    // puts 0x000A into word 0 and 0 into word 4.
    put(0, b >> 16), put(4, b), put(2, x >> 16), put(6, x), put(10, y >> 16), put(14, y);
}

// The commands that carry one triangle, one word each.
void rdpTri(std::vector<Gfx> &l, uint32_t op, const Edges &e, const std::vector<uint32_t> &blocks = {}) {
    // The y values are stored in quarter lines, so 50 becomes 200. The edges come in the order L,
    // H, M, which differs from the order of the struct.
    uint32_t words[8] = {op << 24 | ((uint32_t)lroundf(e.yl * 4) & 0x3FFFu),
                         (uint32_t)lroundf(e.ym * 4) << 16 | ((uint32_t)lroundf(e.yh * 4) & 0xFFFFu),
                         fix16(e.xl), fix16(e.dxl), fix16(e.xh), fix16(e.dxh), fix16(e.xm), fix16(e.dxm)};
    // The triangle is longer than one command, so each of its words travels in the lower half of a
    // carrier command; the first of them holds the triangle's own opcode.
    for (uint32_t w : words) l.push_back(Gfx{0xB4000000u, w});
    for (uint32_t w : blocks) l.push_back(Gfx{0xB4000000u, w});
}

// Drawn vertices in console pixels.
std::vector<std::pair<float, float>> pixels(const std::vector<V> &v) {
    std::vector<std::pair<float, float>> out;
    for (const V &x : v) out.push_back({(x.x + 1.0f) * 160.0f, (1.0f - x.y) * 120.0f});
    return out;
}

// Compares vertex by vertex, so the order of the corners matters as well as their places. A wrong
// count ends just this helper, and the calling test goes on.
void expectCorners(const std::vector<V> &v, const std::vector<std::pair<float, float>> &want) {
    std::vector<std::pair<float, float>> got = pixels(v);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-3f) << "vertex " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3f) << "vertex " << i;
    }
}

TEST_F(Rect, RdpTriangleOutlines) {
    struct Case {
        const char *what;
        Edges e;
        std::vector<std::pair<float, float>> want; // the fan's triangles that have area
    } cases[] = {
        {"M edge half a pixel high: the H and L edges alone", {10, 10.5f, 50, 50, 0, 70, 0, 100, 0},
         {{50, 10}, {100, 10}, {100, 50}, {50, 10}, {100, 50}, {50, 50}}},
        {"no L edge: the H and M edges alone", {10, 50, 50, 50, 0, 100, 0, 20, 0},
         {{50, 10}, {100, 10}, {100, 50}, {50, 10}, {100, 50}, {50, 50}}},
        {"all three edges", {10, 30, 50, 50, 0, 50, 2.5f, 100, -2.5f}, {{50, 10}, {100, 30}, {50, 50}}},
        {"x given at the scanline above a fractional top", {10.5f, 10.5f, 50, 48, 4, 70, 0, 100, 0},
         {{50, 10.5f}, {100, 10.5f}, {100, 50}, {50, 10.5f}, {100, 50}, {208, 50}}},
        {"upside down: nothing", {50, 50, 10, 50, 0, 100, 0, 100, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Gfx> l = {{0xF7000000u, 0xF801F801u}};
        rdpTri(l, 0xC8, c.e);
        run(l);
        std::vector<V> v = drawn();
        expectCorners(v, c.want);
        // The plain triangle has no colour data of its own and takes the fill colour, whose five
        // red bits are full.
        for (const V &x : v) EXPECT_FLOAT_EQ(x.a, 1.0f) << "the fill colour's red";
        EXPECT_EQ(rdp.combine_mode, 0u);
    }
}

// A shaded triangle: (50, 10), (100, 30), (50, 50) in colour (10, 20, 30, 255).
void shadedTriangle(std::vector<Gfx> &l) {
    std::vector<uint32_t> shade(16, 0);
    const float rgba[4] = {10, 20, 30, 255};
    // With zero slopes the colour is the same over the whole triangle, so a test can recognise it
    // at each corner.
    for (int i = 0; i < 4; i++) putPlane(shade.data(), i, rgba[i], 0, 0);
    rdpTri(l, 0xCC, Edges{10, 30, 50, 50, 0, 50, 2.5f, 100, -2.5f}, shade);
}

TEST_F(Rect, SkyRingEntriesAreUsedOnceAndOnlyWhenCurrent) {
    // These corners are the command's own moved by (10, 2), and the colours differ too, so the
    // vertices drawn show which source was used.
    const float x[3] = {60, 110, 60}, y[3] = {12, 32, 52}, z[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const float r[3] = {200, 0, 0}, g[3] = {0, 200, 0}, b[3] = {0, 0, 200}, a[3] = {255, 255, 255};
    uint32_t seq = qv_sky_push(3, x, y, z, z, one, r, g, b, a, 1.0f);
    // Zero must not be a valid sequence number, since the table uses it for a row without a hint.
    ASSERT_NE(seq, 0u);
    // The order of the rows matters. The first three must leave the pushed entry alone, or the
    // fourth could not use it; the fifth then shows that one use takes it out.
    struct Case {
        const char *what;
        uint32_t hint; // the sequence number named, or none
        const char *quant;
        bool ring;
    } cases[] = {
        {"no hint", 0, nullptr, false},
        {"a stale sequence", seq + 1, nullptr, false},
        {"switched to the command's data", seq, "1", false},
        {"the current sequence", seq, nullptr, true},
        {"the same again", seq, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.quant) setenv("QV_SKY_QUANT", c.quant, 1); else unsetenv("QV_SKY_QUANT");
        // Makes the changed switch take effect. The entry pushed above survives the call, as the
        // fourth row depends on it.
        gfx_rect_reset_for_test();
        std::vector<Gfx> l = {{0xFCFFFFFFu, 0xFFFE793Cu}}; // colour and alpha = shade
        // The sequence number shares the word with a tag in the upper 16 bits, so it has to fit
        // into the lower 16.
        if (c.hint) l.push_back(Gfx{0xC0000000u, 0x53590000u | c.hint});
        shadedTriangle(l);
        run(l);
        std::vector<V> v = drawn();
        EXPECT_EQ(s_QvSkyPendingValid, 0) << "the hint is consumed";
        if (c.ring) {
            expectCorners(v, {{60, 12}, {110, 32}, {60, 52}});
            ASSERT_EQ(v.size(), 3u);
            for (int i = 0; i < 3; i++) {
                // The tolerance of about one step in 255 allows for colours being rounded on their
                // way through the ring.
                EXPECT_NEAR(v[i].a * 255.0f, r[i], 1.01f) << "corner " << i;
                EXPECT_NEAR(v[i].b * 255.0f, g[i], 1.01f) << "corner " << i;
            }
        } else {
            expectCorners(v, {{50, 10}, {100, 30}, {50, 50}});
            for (const V &x : v) EXPECT_NEAR(x.a * 255.0f, 10.0f, 1e-3f);
        }
    }
}

TEST_F(Rect, SubdivisionBounds) {
    // A triangle cut into n parts along each side gives n * n pieces, so the expected counts are
    // squares. The usual 6 gives 36, the boost by four makes it 24, and the caps keep it at 42, or
    // at 128 when forced. Division per pixel needs no cutting and leaves one.
    struct Case {
        const char *what;
        const char *pixdiv, *persw, *subdiv;
        float w[3];   // at the corners (50, 10), (100, 30), (50, 50)
        float dense;  // texels per pixel of s and t (0: none)
        uint32_t tris;
    } cases[] = {
        {"divided per pixel", nullptr, nullptr, nullptr, {1, 500.5f, 1000}, 0, 1},
        {"even w", "0", nullptr, nullptr, {1, 1, 1}, 1, 36},
        {"w from 1 to 1000: capped at 42", "0", nullptr, nullptr, {1, 500.5f, 1000}, 0, 42 * 42},
        {"w through 0", "0", nullptr, nullptr, {-1, 0, 1}, 0, 40 * 40},
        {"texels dense on screen: boosted four times", "0", nullptr, nullptr, {1, 1, 1}, 0.001f, 24 * 24},
        {"perspective weights", nullptr, "1", nullptr, {1, 500.5f, 1000}, 0, 36},
        {"forced, capped at 128", "0", nullptr, "500", {1, 1, 1}, 1, 128 * 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::pair<const char *, const char *> env[] = {
            {"QV_SKY_PIXDIV", c.pixdiv}, {"QV_SKY_PERSW", c.persw}, {"QV_SKY_SUBDIV", c.subdiv}};
        for (const auto &e : env) {
            // All three switches are set or removed for each row, so none carries over from the
            // row before.
            if (e.second) setenv(e.first, e.second, 1); else unsetenv(e.first);
        }
        gfx_rect_reset_for_test();
        // s, t and w planes through the corners, relative to (XH, YH) = (50, 10).
        std::vector<uint32_t> tex(16, 0);
        // From the first corner the second is (50, 20) away and the third (0, 40). The third gives
        // the slope down, and the second then gives the slope across. For w of 1, 500.5 and 1000,
        // ddy is 24.975, which over 20 lines accounts for the whole 499.5, so ddx is 0.
        float ddy = (c.w[2] - c.w[0]) / 40.0f, ddx = (c.w[1] - c.w[0] - ddy * 20.0f) / 50.0f;
        // s grows across and t grows down at the same rate, and both start at 0 in the first
        // corner. w is the third attribute of the block.
        putPlane(tex.data(), 0, 0, c.dense, 0);
        putPlane(tex.data(), 1, 0, 0, c.dense);
        putPlane(tex.data(), 2, c.w[0], ddx, ddy);
        std::vector<Gfx> l;
        rdpTri(l, 0xCA, Edges{10, 30, 50, 50, 0, 50, 2.5f, 100, -2.5f}, tex);
        uint32_t before = qv_tris_submitted;
        run(l);
        // Counts triangles as they are submitted, so the number does not depend on how many of the
        // small pieces are drawn.
        EXPECT_EQ(qv_tris_submitted - before, c.tris);
        EXPECT_EQ(qv_sky_tri_active, 0);
        // Empties the recorder, so thousands of vertices are not kept for the next row.
        drawn();
    }
}

} // namespace

} // namespace rect_test
