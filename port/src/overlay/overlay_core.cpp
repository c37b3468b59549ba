// The overlay core: event hook (main thread), input gate and queries, render
// hook (GL thread) and the entry points the rest of the program uses.
#include "overlay/overlay_internal.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"
#include "overlay/ov_utf8.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_overlay.h"
#include <SDL.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// --- Module state -----------------------------------------------------------------------
SDL_atomic_t gOpen;
// Minus one means no tab was asked for. The render side swaps it back to -1 when it hands the
// value to ovUiOpened, so a request is used once.
SDL_atomic_t gWantTab = {-1};
SDL_atomic_t gWantPage = {-1};
// One flag per key, set by the event hook and read through ov::held. The entries are atomic
// because the two sides may run on different threads.
SDL_atomic_t gHeld[OvKey_NamedKey_END];
// Right stick height in thousandths, -1000 to 1000, kept outside the event queue because scrolling
// needs the stick's present position and not its history. Full deflection of 32767 divided by
// 32.767 gives 1000.
SDL_atomic_t gRightY;
bool gPadBack, gPadStart, gPadL3, gPadR3;
// The d-pad and the left stick press the same four keys, so each source keeps its own state,
// indexed up, down, left, right as in kDpadKeys. A key is released when both sources have let go.
bool gDpadDir[4], gStickDir[4];
const ImGuiKey kDpadKeys[4] = {OvKey_GamepadDpadUp, OvKey_GamepadDpadDown, OvKey_GamepadDpadLeft,
                               OvKey_GamepadDpadRight};
bool sKbUsed;
// True while text input was switched on by the overlay itself. If it was already active when the
// overlay began to take input, this stays false and the overlay does not stop it later.
bool gTextOn;
bool gImInit;
float gScale;
char gBanner[128];
SDL_SpinLock gBannerLock;
// Set while the overlay takes input and kept until a query finds nothing held;
// portOverlayBlocksInput is its reader.
bool gGate;

// Pad family from the environment: -1 not read yet, -2 none, else the family.
int sPadFixed = -1;

// Render-side memory.
struct RenderMemory {
    // Values of the previous frame, kept so that portOverlayRender can act on the change rather
    // than on the state.
    bool captured, wasOpen, bindCapture;
    unsigned long long lastCounter;
    bool haveCounter;
    // Seconds the right stick has stayed outside its dead zone; the scroll speed grows with it.
    float rsHold;
    int navStep;
    int navKey;
    bool navDone;
    unsigned navLastId;
    void *navLastWindow;
    int navLastDown;
    bool navLogged;
    int openedTab = -2, openedPage = -2;  // last handed to ovUiOpened (tests)
} R;

// --- Platform seams ----------------------------------------------------------------------
int sdlTextActive() { return SDL_IsTextInputActive(); }
void sdlTextStart() { SDL_StartTextInput(); }
void sdlTextStop() { SDL_StopTextInput(); }
int sdlTypeOfInstance(int id) {
    SDL_GameController *c = SDL_GameControllerFromInstanceID(id);
    // An instance that is no longer open gives a null controller, reported as type 0, SDL's
    // unknown type.
    return c ? (int)SDL_GameControllerGetType(c) : 0;
}
int sdlTypeOfIndex(int i) { return (int)SDL_GameControllerTypeForIndex(i); }
int sdlLabelsHint() { return SDL_GetHintBoolean("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", SDL_TRUE); }
void sdlWindowSize(SDL_Window *w, int *ww, int *wh, int *dw, int *dh) {
    *ww = *wh = *dw = *dh = 0;
    // With no window the four sizes stay 0, and portOverlayRender then leaves before it divides by
    // them.
    if (!w) return;
    SDL_GetWindowSize(w, ww, wh);
    SDL_GL_GetDrawableSize(w, dw, dh);
}
unsigned long long sdlCounter() { return SDL_GetPerformanceCounter(); }
unsigned long long sdlFrequency() { return SDL_GetPerformanceFrequency(); }
OvPlatform sPlatform = {sdlTextActive, sdlTextStart, sdlTextStop, sdlTypeOfInstance, sdlTypeOfIndex,
                        sdlLabelsHint, sdlWindowSize, sdlCounter, sdlFrequency};

// The GL side: the OpenGL 3 backend, drawn into framebuffer 0 and the
// caller's draw framebuffer put back afterwards.
typedef void (*GetIntegervFn)(unsigned, int *);
typedef void (*BindFramebufferFn)(unsigned, unsigned);
GetIntegervFn sGetIntegerv;
BindFramebufferFn sBindFramebuffer;
constexpr unsigned kDrawFramebuffer = 0x8CA9, kDrawFramebufferBinding = 0x8CA6;
void glInit() {
    ImGui_ImplOpenGL3_Init(nullptr);
    // Both pointers are looked up through SDL and may be null, which is why glRender tests them
    // before each call.
    sGetIntegerv = (GetIntegervFn)SDL_GL_GetProcAddress("glGetIntegerv");
    sBindFramebuffer = (BindFramebufferFn)SDL_GL_GetProcAddress("glBindFramebuffer");
}
void glNewFrame() { ImGui_ImplOpenGL3_NewFrame(); }
void glRender(ImDrawData *dd) {
    int prev = 0;
    if (sGetIntegerv) sGetIntegerv(kDrawFramebufferBinding, &prev);
    // When framebuffer 0 is already bound, prev is 0 and both binds are skipped. Otherwise the
    // overlay goes to the window and the caller's framebuffer comes back afterwards, so rendering
    // that follows still lands where the caller expects.
    if (prev != 0 && sBindFramebuffer) sBindFramebuffer(kDrawFramebuffer, 0);
    ImGui_ImplOpenGL3_RenderDrawData(dd);
    if (prev != 0 && sBindFramebuffer) sBindFramebuffer(kDrawFramebuffer, (unsigned)prev);
}
OvRenderer sRenderer = {glInit, glNewFrame, glRender};

