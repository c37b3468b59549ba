// The SDL event watch fed synthetic events: the console key by keyboard
// layout and its swallowed text, the console's keys, the Escape and grab
// latches, the wheel and the touch flags.
#include "pad_fixture.h"

#include "core/port_console_internal.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"

#include <string>
#include <vector>

namespace {

class EventWatch : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        portConInit();
        testing::internal::CaptureStderr();
        videoKbmBindsReset();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        portConInit();
        PadTest::TearDown();
    }
    static void key(SDL_Scancode sc, SDL_Keycode sym, bool repeat = false) {
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.scancode = sc;
        ev.key.keysym.sym = sym;
        ev.key.repeat = repeat ? 1 : 0;
        inputEventWatch(nullptr, &ev);
    }
    static void text(const char *t) {
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = SDL_TEXTINPUT;
        snprintf(ev.text.text, sizeof ev.text.text, "%s", t);
        inputEventWatch(nullptr, &ev);
    }
    static std::string line() { return portConTestState()->conInput; }
};

TEST_F(EventWatch, TheConsoleKeyByKeyboardLayout) {
    const struct {
        const char *name;
        SDL_Keycode sym;  // what the key left of 1 types on the layout
        const char *typed;  // its text event and the next one
        const char *lineAfter;
    } cases[] = {
        {"a symbol key opens without typing itself, leading copies dropped", '`', "``x", "x"},
        {"a caret likewise", '^', "^^^y", "y"},
        {"a key with no printable character", SDLK_UNKNOWN, "z", "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        portConInit();
        key(SDL_SCANCODE_GRAVE, c.sym);
        ASSERT_EQ(portConIsOpen(), 1);
        EXPECT_TRUE(fakeSdl().textOn);
        text(std::string(1, (char)(c.sym > 0 && c.sym < 127 ? c.sym : '?')).c_str());
        text(c.typed);
        EXPECT_EQ(line(), c.lineAfter);
        key(SDL_SCANCODE_GRAVE, c.sym);
        EXPECT_EQ(portConIsOpen(), 0);
        EXPECT_FALSE(fakeSdl().textOn);
    }

    // A layout where that key types a letter: a letter while open, the
    // toggle while closed.
    portConInit();
    key(SDL_SCANCODE_GRAVE, 'o');
    ASSERT_EQ(portConIsOpen(), 1);
    text("o");
    key(SDL_SCANCODE_GRAVE, 'o');
    text("o");
    EXPECT_EQ(portConIsOpen(), 1);
    EXPECT_EQ(line(), "o");
}

TEST_F(EventWatch, ConsoleKeysGoToTheOpenConsoleAndEscapeClosesIt) {
    key(SDL_SCANCODE_GRAVE, '`');
    text("`");
    text("ab");
    key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_EQ(line(), "a");
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(portConIsOpen(), 0);
    EXPECT_FALSE(fakeSdl().textOn);
    EXPECT_EQ(portEscPressed(), 0);  // Escape closed the console; it is not latched
    text("zz");                      // typing with the console closed goes elsewhere
    EXPECT_EQ(line(), "a");
}

TEST_F(EventWatch, EscapeLatchesOncePerPressEvenWhenRepeated) {
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    EXPECT_EQ(portEscPressed(), 1);
    EXPECT_EQ(portEscPressed(), 0);
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(portEscPressed(), 1);
}

TEST_F(EventWatch, WheelTouchAndFocus) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    inputEventWatch(nullptr, &ev);
    EXPECT_EQ(portInputWindowFocused(), 0);
    ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    inputEventWatch(nullptr, &ev);
    EXPECT_EQ(portInputWindowFocused(), 1);

    // Notches reach the bind layer; with background input on, not while
    // the window lacks the focus.
    auto wheelStep = [](int y, bool focused) {
        portKbmTestReset();
        s_WindowFocused = focused;
        SDL_Event w;
        SDL_zero(w);
        w.type = SDL_MOUSEWHEEL;
        w.wheel.y = y;
        inputEventWatch(nullptr, &w);
        s_WindowFocused = 1;
        OSContPad pad = {};
        videoGetPad(&pad);
        return portMouseWheelSteps();
    };
    EXPECT_EQ(wheelStep(-1, true), -1);
    EXPECT_EQ(wheelStep(1, false), 1);
    portInputSetOption("background_input", "1");
    EXPECT_EQ(wheelStep(-1, false), 0);
    EXPECT_EQ(wheelStep(-1, true), -1);
    portInputSetOption("background_input", "0");
    portKbmTestReset();
}

}  // namespace
