// The check a font file passes before the atlas takes it. Dear ImGui's
// TrueType rasteriser reads the file through offsets the file itself gives
// and never learns its length; a damaged or truncated font makes it read past
// the buffer, recurse without end or hand the rectangle packer impossible
// glyph boxes. So every read the atlas build will make, for the glyphs it
// will build, is made here first through a reader that knows the file's and
// each table's extent, following the rasteriser's own arithmetic. A file
// passes only when all of them stay inside, the counts agree and the glyphs
// have sane boxes and outlines.
#include "overlay/ov_theme.h"

#include <math.h>
#include <stdint.h>

#include <vector>

namespace {

// Limits well above any interface font at 22 pixels (a glyph of the stock
// fonts is under 70 oversampled pixels wide; all of one font's glyphs some
// 350,000 pixels), so only damage meets them, and the atlas stays a few
// megabytes.
constexpr int kMaxGlyphPx = 512;               // either side of one oversampled glyph box
constexpr double kMaxSurface = 1024.0 * 1024;  // the packed rectangles of one font
constexpr int kMaxDepth = 8;                   // composite glyphs inside composite glyphs
constexpr int kMaxPoints = 20000;              // the outline of one glyph, components included
constexpr int kMaxComponents = 2000;           // component records read for one glyph

struct Span {
    uint32_t off = 0, len = 0;
};

struct Pt {
    int x, y;
};

class Font {
public:
    Font(const uint8_t *d, int n) : d_(d), n_((uint32_t)n) {}
    const char *why = nullptr;  // the first fault found

    bool fail(const char *reason) {
        if (!why) why = reason;
        return false;
    }
    // A read of w bytes at the address the rasteriser computes, which must lie
    // inside the span.
    bool in(Span s, uint32_t at, uint32_t w) {
        if ((uint64_t)at < s.off || (uint64_t)at + w > (uint64_t)s.off + s.len) return fail("read outside its table");
        return true;
    }
    uint8_t u8(Span s, uint32_t at) { return in(s, at, 1) ? d_[at] : 0; }
    uint16_t u16(Span s, uint32_t at) { return in(s, at, 2) ? (uint16_t)(d_[at] << 8 | d_[at + 1]) : 0; }
    int16_t s16(Span s, uint32_t at) { return (int16_t)u16(s, at); }
    uint32_t u32(Span s, uint32_t at) {
        return in(s, at, 4) ? (uint32_t)d_[at] << 24 | (uint32_t)d_[at + 1] << 16 | (uint32_t)d_[at + 2] << 8 | d_[at + 3]
                            : 0;
    }
    Span file() const { return Span{0, n_}; }