// --- Queue ---------------------------------------------------------------------------------
void push(OvEvKind kind, int a, int b, float fx = 0, float fy = 0, unsigned ch = 0) {
    ovQueuePush(OvEv{kind, a, b, fx, fy, ch});
}
void clearQueue() { ovQueueClear(); }

// --- Key tables -----------------------------------------------------------------------------
ImGuiKey keyFromSdl(SDL_Keycode k) {
    // The three range tests rely on letters, digits and F1 to F12 being consecutive in both enums.
    // For example SDLK_c is SDLK_a + 2 and so becomes OvKey_A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return OvKey_A + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return OvKey_0 + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return OvKey_F1 + (k - SDLK_F1);
    switch (k) {
    case SDLK_TAB: return OvKey_Tab;
    case SDLK_LEFT: return OvKey_LeftArrow;
    case SDLK_RIGHT: return OvKey_RightArrow;
    case SDLK_UP: return OvKey_UpArrow;
    case SDLK_DOWN: return OvKey_DownArrow;
    case SDLK_PAGEUP: return OvKey_PageUp;
    case SDLK_PAGEDOWN: return OvKey_PageDown;
    case SDLK_HOME: return OvKey_Home;
    case SDLK_END: return OvKey_End;
    case SDLK_INSERT: return OvKey_Insert;
    case SDLK_DELETE: return OvKey_Delete;
    case SDLK_BACKSPACE: return OvKey_Backspace;
    case SDLK_SPACE: return OvKey_Space;
    case SDLK_RETURN: return OvKey_Enter;
    case SDLK_ESCAPE: return OvKey_Escape;
    case SDLK_LCTRL: return OvKey_LeftCtrl;
    case SDLK_RCTRL: return OvKey_RightCtrl;
    case SDLK_LSHIFT: return OvKey_LeftShift;
    case SDLK_RSHIFT: return OvKey_RightShift;
    case SDLK_LALT: return OvKey_LeftAlt;
    case SDLK_RALT: return OvKey_RightAlt;
    case SDLK_KP_ENTER: return OvKey_KeypadEnter;
    default: return OvKey_None;
    }
}

ImGuiKey padKey(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return OvKey_GamepadFaceDown;
    case SDL_CONTROLLER_BUTTON_B: return OvKey_GamepadFaceRight;
    case SDL_CONTROLLER_BUTTON_X: return OvKey_GamepadFaceLeft;
    case SDL_CONTROLLER_BUTTON_Y: return OvKey_GamepadFaceUp;
    case SDL_CONTROLLER_BUTTON_BACK: return OvKey_GamepadBack;
    case SDL_CONTROLLER_BUTTON_START: return OvKey_GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return OvKey_GamepadL3;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return OvKey_GamepadR3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return OvKey_GamepadL1;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return OvKey_GamepadR1;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return OvKey_GamepadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return OvKey_GamepadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return OvKey_GamepadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return OvKey_GamepadDpadRight;
    default: return OvKey_None;  // GUIDE included
    }
}

// The overlay takes input when the dossier is open, when a layer captures it, or while chat is
// being typed. The event hook and both game-side queries share this test, so they agree on who
// owns the input.
bool takesInput() { return SDL_AtomicGet(&gOpen) || ov::capturing() || ov::chatTyping(); }

void setOpen(bool open) {
    // The atomic swap returns the old value, so the log gets a line on a real change and none when
    // the state is set again.
    int was = SDL_AtomicSet(&gOpen, open ? 1 : 0);
    if (was != (open ? 1 : 0)) portConLogf("qv: overlay: %s\n", open ? "open" : "closed");
}

// --- Event hook steps ----------------------------------------------------------------------
void setHeld(const SDL_Event &e) {
    ImGuiKey k = OvKey_None;
    bool down = false;
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        k = keyFromSdl(e.key.keysym.sym);
        down = e.type == SDL_KEYDOWN;
    } else if ((e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) && e.cbutton.button <= 14) {
        k = padKey(e.cbutton.button);
        down = e.type == SDL_CONTROLLERBUTTONDOWN;
    }
    // OvKey_None is 0 and falls outside the range, so keys without a mapping are dropped here. The
    // upper bound keeps the index inside gHeld.
    if (k >= 1 && k <= 666) SDL_AtomicSet(&gHeld[k], down ? 1 : 0);
}

ov::FaceLayout layoutFor(ov::PadFamily f, bool labels) {
    bool east = f == ov::PadFamily::OsselPro || f == ov::PadFamily::QuiboLeft || f == ov::PadFamily::QuiboRight ||
                f == ov::PadFamily::QuiboPair;
    // The east button accepts on these four families when SDL reports buttons by their labels.
    // With labels off, or on another family, the south button accepts.
    return east && labels ? ov::FaceLayout::EastAccepts : ov::FaceLayout::SouthAccepts;
}

