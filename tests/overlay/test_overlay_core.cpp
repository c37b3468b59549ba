// The overlay core headless: the event hook's table, the input gate, the
// render hook's lazy context, frame time and openings.
#include "overlay/overlay_fixture.h"

#include <imgui_internal.h>

#include "input/pad_internal.h"
#include "port_watch.h"

#include <stdlib.h>

namespace {

using OverlayEvents = OverlayTest;

// Picks the pad chord that toggles the overlay: 0 is BACK with START in either order, 1 is both
// stick buttons, and with 2 BACK and START do nothing. The guide button opens it in each of the
// three. The option is global and outlives a test, so a test that depends on it sets it first.
void setChord(int mode) { SDL_AtomicSet(&g_PadOpt.overlayPad, mode); }

TEST_F(OverlayEvents, F1TogglesAndIsSwallowedButClosedKeysReachTheGame) {
    setChord(0);
    ::testing::internal::CaptureStderr();
    // send() gives back the event hook's answer: 1 means the overlay swallowed the event, 0 that
    // the game gets it too.
    EXPECT_EQ(send(key(SDLK_a, true)), 0) << "closed: the game gets its keys";
    EXPECT_TRUE(ov::held(OvKey_A)) << "held keys are tracked whatever the state";
    EXPECT_EQ(send(key(SDLK_F1, true)), 1);
    EXPECT_EQ(portOverlayIsOpen(), 1);
    // The last argument marks a key repeat. Without this rule a held F1 would open and close the
    // overlay in turn.
    EXPECT_EQ(send(key(SDLK_F1, true, 0, true)), 1) << "a repeat does not toggle";
    EXPECT_EQ(portOverlayIsOpen(), 1);
    // The release is swallowed like the press, so the game does not see a key go up that it never
    // saw go down.
    EXPECT_EQ(send(key(SDLK_F1, false)), 1);
    EXPECT_EQ(send(key(SDLK_F1, true)), 1);
    EXPECT_EQ(portOverlayIsOpen(), 0);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: overlay: open\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: overlay: closed\n"), std::string::npos) << log;
    EXPECT_TRUE(queued().empty()) << "F1 is never queued";
}

TEST_F(OverlayEvents, OpenQueuesModifiersKeysAndDecodedText) {
    portOverlayOpen(-1, -1);
    EXPECT_EQ(send(key(SDLK_x, true, KMOD_RSHIFT)), 1);
    auto q = queued();
    // A key press queues three modifier records and then the key itself, so X is the last of four.
    // The modifiers come first so that they are already set when the key is handled.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].a, OvMod_Ctrl);
    EXPECT_EQ(q[0].b, 0);
    EXPECT_EQ(q[1].a, OvMod_Shift);
    EXPECT_EQ(q[1].b, 1) << "either shift key counts";
    EXPECT_EQ(q[3].kind, EV_KEY);
    EXPECT_EQ(q[3].a, OvKey_X);
    EXPECT_EQ(OverlayFake::textOn, 1) << "text input started while the overlay takes input";
    // An unmapped key: only the modifier records, still swallowed.
    ovCoreTestReset();
    portOverlayOpen(-1, -1);
    EXPECT_EQ(send(key(SDLK_LGUI, true)), 1);
    EXPECT_EQ(queued().size(), 3u);

    // The last literal is written in two parts because b is a hex digit and would otherwise be
    // read as part of the \x82 escape.
    struct Case {
        const char *text;
        // The code points expected, one record each. For the three bytes E2 82 AC the lead byte
        // gives 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC. Cut off after the
        // second byte, the same sum stops at 0x82, and that is queued before the b.
        std::vector<unsigned> cps;
    } cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE2\x82" "b", {0x82, 'b'}},  // cut off: the b ends the sequence and stands alone
    };
    for (const Case &c : cases) {
        ovCoreTestReset();
        portOverlayOpen(-1, -1);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof e.text.text, "%s", c.text);
        EXPECT_EQ(send(e), 1);
        auto v = queued();
        ASSERT_EQ(v.size(), c.cps.size()) << c.text;
        for (size_t i = 0; i < v.size(); i++) {
            EXPECT_EQ(v[i].kind, EV_CHAR);
            EXPECT_EQ(v[i].ch, c.cps[i]) << c.text << " #" << i;
        }
    }
}

