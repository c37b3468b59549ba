// Keyboard and mouse as player 1's pad: once per poll the key array and the
// mouse buttons become a console pad sample, port actions of pad 1 and a few
// latches. Keys are held over while the console, the overlay, text entry or
// a bind capture owns the keyboard, and stay ignored until released.
#include "port_input.h"
#include "port_input_settings.h"
#include "port_console.h"
#include "port_overlay.h"
#include "port_video.h"
#include "input_internal.h"
#include "game/menu/menu.h"
#include "game/player/player_input.h"
#include "port_settings.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// --- SDL and time seams ----------------------------------------------------------------

static int sdlVideoUp(void) { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
static int sdlHasFocus(void) { return videoHasFocus() ? 1 : 0; }
// The window that holds the keyboard focus, or null when video is not up or none of the program's
// windows has it. Without one, sdlMouseFocus reads 0 and sdlWindowSize leaves 0 by 0.
static SDL_Window *sdlWindow(void) { return sdlVideoUp() ? SDL_GetKeyboardFocus() : nullptr; }
static int sdlMouseFocus(void) {
    SDL_Window *w = sdlWindow();
    return w && SDL_GetMouseFocus() == w;
}
static void sdlWindowSize(int *w, int *h) {
    *w = *h = 0;
    if (SDL_Window *win = sdlWindow()) SDL_GetWindowSize(win, w, h);
}
static const PortInputSdl sSdlTable = {
    SDL_GetKeyboardState, SDL_GetMouseState, SDL_GetRelativeMouseState, SDL_WarpMouseInWindow,
    SDL_SetRelativeMouseMode, SDL_GetRelativeMouseMode, SDL_ShowCursor, SDL_GetModState, SDL_GetTicks,
    SDL_StartTextInput, SDL_StopTextInput, SDL_IsTextInputActive, sdlVideoUp, sdlHasFocus, sdlMouseFocus, sdlWindow,
    sdlWindowSize,
};
const PortInputSdl *g_PortInputSdl = &sSdlTable;
// Passing null puts the real SDL table back, so g_PortInputSdl can be called without a null check.
void portInputTestSetSdl(const PortInputSdl *table) { g_PortInputSdl = table ? table : &sSdlTable; }

// --- State -------------------------------------------------------------------------------

#define KEYS 512
// Stands in for the key array when no key may be seen, so the mapping code runs unchanged and
// reads every key as up.
static const Uint8 sNoKeys[KEYS] = {};
// A 1 hides that scancode from the mapping until the raw array shows the key up. sHeldOverMouse
// does the same with one bit per button, and sHeldOverAny tells videoGetPad that a mask may need
// clearing.
static Uint8 sHeldOverKeys[KEYS];
static u32 sHeldOverMouse;
static bool sHeldOverAny;
static Uint8 sFiltKeys[KEYS];
static bool sConWasOpen;
static bool sFocusWas = true;

static bool s_BindCapArmed;
// 0 means that nothing is caught yet. Once set, it stops further scanning and stays until the
// capture is taken, cancelled or begun again.
static int s_BindCapCode;
// A modifier that went down during the capture and waits for its release; 0 when there is none.
static int s_BindCapPendingMod;
static Uint8 s_BindCapPrev[KEYS];
static u32 s_BindCapPrevMouse;
static bool s_BindCooldownOn;
static Uint32 s_BindCooldownStart;

static bool s_DelPrev, s_DelEdge;
static int sWheelUpNotches, sWheelDownNotches;
static bool sWheelUpNow, sWheelDownNow, sWheelUpPrev, sWheelDownPrev;
static int sWheelLatch;

static bool sMouseMovedLatch, sMouseClickPrev, sMouseClickLatched, sMouseClickHeld, sMouseAimPrev, sMouseAimLatched;
static u16 sMouseBindMask;
static bool sMouseUnlockPrev, sMouseUnlockLatched, sClassicTogglePrev, sClassicToggleLatched;
static bool sReturnStartPolled, sReturnStartTick;
// Direction signs of -1, 0 or 1, kept apart from the pad's stick because the stick is zeroed for
// some pads while these still report the keys.
static int s_KbdDigX, s_KbdDigY;
static bool s_KbdStickDown;
static int s_LookDigitalX, s_LookDigitalY;

#define TEXT_QUEUE 32
static bool s_TextActive;
// A ring that holds both kinds of entry: characters as positive values, special keys as negated
// codes. The sign tells portTextInputPoll which output gets the entry.
static s32 s_TextQueue[TEXT_QUEUE];
static int s_TextHead, s_TextCount;
static Uint8 s_TextStartHeld[KEYS];
static bool s_TextStartAny;

static bool sEscapeWasDown;
static long sMapPolls;
// -1 means that QV_NOINPUT has not been looked up yet; portKbmTestReset puts it back to -1 so the
// variable is read again.
static int sNoInput = -1;

// --- Codes -----------------------------------------------------------------------------

static bool codeDown(int code, const Uint8 *keys, u32 mouse) {
    // Codes up to 511 are scancodes. Code 0 is an empty binding slot, so it must fail here and end
    // up as false.
    if (code > 0 && code < KEYS) return keys[code] != 0;
    // The distance from VIDEO_CODE_MOUSE_LEFT is the bit number in the button mask: the left
    // button tests bit 0, the code after it bit 1.
    if (code >= VIDEO_CODE_MOUSE_LEFT && code < VIDEO_CODE_WHEEL_UP) return (mouse >> (code - VIDEO_CODE_MOUSE_LEFT)) & 1;
    // Wheel codes have no lasting state. They read what videoWheelDrain set for this poll, so the
    // drain has to run before any binding is tested.
    if (code == VIDEO_CODE_WHEEL_UP) return sWheelUpNow;
    if (code == VIDEO_CODE_WHEEL_DOWN) return sWheelDownNow;
    return false;
}
static bool isMouseCode(int code) { return code >= VIDEO_CODE_MOUSE_LEFT && code <= VIDEO_CODE_WHEEL_DOWN; }

static bool listDown(const int *codes, const Uint8 *keys, u32 mouse) {
    for (int k = 0; k < VIDEO_BIND_KEYS; k++)
        if (codeDown(codes[k], keys, mouse)) return true;
    return false;
}

static const Uint8 *keyArray(void) {
    int n = 0;
    const Uint8 *k = g_PortInputSdl->getKeyboardState(&n);
    // An array shorter than KEYS is refused as well as a null one, because callers copy KEYS bytes
    // and index by any scancode below that.
    return (k && n >= KEYS) ? k : sNoKeys;
}

// --- Wheel -------------------------------------------------------------------------------

void videoMouseWheel(int dy) {
    // One call is one notch whatever the size of dy. The notches queue up until videoWheelDrain
    // hands them out.
    if (dy > 0) sWheelUpNotches++;
    if (dy < 0) sWheelDownNotches++;
}

static int autoWheelNotches(void);

static void videoWheelDrain(void) {
    static int alt = -1;
    if (alt < 0) {
        const char *v = getenv("QV_WHEELALT");
        alt = !(v && v[0] == '0');
    }
    sWheelDownNotches += autoWheelNotches();
    // A notch becomes a press that lasts one poll, and a poll with the wheel up must follow before
    // the next one, or edge detection would see one long press. Three queued notches read as down,
    // up, down, up, down. When QV_WHEELALT starts with 0 the gap is dropped and they read as down
    // on three polls running.
    sWheelUpNow = sWheelUpNotches > 0 && (!sWheelUpPrev || !alt);
    if (sWheelUpNow) sWheelUpNotches--;
    sWheelDownNow = sWheelDownNotches > 0 && (!sWheelDownPrev || !alt);
    if (sWheelDownNow) sWheelDownNotches--;
    // Remembers what was drained, not what the bindings got: videoGetPad may clear the Now flags
    // afterwards, and the alternation still counts this notch.
    sWheelUpPrev = sWheelUpNow;
    sWheelDownPrev = sWheelDownNow;
}

// --- Capture -------------------------------------------------------------------------------

static bool isModifier(int sc) { return sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI; }

// Looks for a key or button that is down now but was up in the baseline. An ordinary key is caught
// when pressed, a modifier when released, and mouse buttons are tried last. The baseline moves on
// only when nothing was caught, so a key held since the capture began must be released and pressed
// again to count.
static void captureScan(const Uint8 *keys, u32 mouse, bool focus) {
    int pending = s_BindCapPendingMod;
    for (int sc = 0; sc < KEYS && !s_BindCapCode; sc++) {
        if (!keys[sc] || s_BindCapPrev[sc]) continue;
        if (sc == SDL_SCANCODE_ESCAPE) {
            s_BindCapCode = sc;
        } else if (isModifier(sc)) {
            // A modifier is not taken at once because it may be the start of a combination. With
            // Ctrl down and then A, A is caught and Ctrl is forgotten; Ctrl pressed and released
            // alone is caught as Ctrl.
            if (!pending) pending = sc;
        } else if (keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT] || keys[SDL_SCANCODE_LGUI] ||
                   keys[SDL_SCANCODE_RGUI] || sc == SDL_SCANCODE_GRAVE) {
            // Combinations with Alt or the GUI key, and the grave key, are not bindable. Dropping
            // the pending modifier too means that Alt down, Tab down, Alt up catches nothing.
            pending = 0;
        } else {
            s_BindCapCode = sc;
            pending = 0;
        }
    }
    if (s_BindCapCode) {
        s_BindCapPendingMod = 0;
        return;
    }
    s_BindCapPendingMod = pending;
    // The waiting modifier has been released with no other key in between, so it becomes the
    // binding itself, provided the window has the focus.
    if (pending && !keys[pending]) {
        s_BindCapPendingMod = 0;
        if (focus) s_BindCapCode = pending;
    }
    if (!s_BindCapCode) {
        // Bits 0 to 4 map to the five codes from VIDEO_CODE_MOUSE_LEFT on; when two buttons go
        // down in the same poll, the lower bit wins.
        for (int b = 0; b < 5; b++) {
            if ((mouse >> b & 1) && !(s_BindCapPrevMouse >> b & 1)) {
                s_BindCapCode = VIDEO_CODE_MOUSE_LEFT + b;
                break;
            }
        }
    }
    if (!s_BindCapCode) {
        memcpy(s_BindCapPrev, keys, KEYS);
        s_BindCapPrevMouse = mouse;
    }
}

