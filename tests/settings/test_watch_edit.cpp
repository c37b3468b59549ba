// Changing watch rows: deferred rows, the pending resolution, drop-down
// scrolling and animation on the field flag, the two-press bind reset and key
// capture with the test switches (adding keys, the fifth key, the Move-stick
// mirror).
#include "settings_fixture.h"

#include "input/fake_sdl.h"
#include "port_input.h"
#include "port_settings.h"
#include "port_watch.h"
#include "settings/watch_internal.h"
#include "game/core/frametiming.h"
#include "game/player/player.h"

#include <string>

namespace {

// Drives the watch menu through its row functions and compares row texts, option values, drop-down
// state and stored key lists. The fixture resets the watch and raises the field flag, which lets
// drop-down animation advance without a running pause box. Edits are followed from a pending
// candidate to commit or cancel, and key capture from begin through ticks to its end. Captures and
// watch state outlive a single call, so the teardown cancels and resets them before the base
// fixture is taken down.
class WatchEdit : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        portWatchTestReset();
        portWatchMenuFieldSet(1);
    }
    void TearDown() override {
        portWatchBindCaptureCancel();
        portBindCaptureCancel();
        portWatchTestReset();
        portWatchMenuFieldSet(0);
        SettingsTest::TearDown();
    }
    // Finds the row by its option key, so the tests do not depend on row positions. A row with a
    // negative option index is passed over before its key is read. The result is -1 when no row
    // matches.
    static int rowOf(int page, const char *key) {
        for (int r = 0; r < portWatchPageRows(page); r++) {
            int o = portWatchRowOpt(page, r);
            if (o >= 0 && std::string(portOptKey(o)) == key) return r;
        }
        return -1;
    }
    // Labels carry their line break, so callers must pass "walk\n", not "walk". The kind is
    // checked first, which keeps an action row with the same label from matching.
    static int bindRow(const char *label) {
        for (int r = 0; r < portWatchPageRows(PORTWATCH_BINDS); r++)
            if (portWatchRowKind(PORTWATCH_BINDS, r) == PWROW_BIND &&
                std::string(portWatchRowLabel(PORTWATCH_BINDS, r)) == label)
                return r;
        return -1;
    }
    // The buffer starts out empty and the getter's result is ignored, so a key that is not found
    // reads as an empty string if nothing was written.
    static std::string keys(const char *key) {
        char buf[96] = "";
        portVideoIniGetKey(key, buf, sizeof buf);
        return buf;
    }
};

TEST_F(WatchEdit, DeferredRowShowsItsCandidateAndAppliesOnCommit) {
    const int page = PORTWATCH_VIDEO, row = 0;
    ASSERT_EQ(portWatchRowDeferred(page, row), 1);
    int opt = portWatchRowOpt(page, row);
    int live = portOptValueIndex(opt);
    int n = portOptValueCount(opt);
    // With two values, two steps would wrap back to the live one, since (live + 2) % 2 equals
    // live, and the checks below could not tell a pending edit from none.
    ASSERT_GE(n, 3);
    portWatchRowStep(page, row, 1);
    portWatchRowStep(page, row, 1);
    EXPECT_EQ(portOptValueIndex(opt), live);
    // The second step starts from the candidate, not from the live value, so two steps add up to
    // live + 2. The option itself has not moved yet.
    EXPECT_EQ(portWatchRowValueIndex(page, row), (live + 2) % n);
    EXPECT_STREQ(portWatchRowValueText(page, row), portWatchRowValueTextAt(page, row, (live + 2) % n));
    capture([] { portWatchDeferCommit(); });
    EXPECT_EQ(portOptValueIndex(opt), (live + 2) % n);
    EXPECT_EQ(portWatchRowValueIndex(page, row), (live + 2) % n);
    // A cancelled edit leaves the live value.
    portWatchRowStep(page, row, -1);
    // The step just before this set a new candidate. Dropping it makes the row show the live value
    // again, which is still the one committed above.
    portWatchDeferCancel();
    EXPECT_EQ(portWatchRowValueIndex(page, row), (live + 2) % n);
}

