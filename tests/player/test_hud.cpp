// The HUD's drawing machinery: the slides and anchor words, the HUD scale
// bracket, textured rectangles with clipping and flips, the arcs' segments
// and display list, the watch's rectangles and the multiplayer radar.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/core/frametiming.h"
#include "game/menu/menuopts.h"
#include "game/menu/text.h"
#include "game/player/hud.h"
#include "game/player/jarnpause.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "pcsched.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

extern s32 s_CfgCrosshairColor, s_CfgMpHudWide, s_CfgHealthWide;

namespace {

// Frame width relative to 4:3, so 1.0 is a narrow frame and 16:9 gives 16/9 * 0.75 = 1.333. The
// HUD code reads it through testWide, which lets a test widen or narrow the frame halfway without
// installing the functions again.
f32 sWide = 1.0f;
s32 sScale = 0;
f32 testWide(void) { return sWide; }
s32 testScale(void) { return sScale; }

// The slides, frame counter, tick length and platform hooks are globals shared with other tests,
// so what SetUp changes here has to be undone in TearDown. Settings that a single test alters are
// saved and restored by that test itself.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QV_HUDEDGES");
        hudTestReset();
        hudTestSetPlatform(testWide, testScale);
        sWide = 1.0f;
        sScale = 0;
        savedDelta = portTickDelta;
        savedFrames = g_PortFramesPumped;
        banks.stagePlayers(1);
        set_cur_player(0);
        textDrawLogClear();
    }
    void TearDown() override {
        unsetenv("QV_HUDEDGES");
        hudTestReset();
        hudTestSetPlatform(nullptr, nullptr);
        portTickDelta = savedDelta;
        g_PortFramesPumped = savedFrames;
        // Set to zero and not to a saved value: SlideFollowsThePillarsWhileTheyMove leaves it at
        // 1.
        g_portClassicPillarsEased = 0.0f;
        textDrawLogClear();
    }
    // Ticks the slides once a frame for n frames of one video field each.
    static void frames(s32 n) {
        for (s32 i = 0; i < n; i++) {
            // The counter has to move by one with every tick. A larger gap since the last tick
            // counts as a pause, and the slide then jumps to its target instead of gliding.
            g_PortFramesPumped++;
            portTickDelta = 1.0f;
            portHudSlideTick();
        }
    }
    f32 savedDelta = 0;
    u32 savedFrames = 0;
    TestBanks banks;
};

// --- Slides and words ------------------------------------------------------------------

TEST_F(HudTest, AnchorFractionAtHalfSlide) {
    // The slide lands in bits 16 to 23 below a tag byte of 0x01. Half way gives 0x80, and a full
    // slide gives 0xFF, not 0x100, which would carry into the tag.
    struct Row {
        f32 slide;
        u32 word;
    } rows[] = {{0.5f, 0x01800000u}, {0.0f, 0x01000000u}, {1.0f, 0x01FF0000u}};
    for (const Row &r : rows) {
        g_portHudSlide = r.slide;
        EXPECT_EQ(portHudAnchorFrac(), r.word) << r.slide;
    }
    Gfx buf[2];
    g_portHudSlide = 0.5f;
    // The opening word is the fraction word with the group's bits added: 0x01800000 | 0x20 for the
    // right group. The closing word has a zero payload.
    EXPECT_EQ(hudAnchorBegin(buf, HUD_GROUP_RIGHT), buf + 1);
    EXPECT_EQ(buf[0].w0, 0x3AFFFF8Fu);
    EXPECT_EQ(buf[0].w1, 0x01800020u);
    hudAnchorEnd(buf + 1);
    EXPECT_EQ(buf[1].w1, 0u);
}

