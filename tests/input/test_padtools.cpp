// The pad tools in-process: the list on virtual pads and a fake adapter, the
// capture and calibration with a scripted player, the rumble pulses.
#include "input/fake_raphnet.h"
#include "input/pad_fixture.h"
#include "input/padtools_internal.h"
#include "input/raphnet_internal.h"

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The player's hands: called at every wait of a tool.
std::function<void(u32)> gOnWait;

// Runs each command-line pad tool inside the test and compares what it prints. The tools block
// while they wait for a player, so their wait call is replaced by a hook that runs gOnWait, and a
// test's script presses buttons or moves sticks from there on virtual pads or the fake adapter.
// Results are taken from stdout and the progress log from stderr. A test sets its script before it
// starts a tool, and time exists only as the sum of the waits.
class PadTools : public PadTest, public FakeRaphnetInstall {
protected:
    void SetUp() override {
        PadTest::SetUp();
        // Each test starts without an adapter and plugs it in itself when it needs one.
        fake.plugged = false;
        install();
        // The hook looks gOnWait up at each wait, so a test can change scripts without installing
        // it again. The check is needed because calling an empty std::function throws.
        inputToolsTestSetWait([](u32 ms) {
            if (gOnWait) gOnWait(ms);
        });
    }
    void TearDown() override {
        inputToolsTestSetWait(nullptr);
        // Scripts hold references to locals of the finished test, so none may survive it.
        gOnWait = nullptr;
        remove();
        PadTest::TearDown();
    }
    template <typename F> std::string out(F run) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run();
        // log_ holds the latest run only; check it before calling out again.
        log_ = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }
    // Returns the text from the first match to the end of that line, or "" without a match. The
    // prefix may match anywhere, so callers end an index with a space where "1" could also match
    // "10". On a last line without a newline, substr cuts the oversized length down to what is
    // there.
    static std::string line(const std::string &text, const std::string &prefix) {
        size_t at = text.find(prefix);
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }
    std::string log_;
};

TEST_F(PadTools, ListWithoutDevices) {
    EXPECT_EQ(out(inputListPads), "qv: pads 0\n");
    fake.plugged = true;
    fake.pad[0] = true;
    // The first listing already looked for the adapter while it was unplugged, so its state is
    // reset before the next look. The calibration test plugs it in before its first run and does
    // without.
    raphnetTestReset(&ops);
    // Adapter channels are listed apart from the pads, so the count stays 0, and a channel with
    // nothing plugged in is shown as empty instead of being left out.
    EXPECT_EQ(out(inputListPads),
              "qv: pads 0\nqv: rpad 0 present name=raphnet adapter\nqv: rpad 1 empty name=raphnet adapter\n");
    EXPECT_EQ(log_.find("suspended"), std::string::npos) << "the tools never suspend the adapter's own polling";
}

TEST_F(PadTools, ListRawJoystickAndController) {
    // attach returns the device index, and the expected lines are built from it because the tools
    // print and accept that number.
    int raw = attach(kFlightStick);
    int pad = attach(kXboxPad);
    std::string text = out(inputListPads);
    EXPECT_EQ(text.rfind("qv: pads 2\n", 0), 0u) << text;
    EXPECT_EQ(line(text, "qv: pad " + std::to_string(raw) + " "),
              "qv: pad " + std::to_string(raw) + " guid=" + guid(raw) + " raw name=Test Flight Stick");
    // The raw fallback rows even for controls the stick lacks (it has no
    // fourth axis), the rest unbound, and no layout or name lines.
    std::string map = line(text, "qv: padmap " + std::to_string(raw));
    EXPECT_NE(map.find(" a=b0 b=b1 "), std::string::npos) << map;
    EXPECT_NE(map.find(" look_y=a3- move_up=- "), std::string::npos) << map;
    EXPECT_NE(map.find(" watch_down=-"), std::string::npos) << map;
    for (const char *kind : {"qv: padlayout ", "qv: padnames ", "qv: padsdl "})
        EXPECT_EQ(line(text, kind + std::to_string(raw)), "") << kind;

    std::string p = std::to_string(pad);
    EXPECT_NE(line(text, "qv: pad " + p + " ").find(" mapped name="), std::string::npos);
    EXPECT_EQ(line(text, "qv: padlayout " + p), "qv: padlayout " + p + " built-in Xbox layout");
    std::string names = line(text, "qv: padnames " + p);
    // The bars on both sides pin a whole entry, so a longer name that starts with A would not
    // pass.
    EXPECT_NE(names.find("|b0=A|"), std::string::npos) << names;
    EXPECT_NE(names.find("=L stick Left|"), std::string::npos) << names;
    EXPECT_NE(names.find("=RT"), std::string::npos) << names;
    std::string sdl = line(text, "qv: padsdl " + p);
    EXPECT_NE(sdl.find(" a=b0 "), std::string::npos) << sdl;
    // A stick axis is listed as two halves, each with its own sign, while a trigger has only the
    // plus half.
    EXPECT_NE(sdl.find(" leftx-=a0- leftx+=a0+ "), std::string::npos) << sdl;
    EXPECT_NE(sdl.find(" righttrigger=a5+"), std::string::npos) << sdl;
}

