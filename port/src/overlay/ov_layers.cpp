// Drawing, motion and input of the kit's toasts, popups and sidebars. Caller
// texts (peer names, netplay's messages, update errors) are drawn as plain
// text, never used as a format.
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>

namespace ov {
namespace {

// Falls back to ImGui's current font, so text can be measured and drawn while the kit's own fonts
// are not set.
ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ui(); }
constexpr float kPi = 3.14159265358979f;
const ImU32 kBlack120 = IM_COL32(0, 0, 0, 120);

const char *keyCapName(ImGuiKey k) {
    switch (k) {
    case OvKey_Tab: return "Tab";
    case OvKey_Backspace: return "Bksp";
    case OvKey_Space: return "Space";
    case OvKey_Enter: return "Enter";
    case OvKey_Escape: return "Esc";
    default: return ovAdKeyName(k);
    }
}

bool cancelPressed() {
    return ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false);
}

// Layers never reach past the window: in a small one (the scale stops at 0.5)
// a card wider or taller than it would cut its text and put the buttons the
// pad must reach out of sight.
float fitWidth(float w, float disp, float margin) { return fminf(w, fmaxf(disp - 2 * margin, 1)); }
// Centres what cannot fit with both margins, otherwise clamps it between them. A 1000 wide card in
// a 1020 window with margin 16 lands at 10; a small one asked for at -5 moves to 16.
float fitPos(float at, float size, float disp, float margin) {
    if (size + 2 * margin >= disp) return (disp - size) / 2;
    return fminf(fmaxf(at, margin), disp - margin - size);
}

}  // namespace

