// Theme and fonts: see ov_theme.h.
#include "overlay/ov_theme.h"
#include "overlay/ov_imgui.h"
#include "port_console.h"
#include <math.h>
#include <stdio.h>
#include <string>

namespace ov {
// Holds the overlay's one scale factor and its two fonts, and draws a few ornaments.
// ovThemeScaleFor turns a window size into a scale, and ovThemeApply stores it for S() and
// rebuilds the whole style from it. ovThemeLoadFonts sets both font pointers, which are null until
// then. Because ovThemeApply derives the global font scale from the loaded size of fontUi, it has
// to run again after the fonts change for the text size to match.
ImFont *fontUi;
ImFont *fontType;
}  // namespace ov

static float sScale = 1.0f;
static std::string sFontDir = "/usr/share/fonts/truetype/dejavu";
// 32 MiB, which also keeps the length well inside the int that readFontFile hands back.
static const long kMaxFontBytes = 32L << 20;

float ov::S(float px) { return px * sScale; }
float ovThemeScale(void) { return sScale; }

// The tighter side decides, so a 1920 by 1080 layout fits both ways. For 1600 by 1000 the ratios
// are 0.833 and 0.926; the smaller one times 20 plus 0.5 is 17.17, cut to 17, which gives 0.85.
float ovThemeScaleFor(float width, float height) {
    float s = fminf(width / 1920.0f, height / 1080.0f);
    if (s < 0.5f) return 0.5f;
    if (s > 3.0f) return 3.0f;
    // Steps of 0.05 let small resizes share a scale. Adding a half and truncating rounds correctly
    // only because s is positive here.
    return (float)(int)(s * 20.0f + 0.5f) / 20.0f;
}

// Replaces the colour's own alpha with a; the two are not multiplied.
static ImVec4 col(ImU32 c, float a) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    v.w = a;
    return v;
}

