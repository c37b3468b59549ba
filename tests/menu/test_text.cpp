// Fonts and text rendering: the font check at load, the word streams of the
// plain and outlined renderers, measuring, wrapping and the 2D emitters.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "game/menu/lang.h"
#include "game/menu/text.h"
#include "level/level_fixture.h"
#include "menu/text_fixture.h"
#include "romdata.h"

#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// RGBA with eight bits a channel. As white differs from the outline colour 0x646464FF, the colour
// commands show which pass they belong to.
constexpr u32 kWhite = 0xFFFFFFFFu;

struct Word {
    u32 w0, w1;
};

// Each render starts again at dl[0] with the pen at (10, 20), so a second call overwrites the
// first stream; the tests work on the copied words, while x keeps the pen's end position for them
// to check. Language, orientation, scale, indent and overlap are settings outside the renderer's
// arguments: a test sets them before the call and leaves them set, relying on the resets around
// it.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same size as render's default clip box, so text near (10, 20) meets no edge unless a
        // test passes a smaller box or an offset.
        viSetXY(440, 330);
        savedJ = j_text_trigger;
        // English is the base state; the Japanese tests switch over themselves, some of them
        // halfway through.
        j_text_trigger = 0;
        textResetForTest();
    }
    void TearDown() override {
        j_text_trigger = savedJ;
        // JapaneseLargeCharacter starts the character cache while its own local banks are in
        // place. Those banks are gone by now, so the language state must not carry over into the
        // next test.
        langResetForTest();
        textResetForTest();
        // Done here and not in the dump test, so that the variable also goes when an assertion
        // ends that test early.
        unsetenv("QV_GLYPHDUMP");
    }
    // Renders text at (10, 20) with the screen as clip box by default.
    std::vector<Word> render(TestFont &f, const char *text, s32 clipW = 440, s32 clipH = 330, s32 yOff = 0,
                             bool outlined = false) {
        x = 10;
        y = 20;
        // The plain call has no outline colour, so the two argument lists differ by one value
        // after kWhite. The returned pointer is one past the last command and is the stream's only
        // length.
        Gfx *end = outlined ? textRenderOutlined(dl, &x, &y, text, f.glyphs(), f.font(), kWhite, 0x646464FFu, clipW,
                                                 clipH, yOff, 0)
                            : textRender(dl, &x, &y, text, f.glyphs(), f.font(), kWhite, clipW, clipH, yOff, 0);
        std::vector<Word> out;
        for (Gfx *g = dl; g < end; g++) out.push_back({g->w0, g->w1});
        return out;
    }
    // The texture rectangles of a stream: {opcode, ulx, uly, lrx, lry, s, t, dsdx, dtdy} (quarter pixels).
    struct Rect {
        u32 op;
        s32 ulx, uly, lrx, lry;
        u32 st, steps;
    };
    // A texture rectangle takes three commands: the corners, then the texture start in the next
    // one's w1, then the steps in the w1 after that. The lower right corner is in w0 and the upper
    // left in w1, so 0xE4044070 / 0x0002C050 gives (44, 80) to (68, 112), which is pixels (11, 20)
    // to (17, 28).
    static std::vector<Rect> rects(const std::vector<Word> &w) {
        std::vector<Rect> r;
        // The bound leaves room for the two commands read after the rectangle; it is written as an
        // addition because size() is unsigned and size() - 2 would wrap on a short stream.
        for (size_t i = 0; i + 2 < w.size(); i++) {
            const u32 op = w[i].w0 >> 24;
            // 0xE4 is the plain rectangle, 0xE5 the flipped one that turned text uses.
            if (op != 0xE4 && op != 0xE5) continue;
            r.push_back({op, (s32)((w[i].w1 >> 12) & 0xFFF), (s32)(w[i].w1 & 0xFFF), (s32)((w[i].w0 >> 12) & 0xFFF),
                         (s32)(w[i].w0 & 0xFFF), w[i + 1].w1, w[i + 2].w1});
        }
        return r;
    }
    static std::vector<u32> opcodes(const std::vector<Word> &w) {
        std::vector<u32> ops;
        for (const Word &x : w) ops.push_back(x.w0 >> 24);
        return ops;
    }

    SavedViews views;
    s32 savedJ = 0;
    Gfx dl[1024];
    s32 x = 0, y = 0;
};

