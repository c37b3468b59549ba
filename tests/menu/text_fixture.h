// Fonts for the text tests: a font image laid out as the ROM stores it (after
// its tables were turned into native order), prepared as the stage load
// prepares it; and a scope that makes it the game's fonts and puts the
// fonts and text settings back afterwards.
#pragma once

#include "game/menu/text.h"

#include <string.h>
#include <vector>

struct TestFontGlyph {
    s32 width, height, baseline, kclass;
};

class TestFont {
public:
    // Every glyph width x height at baseline, kerning class code % 13, kerning
    // value kern for every pair but those set with setKerning; bitmaps 0xFF
    // with row padding 0xEE.
    explicit TestFont(s32 width = 6, s32 height = 8, s32 baseline = 0, s32 kern = 0) {
        std::vector<TestFontGlyph> g(TEXT_FONT_GLYPHS);
        for (s32 i = 0; i < TEXT_FONT_GLYPHS; i++) g[(size_t)i] = {width, height, baseline, (i + 33) % 13};
        build(g, kern);
    }
    TestFont(const std::vector<TestFontGlyph> &glyphs, s32 kern) { build(glyphs, kern); }

    // Lays the image out; prepare() then rebases and checks it.
    void build(const std::vector<TestFontGlyph> &glyphs, s32 kern) {
        u32 pix = TEXT_FONT_TABLE_BYTES;
        for (const auto &g : glyphs) pix += (u32)(((g.width + 7) & 0xF8) * g.height);
        size = pix;
        words.assign((size + 3) / 4, 0);
        TextFont *f = font();
        for (s32 &k : f->kerning) k = kern;
        pix = TEXT_FONT_TABLE_BYTES;
        for (s32 i = 0; i < TEXT_FONT_GLYPHS; i++) {
            const TestFontGlyph &g = glyphs[(size_t)i];
            TextGlyph *r = &f->chars[i];
            r->index = i;
            r->baseline = g.baseline;
            r->height = g.height;
            r->width = g.width;
            r->kerningindex = g.kclass;
            r->pixeldata = (u8 *)(uintptr_t)pix;
            const s32 stride = (g.width + 7) & 0xF8;
            u8 *bytes = (u8 *)words.data() + pix;
            memset(bytes, 0xEE, (size_t)(stride * g.height));
            for (s32 y = 0; y < g.height; y++) memset(bytes + y * stride, 0xFF, (size_t)g.width);
            pix += (u32)(stride * g.height);
        }
    }
    void setKerning(s32 prevClass, s32 curClass, s32 value) {
        font()->kerning[prevClass * TEXT_KERNING_CLASSES + curClass] = value;
    }
    s32 prepare() { return textFontPrepare(font(), size, "testfont"); }

    TextFont *font() { return (TextFont *)words.data(); }
    TextGlyph *glyphs() { return font()->chars; }
    TextGlyph *glyph(char c) { return &glyphs()[(u8)c - 33]; }

    std::vector<u32> words;
    u32 size = 0;
};

// The test font as both game fonts for a scope; the fonts and settings are
// put back at its end.
class ScopedGameFonts {
public:
    explicit ScopedGameFonts(TestFont &f) {
        ptrFontBankGothic = ptrFontZurichBold = f.font();
        ptrFontBankGothicChars = ptrFontZurichBoldChars = f.glyphs();
    }
    ~ScopedGameFonts() { textResetForTest(); }
    ScopedGameFonts(const ScopedGameFonts &) = delete;
    ScopedGameFonts &operator=(const ScopedGameFonts &) = delete;
};

// Fonts in which every character, the space included, advances 8 pixels
// (glyphs 5 wide, kerning 1, at scale 1.6), as game fonts for a scope: for
// tests that lay text out in whole characters. Lines are 12 high before the
// scale.
class FixedWidthFonts {
public:
    FixedWidthFonts() : font(5, 12, 0, 1), scope((font.prepare(), font)) { portTextScale(1.6f); }
    TestFont font;

private:
    ScopedGameFonts scope;
};