TEST_F(HudTest, SlideTakesThirtyFieldsAndJumpsAfterAPause) {
    setenv("QV_HUDEDGES", "1", 1);
    sWide = 16.0f / 9.0f * 0.75f;
    g_portHudSlide = g_portHealthSlide = 0.0f;
    // Marks the current frame as the last one ticked, so the first tick below is an ordinary
    // neighbour. Without it the slide could jump straight to 1 and the midpoint would never be
    // seen.
    g_portHudSlideLastFrame = g_PortFramesPumped;
    frames(15);
    EXPECT_NEAR(g_portHudSlide, 0.5f, 1e-4f);
    EXPECT_NEAR(portHudSlide(), 0.5f, 1e-4f);  // the eased midpoint
    frames(15);
    EXPECT_FLOAT_EQ(g_portHudSlide, 1.0f);
    EXPECT_TRUE(hudAnchorsToEdges());
    // Back to 4:3: after three idle frames the slide jumps home.
    sWide = 1.0f;
    // The counter runs on without ticks, so the next tick finds a gap. One gliding tick would take
    // the slide from 1 only to 29/30; reaching 0 at once shows the jump.
    g_PortFramesPumped += 3;
    frames(1);
    EXPECT_FLOAT_EQ(g_portHudSlide, 0.0f);
    EXPECT_FLOAT_EQ(g_portHealthSlide, 0.0f);
}

TEST_F(HudTest, NothingMovesOnANarrowFrame) {
    // The cast is needed because the list must deduce one element type: the string literals decay
    // to const char *, but a bare nullptr would be nullptr_t and the loop would not compile.
    for (const char *sw : {"1", "0", (const char *)nullptr}) {
        if (sw) setenv("QV_HUDEDGES", sw, 1);
        else unsetenv("QV_HUDEDGES");
        hudTestReset();
        // Forty fields are more than the thirty of a full slide, so any movement would have had
        // time to finish.
        frames(40);
        EXPECT_FALSE(hudWantsWide()) << (sw ? sw : "unset");
        EXPECT_FALSE(healthWantsWide());
        EXPECT_FLOAT_EQ(portHudSlide(), 0.0f);
    }
    // "0" forbids the edges even on a wide frame.
    setenv("QV_HUDEDGES", "0", 1);
    hudTestReset();
    sWide = 1.33f;
    EXPECT_FALSE(hudWantsWide());
    EXPECT_FALSE(healthWantsWide());
}

TEST_F(HudTest, WhoWantsTheEdgesOnAWideFrame) {
    const s32 savedRatio = get_screen_ratio(), savedMp = s_CfgMpHudWide, savedHealth = s_CfgHealthWide;
    // What the rows show: switch "0" turns everything off and "1" turns everything on. With the
    // switch unset, a lone player's HUD follows the screen ratio and the health its own setting.
    // Two players ignore the ratio and follow the multiplayer setting. With three, HUD and health
    // go to the edges whatever the settings, while the layout still follows the multiplayer
    // setting.
    struct Row {
        s32 players;
        const char *sw;
        s32 ratio, mpWide, healthWide;
        s32 hud, health, layout;
    } rows[] = {
        {1, nullptr, 1, 0, 0, 1, 0, 1}, {1, nullptr, 0, 0, 1, 0, 1, 0}, {1, "1", 0, 0, 0, 1, 1, 1},
        {2, nullptr, 1, 0, 0, 0, 0, 0}, {2, nullptr, 0, 1, 0, 1, 0, 1}, {2, "0", 0, 1, 1, 0, 0, 0},
        {3, nullptr, 0, 0, 0, 1, 1, 0}, {3, nullptr, 0, 1, 0, 1, 1, 1}, {4, "0", 0, 0, 0, 0, 0, 0},
    };
    sWide = 1.33f;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.players << " players, switch " << (r.sw ? r.sw : "unset"));
        banks.stagePlayers(r.players);
        set_cur_player(0);
        if (r.sw) setenv("QV_HUDEDGES", r.sw, 1);
        else unsetenv("QV_HUDEDGES");
        hudTestReset();
        set_screen_ratio(r.ratio);
        s_CfgMpHudWide = r.mpWide;
        s_CfgHealthWide = r.healthWide;
        // Both answers are available before any tick has run since the reset; the layout is
        // checked after one, when the slides have reached their targets.
        EXPECT_EQ(hudWantsWide(), r.hud);
        EXPECT_EQ(healthWantsWide(), r.health);
        frames(1);  // the first tick jumps to the targets
        EXPECT_EQ(hudLayoutWide(), r.layout);
    }
    set_screen_ratio(savedRatio);
    s_CfgMpHudWide = savedMp;
    s_CfgHealthWide = savedHealth;
}