// ---- the font check at load ----

TEST_F(TextTest, LoadClearsRowPaddingAndRebasesBitmaps) {
    TestFont f(6, 8);
    // The result counts the repairs made, so a well-formed font must give 0.
    EXPECT_EQ(f.prepare(), 0);
    const TextGlyph *a = f.glyph('A');
    ASSERT_NE(a->pixeldata, nullptr);
    // Before the check the field holds an offset from the font's start, afterwards a pointer.
    // Bitmaps may only begin behind the tables.
    EXPECT_GE(a->pixeldata, (u8 *)f.font() + TEXT_FONT_TABLE_BYTES);
    for (s32 row = 0; row < a->height; row++) {
        // Rows are padded to 8 bytes: a glyph 6 wide has its ink in bytes 0 to 5, and 6 and 7 must
        // be cleared.
        EXPECT_EQ(a->pixeldata[row * 8 + 5], 0xFF);
        EXPECT_EQ(a->pixeldata[row * 8 + 6], 0x00);
        EXPECT_EQ(a->pixeldata[row * 8 + 7], 0x00);
    }
}

// One kind of damage per record, so that each repair shows by itself. A record with a bad bitmap
// or size becomes an empty glyph, while a bad kerning class or baseline is only set to 0 and the
// glyph keeps its bitmap.
TEST_F(TextTest, HostileFontIsRepairedAndWritesNothingOutsideItself) {
    std::vector<TestFontGlyph> g(TEXT_FONT_GLYPHS, TestFontGlyph{6, 8, 0, 0});
    TestFont f(g, 0);
    f.glyphs()[0].pixeldata = (u8 *)(uintptr_t)0xFFFFFF00u; // offset far outside
    f.glyphs()[1].height = 10000;                           // bitmap runs past the font
    f.glyphs()[2].kerningindex = 13;                        // no such kerning class
    f.glyphs()[3].pixeldata = (u8 *)(uintptr_t)16;          // inside the tables
    f.glyphs()[4].width = -5;
    f.glyphs()[5].baseline = 0x7FFFFFFF;
    f.setKerning(0, 0, 0x7FFFFFFF);
    // The image alone on the heap, so that a write past it is caught.
    std::vector<u8> exact((u8 *)f.words.data(), (u8 *)f.words.data() + f.size);
    // From here on the copy is the font; f keeps its damaged records and must not be used for
    // drawing.
    TextFont *font = (TextFont *)exact.data();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // 7 is glyphs 0 to 5 plus the one kerning value, as the log line below splits it.
    EXPECT_EQ(textFontPrepare(font, (u32)exact.size(), "hostile"), 7);
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: text: font hostile: 6 glyph records and 1 kerning values"), std::string::npos) << log;
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(font->chars[i].pixeldata, nullptr) << i;
        EXPECT_EQ(font->chars[i].width, 0) << i;
        EXPECT_EQ(font->chars[i].height, 0) << i;
    }
    EXPECT_EQ(font->chars[2].kerningindex, 0);
    EXPECT_EQ(font->chars[5].baseline, 0);
    EXPECT_EQ(font->kerning[0], 0);
    // Every glyph through every path.
    std::string all;
    // Character c uses record c - 33, so this runs over the records from the first one on, the
    // emptied ones included.
    for (int c = 33; c < 127; c++) all += (char)c;
    // Room for every glyph drawn nine times (37 commands each).
    std::vector<Gfx> big(TEXT_FONT_GLYPHS * 40 + 8);
    s32 px = 10, py = 20;
    textRender(big.data(), &px, &py, all.c_str(), font->chars, font, kWhite, 440, 330, 0, 0);
    px = 10;
    textRenderOutlined(big.data(), &px, &py, all.c_str(), font->chars, font, kWhite, 0, 440, 330, 0, 0);
    s32 h = 0, w = 0;
    // The results of these calls are not compared; what counts is that they get through the
    // repaired font without reading or writing out of bounds.
    textMeasure(&h, &w, all.c_str(), font->chars, font, 0);
    char out[256];
    textWrap(50, all.c_str(), out, sizeof out, font->chars, font);
}