void noteDevice(const SDL_Event &e) {
    // The variable is read at the first event and then remembered. Setting -2 before the lookup
    // means an absent or unmatched value is not looked up again.
    if (sPadFixed == -1) {
        sPadFixed = -2;
        const char *v = portEnvGet("QV_OVERLAY_PAD");
        if (v && v[0]) {
            size_t n = strlen(v);
            for (int f = 0; f < (int)ov::PadFamily::Count; f++) {
                const char *name = ov::padFamilyName((ov::PadFamily)f);
                // The value may be a shortened family name in either case: it has to be a prefix
                // of the name, and the first family in enum order that fits wins.
                if (strlen(name) >= n && strncasecmp(name, v, n) == 0) {
                    sPadFixed = f;
                    ov::setPadDevice((ov::PadFamily)f, layoutFor((ov::PadFamily)f, true));
                    break;
                }
            }
        }
    }
    // A family fixed by the environment stays, whatever device the player touches.
    if (sPadFixed >= 0) return;
    auto pick = [](int sdlType) {
        ov::PadFamily f = ov::padFamilyFromSdl2Type(sdlType);
        ov::setPadDevice(f, layoutFor(f, sPlatform.buttonLabelsHint() != 0));
    };
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
        // Once keyboard or mouse has been used, plugging in a pad no longer changes the shown
        // device; a button press or a firm stick movement still does.
        sKbUsed = true;
        ov::setPadDevice(ov::PadFamily::Keyboard, ov::FaceLayout::SouthAccepts);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        pick(sPlatform.controllerTypeOfInstance(e.cbutton.which));
        break;
    case SDL_CONTROLLERAXISMOTION:
        // The axis must pass about 49 percent of its range, so a drifting stick does not take the
        // prompts away from the keyboard.
        if (e.caxis.value < -15999 || e.caxis.value > 15999) pick(sPlatform.controllerTypeOfInstance(e.caxis.which));
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For this event SDL passes a device index, not an instance id, hence the other lookup.
        if (!sKbUsed) pick(sPlatform.controllerTypeOfIndex(e.cdevice.which));
        break;
    default: break;
    }
}

// Updates the chord booleans; true when this button event asks to toggle.
bool chordToggle(const SDL_Event &e) {
    if (e.type != SDL_CONTROLLERBUTTONDOWN && e.type != SDL_CONTROLLERBUTTONUP) return false;
    bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    int b = e.cbutton.button;
    switch (b) {
    // Releases have to be recorded too: a stale true would let the second button of the chord
    // toggle the overlay alone.
    case SDL_CONTROLLER_BUTTON_BACK: gPadBack = down; break;
    case SDL_CONTROLLER_BUTTON_START: gPadStart = down; break;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: gPadL3 = down; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: gPadR3 = down; break;
    default: break;
    }
    if (!down) return false;
    // The guide button toggles in every chord mode, before the mode is even asked for.
    if (b == SDL_CONTROLLER_BUTTON_GUIDE) return true;
    int mode = portInputOverlayPadChord();
    // Either order works, because the test runs on the later press: with Start already down,
    // pressing Back returns true, and the reverse. A mode other than 0 and 1 leaves no chord.
    if (mode == 0)
        return (b == SDL_CONTROLLER_BUTTON_BACK && gPadStart) || (b == SDL_CONTROLLER_BUTTON_START && gPadBack);
    if (mode == 1)
        return (b == SDL_CONTROLLER_BUTTON_LEFTSTICK && gPadR3) || (b == SDL_CONTROLLER_BUTTON_RIGHTSTICK && gPadL3);
    return false;
}

void focusEvent(const SDL_Event &e) {
    bool gained = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    push(EV_FOCUS, gained ? 1 : 0, 0);
    // Key releases that happen while another window has the focus do not arrive here, so the held
    // flags are cleared now or they would stay set.
    if (!gained)
        for (auto &h : gHeld) SDL_AtomicSet(&h, 0);
}

