// The console-pad USB adapter against a fake adapter: firmware probing,
// loss and recovery, the controller reads, the Rumble Vek and the poller.
#include "input/pad_internal.h"
#include "input/fake_raphnet.h"
#include "input/pad_fixture.h"
#include "input/raphnet_internal.h"

#include "port_input.h"
#include "port_input_settings.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs the adapter code against the fake that install() puts in place before each test and
// remove() takes away afterwards. The tests bend the fake's state, call the public poll, rumble
// and availability functions, then check results, log lines and the fake's own counters.
class Raphnet : public ::testing::Test, public FakeRaphnetInstall {
protected:
    void SetUp() override { install(); }
    void TearDown() override { remove(); }
    // Drops the stick values and passes btn on as it is, null included. The result is what the
    // tests compare: 1 for a sample, 0 for no pad on the channel, -1 for an error.
    int poll(int chan, u16 *btn = nullptr) {
        s8 x, y;
        return portRaphnetPoll(chan, btn, &x, &y);
    }
};

TEST_F(Raphnet, FirmwareIsFoundByItsReportSize) {
    struct Case {
        int reportSize;
        bool available;
        const char *line;
    } cases[] = {
        {63, true, "qv: input: raphnet RAW adapter online (true P64 poll path)\n"
                   "qv: input: raphnet interface: /dev/hidraw-test\n"},
        {40, true, "qv: input: raphnet RAW adapter online (pre-3.4 firmware)\n"},
        {20, false, "qv: raphnet: no protocol answer from /dev/hidraw-test\n"},
    };
    for (const Case &c : cases) {
        // The reset forgets the adapter found by the previous row, so the availability call below
        // probes again with the new report size and its log line falls inside the capture.
        raphnetTestReset(&ops);
        fake.reportSize = c.reportSize;
        testing::internal::CaptureStderr();
        EXPECT_EQ(portRaphnetAvailable(), c.available) << c.reportSize;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        if (c.available) {
            EXPECT_EQ(poll(0), 1);
        }
    }
}