void portVideoBindCaptureBegin(void) {
    s_BindCapArmed = true;
    s_BindCapCode = 0;
    s_BindCapPendingMod = 0;
    int n = 0;
    const Uint8 *k = g_PortInputSdl->getKeyboardState(&n);
    // What is down right now becomes the baseline, so the key or click that opened the capture is
    // not caught as its result.
    memcpy(s_BindCapPrev, (k && n >= KEYS) ? k : sNoKeys, KEYS);
    s_BindCapPrevMouse = portInputMouseButtons();
    // Notches still queued from before the capture would otherwise be caught as a wheel binding on
    // the next poll.
    sWheelUpNotches = sWheelDownNotches = 0;
}
void portVideoBindCaptureCancel(void) {
    s_BindCapArmed = false;
    s_BindCapCode = 0;
    s_BindCapPendingMod = 0;
}
int portVideoBindCaptureArmed(void) { return s_BindCapArmed; }
int portVideoBindCaptureTake(char *out, int len) {
    // Returns 0 until something is caught, then 1 once, since taking the result also disarms the
    // capture.
    if (!s_BindCapArmed || !s_BindCapCode) return 0;
    // Copied first because the cancel below clears s_BindCapCode.
    int code = s_BindCapCode;
    portVideoBindCaptureCancel();
    if (out && len > 0) {
        // Escape is reported as an empty name with a return of 1, so the caller can tell it from
        // "nothing caught yet", which returns 0 and leaves out untouched.
        const char *name = code == SDL_SCANCODE_ESCAPE ? "" : videoBindCodeName(code);
        snprintf(out, (size_t)len, "%s", name ? name : "");
    }
    return 1;
}