bool isFocusEvent(const SDL_Event &e) {
    return e.type == SDL_WINDOWEVENT &&
           (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}

void pushText(const char *s) {
    const unsigned char *p = (const unsigned char *)s;
    while (*p) push(EV_CHAR, 0, 0, 0, 0, ovUtf8Next(p));
}

void stickAxis(float v, int negDir, int posDir, ImGuiKey negKey, ImGuiKey posKey) {
    // Both directions are sent on each movement, so swinging across the centre also zeroes the
    // opposite side. At v = -0.6 negKey gets 0.6 and posKey gets 0; within 0.35 of the centre both
    // get 0.
    push(EV_PAD_AXIS, negKey, 0, v < -0.35f ? -v : 0.0f);
    push(EV_PAD_AXIS, posKey, 0, v > 0.35f ? v : 0.0f);
    // The stick doubles as a d-pad, with hysteresis.
    bool neg = gStickDir[negDir] ? v < -0.33f : v < -0.5f;
    // A direction starts past 0.5 and ends at 0.33. A stick resting at 0.4 therefore keeps a
    // direction it already had but does not start one, which stops flicker around a single
    // threshold.
    bool pos = gStickDir[posDir] ? v > 0.33f : v > 0.5f;
    if (neg != gStickDir[negDir]) {
        gStickDir[negDir] = neg;
        // Letting the stick go must not release the key while the d-pad still holds the same
        // direction, so the two states are combined. The d-pad branch in dispatch does the same
        // the other way round.
        push(EV_PAD_BUTTON, kDpadKeys[negDir], neg || gDpadDir[negDir]);
    }
    if (pos != gStickDir[posDir]) {
        gStickDir[posDir] = pos;
        push(EV_PAD_BUTTON, kDpadKeys[posDir], pos || gDpadDir[posDir]);
    }
}

int dispatch(const SDL_Event &e, bool handled) {
    // A return of 1 tells the caller that the event is used up, as for keyboard, text and mouse.
    // Pad and window events return 0 even when they were queued; the game side is held back from
    // pad input by portOverlayBlocksInput.
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (isFocusEvent(e)) focusEvent(e);
        return 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // F1 belongs to the toggle, so neither its press nor its release is queued for Dear ImGui.
        if (e.key.keysym.sym == SDLK_F1) return 1;
        bool down = e.type == SDL_KEYDOWN;
        Uint16 m = e.key.keysym.mod;
        // Modifiers go in before the key itself, so a shortcut such as Ctrl+C finds Ctrl already
        // down when the letter is handled.
        push(EV_KEY, OvMod_Ctrl, (m & KMOD_CTRL) ? 1 : 0);
        push(EV_KEY, OvMod_Shift, (m & KMOD_SHIFT) ? 1 : 0);
        push(EV_KEY, OvMod_Alt, (m & KMOD_ALT) ? 1 : 0);
        ImGuiKey k = keyFromSdl(e.key.keysym.sym);
        if (k != OvKey_None) push(EV_KEY, k, down);
        return 1;
    }
    case SDL_TEXTINPUT:
        pushText(e.text.text);
        return 1;
    case SDL_MOUSEMOTION:
        push(EV_MOUSE_POS, 0, 0, (float)e.motion.x, (float)e.motion.y);
        return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the buttons left 1, middle 2, right 3, while Dear ImGui uses left 0, right
        // 1, middle 2. Side buttons give -1: they are used up but not queued.
        int b = e.button.button == 1 ? 0 : e.button.button == 2 ? 2 : e.button.button == 3 ? 1 : -1;
        if (b >= 0) {
            // The position goes first so that the click lands where the button event happened,
            // even if no motion event came before it.
            push(EV_MOUSE_POS, 0, 0, (float)e.button.x, (float)e.button.y);
            push(EV_MOUSE_BUTTON, b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        return 1;
    }
    case SDL_MOUSEWHEEL:
        push(EV_WHEEL, 0, 0, (float)e.wheel.x, (float)e.wheel.y);
        return 1;
    case SDL_CONTROLLERAXISMOTION: {
        float v = e.caxis.value / 32767.0f;
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: stickAxis(v, 2, 3, OvKey_GamepadLStickLeft, OvKey_GamepadLStickRight); break;
        case SDL_CONTROLLER_AXIS_LEFTY: stickAxis(v, 0, 1, OvKey_GamepadLStickUp, OvKey_GamepadLStickDown); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: push(EV_PAD_AXIS, OvKey_GamepadL2, 0, v > 0.5f ? v : 0.0f); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: push(EV_PAD_AXIS, OvKey_GamepadR2, 0, v > 0.5f ? v : 0.0f); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: SDL_AtomicSet(&gRightY, (int)(e.caxis.value / 32.767f)); break;
        default: break;
        }
        return 0;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int b = e.cbutton.button;
        // A button that has just toggled the overlay is not also queued as a menu press.
        if (handled || b == SDL_CONTROLLER_BUTTON_GUIDE) return 0;
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        int dir = b == SDL_CONTROLLER_BUTTON_DPAD_UP ? 0 : b == SDL_CONTROLLER_BUTTON_DPAD_DOWN ? 1
                : b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? 2 : b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 3 : -1;
        if (dir >= 0) {
            gDpadDir[dir] = down;
            push(EV_PAD_BUTTON, kDpadKeys[dir], down || gStickDir[dir]);
        } else {
            ImGuiKey k = padKey(b);
            if (k != OvKey_None) push(EV_PAD_BUTTON, k, down);
        }
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

// --- Event hook -----------------------------------------------------------------------------
int portOverlayOnEvent(const union SDL_Event *ev) {
    if (!ev) return 0;
    const SDL_Event &e = *ev;
    // Taken before the toggle code can change gOpen, so one event cannot both open the overlay and
    // be treated as if it had found it open.
    bool openAtEntry = SDL_AtomicGet(&gOpen) != 0;
    setHeld(e);
    noteDevice(e);

    bool isKey = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    bool isPadButton = e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP;
    bool skipToggle = false;
    if (openAtEntry && portBindCaptureActive()) {
        // The settings page waits for a key or button to bind.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) {
            // The cancel travels through the command queue because the binding itself is handled
            // on the game thread. A repeated Escape from a held key sends nothing more.
            OvCmd c = {OV_CMD_BIND_CANCEL, 0, ""};
            ovBridgePush(&c);
        }
        // Keyboard and mouse input is swallowed here so that a key meant for binding cannot also
        // work the menu behind it.
        if (isKey || e.type == SDL_TEXTINPUT || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
            e.type == SDL_MOUSEWHEEL)
            return 1;
        // The press is left to the binding code, but the chord booleans still follow it. Without
        // this, a Start released during the capture would count as held afterwards, and Back alone
        // would toggle.
        if (isPadButton) {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_BACK: gPadBack = down; break;
            case SDL_CONTROLLER_BUTTON_START: gPadStart = down; break;
            case SDL_CONTROLLER_BUTTON_LEFTSTICK: gPadL3 = down; break;
            case SDL_CONTROLLER_BUTTON_RIGHTSTICK: gPadR3 = down; break;
            default: break;
            }
            return 0;
        }
        if (e.type == SDL_CONTROLLERAXISMOTION) return 0;
        // What is left, such as mouse motion or window events, goes on to dispatch but may not
        // toggle.
        skipToggle = true;
    }

    bool handled = false;
    if (!skipToggle) {
        // The repeat test keeps a held F1 from opening and closing the overlay in turn. The short
        // circuit skips chordToggle just for a key press, which carries no button state to record.
        bool toggle = (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) || chordToggle(e);
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_t && !e.key.repeat && !openAtEntry &&
            !SDL_AtomicGet(&gOpen) && !ov::capturing() && !ov::chatTyping() &&
            // Text input the overlay started for its own box is over once
            // it takes no input (it stops at this event, below).
            (gTextOn || !sPlatform.textInputActive())) {
            // T opens the chat in a lobby and nowhere else. Outside one, the event carries on
            // below like any other key.
            OvSnapshot s;
            ovBridgeGet(&s);
            if (s.inLobby) {
                ov::chatOpen();
                return 1;
            }
        }
        if (toggle) {
            handled = true;
            // While a layer captures input the toggle is still consumed, but the overlay neither
            // opens nor closes behind that layer.
            if (!ov::capturing()) {
                if (!openAtEntry) {
                    // Both wishes are cleared before the overlay is marked open, so the render
                    // thread cannot pick up a tab or page from an earlier request.
                    SDL_AtomicSet(&gWantPage, -1);
                    SDL_AtomicSet(&gWantTab, -1);
                    setOpen(true);
                } else {
                    setOpen(false);
                }
            }
            // A pad button continues instead, with handled set, so dispatch can keep it out of the
            // menu.
            if (isKey) return 1;
        }
    }

    if (takesInput()) {
        // Checked at each event while the overlay owns the input, so text input is started again
        // if something else stopped it in between.
        if (!sPlatform.textInputActive()) {
            sPlatform.startTextInput();
            gTextOn = true;
        }
        return dispatch(e, handled);
    }
    if (gTextOn) {
        gTextOn = false;
        // The console or another text field may have come to rely on text input meanwhile; it is
        // stopped when neither needs it.
        if (!portConIsOpen() && !portTextInputActive()) sPlatform.stopTextInput();
    }
    if (isFocusEvent(e)) focusEvent(e);
    // The stick is not followed while the overlay is shut. Zeroing it here keeps an old deflection
    // from scrolling the page as soon as it opens.
    if (e.type == SDL_CONTROLLERAXISMOTION && e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) SDL_AtomicSet(&gRightY, 0);
    // Covers the release of F1 after closing, and its repeats, so neither reaches the game.
    if (isKey && e.key.keysym.sym == SDLK_F1) return 1;
    return 0;
}

