// The output pump against a fake device and clock: opening and its retries,
// the stall watch, the queue target, the field budget, the clock without a
// device, the frame sizes, focus mute and forced pumps.
#include "audio_fixture.h"
#include "game/core/frametiming.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FakeAudio {
    u32 now = 100000;
    bool initFails = false, openFails = false;
    u32 openCostMs = 5;
    u32 queued = 0;
    u32 queuedTotal = 0;
    u32 queueCalls = 0;
    int inits = 0, opens = 0, closes = 0;
    bool focused = true, mute = false;
    std::vector<std::string> driversTried;
    std::vector<s16> last;
};
FakeAudio fa;

const char *const kDrivers[] = {"pulseaudio", "disk", "dummy", "alsa"};

int fInit(void) {
    fa.inits++;
    fa.now += fa.openCostMs;
    return fa.initFails ? -1 : 0;
}
void fQuitSub(void) {}
int fAudioInit(const char *d) {
    fa.driversTried.push_back(d);
    return 0;
}
void fAudioQuit(void) {}
const char *fCurrent(void) { return "pulseaudio"; }
int fNumDrivers(void) { return 4; }
const char *fDriver(int i) { return kDrivers[i]; }
SDL_AudioDeviceID fOpen(const SDL_AudioSpec *want, SDL_AudioSpec *have) {
    fa.opens++;
    if (fa.openFails) return 0;
    *have = *want;
    return 7;
}
void fClose(SDL_AudioDeviceID) { fa.closes++; }
void fPause(SDL_AudioDeviceID, int) {}
int fQueue(SDL_AudioDeviceID, const void *data, u32 len) {
    fa.queued += len;
    fa.queuedTotal += len;
    fa.queueCalls++;
    fa.last.assign((const s16 *)data, (const s16 *)data + len / 2);
    return 0;
}
u32 fQueued(SDL_AudioDeviceID) { return fa.queued; }
const char *fError(void) { return "fake error"; }
int fNumDevices(void) { return 1; }
const char *fDeviceName(int) { return "fake out"; }
u32 fTicks(void) { return fa.now; }
int fMute(void) { return fa.mute; }
int fFocused(void) { return fa.focused; }

const PortAudioDriver kFake = {fInit,   fQuitSub, fAudioInit, fAudioQuit, fCurrent,    fNumDrivers, fDriver,
                               fOpen,   fClose,   fPause,     fQueue,     fQueued,     fError,      fNumDevices,
                               fDeviceName, fTicks, fMute,    fFocused};

ALMicroTime quietClient(void *) { return 1000000; }

struct AudioPump : testing::Test {
    TestSynth synth;
    ALPlayer client = {};
    s32 savedFrameSize = 0;
    void SetUp() override {
        fa = FakeAudio();
        synth.init(4, AL_FX_CUSTOM);
        client.handler = quietClient;
        alSynAddPlayer(synth.drvr(), &client);
        savedFrameSize = g_FrameSize;
        g_FrameSize = 736;
        currentFrameCounter = 0;
        portAudioSetDriver(&kFake);
    }
    void TearDown() override {
        portAudioSetDriver(nullptr);
        g_FrameSize = savedFrameSize;
    }
    // One pump after ms milliseconds and fields fields; the device plays
    // `drain` bytes first.
    void pump(u32 ms, s32 fields = 1, u32 drain = 0) {
        fa.now += ms;
        currentFrameCounter += fields;
        fa.queued = drain >= fa.queued ? 0 : fa.queued - drain;
        portAudioPump();
    }
};

} // namespace

TEST_F(AudioPump, NothingBeforeTheSynthesizerHasAClient) {
    synth.drvr()->head = nullptr;
    pump(16);
    EXPECT_EQ(fa.inits, 0) << "not even an open attempt";
    synth.drvr()->head = &client;
}

