// Pad glyphs: see ov_glyphs.h. Geometry is in units u = size / 42 about the
// glyph's centre (x right, y down).
#include "overlay/ov_glyphs.h"
#include "overlay/ov_theme.h"
#include <SDL_atomic.h>
#include <math.h>
#include <string.h>
#include <initializer_list>

namespace ov {
namespace {

// SDL's atomics hold an int, so both enums are stored as ints and cast back by padFamily and
// padLayout. setPadDevice is the only writer here.
SDL_atomic_t gFamily = {(int)PadFamily::Keyboard};
SDL_atomic_t gLayout = {(int)FaceLayout::SouthAccepts};

// ImU32 as ImGui packs it by default, with red in the low byte: this is red 26, green 20, blue 16
// in hex, opaque. The tables in faceColour use the other order and go through argb.
constexpr ImU32 kFill = 0xFF162026;
constexpr ImU32 kInk = 0xFFAAD3DE;
constexpr float kPi = 3.14159265358979f;

// Families above 10 draw and measure as Generic: the tables are indexed only
// after this.
PadFamily norm(PadFamily f) { return (int)f > 10 ? PadFamily::Generic : f; }
bool isPs(PadFamily f) { return f == PadFamily::PS3 || f == PadFamily::PS4 || f == PadFamily::PS5; }
// A test on enum order: 6 to 9 are the positions padFamilyName gives Ossel Pro, the two single
// Quibos and the pair. It is wider than the ossel flag in lettering, which leaves the singles out.
bool isOssel(PadFamily f) { return (int)f >= 6 && (int)f <= 9; }
bool isQuiboSingle(PadFamily f) { return f == PadFamily::QuiboLeft || f == PadFamily::QuiboRight; }
// Relies on the mouse glyphs standing together in the enum, with MouseLeft first and Mouse last.
bool isMouse(Glyph g) { return (int)g >= (int)Glyph::MouseLeft && (int)g <= (int)Glyph::Mouse; }

// Measuring and drawing both take the font from here, so a width from buttonGlyphWidth fits the
// text drawn later.
ImFont *font() { return fontUi ? fontUi : ImGui::GetFont(); }

// Takes a radius in pixels, not units. A radius of 21 gives 31 + 12 = 43 segments; from about 35
// pixels up the count stays at 64.
int segments(float r) {
    int n = (int)(1.5f * r) + 12;
    return n < 12 ? 12 : n > 64 ? 64 : n;
}

// Everything a drawing helper needs for one glyph. c and size are in pixels and u is pixels per
// unit; the helpers take coordinates, rounding and thickness in units and scale them, while direct
// calls on dl must multiply by u themselves. drawButtonGlyph fills the fields by position, so
// their order matters.
struct Brush {
    ImDrawList *dl;
    ImVec2 c;
    float size, u;
    ImU32 body, mark;
    ImVec2 p(float x, float y) const { return ImVec2(c.x + x * u, c.y + y * u); }
    void rectFilled(float x0, float y0, float x1, float y1, float round, ImU32 col) const {
        dl->AddRectFilled(p(x0, y0), p(x1, y1), col, round * u);
    }
    void rect(float x0, float y0, float x1, float y1, float round, ImU32 col, float t) const {
        dl->AddRect(p(x0, y0), p(x1, y1), col, round * u, 0, t * u);
    }
    // ImGui ends a line flat. The discs, as wide as the stroke, round the ends and close the
    // corners where two strokes meet.
    void roundLine(float x0, float y0, float x1, float y1, ImU32 col, float t) const {
        dl->AddLine(p(x0, y0), p(x1, y1), col, t * u);
        dl->AddCircleFilled(p(x0, y0), t * u / 2, col, 12);
        dl->AddCircleFilled(p(x1, y1), t * u / 2, col, 12);
    }
    // Give the corners clockwise as seen on screen, as the calls below do; ImGui's anti-aliased
    // fill needs that order for its soft edge.
    void tri(float x0, float y0, float x1, float y1, float x2, float y2, ImU32 col) const {
        dl->AddTriangleFilled(p(x0, y0), p(x1, y1), p(x2, y2), col);
    }
    // px is the letter height in units and dy shifts the text down from the centre, also in units.
    // At size 84, u is 2, so px 25 draws at 50 pixels.
    void text(const char *s, float px, ImU32 col, float dy = 0) const {
        ImVec2 ts = font()->CalcTextSizeA(px * u, FLT_MAX, 0, s);
        dl->AddText(font(), px * u, ImVec2(c.x - ts.x / 2, c.y + dy * u - ts.y / 2), col, s);
    }
    // The rounding is half the side, which makes the square a disc of the glyph's full size.
    void roundButton() const { rectFilled(-21, -21, 21, 21, 21, body); }
    // 68 units wide, the same 68/42 of size that buttonGlyphWidth reports; change both together.
    void pill() const { rectFilled(-34, -21, 34, 21, 21, body); }
};

// Lettering of a glyph in a family; null when it is drawn as a shape.
const char *lettering(PadFamily f, Glyph g) {
    f = norm(f);
    // Keyboard counts as lettered like a pad here, but drawButtonGlyph sends that family to keyCap
    // before lettering is asked.
    bool xb = f == PadFamily::Generic || f == PadFamily::Xbox || f == PadFamily::Xbox360 ||
              f == PadFamily::Keyboard;
    // The single Quibos are left out: they get null for the four face glyphs, which padGlyph draws
    // as dots.
    bool ossel = f == PadFamily::OsselPro || f == PadFamily::QuiboPair;
    switch (g) {
    // Face glyphs name a position, not a letter, so South is A on one group of pads and B on the
    // other.
    case Glyph::South: return xb ? "A" : ossel ? "B" : nullptr;
    case Glyph::East: return xb ? "B" : ossel ? "A" : nullptr;
    case Glyph::West: return xb ? "X" : ossel ? "Y" : nullptr;
    case Glyph::North: return xb ? "Y" : ossel ? "X" : nullptr;
    // After the three tests only the single Quibos remain, so the last value is theirs; the same
    // holds for the next line.
    case Glyph::L1: return xb ? "LB" : isPs(f) ? "L1" : ossel ? "L" : "SL";
    case Glyph::R1: return xb ? "RB" : isPs(f) ? "R1" : ossel ? "R" : "SR";
    case Glyph::L2:
        return xb ? "LT" : isPs(f) ? "L2" : ossel ? "ZL" : f == PadFamily::QuiboLeft ? "L" : "R";
    case Glyph::R2:
        return xb ? "RT" : isPs(f) ? "R2" : ossel ? "ZR" : f == PadFamily::QuiboLeft ? "ZL" : "ZR";
    // Null because padGlyph draws a pressed stick for these families.
    case Glyph::L3: return isOssel(f) ? nullptr : isPs(f) ? "L3" : "LS";
    case Glyph::R3: return isOssel(f) ? nullptr : isPs(f) ? "R3" : "RS";
    case Glyph::SL: return "SL";
    case Glyph::SR: return "SR";
    default: return nullptr;
    }
}

// Returns a string for each glyph, not null, so callers can read its first character at once.
const char *keyboardDefault(Glyph g) {
    switch (g) {
    case Glyph::South: return "Enter";
    case Glyph::East: return "Esc";
    case Glyph::West: return "X";
    case Glyph::North: return "F";
    case Glyph::L1: return "Q";
    case Glyph::R1: return "E";
    case Glyph::L2: return "Z";
    case Glyph::R2: return "C";
    case Glyph::Start: return "F1";
    case Glyph::Select: return "F2";
    default: return "";
    }
}

// Swaps red and blue and leaves alpha and green in place, turning 0xAARRGGBB into ImGui's order:
// 0xFFFF6A5E becomes 0xFF5E6AFF.
ImU32 argb(uint32_t v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16); }

// The face colour of a face glyph, or the marking colour.
ImU32 faceColour(PadFamily f, Glyph g, const GlyphStyle &s, ImU32 body, ImU32 mark) {
    // Relies on South, East, West and North being 1 to 4 in the enum; the column index g - 1 below
    // depends on it too.
    if (!s.colour || (int)g < 1 || (int)g > 4) return mark;
    bool xb = f == PadFamily::Xbox || f == PadFamily::Xbox360;
    if (!xb && !isPs(f)) return mark;
    // Perceived brightness of the body, from 0 to 255, with alpha ignored. kFill gives about 33,
    // so row 0 with the light tints is used; a body above 140 takes row 1, whose dark tints stand
    // out on it.
    float lum = 0.299f * (body & 0xFF) + 0.587f * ((body >> 8) & 0xFF) + 0.114f * ((body >> 16) & 0xFF);
    bool dark = lum > 140;
    static const uint32_t kXbox[2][4] = {{0xFF7DDB5B, 0xFFFF6A5E, 0xFF5CABFF, 0xFFFFCB3D},
                                         {0xFF1B7A2A, 0xFFC4261C, 0xFF1A5DC2, 0xFF8F5C00}};
    static const uint32_t kPs[2][4] = {{0xFF8FB8FF, 0xFFFF6A5E, 0xFFFF8FE8, 0xFF52DDAE},
                                       {0xFF2F55B8, 0xFFC4261C, 0xFFB02E97, 0xFF0A7A60}};
    return argb((xb ? kXbox : kPs)[dark][(int)g - 1]);
}

void stickGlyph(const Brush &b, bool right, bool press) {
    float r = b.size / 2;
    // The stroke is centred on its radius, so the ring's outer edge is 19.5 + 1.5 = 21 units,
    // exactly half the glyph. Its inner edge at 18 leaves a gap of 3.5 around the cap.
    b.dl->AddCircle(b.c, 19.5f * b.u, b.body, segments(r), 3 * b.u);
    b.dl->AddCircleFilled(b.c, 14.5f * b.u, b.body, segments(r));
    const char *l = right ? "R" : "L";
    if (!press) {
        b.text(l, 27.5f, b.mark);
    } else {
        // The letter shrinks and moves up to make room for the arrow, whose tip at 12.5 stays
        // inside the cap's radius of 14.5.
        b.text(l, 22.5f, b.mark, -3.5f);
        b.tri(0, 12.5f, -4.6f, 7.5f, 4.6f, 7.5f, b.mark);
    }
}

void dpad(const Brush &b, Glyph g) {
    b.rectFilled(-20, -7, 20, 7, 3, b.body);
    b.rectFilled(-7, -20, 7, 20, 3, b.body);
    switch (g) {
    case Glyph::DpadUp: b.rectFilled(-4.2f, -17.5f, 4.2f, -7.5f, 1.6f, b.mark); break;
    case Glyph::DpadDown: b.rectFilled(-4.2f, 7.5f, 4.2f, 17.5f, 1.6f, b.mark); break;
    case Glyph::DpadLeft: b.rectFilled(-17.5f, -4.2f, -7.5f, 4.2f, 1.6f, b.mark); break;
    case Glyph::DpadRight: b.rectFilled(7.5f, -4.2f, 17.5f, 4.2f, 1.6f, b.mark); break;
    // The plain Dpad glyph ends here: a cross with no arm marked.
    default: break;
    }
}

void plusMinus(const Brush &b, bool plus) {
    b.roundLine(-9, 0, 9, 0, b.mark, 3.6f);
    if (plus) b.roundLine(0, -9, 0, 9, b.mark, 3.6f);
}

// Draws with the body colour alone, so a style's ink has no effect on mouse glyphs.
void mouseGlyph(const Brush &b, Glyph g) {
    b.rect(-12.5f, -19.5f, 12.5f, 19.5f, 12.5f, b.body, 2.5f);
    b.dl->AddLine(b.p(-12.5f, -3), b.p(12.5f, -3), b.body, 2 * b.u);
    if (g == Glyph::MouseLeft || g == Glyph::MouseRight) {
        bool left = g == Glyph::MouseLeft;
        b.dl->PathLineTo(b.p(0, -3));
        b.dl->PathLineTo(b.p(0, -19.5f));
        // The arc's centre is 12.5 below the top, so it starts at (0, -19.5), where the last line
        // ended. For the left button it ends at (-12.5, -7), and the next point drops to the
        // dividing line at -3.
        b.dl->PathArcTo(b.p(0, -7), 12.5f * b.u, -kPi / 2, left ? -kPi : 0, 16);
        b.dl->PathLineTo(b.p(left ? -12.5f : 12.5f, -3));
        b.dl->PathFillConvex(b.body);
    }
    // The wheel takes the place of the line between the buttons, which the other mouse glyphs
    // keep.
    if (g == Glyph::MouseMiddle)
        b.rectFilled(-3.6f, -15.5f, 3.6f, 0.5f, 3.6f, b.body);
    else
        b.dl->AddLine(b.p(0, -19.5f), b.p(0, -3), b.body, 2 * b.u);
}

// width is in pixels, unlike the coordinates of the Brush helpers. The colours trade places
// against a pad button: mark fills the cap, body draws its outline and lettering.
void keyCap(const Brush &b, Glyph g, const char *label, float width) {
    // The inset is half of the 2.5-unit outline, which keeps the stroke within the measured width.
    float hw = width / 2 - 1.25f * b.u, hh = b.size / 2 - 1.25f * b.u;
    ImVec2 a(b.c.x - hw, b.c.y - hh), z(b.c.x + hw, b.c.y + hh);
    b.dl->AddRectFilled(a, z, b.mark, 7.75f * b.u);
    b.dl->AddRect(a, z, b.body, 7.75f * b.u, 0, 2.5f * b.u);
    // A label wins over the arrows, so a direction glyph with a caller's label shows that text.
    // Without a label, a glyph that is not a direction leaves a blank cap.
    if (label[0]) {
        b.text(label, 25, b.body);
        return;
    }
    switch (g) {
    case Glyph::DpadUp: case Glyph::Up: b.tri(0, -8, 8.5f, 6, -8.5f, 6, b.body); break;
    case Glyph::DpadDown: case Glyph::Down: b.tri(0, 8, -8.5f, -6, 8.5f, -6, b.body); break;
    case Glyph::DpadLeft: case Glyph::Left: b.tri(-8, 0, 6, -8.5f, 6, 8.5f, b.body); break;
    case Glyph::DpadRight: case Glyph::Right: b.tri(8, 0, -6, 8.5f, -6, -8.5f, b.body); break;
    default: break;
    }
}

// Faces with special shapes come first, then the shapes of the switch; whatever breaks out of it
// is drawn as lettering, or not at all if it has none. width only chooses between disc and pill.
void padGlyph(const Brush &b, PadFamily f, Glyph g, float width, const GlyphStyle &s) {
    const char *let = lettering(f, g);
    bool face = (int)g >= 1 && (int)g <= 4;
    ImU32 mark = faceColour(f, g, s, b.body, b.mark);
    if (face && isQuiboSingle(f)) {
        // Rows follow the enum order South, East, West, North, so row g - 1 is the filled dot.
        static const float kDot[4][2] = {{0, 12.6f}, {12.6f, 0}, {-12.6f, 0}, {0, -12.6f}};
        int seg = segments(6.6f * b.u);
        for (int i = 0; i < 4; i++) {
            ImVec2 p = b.p(kDot[i][0], kDot[i][1]);
            if (i == (int)g - 1)
                b.dl->AddCircleFilled(p, 6.6f * b.u, b.body, seg);
            else
                b.dl->AddCircle(p, 5.5f * b.u, b.body, seg, 2.2f * b.u);
        }
        return;
    }
    if (face && isPs(f)) {
        b.roundButton();
        switch (g) {
        case Glyph::South:
            b.roundLine(-8, -8, 8, 8, mark, 3);
            b.roundLine(-8, 8, 8, -8, mark, 3);
            break;
        case Glyph::East: b.dl->AddCircle(b.c, 9.5f * b.u, mark, segments(9.5f * b.u), 3 * b.u); break;
        case Glyph::West: b.rect(-8.5f, -8.5f, 8.5f, 8.5f, 1.2f, mark, 3); break;
        default: {
            ImVec2 pts[3] = {b.p(0, -10.5f), b.p(10.5f, 7.5f), b.p(-10.5f, 7.5f)};
            b.dl->AddPolyline(pts, 3, mark, ImDrawFlags_Closed, 3 * b.u);
            // Discs half a stroke in radius round the triangle's corners.
            for (ImVec2 p : pts) b.dl->AddCircleFilled(p, 1.5f * b.u, mark, 12);
        }
        }
        return;
    }
    switch (g) {
    case Glyph::LStick: case Glyph::RStick: stickGlyph(b, g == Glyph::RStick, false); return;
    case Glyph::L3: case Glyph::R3:
        // The other families leave the switch and show their lettering on a disc.
        if (isOssel(f)) { stickGlyph(b, g == Glyph::R3, true); return; }
        break;
    case Glyph::DpadUp: case Glyph::DpadDown: case Glyph::DpadLeft: case Glyph::DpadRight:
    case Glyph::Dpad:
        dpad(b, g);
        return;
    case Glyph::Up: b.roundButton(); b.tri(0, -10, 10, 7, -10, 7, b.mark); return;
    case Glyph::Down: b.roundButton(); b.tri(0, 10, -10, -7, 10, -7, b.mark); return;
    case Glyph::Left: b.roundButton(); b.tri(-10, 0, 7, -10, 7, 10, b.mark); return;
    case Glyph::Right: b.roundButton(); b.tri(10, 0, -7, 10, -7, -10, b.mark); return;
    case Glyph::Start:
        if (f == PadFamily::Xbox360 || f == PadFamily::PS3) {
            b.roundButton();
            b.dl->AddCircle(b.c, 13.5f * b.u, b.mark, segments(13.5f * b.u), 2.4f * b.u);
            b.tri(7.5f, 0, -4, 6.5f, -4, -6.5f, b.mark);
        } else if (isOssel(f)) {
            // The sign is drawn with no body under it. Together with the Select case, QuiboLeft
            // shows a minus for both glyphs and QuiboRight a plus for both.
            plusMinus(b, f != PadFamily::QuiboLeft);
        } else {
            b.roundButton();
            for (float y : {-7.0f, 0.0f, 7.0f}) b.dl->AddLine(b.p(-9, y), b.p(9, y), b.mark, 3.2f * b.u);
        }
        return;
    case Glyph::Select:
        if (f == PadFamily::Xbox360) {
            b.roundButton();
            b.dl->AddCircle(b.c, 13.5f * b.u, b.mark, segments(13.5f * b.u), 2.4f * b.u);
            b.tri(-7.5f, 0, 4, -6.5f, 4, 6.5f, b.mark);
        } else if (f == PadFamily::PS3) {
            b.roundButton();
            b.rectFilled(-9, -5, 9, 5, 1.5f, b.mark);
        } else if (f == PadFamily::PS4 || f == PadFamily::PS5) {
            b.roundButton();
            b.rect(-5, -3.5f, 5, 11.5f, 5, b.mark, 2.8f);
            b.roundLine(-7.5f, -6.5f, -10.5f, -10.5f, b.mark, 2.4f);
            b.roundLine(0, -8, 0, -13, b.mark, 2.4f);
            b.roundLine(7.5f, -6.5f, 10.5f, -10.5f, b.mark, 2.4f);
        } else if (isOssel(f)) {
            plusMinus(b, f == PadFamily::QuiboRight);
        } else {
            b.roundButton();
            b.rect(-4, -10, 9, 1, 2, b.mark, 2.6f);
            // Filled with the body colour before its outline is drawn, to hide the part of the
            // rear rectangle behind it; the order of these three calls matters.
            b.rectFilled(-9, -3, 4, 8, 2, b.body);
            b.rect(-9, -3, 4, 8, 2, b.mark, 2.6f);
        }
        return;
    case Glyph::Home:
        b.roundButton();
        b.roundLine(-10, -1, 0, -10, b.mark, 2.6f);
        b.roundLine(0, -10, 10, -1, b.mark, 2.6f);
        b.roundLine(-7, -3, -7, 9, b.mark, 2.6f);
        b.roundLine(7, -3, 7, 9, b.mark, 2.6f);
        b.roundLine(-7, 9, 7, 9, b.mark, 2.6f);
        return;
    case Glyph::Capture:
        b.roundButton();
        if (isOssel(f)) {
            b.rect(-9, -9, 9, 9, 3, b.mark, 2.6f);
            b.dl->AddCircleFilled(b.c, 4.2f * b.u, b.mark, 16);
        } else {
            b.roundLine(-8.5f, 3, -8.5f, 9.5f, b.mark, 2.8f);
            b.roundLine(-8.5f, 9.5f, 8.5f, 9.5f, b.mark, 2.8f);
            b.roundLine(8.5f, 9.5f, 8.5f, 3, b.mark, 2.8f);
            b.roundLine(0, 4, 0, -10, b.mark, 2.8f);
            b.roundLine(-5, -5, 0, -10, b.mark, 2.8f);
            b.roundLine(5, -5, 0, -10, b.mark, 2.8f);
        }
        return;
    case Glyph::Touchpad:
        b.rectFilled(-34, -15, 34, 15, 8, b.body);
        b.dl->AddCircle(b.c, 7 * b.u, b.mark, 24, 2.2f * b.u);
        b.dl->AddCircleFilled(b.c, 2.4f * b.u, b.mark, 12);
        return;
    default: break;
    }
    if (let) {
        // For lettered glyphs width is either size or about 1.62 times size, so the small margin
        // only absorbs float rounding.
        if (width > b.size * 1.01f) b.pill(); else b.roundButton();
        b.text(let, strlen(let) >= 2 ? 27.5f : 32.5f, mark);
    }
}

}  // namespace

