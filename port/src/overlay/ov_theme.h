// The overlay's look: a paper dossier. Scale rule, Dear ImGui style, the
// palette, the two fonts and three drawing helpers (stamp text, crosshair,
// paper clip). Sizes elsewhere are reference pixels of a 1920 x 1080 screen
// passed through ov::S.
#pragma once
#include <imgui.h>

namespace ov {

constexpr ImU32 PAPER = IM_COL32(205, 190, 140, 255);
constexpr ImU32 PAPER_LT = IM_COL32(222, 211, 170, 255);
constexpr ImU32 PAPER_DK = IM_COL32(172, 156, 108, 255);
constexpr ImU32 PAPER_EDGE = IM_COL32(128, 112, 72, 255);
constexpr ImU32 INK = IM_COL32(38, 32, 22, 255);
constexpr ImU32 INK_DIM = IM_COL32(96, 84, 60, 255);
constexpr ImU32 STAMP = IM_COL32(176, 30, 30, 255);
constexpr ImU32 CROSSHAIR = IM_COL32(230, 28, 28, 255);
constexpr ImU32 GOLD = IM_COL32(196, 154, 36, 255);
constexpr ImU32 GO = IM_COL32(40, 110, 44, 255);
constexpr ImU32 SHADE = IM_COL32(8, 10, 6, 170);

// The interface and typewriter fonts (null until loaded: Dear ImGui's
// current font serves then).
extern ImFont *fontUi;
extern ImFont *fontType;

// A reference-pixel length at the current scale.
float S(float px);

void stampText(ImDrawList *dl, ImFont *font, float size, ImVec2 centre, ImU32 col, float radians,
               const char *text);
void crosshair(ImDrawList *dl, ImVec2 centre, float radius, ImU32 col);
void paperClip(ImDrawList *dl, ImVec2 topLeft, float size);

}  // namespace ov

// Font size every font is loaded at, and the scale's bounds.
constexpr float OV_FONT_PX = 22.0f;

float ovThemeScale(void);
float ovThemeScaleFor(float width, float height);
// Stores the scale and rebuilds the style from Dear ImGui's defaults.
void ovThemeApply(float scale);
// Loads the fonts (once, when the context is made): each is the first file of
// its list that passes ovFontCheck; a file that does not is logged and passed
// over. The folder is a seam for tests (null: the system's font folder).
void ovThemeLoadFonts(void);
void ovThemeSetFontDir(const char *dir);

// Null when Dear ImGui's atlas can build the font file in data (size bytes)
// with this configuration (size, oversampling, character ranges) reading
// nothing outside the file and handing its packer sane glyph boxes; else the
// first fault found (ov_font_check.cpp).
const char *ovFontCheck(const unsigned char *data, int size, const ImFontConfig &cfg);