// ---- plain text ----

TEST_F(TextTest, EmptyTextEmitsTheSpanHintsAndColourOnly) {
    // The two 0xC0 commands are a pair around the text, with 1 before it and 0 after it. These
    // three commands are the fixed cost that later tests recognise as "nothing drawn".
    TestFont f;
    f.prepare();
    const auto w = render(f, "");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].w0, 0xC0000000u);
    EXPECT_EQ(w[0].w1, 0x47000001u);
    EXPECT_EQ(w[1].w0, 0xFA000000u);
    EXPECT_EQ(w[1].w1, kWhite);
    EXPECT_EQ(w[2].w0, 0xC0000000u);
    EXPECT_EQ(w[2].w1, 0x47000000u);
    EXPECT_EQ(x, 10);
}

TEST_F(TextTest, OneGlyphGoldenStream) {
    TestFont f(6, 8);
    f.prepare();
    const auto w = render(f, "A");
    // A command word has 32 bits, so the pointer is cut to the same width before it is compared.
    const u32 bitmap = (u32)(uintptr_t)f.glyph('A')->pixeldata;
    // The block load's 0x01F is the last of 32 texels of 16 bits, 64 bytes for 8 rows of 8. The
    // tile size 0x1C is 7 in quarter texels, so the tile spans the padded width of 8 while the
    // rectangle covers only the 6 pixels of the glyph.
    const std::vector<Word> want = {
        {0xC0000000u, 0x47000001u}, {0xFA000000u, kWhite},
        {0xBA000E02u, 0},           {0xFD700000u, bitmap},
        {0xF5700000u, 0x07000000u}, {0xE6000000u, 0},
        {0xF3000000u, 0x0701F800u}, {0xE7000000u, 0},
        {0xF5680200u, 0},           {0xF2000000u, 0x0001C01Cu},
        // x 10 + 1 (no kerning) = 11: (44, 80) to (68, 112)
        {0xE4044070u, 0x0002C050u}, {0xB4000000u, 0},
        {0xB3000000u, 0x04000400u}, {0xC0000000u, 0x47000000u},
    };
    ASSERT_EQ(w.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(w[i].w0, want[i].w0) << i;
        EXPECT_EQ(w[i].w1, want[i].w1) << i;
    }
    // The pen moves by spacing and then width: 10 + 1 + 6.
    EXPECT_EQ(x, 17);
}

TEST_F(TextTest, SpaceAndKerningPlaceTheNextGlyph) {
    TestFont f(6, 8);
    // Kerning after the space goes by the class pair of H and B (7 and 1), not by that of A, whose
    // class is 0. It is set before prepare, which checks the kerning values too.
    f.setKerning('H' % 13, 'B' % 13, 3);
    f.prepare();
    const auto r = rects(render(f, "A B"));
    ASSERT_EQ(r.size(), 2u);
    // B at A's advance (17) + 5 + 1 - 3.
    EXPECT_EQ(r[1].ulx, 20 * 4);
}

TEST_F(TextTest, OverlapCorrectionOnEmptyLines) {
    TestFont f(6, 8);
    f.prepare();
    // With 4 set, the two empty lines together lower the pen by 8 instead of 16; -1 is the off
    // value, and also what a font load sets.
    setTextOverlapCorrection(4);
    auto r = rects(render(f, "\n\nX"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].uly, (20 + 8) * 4);
    setTextOverlapCorrection(-1);
    r = rects(render(f, "\n\nX"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].uly, (20 + 2 * 8) * 4); // two line heights (baseline + height of '|')
}

