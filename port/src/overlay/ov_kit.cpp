// The widget kit's lists, answers and per-frame procedure, the key prompt and
// the tab strip. Raising, dismiss and result run on any thread under gLock;
// gLive and its items belong to the thread that builds the ImGui frame.
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_theme.h"
#include <SDL_atomic.h>
#include <SDL_mutex.h>
#include <algorithm>
#include <deque>

namespace ov {
namespace {

SDL_mutex *lock() {
    static SDL_mutex *m = SDL_CreateMutex();  // made once, by whichever thread comes first
    return m;
}
struct Guard {
    Guard() { SDL_LockMutex(lock()); }
    ~Guard() { SDL_UnlockMutex(lock()); }
};

struct Answer {
    int id, value;
};

std::vector<Item> gPending;
std::vector<int> gDismissed;
std::deque<Answer> gAnswers;
int gNextId = 1;
SDL_atomic_t gWants;
SDL_atomic_t gVisible;
std::vector<Item> gLive;

std::string own(const char *s) { return s ? s : ""; }

void pushAnswer(int id, int value) {
    gAnswers.push_back({id, value});
    while ((int)gAnswers.size() > KIT_MAX_ANSWERS) gAnswers.pop_front();
}

int enqueue(Item &&it) {
    Guard g;
    it.id = gNextId++;
    int id = it.id;
    if (it.kind != K_TOAST) SDL_AtomicAdd(&gWants, 1);
    SDL_AtomicSet(&gVisible, 1);
    gPending.push_back(std::move(it));
    return id;
}

float ease(float t) {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    float k = 1 - t;
    return 1 - k * k * k;
}

}  // namespace

int toast(const ToastDesc &d) {
    Item it;
    it.kind = K_TOAST;
    it.title = own(d.title);
    it.text = own(d.text);
    it.holdLabel = own(d.holdLabel);
    it.toast = d;
    it.toast.title = it.toast.text = it.toast.holdLabel = nullptr;
    it.toast.shortcutPadCount = std::clamp(d.shortcutPadCount, 0, KIT_MAX_SHORTCUT);
    if (d.holdSeconds > 0 && d.holdSeconds + 2 > d.seconds) it.toast.seconds = d.holdSeconds + 8;
    return enqueue(std::move(it));
}

int popup(const PopupDesc &d) {
    Item it;
    it.kind = K_POPUP;
    it.title = own(d.title);
    it.text = own(d.text);
    it.popup = d;
    it.popup.title = it.popup.text = nullptr;
    int n = std::clamp(d.buttonCount, 0, KIT_MAX_BUTTONS);
    for (int i = 0; i < n; i++) {
        it.labels.push_back(own(d.buttons[i].label));
        it.primary.push_back(d.buttons[i].primary);
        it.popup.buttons[i].label = nullptr;
    }
    it.popup.buttonCount = n;
    return enqueue(std::move(it));
}

int sidebar(const SidebarDesc &d) {
    Item it;
    it.kind = K_SIDEBAR;
    it.title = own(d.title);
    it.side = d;
    it.side.title = nullptr;
    int n = std::clamp(d.itemCount, 0, KIT_MAX_ROWS);
    for (int i = 0; i < n; i++) {
        it.labels.push_back(own(d.items[i].label));
        it.hints.push_back(own(d.items[i].hint));
        it.enabled.push_back(d.items[i].enabled);
        it.side.items[i].label = it.side.items[i].hint = nullptr;
    }
    it.side.itemCount = n;
    return enqueue(std::move(it));
}

void dismiss(int id) {
    Guard g;
    gDismissed.push_back(id);
}

int result(int id) {
    Guard g;
    for (auto it = gAnswers.begin(); it != gAnswers.end(); ++it) {
        if (it->id == id) {
            int v = it->value;
            gAnswers.erase(it);
            return v;
        }
    }
    return -1;
}

void kitTestClear() {
    Guard g;
    gPending.clear();
    gDismissed.clear();
    gAnswers.clear();
    gLive.clear();
    SDL_AtomicSet(&gWants, 0);
    SDL_AtomicSet(&gVisible, 0);
}

bool capturing() { return SDL_AtomicGet(&gWants) > 0; }
bool anyVisible() { return SDL_AtomicGet(&gVisible) != 0; }

void kitAnswer(Item &it, int value, double now) {
    if (it.closing >= 0) return;  // a layer answers at most once
    it.answer = value;
    it.closing = now;
    Guard g;
    pushAnswer(it.id, value);
}

float kitPresence(const Item &it, double now) {
    if (it.closing < 0) return ease((float)((now - it.born) / 0.22));
    return 1 - ease((float)((now - it.closing) / 0.18));
}

void drawLayers(bool) {
    double now = ImGui::GetTime();
    {
        Guard g;
        for (Item &it : gPending) {
            it.born = now;
            gLive.push_back(std::move(it));
        }
        gPending.clear();
        for (int id : gDismissed) {
            for (Item &it : gLive) {
                if (it.id == id && it.closing < 0) {
                    it.closing = now;
                    it.answer = -2;
                    pushAnswer(id, -2);
                }
            }
        }
        gDismissed.clear();
    }
    int top = -1;
    for (int i = (int)gLive.size() - 1; i >= 0; i--) {
        if (gLive[i].kind != K_TOAST && gLive[i].closing < 0) {
            top = i;
            break;
        }
    }
    for (int i = 0; i < (int)gLive.size(); i++)
        if (gLive[i].kind == K_SIDEBAR) drawSidebar(gLive[i], i == top, now);
    for (int i = 0; i < (int)gLive.size(); i++)
        if (gLive[i].kind == K_POPUP) drawPopup(gLive[i], i == top, now);
    drawToasts(gLive, now);

    int modal = 0;
    for (size_t i = 0; i < gLive.size();) {
        if (gLive[i].closing >= 0 && now - gLive[i].closing > 0.2) {
            gLive.erase(gLive.begin() + (std::ptrdiff_t)i);
            continue;
        }
        if (gLive[i].kind != K_TOAST && gLive[i].closing < 0) modal++;
        i++;
    }
    Guard g;
    for (const Item &it : gPending)
        if (it.kind != K_TOAST) modal++;
    SDL_AtomicSet(&gWants, modal);
    SDL_AtomicSet(&gVisible, gLive.empty() && gPending.empty() ? 0 : 1);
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
    st.fill = fill ? fill : INK;
    st.ink = ink ? ink : PAPER_LT;
    float gw = buttonGlyphWidth(fam, g, h, st);
    drawButtonGlyph(dl, fam, g, ImVec2(pos.x + gw / 2, pos.y + h / 2), h, st);
    if (!label || !label[0]) return gw;
    ImFont *f = fontUi ? fontUi : ImGui::GetFont();
    float fs = h * 0.72f;
    ImVec2 ts = f->CalcTextSizeA(fs, FLT_MAX, 0, label);
    if (dl) dl->AddText(f, fs, ImVec2(pos.x + gw + 8, pos.y + (h - ts.y) / 2), text ? text : INK, label);
    return gw + 8 + ts.x;
}

bool tabStrip(const char *const *labels, int count, int *current, float width) {
    int entry = *current;
    const float H = S(52);
    ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList *dl = ImGui::GetWindowDrawList();
    float left = o.x, tw = width;
    if (count > 1) {
        bool free = !ImGui::IsAnyItemActive() && !capturing() &&
                    !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
        if (free) {
            bool tab = ovAdKeyPressed(OvKey_Tab, false);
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
        tw = (right - left) / count;
    }
    ImFont *f = fontUi ? fontUi : ImGui::GetFont();
    for (int i = 0; i < count; i++) {
        ImGui::PushID(i);
        ImVec2 a(left + i * tw, o.y);
        bool selected = i == *current;
        ImGui::SetCursorScreenPos(a);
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
    dl->AddLine(ImVec2(o.x, o.y + H), ImVec2(o.x + width, o.y + H), (INK & ~IM_COL32_A_MASK) | (63u << IM_COL32_A_SHIFT), 1);
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + H + S(14)));
    ImGui::Dummy(ImVec2(width, 0));
    return *current != entry;
}

}  // namespace ov