// The resolution row shows a pending size that only a commit applies; a
// cancel drops it. Borderless, the row is locked: the pending size starts on
// the first entry when the window's size is not listed, and never moves.
TEST_F(WatchEdit, ResolutionStepsStayPendingUntilCommitAndCancelDropsThem) {
    fakeWindowBind();
    s_CfgFullscreen = 0;
    gFakeWindow.modes = {{1280, 720}, {1920, 1080}};
    gFakeWindow.windowW = 800;
    gFakeWindow.windowH = 600;
    // The window's 800x600 is not among the modes and is added as a third entry. By area it comes
    // first: 480,000 pixels against 921,600 and 2,073,600.
    ASSERT_EQ(portVideoResCount(), 3);  // the window's size first, by area
    portWatchResBegin();
    EXPECT_STREQ(portWatchResText(), "800x600");
    portWatchResStep(-1);
    EXPECT_STREQ(portWatchResText(), "1920x1080") << "back from the first wraps to the last";
    // A step of 0 keeps the pending entry. The two steps that follow go from the last entry round
    // to 800x600 and then on to 1280x720.
    portWatchResStep(0);
    EXPECT_STREQ(portWatchResText(), "1920x1080");
    portWatchResStep(1);
    portWatchResStep(1);
    EXPECT_STREQ(portWatchResText(), "1280x720");
    EXPECT_TRUE(gFakeWindow.calls.empty()) << "nothing applied before the commit";
    std::string err = capture([] { portWatchResCommit(); }).second;
    EXPECT_NE(err.find("qv: video: resolution -> 1280x720 (window)\n"), std::string::npos) << err;
    EXPECT_EQ(gFakeWindow.windowW, 1280u);
    EXPECT_EQ(gFakeWindow.windowH, 720u);
    EXPECT_STREQ(portWatchResText(), "1280x720");

    // A step then a cancel: the window keeps its size, and a commit after the
    // cancel has nothing to apply.
    gFakeWindow.calls.clear();
    portWatchResStep(1);
    EXPECT_STREQ(portWatchResText(), "1920x1080");
    portWatchResCancel();
    EXPECT_STREQ(portWatchResText(), "1280x720");
    // The cancel put the pending size back to the window's own, so this commit finds no difference
    // and must make no window call.
    capture([] { portWatchResCommit(); });
    EXPECT_TRUE(gFakeWindow.calls.empty());

    // In borderless mode the 700x500 window is not offered as an entry, so the first listed mode
    // is shown. The step below leaves it there, and the commit must not resize the window.
    s_CfgFullscreen = 1;
    gFakeWindow.windowW = 700;
    gFakeWindow.windowH = 500;
    portWatchResBegin();
    EXPECT_STREQ(portWatchResText(), "1280x720");
    portWatchResStep(1);
    EXPECT_STREQ(portWatchResText(), "1280x720");
    capture([] { portWatchResCommit(); });
    EXPECT_TRUE(gFakeWindow.calls.empty());
}

TEST_F(WatchEdit, DropDownFollowsTheHighlightWithTwoEntriesOfMargin) {
    const int page = PORTWATCH_VIDEO;
    int row = rowOf(page, "hfov_wide");
    ASSERT_GE(row, 0);
    portWatchDropOpen(page, row);
    ASSERT_TRUE(portWatchDropIsOpen());
    const int count = portWatchDropCount();
    // Long enough that the expected scroll of 5 for highlight 7 is not cut off by the end of the
    // list: with 12 entries and 5 shown, the limit is 7.
    ASSERT_GE(count, 12);
    struct Case {
        // The cases build on each other, as each starts from the scroll left by the one before.
        // Highlight 7 coming from scroll 0 needs entries 8 and 9 in view, so the first shown is 5.
        // Highlight 6 then needs 4 and 5 above it, so the first is 4. Highlight count - 2 would
        // ask for count - 4 but stops at the limit, count - 5.
        int highlight, scroll;
    } cases[] = {{count - 1, count - 5}, {0, 0}, {7, 5}, {6, 4}, {2, 0}, {count - 2, count - 5}};
    for (const Case &c : cases) {
        portWatchDropSetIndex(c.highlight);
        portWatchDropScrollFollow(5);
        EXPECT_EQ(portWatchDropScroll(), c.scroll) << c.highlight;
    }
    portWatchDropScrollBy(100, 5);
    EXPECT_EQ(portWatchDropScroll(), count - 5);
    portWatchDropScrollBy(-100, 5);
    EXPECT_EQ(portWatchDropScroll(), 0);
    portWatchDropSetIndex(0);
    // Moving the highlight wraps round at the ends, whereas scrolling above stops there.
    portWatchDropMove(-1);
    EXPECT_EQ(portWatchDropIndex(), count - 1);
}