TEST_F(HudTest, SlideFollowsThePillarsWhileTheyMove) {
    setenv("QV_HUDEDGES", "1", 1);
    sWide = 1.33f;
    g_portHudSlide = 1.0f;
    g_portClassicPillarsEased = 0.25f;
    // While the pillars are part way, the slide is their complement, 1 - 0.25 = 0.75, and the
    // stored slide of 1.0 is passed over.
    EXPECT_FLOAT_EQ(portHudSlide(), 0.75f);
    g_portClassicPillarsEased = 1.0f;
    // Pillars at exactly 1 count as settled, so the stored slide applies again; the complement
    // would have given 0.
    EXPECT_FLOAT_EQ(portHudSlide(), 1.0f);
}

TEST_F(HudTest, ScaleBracketWordsOnlyWhenScaling) {
    Gfx buf[4];
    EXPECT_EQ(portHudScaleBegin(buf, 10.0f, 20.0f), buf);
    EXPECT_EQ(portHudScaleEnd(buf), buf);
    sScale = 1;
    Gfx *end = portHudScaleBegin(buf, 320.0f, 2000.0f);
    end = portHudScaleEnd(end);
    ASSERT_EQ(end, buf + 2);
    EXPECT_EQ(buf[0].w0, 0xC0000000u);
    // Coordinates are packed as 12-bit quarter pixels: x is 320 * 4 = 1280, while y would be 8000
    // and is held to 4094. That is one below the all-ones value that fills both fields of the
    // closing word.
    EXPECT_EQ(buf[0].w1, 0x58000000u | 1280u << 12 | 4094u);  // y clamped
    EXPECT_EQ(buf[1].w1, 0x58FFFFFFu);
}

// --- Rectangles ------------------------------------------------------------------------

TEST_F(HudTest, RectangleLeftOfTheScreenEmitsOnlyThePerspectiveWords) {
    Gfx buf[8];
    // The right edge is at -20 + 5 = -15, so nothing is visible, yet perspective correction is
    // still switched off and on again. A zero half width, tried below, returns before any word is
    // written.
    const coord2d centre = {-20.0f, 10.0f}, half = {5.0f, 5.0f};
    ASSERT_EQ(draw_textured_rectangle(buf, &centre, &half, 16, 16, 0, 0, 0), buf + 2);
    EXPECT_EQ(buf[0].w0, 0xBA001301u);
    EXPECT_EQ(buf[0].w1, 0u);
    EXPECT_EQ(buf[1].w0, 0xBA001301u);
    EXPECT_EQ(buf[1].w1, 0x80000u);
    const coord2d none = {0.0f, 5.0f};
    EXPECT_EQ(draw_textured_rectangle(buf, &centre, &none, 16, 16, 0, 0, 0), buf);
}

TEST_F(HudTest, RectangleClippedAtTheLeftMovesTheTextureStart) {
    struct Row {
        const char *what;
        s32 flipX, flipY, precise;
        // Texture starts are in 1/32 texel and steps in 1/1024 texel per pixel. At 32 texels over
        // 8 pixels the step is 4 * 1024 = 4096, and the 2 pixels cut off at the left skip 8
        // texels, 8 * 32 = 256. A flipped axis starts from the far end, 1024, and steps backwards.
        u32 w0, w1, st, steps, tag;
    } rows[] = {
        // Quarter pixels: ul (-8, 24) clipped to (0, 24), lr (24, 56); 32 texels over 8 pixels.
        {"plain", 0, 0, 0, 0xE4018038u, 0x00000018u, 256u << 16, 4096u << 16 | 4096u, 0},
        {"flipped both ways", 1, 1, 0, 0xE4018038u, 0x00000018u, (1024u - 256u) << 16 | 1024u,
         (u32)(u16)-4096 << 16 | (u16)-4096, 0},
        {"precise: the clipped edge counts as 0", 0, 0, 1, 0xE4018038u, 0x00000018u, 256u << 16,
         4096u << 16 | 4096u, 0x59000000u},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        g_portRectPrecise = r.precise;
        Gfx buf[8];
        const coord2d centre = {2.0f, 10.0f}, half = {4.0f, 4.0f};
        Gfx *end = draw_textured_rectangle(buf, &centre, &half, 32, 32, 0, r.flipX, r.flipY);
        Gfx *g = buf + 1;
        // The precise tag sits between the perspective word and the rectangle, moving the rest
        // along by one. It carries the fractions of a quarter pixel, all zero here.
        if (r.precise) {
            EXPECT_EQ(g->w0, 0xC0000000u);
            EXPECT_EQ(g->w1, r.tag);
            g++;
        }
        ASSERT_EQ(end, g + 4);
        EXPECT_EQ(g[0].w0, r.w0);
        EXPECT_EQ(g[0].w1, r.w1);
        EXPECT_EQ(g[1].w0, 0xB4000000u);
        EXPECT_EQ(g[1].w1, r.st);
        EXPECT_EQ(g[2].w1, r.steps);
        EXPECT_EQ(g[3].w1, 0x80000u);
        g_portRectPrecise = 0;
    }
}