void portBindCooldownStart(void) {
    s_BindCooldownOn = true;
    s_BindCooldownStart = g_PortInputSdl->getTicks();
}
int portBindCooldownActive(void) {
    if (!s_BindCooldownOn) return 0;
    // Unsigned subtraction keeps the span right when the millisecond counter wraps. Started at
    // 1000, the cooldown is active up to 1119 and ends at 1120. While it runs, videoGetPad hides
    // keys and buttons, so the input just bound does not act at once.
    if (g_PortInputSdl->getTicks() - s_BindCooldownStart >= 120) {
        s_BindCooldownOn = false;
        return 0;
    }
    return 1;
}

// --- Held-over keys and text entry -------------------------------------------------------

void portVideoHoldOverKey(int sc) {
    if (sc <= 0 || sc >= KEYS) return;
    sHeldOverKeys[sc] = 1;
    sHeldOverAny = true;
}

static void holdOverAll(const Uint8 *keys) {
    // Replaces the mask instead of adding to it, so keys released meanwhile drop out. Callers
    // repeat this on every poll of a blocked spell, and the mask left at its end is what was still
    // down then.
    memcpy(sHeldOverKeys, keys, KEYS);
    sHeldOverAny = true;
}

void portTextInputStart(void) {
    s_TextHead = s_TextCount = 0;
    s_TextActive = true;
    // Remembers the keys that are down now, so the press that opened the entry, and its repeats,
    // are not typed into it.
    memcpy(s_TextStartHeld, keyArray(), KEYS);
    s_TextStartAny = true;
    g_PortInputSdl->startTextInput();
}
void portTextInputStop(void) {
    // Keys still down when the entry ends, such as the one that confirmed it, must not act in the
    // game until they are released. Without an active entry the mask is left alone.
    if (s_TextActive) holdOverAll(keyArray());
    s_TextActive = false;
    s_TextHead = s_TextCount = 0;
    s_TextStartAny = false;
    // The console takes typed text too, so SDL's text input is left running while it is open.
    if (!portConIsOpen()) g_PortInputSdl->stopTextInput();
}
int portTextInputActive(void) { return s_TextActive; }

// Typing counts only once every key that was down at the start is released.
static bool textStartKeysReleased(void) {
    if (!s_TextStartAny) return true;
    const Uint8 *keys = keyArray();
    bool any = false;
    for (int i = 0; i < KEYS; i++) {
        // A key is struck off once it is seen up; s_TextStartAny then turns false with the last
        // one, and later calls return at once.
        if (s_TextStartHeld[i] && !keys[i]) s_TextStartHeld[i] = 0;
        any = any || s_TextStartHeld[i];
    }
    s_TextStartAny = any;
    return !any;
}
static void textQueuePush(s32 v) {
    // A full queue drops the newest entry and keeps the older ones in order. Otherwise the slot
    // wraps: with head 30 and 3 entries waiting, the next goes to slot 33 % 32 = 1.
    if (s_TextCount >= TEXT_QUEUE) return;
    s_TextQueue[(s_TextHead + s_TextCount) % TEXT_QUEUE] = v;
    s_TextCount++;
}
void portTextInputPushChar(int c) {
    // Only printable ASCII, 32 to 126, is queued as a character.
    if (!s_TextActive || portConIsOpen() || c < 32 || c > 126 || !textStartKeysReleased()) return;
    textQueuePush(c);
}
void portTextInputPushKey(int which) {
    // Codes below 1 are refused because the entry is stored negated: 0 would be neither kind and a
    // negative code would come out as a character.
    if (!s_TextActive || portConIsOpen() || which < 1 || !g_PortInputSdl->isTextInputActive() ||
        !textStartKeysReleased())
        return;
    textQueuePush(-which);
}
void portTextInputPoll(int *chr, int *key) {
    // Hands out at most one entry per call, in one of the two outputs; both are 0 when nothing is
    // waiting. An entry is used up even if the pointer for its kind is null.
    if (chr) *chr = 0;
    if (key) *key = 0;
    if (!s_TextActive || portConIsOpen()) return;
    // SDL's text input may have been switched off while the entry was active, so it is turned on
    // again here.
    if (!g_PortInputSdl->isTextInputActive()) g_PortInputSdl->startTextInput();
    if (!s_TextCount) return;
    s32 v = s_TextQueue[s_TextHead];
    s_TextHead = (s_TextHead + 1) % TEXT_QUEUE;
    s_TextCount--;
    if (v > 0 && chr) *chr = v;
    if (v < 0 && key) *key = -v;
}

// --- Menu context ----------------------------------------------------------------------------

static int kbmContext(void) {
    if (!portStageRunning()) return KBM_MENUS;
    if (!portKbmPlayerInMatch()) return KBM_SOLO_PLAY;
    return portKbmPlayerMenuOpen() ? KBM_MATCH_MENU : KBM_MATCH_PLAY;
}