TEST_F(WatchEdit, DropDownOfTwelveEntriesKeepsTheHighlightAmongTheFiveShown) {
    // Eleven display modes and the window's own size: twelve resolutions.
    fakeWindowBind();
    s_CfgFullscreen = 0;
    // Eleven widths from 800 to 1200 at one height, so no two modes are equal and none is merged
    // away. The count of 12 checked below also needs the window's size to differ from them.
    for (int i = 0; i < 11; i++) gFakeWindow.modes.push_back({800 + 40 * i, 600});
    const int page = PORTWATCH_VIDEO, row = 1;
    ASSERT_EQ(portWatchRowKind(page, row), PWROW_RESOLUTION);
    portWatchDropOpen(page, row);
    ASSERT_TRUE(portWatchDropIsOpen());
    ASSERT_EQ(portWatchDropCount(), 12);
    portWatchDropSetIndex(11);
    portWatchDropScrollFollow(5);
    EXPECT_EQ(portWatchDropScroll(), 7);  // entries 7 to 11
    portWatchDropSetIndex(0);
    portWatchDropScrollFollow(5);
    EXPECT_EQ(portWatchDropScroll(), 0);  // entries 0 to 4
    // Walking down and back up one entry at a time never leaves the
    // highlight outside the window, which never passes entry 7.
    for (int step = 0; step < 22; step++) {
        // Eleven moves down take the highlight from 0 to 11 and eleven moves up bring it back, so
        // neither direction reaches a wrap.
        portWatchDropMove(step < 11 ? 1 : -1);
        portWatchDropScrollFollow(5);
        const int hl = portWatchDropIndex(), first = portWatchDropScroll();
        EXPECT_LE(first, hl) << "step " << step;
        EXPECT_LT(hl, first + 5) << "step " << step;
        EXPECT_LE(first, 7) << "step " << step;
    }
    portWatchDropScrollBy(100, 5);
    EXPECT_EQ(portWatchDropScroll(), 7);
    // All twelve visible: no scrolling.
    portWatchDropSetIndex(11);
    // The limit is the count minus the entries shown, here 12 - 12 = 0, so even the last highlight
    // must pull the scroll back from 7.
    portWatchDropScrollFollow(12);
    EXPECT_EQ(portWatchDropScroll(), 0);
    portWatchDropCloseNow();
}

TEST_F(WatchEdit, DropDownAnimatesOnlyOnFieldFrames) {
    const int page = PORTWATCH_VIDEO;
    int row = rowOf(page, "vsync");
    portWatchDropOpen(page, row);
    portWatchMenuFieldSet(0);
    // With the field flag down, ticks must not add to the animation, however many are made.
    for (int i = 0; i < 5; i++) portWatchDropAnimTick();
    EXPECT_FLOAT_EQ(portWatchDropAnimW(), 0.0f);
    portWatchMenuFieldSet(1);
    int frames = 0;
    // The bound of 50 ends the loop if the animation never finishes, so a fault appears as a wrong
    // frame count and not as a hang.
    while (!portWatchDropAnimDone() && frames < 50) {
        portWatchDropAnimTick();
        frames++;
        if (frames == 4) {
            EXPECT_FLOAT_EQ(portWatchDropAnimW(), 1.0f);
            // After four steps of 0.3 the progress is 1.2. The width stops at 1 and the remaining
            // 0.2 is already the height. Four steps of 0.22 then give 2.08, past the end at 2,
            // which makes eight frames.
            EXPECT_NEAR(portWatchDropAnimH(), 0.2f, 1e-5);
        }
    }
    EXPECT_EQ(frames, 8);  // 0.3 steps to 1, then 0.22 steps to 2
    portWatchDropClose();
    // A closed list is no longer open for input but stays visible while it shrinks. Its row is
    // forgotten once it has vanished, as the last check shows.
    EXPECT_FALSE(portWatchDropIsOpen());
    EXPECT_TRUE(portWatchDropIsVisible());
    frames = 0;
    while (portWatchDropIsVisible() && frames < 50) {
        portWatchDropAnimTick();
        frames++;
    }
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(portWatchDropRow(), -1);
}