// Works without a Dear ImGui context too: the style is built in a local, and then only sScale
// takes effect. Sizes below are written for scale 1.
void ovThemeApply(float scale) {
    sScale = scale;
    ImGuiStyle st;  // Dear ImGui's defaults: nothing scaled twice
    ImGui::StyleColorsLight(&st);
    st.WindowPadding = ImVec2(0, 0);
    st.WindowRounding = 0;
    st.WindowBorderSize = 0;
    st.ChildRounding = 0;
    st.ChildBorderSize = 1;
    st.PopupRounding = 0;
    st.PopupBorderSize = 1;
    st.FramePadding = ImVec2(10, 6);
    st.FrameRounding = 0;
    st.FrameBorderSize = 1;
    st.ItemSpacing = ImVec2(12, 10);
    st.ItemInnerSpacing = ImVec2(8, 6);
    st.CellPadding = ImVec2(10, 6);
    st.ScrollbarSize = 14;
    st.ScrollbarRounding = 0;
    st.GrabMinSize = 12;
    st.GrabRounding = 0;
    st.TabRounding = 0;
    st.SelectableTextAlign = ImVec2(0, 0.5f);

    using namespace ov;
    const ImVec4 clear(0, 0, 0, 0);
    ImVec4 *c = st.Colors;
    c[ImGuiCol_Text] = col(INK, 1);
    c[ImGuiCol_TextDisabled] = col(INK_DIM, 0.75f);
    c[ImGuiCol_WindowBg] = clear;
    c[ImGuiCol_ChildBg] = col(INK, 0.035f);
    c[ImGuiCol_PopupBg] = col(PAPER_LT, 1);
    c[ImGuiCol_Border] = col(INK, 0.4f);
    c[ImGuiCol_BorderShadow] = clear;
    c[ImGuiCol_FrameBg] = col(IM_COL32(232, 222, 184, 255), 1);
    c[ImGuiCol_FrameBgHovered] = col(IM_COL32(238, 230, 198, 255), 1);
    c[ImGuiCol_FrameBgActive] = col(IM_COL32(244, 238, 212, 255), 1);
    c[ImGuiCol_ScrollbarBg] = col(INK, 0.05f);
    c[ImGuiCol_ScrollbarGrab] = col(INK, 0.3f);
    c[ImGuiCol_ScrollbarGrabHovered] = col(INK, 0.45f);
    c[ImGuiCol_ScrollbarGrabActive] = col(INK, 0.6f);
    c[ImGuiCol_CheckMark] = col(STAMP, 1);
    c[ImGuiCol_SliderGrab] = col(INK_DIM, 1);
    c[ImGuiCol_SliderGrabActive] = col(INK, 1);
    c[ImGuiCol_Button] = col(INK, 0.06f);
    c[ImGuiCol_ButtonHovered] = col(INK, 0.16f);
    c[ImGuiCol_ButtonActive] = col(INK, 0.28f);
    c[ImGuiCol_Header] = col(INK, 0.1f);
    c[ImGuiCol_HeaderHovered] = col(INK, 0.16f);
    c[ImGuiCol_HeaderActive] = col(INK, 0.24f);
    c[ImGuiCol_Separator] = col(INK, 0.35f);
    c[ImGuiCol_SeparatorHovered] = col(INK, 0.5f);
    c[ImGuiCol_SeparatorActive] = col(INK, 0.7f);
    c[ImGuiCol_TableHeaderBg] = col(INK, 0.08f);
    c[ImGuiCol_TableBorderStrong] = col(INK, 0.45f);
    c[ImGuiCol_TableBorderLight] = col(INK, 0.18f);
    c[ImGuiCol_TableRowBg] = clear;
    c[ImGuiCol_TableRowBgAlt] = col(INK, 0.035f);
    c[ImGuiCol_TextSelectedBg] = col(STAMP, 0.25f);
    c[ovAdColNavCursor()] = col(STAMP, 1);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.35f);

    // Has to come after every size is set and run once per fresh style, since it multiplies
    // whatever is there.
    st.ScaleAllSizes(scale);
    if (ImGui::GetCurrentContext()) {
        // Replaces the style whole, so changes made to it elsewhere are lost at each call.
        ImGui::GetStyle() = st;
        // The base font size follows the scale (1.86: a global font scale
        // over the font's loaded size).
        ImGuiIO &io = ImGui::GetIO();
        ImFont *f = ov::fontUi ? ov::fontUi : (io.Fonts->Fonts.Size ? io.Fonts->Fonts[0] : nullptr);
        float loaded = f && f->FontSize > 0 ? f->FontSize : OV_FONT_PX;
        // Corrects for the size the font was loaded at. At OV_FONT_PX the result is simply scale;
        // a font loaded at half that size with scale 1.5 gets 3.0.
        io.FontGlobalScale = OV_FONT_PX * scale / loaded;
    }
}

// Null brings back the default folder. Fonts already loaded stay; the new folder counts from the
// next ovThemeLoadFonts.
void ovThemeSetFontDir(const char *dir) { sFontDir = dir ? dir : "/usr/share/fonts/truetype/dejavu"; }

// Reads a font file whole into memory the atlas will own, or null when it
// cannot be read, is empty or larger than any font we would take.
static unsigned char *readFontFile(const char *path, int *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    unsigned char *data = nullptr;
    // A failed seek or tell gives -1, which fails the test below and still reaches fclose.
    long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (n > 0 && n <= kMaxFontBytes && fseek(f, 0, SEEK_SET) == 0) {
        // The atlas releases font data with Dear ImGui's own allocator, so the memory must come
        // from MemAlloc and not malloc.
        data = (unsigned char *)ImGui::MemAlloc((size_t)n);
        if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
            ImGui::MemFree(data);
            data = nullptr;
        }
    }
    fclose(f);
    *size = (int)n;
    return data;
}

// The first of the files that opens, passes the font check and that Dear
// ImGui loads. A file that is there but damaged is named in the log and
// passed over.
static ImFont *loadFirst(const char *const *names, int count) {
    ImGuiIO &io = ImGui::GetIO();
    for (int i = 0; i < count; i++) {
        char path[300];
        int n = snprintf(path, sizeof path, "%s/%s", sFontDir.c_str(), names[i]);
        // A path that does not fit is skipped; opening the cut-off string could reach a different
        // name.
        if (n <= 0 || n >= (int)sizeof path) continue;
        int size = 0;
        unsigned char *data = readFontFile(path, &size);
        if (!data) continue;
        // Named after the file, as Dear ImGui names a font it reads itself.
        // The check sees the configuration the atlas will build with.
        ImFontConfig cfg;
        snprintf(cfg.Name, sizeof cfg.Name, "%s, %.0fpx", names[i], (double)OV_FONT_PX);
        cfg.SizePixels = OV_FONT_PX;
        cfg.GlyphRanges = io.Fonts->GetGlyphRangesDefault();
        // A non-zero result means the font was refused. The atlas has not been given the data yet,
        // so it is freed here.
        if (ovFontCheck(data, size, cfg)) {
            ImGui::MemFree(data);
            portConLogf("qv: overlay: font %s is not a usable font file; skipped\n", path);
            continue;
        }
        ImFont *font = io.Fonts->AddFontFromMemoryTTF(data, size, OV_FONT_PX, &cfg);  // the atlas frees data
        if (font) {
            portConLogf("qv: overlay: font %s\n", path);
            return font;
        }
    }
    return nullptr;
}