TEST_F(TextTest, RightClippedGlyphLoadsButDrawsNoRectangle) {
    TestFont f(6, 8);
    f.prepare();
    // The clip width counts from the pen's start, 10 + 12 = 22. B would cover 18 to 24 and is
    // dropped whole, not cut, whereas the top and bottom edges do cut.
    const auto w = render(f, "ABC", 12);
    const auto r = rects(w);
    ASSERT_EQ(r.size(), 1u); // A only; B passes the clip box's right edge at 22
    size_t loads = 0;
    for (u32 op : opcodes(w)) loads += op == 0xFD;
    EXPECT_EQ(loads, 2u); // A and B load; C starts past the edge
    EXPECT_EQ(x, 31);     // the pen still advanced over all three
}

TEST_F(TextTest, TopAndBottomCuts) {
    TestFont f(6, 8);
    f.prepare();
    // yOffset -3: the glyph's top (17) is above y0 (20): cut, texture 3 rows down.
    auto r = rects(render(f, "A", 440, 330, -3));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].uly, 20 * 4);
    EXPECT_EQ(r[0].lry, 25 * 4);
    // Texture positions are in 1/32 texel, with the row in the low half. Without this start the
    // cut glyph would show its top rows in the wrong place.
    EXPECT_EQ(r[0].st, 3u * 32);
    // Clip height 5: the bottom (28) is cut at 25.
    r = rects(render(f, "A", 440, 5));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].uly, 20 * 4);
    EXPECT_EQ(r[0].lry, 25 * 4);
    EXPECT_EQ(r[0].st, 0u);
}

TEST_F(TextTest, RotatedText) {
    TestFont f(6, 8);
    f.prepare();
    // The setter returns the orientation now in force.
    EXPECT_EQ(setTextOrientation(ROT_90CW), ROT_90CW);
    const auto w = render(f, "A");
    const auto r = rects(w);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].op, 0xE5u);
    // Pen x and y change places: the glyph's 8 rows run across, from 12 to the pen's y of 20, and
    // its 6 columns run down from 11. Hence a box 8 wide and 6 high.
    EXPECT_EQ(r[0].ulx, 12 * 4);
    EXPECT_EQ(r[0].uly, 11 * 4);
    EXPECT_EQ(r[0].lrx, 20 * 4);
    EXPECT_EQ(r[0].lry, 17 * 4);
    // The left edge shows the glyph's last row, 7. The step 0xFC00 is -1 in 1/1024 texel, so the
    // rows go back to 0 at the right edge, which is what turns the glyph clockwise.
    EXPECT_EQ(r[0].st, 7u * 32);
    EXPECT_EQ(r[0].steps, 0x0400FC00u);
}