TEST_F(Raphnet, UnplugLosesTheAdapterAndReplugRecoversIt) {
    ASSERT_EQ(poll(0), 1);
    fake.plugged = false;
    testing::internal::CaptureStderr();
    // Nineteen failures in a row return errors but do not yet count as a loss, so nothing about it
    // may be logged.
    for (int i = 0; i < 19; i++) EXPECT_EQ(poll(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("stopped responding"), std::string::npos);

    testing::internal::CaptureStderr();
    // Read after the silent failures, so the difference below counts the reopens made once the
    // loss is declared, somewhere in failures 20 to 29.
    int before = fake.enumerates;
    for (int i = 0; i < 10; i++) EXPECT_EQ(poll(0), -1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "qv: raphnet: adapter stopped responding - reconnecting\n");
    EXPECT_EQ(fake.enumerates, before + 1) << "one reopen, not one per poll";
    EXPECT_TRUE(portRaphnetAvailable()) << "a lost adapter still counts while it is reconnected";

    // Reopens are spaced a full second apart: 999 ms after the last attempt the poll tries
    // nothing, and at 1000 ms it enumerates again.
    fake.ticks += 999;
    poll(0);
    EXPECT_EQ(fake.enumerates, before + 1);
    fake.ticks += 1;
    poll(0);
    EXPECT_EQ(fake.enumerates, before + 2);

    fake.plugged = true;
    // The last attempt failed just now, so the replugged adapter is found only after another
    // second. The poll that reopens it also returns a sample.
    fake.ticks += 1000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(poll(0), 1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: raphnet: adapter re-opened\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: raphnet: adapter recovered"), std::string::npos) << log;
    EXPECT_EQ(log.find("stopped responding"), std::string::npos);
}

TEST_F(Raphnet, ControllerReads) {
    struct Case {
        const char *what;
        u16 buttons;
        int replyLen;
        int missReads;
        bool padGone;
        int want;
        u16 wantButtons;
    } cases[] = {
        {"bits 6 and 7 of the low byte never reach the game", 0x80C1, 0, 0, false, 1, 0x8001},
        {"a pad that misses once is confirmed by the second poll", 0x1000, 0, 1, false, 1, 0x1000},
        {"a removed pad reads 0 after the confirming poll", 0x1000, 0, 0, true, 0, 0},
        {"a reply too short for the sample it claims is an error", 0x1000, 6, 0, false, -1, 0},
    };
    for (const Case &c : cases) {
        raphnetTestReset(&ops);
        fake = {};
        fake.buttons[0] = c.buttons;
        fake.x[0] = -12;
        fake.y[0] = 100;
        // A good read comes first, so that the fault set below strikes a channel whose pad is
        // already known to be there.
        ASSERT_EQ(poll(0), 1) << c.what;
        fake.missReads[0] = c.missReads;
        fake.pad[0] = !c.padGone;
        fake.replyLen = c.replyLen;
        // Starts with all bits set, so a poll that reports success without writing the buttons
        // fails the comparison. In the first row 0x80C1 loses 0x00C0 and leaves 0x8001.
        u16 btn = 0xFFFF;
        s8 x = 0, y = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(portRaphnetPoll(0, &btn, &x, &y), c.want) << c.what;
        testing::internal::GetCapturedStderr();
        if (c.want == 1) {
            EXPECT_EQ(btn, c.wantButtons) << c.what;
            EXPECT_EQ(x, -12);
            EXPECT_EQ(y, 100);
        }
        // A miss that is still pending would mean that the confirming poll was not made: the
        // second row starts with one and must have used it up.
        EXPECT_EQ(fake.missReads[0], 0) << c.what;
    }
}

TEST_F(Raphnet, BadChannelsAndAnAbsentAdapter) {
    // Channels 0 and 1 are the valid ones. The null pointers go only with channels that are
    // refused.
    EXPECT_EQ(portRaphnetPoll(2, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(portRaphnetPoll(-1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(portRaphnetRumble(2, 1), -1);
    fake.plugged = false;
    // The reset follows the unplugging, so this adapter is absent from the first probe on, unlike
    // one that was lost after working.
    raphnetTestReset(&ops);
    EXPECT_FALSE(portRaphnetAvailable());
    EXPECT_EQ(poll(0), -1);
    EXPECT_EQ(poll(1), -1);
    EXPECT_EQ(fake.enumerates, 1) << "no reopen before a second has passed";
    // The name stays printable with no adapter present.
    EXPECT_STREQ(portRaphnetName(), "raphnet adapter");
}

TEST_F(Raphnet, RumbleVekWritesItsBlocks) {
    fake.vek[0] = true;
    ASSERT_EQ(poll(0), 1);
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    // Repeating a request that already holds must not write the motor block again: the three calls
    // leave a write of 0x80 to 0x8001, one start and one stop.
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    EXPECT_EQ(portRaphnetRumble(0, 0), 0);
    ASSERT_EQ(fake.writes.size(), 3u);
    EXPECT_EQ(fake.writes[0].addr, 0x8001);
    EXPECT_EQ(fake.writes[0].fill, 0x80);
    EXPECT_EQ(fake.writes[1].addr, 0xC01B);
    EXPECT_EQ(fake.writes[1].fill, 0x01);
    EXPECT_EQ(fake.writes[2].addr, 0xC01B);
    EXPECT_EQ(fake.writes[2].fill, 0x00);
}

TEST_F(Raphnet, NoVekIsReportedOnceAndRetriedEveryThreeSeconds) {
    ASSERT_EQ(poll(0), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    // The wait runs from the first failed attempt: after 2999 ms the request still writes nothing,
    // and one more millisecond lets a second attempt through. The calls return 0 all the same.
    fake.ticks += 2999;
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    EXPECT_EQ(fake.writes.size(), 1u);
    fake.ticks += 1;
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    EXPECT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "qv: raphnet: no Rumble Vek answered on ch0 - rumble retried every 3s, not every poll\n");
    // Turning off a motor that was never started writes nothing.
    EXPECT_EQ(portRaphnetRumble(0, 0), 0);
    EXPECT_EQ(fake.writes.size(), 2u);
}

TEST_F(Raphnet, PollerPacesChannelsAndReportsItsRate) {
    fake.pad[1] = true;
    // This direct poll finds the adapter before any pass runs.
    ASSERT_EQ(poll(0), 1);
    u32 t0 = fake.ticks;
    // Channel 0 is asked for within 2 s: polled every pass. Channel 1 was
    // asked once, long ago: every 250 ms.
    ASSERT_EQ(poll(1), 1);
    fake.ticks = t0 + 3000;
    // Renews the request for channel 0 alone. Channel 1 was last asked for 3000 ms ago, beyond the
    // 2 s limit.
    poll(0);
    // Taken after the direct polls, so the difference holds nothing but what the passes below do.
    u32 polls = g_PortRaphnetPolls.load();
    testing::internal::CaptureStdout();
    u32 start = fake.ticks;
    for (u32 t = start; t <= start + 1000; t += 10) raphnetPollPass(t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Passes at 0, 10, ... 1000 ms make 101 polls of channel 0. Channel 1 falls due at 0, 250,
    // 500, 750 and 1000 ms, which makes 5.
    EXPECT_EQ(g_PortRaphnetPolls.load() - polls, 101u + 5u);

    testing::internal::CaptureStdout();
    // Carries on from the loop above without repeating its last pass, up to ten seconds after the
    // start, by when the rate line must be out. Channel 0's figure is left out of the match, while
    // channel 1's 250 ms spacing gives 4Hz.
    for (u32 t = start + 1010; t <= start + 10000; t += 10) raphnetPollPass(t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("qv: raphnet: rate | ch0 ", 0), 0u) << out;
    EXPECT_NE(out.find("Hz idle pad | ch1 4Hz idle pad | exchange avg 0.0ms max 0.0ms, "), std::string::npos) << out;
    EXPECT_NE(out.find(", 0 confirms, 0 rumble writes\n"), std::string::npos) << out;
}

// The poller thread: the game reads the cache, the motor request travels to
// the device on the poller's side.
TEST_F(Raphnet, PollerThreadServesTheCache) {
    // The other tests poll in the caller's thread; this one needs the variable gone before the
    // reset, so that the poller thread is used.
    unsetenv("QV_RAPHNET_SYNC");
    const RaphnetHidOps *real = raphnetHidapiOps();
    // Time and sleeping become real so that the thread can run by itself, while the device stays
    // the fake.
    ops.ticks = real->ticks;
    ops.micros = real->micros;
    ops.sleepMs = real->sleepMs;
    raphnetTestReset(&ops);
    {
        // From here on the poller thread may touch the fake too, so its state is read and changed
        // under this lock. The block ends before the poll, which must not wait on a lock held
        // here.
        std::lock_guard<std::mutex> l(gFakeLock);
        fake.buttons[0] = 0x2000;
        fake.vek[0] = true;
    }
    u16 btn = 0;
    // The very first poll must already bring a real sample; there is no retry here, unlike for the
    // later change.
    ASSERT_EQ(poll(0, &btn), 1);
    EXPECT_EQ(btn, 0x2000);
    {
        std::lock_guard<std::mutex> l(gFakeLock);
        fake.buttons[0] = 0x0010;
    }
    // The cache may lag behind the device, so the new buttons are awaited for 2000 rounds of at
    // least 1 ms, about two seconds, before the test fails.
    for (int i = 0; i < 2000 && btn != 0x0010; i++) {
        SDL_Delay(1);
        poll(0, &btn);
    }
    EXPECT_EQ(btn, 0x0010);
    EXPECT_EQ(portRaphnetRumble(0, 1), 0);
    bool motorOn = false;
    for (int i = 0; i < 2000 && !motorOn; i++) {
        // Sleeps before taking the lock, so that the poller can reach the fake between two looks.
        SDL_Delay(1);
        std::lock_guard<std::mutex> l(gFakeLock);
        for (const VekWrite &w : fake.writes) motorOn = motorOn || (w.addr == 0xC01B && w.fill == 1);
    }
    EXPECT_TRUE(motorOn);
    EXPECT_TRUE(portRaphnetAvailable());
    EXPECT_GT(g_PortRaphnetPolls.load(), 1u);
    // Stopping the poller gives the adapter its own polling back.
    raphnetTestReset(&ops);
    std::lock_guard<std::mutex> l(gFakeLock);
    // Exactly one suspend and one resume, in that order, for the whole life of the thread.
    EXPECT_EQ(fake.suspends, (std::vector<int>{1, 0}));
}

TEST_F(Raphnet, DebugSwitchLogsEveryFailedExchange) {
    setenv("QV_RAPHDBG", "", 1);
    // A success first, so that the count of consecutive failures starts at 1 below.
    ASSERT_EQ(poll(0), 1);
    fake.plugged = false;
    testing::internal::CaptureStderr();
    poll(0);
    poll(0);
    std::string log = testing::internal::GetCapturedStderr();
    // Cleared before the checks, since other tests compare the error output exactly and extra
    // lines would break them.
    unsetenv("QV_RAPHDBG");
    EXPECT_EQ(log, "qv: raphnet: exchange failed (cmd 80, 1 consecutive)\n"
                   "qv: raphnet: exchange failed (cmd 80, 2 consecutive)\n");
}

}  // namespace

namespace {

// The adapter's channels in the player slots, beside SDL's devices.
class RaphnetSlots : public PadTest, public FakeRaphnetInstall {
protected:
    // The pad layer is set up before the fake adapter and torn down after it, so the adapter goes
    // away while the pad layer still stands.
    void SetUp() override {
        PadTest::SetUp();
        install();
    }
    void TearDown() override {
        remove();
        PadTest::TearDown();
    }
    std::string assign() {
        testing::internal::CaptureStderr();
        inputAssignSlotsEx(1);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(RaphnetSlots, ChannelsTakeSlotsByPinOrInOrder) {
    struct Case {
        const char *pin1;
        bool pad0, pad1;
        std::vector<const char *> log;
        int slot0, slot1;  // the channel + 1 in slots 0 and 1
    } cases[] = {
        {"raphnet1",
         true,
         true,
         {"qv: input: raphnet RAW ch1 -> player 1\nqv: input: player 1 stick mode = raw 1:1 (raphnet-class adapter)\n",
          "qv: input: raphnet RAW ch0 -> player 2 (auto, 'raphnet adapter')\n"},
         2,
         1},
        {"auto", false, true, {"qv: input: raphnet RAW ch1 -> player 1 (auto, 'raphnet adapter')\n"}, 2, 0},
    };
    for (const Case &c : cases) {
        // Each row starts with no known adapter and no slots taken; the pad reset at the end of
        // the loop drops the assignments.
        raphnetTestReset(&ops);
        fake.pad[0] = c.pad0;
        fake.pad[1] = c.pad1;
        portInputSetOption("pad1", c.pin1);
        std::string log = assign();
        for (const char *line : c.log) EXPECT_NE(log.find(line), std::string::npos) << c.pin1 << "\n" << log;
        // Zero means no channel, hence the channel + 1: in the second row channel 0 has no pad, so
        // channel 1 takes slot 0 as 2 and slot 1 stays 0.
        EXPECT_EQ(s_PadRaphnet[0], c.slot0) << c.pin1;
        EXPECT_EQ(s_PadRaphnet[1], c.slot1) << c.pin1;
        portInputPadTestReset();
    }
}

TEST_F(RaphnetSlots, TheAdaptersSdlFaceIsNotUsedAndItsPadReachesTheSample) {
    // Attached first, so it would be the next in line for a slot if it were not skipped. Its
    // controller already plays through the raw channel and would otherwise fill two slots.
    attach(kAdapterPad);
    int pad = attach(kXboxPad);
    fake.buttons[0] = 0x9000;
    fake.x[0] = 40;
    std::string log = assign();
    EXPECT_EQ(s_PadRaphnet[0], 1) << log;
    EXPECT_EQ(s_PadInstance[1], SDL_JoystickGetDeviceInstanceID(pad)) << "the adapter's joystick face is skipped";
    // The merged sample of slot 0 must carry the raw channel's buttons and its stick value of 40
    // unscaled.
    OSContPad p = merge(0);
    EXPECT_EQ(p.button, 0x9000);
    EXPECT_EQ(p.stick_x, 40);
}

}  // namespace