TEST_F(PadTools, CaptureOneControl) {
    // The tool settles for ten waits and then takes its baseline, so what
    // the player does at wait 5 is held from before; wait 15 and on is a
    // fresh move.
    struct Case {
        const char *what;
        const VirtualPadDesc *pad;
        // hands is called with the device index and the number of the wait, counted from 1.
        std::function<void(int dev, int wait)> hands;
        const char *result;
        std::vector<const char *> logs, notLogged;
    } cases[] = {
        {"a held button is not captured", &kFlightStick,
         [this](int d, int w) {
             if (w == 5) setButton(d, 0, true);
             if (w == 15) setButton(d, 2, true);
         },
         "qv: capture b2\n",
         {"qv: capture: device Test Flight Stick: 8 buttons 3 axes 1 hats, waiting\n",
          "qv: capture: button 2 down\n"},
         {"button 0 down"}},
        {"two axes together re-baseline", &kFlightStick,
         [this](int d, int w) {
             // Two axes moving at once do not tell which one was meant, so their new positions
             // become the baseline. At wait 20 axis 2 moves alone, and its negative value gives
             // a2-.
             if (w == 15) {
                 setAxis(d, 0, 30000);
                 setAxis(d, 1, -30000);
             }
             if (w == 20) setAxis(d, 2, -20000);
         },
         "qv: capture a2-\n",
         {"qv: capture: axis 0 0 -> 30000\n", "qv: capture: 2 axes settled - re-baselining, keep waiting\n",
          "qv: capture: axis 2 0 -> -20000\n"},
         {"axis 0 30000"}},
        {"an axis jumping from 0 to its end re-baselines", &kFlightStick,
         [this](int d, int w) {
             // A jump from 0 straight to 32767 is taken as a resting position that had not been
             // reported yet, not as a move. It joins the baseline, and axis 1 at 20000 is then
             // captured as a1+.
             if (w == 15) setAxis(d, 2, 32767);
             if (w == 20) setAxis(d, 1, 20000);
         },
         "qv: capture a1+\n", {"qv: capture: 1 axes settled - re-baselining, keep waiting\n"}, {}},
        {"a hat", &kFlightStick, [this](int d, int w) { if (w == 15) setHat(d, 0, SDL_HAT_LEFT); },
         "qv: capture h0l\n", {"qv: capture: hat 0 = 8\n"}, {}},
        {"a controller axis through its mapping", &kXboxPad,
         [this](int d, int w) { if (w == 15) setAxis(d, 0, -30000); }, "qv: capture a0-\n",
         {" (mapped: axes via GameController), waiting\n", "qv: capture: sdl axis leftx 0 -> -30000\n"}, {}},
        {"a button beats an axis in the same pass", &kXboxPad,
         [this](int d, int w) {
             // Both change within one wait, so the tool meets them in the same pass and has to
             // pick the button.
             if (w == 15) {
                 setAxis(d, 1, 30000);
                 setButton(d, 1, true);
             }
         },
         "qv: capture b1\n", {}, {}},
        {"nothing in ten seconds", &kFlightStick, [](int, int) {}, "qv: capture none\n", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int dev = attach(*c.pad);
        int waits = 0;
        u32 waited = 0;
        // The script refers to locals of this round, so gOnWait is emptied before the round ends.
        // Detaching the device as well keeps its held controls out of the next case.
        gOnWait = [&](u32 ms) {
            waited += ms;
            c.hands(dev, ++waits);
        };
        EXPECT_EQ(out([&] { inputCapturePad(std::to_string(dev).c_str()); }), c.result);
        for (const char *l : c.logs) EXPECT_NE(log_.find(l), std::string::npos) << l << "\n" << log_;
        for (const char *l : c.notLogged) EXPECT_EQ(log_.find(l), std::string::npos) << l << "\n" << log_;
        if (std::string(c.result) == "qv: capture none\n") {
            // The ten settling waits add up to 100 ms and the search to 10000 ms, which makes
            // 10100.
            EXPECT_EQ(waited, 10100u) << "settling and ten seconds";
        }
        gOnWait = nullptr;
        detach(dev);
    }
    EXPECT_EQ(out([] { inputCapturePad("3"); }), "qv: capture none\n");
    EXPECT_EQ(out([] { inputCapturePad("x"); }), "qv: capture none\n") << "no number is index 0, and none is there";
}

TEST_F(PadTools, CalibrateJoystickWalksEightSteps) {
    int i = attach(kFlightStick);
    // The targets start at right and turn by way of up, which is negative y: step 2 is straight up
    // at 0,-30000.
    const Sint16 targets[8][2] = {{30000, 0},      {20000, -20000}, {0, -30000}, {-20000, -20000},
                                  {-30000, 0},     {-20000, 20000}, {0, 30000},  {20000, 20000}};
    // The player holds button 0 from the start, and a press with the stick
    // near centre does not count.
    setButton(i, 0, true);
    int waits = 0, step = 0;
    gOnWait = [&](u32) {
        // Each step takes three waits: let go near centre, press while still at centre, then push
        // the stick with the button held. The press in the middle must not be recorded, while the
        // same press counts once the stick is out.
        int phase = waits++ % 3;
        if (phase == 0) {
            setButton(i, 0, false);
            setAxis(i, 0, 100);
            setAxis(i, 1, -100);
        } else if (phase == 1) {
            setButton(i, 0, true);
        } else {
            setAxis(i, 0, targets[step][0]);
            setAxis(i, 1, targets[step][1]);
            step++;
        }
    };
    std::string text = out([&] { inputCalibratePad(std::to_string(i).c_str()); });
    EXPECT_EQ(line(text, "qv: calibrate step 0"), "qv: calibrate step 0 RIGHT");
    EXPECT_EQ(line(text, "qv: calibrate step 7"), "qv: calibrate step 7 DOWN-RIGHT");
    EXPECT_EQ(line(text, "qv: calibrate got 3"), "qv: calibrate got 3 -20000 -20000");
    // The final line joins the eight pairs in step order, x before y.
    EXPECT_EQ(line(text, "qv: calibrate done"),
              "qv: calibrate done 30000,0,20000,-20000,0,-30000,-20000,-20000,-30000,0,-20000,20000,0,30000,20000,20000");
}

TEST_F(PadTools, CalibrateAdapterIgnoresAPressHeldFromBefore) {
    fake.plugged = true;
    // A button is already down with the stick at 80 when the tool starts. If that press counted,
    // step 0 would report 20480 instead of 12800.
    fake.buttons[0] = 0x8000;
    fake.x[0] = 80;
    int waits = 0;
    gOnWait = [&](u32) {
        // Released after three polls; pressed again with the stick up-right.
        if (++waits == 3) fake.buttons[0] = 0;
        if (waits == 5) {
            fake.buttons[0] = 0x4000;
            // Adapter readings are scaled by 256 to the joystick range: 50 becomes 12800 and -40
            // becomes -10240.
            fake.x[0] = 50;
            fake.y[0] = -40;
        }
        // The script has no press for step 1, so pulling the adapter is what ends the run. For the
        // same reason only the start of the output is compared.
        if (waits == 7) fake.plugged = false;
    };
    std::string text = out([] { inputCalibratePad("r0"); });
    EXPECT_EQ(text.rfind("qv: calibrate step 0 RIGHT\nqv: calibrate got 0 12800 -10240\n"
                         "qv: calibrate step 1 UP-RIGHT\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(log_.find("suspended"), std::string::npos);
}

// A missing adapter and an unused pad index end the same way, with one line and no step printed.
TEST_F(PadTools, NothingToCalibrate) {
    EXPECT_EQ(out([] { inputCalibratePad("r0"); }), "qv: calibrate none\n");
    EXPECT_EQ(out([] { inputCalibratePad("7"); }), "qv: calibrate none\n");
}

TEST_F(PadTools, RumbleTest) {
    // The adapter is still unplugged, so the tool reports that and stops before any pulse.
    EXPECT_EQ(out([] { inputRumbleTest("r1"); }), "qv: rumbletest: no raphnet adapter\n");

    fake.plugged = true;
    fake.vek[0] = true;
    raphnetTestReset(&ops);
    u32 waited = 0;
    gOnWait = [&](u32 ms) { waited += ms; };
    EXPECT_EQ(out([] { inputRumbleTest("r0"); }),
              "qv: rumbletest: ON  -> 0\nqv: rumbletest: OFF -> 0\nqv: rumbletest: ON  -> 0\n"
              "qv: rumbletest: OFF -> 0\n"
              "qv: rumbletest: done (0 = sent, or queued for the poller; -1 = no vek/error)\n");
    // The pauses of both pulses together; it is checked here because the same script goes on
    // adding during the pad run below.
    EXPECT_EQ(waited, 2800u);
    // One write more than the four results printed, and the last one has fill 0, so the run ends
    // on an off command. The size is asserted first because index 4 is read next.
    ASSERT_EQ(fake.writes.size(), 5u);
    EXPECT_EQ(fake.writes[4].fill, 0);

    int i = attach(kXboxPad);
    std::string text = out([&] { inputRumbleTest(std::to_string(i).c_str()); });
    std::string pad = "qv: rumbletest: pad " + std::to_string(i);
    EXPECT_EQ(line(text, pad), pad + " (vid 045e pid 028e) keeps its index");
    // This line starts with the same prefix as the one above, and line() returns only the first
    // match, so it is searched for in the whole text.
    EXPECT_NE(text.find(pad + " 'Test Xbox Pad' guid=" + guid(i) + "\n"), std::string::npos) << text;
    // The two closing lines are 20 and 21 characters long with their newlines, which gives 41.
    EXPECT_EQ(text.substr(text.size() - 41), "qv: rumbletest: OFF\nqv: rumbletest: done\n");
}

}  // namespace