// Indexed by the enum's value, so the names must keep its order. Values above 10 are not turned
// into Generic here as they are for drawing.
const char *padFamilyName(PadFamily f) {
    static const char *const kNames[] = {"Generic", "Xbox", "Xbox 360", "PS3", "PS4", "PS5",
                                         "Ossel Pro", "Quibo (L)", "Quibo (R)", "Quibo pair", "Keyboard"};
    return (int)f <= 10 ? kNames[(int)f] : "";
}

PadFamily padFamilyFromSdl2Type(int t) {
    switch (t) {
    case 1: return PadFamily::Xbox360;
    case 2: return PadFamily::Xbox;
    case 3: return PadFamily::PS3;
    case 4: return PadFamily::PS4;
    case 5: return PadFamily::OsselPro;
    case 7: return PadFamily::PS5;
    case 11: return PadFamily::QuiboLeft;
    case 12: return PadFamily::QuiboRight;
    case 13: return PadFamily::QuiboPair;
    // Types without a case, such as 0 and 6, also end up as Generic.
    default: return PadFamily::Generic;
    }
}

PadFamily padFamily() { return (PadFamily)SDL_AtomicGet(&gFamily); }
FaceLayout padLayout() { return (FaceLayout)SDL_AtomicGet(&gLayout); }
// Two separate stores: each value is read whole, but the pair does not change as one step.
void setPadDevice(PadFamily f, FaceLayout l) {
    SDL_AtomicSet(&gFamily, (int)f);
    SDL_AtomicSet(&gLayout, (int)l);
}