TEST_F(HudTest, CombineModesOfImagesAndTheCrosshair) {
    const s32 saved = s_CfgCrosshairColor;
    Gfx buf[16];
    const coord2d c = {100.0f, 100.0f}, h = {8.0f, 8.0f};
    struct Row {
        s32 mip, highlight;
        u32 w0, w1;
    } rows[] = {{0, 0, 0xFC129A25u, 0xFF37FFFFu}, {0, 1, 0xFC129BFFu, 0xFFFFFE38u}, {1, 0, 0xFC26A005u, 0x1F1493FFu}};
    for (const Row &r : rows) {
        display_image_at_position(buf, &c, &h, 16, 16, 0, 0, 0, 1, 2, 3, 4, r.mip, r.highlight);
        EXPECT_EQ(buf[0].w0, 0xFB000000u);
        // Four different channel values make a swapped channel show up in the packed colour.
        EXPECT_EQ(buf[0].w1, 0x01020304u);
        EXPECT_EQ(buf[1].w0, r.w0);
        EXPECT_EQ(buf[1].w1, r.w1);
    }
    // A set colour without a tinted copy: colour from the setting, drawn flipped vertically.
    s_CfgCrosshairColor = 0x00FF00;
    portDisplayCrosshairImage(buf, &c, &h, 32, 32, 110, 0);
    // The setting holds RGB only, so it is shifted up a byte and the alpha 110 = 0x6E fills the
    // lowest one.
    EXPECT_EQ(buf[0].w1, 0x00FF006Eu);
    EXPECT_EQ(buf[1].w0, 0xFCFF9BFFu);
    EXPECT_EQ(buf[1].w1, 0xFF36FF7Fu);
    EXPECT_EQ(buf[4].w1 & 0xFFFFu, 32u * 32u);  // t starts at the bottom
    // With -1 no colour is set: the tint becomes white with the same alpha, and the first combine
    // word equals that of the mipmapped row above.
    s_CfgCrosshairColor = -1;
    portDisplayCrosshairImage(buf, &c, &h, 32, 32, 110, 1);
    EXPECT_EQ(buf[0].w1, 0xFFFFFF6Eu);
    EXPECT_EQ(buf[1].w0, 0xFC26A005u);
    s_CfgCrosshairColor = saved;
}

// --- Arcs and the watch's geometry -------------------------------------------------------