// --- Game-side queries -----------------------------------------------------------------------
bool portOverlayCapturesInput(void) { return takesInput(); }

bool portOverlayBlocksInput(bool anyHeld) {
    if (takesInput()) {
        // Say B closes the overlay: the next calls still return true while B is held, the first
        // call with nothing held lowers the gate, and later presses reach the game.
        gGate = true;
        return true;
    }
    // The button that closed the overlay never reaches the game.
    if (gGate && anyHeld) return true;
    gGate = false;
    return false;
}

int portOverlayIsOpen(void) { return SDL_AtomicGet(&gOpen); }

void portOverlayOpen(int tab, int page) {
    // Page and tab are stored before the overlay is marked open, since the render thread may act
    // on gOpen at once.
    SDL_AtomicSet(&gWantPage, page);
    SDL_AtomicSet(&gWantTab, tab);
    setOpen(true);
}

void portOverlayClose(void) { setOpen(false); }

int portOverlayToast(const char *title, const char *text, int corner, float seconds) {
    ov::ToastDesc d;
    d.title = title;
    d.text = text ? text : "";
    // A corner outside 0 to 5 becomes 0, and a duration that is not positive becomes the default.
    d.corner = (ov::Corner)(corner >= 0 && corner <= 5 ? corner : 0);
    d.seconds = seconds > 0 ? seconds : 4;
    return ov::toast(d);
}

int portOverlayOpenHint(int corner, float seconds) {
    ov::ToastDesc d;
    d.title = "KELDAROTH MP";
    d.text = "opens the overlay";
    d.corner = (ov::Corner)(corner >= 0 && corner <= 5 ? corner : 0);
    d.seconds = seconds > 0 ? seconds : 7;
    d.shortcutKey = OvKey_F1;
    // The same mode that chordToggle obeys picks the pictured buttons, so the hint shows a chord
    // that works. With another mode just F1 is shown.
    int mode = portInputOverlayPadChord();
    if (mode == 1) {
        d.shortcutPad[0] = OvKey_GamepadL3;
        d.shortcutPad[1] = OvKey_GamepadR3;
        d.shortcutPadCount = 2;
    } else if (mode == 0) {
        d.shortcutPad[0] = OvKey_GamepadBack;
        d.shortcutPad[1] = OvKey_GamepadStart;
        d.shortcutPadCount = 2;
    }
    return ov::toast(d);
}

