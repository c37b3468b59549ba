// Dear ImGui 1.86 adapter: see ov_imgui.h.
#include "overlay/ov_imgui.h"
#include <imgui_internal.h>
#include <string.h>
#include <vector>

namespace {

// Turns the overlay's queued input events into the per-frame key, mouse and navigation state that
// Dear ImGui 1.86 reads. Events are replayed in order onto held state that persists between
// frames; ovAdFeed then copies that state into the IO, so it has to run before NewFrame. An event
// that would change the same key twice in a frame waits, with everything behind it, for a later
// call. The remaining functions express a font size per call, the navigation cursor and key names
// in 1.86 terms.
constexpr int kNamed = OvKey_NamedKey_END - OvKey_NamedKey_BEGIN;  // 155
// KeysDown index of a named key; an unused slot stands in for owned keys.
constexpr int kIdleIndex = kNamed + 1;
// Named keys take slots 0 to 154, so no event can reach the idle index, 156.
static_assert(kIdleIndex < 512, "1.86 has 512 key slots");

// Held state outlives the frame because ovAdFeed rewrites the IO from it even when no event came.
bool sDown[kNamed];
float sAnalog[kNamed];
bool sMouse[5];
// Dear ImGui reads -FLT_MAX as "no pointer", so nothing is hovered before the first position
// event.
float sMouseX = -FLT_MAX, sMouseY = -FLT_MAX;
float sWheelX, sWheelY;
bool sCtrl, sShift, sAlt;
bool sOwnLR;
std::vector<OvEv> sWaiting;

int slot(ImGuiKey k) {
    // Key 0 and the modifier bits (4096 and up) fall outside the range and give -1, which must be
    // tested before indexing. OvKey_A is 546 and gives 34.
    return k >= OvKey_NamedKey_BEGIN && k < OvKey_NamedKey_END ? k - OvKey_NamedKey_BEGIN : -1;
}

// Tells 1.86 which KeysDown index holds each key it handles itself. With ownLR the horizontal
// arrows point at the idle slot, which stays false, while their real slots still follow the keys.
void mapKeys(bool ownLR) {
    ImGuiIO &io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = slot(OvKey_Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = ownLR ? kIdleIndex : slot(OvKey_LeftArrow);
    io.KeyMap[ImGuiKey_RightArrow] = ownLR ? kIdleIndex : slot(OvKey_RightArrow);
    io.KeyMap[ImGuiKey_UpArrow] = slot(OvKey_UpArrow);
    io.KeyMap[ImGuiKey_DownArrow] = slot(OvKey_DownArrow);
    io.KeyMap[ImGuiKey_PageUp] = slot(OvKey_PageUp);
    io.KeyMap[ImGuiKey_PageDown] = slot(OvKey_PageDown);
    io.KeyMap[ImGuiKey_Home] = slot(OvKey_Home);
    io.KeyMap[ImGuiKey_End] = slot(OvKey_End);
    io.KeyMap[ImGuiKey_Insert] = slot(OvKey_Insert);
    io.KeyMap[ImGuiKey_Delete] = slot(OvKey_Delete);
    io.KeyMap[ImGuiKey_Backspace] = slot(OvKey_Backspace);
    io.KeyMap[ImGuiKey_Space] = slot(OvKey_Space);
    io.KeyMap[ImGuiKey_Enter] = slot(OvKey_Enter);
    io.KeyMap[ImGuiKey_Escape] = slot(OvKey_Escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = slot(OvKey_KeypadEnter);
    io.KeyMap[ImGuiKey_A] = slot(OvKey_A);
    io.KeyMap[ImGuiKey_C] = slot(OvKey_C);
    io.KeyMap[ImGuiKey_V] = slot(OvKey_V);
    io.KeyMap[ImGuiKey_X] = slot(OvKey_X);
    io.KeyMap[ImGuiKey_Y] = slot(OvKey_Y);
    io.KeyMap[ImGuiKey_Z] = slot(OvKey_Z);
}

// Applies one event; false when it touches a key or button that already
// changed in this frame (it then waits for the next frame).
bool apply(const OvEv &e, bool *changed, bool *mouseChanged) {
    ImGuiIO &io = ImGui::GetIO();
    switch (e.kind) {
    case EV_KEY:
    case EV_PAD_BUTTON: {
        // Modifier records are tested before slot, which would give -1 and drop them. They are not
        // counted as changes, so they never hold back the queue.
        if (e.a == OvMod_Ctrl) { sCtrl = e.b != 0; return true; }
        if (e.a == OvMod_Shift) { sShift = e.b != 0; return true; }
        if (e.a == OvMod_Alt) { sAlt = e.b != 0; return true; }
        int s = slot(e.a);
        if (s < 0) return true;
        bool down = e.b != 0;
        // The refusal comes before any write, since the same event is applied again on the next
        // call. A repeat of the current state is no change and passes.
        if (sDown[s] != down && changed[s]) return false;
        if (sDown[s] != down) changed[s] = true;
        sDown[s] = down;
        sAnalog[s] = down ? 1.0f : 0.0f;
        return true;
    }
    case EV_PAD_AXIS: {
        int s = slot(e.a);
        if (s < 0) return true;
        // Any value above zero counts as held: going from 0.3 to 0.6 only updates the analog
        // value, but a return to 0 in the frame of the press has to wait.
        bool down = e.fx > 0;
        if (sDown[s] != down && changed[s]) return false;
        if (sDown[s] != down) changed[s] = true;
        sDown[s] = down;
        sAnalog[s] = e.fx > 0 ? e.fx : 0.0f;
        return true;
    }
    case EV_CHAR:
        if (e.ch) io.AddInputCharacter(e.ch);
        return true;
    case EV_MOUSE_POS:
        sMouseX = e.fx;
        sMouseY = e.fy;
        return true;
    case EV_MOUSE_BUTTON: {
        // Other button numbers are consumed without effect; returning false for them would block
        // the queue for good.
        if (e.a < 0 || e.a >= 5) return true;
        bool down = e.b != 0;
        if (sMouse[e.a] != down && mouseChanged[e.a]) return false;
        if (sMouse[e.a] != down) mouseChanged[e.a] = true;
        sMouse[e.a] = down;
        return true;
    }
    case EV_WHEEL:
        sWheelX += e.fx;
        sWheelY += e.fy;
        return true;
    case EV_FOCUS:
        io.AddFocusEvent(e.a != 0);
        return true;
    }
    return true;
}

}  // namespace

// Needs a current context, and must come before the first NewFrame, which asserts that Space is
// mapped once keyboard navigation is on.
void ovAdInit(void) {
    ImGuiIO &io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    mapKeys(false);
    ovAdClearInput(false);
}

void ovAdFeed(const OvEv *evs, int n) {
    if (n > 0) sWaiting.insert(sWaiting.end(), evs, evs + n);
    bool changed[kNamed] = {};
    bool mouseChanged[5] = {};
    // Stopping at the first refusal keeps the order. Given press A, release A, press B in one
    // call, only the first applies and two are carried; the next call applies both.
    size_t used = 0;
    while (used < sWaiting.size() && apply(sWaiting[used], changed, mouseChanged)) used++;
    sWaiting.erase(sWaiting.begin(), sWaiting.begin() + (std::ptrdiff_t)used);

    ImGuiIO &io = ImGui::GetIO();
    // Mapped again on every call because a claim on left and right lasts for one feed.
    mapKeys(sOwnLR);
    for (int i = 0; i < kNamed; i++) io.KeysDown[i] = sDown[i];
    io.KeysDown[kIdleIndex] = false;
    io.KeyCtrl = sCtrl;
    io.KeyShift = sShift;
    io.KeyAlt = sAlt;
    io.KeySuper = false;
    io.MousePos = ImVec2(sMouseX, sMouseY);
    for (int i = 0; i < 5; i++) io.MouseDown[i] = sMouse[i];
    // The totals are zeroed after the copy so that the same wheel steps are not fed twice.
    io.MouseWheel += sWheelY;
    io.MouseWheelH += sWheelX;
    sWheelX = sWheelY = 0;

    // There is no test for -1 here, so only named keys may be passed.
    auto an = [](ImGuiKey k) { return sAnalog[slot(k)]; };
    // EndFrame clears NavInputs, so a button that stays held must be written again each frame.
    float *nav = io.NavInputs;
    nav[ImGuiNavInput_Activate] = an(OvKey_GamepadFaceDown);
    nav[ImGuiNavInput_Cancel] = an(OvKey_GamepadFaceRight);
    nav[ImGuiNavInput_Input] = an(OvKey_GamepadFaceUp);
    nav[ImGuiNavInput_Menu] = an(OvKey_GamepadFaceLeft);
    nav[ImGuiNavInput_DpadUp] = an(OvKey_GamepadDpadUp);
    nav[ImGuiNavInput_DpadDown] = an(OvKey_GamepadDpadDown);
    nav[ImGuiNavInput_LStickUp] = an(OvKey_GamepadLStickUp);
    nav[ImGuiNavInput_LStickDown] = an(OvKey_GamepadLStickDown);
    // A claim silences the d-pad and stick for navigation only; sDown is untouched, so the key
    // queries still report them.
    nav[ImGuiNavInput_DpadLeft] = sOwnLR ? 0.0f : an(OvKey_GamepadDpadLeft);
    nav[ImGuiNavInput_DpadRight] = sOwnLR ? 0.0f : an(OvKey_GamepadDpadRight);
    nav[ImGuiNavInput_LStickLeft] = sOwnLR ? 0.0f : an(OvKey_GamepadLStickLeft);
    nav[ImGuiNavInput_LStickRight] = sOwnLR ? 0.0f : an(OvKey_GamepadLStickRight);
    nav[ImGuiNavInput_FocusPrev] = an(OvKey_GamepadL1);
    nav[ImGuiNavInput_FocusNext] = an(OvKey_GamepadR1);
    nav[ImGuiNavInput_TweakSlow] = an(OvKey_GamepadL1);
    nav[ImGuiNavInput_TweakFast] = an(OvKey_GamepadR1);
    // The claim is spent here; a row that wants to keep it calls ovAdOwnLeftRight again every
    // frame.
    sOwnLR = false;
}

void ovAdClearInput(bool keysOnly) {
    memset(sDown, 0, sizeof sDown);
    memset(sAnalog, 0, sizeof sAnalog);
    sCtrl = sShift = sAlt = false;
    sWaiting.clear();
    if (!keysOnly) {
        memset(sMouse, 0, sizeof sMouse);
        sMouseX = sMouseY = -FLT_MAX;
        sWheelX = sWheelY = 0;
    }
    // The IO copies are cleared as well, so a query made before the next feed finds no old key.
    // Without a context only the adapter's own state is reset.
    if (ImGui::GetCurrentContext()) {
        ImGuiIO &io = ImGui::GetIO();
        memset(io.KeysDown, 0, sizeof io.KeysDown);
        memset(io.NavInputs, 0, sizeof io.NavInputs);
        io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
        io.InputQueueCharacters.resize(0);
        if (!keysOnly) {
            memset(io.MouseDown, 0, sizeof io.MouseDown);
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            io.MouseWheel = io.MouseWheelH = 0;
        }
    }
}

int ovAdCarried(void) { return (int)sWaiting.size(); }

bool ovAdKeyDown(ImGuiKey k) {
    int s = slot(k);
    // 1.86 takes a raw KeysDown index here, so the slot is passed and not the overlay's key
    // number.
    return s >= 0 && ImGui::GetCurrentContext() && ImGui::IsKeyDown(s);
}

bool ovAdKeyPressed(ImGuiKey k, bool repeat) {
    int s = slot(k);
    return s >= 0 && ImGui::GetCurrentContext() && ImGui::IsKeyPressed(s, repeat);
}

// Extra modifiers do not fail the test: asking for Ctrl is also true while Ctrl and Shift are
// held. A mask of 0 gives true.
bool ovAdModDown(int mods) {
    const ImGuiIO &io = ImGui::GetIO();
    if ((mods & OvMod_Ctrl) && !io.KeyCtrl) return false;
    if ((mods & OvMod_Shift) && !io.KeyShift) return false;
    if ((mods & OvMod_Alt) && !io.KeyAlt) return false;
    return true;
}

// 1.86 scales a window's text by FontWindowScale; the stack restores it.
static ImVector<float> sScaleStack;

void ovAdPushFont(ImFont *font, float size) {
    ImGuiWindow *w = ImGui::GetCurrentWindow();
    sScaleStack.push_back(w->FontWindowScale);
    // Pushed before the size is worked out, so that for a null font GetFont returns the default
    // font just pushed.
    ImGui::PushFont(font);
    // 1.86 draws the font at its size times the global font scale (the
    // theme's base size, which already follows the overlay scale) times the
    // window's: that product must come out at `size`, or every scale but
    // 1.0 counts twice.
    float base = (font ? font->FontSize : ImGui::GetFont()->FontSize) * ImGui::GetIO().FontGlobalScale;
    // A 20-pixel font at a global scale of 1.5 has a base of 30, so a size of 24 sets the window
    // scale to 0.8.
    if (base > 0 && size > 0) ImGui::SetWindowFontScale(size / base);
}

void ovAdPopFont(void) {
    ImGui::PopFont();
    if (!sScaleStack.empty()) {
        // Acts on the current window, so a push and its pop belong in the same window.
        ImGui::SetWindowFontScale(sScaleStack.back());
        sScaleStack.pop_back();
    }
}

void ovAdShowNavCursor(void) {
    ImGuiContext &g = *ImGui::GetCurrentContext();
    g.NavDisableHighlight = false;
    // Keeps a resting mouse from taking the hover back until it moves.
    g.NavDisableMouseHover = true;
}

bool ovAdNavCursorVisible(void) {
    return !ImGui::GetCurrentContext()->NavDisableHighlight;
}

int ovAdColNavCursor(void) { return ImGuiCol_NavHighlight; }

void ovAdOwnLeftRight(void) { sOwnLR = true; }

const char *ovAdKeyName(ImGuiKey k) {
    // The order must follow OvKey_ entry by entry; the assert below checks only the count.
    static const char *const kNames[] = {
        "Tab", "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "PageUp", "PageDown", "Home", "End",
        "Insert", "Delete", "Backspace", "Space", "Enter", "Escape", "LeftCtrl", "LeftShift", "LeftAlt",
        "LeftSuper", "RightCtrl", "RightShift", "RightAlt", "RightSuper", "Menu",
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
        "T", "U", "V", "W", "X", "Y", "Z",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
        "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
        "'", ",", "-", ".", "/", ";", "=", "[", "\\", "]", "`",
        "CapsLock", "ScrollLock", "NumLock", "PrintScreen", "Pause",
        "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8",
        "Keypad9", "KeypadDecimal", "KeypadDivide", "KeypadMultiply", "KeypadSubtract", "KeypadAdd",
        "KeypadEnter", "KeypadEqual", "AppBack", "AppForward", "Oem102",
        "GamepadStart", "GamepadBack", "GamepadFaceLeft", "GamepadFaceRight", "GamepadFaceUp",
        "GamepadFaceDown", "GamepadDpadLeft", "GamepadDpadRight", "GamepadDpadUp", "GamepadDpadDown",
        "GamepadL1", "GamepadR1", "GamepadL2", "GamepadR2", "GamepadL3", "GamepadR3",
        "GamepadLStickLeft", "GamepadLStickRight", "GamepadLStickUp", "GamepadLStickDown",
        "GamepadRStickLeft", "GamepadRStickRight", "GamepadRStickUp", "GamepadRStickDown",
        "MouseLeft", "MouseRight", "MouseMiddle", "MouseX1", "MouseX2", "MouseWheelX", "MouseWheelY",
        "ModCtrl", "ModShift", "ModAlt", "ModSuper"};
    static_assert(sizeof kNames / sizeof kNames[0] == kNamed, "one name per named key");
    int s = slot(k);
    return s >= 0 ? kNames[s] : "";
}