TEST_F(HudTest, ArcAtHalfIsFullInTheFirstEightSegments) {
    damage_display_val v[HUD_ARC_VERTICES];
    hudMakeDamageSegments(v, HUD_ARC_VERTICES, HUD_ARC_SIDE_HEALTH, 0.5f);
    for (s32 i = 0; i < HUD_ARC_SEGMENTS; i++) {
        // Half is four eighths at two segments each, so segments 0 to 7 are full. The rest keep an
        // alpha of 48 and not 0, which leaves the empty part of the arc faintly visible.
        const u8 want = i <= 7 ? 255 : 48;
        EXPECT_EQ(v[2 * i].rgba[3], want) << i;
        EXPECT_EQ(v[2 * i + 1].rgba[3], want) << i;
        EXPECT_EQ(v[2 * i].rgba[0], 255) << "health is red";
    }
    // Segment 0 at 142 degrees, mirrored for health; outer radius 624, inner 520.
    const f32 t = 142.0f * 3.14159265f / 180.0f;
    EXPECT_EQ(v[0].coord[0], -(s32)(sinf(t) * 624.0f) + 1);
    EXPECT_EQ(v[0].coord[2], -(s32)(cosf(t) * 624.0f));
    EXPECT_EQ(v[1].coord[0], -(s32)(sinf(t) * 520.0f) + 1);
    // Green follows the angle: cos 142° is about -0.788, so 127 + 100 gives 227 at the start of
    // the arc.
    EXPECT_EQ(v[0].rgba[1], (u8)(s32)(127.0f - 127.0f * cosf(t)));
    // Armour: the other side, blue.
    hudMakeDamageSegments(v, HUD_ARC_VERTICES, HUD_ARC_SIDE_ARMOUR, 0.5f);
    // The offset of 1 is added after mirroring, so the two sides are not exact opposites: 384
    // becomes 385 here and -383 for health.
    EXPECT_EQ(v[0].coord[0], (s32)(sinf(t) * 624.0f) + 1);
    EXPECT_EQ(v[0].rgba[2], 255);
}

TEST_F(HudTest, ArcPartialSegmentsAndTheUpperSteps) {
    // The value counts in eighths, d = 8 * value. In the lower half an eighth fills two segments,
    // and a partial one takes its share of the 207 steps between 48 and 255: half of that, cut to
    // 103, for d = 1.5. From 6/8 to 1 the last full segment moves from 13 to 21, four for each
    // eighth.
    struct Row {
        f32 value;
        s32 seg;
        s32 alpha;
    } rows[] = {
        {0.125f + 0.5f / 8.0f, 2, 48 + 103},  // d = 1.5: segments 0-1 full, 2 partial
        {0.125f + 0.5f / 8.0f, 3, 48},
        {6.0f / 8.0f, 13, 255},  // d = 6: e = 4, up to segment 13
        {6.0f / 8.0f, 14, 48},
        {1.0f, 21, 255},
    };
    for (const Row &r : rows) {
        damage_display_val v[HUD_ARC_VERTICES];
        hudMakeDamageSegments(v, HUD_ARC_VERTICES, HUD_ARC_SIDE_ARMOUR, r.value);
        EXPECT_EQ(v[2 * r.seg].rgba[3], r.alpha) << r.value << " segment " << r.seg;
    }
}

// A segment's two triangles of its four loaded vertices (outer and inner
// corner at the near end, 0 and 1, and at the far end, 2 and 3) cover its
// quad 0-1-3-2: between them they use all four corners and share one of the
// two diagonals (1-2 or 0-3). Sharing a side instead leaves a notch in the
// segment and draws part of it twice.
void expectQuadSplit(const Gfx &g) {
    // The command packs up to four triangles. Two corners of each come from a byte of the second
    // word, and the third from a nibble of the first.
    const u32 tri[2][3] = {{g.w1 & 0xF, g.w1 >> 4 & 0xF, g.w0 & 0xF},
                           {g.w1 >> 8 & 0xF, g.w1 >> 12 & 0xF, g.w0 >> 4 & 0xF}};
    EXPECT_EQ(g.w0 & 0x00FFFF00u, 0u) << "only two triangles";
    EXPECT_EQ(g.w1 & 0xFFFF0000u, 0u) << "only two triangles";
    u32 uses[4] = {};
    for (const auto &t : tri) {
        EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << std::hex << g.w0 << " " << g.w1;
        for (u32 v : t) {
            // Has to stop the function here, because the index is used on a four-element array in
            // the next statement.
            ASSERT_LT(v, 4u);
            uses[v]++;
        }
    }
    // The shared corners appear twice, the others once.
    std::vector<u32> shared;
    for (u32 v = 0; v < 4; v++) {
        // Two triangles have six corners in all. If none repeats a corner and all four are used,
        // exactly two of them are used twice, and those form the shared edge.
        EXPECT_GE(uses[v], 1u) << "corner " << v << " left out";
        if (uses[v] == 2) shared.push_back(v);
    }
    ASSERT_EQ(shared.size(), 2u) << std::hex << g.w0 << " " << g.w1;
    // The loop collects corners in ascending order, so the reversed pairs need no check.
    const bool diagonal = (shared[0] == 1 && shared[1] == 2) || (shared[0] == 0 && shared[1] == 3);
    EXPECT_TRUE(diagonal) << "shared edge " << shared[0] << "-" << shared[1];
}