static ov::Press buttonKeys(int button) {
    static const ImGuiKey kKeys[8][2] = {
        {OvKey_Enter, OvKey_GamepadFaceDown}, {OvKey_Escape, OvKey_GamepadFaceRight},
        {OvKey_X, OvKey_GamepadFaceLeft},     {OvKey_F, OvKey_GamepadFaceUp},
        {OvKey_Q, OvKey_GamepadL1},           {OvKey_E, OvKey_GamepadR1},
        {OvKey_Enter, OvKey_GamepadStart},    {OvKey_Tab, OvKey_GamepadBack}};
    // A button number outside 0 to 7 falls back to the first row, Enter or the lower face button.
    int i = button >= 0 && button < 8 ? button : 0;
    ov::Press p;
    p.key = kKeys[i][0];
    p.pad = kKeys[i][1];
    return p;
}

int portOverlayToastHold(const char *title, const char *text, int corner, float seconds, int button,
                         float holdSeconds, const char *holdLabel) {
    ov::ToastDesc d;
    d.title = title;
    d.text = text ? text : "";
    d.corner = (ov::Corner)(corner >= 0 && corner <= 5 ? corner : 0);
    d.seconds = seconds > 0 ? seconds : 10;
    d.hold = buttonKeys(button);
    d.holdSeconds = holdSeconds > 0 ? holdSeconds : 1;
    d.holdLabel = holdLabel;
    return ov::toast(d);
}

int portOverlayPopup(const char *title, const char *text, const char *const *buttons, int count, int cancelButton) {
    ov::PopupDesc d;
    d.title = title ? title : "";
    d.text = text ? text : "";
    // The count is clamped to what the description can hold, and a null array counts as no
    // buttons. The first button is the primary one.
    int n = count < 0 ? 0 : count > ov::KIT_MAX_BUTTONS ? ov::KIT_MAX_BUTTONS : count;
    if (!buttons) n = 0;
    for (int i = 0; i < n; i++) {
        d.buttons[i].label = buttons[i];
        d.buttons[i].primary = i == 0;
    }
    d.buttonCount = n;
    d.anchor = ImVec2(0.5f, 0.5f);
    d.cancelButton = cancelButton;
    return ov::popup(d);
}

int portOverlayResult(int id) { return ov::result(id); }
void portOverlayDismiss(int id) { ov::dismiss(id); }

void portOverlaySetBanner(const char *text) {
    SDL_AtomicLock(&gBannerLock);
    // Text beyond 127 bytes is cut off, and null or empty text removes the banner. The lock keeps
    // bannerDraw from copying a half-written string.
    snprintf(gBanner, sizeof gBanner, "%s", text ? text : "");
    SDL_AtomicUnlock(&gBannerLock);
}

bool ov::held(ImGuiKey k) { return k >= 1 && k <= 666 && SDL_AtomicGet(&gHeld[k]) != 0; }