// With EastAccepts the face keys swap in pairs, down with right and left with up. On an Ossel Pro,
// OvKey_GamepadFaceDown then gives East, lettered A, where SouthAccepts gives South, lettered B.
Glyph glyphForKey(ImGuiKey k) {
    bool east = padLayout() == FaceLayout::EastAccepts;
    switch (k) {
    case OvKey_GamepadFaceDown: return east ? Glyph::East : Glyph::South;
    case OvKey_GamepadFaceRight: return east ? Glyph::South : Glyph::East;
    case OvKey_GamepadFaceLeft: return east ? Glyph::North : Glyph::West;
    case OvKey_GamepadFaceUp: return east ? Glyph::West : Glyph::North;
    case OvKey_GamepadStart: return Glyph::Start;
    case OvKey_GamepadBack: return Glyph::Select;
    case OvKey_GamepadDpadUp: return Glyph::DpadUp;
    case OvKey_GamepadDpadDown: return Glyph::DpadDown;
    case OvKey_GamepadDpadLeft: return Glyph::DpadLeft;
    case OvKey_GamepadDpadRight: return Glyph::DpadRight;
    case OvKey_GamepadL1: return Glyph::L1;
    case OvKey_GamepadR1: return Glyph::R1;
    case OvKey_GamepadL2: return Glyph::L2;
    case OvKey_GamepadR2: return Glyph::R2;
    case OvKey_GamepadL3: return Glyph::L3;
    case OvKey_GamepadR3: return Glyph::R3;
    // The four directions of a stick share one glyph, which shows no direction.
    case OvKey_GamepadLStickLeft: case OvKey_GamepadLStickRight:
    case OvKey_GamepadLStickUp: case OvKey_GamepadLStickDown:
        return Glyph::LStick;
    case OvKey_GamepadRStickLeft: case OvKey_GamepadRStickRight:
    case OvKey_GamepadRStickUp: case OvKey_GamepadRStickDown:
        return Glyph::RStick;
    // None measures 0 and draws nothing, so a key without a glyph takes no room.
    default: return Glyph::None;
    }
}

