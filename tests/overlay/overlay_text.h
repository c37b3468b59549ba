// The texts a headless overlay frame drew, read back from its draw data: each
// glyph quad's texture corners name the glyph of the font atlas, and the
// glyphs of one line of one draw call (quads that follow one another on one
// baseline, at one size and colour) make one run, with its colour and place.
// Blanks are put back where the pen skipped a space or more; turned (stamped)
// text drifts a little from line to line and may fall apart into runs
// (stamped() reads across them). Install with overlayCaptureTexts() after
// overlayHeadless(); OverlayTest::frame() forgets the last frame's runs, so a
// frame that drew nothing leaves none.
#pragma once
#include "overlay/overlay_headless.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <math.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One run of text as drawn.
struct DrawnText {
    std::string text;
    ImU32 col = 0;
    ImVec2 pos;                // the first glyph's origin (top-left of the line)
    float size = 0;            // the font size it was drawn at
    float right = 0, bottom = 0;  // the far edges of its glyphs
    ImVec2 middle() const { return ImVec2((pos.x + right) / 2, (pos.y + bottom) / 2); }
};

struct DrawnTexts {
    static inline std::vector<DrawnText> runs;

    // The runs that read `text` exactly, or (within) that hold it.
    static std::vector<const DrawnText *> matching(const char *text, bool within = false) {
        std::vector<const DrawnText *> out;
        for (const DrawnText &t : runs)
            if (within ? t.text.find(text) != std::string::npos : t.text == text) out.push_back(&t);
        return out;
    }
    // The n-th run that reads `text` exactly, or a run with an empty text.
    static DrawnText find(const char *text, int n = 0) {
        std::vector<const DrawnText *> m = matching(text);
        return n >= 0 && n < (int)m.size() ? *m[n] : DrawnText{};
    }
    static int count(const char *text) { return (int)matching(text).size(); }
    // The first run holding `text`, drawn in the colour's red, green and
    // blue when one is given (any opacity); null when none.
    static const DrawnText *holding(const char *text, std::optional<ImU32> rgb = {}) {
        for (const DrawnText *t : matching(text, true))
            if (!rgb || ((t->col ^ *rgb) & 0x00FFFFFFu) == 0) return t;
        return nullptr;
    }
    static bool shows(const char *text) { return !matching(text, true).empty(); }
    // Every text drawn, one run a line.
    static std::string drawn() {
        std::string all;
        for (const DrawnText &t : runs) all += t.text + "\n";
        return all;
    }
    // The letters in order, blanks and line breaks ignored, across runs.
    static bool stamped(const char *text) {
        auto squeeze = [](const std::string &t) {
            std::string o;
            for (char c : t)
                if (c != ' ' && c != '\n') o += c;
            return o;
        };
        return squeeze(drawn()).find(squeeze(text)) != std::string::npos;
    }

    static void read(ImDrawData *dd) {
        runs.clear();
        struct G {
            const ImFontGlyph *g;
            const ImFont *f;
        };
        std::map<std::pair<float, float>, G> glyphs;
        for (ImFont *f : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph &g : f->Glyphs)
                if (g.Visible) glyphs[{g.U0, g.V0}] = G{&g, f};
        for (int l = 0; l < dd->CmdListsCount; l++) {
            const ImVector<ImDrawVert> &v = dd->CmdLists[l]->VtxBuffer;
            DrawnText run;
            float penX = 0, baseY = 0, scale = 1;
            int next = -1;  // where the last glyph's quad ended
            auto flush = [&] {
                if (!run.text.empty()) runs.push_back(run);
                run = DrawnText{};
            };
            for (int i = 0; i + 3 < v.Size; i++) {
                auto it = glyphs.find({v[i].uv.x, v[i].uv.y});
                if (it == glyphs.end()) continue;
                const ImFontGlyph &g = *it->second.g;
                if (v[i + 1].uv.x != g.U1 || v[i + 2].uv.y != g.V1 || v[i + 3].uv.x != g.U0) continue;
                float gh = g.Y1 - g.Y0;
                float s = gh > 0 ? (v[i + 2].pos.y - v[i].pos.y) / gh : 1;
                float ox = v[i].pos.x - g.X0 * s, oy = v[i].pos.y - g.Y0 * s;
                float space = it->second.f->FallbackAdvanceX * s;
                // Stamped text is turned a little: its glyphs drift by less than a fifth of a line.
                float line = s * it->second.f->FontSize;
                // Anything drawn in between (a button's frame) ends the run too,
                // and so does a change of colour (a name before its message).
                bool same = !run.text.empty() && i == next && fabsf(oy - baseY) < 0.2f * line &&
                            fabsf(s - scale) < 0.01f && v[i].col == run.col && ox > penX - 0.5f &&
                            ox < penX + 4 * space + 0.5f;
                if (!same) {
                    flush();
                    run.pos = ImVec2(ox, oy);
                    run.size = line;
                    run.col = v[i].col;
                } else if (ox > penX + 0.5f) {
                    run.text += ' ';
                }
                char utf8[5];
                run.text += ImTextCharToUtf8(utf8, g.Codepoint);
                run.right = fmaxf(run.right, v[i + 2].pos.x);
                run.bottom = fmaxf(run.bottom, v[i + 2].pos.y);
                penX = ox + g.AdvanceX * s;
                baseY = oy;
                scale = s;
                i += 3;
                next = i + 1;
            }
            flush();
        }
    }
};

inline void overlayCaptureTexts() {
    ovCoreRenderer()->render = [](ImDrawData *dd) { DrawnTexts::read(dd); };
}