TEST_F(TextTest, ScaleTwo) {
    // The third argument is the baseline: 1 pixel at scale 2 gives the 8 quarter pixels added to
    // uly below.
    TestFont f(6, 8, 1);
    f.prepare();
    portTextScale(2.0f);
    const auto r = rects(render(f, "A"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ulx, 12 * 4); // kerning step nearest((0 + 0 - 1) x 2) = -2
    EXPECT_EQ(r[0].uly, 20 * 4 + 8);
    EXPECT_EQ(r[0].lrx, 12 * 4 + 48);
    EXPECT_EQ(r[0].lry, 20 * 4 + 8 + 64);
    // 0x0200 is half a texel per pixel, so 6 x 8 texels fill 12 x 16 pixels.
    EXPECT_EQ(r[0].steps, 0x02000200u);
    EXPECT_EQ(x, 24);
    // A scale of zero or less falls back to 1, so sizes and texture steps stay positive.
    for (f32 s : {0.0f, -2.0f}) {
        portTextScale(s);
        EXPECT_EQ(port_text_scale, 1.0f);
    }
}

TEST_F(TextTest, JapaneseLargeCharacter) {
    TestBanks banks;
    // Pairs of bank and share, ended by 0, 0.
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    ASSERT_NE(banks.splitPrivate(0x100000, pairs), nullptr);
    mempResetBank(MEMPOOL_PERMANENT);
    j_text_trigger = 1;
    langJpnCacheInit();
    ASSERT_NE(g_JpnCacheCacheItems, nullptr);
    TestFont f(6, 8);
    f.prepare();
    const auto w = render(f, "\xC5\x41");
    // The first byte gives its low seven bits (0xC5 becomes 0x45), the second fills the seven
    // below: 0x22C1.
    const u32 code = (0x45u << 7) | 0x41u;
    // The run FD E8 F5 E6 F0 E7 stands twice, one palette load each; the character's own image
    // load follows from the third FD. The indexes used below count into this list, so a command
    // added before them shifts them all.
    const std::vector<u32> want = {0xC0, 0xFA, 0xE7, 0xBA, 0xFD, 0xE8, 0xF5, 0xE6, 0xF0, 0xE7, 0xFD, 0xE8, 0xF5, 0xE6,
                                   0xF0, 0xE7, 0xFD, 0xF5, 0xE6, 0xF3, 0xE7, 0xF5, 0xF2, 0xE4, 0xB4, 0xB3, 0xC0};
    EXPECT_EQ(opcodes(w), want);
    EXPECT_EQ(w[3].w1, 0xC000u);                          // palette mode 16-bit intensity-alpha
    EXPECT_EQ(w[19].w1, 0x0703F800u);                     // 16 rows: last texel 63, line step 0x800
    EXPECT_EQ((w[21].w1 >> 20) & 15u, (code + 128) & 1); // palette by the code's bit 0
    EXPECT_EQ(w[22].w1, 0x0003C03Cu);                     // 16 x 16 texels
    const auto r = rects(w);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].lrx - r[0].ulx, 15 * 4);
    EXPECT_EQ(r[0].lry - r[0].uly, 16 * 4);
    // Two cache slots hold it.
    s32 held = 0;
    // The slot's key leaves out the code's lowest bit: 0x22C0 and 0x22C1 share one cached image,
    // and the palette chosen above tells them apart.
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) held += (g_JpnCacheCacheItems[i] >> 2) == (code >> 1);
    EXPECT_EQ(held, 2);
    // A second text loads the palettes again; in English the pair draws nothing.
    EXPECT_EQ(opcodes(render(f, "\xC5\x41")), want);
    // Three commands equal the empty text, so neither the pair nor the lone first byte draws
    // anything or reads past the end.
    j_text_trigger = 0;
    EXPECT_EQ(render(f, "\xC5\x41").size(), 3u);
    EXPECT_EQ(render(f, "\xC5").size(), 3u);
}

TEST_F(TextTest, OutlinedOrder) {
    TestFont f(6, 8);
    f.prepare();
    const auto w = render(f, "A", 440, 330, 0, true);
    const auto ops = opcodes(w);
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[1], 0xBAu); // no colour before the first glyph
    std::vector<u32> colours;
    for (const Word &x : w)
        if (x.w0 >> 24 == 0xFA) colours.push_back(x.w1);
    // One colour command serves all eight outline copies; white comes last so that the glyph
    // itself lies on top of them.
    EXPECT_EQ(colours, (std::vector<u32>{0x646464FFu, kWhite}));
    const auto r = rects(w);
    ASSERT_EQ(r.size(), 9u);
    // Offsets in x and y, in drawing order: x is the outer loop, and the centre is held back to
    // the end.
    static const int kOffsets[9][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}, {0, 0}};
    for (int i = 0; i < 9; i++) {
        // x = 10 - 0 - 0 + 1 = 11; a top above y0 (20) is cut at it.
        const int top = 20 + kOffsets[i][1];
        EXPECT_EQ(r[i].ulx, (11 + kOffsets[i][0]) * 4) << i;
        EXPECT_EQ(r[i].uly, (top < 20 ? 20 : top) * 4) << i;
        EXPECT_EQ(r[i].lry, (top + 8) * 4) << i;
    }
    // The same advance as plain text: the outline adds no width, so a line measures alike in both
    // styles.
    EXPECT_EQ(x, 17);
}