// --- Render hook ----------------------------------------------------------------------------
namespace {

void initImGui() {
    IMGUI_CHECKVERSION();
    // The context has to exist before the IO structure, the backend and the fonts can be touched.
    // gImInit is set last, so code that tests it finds the setup complete.
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    ovAdInit();
    // Null file names stop Dear ImGui from writing its settings and log files to the working
    // directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "qvmp_sdl2_queue";
    sRenderer.init();
    ovThemeLoadFonts();
    gImInit = true;
    portConLogf("qv: overlay: Dear ImGui %s ready\n", ImGui::GetVersion());
}

// Test driver: a key script pressed on every tenth frame.
const char *sNavEnv = (const char *)-1;
const char *navScript() {
    const char *&v = sNavEnv;
    // The pointer value -1 marks "not read yet", which keeps it apart from null, the answer for an
    // unset variable.
    if (v == (const char *)-1) v = portEnvGet("QV_OVERLAY_NAV");
    return v && v[0] ? v : nullptr;
}

ImGuiKey navKeyFor(char c) {
    switch (c) {
    case '<': return OvKey_GamepadL2;
    case '>': return OvKey_GamepadR2;
    case '[': return OvKey_GamepadL1;
    case ']': return OvKey_GamepadR1;
    case 'a': return OvKey_GamepadFaceDown;
    case 'b': return OvKey_GamepadFaceRight;
    case 'd': return OvKey_GamepadDpadDown;
    case 'l': return OvKey_GamepadDpadLeft;
    case 'r': return OvKey_GamepadDpadRight;
    case 'u': return OvKey_GamepadDpadUp;
    // A character without a mapping presses nothing and so serves as a pause of ten frames.
    default: return OvKey_None;
    }
}

void navStep(bool open) {
    const char *s = navScript();
    if (!s || !open || R.navDone) return;
    // The counter is raised inside the test, so the division below sees 1, 11, 21 and yields 0, 1,
    // 2. With the script "da", d goes down on frame 0, is released on frame 10 as a goes down, and
    // frame 20 releases a and ends the script.
    if (R.navStep++ % 10 != 0) return;
    int idx = R.navStep / 10;  // 0-based: first press at frame 0
    if (R.navKey != OvKey_None) push(EV_PAD_BUTTON, R.navKey, 0);
    R.navKey = OvKey_None;
    if (idx < (int)strlen(s)) {
        R.navKey = navKeyFor(s[idx]);
        if (R.navKey != OvKey_None) push(EV_PAD_BUTTON, R.navKey, 1);
    } else {
        R.navDone = true;
    }
}

void navLog() {
    if (!navScript()) return;
    ImGuiContext &g = *ImGui::GetCurrentContext();
    int down = ovAdKeyDown(OvKey_GamepadDpadDown) ? 1 : 0;
    // A line is written when the focused item, its window or the d-pad key has changed, not on
    // each frame.
    if (R.navLogged && g.NavId == R.navLastId && (void *)g.NavWindow == R.navLastWindow && down == R.navLastDown)
        return;
    R.navLogged = true;
    R.navLastId = g.NavId;
    R.navLastWindow = g.NavWindow;
    R.navLastDown = down;
    portConLogf("qv: overlay nav: window=%s id=%08x dpadDown=%d navActive=%d cursorVisible=%d focused=%s\n",
                g.NavWindow ? g.NavWindow->Name : "-", (unsigned)g.NavId, down, g.IO.NavActive ? 1 : 0,
                ovAdNavCursorVisible() ? 1 : 0, g.NavWindow ? "y" : "n");
}

void rightStickScroll(float dt) {
    float v = SDL_AtomicGet(&gRightY) / 1000.0f;
    // Returning to the dead zone resets the hold time, so the next push starts slowly again.
    if (v > -0.2f && v < 0.2f) {
        R.rsHold = 0;
        return;
    }
    R.rsHold += dt;
    // The range beyond the dead zone is stretched to 0..1 and squared for fine control near the
    // centre. At v = 0.6, m is 0.5 and the base speed is 1600 * 0.25 = 400 reference pixels a
    // second; the boost raises it to 880 after 1.2 seconds.
    float m = (fabsf(v) - 0.2f) / 0.8f;
    float boost = R.rsHold > 1.2f ? 2.2f : 1 + R.rsHold;
    float speed = ov::S(1600) * m * m * boost * (v < 0 ? -1 : 1);
    ImGuiContext &g = *ImGui::GetCurrentContext();
    ImGuiWindow *w = g.NavWindow ? g.NavWindow : g.HoveredWindow;
    while (w && w->ScrollMax.y <= 0 && (w->Flags & ImGuiWindowFlags_ChildWindow)) w = w->ParentWindow;
    // The loop above climbs from a child window with nothing to scroll to a parent that can.
    // Multiplying by dt makes the distance independent of the frame rate.
    if (w && w->ScrollMax.y > 0) ImGui::SetScrollY(w, w->Scroll.y + speed * dt);
}

void bannerDraw() {
    char text[128];
    SDL_AtomicLock(&gBannerLock);
    // The text is copied out so that the lock is not held while it is measured and drawn.
    memcpy(text, gBanner, sizeof text);
    SDL_AtomicUnlock(&gBannerLock);
    if (!text[0]) return;
    using namespace ov;
    ImFont *f = fontUi ? fontUi : ImGui::GetFont();
    ImVec2 ts = f->CalcTextSizeA(S(26), FLT_MAX, 0, text);
    float cx = ImGui::GetIO().DisplaySize.x / 2;
    // The box is the text plus 28 on each side and 12 above and below, matching the offsets used
    // for AddText. Shadow, paper, red edge and text follow in that order because later shapes
    // cover earlier ones.
    ImVec2 a(cx - ts.x / 2 - S(28), S(40)), b(cx + ts.x / 2 + S(28), S(40) + ts.y + S(24));
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(a.x + S(4), a.y + S(5)), ImVec2(b.x + S(4), b.y + S(5)), SHADE);
    dl->AddRectFilled(a, b, PAPER_LT);
    dl->AddRectFilled(a, ImVec2(a.x + S(6), b.y), STAMP);
    dl->AddText(f, S(26), ImVec2(a.x + S(28), a.y + S(12)), INK, text);
}

}  // namespace