// Answers and draws in one pass, in list order, so older toasts sit nearest their corner. The list
// itself is not changed here: a toast that has answered stays in it and is drawn fading until
// kitSettle erases it.
void drawToasts(std::vector<Item> &live, double now) {
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    ImVec2 disp = ImGui::GetIO().DisplaySize;
    // Height already used in each of the six corners, indexed by corner, so stacks in different
    // corners do not push each other.
    float offset[6] = {};
    const float margin = S(28);
    PadFamily fam = padFamily();
    for (Item &it : live) {
        if (it.kind != K_TOAST) continue;
        const ToastDesc &d = it.toast;
        // 1. Hold and timeout: the raw key state, so the hold works while the
        // game has the input.
        if (d.holdSeconds > 0 && it.closing < 0) {
            bool down = (d.hold.key != OvKey_None && held(d.hold.key)) ||
                        (d.hold.pad != OvKey_None && held(d.hold.pad));
            if (down) {
                // Keeps the time of the first frame the key was down. Letting go sets it back to
                // -1, so a hold has to be done in one go and does not add up over several presses.
                if (it.holdSince < 0) it.holdSince = now;
                if (now - it.holdSince >= d.holdSeconds) kitAnswer(it, 1, now);
            } else {
                it.holdSince = -1;
            }
        }
        // Comes after the hold check: a hold completed on the very frame the time runs out has
        // already set closing, and its answer of 1 stands.
        if (it.closing < 0 && now - it.born > d.seconds) kitAnswer(it, -2, now);
        float p = kitPresence(it, now);

        // 2-4. Sizes.
        float w = fitWidth(S(440), disp.x, margin), pad = S(16);
        // Zero width without a picture, which also drops its gap from the text width below. A
        // picture with no size given is taken as 64 by 64 before scaling.
        float iw = d.image ? (d.imageSize.x > 0 ? d.imageSize.x : 64) : 0;
        float ih = d.imageSize.y > 0 ? d.imageSize.y : 64;
        iw = S(iw);
        ih = S(ih);
        bool ring = d.holdSeconds > 0;
        // Room left for text. At a scale of 1, a 440 wide card with a 64 picture and a ring keeps
        // 440 - 32 - 80 - 64 = 264. The floor of 20 keeps the wrap width positive on a very narrow
        // card.
        float tw = fmaxf(w - 2 * pad - (iw > 0 ? iw + pad : 0) - (ring ? S(64) : 0), S(20));
        ImVec2 titleSz = it.title.empty() ? ImVec2(0, 0)
                                          : ui()->CalcTextSizeA(S(16), FLT_MAX, 0, it.title.c_str());
        bool shortcut = d.shortcutPadCount > 0 || d.shortcutKey != OvKey_None;
        float sh = S(30);
        ImVec2 textSz = type()->CalcTextSizeA(S(20), FLT_MAX, tw, it.text.c_str());
        // A shortcut row is at least as tall as its glyphs. With text 24 and title 18 high and no
        // shortcut, a card at scale 1 is 24 + 32 + 18 + 4 = 78, which a hold ring then raises to
        // 84.
        float h = (shortcut ? fmaxf(textSz.y, sh) : textSz.y) + 2 * pad + (titleSz.y > 0 ? titleSz.y + S(4) : 0);
        if (d.image) h = fmaxf(h, ih + 2 * pad);
        if (ring) h = fmaxf(h, S(84));

        // 5. Position.
        unsigned corner = d.corner <= BOTTOM_CENTRE ? d.corner : TOP_RIGHT;
        // A corner value outside the enum has become TOP_RIGHT by now, which keeps the index into
        // offset within its six entries.
        float x, y;
        bool centre = corner == TOP_CENTRE || corner == BOTTOM_CENTRE;
        bool right = corner == TOP_RIGHT || corner == BOTTOM_RIGHT;
        bool bottom = corner == BOTTOM_RIGHT || corner == BOTTOM_LEFT || corner == BOTTOM_CENTRE;
        // Side cards slide in from past the window's edge. In a 1920 window at scale 1, a 440 wide
        // right-hand card starts at 1920 (p = 0) and rests at 1452 (p = 1). Centred ones keep x
        // and move vertically instead.
        if (centre) x = (disp.x - w) / 2;
        else if (right) x = disp.x - margin - w + (1 - p) * (margin + w);
        else x = margin - (1 - p) * (margin + w);
        // Bottom stacks grow upwards, so the card's own height is subtracted as well as what lies
        // below it.
        y = bottom ? disp.y - margin - offset[corner] - h : margin + offset[corner];
        // The clamp to the window further down waits until p reaches 1. Applied earlier it would
        // cut this slide short, since the card starts at 28 - 40 = -12.
        if (corner == TOP_CENTRE) y -= (1 - p) * S(40);
        if (corner == BOTTOM_CENTRE) y += (1 - p) * S(40);
        // Scaled by presence, so the cards after a leaving one close the gap smoothly instead of
        // jumping when it is erased.
        offset[corner] += (h + S(12)) * p;
        // A stack taller than the window keeps each card on it.
        if (p >= 1) y = fitPos(y, h, disp.y, 0);

        // 6. Card.
        dl->AddRectFilled(ImVec2(x + S(6), y + S(8)), ImVec2(x + w + S(6), y + h + S(8)), alpha(kBlack120, p));
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), alpha(PAPER_LT, p));
        // An accent of 0 counts as not set and gives gold.
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + S(7), y + h), alpha(d.accent ? d.accent : GOLD, p));
        dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), alpha(PAPER_EDGE, p), 0, 0, S(1.5f));

        // 7. Picture and title.
        float cx = x + pad + S(6), cy = y + pad;
        if (d.image) {
            // Centred on the card's height, not on the text, because the text may be much taller
            // than the picture.
            dl->AddImage(d.image, ImVec2(cx, y + (h - ih) / 2), ImVec2(cx + iw, y + (h - ih) / 2 + ih),
                         ImVec2(0, 0), ImVec2(1, 1), alpha(IM_COL32_WHITE, p));
            cx += iw + pad;
        }
        if (!it.title.empty()) {
            dl->AddText(ui(), S(16), ImVec2(cx, cy), alpha(INK_DIM, p), it.title.c_str());
            cy += titleSz.y + S(4);
        }

        // 8. Shortcut row and text.
        GlyphStyle gs;
        gs.fill = alpha(INK, p);
        gs.ink = alpha(PAPER_LT, p);
        if (shortcut) {
            // The row's middle line and the right edge of what has been drawn so far. The two
            // lambdas below move end past their glyphs, and the text starts from there.
            float m = cy + sh / 2, end = cx;
            auto keyCap = [&]() {
                GlyphStyle ks = gs;
                // The glyph passed for a key cap is only a placeholder for the shape; the label
                // carries the key's name.
                ks.label = keyCapName(d.shortcutKey);
                float kw = buttonGlyphWidth(PadFamily::Keyboard, Glyph::South, sh, ks);
                drawButtonGlyph(dl, PadFamily::Keyboard, Glyph::South, ImVec2(cx + kw / 2, m), sh, ks);
                end = cx + kw;
            };
            auto padGlyphs = [&](PadFamily f) {
                float run = cx;
                for (int i = 0; i < d.shortcutPadCount; i++) {
                    if (i > 0) {
                        ImVec2 ps = ui()->CalcTextSizeA(S(22), FLT_MAX, 0, "+");
                        dl->AddText(ui(), S(22), ImVec2(run + S(6), m - ps.y / 2), alpha(INK, p), "+");
                        // The plus sign is drawn 6 in from the last glyph and 12 is added to its
                        // width, which leaves 6 free on both sides.
                        run += ps.x + S(12);
                    }
                    Glyph g = glyphForKey(d.shortcutPad[i]);
                    float gw = buttonGlyphWidth(f, g, sh, gs);
                    drawButtonGlyph(dl, f, g, ImVec2(run + gw / 2, m), sh, gs);
                    run += gw;
                }
                end = run;
            };
            // The player's current device decides which form is shown, and the other form is the
            // fallback when the toast names only that one. With a keyboard in use there is no pad
            // family to go by, so pad buttons are drawn in the Xbox style.
            if (fam == PadFamily::Keyboard) {
                if (d.shortcutKey != OvKey_None) keyCap(); else padGlyphs(PadFamily::Xbox);
            } else {
                if (d.shortcutPadCount > 0) padGlyphs(fam);
                else if (d.shortcutKey != OvKey_None) keyCap();
            }
            // The glyphs share the line with the text, so their width comes out of the wrap width.
            float wrap = tw - (end - cx);
            ImVec2 ts = type()->CalcTextSizeA(S(20), FLT_MAX, wrap, it.text.c_str());
            dl->AddText(type(), S(20), ImVec2(end + S(10), m - ts.y / 2), alpha(INK, p), it.text.c_str(),
                        nullptr, wrap);
        } else {
            dl->AddText(type(), S(20), ImVec2(cx, cy), alpha(INK, p), it.text.c_str(), nullptr, tw);
        }

        // 9. Hold ring.
        if (ring) {
            // Lifted by 6 from the card's middle to make room for the label under the ring.
            ImVec2 rc(x + w - S(42), y + h / 2 - S(6));
            float r = S(22);
            dl->AddCircle(rc, r, alpha(IM_COL32(38, 32, 22, 60), p), 40, S(5));
            // holdSince is no longer touched once the toast is closing, so a completed ring stays
            // full during the fade.
            float frac = it.holdSince >= 0 ? (float)((now - it.holdSince) / d.holdSeconds) : 0;
            if (frac > 0) {
                // Angles start at the top and run clockwise: a quarter held ends at 2 * pi * 0.25
                // - pi / 2 = 0, which is three o'clock. Beyond a full hold the arc stops at one
                // whole turn.
                float a1 = frac > 1 ? 3 * kPi / 2 : 2 * kPi * frac - kPi / 2;
                dl->PathArcTo(rc, r, -kPi / 2, a1, 40);
                dl->PathStroke(alpha(STAMP, p), 0, S(5));
            }
            float gh = S(26);
            // Same choice as in the shortcut row: the key cap for keyboard users or when no pad
            // button is set, otherwise the pad glyph of the family in use.
            if (fam == PadFamily::Keyboard || d.hold.pad == OvKey_None) {
                if (d.hold.key != OvKey_None) {
                    GlyphStyle ks = gs;
                    ks.label = keyCapName(d.hold.key);
                    drawButtonGlyph(dl, PadFamily::Keyboard, Glyph::South, rc, gh, ks);
                } else {
                    drawButtonGlyph(dl, PadFamily::Xbox, glyphForKey(d.hold.pad), rc, gh, gs);
                }
            } else {
                drawButtonGlyph(dl, fam, glyphForKey(d.hold.pad), rc, gh, gs);
            }
            if (!it.holdLabel.empty()) {
                ImVec2 ls = ui()->CalcTextSizeA(S(14), FLT_MAX, 0, it.holdLabel.c_str());
                dl->AddText(ui(), S(14), ImVec2(rc.x - ls.x / 2, rc.y + r + S(4)), alpha(INK_DIM, p),
                            it.holdLabel.c_str());
            }
        }
    }
}

