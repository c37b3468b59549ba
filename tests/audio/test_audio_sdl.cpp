// The pump on SDL itself, in process: the disk driver captures what plays, and
// a driver that does not exist leaves the synthesizer on the clock.
#include "audio_fixture.h"
#include "game/core/frametiming.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

struct SineClient {
    ALPlayer p = {};
    ALVoice voice = {};
    ALWaveTable *table = nullptr;
    int started = 0;
};

ALMicroTime sineHandler(void *arg) {
    SineClient *c = (SineClient *)arg;
    if (!c->started) {
        c->started = 1;
        ALVoiceConfig vc = {5, 0, 1};
        alSynAllocVoice(&alGlobals->drvr, &c->voice, &vc);
        alSynStartVoiceParams(&alGlobals->drvr, &c->voice, c->table, 1.0f, 32767, 0, 0, 0);
    }
    return 1000000;
}

u32 nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u32)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

double goertzel(const std::vector<s16> &x, double freq, double rate) {
    double w = 2 * M_PI * freq / rate, c = 2 * cos(w), s1 = 0, s2 = 0;
    for (s16 v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

struct AudioSdl : testing::Test {
    TcBank bank;
    TestBank t;
    TestSynth synth;
    SineClient client;
    s32 savedFrameSize = 0;
    void SetUp() override {
        tcSfxBank(bank);
        t.load(bank);
        t.convert();
        synth.init(4, AL_FX_CUSTOM);
        client.table = t.sound(TC_SFX_SINE)->wavetable;
        client.p.handler = sineHandler;
        alSynAddPlayer(synth.drvr(), &client.p);
        savedFrameSize = g_FrameSize;
        g_FrameSize = 736;
        portAudioSetDriver(nullptr);
    }
    void TearDown() override {
        SDL_AudioDeviceID dev = portAudioPumpView().dev;
        if (dev) SDL_CloseAudioDevice(dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        portAudioSetDriver(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        g_FrameSize = savedFrameSize;
    }
    // Pumps once per 60 Hz field for ms of wall time.
    void pumpFor(u32 ms) {
        u32 start = nowMs(), next = start;
        while (nowMs() - start < ms) {
            currentFrameCounter++;
            portAudioPump();
            next += 16;
            s32 wait = (s32)(next - nowMs());
            if (wait > 0) usleep(wait * 1000);
        }
    }
};

} // namespace

TEST_F(AudioSdl, TheDiskDriverGetsTheSineOnTheLeftOnly) {
    char tmpl[] = "/tmp/qv_audio_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string file = std::string(tmpl) + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    testing::internal::CaptureStderr();
    // The disk driver plays in real time, and a loaded machine gets less of
    // each second onto the disk: pump until half a second has reached the
    // file, within the tests' wait limit.
    const long want = 11025L * 4;
    long have = 0;
    for (int pumped = 0; pumped < testWaitLimitSec() * 1000 && have < want; pumped += 250) {
        pumpFor(250);
        struct stat st;
        have = stat(file.c_str(), &st) == 0 ? (long)st.st_size : 0;
    }
    std::string log = testing::internal::GetCapturedStderr();
    SDL_AudioDeviceID dev = portAudioPumpView().dev;
    ASSERT_NE(dev, 0u) << log;
    EXPECT_NE(log.find("qv: audio: opened the default device on driver 'disk': 22050 Hz"), std::string::npos) << log;
    SDL_CloseAudioDevice(dev);
    portAudioSetDriver(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    std::vector<char> bytes;
    {
        std::ifstream again(file, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    }
    std::vector<s16> left, right;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        s16 l, r;
        memcpy(&l, &bytes[i], 2);
        memcpy(&r, &bytes[i + 2], 2);
        left.push_back(l);
        right.push_back(r);
    }
    unlink(file.c_str());
    rmdir(tmpl);
    ASSERT_GE(left.size(), 11025u) << "half a second or more played";
    for (s16 r : right) ASSERT_EQ(r, 0);
    double at = goertzel(left, 551.25, 22050), off = goertzel(left, 700, 22050), low = goertzel(left, 300, 22050);
    EXPECT_GT(at, 100 * off);
    EXPECT_GT(at, 100 * low);
}

TEST_F(AudioSdl, WithoutADriverTheSynthesizerFollowsTheClock) {
    setenv("SDL_AUDIODRIVER", "nosuch", 1);
    testing::internal::CaptureStderr();
    // The failed attempt walks the other drivers (and may take seconds); the
    // next one waits at least 2000 ms, so the clock alone runs the second.
    currentFrameCounter++;
    portAudioPump();
    s32 cur0 = synth.drvr()->curSamples;
    u32 start = nowMs();
    pumpFor(1000);
    u32 took = nowMs() - start;
    std::string log = testing::internal::GetCapturedStderr();
    if (portAudioPumpView().dev) GTEST_SKIP() << "a real device opened on this machine";
    size_t at = log.find("qv: audio: SDL audio init failed: ");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("qv: audio: SDL audio init failed", at + 1), std::string::npos) << "once";
    double want = 22050.0 * took / 1000.0;
    EXPECT_NEAR(synth.drvr()->curSamples - cur0, want, 2 * 736 + 22050 * 0.1);
}