void portOverlayRender(struct SDL_Window *window) {
    // 1-2. Capture state.
    bool open = SDL_AtomicGet(&gOpen) != 0;
    bool capture = open || ov::capturing() || ov::chatTyping();
    if (R.captured && !capture) {
        // Events still queued when input returns to the game would otherwise be played into the
        // next session, and a key held at that moment would stay down in Dear ImGui.
        clearQueue();
        if (gImInit) ovAdClearInput(false);
    }
    R.captured = capture;
    bool bind = portBindCaptureActive() != 0;
    if (bind != R.bindCapture && gImInit) {
        // Runs both when a binding capture starts and when it ends, since releases in between do
        // not reach the queue. The direction states are reset with it so they match the cleared
        // keys.
        ovAdClearInput(true);
        memset(gDpadDir, 0, sizeof gDpadDir);
        memset(gStickDir, 0, sizeof gStickDir);
    }
    R.bindCapture = bind;

    // 3. Nothing visible while closed: no frame at all.
    OvSnapshot snap;
    ovBridgeGet(&snap);
    if (!open) {
        SDL_AtomicLock(&gBannerLock);
        bool banner = gBanner[0] != 0;
        SDL_AtomicUnlock(&gBannerLock);
        // A lobby without a context counts as a reason to draw, because chatVisible is asked only
        // once the context exists. That first frame creates it.
        bool go = banner || ov::anyVisible() || (gImInit && ov::chatVisible(snap)) || ov::chatTyping() ||
                  (snap.inLobby && !gImInit);
        if (!go) {
            // Forgetting the open state here makes the next opening call ovUiOpened again.
            R.wasOpen = false;
            return;
        }
    }
    // 4. The context, once.
    if (!gImInit) initImGui();

    // 5. Sizes.
    int ww, wh, dw, dh;
    sPlatform.windowSize(window, &ww, &wh, &dw, &dh);
    // A window without an area is skipped before the divisions below. R.wasOpen is left alone, so
    // an opening that falls into this time is still announced on the next drawn frame.
    if (ww <= 0 || wh <= 0) return;
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2((float)ww, (float)wh);
    // On a high-density screen the drawable is larger than the window: 2560 pixels for a width of
    // 1280 gives a factor of 2.
    io.DisplayFramebufferScale = ImVec2((float)dw / ww, (float)dh / wh);

    // 6. Frame time.
    unsigned long long now = sPlatform.counter();
    double dt = 1.0 / 60.0;
    if (R.haveCounter) {
        double f = (double)sPlatform.frequency();
        // The difference is read as signed, so a counter that ran backwards comes out negative and
        // is refused. Gaps above half a second are refused too, and 1/60 is used, so a long pause
        // does not make animations jump.
        double m = f > 0 ? (double)(long long)(now - R.lastCounter) / f : 0;
        if (m > 0 && m <= 0.5) dt = m;
    }
    R.lastCounter = now;
    R.haveCounter = true;
    io.DeltaTime = (float)dt;

    // 7. Theme.
    float scale = ovThemeScaleFor((float)ww, (float)wh);
    // Rebuilding the style is left to frames where the window size has changed the scale.
    if (scale != gScale) {
        gScale = scale;
        ovThemeApply(scale);
    }
    io.MouseDrawCursor = false;

    // 8. Input.
    static OvEv drained[OV_QUEUE_MAX];
    int n = 0;
    if (capture) {
        // The script's keys are queued before the drain and so take effect in this same frame.
        navStep(open);
        n = ovQueueDrain(drained);
    }
    ovAdFeed(drained, n);
    // Without capture the pointer belongs to the game; this position tells Dear ImGui there is no
    // mouse, so toasts and chat do not react to hovering.
    if (!capture) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);

    // 9. Frame and dossier.
    int keepOpen = 1;
    if (open && !R.wasOpen) {
        // The request is taken on the first open frame, before NewFrame, so the interface can
        // choose its page before anything is drawn.
        R.openedTab = SDL_AtomicSet(&gWantTab, -1);
        R.openedPage = SDL_AtomicGet(&gWantPage);
        ovUiOpened(R.openedTab, R.openedPage);
    }
    R.wasOpen = open;
    sRenderer.newFrame();
    ImGui::NewFrame();
    if (open) {
        // The interface can clear keepOpen to ask for closing. The frame is still finished, and
        // the overlay closes after it has been drawn.
        ovUiRun(&snap, &keepOpen);
        rightStickScroll((float)dt);
    }
    // 10-12.
    navLog();
    ov::chatDraw(snap, open);
    bannerDraw();
    ov::drawLayers(open);
    ov::oskSweep();
    if (capture && ImGui::IsMousePosValid(&io.MousePos))
        ov::crosshair(ImGui::GetForegroundDrawList(), io.MousePos, ov::S(13), ov::CROSSHAIR);
    // 13.
    ImGui::Render();
    sRenderer.render(ImGui::GetDrawData());
    // 14.
    if (!keepOpen) setOpen(false);
}

// --- Seams for tests ----------------------------------------------------------------------------
OvPlatform *ovCorePlatform(void) { return &sPlatform; }
// Returns the live tables, so a test can put its own functions in place of SDL and OpenGL.
OvRenderer *ovCoreRenderer(void) { return &sRenderer; }
bool ovCoreImGuiReady(void) { return gImInit; }
int ovCoreRightY(void) { return SDL_AtomicGet(&gRightY); }
void ovCoreLastOpened(int *tab, int *page) {
    *tab = R.openedTab;
    *page = R.openedPage;
}


// Brings input, requests and render memory back to their starting values. The Dear ImGui context,
// the stored scale and the two function tables are kept, so a test that replaced functions must
// restore them itself.
void ovCoreTestReset(void) {
    clearQueue();
    SDL_AtomicSet(&gOpen, 0);
    SDL_AtomicSet(&gWantTab, -1);
    SDL_AtomicSet(&gWantPage, -1);
    for (auto &h : gHeld) SDL_AtomicSet(&h, 0);
    SDL_AtomicSet(&gRightY, 0);
    gPadBack = gPadStart = gPadL3 = gPadR3 = false;
    memset(gDpadDir, 0, sizeof gDpadDir);
    memset(gStickDir, 0, sizeof gStickDir);
    sKbUsed = false;
    gTextOn = false;
    gGate = false;
    // Together with the script pointer below, this makes the next use read the environment again,
    // so each test can set its own values.
    sPadFixed = -1;
    gBanner[0] = 0;
    R = RenderMemory{};
    sNavEnv = (const char *)-1;
    ov::setPadDevice(ov::PadFamily::Keyboard, ov::FaceLayout::SouthAccepts);
}
