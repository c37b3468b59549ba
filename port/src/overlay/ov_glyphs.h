// Pad glyphs: the family of the player's device, its face layout, and the
// drawing of every button glyph from draw-list primitives at any height.
#pragma once
#include "overlay/ov_keys.h"
#include <imgui.h>
#include <stdint.h>

namespace ov {

enum class PadFamily : uint8_t {
    Generic = 0, Xbox, Xbox360, PS3, PS4, PS5, OsselPro, QuiboLeft, QuiboRight, QuiboPair,
    Keyboard, Count
};
enum class FaceLayout : uint8_t { SouthAccepts = 0, EastAccepts = 1 };
enum class Glyph : uint8_t {
    None = 0, South, East, West, North, L1, R1, L2, R2, LStick, RStick, L3, R3,
    DpadUp, DpadDown, DpadLeft, DpadRight, Dpad, Up, Down, Left, Right, Start, Select, Home,
    Capture, Touchpad, SL, SR, MouseLeft, MouseRight, MouseMiddle, Mouse, Count
};

struct GlyphStyle {
    ImU32 fill = 0;   // body; 0 = 0xFF162026
    ImU32 ink = 0;    // markings; 0 = 0xFFAAD3DE
    bool colour = false;
    const char *label = nullptr;  // key-cap text of the Keyboard family
};

const char *padFamilyName(PadFamily f);
PadFamily padFamilyFromSdl2Type(int t);
PadFamily padFamily();
FaceLayout padLayout();
void setPadDevice(PadFamily f, FaceLayout l);
Glyph glyphForKey(ImGuiKey k);
float buttonGlyphWidth(PadFamily f, Glyph g, float size, const GlyphStyle &s);
float drawButtonGlyph(ImDrawList *dl, PadFamily f, Glyph g, ImVec2 c, float size, const GlyphStyle &s);

}  // namespace ov
