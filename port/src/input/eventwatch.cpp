// The SDL event watch: it sees every event as SDL delivers it, before the
// window's own event loop takes it from the queue. It hands device arrival
// and removal to the slot assignment, tracks focus and touch-driven
// pointers, passes the wheel to the bind layer, latches Escape and the grab
// key for their readers, and runs the in-game console's keys and text.
// The latches are plain flags: the watch sets them, one reader clears each.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input.h"

static volatile s32 sEscLatched;
static s32 sConSwallowAny;        // drop the next text event
static SDL_Keycode sConSwallowKey;  // then drop leading copies of this character

int portEscPressed(void) {
    s32 was = sEscLatched;
    sEscLatched = 0;
    return was;
}

static void textInput(bool on) {
    if (on) g_PortInputSdl->startTextInput();
    else g_PortInputSdl->stopTextInput();
}

// The key left of 1: on layouts where it types a digit or letter it stays a
// typing key while the console is open.
static void consoleKey(const SDL_KeyboardEvent &k) {
    SDL_Keycode sym = k.keysym.sym;
    bool types = (sym >= '0' && sym <= '9') || (sym >= 'a' && sym <= 'z');
    if (types && portConIsOpen()) {
        sConSwallowAny = 0;
        sConSwallowKey = 0;
        return;
    }
    if (portTextInputActive()) {
        sConSwallowAny = 0;
        return;
    }
    if (!k.repeat) textInput(portConToggle() != 0);
    if (portConIsOpen()) {
        // The key's own character must not land in the line it opened.
        sConSwallowAny = 1;
        sConSwallowKey = sym >= 33 && sym <= 126 ? sym : 0;
    }
}

static void otherKey(const SDL_KeyboardEvent &k) {
    sConSwallowAny = 0;
    SDL_Keycode sym = k.keysym.sym;
    if (!portConIsOpen()) {
        if (sym == SDLK_ESCAPE && !k.repeat) sEscLatched = 1;
        if (sym == SDLK_F1 && !k.repeat && !(portVideoMouseUnlockBound() && !portTextInputActive()))
            portInputMouseGrabToggle();
        return;
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: portConKey(PORTCON_KEY_ENTER); break;
    case SDLK_BACKSPACE: portConKey(PORTCON_KEY_BACKSPACE); break;
    case SDLK_HOME: portConKey(PORTCON_KEY_HOME); break;
    case SDLK_END: portConKey(PORTCON_KEY_END); break;
    case SDLK_PAGEUP: portConKey(PORTCON_KEY_PAGEUP); break;
    case SDLK_PAGEDOWN: portConKey(PORTCON_KEY_PAGEDOWN); break;
    case SDLK_UP: portConKey(PORTCON_KEY_UP); break;
    case SDLK_DOWN: portConKey(PORTCON_KEY_DOWN); break;
    case SDLK_ESCAPE:
        portConClose();
        textInput(false);
        break;
    case SDLK_F1:
        if (!k.repeat) portInputMouseGrabToggle();
        break;
    default: break;
    }
}

static void textEvent(const SDL_TextInputEvent &t) {
    if (!portConIsOpen()) return;
    if (sConSwallowAny) {
        sConSwallowAny = 0;
        return;
    }
    const char *p = t.text, *end = t.text + sizeof t.text;
    if (sConSwallowKey) {
        while (p < end && *p && (unsigned char)*p == sConSwallowKey) p++;
        sConSwallowKey = 0;
    }
    for (; p < end && *p; p++) portConTextChar((unsigned char)*p);
}

int inputEventWatch(void *, SDL_Event *ev) {
    if (!ev) return 0;
    switch (ev->type) {
    case SDL_JOYDEVICEADDED:
        if (inputPadsStarted()) inputDeviceAdded(ev->jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        if (inputPadsStarted()) inputDeviceRemoved(ev->jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMAPPED:
        inputBindsChanged();
        break;
    case SDL_WINDOWEVENT:
        if (ev->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s_WindowFocused = 1;
        else if (ev->window.event == SDL_WINDOWEVENT_FOCUS_LOST) s_WindowFocused = 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
        inputMouseTouchNote(1, ev->button.which == SDL_TOUCH_MOUSEID);
        break;
    case SDL_MOUSEMOTION:
        inputMouseTouchNote(0, ev->motion.which == SDL_TOUCH_MOUSEID);
        break;
    case SDL_MOUSEWHEEL:
        if (!(g_PadOpt.bgInput && !s_WindowFocused)) videoMouseWheel(ev->wheel.y);
        break;
    case SDL_KEYDOWN:
        if (ev->key.keysym.scancode == SDL_SCANCODE_GRAVE) consoleKey(ev->key);
        else otherKey(ev->key);
        break;
    case SDL_TEXTINPUT:
        textEvent(ev->text);
        break;
    default: break;
    }
    return 0;
}

void inputEventWatchTestReset(void) {
    sEscLatched = 0;
    sConSwallowAny = 0;
    sConSwallowKey = 0;
}