TEST_F(HudTest, GaugeListLeavesGapsAtNineThirteenSeventeenTwentyOne) {
    damage_display_val v[HUD_ARC_VERTICES];
    hudMakeDamageSegments(v, HUD_ARC_VERTICES, HUD_ARC_SIDE_HEALTH, 1.0f);
    Gfx buf[64];
    Gfx *end = buildGaugeBarDL(buf, v, HUD_ARC_VERTICES);
    std::vector<s32> drawn;
    s32 seg = -1;
    for (Gfx *g = buf; g < end; g++) {
        // Each load brings in four vertices but the next starts only two further on, so
        // neighbouring segments share an edge. Counting loads therefore gives the segment that the
        // following triangles belong to.
        if ((g->w0 >> 24) == 0x04) {
            seg++;
            EXPECT_EQ(g->w0, 0x04300040u);
            EXPECT_EQ(g->w1, (u32)(uintptr_t)&v[2 * seg]);
        } else if ((g->w0 >> 24) == 0xB1) {
            expectQuadSplit(*g);
            drawn.push_back(seg);
        }
    }
    EXPECT_EQ(seg, 21);
    EXPECT_EQ(end[-1].w0, 0xB8000000u);
    // All 22 segments are loaded, but 1, 3, 5 and 7 are left undrawn as well as 9, 13, 17 and 21.
    // These gaps divide the arc into separate bars.
    const std::vector<s32> want = {0, 2, 4, 6, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20};
    EXPECT_EQ(drawn, want);
}

TEST_F(HudTest, WatchRectangleAndBackdropVertices) {
    WatchVertex v[4];
    EXPECT_EQ(setup_watch_rectangles(v, 10, 20, 30, 40, 1, 2), v + 4);
    // The third and fourth arguments are a size, not a far corner: x runs from 10 to 10 + 30 and z
    // from 20 to 20 + 40, each then moved by the offsets 1 and 2.
    const s32 want[4][2] = {{11, 22}, {11, 62}, {41, 22}, {41, 62}};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].coord[0], want[i][0]);
        EXPECT_EQ(v[i].coord[2], want[i][1]);
        EXPECT_EQ(v[i].rgba[1], 112);
        EXPECT_EQ(v[i].rgba[3], 240);
    }
    Gfx buf[2];
    EXPECT_EQ(draw_watch_rectangle(buf, v), buf + 2);
    EXPECT_EQ(buf[0].w0, 0x04300040u);

    WatchVertex back[1 + 2 * 10];
    EXPECT_EQ(hudMakeWatchBackgroundVertices(back, 32, 1.0f, 1), 25);
    EXPECT_EQ(back[0].coord[0], 1);
    EXPECT_EQ(back[0].rgba[1], 44);
    const f32 phi = 7.0f * 3.14159265f / 32.0f;
    const s32 c = (s32)(520.0f * sinf(phi));
    // After the centre vertex the rim comes in mirrored pairs about the offset x of 1: c is 329,
    // giving 330 and -328.
    EXPECT_EQ(back[1].coord[0], c + 1);
    EXPECT_EQ(back[2].coord[0], 1 - c);
    EXPECT_EQ(back[1].coord[2], -(s32)(520.0f * cosf(phi)));
    EXPECT_EQ(hudMakeWatchBackgroundVertices(back, 12, 1.0f, 0), 12);
}

// --- Radar -----------------------------------------------------------------------------