TEST_F(TextTest, FrontPrintTextOutlinesInJapanese) {
    TestFont f(6, 8);
    f.prepare();
    s32 px = 10, py = 20;
    Gfx *end = frontPrintText(dl, &px, &py, "A", f.glyphs(), f.font(), kWhite, 440, 330, 0, 0);
    // The same length as the plain stream for one glyph.
    EXPECT_EQ(end - dl, 14);
    j_text_trigger = 1;
    px = 10;
    end = frontPrintText(dl, &px, &py, "A", f.glyphs(), f.font(), kWhite, 440, 330, 0, 0);
    // The outlined stream has no colour up front, so after the opening command and the eight that
    // load the glyph, the outline colour is command 9.
    EXPECT_EQ(dl[9].w1, TEXT_GLOW_RGBA);
}

TEST_F(TextTest, GlyphDumpPrintsEachGlyphOnce) {
    TestFont f(6, 2);
    f.prepare();
    setenv("QV_GLYPHDUMP", "1", 1);
    testing::internal::CaptureStdout();
    render(f, "AA");
    const std::string out = testing::internal::GetCapturedStdout();
    // The number is the record, 'A' - 33 = 32, not the character code. The bar parts the 6 ink
    // bytes from the padding, which prepare has already cleared.
    const std::string want = "qv: glyph 32 w=6 h=2 stride=8\n"
                             "qv: glyph   ff ff ff ff ff ff | 00 00 \n"
                             "qv: glyph   ff ff ff ff ff ff | 00 00 \n";
    EXPECT_EQ(out, want);
}

// ---- measuring and wrapping ----

TEST_F(TextTest, MeasureTable) {
    TestFont f(6, 8);
    f.prepare();
    // The height counts line breaks, not lines, so a single line is 0 high; the width is that of
    // the widest line. The table runs in English, where two-byte characters still take up width
    // although the renderer draws nothing for them.
    struct Case {
        const char *text;
        s32 h, w;
    } cases[] = {
        {"", 0, 0},
        {"AB", 0, 14},        // (6 + 1) twice
        {"A\nB", 8, 7},       // one line height ('|': 8 high)
        {"A \nB", 8, 7},      // a space before a break adds nothing
        {"A B", 0, 19},       // 7 + 5 + 7
        {"\x82\xA0", 0, 12},  // 12 - spacing - kerning[0]
        {"\xC5\x41", 0, 16},  // large
        {"A\xC5", 0, 7},      // a cut-off pair adds nothing
    };
    for (const Case &c : cases) {
        // Started at -1 so that a result left unwritten cannot pass for 0.
        s32 h = -1, w = -1;
        textMeasure(&h, &w, c.text, f.glyphs(), f.font(), 0);
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
    }
    j_text_trigger = 1;
    s32 h = 0, w = 0;
    textMeasure(&h, &w, "A\nB", f.glyphs(), f.font(), 0);
    EXPECT_EQ(h, 14); // Japanese lines are at least 14 high
    j_text_trigger = 0;
    portTextScale(2.0f);
    // Width and spacing both scale, as does the line height of 8.
    textMeasure(&h, &w, "A\nB", f.glyphs(), f.font(), 0);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(w, 14); // 12 + 2
}