void portKbmApplyContext(OSContPad *pad, const PortKbmKeys *keys) {
    // The edge is updated before the context is looked at. An Escape held while the context
    // changes is therefore not taken for a new press in the new one.
    bool escPress = keys->escape && !sEscapeWasDown;
    sEscapeWasDown = keys->escape;
    int ctx = kbmContext();
    if (ctx == KBM_SOLO_PLAY) return;
    if (ctx == KBM_MATCH_PLAY) {
        if (escPress) pad->button |= START_BUTTON;
        return;
    }
    if (keys->enter || keys->mouseLeft) pad->button |= A_BUTTON;
    // When Return is bound to Start it would give A and Start together in a menu. Start is taken
    // out here, but stays if another of its codes is down as well.
    if (keys->startOnlyFromEnter) pad->button &= (u16)~START_BUTTON;
    if (keys->up) pad->button |= U_JPAD;
    if (keys->down) pad->button |= D_JPAD;
    if (keys->left) pad->button |= L_JPAD;
    if (keys->right) pad->button |= R_JPAD;
    // Outside a stage the arrows move the stick as well as the D-pad, with up winning over down
    // and left over right. The menu inside a match gets the D-pad alone.
    if (ctx == KBM_MENUS) {
        if (keys->up)
            pad->stick_y = 70;
        else if (keys->down)
            pad->stick_y = -70;
        if (keys->left)
            pad->stick_x = -70;
        else if (keys->right)
            pad->stick_x = 70;
    } else if (escPress) {
        pad->button |= B_BUTTON;
    }
}

// --- Test drivers --------------------------------------------------------------------------

// The drivers count the game's ticks (portJoyTicksConsumed), not polls: polls
// follow the wall clock, so on a slow or loaded machine several fall within
// one tick and a window counted in polls can pass a screen by unseen. Every
// tick is preceded by at least one poll, so a press of one tick or more, and
// the release after it, reaches the game. What happens once (the crosshair
// colour, a screenshot, the wheel's notches) happens at the first poll of its
// tick, or of the first tick after it that is polled.
typedef struct KbmDriverButton {
    bool on;
    unsigned long mask;
    // First and last tick, both inclusive. A non-zero pulse makes the button go up and down in
    // turns of 8 ticks instead of staying down.
    long from, until, pulse;
} KbmDriverButton;

typedef struct KbmDrivers {
    bool read;
    bool autostart;
    long asPeriod, asAfter, asUntil, autofire, autolook;
    bool haveStick;
    // Stick x, stick y, first tick and last tick, in the order they stand in QV_AUTOSTICK.
    long stick[4];
    long xhairTick;
    char xhairColour[16];
    long wheelNotches, wheelTick;
    KbmDriverButton btn[2];
    // What was done once, so further polls of the same tick do not repeat it.
    long shotTick;
    bool xhairDone, wheelDone;
} KbmDrivers;

static KbmDrivers sDrivers;

static KbmDrivers *kbmDrivers(void) {
    KbmDrivers *d = &sDrivers;
    if (d->read) return d;
    *d = KbmDrivers{};
    d->read = true;
    d->asPeriod = 120;
    d->asUntil = 2147483647;
    // -1 switches a driver off. The defaults must be set before the variables are read, since an
    // unset variable leaves its field as it is.
    d->autofire = d->xhairTick = d->wheelTick = d->shotTick = -1;
    d->stick[3] = -1;
    const char *v;
    d->autostart = getenv("QV_AUTOSTART") != nullptr;
    // A period of 11 or less is ignored: Start is held for 10 ticks of each period and needs ticks
    // after that in which it is up.
    if ((v = getenv("QV_AUTOSTART_PERIOD")) && atol(v) > 11) d->asPeriod = atol(v);
    if ((v = getenv("QV_AUTOSTART_AFTER"))) d->asAfter = atol(v);
    if ((v = getenv("QV_AUTOSTART_UNTIL"))) d->asUntil = atol(v);
    if ((v = getenv("QV_AUTOFIRE"))) d->autofire = atol(v);
    if ((v = getenv("QV_AUTOLOOK"))) d->autolook = atol(v);
    // The width of 15 leaves room for the terminator in xhairColour. A text that does not give
    // both parts may already have set the tick, so it is put back to -1.
    if ((v = getenv("QV_XHAIRAT")) && sscanf(v, "%ld:%15s", &d->xhairTick, d->xhairColour) != 2) d->xhairTick = -1;
    d->haveStick = (v = getenv("QV_AUTOSTICK")) &&
                   sscanf(v, "%ld,%ld,%ld,%ld", &d->stick[0], &d->stick[1], &d->stick[2], &d->stick[3]) == 4;
    if (!(v = getenv("QV_AUTOWHEEL")) || sscanf(v, "%ld,%ld", &d->wheelNotches, &d->wheelTick) != 2) d->wheelTick = -1;
    const char *names[2] = {"QV_AUTOBTN", "QV_AUTOBTN2"};
    for (int i = 0; i < 2; i++) {
        if (!(v = getenv(names[i]))) continue;
        char *end;
        d->btn[i].mask = strtoul(v, &end, 0);
        // The mask may be written in hex, octal or decimal, and end stands at the comma behind it.
        // From and until are required, the pulse is optional: "0x10,100,200" holds mask 0x10 from
        // tick 100 to tick 200.
        d->btn[i].on = sscanf(end, ",%ld,%ld,%ld", &d->btn[i].from, &d->btn[i].until, &d->btn[i].pulse) >= 2;
    }
    return d;
}

// QV_AUTOWHEEL: its notches once the game has run its tick.
static int autoWheelNotches(void) {
    KbmDrivers *d = kbmDrivers();
    // The flag is needed because several polls can see the same tick, and every later one also
    // passes the comparison.
    if (d->wheelTick < 0 || d->wheelDone || (long)portJoyTicksConsumed() < d->wheelTick) return 0;
    d->wheelDone = true;
    return (int)d->wheelNotches;
}