TEST_F(AudioPump, OpensOnTheDefaultDriverAndLogsTheFormat) {
    testing::internal::CaptureStderr();
    pump(16);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(portAudioPumpView().dev, 7u);
    EXPECT_NE(log.find("qv: audio: opened the default device on driver 'pulseaudio': 22050 Hz, 2 ch, format 0x8010, "
                       "256-sample buffer (asked 22050 Hz, 2 ch, 0x8010, 256)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("qv: audio: output device 1 of 1: 'fake out'\n"), std::string::npos);
    EXPECT_GT(fa.queueCalls, 0u) << "an empty queue is filled without waiting for fields";
}

TEST_F(AudioPump, FailedOpensRetryAfterTheirCostAndLogByTheRule) {
    fa.openFails = true;
    testing::internal::CaptureStderr();
    pump(16);
    EXPECT_EQ(fa.driversTried, (std::vector<std::string>{"alsa"})) << "the walk skips the tried, disk and dummy";
    EXPECT_EQ(portAudioPumpView().retryTick, fa.now + 2000) << "5 ms: the shortest wait";
    u32 opens = fa.opens;
    pump(1999);
    EXPECT_EQ(fa.opens, opens) << "not before the retry tick";
    fa.openCostMs = 1000;
    pump(1);
    EXPECT_EQ(portAudioPumpView().retryTick, fa.now + 30000) << "1 s: the longest wait";
    fa.openCostMs = 5;
    for (int attempt = 3; attempt <= 60; attempt++) pump(30000);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(portAudioPumpView().fails, 60u);
    for (int n : {1, 30, 60})
        EXPECT_NE(log.find("(attempt " + std::to_string(n) + ", "), std::string::npos) << n;
    for (int n : {2, 31})
        EXPECT_EQ(log.find("(attempt " + std::to_string(n) + ", "), std::string::npos) << n;
    EXPECT_NE(log.find("qv: audio: WARNING - no audio device could be opened (attempt 1, 5 ms), the game is silent; "
                       "retrying every 2000 ms\n"),
              std::string::npos);
    EXPECT_EQ(countOf(log, "could not open a device"), 3 * 2) << "two drivers on each logged attempt";
    // Without a device the synthesizer runs by the clock.
    s32 cur = synth.drvr()->curSamples;
    pump(1000);
    pump(1000);
    EXPECT_GT(synth.drvr()->curSamples, cur);
    fa.openFails = false;
    testing::internal::CaptureStderr();
    pump(30000);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: audio: a device opened after 61 failed attempts\n"), std::string::npos) << log;
    EXPECT_NE(log.find("opened the default device"), std::string::npos);
}

TEST_F(AudioPump, TheFieldBudgetTheCapAndTheFrameSizes) {
    pump(16);
    ASSERT_EQ(portAudioPumpView().dev, 7u);
    // At or above half the target with no field elapsed: nothing is mixed.
    fa.queued = 2000;
    u32 calls = fa.queueCalls;
    pump(16, 0);
    EXPECT_EQ(fa.queueCalls, calls);
    // One field, one frame; the sizes average 367.5 samples.
    fa.queued = 2000;
    fa.queuedTotal = 0;
    u32 framesBefore = fa.queueCalls;
    for (int i = 0; i < 600; i++) pump(16, 1, 1470);
    u32 n = fa.queueCalls - framesBefore;
    EXPECT_GE(n, 590u);
    double perFrame = fa.queuedTotal / 4.0 / n;
    EXPECT_NEAR(perFrame * n, 367.5 * n, 8.0 + 368) << "within a frame and 8 samples of 367.5 per frame";
    EXPECT_LE(abs(portAudioPumpView().debt), 480);
    // A queue of 16384 bytes or more drops the frame; the synthesizer still advances.
    fa.queued = 16384;
    s32 cur = synth.drvr()->curSamples;
    u32 over = portAudioPumpView().statOverCap;
    calls = fa.queueCalls;
    pump(16, 1, 0);
    EXPECT_EQ(fa.queueCalls, calls);
    EXPECT_EQ(portAudioPumpView().statOverCap, over + 1);
    EXPECT_GT(synth.drvr()->curSamples, cur);
}

TEST_F(AudioPump, DryRunsRaiseTheTargetAndQuietWindowsLowerIt) {
    pump(16);
    for (int i = 0; i < 5; i++) pump(50, 1, 1000000); // played dry within 100 ms
    EXPECT_EQ(portAudioPumpView().target, 6656u) << "3584, 4608, 5632, 6656 and no further";
    EXPECT_EQ(portAudioPumpView().statDry, 5u);
    // The 10-second report names the dry runs; after it a quiet window lowers the target.
    testing::internal::CaptureStderr();
    pump(10000, 1, 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: audio: last 10 s: queue ran dry 5 times, 0 frames over the cap dropped, 0 frames skipped "
                       "as invalid | longest gap between pumps 10000 ms | queue target 75 ms\n"),
              std::string::npos)
        << log;
    for (int i = 0; i < 11; i++) pump(1000, 1, 1500);
    EXPECT_EQ(portAudioPumpView().target, 6656u - 256);
}

TEST_F(AudioPump, AStalledDeviceRunsByTheClockThenIsReopened) {
    pump(16);
    testing::internal::CaptureStderr();
    fa.queued = 5000;
    pump(16, 1, 0); // primes the watch: the queue has not shrunk since
    pump(1000, 1, 0);
    EXPECT_FALSE(portAudioPumpView().stalled);
    pump(1100, 1, 0);
    EXPECT_TRUE(portAudioPumpView().stalled) << "beyond 2000 ms";
    s32 cur = synth.drvr()->curSamples;
    pump(1000, 1, 0);
    pump(500, 1, 0);
    EXPECT_GT(synth.drvr()->curSamples, cur) << "the mixer runs by the clock";
    EXPECT_EQ(fa.closes, 0);
    pump(600, 1, 0);
    EXPECT_EQ(fa.closes, 1) << "beyond 4000 ms the device is closed";
    EXPECT_EQ(portAudioPumpView().reopens, 1u);
    fa.queued = 0;
    pump(16);
    EXPECT_EQ(portAudioPumpView().dev, 7u) << "and reopened at the next pump";
    std::string log = testing::internal::GetCapturedStderr();
    size_t at = log.find("qv: audio: WARNING - the device has played nothing for 2000 ms (");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(" bytes queued); running the mixer without it\n", at), log.find(" bytes queued)", at));
    EXPECT_NE(log.find("qv: audio: closing the stalled device to reopen it (reopen 1)\n"), std::string::npos);
    // A stall that ends: consumption resumes before the reopen.
    testing::internal::CaptureStderr();
    fa.queued = 5000;
    pump(16, 1, 0);
    pump(2100, 1, 0);
    EXPECT_TRUE(portAudioPumpView().stalled);
    pump(16, 1, 4000);
    log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(portAudioPumpView().stalled);
    EXPECT_NE(log.find("qv: audio: the device is consuming audio again\n"), std::string::npos);
}