TEST_F(OverlayEvents, MouseButtonsWheelAndQueueLimit) {
    portOverlayOpen(-1, -1);
    // SDL counts left, middle, right as 1, 2, 3, while Dear ImGui counts left, right, middle as 0,
    // 1, 2, so the last two change places. Button 4 has no match: it is swallowed but queues
    // nothing.
    const int sdl[] = {1, 2, 3, 4};
    const int im[] = {0, 2, 1, -1};
    for (int i = 0; i < 4; i++) {
        ovCoreTestReset();
        portOverlayOpen(-1, -1);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = (Uint8)sdl[i];
        e.button.x = 10;
        e.button.y = 20;
        EXPECT_EQ(send(e), 1);
        auto q = queued();
        if (im[i] < 0) {
            EXPECT_TRUE(q.empty());
            continue;
        }
        // The position goes in ahead of the button, so the click lands at the event's own
        // coordinates even if no motion came before it.
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].kind, EV_MOUSE_POS);
        EXPECT_EQ(q[1].kind, EV_MOUSE_BUTTON);
        EXPECT_EQ(q[1].a, im[i]) << "SDL button " << sdl[i];
    }
    ovCoreTestReset();
    portOverlayOpen(-1, -1);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    // Each motion carries its index as x, so the last record tells which ones were kept: a full
    // queue drops the newest event and leaves the older ones in place.
    for (int i = 0; i < OV_QUEUE_MAX + 1; i++) {
        m.motion.x = i;
        send(m);
    }
    auto q = queued();
    ASSERT_EQ(q.size(), (size_t)OV_QUEUE_MAX);
    EXPECT_EQ(q.back().fx, (float)(OV_QUEUE_MAX - 1)) << "the 513th is dropped";
}

TEST_F(OverlayEvents, ChordModesGuideAndTheGate) {
    struct Case {
        int mode;
        // Pressed in this order with no release between, so for a pair the second press completes
        // the chord.
        std::vector<int> downs;
        bool opens;
    } cases[] = {
        {0, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START}, true},
        {0, {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}, true},
        {1, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START}, false},
        {1, {SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK}, true},
        {2, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START}, false},
        {0, {SDL_CONTROLLER_BUTTON_GUIDE}, true},
        {1, {SDL_CONTROLLER_BUTTON_GUIDE}, true},
        {2, {SDL_CONTROLLER_BUTTON_GUIDE}, true},
    };
    for (const Case &c : cases) {
        ovCoreTestReset();
        setChord(c.mode);
        for (int b : c.downs) EXPECT_EQ(send(pad(b, true)), 0) << "pad events stay the pad layer's";
        EXPECT_EQ(portOverlayIsOpen(), c.opens ? 1 : 0) << "mode " << c.mode << " first " << c.downs[0];
        // Checked only where START comes second, as the press that completes the chord; queued, it
        // would act at once on the overlay it has just opened.
        if (c.opens && c.downs.size() == 2 && c.downs[1] == SDL_CONTROLLER_BUTTON_START) {
            for (const OvEv &e : queued()) EXPECT_NE(e.a, OvKey_GamepadStart) << "the chord's button is not queued";
        }
    }
    // The gate: after closing, the pads stay neutral until every button is up.
    ovCoreTestReset();
    setChord(0);
    // BACK stays down throughout this part. START opens the overlay, and letting it go and
    // pressing it again completes the chord a second time and closes it.
    send(pad(SDL_CONTROLLER_BUTTON_BACK, true));
    send(pad(SDL_CONTROLLER_BUTTON_START, true));
    EXPECT_TRUE(portOverlayBlocksInput(true));
    send(pad(SDL_CONTROLLER_BUTTON_START, false));
    send(pad(SDL_CONTROLLER_BUTTON_START, true));
    EXPECT_EQ(portOverlayIsOpen(), 0);
    // The argument says whether a pad button is still down. The overlay is closed here, but the
    // buttons of the chord would reach the game as fresh input. One call with false ends the wait,
    // and after that a held button no longer blocks.
    EXPECT_TRUE(portOverlayBlocksInput(true)) << "still held";
    EXPECT_FALSE(portOverlayBlocksInput(false));
    EXPECT_FALSE(portOverlayBlocksInput(true)) << "latch cleared";
    // The option is global, so the default chord is put back for the tests that follow.
    setChord(0);
}