static void testDrivers(OSContPad *pad, u16 *button) {
    KbmDrivers *d = kbmDrivers();
    const long t = (long)portJoyTicksConsumed();
    if (d->autostart && t >= 1 && t >= d->asAfter && t <= d->asUntil) {
        // With the period of 120, Start is down at ticks 1 to 10, 121 to 130 and so on. The
        // screenshot falls on ticks 120, 240 and so on, just before the next press, and shotTick
        // keeps further polls of that tick from asking again.
        if ((t - 1) % d->asPeriod < 10) *button |= START_BUTTON;
        if (t % d->asPeriod == 0 && t != d->shotTick) {
            d->shotTick = t;
            qv_shot_force = 1;
        }
    }
    // Held for 30 ticks out of every 120: with QV_AUTOFIRE at 200 that is 200 to 229, then 320 to
    // 349.
    if (d->autofire >= 0 && t >= d->autofire && (t - d->autofire) % 120 < 30) *button |= Z_TRIG;
    // The sign of QV_AUTOLOOK picks the direction and its size the first tick: 300 holds the stick
    // at -80 from tick 300, -300 holds it at 80. QV_AUTOSTICK comes later and overrides both
    // inside its window.
    if (d->autolook > 0 && t >= d->autolook) pad->stick_y = -80;
    if (d->autolook < 0 && t >= -d->autolook) pad->stick_y = 80;
    if (d->xhairTick >= 0 && t >= d->xhairTick && !d->xhairDone) {
        d->xhairDone = true;
        portConLogf("qv: xhairat: crosshair_color=%s at poll %ld\n", d->xhairColour, t);
        videoSetDisplayOption("crosshair_color", d->xhairColour);
    }
    if (d->haveStick && t >= d->stick[2] && t <= d->stick[3]) {
        pad->stick_x = (s8)d->stick[0];
        pad->stick_y = (s8)d->stick[1];
    }
    for (const KbmDriverButton &b : d->btn)
        if (b.on && t >= b.from && t <= b.until && (!b.pulse || (t & 8) == 0)) *button |= (u16)b.mask;
}

// --- The poll ------------------------------------------------------------------------------