void ovThemeLoadFonts(void) {
    static const char *const kUi[] = {"DejaVuSans.ttf"};
    static const char *const kType[] = {"DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf"};
    ImGuiIO &io = ImGui::GetIO();
    // The order matters: the built-in font steps in when no interface font loads, and fontType
    // then falls back on whatever fontUi became.
    ov::fontUi = loadFirst(kUi, 1);
    if (!ov::fontUi) ov::fontUi = io.Fonts->AddFontDefault();
    ov::fontType = loadFirst(kType, 2);
    if (!ov::fontType) ov::fontType = ov::fontUi;
    io.FontDefault = ov::fontUi;
}

// Draws the text upright around c, then turns just the vertices it added. The angle is in radians,
// and since y grows downwards a positive one turns clockwise.
void ov::stampText(ImDrawList *dl, ImFont *font, float size, ImVec2 c, ImU32 colour, float a,
                   const char *text) {
    if (!dl || !text) return;
    if (!font) font = ImGui::GetFont();
    ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    // Must be read before AddText; the vertices ahead of it belong to earlier drawing and must not
    // turn.
    int first = dl->VtxBuffer.Size;
    dl->AddText(font, size, ImVec2(c.x - ts.x / 2, c.y - ts.y / 2), colour, text);
    float ca = cosf(a), sa = sinf(a);
    for (int i = first; i < dl->VtxBuffer.Size; i++) {
        ImVec2 &p = dl->VtxBuffer[i].pos;
        float x = p.x - c.x, y = p.y - c.y;
        // With a = -0.1, a vertex 100 to the right of c lands about 99.5 right and 10 up.
        p = ImVec2(c.x + ca * x - sa * y, c.y + sa * x + ca * y);
    }
}

// Everything scales with r: at r = 20 the stroke is 3.2 and each arm runs from 7 to 29 from the
// centre, crossing the circle and leaving the middle open.
void ov::crosshair(ImDrawList *dl, ImVec2 c, float r, ImU32 colour) {
    if (!dl) return;
    float t = 0.16f * r;
    dl->AddCircle(c, r, colour, 24, t);
    dl->AddLine(ImVec2(c.x - 0.35f * r, c.y), ImVec2(c.x - 1.45f * r, c.y), colour, t);
    dl->AddLine(ImVec2(c.x + 0.35f * r, c.y), ImVec2(c.x + 1.45f * r, c.y), colour, t);
    dl->AddLine(ImVec2(c.x, c.y - 0.35f * r), ImVec2(c.x, c.y - 1.45f * r), colour, t);
    dl->AddLine(ImVec2(c.x, c.y + 0.35f * r), ImVec2(c.x, c.y + 1.45f * r), colour, t);
}

// p is the top left corner. At h = 100 the outer loop is 30 wide with a 4.5 stroke, and the inner
// one spans 6 to 24 across and 12 to 78 down. Rounding by half the width turns the outer ends into
// half circles.
void ov::paperClip(ImDrawList *dl, ImVec2 p, float h) {
    if (!dl) return;
    float w = 0.3f * h, t = 0.045f * h;
    ImU32 c = IM_COL32(150, 150, 146, 255);
    dl->AddRect(p, ImVec2(p.x + w, p.y + h), c, w / 2, 0, t);
    dl->AddRect(ImVec2(p.x + 0.2f * w, p.y + 0.12f * h), ImVec2(p.x + 0.8f * w, p.y + 0.78f * h), c,
                0.3f * w, 0, t);
}