TEST_F(OverlayEvents, F1WhileAPopupCapturesDoesNothingButIsSwallowed) {
    const char *b[] = {"OK"};
    // No frame runs between the popup and the key press: the capture has to hold from the call
    // itself, or an F1 in that gap would open the overlay behind the popup.
    int id = portOverlayPopup("T", "x", b, 1, 0);
    EXPECT_TRUE(ov::capturing()) << "at once, before any frame";
    EXPECT_EQ(send(key(SDLK_F1, true)), 1);
    EXPECT_EQ(portOverlayIsOpen(), 0);
    // The popup would otherwise go on capturing input in later tests.
    portOverlayDismiss(id);
}

TEST_F(OverlayEvents, FocusLossClearsHeldKeys) {
    send(key(SDLK_a, true));
    send(pad(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_TRUE(ov::held(OvKey_GamepadFaceDown));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The event is passed on as well as used. A key let go while another window has the focus
    // sends no release here, so without the clearing it would count as held from then on.
    EXPECT_EQ(send(e), 0);
    EXPECT_FALSE(ov::held(OvKey_A));
    EXPECT_FALSE(ov::held(OvKey_GamepadFaceDown));
    auto q = queued();
    // The A key and the pad button were sent while the overlay was closed, so they were tracked
    // but not queued.
    ASSERT_EQ(q.size(), 1u) << "focus is queued even while closed";
    EXPECT_EQ(q[0].kind, EV_FOCUS);
    // held() is also asked about numbers that stand for no pressed key, a negative one among them,
    // and has to answer false.
    EXPECT_FALSE(ov::held(0));
    EXPECT_FALSE(ov::held(667));
    EXPECT_FALSE(ov::held(-5));
}

TEST_F(OverlayEvents, StickHysteresisTriggersAndRightStick) {
    portOverlayOpen(-1, -1);
    // The state in the newest record for the left direction, or -1 if there is none. Reading the
    // queue does not empty it, so records add up from one send to the next.
    auto dpadLeft = [&] {
        int last = -1;
        for (const OvEv &e : queued())
            if (e.kind == EV_PAD_BUTTON && e.a == OvKey_GamepadDpadLeft) last = e.b;
        return last;
    };
    // The same -0.45 gives a different answer from rest than after -0.6: the press limit lies
    // between 0.45 and 0.6 and the release limit between 0.3 and 0.45. The gap keeps a stick that
    // trembles near one limit from pressing again and again.
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, -0.45f));
    EXPECT_EQ(dpadLeft(), -1) << "from rest -0.45 does not press";
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, -0.6f));
    EXPECT_EQ(dpadLeft(), 1);
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, -0.45f));
    EXPECT_EQ(dpadLeft(), 1) << "still pressed: no new record";
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, -0.3f));
    EXPECT_EQ(dpadLeft(), 0);
    auto q = queued();
    // Analog: -0.45 gives LStickLeft 0.45, RStickRight 0.
    EXPECT_EQ(q[0].a, OvKey_GamepadLStickLeft);
    EXPECT_NEAR(q[0].fx, 0.45f, 1e-3);
    EXPECT_EQ(q[1].a, OvKey_GamepadLStickRight);
    EXPECT_EQ(q[1].fx, 0.0f);

    ovCoreTestReset();
    portOverlayOpen(-1, -1);
    send(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.4f));
    send(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f));
    q = queued();
    ASSERT_EQ(q.size(), 2u);
    // A trigger pulled to 0.4 still makes a record, but its value is 0; at 0.9 the value goes
    // through unchanged.
    EXPECT_EQ(q[0].fx, 0.0f);
    EXPECT_EQ(q[1].a, OvKey_GamepadR2);
    EXPECT_NEAR(q[1].fx, 0.9f, 1e-3);
    send(axis(SDL_CONTROLLER_AXIS_RIGHTY, 0.5f));
    // The stick is reported in thousandths, cut and not rounded: 0.5 gives a raw 16383, and 16383
    // / 32.767 is 499.98, so 499 is expected and not 500.
    EXPECT_EQ(ovCoreRightY(), (int)((Sint16)(0.5f * 32767.0f) / 32.767f));
    portOverlayClose();
    send(axis(SDL_CONTROLLER_AXIS_RIGHTY, 0.5f));
    EXPECT_EQ(ovCoreRightY(), 0) << "closed: the right stick is the game's";
}