TEST_F(TextTest, WrapTable) {
    TestFont f(6, 8);
    f.prepare();
    const std::string word40(40, 'w');
    // Each letter takes 7, so "aaa" is 21 wide and overruns a width of 10 even at the start of a
    // line: it still gets a break in front, and is never split for being too wide. The indent
    // follows each break that wrapping adds.
    struct Case {
        s32 width, indent;
        std::string src, want;
    } cases[] = {
        {10, 0, "aaa bbb", "\naaa \nbbb"},
        {10, 2, "aaa bbb", "\n  aaa \n  bbb"},
        {100, 0, "aaa bbb", "aaa bbb"},
        {100, 0, "aaa\nbbb", "aaa\nbbb"},
        {100, 0, "aaa\tbbb", "bbb"}, // a control byte drops its word
        {100, 0, "", ""},
        // 40 bytes: a 31-byte piece, then 9 that no longer fit the line.
        {250, 0, word40, std::string(31, 'w') + "\n" + std::string(9, 'w')},
        {1000, 0, word40, word40},
    };
    for (const Case &c : cases) {
        setTextWordWrap(c.indent);
        char out[128];
        char *end = textWrap(c.width, c.src.c_str(), out, sizeof out, f.glyphs(), f.font());
        EXPECT_EQ(std::string(out), c.want) << c.src;
        // The result points at the closing NUL, so a caller can append there.
        EXPECT_EQ(end, out + strlen(out));
    }
}

TEST_F(TextTest, WrapNeverWritesPastItsDestination) {
    TestFont f(6, 8);
    f.prepare();
    // Exactly filled: 7 bytes and the NUL; the canary after it stays.
    char out[9];
    out[8] = '#';
    char *end = textWrap(1000, "aaa bbb", out, 8, f.glyphs(), f.font());
    EXPECT_STREQ(out, "aaa bbb");
    EXPECT_EQ(end, out + 7);
    EXPECT_EQ(out[8], '#');
    // One byte short: cut, still NUL-ended.
    end = textWrap(1000, "aaa bbbb", out, 8, f.glyphs(), f.font());
    EXPECT_STREQ(out, "aaa bbb");
    EXPECT_EQ(out[8], '#');
    // With no room even for the NUL the result is null, so a caller must check it before
    // appending.
    EXPECT_EQ(textWrap(10, "aaa", out, 0, f.glyphs(), f.font()), nullptr);
}

// ---- the 2D emitters ----

TEST_F(TextTest, TwoDEmitters) {
    // Each emitter writes from dl[0] again, so every block must be checked before the next call
    // replaces it.
    Gfx *end = microcode_constructor(dl);
    const Word mc[] = {{0xE7000000u, 0},          {0xBA001402u, 0},          {0xBA000602u, 0xC0u},
                       {0xB900031Du, 0x005041C8u}, {0xFCFF97FFu, 0xFF2DFEFFu}, {0xBA001301u, 0},
                       {0xB9000002u, 0},          {0xBA001001u, 0},          {0xBA000903u, 0xC00u},
                       {0xBA000E02u, 0},          {0xBA000C02u, 0x2000u}};
    ASSERT_EQ(end - dl, 11);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(dl[i].w0, mc[i].w0) << i;
        EXPECT_EQ(dl[i].w1, mc[i].w1) << i;
    }
    end = combiner_bayer_lod_perspective(dl);
    const Word cb[] = {{0xE7000000u, 0}, {0xBA000602u, 0x40u}, {0xBA001301u, 0x80000u}, {0xBA001001u, 0x10000u}};
    ASSERT_EQ(end - dl, 4);
    // Only the operands are compared here; the opcodes in the table do not take part.
    for (int i = 0; i < 4; i++) EXPECT_EQ(dl[i].w1, cb[i].w1) << i;
    end = draw_blackbox_to_screen(dl, 10, 20, 30, 40);
    ASSERT_EQ(end - dl, 6);
    EXPECT_EQ(dl[2].w1, 0u);
    // As with texture rectangles, the lower right corner is in w0 and the upper left in w1, in
    // quarter pixels: 30 and 40 become 120 and 160.
    EXPECT_EQ(dl[3].w0, 0xF6000000u | (120u << 12) | 160u);
    EXPECT_EQ(dl[3].w1, (40u << 12) | 80u);
    // The box ends by putting back the combine mode that microcode_constructor sets, so text can
    // follow it directly.
    EXPECT_EQ(dl[5].w0, 0xFCFF97FFu);
    // Corners modulo 1024.
    end = microcode_constructor_related_to_menus(dl, 1034, 0, 1044, 5, 0x11223344u);
    ASSERT_EQ(end - dl, 5);
    EXPECT_EQ(dl[0].w1, 0x00504240u);
    EXPECT_EQ(dl[2].w1, 0x11223344u);
    // 1044 becomes 20 and 1034 becomes 10, times 4. Each coordinate has a 12-bit field, and a
    // larger value would spill into its neighbour.
    EXPECT_EQ(dl[3].w0, 0xF6000000u | (80u << 12) | 20u);
    EXPECT_EQ(dl[3].w1, (40u << 12) | 0u);
}