    // The first entry of the table directory with this tag, as the rasteriser
    // looks it up; its extent must lie inside the file.
    Span table(uint32_t fontstart, const char *tag) {
        Span f = file();
        uint16_t count = u16(f, fontstart + 4);
        for (uint32_t i = 0; i < count && !why; i++) {
            uint32_t loc = fontstart + 12 + 16 * i;
            if (!in(f, loc, 16)) return Span{};
            if (d_[loc] == (uint8_t)tag[0] && d_[loc + 1] == (uint8_t)tag[1] && d_[loc + 2] == (uint8_t)tag[2] &&
                d_[loc + 3] == (uint8_t)tag[3]) {
                Span s{u32(f, loc + 8), u32(f, loc + 12)};
                if ((uint64_t)s.off + s.len > n_) {
                    fail("table past the end of the file");
                    return Span{};
                }
                return s;
            }
        }
        return Span{};
    }

private:
    const uint8_t *d_;
    uint32_t n_;
};

struct Tables {
    Span cmap, loca, head, glyf, hhea, hmtx, maxp;
    uint32_t indexMap = 0;
    int numGlyphs = 0, locFormat = 0, longMetrics = 0, ascent = 0, descent = 0;
};

// The start of font 0: a plain font, or the first of a collection.
bool fontStart(Font &f, uint32_t *start) {
    Span all = f.file();
    uint32_t tag = f.u32(all, 0);
    if (tag == 0x31000000u || tag == 0x74797031u /* typ1 */ || tag == 0x4F54544Fu /* OTTO */ ||
        tag == 0x00010000u || tag == 0x74727565u /* true */) {
        *start = 0;
        return !f.why;
    }
    if (tag == 0x74746366u /* ttcf */) {
        uint32_t v = f.u32(all, 4);
        if ((v == 0x00010000u || v == 0x00020000u) && (int32_t)f.u32(all, 8) > 0) {
            *start = f.u32(all, 12);
            return !f.why;
        }
    }
    return f.fail("not a font");
}

bool readTables(Font &f, uint32_t start, Tables &t) {
    Span all = f.file();
    uint16_t count = f.u16(all, start + 4);
    if (f.why || (uint64_t)start + 12 + 16ull * count > all.len) return f.fail("table directory past the end of the file");
    // Every table, used or not, inside the file: a file cut short is refused
    // whichever table it cut.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t loc = start + 12 + 16 * i;
        if ((uint64_t)f.u32(all, loc + 8) + f.u32(all, loc + 12) > all.len) return f.fail("table past the end of the file");
    }
    t.cmap = f.table(start, "cmap");
    t.loca = f.table(start, "loca");
    t.head = f.table(start, "head");
    t.glyf = f.table(start, "glyf");
    t.hhea = f.table(start, "hhea");
    t.hmtx = f.table(start, "hmtx");
    t.maxp = f.table(start, "maxp");
    if (f.why) return false;
    // An offset of 0 is an absent table to the rasteriser. Outlines in other
    // forms than TrueType's own are not taken.
    if (!t.cmap.off || !t.head.off || !t.hhea.off || !t.hmtx.off || !t.glyf.off || !t.loca.off || !t.maxp.off)
        return f.fail("a table is missing");
    t.numGlyphs = f.u16(t.maxp, t.maxp.off + 4);
    t.locFormat = f.u16(t.head, t.head.off + 50);
    t.ascent = f.s16(t.hhea, t.hhea.off + 4);
    t.descent = f.s16(t.hhea, t.hhea.off + 6);
    t.longMetrics = f.u16(t.hhea, t.hhea.off + 34);
    if (f.why) return false;
    if (t.numGlyphs < 1) return f.fail("no glyphs");
    if (t.locFormat > 1) return f.fail("unknown glyph offset format");
    if (t.ascent - t.descent <= 0) return f.fail("no height");
    if (t.longMetrics < 1) return f.fail("no horizontal metrics");
    uint64_t metrics = 4ull * t.longMetrics + (t.numGlyphs > t.longMetrics ? 2ull * (t.numGlyphs - t.longMetrics) : 0);
    if (metrics > t.hmtx.len) return f.fail("horizontal metrics shorter than the glyph count");
    // Every glyph's extent: inside the outline table, in order.
    uint32_t step = t.locFormat ? 4 : 2;
    if ((uint64_t)step * (t.numGlyphs + 1) > t.loca.len) return f.fail("glyph offsets shorter than the glyph count");
    uint32_t prev = 0;
    for (int i = 0; i <= t.numGlyphs; i++) {
        uint32_t at = t.loca.off + step * (uint32_t)i;
        uint32_t g = t.locFormat ? f.u32(t.loca, at) : 2u * f.u16(t.loca, at);
        if (g < prev || g > t.glyf.len) return f.fail("glyph offset outside the outline table");
        prev = g;
    }
    // The character map the rasteriser settles on: the last Unicode one.
    uint16_t maps = f.u16(t.cmap, t.cmap.off + 2);
    for (uint32_t i = 0; i < maps && !f.why; i++) {
        uint32_t rec = t.cmap.off + 4 + 8 * i;
        uint16_t platform = f.u16(t.cmap, rec), encoding = f.u16(t.cmap, rec + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            t.indexMap = t.cmap.off + f.u32(t.cmap, rec + 4);
    }
    if (f.why) return false;
    if (!t.indexMap) return f.fail("no Unicode character map");
    return true;
}

// The glyph of a character, by the rasteriser's own search, every read
// inside the character map. False when a read would leave it or the search
// would stop the program.
bool glyphOf(Font &f, const Tables &t, uint32_t cp, long *glyph) {
    const Span s = t.cmap;
    const uint32_t im = t.indexMap;
    long g = 0;
    uint16_t format = f.u16(s, im);
    if (f.why) return false;
    if (format == 0) {
        int32_t bytes = f.u16(s, im + 2);
        if ((int32_t)cp < bytes - 6) g = f.u8(s, im + 6 + cp);
    } else if (format == 6) {
        uint32_t first = f.u16(s, im + 6), count = f.u16(s, im + 8);
        if (cp >= first && cp < first + count) g = f.u16(s, im + 10 + (cp - first) * 2);
    } else if (format == 4) {
        uint16_t segcount = f.u16(s, im + 6) >> 1;
        uint16_t searchRange = f.u16(s, im + 8) >> 1;
        uint16_t entrySelector = f.u16(s, im + 10);
        uint16_t rangeShift = f.u16(s, im + 12) >> 1;
        uint32_t endCount = im + 14, search = endCount;
        if (cp > 0xffff) return *glyph = 0, !f.why;
        if (cp >= f.u16(s, search + rangeShift * 2)) search += rangeShift * 2;
        search -= 2;
        // The search's steps come from the file; a true one takes at most 15.
        if (entrySelector > 16) return f.fail("character map search too long");
        while (entrySelector) {
            searchRange >>= 1;
            uint16_t end = f.u16(s, search + searchRange * 2);
            if (cp > end) search += searchRange * 2;
            --entrySelector;
        }
        search += 2;
        uint16_t item = (uint16_t)((search - endCount) >> 1);
        uint16_t start = f.u16(s, im + 14 + segcount * 2 + 2 + 2 * item);
        uint16_t last = f.u16(s, endCount + 2 * item);
        if (!f.why && cp >= start && cp <= last) {
            uint16_t offset = f.u16(s, im + 14 + segcount * 6 + 2 + 2 * item);
            if (offset == 0)
                g = (uint16_t)(cp + f.s16(s, im + 14 + segcount * 4 + 2 + 2 * item));
            else
                g = f.u16(s, offset + (cp - start) * 2 + im + 14 + segcount * 6 + 2 + 2 * item);
        }
    } else if (format == 12 || format == 13) {
        uint32_t ngroups = f.u32(s, im + 12);
        int32_t low = 0, high = (int32_t)ngroups;
        while (low < high && !f.why) {
            int32_t mid = low + ((high - low) >> 1);
            uint32_t startChar = f.u32(s, im + 16 + mid * 12), endChar = f.u32(s, im + 16 + mid * 12 + 4);
            if (cp < startChar) {
                high = mid;
            } else if (cp > endChar) {
                low = mid + 1;
            } else {
                uint32_t startGlyph = f.u32(s, im + 16 + mid * 12 + 8);
                g = format == 12 ? (long)(int32_t)(startGlyph + cp - startChar) : (long)(int32_t)startGlyph;
                break;
            }
        }
    } else {
        // Other forms stop the rasteriser with an assertion.
        return f.fail("unknown character map format");
    }
    *glyph = g;
    return !f.why;
}

// A glyph's extent in the outline table; an empty span for an empty glyph.
Span glyphSpan(Font &f, const Tables &t, int g) {
    if (g >= t.numGlyphs) return Span{};
    uint32_t step = t.locFormat ? 4 : 2, at = t.loca.off + step * (uint32_t)g;
    uint32_t g1 = t.locFormat ? f.u32(t.loca, at) : 2u * f.u16(t.loca, at);
    uint32_t g2 = t.locFormat ? f.u32(t.loca, at + step) : 2u * f.u16(t.loca, at + step);
    if (g1 == g2) return Span{};
    return Span{t.glyf.off + g1, g2 - g1};  // inside the outline table: checked with the offsets
}

// The outline points of a glyph as the rasteriser builds them (composites
// transformed the same way), appended to pts; false on any fault.
bool outline(Font &f, const Tables &t, int g, int depth, std::vector<Pt> &pts, int &components) {
    if (depth > kMaxDepth) return f.fail("composite glyphs nested too deep");
    Span s = glyphSpan(f, t, g);
    if (!s.len) return !f.why;
    int16_t contours = f.s16(s, s.off);
    if (f.why) return false;
    if (contours > 0) {
        uint32_t ends = s.off + 10;
        uint32_t ins = f.u16(s, ends + contours * 2);
        uint32_t p = ends + contours * 2 + 2 + ins;
        int n = 1 + f.u16(s, ends + contours * 2 - 2);
        if (f.why) return false;
        if ((int)pts.size() + n > kMaxPoints) return f.fail("outline too long");
        std::vector<uint8_t> flags((size_t)n);
        uint8_t fl = 0, repeat = 0;
        for (int i = 0; i < n; i++) {
            if (repeat == 0) {
                fl = f.u8(s, p++);
                if (fl & 8) repeat = f.u8(s, p++);
            } else {
                --repeat;
            }
            flags[(size_t)i] = fl;
        }
        std::vector<Pt> own((size_t)n);
        int32_t x = 0, y = 0;
        for (int i = 0; i < n; i++) {
            uint8_t c = flags[(size_t)i];
            if (c & 2) {
                int16_t dx = f.u8(s, p++);
                x += (c & 16) ? dx : -dx;
            } else if (!(c & 16)) {
                x = x + (int16_t)f.u16(s, p);
                p += 2;
            }
            own[(size_t)i].x = (int16_t)x;
        }
        for (int i = 0; i < n; i++) {
            uint8_t c = flags[(size_t)i];
            if (c & 4) {
                int16_t dy = f.u8(s, p++);
                y += (c & 32) ? dy : -dy;
            } else if (!(c & 32)) {
                y = y + (int16_t)f.u16(s, p);
                p += 2;
            }
            own[(size_t)i].y = (int16_t)y;
        }
        // A contour that starts off the curve on the last point makes the
        // rasteriser read one point past its array.
        int nextMove = 0, j = 0;
        for (int i = 0; i < n && !f.why; i++) {
            if (nextMove != i) continue;
            if (!(flags[(size_t)i] & 1)) {
                if (i + 1 >= n) return f.fail("outline ends on a lone control point");
                if (flags[(size_t)i + 1] & 1) ++i;
            }
            nextMove = 1 + f.u16(s, ends + j * 2);
            ++j;
        }
        if (f.why) return false;
        pts.insert(pts.end(), own.begin(), own.end());
        return true;
    }
    if (contours == 0) return true;
    // Any negative count is a composite glyph to the rasteriser.
    uint32_t c = s.off + 10;
    for (bool more = true; more;) {
        if (++components > kMaxComponents) return f.fail("too many glyph components");
        uint16_t flags = f.u16(s, c), gidx = f.u16(s, c + 2);
        c += 4;
        float mtx[6] = {1, 0, 0, 1, 0, 0};
        // Components placed by matching points stop the rasteriser.
        if (!(flags & 2)) return f.fail("composite glyph placed by points");
        if (flags & 1) {
            mtx[4] = f.s16(s, c), mtx[5] = f.s16(s, c + 2);
            c += 4;
        } else {
            mtx[4] = (int8_t)f.u8(s, c), mtx[5] = (int8_t)f.u8(s, c + 1);
            c += 2;
        }
        if (flags & (1 << 3)) {
            mtx[0] = mtx[3] = f.s16(s, c) / 16384.0f;
            c += 2;
        } else if (flags & (1 << 6)) {
            mtx[0] = f.s16(s, c) / 16384.0f;
            mtx[3] = f.s16(s, c + 2) / 16384.0f;
            c += 4;
        } else if (flags & (1 << 7)) {
            mtx[0] = f.s16(s, c) / 16384.0f;
            mtx[1] = f.s16(s, c + 2) / 16384.0f;
            mtx[2] = f.s16(s, c + 4) / 16384.0f;
            mtx[3] = f.s16(s, c + 6) / 16384.0f;
            c += 8;
        }
        if (f.why) return false;
        float m = sqrtf(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
        float nn = sqrtf(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
        size_t first = pts.size();
        if (!outline(f, t, gidx, depth + 1, pts, components)) return false;
        for (size_t i = first; i < pts.size(); i++) {
            float x = (float)pts[i].x, y = (float)pts[i].y;
            float tx = m * (mtx[0] * x + mtx[2] * y + mtx[4]);
            float ty = nn * (mtx[1] * x + mtx[3] * y + mtx[5]);
            // The rasteriser keeps 16-bit coordinates.
            if (!(tx > -32768.0f && tx < 32768.0f && ty > -32768.0f && ty < 32768.0f))
                return f.fail("composite glyph out of range");
            pts[i].x = (int16_t)tx;
            pts[i].y = (int16_t)ty;
        }
        more = flags & (1 << 5);
    }
    return true;
}

}  // namespace

const char *ovFontCheck(const unsigned char *data, int size, const ImFontConfig &cfg) {
    if (!data || size < 12) return "too short";
    Font f(data, size);
    uint32_t start = 0;
    Tables t;
    if (!fontStart(f, &start) || !readTables(f, start, t)) return f.why;

    // The characters the atlas asks for, and their glyphs.
    std::vector<int> glyphs;
    const ImWchar *ranges = cfg.GlyphRanges;
    for (const ImWchar *r = ranges; r && r[0] && r[1]; r += 2)
        for (uint32_t cp = r[0]; cp <= r[1]; cp++) {
            long g = 0;
            if (!glyphOf(f, t, cp, &g)) return f.why;
            if (g == 0) continue;
            if (g < 0 || g >= t.numGlyphs) return "character mapped past the glyph count";
            glyphs.push_back((int)g);
        }

    // Boxes the packer can place and outlines inside them.
    const float scale = cfg.SizePixels / (float)(t.ascent - t.descent);
    const float sx = scale * (float)cfg.OversampleH, sy = scale * (float)cfg.OversampleV;
    const int margin = t.ascent - t.descent;
    double surface = 0;
    std::vector<Pt> pts;
    for (int g : glyphs) {
        Span s = glyphSpan(f, t, g);
        if (f.why) return f.why;
        if (!s.len) continue;
        int x0 = f.s16(s, s.off + 2), y0 = f.s16(s, s.off + 4), x1 = f.s16(s, s.off + 6), y1 = f.s16(s, s.off + 8);
        if (f.why) return f.why;
        if (x1 < x0 || y1 < y0) return "glyph box upside down";
        float w = ceilf(x1 * sx) - floorf(x0 * sx), h = ceilf(-y0 * sy) - floorf(-y1 * sy);
        if (!(w >= 0 && h >= 0 && w <= kMaxGlyphPx && h <= kMaxGlyphPx)) return "glyph box too large";
        surface += (double)(w + cfg.OversampleH) * (h + cfg.OversampleV);
        if (surface > kMaxSurface) return "glyphs too large together";
        pts.clear();
        int components = 0;
        if (!outline(f, t, g, 0, pts, components)) return f.why;
        // The rasteriser takes the box for the outline's extent: a point
        // above it makes an edge above the bitmap, which stops the program
        // with an assertion; one below or beside it is only clipped.
        for (const Pt &p : pts)
            if (p.y > y1 || p.x < x0 - margin || p.x > x1 + margin || p.y < y0 - margin)
                return "outline outside its glyph box";
    }
    return nullptr;
}