TEST_F(OverlayEvents, PadFamilyDetectionAndTheEnvironmentSwitch) {
    // The controller type the fake reports when the overlay asks about the pad behind an event.
    OverlayFake::ctrlType = 11;  // the left Quibo pad
    send(pad(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::QuiboLeft);
    EXPECT_EQ(ov::padLayout(), ov::FaceLayout::EastAccepts);
    send(key(SDLK_a, true));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::Keyboard);
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    send(added);
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::Keyboard) << "a new pad does not win once the keyboard was used";
    // Another family than before, so the switch at 0.6 shows that the type is looked up again and
    // not remembered from the first pad.
    OverlayFake::ctrlType = 4;
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, 0.4f));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::Keyboard) << "small axis moves do not count";
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::PS4);

    ovCoreTestReset();
    setenv("QV_OVERLAY_PAD", "quibo", 1);
    // A type of another family, so the result below can only come from the variable. Neither this
    // pad nor the key press after it may change the family.
    OverlayFake::ctrlType = 2;
    send(pad(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::QuiboLeft) << "the first family whose name begins so, fixed";
    EXPECT_EQ(ov::padLayout(), ov::FaceLayout::EastAccepts);
    send(key(SDLK_a, true));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::QuiboLeft);

    ovCoreTestReset();
    setenv("QV_OVERLAY_PAD", "nope", 1);
    send(pad(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_EQ(ov::padFamily(), ov::PadFamily::Xbox) << "no match leaves detection on";
    // Left set, the variable would reach the pad tests that run after this one.
    unsetenv("QV_OVERLAY_PAD");
}

TEST_F(OverlayEvents, BindingCaptureEscapePushesCancel) {
    ASSERT_NE(portBindCaptureBegin(0, 0), 0);
    portOverlayOpen(-1, -1);
    OvCmd drain[OV_CMD_QUEUE];
    // Takes out whatever is queued already, so the one command counted below is the cancel.
    ovBridgeTake(drain);
    EXPECT_EQ(send(key(SDLK_ESCAPE, true)), 1);
    EXPECT_EQ(send(key(SDLK_F1, true)), 1);
    EXPECT_EQ(portOverlayIsOpen(), 1) << "F1 binds, it does not close";
    EXPECT_EQ(send(pad(SDL_CONTROLLER_BUTTON_A, true)), 0) << "the capture sees pad buttons";
    // While a binding is captured, Escape becomes a command, and neither F1 nor the pad button is
    // queued for the overlay, since a key being bound must not also work the menus.
    EXPECT_TRUE(queued().empty());
    OvCmd got[OV_CMD_QUEUE];
    int n = ovBridgeTake(got);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0].type, OV_CMD_BIND_CANCEL);
    // The cancel command was only taken from the bridge here and nothing acted on it, so the
    // capture is ended by hand.
    portBindCaptureCancel();
}