TEST_F(HudTest, RadarBlipsAtTheEdgeAndInside) {
    // A distance of 1000 moves the blip 4 pixels, or 250 units a pixel. At that scale 5000 would
    // be 20 pixels, so it is held at 16, flagged as at the edge and drawn with a lower alpha. Side
    // -1 stands for a match without sides.
    struct Row {
        f32 dz;
        s32 side;
        s32 y;
        u32 rgba;
        s32 edge;
    } rows[] = {
        {5000.0f, -1, 50 - 16, 0xFFFF0060u, 1}, {1000.0f, -1, 50 - 4, 0xFFFF00A0u, 0},
        {5000.0f, 1, 50 - 16, 0x2828FFB0u, 1},  {1000.0f, 1, 50 - 4, 0x2828FFFFu, 0},
        {5000.0f, 0, 50 - 16, 0xFF000060u, 1},  {1000.0f, 0, 50 - 4, 0xFF0000A0u, 0},
    };
    for (const Row &r : rows) {
        const HudBlip b = hudRadarBlip(100, 50, 0.0f, r.dz, 0.0f, r.side);
        EXPECT_EQ(b.x, 100) << r.dz << " side " << r.side;
        EXPECT_EQ(b.y, r.y);
        EXPECT_EQ(b.rgba, r.rgba);
        EXPECT_EQ(b.atEdge, r.edge);
    }
    // Turned a quarter: the blip moves to the side.
    const HudBlip b = hudRadarBlip(100, 50, 0.0f, 1000.0f, 90.0f, -1);
    // Only the distance is checked, so the test does not fix which way the blip turns.
    EXPECT_EQ(abs(b.x - 100), 4);
}

TEST_F(HudTest, RadarDrawsOnlyInAMatchWithMarkers) {
    Gfx buf[256];
    EXPECT_EQ(display_red_blue_on_radar(buf), buf) << "one player";
    banks.stagePlayers(2);
    PropRecord props[2] = {};
    for (s32 i = 0; i < 2; i++) {
        player *p = playerGetRecord(i);
        p->viewleft = 0;
        p->viewtop = 0;
        p->viewx = 320;
        p->viewy = 120;
        p->prop = &props[i];
        p->vv_theta = 0.0f;
    }
    props[1].pos.z = 1000.0f;
    set_cur_player(0);
    textDrawLogClear();
    Gfx *end = display_red_blue_on_radar(buf);
    // The radar's centre column, 279; its centre row is 26. The picture thus covers x 263 to 295
    // and y 10 to 42.
    const s32 h = 320 - 26 - 15;
    // The picture: 32 x 32 from (h - 16, 10), half a texel in, under a dark primitive colour.
    const Gfx *rect = nullptr;
    for (Gfx *g = buf; g < end; g++)
        if ((g->w0 >> 24) == 0xE4) rect = g;
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->w0, 0xE4000000u | (u32)(h + 16) * 4 << 12 | 42u * 4);
    EXPECT_EQ(rect->w1, (u32)(h - 16) * 4 << 12 | 10u * 4);
    EXPECT_EQ(rect[1].w1, 16u << 16 | 16u);
    // A step of 1024 is one texel per pixel, as the picture is drawn at its own size.
    EXPECT_EQ(rect[2].w1, 1024u << 16 | 1024u);
    EXPECT_EQ(rect[-1].w0, 0xFA000000u);
    EXPECT_EQ(rect[-1].w1, 0x000000A0u);
    std::vector<TextDrawCall> rects;
    for (s32 i = 0; i < textDrawLogCount(); i++)
        if (textDrawLogAt(i)->kind == 'R') rects.push_back(*textDrawLogAt(i));
    // Each player gives two boxes, a dark backing and then the coloured marker on top, so the odd
    // entries hold the colours.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].x, h - 2);
    EXPECT_EQ(rects[0].y, 24);
    EXPECT_EQ(rects[0].rgba, 0x00000040u);
    EXPECT_EQ(rects[1].rgba, 0xFFFFFFA0u) << "own marker without sides";
    EXPECT_EQ(rects[3].x, h - 1);
    EXPECT_EQ(rects[3].y, 26 - 4 - 1);
    EXPECT_EQ(rects[3].rgba, 0xFFFF00A0u);
    // A dead player shows no blip; the dead viewer no radar.
    playerGetRecord(1)->jarndead = 1;
    textDrawLogClear();
    display_red_blue_on_radar(buf);
    // The two boxes left are the viewer's own backing and marker.
    EXPECT_EQ(textDrawLogCount(), 2);
    playerGetRecord(0)->jarndead = 1;
    EXPECT_EQ(display_red_blue_on_radar(buf), buf);
    // The props live on this test's stack, so the player records must let go of them before it
    // returns.
    for (s32 i = 0; i < 2; i++) playerGetRecord(i)->prop = nullptr;
}

}  // namespace
