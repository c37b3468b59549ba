// Damaged font files: the check a font passes before the overlay's atlas
// takes it, on a table of hand-made damage to the system's DejaVuSans (each
// refused for its own fault, the intact file built), and the seeded fuzz
// suite LoaderFuzzFonts (tests/rom/fuzz_driver.h) that damages the same font,
// loads it as the overlay loads its fonts and builds the atlas from what was
// taken.
#include "overlay/overlay_fixture.h"
#include "rom/fuzz_driver.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>

namespace overlay_fonts_test {

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Bytes readAll(const char *path) {
    Bytes b;
    FILE *f = fopen(path, "rb");
    if (!f) return b;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    b.resize(n > 0 ? (size_t)n : 0);
    if (!b.empty() && fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
    fclose(f);
    return b;
}

uint32_t be16(const Bytes &b, uint32_t at) { return (uint32_t)b[at] << 8 | b[at + 1]; }
uint32_t be32(const Bytes &b, uint32_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
void put16(Bytes &b, uint32_t at, uint32_t v) {
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}

// The intact font's layout, read with the file known to be whole.
struct Layout {
    struct Table {
        uint32_t dir = 0, off = 0, len = 0;  // its directory entry, extent
    };
    Table cmap, head, hhea, hmtx, maxp, loca, glyf;
    uint32_t unicodeMap = 0;  // the character map record the rasteriser uses
    bool longLoca = false;

    explicit Layout(const Bytes &b) {
        const uint32_t count = be16(b, 4);
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t d = 12 + 16 * i;
            const std::string tag(b.begin() + d, b.begin() + d + 4);
            Table t{d, be32(b, d + 8), be32(b, d + 12)};
            if (tag == "cmap") cmap = t;
            if (tag == "head") head = t;
            if (tag == "hhea") hhea = t;
            if (tag == "hmtx") hmtx = t;
            if (tag == "maxp") maxp = t;
            if (tag == "loca") loca = t;
            if (tag == "glyf") glyf = t;
        }
        longLoca = be16(b, head.off + 50) == 1;
        // The last Unicode map wins.
        for (uint32_t i = 0; i < be16(b, cmap.off + 2); i++) {
            const uint32_t r = cmap.off + 4 + 8 * i, platform = be16(b, r), encoding = be16(b, r + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) unicodeMap = r;
        }
    }
    // The glyph of a character, by the map's segments (form 4) or groups (12).
    uint32_t glyphOf(const Bytes &b, uint32_t c) const {
        const uint32_t m = cmap.off + be32(b, unicodeMap + 4);
        if (be16(b, m) == 12) {
            for (uint32_t i = 0; i < be32(b, m + 12); i++) {
                const uint32_t g = m + 16 + 12 * i;
                if (c >= be32(b, g) && c <= be32(b, g + 4)) return be32(b, g + 8) + c - be32(b, g);
            }
            return 0;
        }
        const uint32_t segs = be16(b, m + 6) / 2;
        for (uint32_t i = 0; i < segs; i++) {
            const uint32_t end = be16(b, m + 14 + 2 * i), start = be16(b, m + 16 + 2 * segs + 2 * i);
            if (c < start || c > end) continue;
            const uint32_t delta = be16(b, m + 16 + 4 * segs + 2 * i), ro = m + 16 + 6 * segs + 2 * i;
            if (be16(b, ro) == 0) return (c + delta) & 0xFFFF;
            return (be16(b, ro + be16(b, ro) + 2 * (c - start)) + delta) & 0xFFFF;
        }
        return 0;
    }
    // Where a glyph's outline starts in the file.
    uint32_t glyphAt(const Bytes &b, uint32_t g) const {
        return glyf.off + (longLoca ? be32(b, loca.off + 4 * g) : 2 * be16(b, loca.off + 2 * g));
    }
};

// The configuration the overlay loads its fonts with.
ImFontConfig overlayConfig() {
    static ImFontAtlas ranges;
    ImFontConfig cfg;
    cfg.SizePixels = OV_FONT_PX;
    cfg.GlyphRanges = ranges.GetGlyphRangesDefault();
    return cfg;
}

// The check over an exact-size copy, so a read past the end is the
// sanitizer's to see.
const char *check(const Bytes &b) {
    fuzz::Exact file(b);
    return ovFontCheck(file.p, (int)file.n, overlayConfig());
}

// Dear ImGui's atlas built headless (no GL) from the font.
bool buildsAtlas(const Bytes &b) {
    ImFontAtlas atlas;
    void *data = IM_ALLOC(b.size());
    memcpy(data, b.data(), b.size());
    ImFontConfig cfg = overlayConfig();
    if (!atlas.AddFontFromMemoryTTF(data, (int)b.size(), OV_FONT_PX, &cfg)) return false;
    unsigned char *px = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&px, &w, &h);
    return px && w > 0 && h > 0;
}

TEST(OverlayFontCheck, DamagedFontsAreRefusedForTheirFault) {
    const Bytes sans = readAll(kSans);
    if (sans.empty()) GTEST_SKIP() << "no " << kSans << " on this machine";
    const Layout L(sans);
    ASSERT_TRUE(L.glyf.len && L.loca.len && L.unicodeMap);
    const uint32_t a = L.glyphOf(sans, 'A'), aAt = L.glyphAt(sans, a);
    ASSERT_GT(a, 0u);
    ASSERT_GT(be16(sans, aAt), 0u) << "A is a simple glyph";

    struct Case {
        const char *name;
        std::function<void(Bytes &)> damage;
        const char *refused;  // the fault found, or null for a font taken
    } cases[] = {
        {"intact", [](Bytes &) {}, nullptr},
        {"cut short, as a disk leaves it (287,773 of its bytes)", [](Bytes &b) { b.resize(287773); },
         "table past the end of the file"},
        {"cut inside the table directory", [](Bytes &b) { b.resize(100); },
         "table directory past the end of the file"},
        {"a table directory longer than the file", [](Bytes &b) { put16(b, 4, 0xFFFF); },
         "table directory past the end of the file"},
        {"the outline table reaching past the end",
         [&](Bytes &b) { fuzz::putBe32(&b[L.glyf.dir + 12], (uint32_t)b.size()); }, "table past the end of the file"},
        {"no font at all", [](Bytes &b) { fuzz::putBe32(&b[0], 0x4A554E4Bu); }, "not a font"},
        {"a glyph offset past the outline table",
         [&](Bytes &b) {
             if (L.longLoca)
                 fuzz::putBe32(&b[L.loca.off + 4 * (a + 1)], L.glyf.len + 4);
             else
                 put16(b, L.loca.off + 2 * (a + 1), L.glyf.len / 2 + 2);
         },
         "glyph offset outside the outline table"},
        {"more glyphs than metrics", [&](Bytes &b) { put16(b, L.maxp.off + 4, 0xFFFF); },
         "horizontal metrics shorter than the glyph count"},
        {"no horizontal metrics", [&](Bytes &b) { put16(b, L.hhea.off + 34, 0); }, "no horizontal metrics"},
        {"an unknown glyph offset format", [&](Bytes &b) { put16(b, L.head.off + 50, 2); },
         "unknown glyph offset format"},
        {"no height (ascent = descent)", [&](Bytes &b) { put16(b, L.hhea.off + 4, be16(b, L.hhea.off + 6)); },
         "no height"},
        {"a character map past its table", [&](Bytes &b) { fuzz::putBe32(&b[L.unicodeMap + 4], L.cmap.len); },
         "read outside its table"},
        {"an unknown character map format",
         [&](Bytes &b) { put16(b, L.cmap.off + be32(b, L.unicodeMap + 4), 2); }, "unknown character map format"},
        {"a character mapped past the glyph count", [&](Bytes &b) { put16(b, L.maxp.off + 4, a); },
         "character mapped past the glyph count"},
        {"a glyph made of itself",
         [&](Bytes &b) {
             put16(b, aAt, 0xFFFF);      // one composite
             put16(b, aAt + 10, 0x0002);  // offsets as bytes, no more components
             put16(b, aAt + 12, a);
         },
         "composite glyphs nested too deep"},
        {"a glyph box upside down", [&](Bytes &b) { put16(b, aAt + 2, be16(b, aAt + 6) + 1); },
         "glyph box upside down"},
        {"a glyph box far too large",
         [&](Bytes &b) {
             put16(b, aAt + 2, 0x8000);
             put16(b, aAt + 6, 0x7FFF);
         },
         "glyph box too large"},
        // An edge above the bitmap stops the rasteriser with an assertion
        // (found by the fuzz suite).
        {"an outline one unit above its box", [&](Bytes &b) { put16(b, aAt + 8, be16(b, aAt + 8) - 1); },
         "outline outside its glyph box"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = sans;
        c.damage(b);
        const char *why = check(b);
        if (c.refused) {
            EXPECT_STREQ(why, c.refused);
        } else {
            EXPECT_EQ(why, nullptr) << why;
            EXPECT_TRUE(buildsAtlas(b));
        }
    }
}

// ---- The fuzz suite ----

#define FUZZ_FONT_ROUNDS 40

// The parts of the font the atlas build reads for its characters: the table
// directory, the small tables, the metrics and offsets, and the outlines of
// the characters it builds. Damage goes there, or (one round in four)
// anywhere in the file.
struct Hot {
    uint32_t off, len;
};
std::vector<Hot> hotParts(const Bytes &b) {
    const Layout L(b);
    std::vector<Hot> hot = {{0, 12 + 16 * be16(b, 4)},     {L.cmap.off, L.cmap.len}, {L.head.off, L.head.len},
                            {L.hhea.off, L.hhea.len},      {L.maxp.off, L.maxp.len}, {L.hmtx.off, L.hmtx.len},
                            {L.loca.off, L.loca.len}};
    for (uint32_t c = 0x20; c <= 0xFF; c++) {
        const uint32_t g = L.glyphOf(b, c);
        if (!g) continue;
        const uint32_t at = L.glyphAt(b, g), next = L.glyphAt(b, g + 1);
        if (next > at) hot.push_back({at, next - at});
    }
    return hot;
}

void damage(Bytes &b, const std::vector<Hot> &hot, fuzz::Rng &r) {
    if (r.below(4) == 0) {
        fuzz::mutate(b, r);
        return;
    }
    const Hot h = hot[r.below((uint32_t)hot.size())];
    if (h.off + h.len > b.size() || h.len == 0) return;
    Bytes part(b.begin() + h.off, b.begin() + h.off + h.len);
    fuzz::mutate(part, r);
    std::copy(part.begin(), part.end(), b.begin() + h.off);
    if (part.size() < h.len) b.resize(h.off + part.size());  // a cut inside the part cuts the file
}

// Each round writes a damaged DejaVuSans.ttf into a font folder of its own,
// loads the overlay's fonts from it in a fresh Dear ImGui context and builds
// the atlas: a font taken is logged as taken and builds; one refused is
// logged as skipped and the built-in font serves.
TEST(LoaderFuzzFonts, DamagedFontsAreCheckedThenBuilt) {
    const Bytes sans = readAll(kSans);
    if (sans.empty()) GTEST_SKIP() << "no " << kSans << " on this machine";
    const std::vector<Hot> hot = hotParts(sans);
    // Where the last table ends, and the directory's bytes: a file cut before
    // that end under an intact directory has lost part of a table.
    uint32_t lastEnd = 0;
    for (uint32_t i = 0; i < be16(sans, 4); i++)
        lastEnd = std::max(lastEnd, be32(sans, 12 + 16 * i + 8) + be32(sans, 12 + 16 * i + 12));
    const size_t dirBytes = 12 + 16 * be16(sans, 4);
    char tmpl[] = "/tmp/qv_fontfuzz_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl, file = dir / "DejaVuSans.ttf";
    const OvFontDirRestore restore(dir);
    ovThemeSetFontDir(dir.c_str());

    fuzz::Rng r(fuzz::seed() ^ 0x464F4E54u);
    const int rounds = fuzz::rounds(FUZZ_FONT_ROUNDS);
    int taken = 0;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "font round " << round);
        fuzz::trace("font", round);
        Bytes b = sans;
        const int changes = 1 + (int)r.below(3);
        for (int i = 0; i < changes; i++) damage(b, hot, r);
        if (fuzz::skip(round)) continue;
        FILE *out = fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        if (!b.empty()) fwrite(b.data(), 1, b.size(), out);
        fclose(out);

        ImGuiContext *ctx = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx);
        ov::fontUi = ov::fontType = nullptr;
        ::testing::internal::CaptureStderr();
        ovThemeLoadFonts();
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (fuzz::only() >= 0) fputs(log.c_str(), stderr);  // a replayed round shows its lines
        ImFontAtlas *atlas = ImGui::GetIO().Fonts;
        EXPECT_TRUE(atlas->Build());
        EXPECT_TRUE(atlas->TexPixelsAlpha8 && atlas->TexWidth > 0 && atlas->TexHeight > 0);
        const bool took = log.find("qv: overlay: font " + file.string() + "\n") != std::string::npos;
        const bool skipped = log.find("is not a usable font file; skipped") != std::string::npos;
        EXPECT_NE(took, skipped) << log;
        if (b.size() < lastEnd && b.size() >= dirBytes && std::equal(b.begin(), b.begin() + dirBytes, sans.begin())) {
            EXPECT_FALSE(took) << "a file cut short is never taken";
        }
        taken += took;
        ImGui::DestroyContext(ctx);
    }
    if (getenv("QV_FUZZ_TRACE")) fprintf(stderr, "fuzz font: %d rounds, %d fonts taken\n", rounds, taken);
    // Damage that leaves nothing usable would leave the atlas build untried.
    if (fuzz::only() < 0) EXPECT_GT(taken, rounds / 10);
}

}  // namespace

}  // namespace overlay_fonts_test