void videoGetPad(OSContPad *pad) {
    // The order of the steps matters: the bind capture sees raw keys, then the blocking and
    // held-over filters choose what the mapping may see, then the wheel is drained, and only then
    // are bindings tested. The test drivers and the menu context come last, on top of the mapped
    // result.
    PortKbmKeys keys = {};
    u16 button = 0;
    bool mapped = false;
    if (sNoInput < 0) sNoInput = getenv("QV_NOINPUT") != nullptr;
    if (!g_PortInputSdl->videoUp()) {
        // No window yet: only the test drivers act.
    } else if (sNoInput) {
        if (getenv("QV_AUTOWHEEL")) {
            videoWheelDrain();
            u8 down[PORTACT_COUNT] = {};
            for (int a = 0; a < PORTACT_COUNT; a++) {
                const int *codes = videoBindCodes(a, 1);
                for (int k = 0; codes && k < VIDEO_BIND_KEYS; k++)
                    if ((codes[k] == VIDEO_CODE_WHEEL_UP && sWheelUpNow) || (codes[k] == VIDEO_CODE_WHEEL_DOWN && sWheelDownNow))
                        down[a] = 1;
            }
            portJoyPortPoll(down);
        }
        if (getenv("QV_FAKEMOUSE")) portInputMouseUpdate();
    } else {
        mapped = true;
        const Uint8 *raw = keyArray();
        u32 rawMouse = portInputMouseUpdate();
        bool conOpen = portConIsOpen() != 0;
        bool focus = g_PortInputSdl->hasFocus() != 0;

        // Capture baseline while another owner had the keyboard.
        if (conOpen || sConWasOpen || !focus || !sFocusWas) {
            // The poll right after the console closes or the focus returns also lands here. Keys
            // pressed in between thus become part of the baseline instead of looking like new
            // presses.
            memcpy(s_BindCapPrev, raw, KEYS);
            s_BindCapPrevMouse = rawMouse;
            s_DelPrev = raw[SDL_SCANCODE_DELETE] != 0;
            // A modifier released in another window, as after switching away with it held, must
            // not be caught as a binding.
            if (!focus) s_BindCapPendingMod = 0;
        } else {
            if (s_BindCapArmed && !s_BindCapCode) captureScan(raw, rawMouse, focus);
            bool del = raw[SDL_SCANCODE_DELETE] != 0;
            if (del && !s_DelPrev) s_DelEdge = true;
            s_DelPrev = del;
        }
        sConWasOpen = conOpen;
        sFocusWas = focus;

        bool overlay = portOverlayCapturesInput();
        bool cooldown = portBindCooldownActive() != 0;
        bool muted = false;
        if (!conOpen && !overlay && !s_BindCapArmed && !cooldown)
            muted = portInputP1KbmMuted() && portStageRunning() && portKbmControlsLive();
        const Uint8 *use = raw;
        u32 mouse = rawMouse;
        bool leftAllowed = true;
        if (conOpen || overlay || muted || s_BindCapArmed || cooldown) {
            // Repeated on each blocked poll, so at the first free poll the mask holds what was
            // down at the last blocked one. A key held while the console closes stays hidden until
            // it is released, then works again.
            holdOverAll(raw);
            sHeldOverMouse = rawMouse;
            s_LookDigitalX = s_LookDigitalY = 0;
            use = sNoKeys;
            mouse = 0;
            leftAllowed = false;
        } else if (s_TextActive) {
            holdOverAll(raw);
            // Text entry takes the keys but leaves the mouse usable. The AND can only clear bits:
            // a button held over from before is freed once released, and new clicks pass.
            sHeldOverMouse &= rawMouse;
            use = sNoKeys;
            mouse = rawMouse & ~sHeldOverMouse;
        } else if (sHeldOverAny) {
            bool still = false;
            for (int i = 0; i < KEYS; i++) {
                // The release is noted before the key is filtered, so a held-over key that is seen
                // up once counts normally from its next press.
                if (sHeldOverKeys[i] && !raw[i]) sHeldOverKeys[i] = 0;
                still = still || sHeldOverKeys[i];
                sFiltKeys[i] = raw[i] && !sHeldOverKeys[i];
            }
            sHeldOverMouse &= rawMouse;
            still = still || sHeldOverMouse;
            if (still) {
                use = sFiltKeys;
                mouse = rawMouse & ~sHeldOverMouse;
            } else {
                // Nothing is held over any more, so this poll and the following ones read the raw
                // array directly.
                sHeldOverAny = false;
            }
        }
        // F1 belongs to the built-in mouse unlock while mouse_unlock has no code.
        const int *unlockCodes = videoBindCodes(PORTACT_MOUSE_UNLOCK, 1);
        bool unlockBound = unlockCodes && (unlockCodes[0] || unlockCodes[1] || unlockCodes[2] || unlockCodes[3]);
        if (use[SDL_SCANCODE_F1] && !unlockBound) {
            // The raw array belongs to SDL and the empty one is constant, so F1 is removed from a
            // private copy. Other controls bound to F1 then do not fire along with the unlock.
            if (use != sFiltKeys) {
                memcpy(sFiltKeys, use, KEYS);
                use = sFiltKeys;
            }
            sFiltKeys[SDL_SCANCODE_F1] = 0;
        }

        if (portInputMouseMoved()) sMouseMovedLatch = true;
        // Drained even while input is blocked and the result is thrown away below; otherwise
        // notches turned in the console would pile up and play out after it closes.
        videoWheelDrain();
        if (conOpen || overlay || (portInputP1KbmMuted() && portStageRunning() && portKbmControlsLive()))
            sWheelUpNow = sWheelDownNow = false;
        // Runs after captureScan, so a key or button caught in this poll wins over the wheel.
        if (s_BindCapArmed && !s_BindCapCode) {
            if (sWheelUpNow || sWheelDownNow) {
                s_BindCapCode = sWheelUpNow ? VIDEO_CODE_WHEEL_UP : VIDEO_CODE_WHEEL_DOWN;
                sWheelUpNotches = sWheelDownNotches = 0;
            }
        }
        if (s_BindCapArmed || cooldown) {
            // The notch that was just caught must not also trigger whatever is already bound to
            // the wheel.
            sWheelUpNow = sWheelDownNow = false;
        } else {
            sWheelLatch += (sWheelUpNow ? 1 : 0) - (sWheelDownNow ? 1 : 0);
        }

        bool left = leftAllowed && (mouse & 1);
        if (left && !sMouseClickPrev) sMouseClickLatched = true;
        sMouseClickPrev = sMouseClickHeld = left;

        // Port actions of pad 1.
        u8 down[PORTACT_COUNT] = {};
        for (int a = 0; a < PORTACT_COUNT; a++) {
            const int *codes = videoBindCodes(a, 1);
            if (!codes) continue;
            if (a == PORTACT_MOUSE_UNLOCK) {
                // The unlock must still work when player 1's keyboard and mouse are muted, so it
                // reads the raw state then. With the console or the overlay open, muted is false
                // and it sees no keys.
                bool d = muted ? listDown(codes, raw, rawMouse) : listDown(codes, use, mouse);
                if (d && !sMouseUnlockPrev) sMouseUnlockLatched = true;
                sMouseUnlockPrev = d;
            } else if (a == PORTACT_CLASSIC_TOGGLE) {
                bool d = listDown(codes, use, mouse);
                // The previous state is kept up to date outside a stage too, so a key held while a
                // stage starts is not taken as a press in it.
                if (d && !sClassicTogglePrev && portStageRunning()) sClassicToggleLatched = true;
                sClassicTogglePrev = d;
            } else {
                down[a] = listDown(codes, use, mouse);
            }
        }
        portJoyPortPoll(down);

        // Aim on a mouse code of R.
        bool aim = false;
        const int *rCodes = videoBindCodes(4, 0);
        for (int k = 0; k < VIDEO_BIND_KEYS; k++)
            if (isMouseCode(rCodes[k]) && codeDown(rCodes[k], use, mouse)) aim = true;
        if (aim && !sMouseAimPrev) sMouseAimLatched = true;
        sMouseAimPrev = aim;

        // Return alone as Start.
        const int *startCodes = videoBindCodes(5, 0);
        bool retDown = false, otherDown = false;
        for (int k = 0; k < VIDEO_BIND_KEYS; k++) {
            if (!startCodes[k] || !codeDown(startCodes[k], use, mouse)) continue;
            if (startCodes[k] == SDL_SCANCODE_RETURN)
                retDown = true;
            else
                otherDown = true;
        }
        // sReturnStartPolled stays set over later polls until the game tick takes it, so a short
        // press between two ticks is not lost.
        if (retDown && !otherDown) keys.startOnlyFromEnter = sReturnStartPolled = true;

        keys.enter = use[SDL_SCANCODE_RETURN] || use[SDL_SCANCODE_KP_ENTER];
        keys.escape = use[SDL_SCANCODE_ESCAPE];
        keys.up = use[SDL_SCANCODE_UP];
        keys.down = use[SDL_SCANCODE_DOWN];
        keys.left = use[SDL_SCANCODE_LEFT];
        keys.right = use[SDL_SCANCODE_RIGHT];
        keys.mouseLeft = left;

        // Game controls: the first of a control's codes that is down decides.
        sMouseBindMask = 0;
        bool p64 = portInputPadIsP64(0) != 0;
        int x = 0, y = 0;
        for (int c = 0; c < 18; c++) {
            const int *codes = videoBindCodes(c, 0);
            int code = 0;
            // Taking one code per control gives each control a single source, which decides below
            // whether its bits also go into sMouseBindMask.
            for (int k = 0; k < VIDEO_BIND_KEYS && !code; k++)
                if (codeDown(codes[k], use, mouse)) code = codes[k];
            if (!code) continue;
            if ((c == 3 || c == 4) && isMouseCode(code) && g_portWatchMouseOpen) continue;
            u16 mask = videoControlBindMask(c);
            if (mask) {
                // On such a pad a code bound both to one of controls 6 to 9 and to a stick
                // direction, 14 to 17, does not press the button of 6 to 9.
                if (p64 && c >= 6 && c <= 9) {
                    bool onStick = false;
                    for (int s = 14; s <= 17; s++) {
                        const int *sc = videoBindCodes(s, 0);
                        for (int k = 0; k < VIDEO_BIND_KEYS; k++) onStick = onStick || sc[k] == code;
                    }
                    if (onStick) continue;
                }
                button |= mask;
                if (isMouseCode(code)) sMouseBindMask |= mask;
            } else if (c == 14) {
                y += 85;
            } else if (c == 15) {
                y -= 85;
            } else if (c == 16) {
                x -= 85;
            } else if (c == 17 && x >= 0) {
                // Control 16 is handled first, so with both down x is already -85 and this is
                // skipped: 16 wins. Controls 14 and 15 cancel out instead, 85 - 85 = 0.
                x += 85;
            }
        }
        // Taken before x and y are zeroed for the other pad type, so the directions remain
        // readable through portVideoKbdDigitalMove.
        s_KbdDigX = (x > 0) - (x < 0);
        s_KbdDigY = (y > 0) - (y < 0);
        if (p64) {
            x = y = 0;
            s_KbdStickDown = false;
        } else {
            s_KbdStickDown = x || y;
        }
        pad->stick_x = (s8)x;
        pad->stick_y = (s8)y;
        int lx = 0, ly = 0;
        if (listDown(videoBindCodes(18, 0), use, mouse)) ly += 85;
        if (listDown(videoBindCodes(19, 0), use, mouse)) ly -= 85;
        if (listDown(videoBindCodes(20, 0), use, mouse)) lx -= 85;
        if (listDown(videoBindCodes(21, 0), use, mouse)) lx += 85;
        s_LookDigitalX = lx;
        s_LookDigitalY = ly;

        static int dump = -1;
        if (dump < 0) dump = getenv("QV_DUMP_JARN") != nullptr;
        if (dump && ++sMapPolls % 60 == 0) {
            fprintf(stderr, "in: btn=%04x sx=%d sy=%d raw q=%d e=%d spc=%d ret=%d up=%d mouse=%d\n", button, x, y,
                    use[SDL_SCANCODE_Q], use[SDL_SCANCODE_E], use[SDL_SCANCODE_SPACE], use[SDL_SCANCODE_RETURN],
                    use[SDL_SCANCODE_UP], (int)(rawMouse & 1));
        }
    }
    testDrivers(pad, &button);
    // Has to come before portKbmApplyContext, which adds and removes bits in pad->button; stored
    // afterwards, this would wipe out its changes.
    pad->button = button;
    if (mapped) portKbmApplyContext(pad, &keys);
}