// Draws one popup as a borderless ImGui window with a hand-painted card. Only the topmost one
// takes focus and cancel; a closing one is still drawn, but its buttons no longer answer.
void drawPopup(Item &it, bool topmost, double now) {
    const PopupDesc &d = it.popup;
    float p = kitPresence(it, now);
    ImVec2 disp = ImGui::GetIO().DisplaySize;
    const float m = S(16);
    float w = fitWidth(d.size.x > 0 ? d.size.x : S(640), disp.x, m);
    // Without a height the window sizes itself to its content.
    bool fitted = !(d.size.y > 0);
    // The anchor is a fraction of the window and the pivot is the popup's centre, so (0.5, 0.5) is
    // the middle of the screen. While appearing it rises the last 30 into place.
    ImGui::SetNextWindowPos(ImVec2(disp.x * d.anchor.x, disp.y * d.anchor.y + S(30) * (1 - p)), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(w, fitted ? 0 : fminf(d.size.y, fmaxf(disp.y - 2 * m, 1))));
    // Taller content scrolls (the pad's focus brings its button into view).
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, fmaxf(disp.y - 2 * m, 1)));
    // ImGui's own background is left invisible; the shadow, paper and edge are painted below.
    ImGui::SetNextWindowBgAlpha(0);
    // Focus is requested only until the first drawn frame sets focused. Asking on every frame
    // would keep pulling it away from the button the player has moved to.
    if (topmost && !it.focused) ImGui::SetNextWindowFocus();
    char name[32];
    // The id makes the window name unique, so two popups do not share one ImGui window. Text after
    // ## is not displayed.
    snprintf(name, sizeof name, "##ovpopup%d", it.id);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, p);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(S(32), S(28)));
    ImGuiWindowFlags fl = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                          ImGuiWindowFlags_NoSavedSettings;
    if (fitted) fl |= ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(name, nullptr, fl)) {
        // The question holds the input: a click on the dossier behind it must
        // not bury it out of sight.
        if (topmost) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        {
            // Checked once the window exists, because the height of a fitted popup is not known
            // before ImGui has measured its content.
            ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            ImVec2 fit(fitPos(at.x, size.x, disp.x, m), fitPos(at.y, size.y, disp.y, m));
            if (fit.x != at.x || fit.y != at.y) ImGui::SetWindowPos(fit);
        }
        // Replaces the alpha of the shade colour with 150 and lets it fade with the popup. The
        // background list lies behind all ImGui windows, so it darkens the game and not the card.
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), disp, alpha((SHADE & ~IM_COL32_A_MASK) | (150u << IM_COL32_A_SHIFT), p));
        ImDrawList *dl = ImGui::GetWindowDrawList();
        ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
        dl->AddRectFilled(ImVec2(wp.x + S(10), wp.y + S(12)), ImVec2(wp.x + ws.x + S(10), wp.y + ws.y + S(12)),
                          alpha(kBlack120, p));
        dl->AddRectFilled(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), alpha(PAPER_LT, p));
        dl->AddRect(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), alpha(PAPER_EDGE, p), 0, 0, S(2));
        dl->AddRectFilled(wp, ImVec2(wp.x + ws.x, wp.y + S(6)), alpha(GOLD, p));
        paperClip(dl, ImVec2(wp.x + S(24), wp.y - S(16)), S(56));
        // The 64 is the left and right window padding of 32 each.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w - S(64));
        if (!it.title.empty()) {
            ovAdPushFont(ui(), S(30));
            ImGui::TextUnformatted(it.title.c_str());
            ovAdPopFont();
            ImGui::Dummy(ImVec2(0, S(6)));
        }
        if (d.image) {
            // Centred by hand, since ImGui places items at the left edge.
            ImGui::SetCursorPosX((w - S(d.imageSize.x)) / 2);
            ImGui::Image(d.image, ImVec2(S(d.imageSize.x), S(d.imageSize.y)));
            ImGui::Dummy(ImVec2(0, S(6)));
        }
        if (!it.text.empty()) {
            ovAdPushFont(type(), S(21));
            ImGui::TextWrapped("%s", it.text.c_str());
            ovAdPopFont();
        }
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0, S(14)));
        // No buttons: no row (the width formula would divide by zero).
        int n = (int)it.labels.size();
        if (n > 0) {
            // Buttons share the row equally: three in a 640 wide popup at scale 1 get (640 - 64 -
            // 24) / 3 = 184 each.
            float bw = (w - S(64) - (n - 1) * S(12)) / n;
            for (int i = 0; i < n; i++) {
                ImGui::PushID(i);
                if (i > 0) ImGui::SameLine(0, S(12));
                if (i == 0 && topmost && !it.focused) {
                    // Applies to the next widget, so it has to come before the first button. It
                    // gives pad and keyboard a starting point.
                    ImGui::SetKeyboardFocusHere();
                    it.focused = true;
                }
                bool stamp = it.primary[i];
                // Two colours and one style variable are pushed here, and the matching block after
                // the button must pop exactly as many.
                if (stamp) {
                    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(STAMP));
                    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(STAMP));
                    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, S(3));
                }
                // The button's index is the answer. Duplicate labels are fine because PushID gives
                // each button its own id.
                if (ImGui::Button(it.labels[i].c_str(), ImVec2(bw, S(52))) && it.closing < 0) kitAnswer(it, i, now);
                if (stamp) {
                    ImGui::PopStyleVar();
                    ImGui::PopStyleColor(2);
                }
                ImGui::PopID();
            }
        }
        it.focused = true;
        // Cancel answers with the index of the button named by cancelButton. A negative one means
        // the question cannot be cancelled this way.
        if (topmost && it.closing < 0 && d.cancelButton >= 0 && cancelPressed()) kitAnswer(it, d.cancelButton, now);
    }
    // Outside the if on purpose: ImGui wants End after every Begin, even one that returned false.
    // The two style variables are popped on both paths too.
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// Works like drawPopup, but the panel slides in from a side at full height, and cancel closes it
// without choosing a row.
void drawSidebar(Item &it, bool topmost, double now) {
    const SidebarDesc &d = it.side;
    float p = kitPresence(it, now);
    ImVec2 disp = ImGui::GetIO().DisplaySize;
    float w = fitWidth(S(d.width), disp.x, 0);
    // Fully outside at p = 0, flush with its side at p = 1. A 400 wide left panel at p = 0.5 sits
    // at -200.
    float x = d.right ? disp.x - p * w : p * w - w;
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), disp, alpha((SHADE & ~IM_COL32_A_MASK) | (120u << IM_COL32_A_SHIFT), p));
    ImGui::SetNextWindowPos(ImVec2(x, 0), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(w, disp.y));
    ImGui::SetNextWindowBgAlpha(0);
    if (topmost && !it.focused) ImGui::SetNextWindowFocus();
    char name[32];
    snprintf(name, sizeof name, "##ovside%d", it.id);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(S(30), S(40)));
    if (ImGui::Begin(name, nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImDrawList *dl = ImGui::GetWindowDrawList();
        // Painted opaque, without p: the panel's entry and exit are shown by movement, and only
        // the shade behind it fades.
        dl->AddRectFilled(ImVec2(x, 0), ImVec2(x + w, disp.y), PAPER);
        // The line goes on the side that faces the screen, which is the left edge of a right-hand
        // panel.
        float edge = d.right ? x : x + w;
        dl->AddLine(ImVec2(edge, 0), ImVec2(edge, disp.y), PAPER_EDGE, S(3));
        dl->AddRectFilled(ImVec2(x, 0), ImVec2(x + w, S(6)), GOLD);
        ovAdPushFont(ui(), S(30));
        ImGui::TextUnformatted(it.title.c_str());
        ovAdPopFont();
        ImGui::Dummy(ImVec2(0, S(10)));
        for (int i = 0; i < (int)it.labels.size(); i++) {
            ImGui::PushID(i);
            bool on = it.enabled[i];
            if (!on) ImGui::BeginDisabled();
            // Saved before the Selectable moves the cursor on. The row is an empty Selectable, and
            // its label and hint are painted over it from this point.
            ImVec2 r = ImGui::GetCursorScreenPos();
            float rh = it.hints[i].empty() ? S(48) : S(70);
            if (i == 0 && topmost && !it.focused) ImGui::SetKeyboardFocusHere();
            // The answer is the row's index, counted over all rows, disabled ones included.
            if (ImGui::Selectable("##row", false, 0, ImVec2(w - S(60), rh)) && it.closing < 0 && on)
                kitAnswer(it, i, now);
            dl->AddText(ui(), S(24), ImVec2(r.x + S(12), r.y + S(10)), INK, it.labels[i].c_str());
            if (!it.hints[i].empty())
                dl->AddText(type(), S(17), ImVec2(r.x + S(12), r.y + S(40)), INK_DIM, it.hints[i].c_str());
            if (!on) ImGui::EndDisabled();
            ImGui::PopID();
        }
        it.focused = true;
        // -2 cannot be mistaken for a row index, so the caller can tell a cancelled sidebar from a
        // choice.
        if (topmost && it.closing < 0 && cancelPressed()) kitAnswer(it, -2, now);
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace ov