TEST_F(AudioPump, ForcedPumpsAndTheClockWithoutADevice) {
    fa.openFails = true;
    testing::internal::CaptureStderr();
    pump(16);
    s32 cur = synth.drvr()->curSamples;
    for (int i = 0; i < 9; i++) portAudioPumpForce();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(synth.drvr()->curSamples - cur, 9 * 736) << "one frame each, whatever the clock";
    EXPECT_EQ(portAudioPumpView().clockCredit, -5512500) << "forced frames spend below zero, to the floor";
    // A pause counts 250 ms at most: the credit climbs back to 0, then to its
    // cap, which pays for 7 frames.
    cur = synth.drvr()->curSamples;
    pump(100000, 0);
    EXPECT_EQ(synth.drvr()->curSamples, cur);
    pump(100000, 0);
    EXPECT_EQ(synth.drvr()->curSamples - cur, 7 * 736);
}

TEST_F(AudioPump, LosingFocusMutesButStillQueues) {
    fa.mute = true;
    pump(16);
    ASSERT_EQ(portAudioPumpView().dev, 7u);
    testing::internal::CaptureStderr();
    fa.focused = false;
    fa.queued = 0;
    u32 calls = fa.queueCalls;
    pump(16, 1, 100000);
    pump(16, 1, 100000);
    EXPECT_GT(fa.queueCalls, calls);
    for (s16 x : fa.last) ASSERT_EQ(x, 0);
    fa.focused = true;
    pump(16, 1, 100000);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(log, "qv: audio: muted (window lost focus)\n"), 1) << log;
    EXPECT_EQ(countOf(log, "qv: audio: unmuted\n"), 1) << log;
}