// Gives the width in pixels that drawButtonGlyph will use and return, so a row can be laid out
// before it is drawn.
float buttonGlyphWidth(PadFamily f, Glyph g, float size, const GlyphStyle &s) {
    f = norm(f);
    float u = size / 42.0f;
    if (g == Glyph::None || g == Glyph::Count) return 0;
    if ((int)g > (int)Glyph::Count) return size;
    // Comes before the keyboard case, as in drawButtonGlyph, so mouse glyphs get no key cap.
    if (isMouse(g)) return size;
    if (f == PadFamily::Keyboard) {
        const char *label = s.label ? s.label : keyboardDefault(g);
        if (!label[0]) return size;
        float tw = font()->CalcTextSizeA(25 * u, FLT_MAX, 0, label).x;
        // Leaves 12 units on each side of the text but is never narrower than a square. At size
        // 42, a text 30 pixels wide gives 54, and one 10 pixels wide gives 42.
        return fmaxf(size, tw + 24 * u);
    }
    if (g == Glyph::Touchpad) return size * 68 / 42;
    // Settled before the lettering rule, which would widen L3 and R3 to a pill for their two
    // characters.
    if (g == Glyph::LStick || g == Glyph::RStick || g == Glyph::L3 || g == Glyph::R3) return size;
    const char *let = lettering(f, g);
    return let && strlen(let) >= 2 ? size * 68 / 42 : size;
}

// The centre c is in pixels. The width is returned even when nothing is drawn, so a null draw list
// simply measures.
float drawButtonGlyph(ImDrawList *dl, PadFamily f, Glyph g, ImVec2 c, float size, const GlyphStyle &s) {
    f = norm(f);
    float w = buttonGlyphWidth(f, g, size, s);
    // A glyph past the table measures as size but draws nothing.
    if (!dl || w <= 0 || size <= 0 || (int)g >= (int)Glyph::Count) return w;
    // A fill or ink of 0 means the default colour, so fully transparent black cannot be asked for.
    Brush b{dl, c, size, size / 42.0f, s.fill ? s.fill : kFill, s.ink ? s.ink : kInk};
    if (isMouse(g)) {
        mouseGlyph(b, g);
    } else if (f == PadFamily::Keyboard) {
        // The label must be chosen just as in buttonGlyphWidth, since w was measured from it.
        keyCap(b, g, s.label ? s.label : keyboardDefault(g), w);
    } else {
        padGlyph(b, f, g, w, s);
    }
    return w;
}

}  // namespace ov