// --- Latches and reads ----------------------------------------------------------------------

static bool takeLatch(bool *latch) {
    // Reading clears the latch, so a press is reported to one caller. Several presses between two
    // reads count as one.
    bool v = *latch;
    *latch = false;
    return v;
}
int portVideoMouseUnlockPressed(void) { return takeLatch(&sMouseUnlockLatched); }
int portVideoClassicTogglePressed(void) { return takeLatch(&sClassicToggleLatched); }
int portMouseAimPressed(void) { return takeLatch(&sMouseAimLatched); }
int portMouseClickPressed(void) { return takeLatch(&sMouseClickLatched); }
int portVideoDeleteEdge(void) { return takeLatch(&s_DelEdge); }
int portMouseWheelSteps(void) {
    // The net count since the last call, up being positive: two notches up and one down give 1.
    int v = sWheelLatch;
    sWheelLatch = 0;
    return v;
}
int portMouseClickHeld(void) { return sMouseClickHeld; }
u16 portMouseBindMask(void) { return sMouseBindMask; }
void portVideoKbdDigitalMove(int *dx, int *dy) {
    if (dx) *dx = s_KbdDigX;
    if (dy) *dy = s_KbdDigY;
}
int portVideoKbdStickDown(void) { return s_KbdStickDown; }
int portVideoLookDigital(int *x, int *y) {
    if (x) *x = s_LookDigitalX;
    if (y) *y = s_LookDigitalY;
    return s_LookDigitalX || s_LookDigitalY;
}
int portVideoMouseUnlockBound(void) {
    const int *c = videoBindCodes(PORTACT_MOUSE_UNLOCK, 1);
    return c && (c[0] || c[1] || c[2] || c[3]);
}
void portReturnStartTickConsume(void) {
    // Moves the polled flag over once per game tick. The answer of portReturnStartThisTick then
    // stays the same for the whole tick, however many polls fall into it.
    sReturnStartTick = sReturnStartPolled;
    sReturnStartPolled = false;
}
int portReturnStartThisTick(void) { return sReturnStartTick; }
int portVideoCapsState(void) {
    SDL_Keymod m = g_PortInputSdl->getModState();
    // Shift reverses Caps Lock, as in typing: either one alone gives 1, both together give 0.
    return ((m & KMOD_CAPS) != 0) != ((m & KMOD_SHIFT) != 0);
}

