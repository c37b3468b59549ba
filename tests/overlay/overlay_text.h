// The texts a headless overlay frame drew, read back from its draw data: each
// glyph quad's texture corners name the glyph of the font atlas, quads that
// follow one another left to right, no more than a few glyph sizes apart,
// make one run, with its colour and place.
// Spaces draw nothing, so runs hold the visible characters only (compare
// with squash()). Install with overlayCaptureTexts() after overlayHeadless().
#pragma once
#include "overlay/overlay_headless.h"

#include <imgui.h>
#include <math.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

struct DrawnRun {
    std::string text;  // visible characters, no spaces
    ImU32 col;
    float x, y, right, bottom;
    float glyphH;  // the largest glyph side so far
};

struct DrawnTexts {
    static inline std::vector<DrawnRun> runs;

    static std::string squash(const char *s) {
        std::string out;
        for (; *s; s++)
            if (*s != ' ') out += *s;
        return out;
    }
    // The first run holding the text (spaces ignored), null when none.
    static const DrawnRun *find(const char *text) {
        std::string want = squash(text);
        for (const DrawnRun &r : runs)
            if (r.text.find(want) != std::string::npos) return &r;
        return nullptr;
    }
    // The same, drawn in the colour's red, green and blue (any opacity).
    static const DrawnRun *find(const char *text, ImU32 rgb) {
        std::string want = squash(text);
        for (const DrawnRun &r : runs)
            if (r.text.find(want) != std::string::npos && ((r.col ^ rgb) & 0x00FFFFFFu) == 0) return &r;
        return nullptr;
    }
    static bool has(const char *text) { return find(text) != nullptr; }
    static int count(const char *text) {
        std::string want = squash(text);
        int n = 0;
        for (const DrawnRun &r : runs)
            if (r.text.find(want) != std::string::npos) n++;
        return n;
    }
    static std::string all() {
        std::string s;
        for (const DrawnRun &r : runs) s += r.text + "|";
        return s;
    }

    static void read(ImDrawData *dd) {
        runs.clear();
        std::map<std::tuple<float, float, float, float>, unsigned> glyphs;
        for (ImFont *f : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph &g : f->Glyphs)
                if (g.Visible && g.Codepoint > ' ' && g.Codepoint < 127)
                    glyphs[std::make_tuple(g.U0, g.V0, g.U1, g.V1)] = g.Codepoint;
        for (int l = 0; l < dd->CmdListsCount; l++) {
            const ImVector<ImDrawVert> &v = dd->CmdLists[l]->VtxBuffer;
            int lastEnd = -1;
            for (int i = 0; i + 3 < v.Size;) {
                const ImDrawVert &a = v[i], &c = v[i + 2];
                auto it = glyphs.find(std::make_tuple(a.uv.x, a.uv.y, c.uv.x, c.uv.y));
                if (it == glyphs.end() || v[i + 1].uv.x != c.uv.x || v[i + 1].uv.y != a.uv.y) {
                    i++;
                    continue;
                }
                // One call's glyphs follow one another; a gap of more than
                // two and a half glyph sizes (a table column) starts a new run.
                bool join = lastEnd == i && !runs.empty() && a.pos.x >= runs.back().right - 1 &&
                            a.pos.x - runs.back().right < 2.5f * runs.back().glyphH && runs.back().col == a.col;
                if (!join) runs.push_back(DrawnRun{"", a.col, a.pos.x, a.pos.y, c.pos.x, c.pos.y, 0});
                DrawnRun &r = runs.back();
                r.glyphH = fmaxf(r.glyphH, fmaxf(c.pos.y - a.pos.y, c.pos.x - a.pos.x));
                r.text += (char)it->second;
                r.right = c.pos.x;
                if (c.pos.y > r.bottom) r.bottom = c.pos.y;
                i += 4;
                lastEnd = i;
            }
        }
    }
};

inline void overlayCaptureTexts() {
    ovCoreRenderer()->render = [](ImDrawData *dd) { DrawnTexts::read(dd); };
}