// In the program the field comes from the pause box's tick, which runs every
// game tick while the watch is up: a list opened there grows to full size in
// eight console frames at any tick rate.
TEST_F(WatchEdit, DropDownGrowsOnThePauseBoxField) {
    // The tick length is a global used beyond this test, so it is kept here and put back at the
    // end. The checks in the loop are non-fatal, so the restore is reached even when one fails.
    const f32 savedDelta = portTickDelta;
    const struct {
        f32 delta;
        // Eight console frames divided by the tick length: 8 / 0.5 = 16 ticks and 8 / 0.25 = 32.
        int ticks;
    } cases[] = {{1.0f, 8}, {0.5f, 16}, {0.25f, 32}};
    for (const auto &c : cases) {
        pauseTestReset();
        portTickDelta = c.delta;
        portWatchDropOpen(PORTWATCH_VIDEO, rowOf(PORTWATCH_VIDEO, "vsync"));
        int ticks = 0;
        while (!portWatchDropAnimDone() && ticks < 100) {
            // Runs before the animation tick because it decides whether this tick carries the
            // field that the animation reads. It takes over from the flag that SetUp raised by
            // hand.
            portPauseBoxTick();
            portWatchDropAnimTick();
            ticks++;
        }
        EXPECT_EQ(ticks, c.ticks) << "tick length " << c.delta;
        // Closes without the shrinking animation, so the next case opens from nothing and its tick
        // count starts at zero progress.
        portWatchDropCloseNow();
    }
    portTickDelta = savedDelta;
    pauseTestReset();
}

TEST_F(WatchEdit, ResetTakesTwoPresses) {
    ASSERT_EQ(portWatchRowKind(PORTWATCH_BINDS, 0), PWROW_ACTION);
    std::string def = keys("walk");
    ASSERT_EQ(portVideoIniSetKey("walk", "K"), 1);
    EXPECT_STREQ(portWatchRowLabel(PORTWATCH_BINDS, 0), "reset to default\n");
    // The first press returns 1 as well, though it just arms the reset. The change of label, not
    // the return value, tells the two presses apart, and the key list must still hold "K".
    EXPECT_EQ(portWatchRowAction(PORTWATCH_BINDS, 0), 1);
    EXPECT_EQ(keys("walk"), "K");
    EXPECT_STREQ(portWatchRowLabel(PORTWATCH_BINDS, 0), "confirm reset\n");
    EXPECT_EQ(portWatchRowAction(PORTWATCH_BINDS, 0), 1);
    EXPECT_EQ(keys("walk"), def);
    EXPECT_STREQ(portWatchRowLabel(PORTWATCH_BINDS, 0), "reset to default\n");
    EXPECT_EQ(portWatchRowAction(PORTWATCH_BINDS, 1), 0);
}