void portKbmTestReset(void) {
    memset(sHeldOverKeys, 0, sizeof sHeldOverKeys);
    sHeldOverMouse = 0;
    sHeldOverAny = sConWasOpen = false;
    sFocusWas = true;
    portVideoBindCaptureCancel();
    s_BindCooldownOn = false;
    s_DelPrev = s_DelEdge = false;
    sWheelUpNotches = sWheelDownNotches = sWheelLatch = 0;
    sWheelUpNow = sWheelDownNow = sWheelUpPrev = sWheelDownPrev = false;
    sMapPolls = 0;
    // The test drivers read their switches again at their next use.
    sDrivers = KbmDrivers{};
    sMouseMovedLatch = sMouseClickPrev = sMouseClickLatched = sMouseClickHeld = false;
    sMouseAimPrev = sMouseAimLatched = false;
    sMouseUnlockPrev = sMouseUnlockLatched = sClassicTogglePrev = sClassicToggleLatched = false;
    sReturnStartPolled = sReturnStartTick = false;
    s_TextActive = s_TextStartAny = false;
    s_TextHead = s_TextCount = 0;
    sEscapeWasDown = false;
    sNoInput = -1;
    // The keyboard's last stick reading, which the pad slots read too.
    s_KbdDigX = s_KbdDigY = 0;
    s_KbdStickDown = false;
    s_LookDigitalX = s_LookDigitalY = 0;
}

// --- Mouse to menu coordinates ---------------------------------------------------------------

// The window's menu area: with widescreen on, the centred 4:3 part.
static bool menuArea(int *w, int *h, int *areaW, int *offset) {
    if (!g_PortInputSdl->videoUp()) return false;
    // The game window's size as the renderer knows it: the window with the
    // keyboard focus may be another one, or none.
    uint32_t real = __atomic_load_n(&gfx_real_window_width, __ATOMIC_RELAXED);
    *w = (int)(real ? real : gfx_current_window_dimensions.width);
    *h = (int)gfx_current_window_dimensions.height;
    if (*w <= 0 || *h <= 0) return false;
    char wide[16] = "0";
    portVideoIniGetKey("widescreen", wide, sizeof wide);
    *areaW = *w;
    if (atoi(wide) != 0) {
        // A 1920 by 1080 window gives 1080 * 4 / 3 = 1440 pixels of menu with 240 left free on
        // each side. A window narrower than 4:3 keeps its full width.
        int fourThree = *h * 4 / 3;
        if (fourThree < *areaW) *areaW = fourThree;
    }
    *offset = (*w - *areaW) / 2;
    return *areaW > 0;
}

int portMouseMenuPos(int *gx, int *gy, int left, int top, int width, int height) {
    int w, h, aw, off;
    if (!menuArea(&w, &h, &aw, &off)) return 0;
    int mx, my, moved;
    portInputMouseWindowPos(&mx, &my, &moved);
    // Returns 0 for a resting mouse, leaving the caller's position alone. The latch is read here
    // but not cleared; portMouseWatchPos takes it.
    if (!moved && !sMouseMovedLatch) return 0;
    // In a 1920 by 1080 widescreen window and a menu 320 wide from 0, pixel 960 gives (960 - 240)
    // * 320 / 1440 = 160. Nothing is clamped, so pixel 0 in the free strip gives -53.
    if (gx) *gx = (mx - off) * width / aw + left;
    if (gy) *gy = my * height / h + top;
    return 1;
}

int portMouseWatchPos(int *nx, int *ny, int *moved) {
    int w, h, aw, off;
    int mx, my, m;
    portInputMouseWindowPos(&mx, &my, &m);
    // The latch is taken whether or not the mouse moved at this poll, so an
    // old movement is not reported again at the next call.
    bool latched = takeLatch(&sMouseMovedLatch);
    if (moved) *moved = m || latched;
    // The movement is reported and its latch cleared even when there is no menu area and the
    // position is left unset.
    if (!menuArea(&w, &h, &aw, &off)) return 0;
    if (nx) *nx = (mx - off) * 320 / aw;
    if (ny) *ny = my * 240 / h;
    return 1;
}

// A menu point back to window pixels; false when there is nothing to map.
static bool menuToWindow(int gx, int gy, int left, int top, int width, int height, int *px, int *py) {
    int w, h, aw, off;
    // The sizes are divisors below, so an empty menu is turned away first. The formulas undo
    // portMouseMenuPos, apart from what integer division cuts off.
    if (width <= 0 || height <= 0 || !menuArea(&w, &h, &aw, &off)) return false;
    *px = (gx - left) * aw / width + off;
    *py = (gy - top) * h / height;
    return true;
}

void portMouseMenuWarp(int gx, int gy, int left, int top, int width, int height) {
    int px, py;
    if (menuToWindow(gx, gy, left, top, width, height, &px, &py)) portInputMouseWarp(px, py);
}

void portMouseMenuPark(int gx, int gy, int cx, int cy, int left, int top, int width, int height) {
    int px, py;
    // The window position comes from cx and cy. The last argument tells which axes differ from gx
    // and gy: 1 for x, 2 for y, 3 for both.
    if (menuToWindow(cx, cy, left, top, width, height, &px, &py))
        portInputMousePark(px, py, (cx != gx ? 1 : 0) | (cy != gy ? 2 : 0));
}