using OverlayRender = OverlayTest;

TEST_F(OverlayRender, LazyContextOpeningsAndFrameTime) {
    ::testing::internal::CaptureStderr();
    frame();
    // The Dear ImGui context outlives a test, so an earlier one may have made it already. The
    // ready line is then not expected, as it is written only when the context is made.
    bool early = ovCoreImGuiReady();
    if (!early) {
        EXPECT_FALSE(ovCoreImGuiReady()) << "closed and idle: no context";
    }
    portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0);
    frame();
    frame();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ovCoreImGuiReady());
    size_t at = log.find("qv: overlay: Dear ImGui 1.86 ready");
    if (!early) {
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("qv: overlay: Dear ImGui 1.86 ready", at + 1), std::string::npos) << "one ready line";
    }
    // A 0.7 s stall counts as 1/60 s.
    frame(0.7);
    EXPECT_NEAR(ImGui::GetIO().DeltaTime, 1.0f / 60, 1e-6);
    // 0.1 s is a slow frame but no stall, so it reaches Dear ImGui as it is.
    frame(0.1);
    EXPECT_NEAR(ImGui::GetIO().DeltaTime, 0.1f, 1e-4);
}

TEST_F(OverlayRender, PageScaleBannerAndCrosshair) {
    // The overlay stays closed in this test; the banner alone has to bring up the context and the
    // theme.
    portOverlaySetBanner(std::string(300, 'x').c_str());
    frame();
    EXPECT_TRUE(ovCoreImGuiReady()) << "a banner is something visible";
    EXPECT_FLOAT_EQ(ovThemeScale(), 1.0f);
    // Twice the width and height of 1920 x 1080 gives scale 2, so a frame padding of 10 becomes
    // 20. Back at the first size it must be 10 again, which holds only if each change starts from
    // the unscaled style.
    OverlayFake::width = 3840;
    OverlayFake::height = 2160;
    frame();
    EXPECT_FLOAT_EQ(ovThemeScale(), 2.0f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 20.0f);
    OverlayFake::width = 1920;
    OverlayFake::height = 1080;
    frame();
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 10.0f) << "rebuilt, not scaled twice";
    EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, 10.0f);
}

TEST_F(OverlayRender, OpeningHandsTheWantedTabOnce) {
    portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0);
    frame();
    int tab, page;
    // Gives the tab and page that the latest opening asked for; -1 means it asked for none and the
    // overlay stays where it was.
    ovCoreLastOpened(&tab, &page);
    EXPECT_EQ(tab, 3);
    EXPECT_EQ(page, 0);
    send(key(SDLK_F1, true));
    send(key(SDLK_F1, false));
    // A frame must run between closing and opening: openings are handled in the render hook, which
    // would not notice a close and an open within one frame.
    frame();
    EXPECT_FALSE(portOverlayIsOpen());
    send(key(SDLK_F1, true));
    send(key(SDLK_F1, false));
    frame();
    ovCoreLastOpened(&tab, &page);
    EXPECT_EQ(tab, -1) << "F1 keeps the last tab";
    EXPECT_EQ(page, -1);
    // The wanted tab was exchanged: a later opening by the API alone keeps it too.
    portOverlayClose();
    frame();
    // Asks for a page but no tab. A tab still stored from the first opening would show up here as
    // 3.
    portOverlayOpen(-1, 1);
    frame();
    ovCoreLastOpened(&tab, &page);
    EXPECT_EQ(tab, -1);
    EXPECT_EQ(page, 1);
}

