// The widget kit's per-frame procedure, the key prompt and the tab strip; the
// lists and answers are in ov_kit_lists.cpp.
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_theme.h"

namespace ov {

// Runs one frame of the kit's layers and offers two widgets that pages draw themselves, a key
// prompt and a tab strip. A frame first takes in newly raised layers, then finds the last one in
// the list that is neither a toast nor closing and tells it that it is topmost. Sidebars are drawn
// before popups and toasts come last, so later kinds lie on top. The list is settled only after
// drawing, because the topmost layer is remembered by index.
void drawLayers(bool) {
    double now = ImGui::GetTime();
    kitAdopt(now);
    std::vector<Item> &live = kitLive();
    int top = -1;
    for (int i = (int)live.size() - 1; i >= 0; i--) {
        if (live[i].kind != K_TOAST && live[i].closing < 0) {
            top = i;
            break;
        }
    }
    for (int i = 0; i < (int)live.size(); i++)
        if (live[i].kind == K_SIDEBAR) drawSidebar(live[i], i == top, now);
    for (int i = 0; i < (int)live.size(); i++)
        if (live[i].kind == K_POPUP) drawPopup(live[i], i == top, now);
    drawToasts(live, now);
    kitSettle(now);
}

ImU32 alpha(ImU32 c, float a) {
    if (a > 1) return c;
    if (a < 0) a = 0;
    unsigned al = (c >> IM_COL32_A_SHIFT) & 0xFF;
    return (c & ~IM_COL32_A_MASK) | ((ImU32)(int)(al * a) << IM_COL32_A_SHIFT);
}

float prompt(ImDrawList *dl, ImVec2 pos, ImGuiKey key, const char *label, float h, ImU32 fill, ImU32 ink,
             ImU32 text) {
    PadFamily fam = padFamily();
    Glyph g = glyphForKey(key);
    GlyphStyle st;
    // Zero means "use the theme colour" for all three colour arguments.
    st.fill = fill ? fill : INK;
    st.ink = ink ? ink : PAPER_LT;
    float gw = buttonGlyphWidth(fam, g, h, st);
    drawButtonGlyph(dl, fam, g, ImVec2(pos.x + gw / 2, pos.y + h / 2), h, st);
    if (!label || !label[0]) return gw;
    ImFont *f = fontUi ? fontUi : ImGui::GetFont();
    float fs = h * 0.72f;
    ImVec2 ts = f->CalcTextSizeA(fs, FLT_MAX, 0, label);
    if (dl) dl->AddText(f, fs, ImVec2(pos.x + gw + S(8), pos.y + (h - ts.y) / 2), text ? text : INK, label);
    // The returned width covers glyph, gap and text, so a caller can place the next item after it.
    return gw + S(8) + ts.x;
}

bool tabStrip(const char *const *labels, int count, int *current, float width) {
    int entry = *current;
    const float H = S(52);
    ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList *dl = ImGui::GetWindowDrawList();
    float left = o.x, tw = width;
    if (count > 1) {
        // Shortcuts rest while a widget is active, a layer captures input or a popup is open,
        // since those may want the same keys.
        bool free = !ImGui::IsAnyItemActive() && !capturing() &&
                    !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
        if (free) {
            bool tab = ovAdKeyPressed(OvKey_Tab, false);
            // Ctrl+Shift is tested before Ctrl, which would also match it. Adding count before the
            // modulo keeps the step back from going negative: with 5 tabs, 0 goes to 4.
            if (ovAdKeyPressed(OvKey_GamepadL1, false) || ovAdKeyPressed(OvKey_Q, false) ||
                (tab && ovAdModDown(OvMod_Ctrl | OvMod_Shift)))
                *current = (*current + count - 1) % count;
            else if (ovAdKeyPressed(OvKey_GamepadR1, false) || ovAdKeyPressed(OvKey_E, false) ||
                     (tab && ovAdModDown(OvMod_Ctrl)))
                *current = (*current + 1) % count;
        }
        float ph = S(30), py = o.y + (H - ph) / 2;
        float lw = prompt(dl, ImVec2(o.x, py), OvKey_GamepadL1, nullptr, ph, 0, 0, 0);
        prompt(dl, ImVec2(o.x + width - S(52), py), OvKey_GamepadR1, nullptr, ph, 0, 0, 0);
        left = o.x + lw + S(20);
        float right = o.x + width - S(52) - S(20);
        // With S at 1, width 1000, a left glyph 40 wide and 4 tabs, the tabs run from 60 to 928
        // and get 217 each.
        tw = (right - left) / count;
    }
    ImFont *f = fontUi ? fontUi : ImGui::GetFont();
    for (int i = 0; i < count; i++) {
        // All tabs share the label "tab", so the index is what keeps their IDs apart.
        ImGui::PushID(i);
        ImVec2 a(left + i * tw, o.y);
        bool selected = i == *current;
        ImGui::SetCursorScreenPos(a);
        // InvisibleButton asserts on a zero size, hence the minimum of 1.
        if (ImGui::InvisibleButton("tab", ImVec2(tw > 1 ? tw : 1, H))) *current = i;
        bool hovered = ImGui::IsItemHovered();
        ImU32 tc = selected ? INK : INK_DIM;
        if (selected)
            dl->AddRectFilled(ImVec2(a.x + S(6), a.y + H - S(5)), ImVec2(a.x + tw - S(6), a.y + H), STAMP);
        else if (hovered)
            dl->AddRectFilled(ImVec2(a.x + S(6), a.y + H - S(3)), ImVec2(a.x + tw - S(6), a.y + H),
                              (INK & ~IM_COL32_A_MASK) | (76u << IM_COL32_A_SHIFT));
        const char *l = labels[i] ? labels[i] : "";
        ImVec2 ts = f->CalcTextSizeA(S(24), FLT_MAX, 0, l);
        dl->AddText(f, S(24), ImVec2(a.x + (tw - ts.x) / 2, o.y + (H - ts.y) / 2 - S(2)), tc, l);
        ImGui::PopID();
    }
    dl->AddLine(ImVec2(o.x, o.y + H), ImVec2(o.x + width, o.y + H), (INK & ~IM_COL32_A_MASK) | (63u << IM_COL32_A_SHIFT),
                S(1));
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + H + S(14)));
    ImGui::Dummy(ImVec2(width, 0));
    // True for a change by key or by click, judged against the value on entry.
    return *current != entry;
}

}  // namespace ov