TEST_F(TextTest, SettingsResetAtFontLoad) {
    TestBanks banks;
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    ASSERT_NE(banks.splitPrivate(0x100000, pairs), nullptr);
    mempResetBank(MEMPOOL_STAGE);
    // The value is stored with its sign turned.
    setTextSpacingInverted(3);
    EXPECT_EQ(text_spacing, -3);
    setTextOrientation(ROT_90CW);
    setTextWordWrap(2);
    setTextOverlapCorrection(4);
    portTextScale(2.0f);
    load_font_tables();
    EXPECT_EQ(text_spacing, 0);
    EXPECT_EQ(text_orientation, ROT_NORMAL);
    EXPECT_EQ(text_wordwrap, 0);
    EXPECT_EQ(overlap_correction, -1);
    EXPECT_EQ(port_text_scale, 2.0f); // the scale is not the stage's
    EXPECT_NE(ptrFontBankGothic, nullptr);
    EXPECT_EQ(ptrFontBankGothicChars, ptrFontBankGothic->chars);
    EXPECT_NE(ptrFontZurichBold, nullptr);
}

TEST_F(TextTest, CartridgeFontsLoadWithTheirPaddingCleared) {
    LEVEL_NEEDS_TEST_CART();
    TestBanks banks;
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    ASSERT_NE(banks.splitPrivate(0x100000, pairs), nullptr);
    mempResetBank(MEMPOOL_STAGE);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    portFontBuildSegments(); // this cartridge's fonts, whatever an earlier test left
    load_font_tables();
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("qv: text: font"), std::string::npos) << log; // nothing to repair
    ASSERT_NE(ptrFontBankGothic, nullptr);
    const TextGlyph *a = &ptrFontBankGothicChars['A' - 33];
    ASSERT_EQ(a->width, 6);
    ASSERT_EQ(a->height, 8);
    // The loaded copy keeps the segment's layout, so the distance from the font's start also finds
    // the glyph in the segment.
    const u32 offset = (u32)(a->pixeldata - (u8 *)ptrFontBankGothic);
    for (s32 row = 0; row < a->height; row++) {
        // The segment still holds the cartridge's padding; the loaded copy not.
        EXPECT_EQ(_fontbankgothicSegmentRomStart[offset + row * 8 + 6], 0xEE) << row;
        EXPECT_EQ(a->pixeldata[row * 8 + 6], 0) << row;
        EXPECT_EQ(a->pixeldata[row * 8 + 7], 0) << row;
        // Only the first and last rows are held to a value; the ink of the rows between is left
        // open.
        EXPECT_EQ(a->pixeldata[row * 8 + 5], row == 0 || row == 7 ? 0xFF : a->pixeldata[row * 8 + 5]);
    }
    // '|' matters because its height gives the line height in drawing and measuring.
    EXPECT_EQ(ptrFontZurichBoldChars['|' - 33].height, 11);
}

} // namespace