// The right stick scrolls the navigation window, faster the longer it is held.
TEST_F(OverlayRender, RightStickScrollAndItsBoost) {
    portOverlayOpen(-1, -1);
    ov::SidebarDesc d;
    d.title = "LIST";
    // As many rows as a sidebar takes, each made higher by its hint, so the list is longer than
    // its window and can scroll.
    d.itemCount = ov::KIT_MAX_ROWS;
    for (int i = 0; i < d.itemCount; i++) {
        d.items[i].label = "row";
        d.items[i].hint = "a hint makes the row 70 high";
    }
    ov::sidebar(d);
    // Lets the sidebar finish sliding in and take the navigation focus; the scrolling acts on the
    // focused window only.
    for (int i = 0; i < 20; i++) frame();
    ImGuiWindow *w = ImGui::GetCurrentContext()->NavWindow;
    ASSERT_NE(w, nullptr);
    // Room for the three steps below: from 0 they reach 18, 43 and 70. With less, the scroll would
    // stop at its limit and the sums would not match.
    ASSERT_GT(w->ScrollMax.y, 80.0f);
    float y0 = w->Scroll.y;
    send(axis(SDL_CONTROLLER_AXIS_RIGHTY, 0.15f));
    frame(0.5);
    frame(0.5);
    EXPECT_FLOAT_EQ(w->Scroll.y, y0) << "inside the dead zone";
    SDL_Event right = axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    // Set raw because the value is cut to whole thousandths: 9831 / 32.767 is just over 300, while
    // 9830 would give 299.
    right.caxis.value = 9831;  // 0.3 of the range: 300 thousandths
    send(right);
    ASSERT_EQ(ovCoreRightY(), 300);
    // speed = 1600 x ((0.3 - 0.2) / 0.8)^2 x boost = 25 x boost per second.
    const float boost[] = {1.5f, 2.0f, 2.2f};  // held 0.5, 1.0, then past 1.2 s
    float expect = y0;
    for (float b : boost) {
        frame(0.5);
        // Rounded down on each frame and not once at the end, as the lost fractions add up: 18.75
        // becomes 18, and the next step starts from there.
        expect = floorf(expect + 25 * b * 0.5f);  // Dear ImGui keeps whole pixels
        EXPECT_FLOAT_EQ(w->Scroll.y, expect) << "boost " << b;
    }
    // Straight to the other side: the hold goes on (only the dead zone resets it).
    right.caxis.value = -9831;
    send(right);
    frame(0.5);
    EXPECT_FLOAT_EQ(w->Scroll.y, floorf(expect - 25 * 2.2f * 0.5f));
}