TEST_F(WatchEdit, CapturedKeysJoinTheListAndTheMoveStickMirrorFollows) {
    struct Case {
        const char *what;
        const char *row, *key;
        const char *before, *typed, *after;
        // A second key that must receive the same list, or null when the row has none. A list
        // holds four keys, so adding E to A,B,C,D drops A, and both keys must end up as B,C,D,E.
        const char *mirrorKey;
    } cases[] = {
        {"empty list", "walk\n", "walk", "", "K", "K", nullptr},
        {"appended", "walk\n", "walk", "K", "L", "K,L", nullptr},
        {"already there", "walk\n", "walk", "K,L", "L", "K,L", nullptr},
        {"fifth key drops the first", "strafe left\n", "analog_left", "A,B,C,D", "E", "B,C,D,E", "c_left"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the test switch usable again, since it hands out its key once per run and each
        // case needs one.
        portWatchTestReset();
        // Accepts 0 as well as 1, because what matters is that the starting list is in place, not
        // whether the call had to change it.
        ASSERT_GE(portVideoIniSetKey(c.key, c.before), 0);
        int row = bindRow(c.row);
        ASSERT_GE(row, 0);
        SettingsEnv key("QV_WATCHBINDKEY", c.typed);
        ASSERT_EQ(portWatchBindCaptureBegin(PORTWATCH_BINDS, row), 1);
        EXPECT_STREQ(portWatchRowValueText(PORTWATCH_BINDS, row), "press a key");
        EXPECT_EQ(portWatchBindCaptureTick(), 1);
        EXPECT_FALSE(portWatchBindCaptureActive());
        EXPECT_EQ(keys(c.key), c.after);
        if (c.mirrorKey) {
            EXPECT_EQ(keys(c.mirrorKey), c.after);
        }
        // The switch gives its key once per run.
        ASSERT_EQ(portWatchBindCaptureBegin(PORTWATCH_BINDS, row), 1);
        // The switch is used up, so this capture keeps waiting and has to be cancelled before the
        // next case begins another.
        EXPECT_EQ(portWatchBindCaptureTick(), 0);
        portWatchBindCaptureCancel();
    }
    int row = bindRow("strafe left\n");
    EXPECT_EQ(portWatchBindUnbind(PORTWATCH_BINDS, row), 1);
    // Unbinding is mirrored too, not just adding. Both keys then hold the explicit text
    // "(unbound)" instead of an empty list.
    EXPECT_EQ(keys("c_left"), keys("analog_left"));
    EXPECT_EQ(keys("analog_left"), "(unbound)");
}

TEST_F(WatchEdit, EscapeEndsAKeyboardCaptureAndKeepsTheKeys) {
    fakeSdlReset();
    portInputTestSetSdl(fakeSdlTable());
    portKbmTestReset();
    ASSERT_EQ(portVideoIniSetKey("reload", "R"), 1);
    const int row = bindRow("reload\n");
    ASSERT_GE(row, 0);
    ASSERT_EQ(portWatchBindCaptureBegin(PORTWATCH_BINDS, row), 1);
    OSContPad pad = {};
    // Polls the fake keyboard before each capture tick, in the order used for both halves of this
    // test. The first poll sees no key held, the second sees Escape.
    videoGetPad(&pad);
    EXPECT_EQ(portWatchBindCaptureTick(), 0);  // nothing pressed yet
    fakeSdl().keys[SDL_SCANCODE_ESCAPE] = 1;
    videoGetPad(&pad);
    // Ending on Escape returns 1, the same as a captured key, so the unchanged "R" below is what
    // shows that Escape was not bound.
    EXPECT_EQ(portWatchBindCaptureTick(), 1);
    EXPECT_FALSE(portWatchBindCaptureActive());
    EXPECT_EQ(portBindCooldownActive(), 1);  // the Escape press is not game input
    EXPECT_EQ(keys("reload"), "R");
    EXPECT_STREQ(portWatchRowValueText(PORTWATCH_BINDS, row), "R\n");
    portKbmTestReset();
    portInputTestSetSdl(nullptr);
}

// Both switches are set to different keys, so the result "M" proves which one this capture reads.
// The watch's own capture must stay inactive throughout.
TEST_F(WatchEdit, SheetCaptureUsesItsOwnSwitch) {
    SettingsEnv watchKey("QV_WATCHBINDKEY", "J");
    SettingsEnv sheetKey("QV_BINDKEY", "M");
    portVideoIniSetKey("reload", "");
    ASSERT_EQ(portBindCaptureBegin(0, 11), 1);
    EXPECT_TRUE(portBindCaptureActive());
    EXPECT_TRUE(portBindCapturingRow(11));
    EXPECT_FALSE(portWatchBindCaptureActive());
    EXPECT_EQ(portBindCaptureTick(), 1);
    EXPECT_EQ(keys("reload"), "M");
    EXPECT_FALSE(portBindCaptureActive());
    // A row number beyond the sheet is refused, and no capture begins.
    EXPECT_EQ(portBindCaptureBegin(0, 99), 0);
}

// The preset row moves from one preset to the other, and from neither forward
// to the console preset and back to the modern one; its text names the
// active preset.
TEST_F(WatchEdit, PresetRowStepsBetweenThePresets) {
    watchPagesTestPresetRow(1);
    const int page = PORTWATCH_GRAPHICS, row = 0;
    ASSERT_EQ(portWatchPageRows(page), 2);
    ASSERT_EQ(portWatchRowKind(page, row), PWROW_PRESET);
    // Indexed by the preset number, with 0 for settings that match neither preset.
    const char *const text[] = {"custom", "pavrosta 64", "modern"};
    const struct {
        // With two presets, either direction from one leads to the other, so 1 goes to 2 both
        // ways. From 0 the direction decides: forward gives 1 and backward 2. Direction 0 changes
        // nothing.
        int from, dir, to;
    } cases[] = {{0, 1, 1}, {0, -1, 2}, {1, 1, 2}, {1, -1, 2}, {2, 1, 1}, {2, -1, 1}, {0, 0, 0}, {2, 0, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " dir " << c.dir);
        capture([&] {
            // No preset can be applied to reach state 0, so that case applies preset 2 and then
            // changes maxfps to 144, which breaks the match. The assertion below confirms the
            // start before the step is judged.
            portWatchPresetApply(c.from ? c.from : 2);
            if (!c.from) portOptSetValueQuiet(portOptFind("maxfps"), 144);
        });
        ASSERT_EQ(portWatchPresetActive(), c.from);
        EXPECT_STREQ(portWatchRowValueText(page, row), text[c.from]);
        capture([&] { portWatchRowStep(page, row, c.dir); });
        EXPECT_EQ(portWatchPresetActive(), c.to);
        EXPECT_STREQ(portWatchRowValueText(page, row), text[c.to]);
    }
}

}  // namespace