// A sidebar's rows answer their index when clicked or activated, Escape
// answers -2, and a disabled row takes neither a click nor the navigation.
TEST_F(OverlayRender, SidebarAnswersItsRowsAndSkipsDisabledOnes) {
    overlayCaptureTexts();
    // Sends one mouse event and runs a frame, so the row under the pointer is hovered before the
    // button goes down and the press is seen before the release. Motion and button events keep
    // their coordinates in different members of the union.
    auto mouse = [&](Uint32 type, ImVec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = (int)at.x;
            e.motion.y = (int)at.y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = (int)at.x;
            e.button.y = (int)at.y;
        }
        send(e);
        frame();
    };
    auto press = [&](SDL_Keycode k) {
        send(key(k, true));
        frame();
        send(key(k, false));
        frame();
    };
    struct Case {
        const char *name;
        const char *click;              // the row clicked, if any
        std::vector<SDL_Keycode> keys;  // then pressed in turn
        // The row's index, -2 for Escape, or -1 as long as nothing was answered.
        int answer;
    } cases[] = {
        {"click on an enabled row", "CHARLIE", {}, 2},
        {"click on the disabled row", "BRAVO", {}, -1},
        {"Escape", nullptr, {SDLK_ESCAPE}, -2},
        {"down from the first row skips the disabled one", nullptr, {SDLK_DOWN, SDLK_SPACE}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case with the disabled row gets no answer and leaves its sidebar open; it has to go
        // before the next one is shown.
        ov::kitTestClear();
        mouse(SDL_MOUSEMOTION, ImVec2(1, 1));  // no hover left from the last case
        ov::SidebarDesc d;
        d.title = "ROWS";
        d.itemCount = 3;
        d.items[0].label = "ALPHA";
        d.items[1].label = "BRAVO";
        d.items[1].enabled = false;
        d.items[2].label = "CHARLIE";
        int id = ov::sidebar(d);
        for (int i = 0; i < 20; i++) frame();  // slid fully in
        if (c.click) {
            // The place to click is taken from the row's drawn text, so the test does not depend
            // on the sidebar's layout.
            DrawnText row = DrawnTexts::find(c.click);
            ASSERT_FALSE(row.text.empty()) << DrawnTexts::drawn();
            ImVec2 at = row.middle();
            mouse(SDL_MOUSEMOTION, at);
            mouse(SDL_MOUSEBUTTONDOWN, at);
            mouse(SDL_MOUSEBUTTONUP, at);
        }
        // In the last case the navigation starts on ALPHA, so one press down passes BRAVO at index
        // 1 and the space bar activates CHARLIE at index 2.
        for (SDL_Keycode k : c.keys) press(k);
        EXPECT_EQ(ov::result(id), c.answer);
        EXPECT_EQ(ov::capturing(), c.answer == -1) << "open until it answers";
    }
}

TEST_F(OverlayRender, NavigationScriptPressesEveryTenthFrame) {
    // Set before the overlay opens, with one character for each press: a is the south button, >
    // the right trigger and d the pad's down direction.
    setenv("QV_OVERLAY_NAV", "a>d", 1);
    portOverlayOpen(-1, -1);
    ::testing::internal::CaptureStderr();
    struct {
        // The number of frames run since the opening. Entries must be in rising order, as the loop
        // below only runs frames forward.
        int frame;
        ImGuiKey down;
    } expect[] = {{1, OvKey_GamepadFaceDown}, {10, OvKey_GamepadFaceDown}, {11, OvKey_GamepadR2},
                  {21, OvKey_GamepadDpadDown}, {31, OvKey_None}, {45, OvKey_None}};
    // Each entry checks the three keys together, so the expected one must be down and the other
    // two up. At frames 31 and 45 none is down: the script has ended and does not start over.
    const ImGuiKey all[] = {OvKey_GamepadFaceDown, OvKey_GamepadR2, OvKey_GamepadDpadDown};
    int n = 0;
    for (auto e : expect) {
        while (n < e.frame) {
            frame();
            n++;
        }
        for (ImGuiKey k : all) EXPECT_EQ(ovAdKeyDown(k), k == e.down) << "frame " << n << " key " << k;
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("QV_OVERLAY_NAV");
    // The first line names the focused window (the dossier's, or a layer an
    // earlier test left up) with the pad's direction not yet down.
    const size_t first = log.find("qv: overlay nav: window=##");
    ASSERT_NE(first, std::string::npos) << log;
    // Cut at the line end, so the two checks below cannot be met by text from a later line.
    const std::string firstLine = log.substr(first, log.find('\n', first) - first);
    EXPECT_NE(firstLine.find(" dpadDown=0 navActive="), std::string::npos) << firstLine;
    EXPECT_NE(firstLine.find(" cursorVisible="), std::string::npos) << firstLine;
    // The down direction is held from frame 21 to 30, so the log must show it pressed and, further
    // on, released.
    size_t down = log.find("dpadDown=1");
    ASSERT_NE(down, std::string::npos) << log;
    EXPECT_NE(log.find("dpadDown=0", down), std::string::npos) << "released again";
}

}  // namespace
