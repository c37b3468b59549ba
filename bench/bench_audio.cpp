// The audio frame against a game tick: the synthesizer's command list for
// one 368-sample frame and its run on the CPU, with 48 and with 96 ADPCM
// voices at pitch 1.3 and the custom effect, timed in alternation with the
// tick of 20 guards in view and both their drawing passes (bench_chrframe.h)
// in the same process ("ratio": audio frame / tick); and the 20-frame
// catch-up a pump makes after a hitch.
#include "audio/audio_fixture.h"

#include <benchmark/benchmark.h>

#include "bench_chrframe.h"
#include "bench_paired.h"

#include <math.h>

namespace bench_audio {

namespace {

struct VoicesClient {
    ALPlayer p = {};
    std::vector<ALVoice> voices;
    ALWaveTable *table = nullptr;
    int started = 0;
};

ALMicroTime startAll(void *arg) {
    VoicesClient *c = (VoicesClient *)arg;
    if (!c->started) {
        c->started = 1;
        for (ALVoice &v : c->voices) {
            ALVoiceConfig vc = {5, 0, 0};
            alSynAllocVoice(&alGlobals->drvr, &v, &vc);
            alSynStartVoiceParams(&alGlobals->drvr, &v, c->table, 1.3f, 20000, 64, 40, 0);
        }
    }
    return 1000000;
}


// A synthesizer of its own; the program's audio (another benchmark may have
// started it) gets the frame pump back when the scene ends.
struct Scene {
    ALGlobals *savedGlobals = alGlobals;
    TcBank bank;
    TestBank t;
    TestSynth synth;
    VoicesClient client;
    std::vector<Acmd> list = std::vector<Acmd>(12288);
    std::vector<s16> out = std::vector<s16>(2048);
    explicit Scene(int voices) {
        tcBankAdpcmSine(bank, 16 * 1024, true);
        t.load(bank);
        t.convert();
        synth.init(voices, AL_FX_CUSTOM, 1024);
        client.voices.resize(voices);
        client.table = t.sound(0)->wavetable;
        client.p.handler = startAll;
        alSynAddPlayer(synth.drvr(), &client.p);
    }
    ~Scene() { alGlobals = savedGlobals; }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
    void frame(s32 n) {
        s32 len = 0;
        alAudioFrame(list.data(), &len, out.data(), n, 12288);
        portAcmdRun(list.data(), len);
    }
};

void BM_AudioFrame368(benchmark::State &state) {
    BenchGuardFrame guards;
    Scene scene((int)state.range(0));
    scene.frame(368);
    guards.tickAndBothPasses();
    benchpair::run(
        state, "audio", [&] { scene.frame(368); }, "tick", [&] { guards.tickAndBothPasses(); });
}
BENCHMARK(BM_AudioFrame368)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond);

void BM_AudioCatchUp20(benchmark::State &state) {
    Scene scene(48);
    scene.frame(368);
    for (auto _ : state) {
        for (int i = 0; i < 20; i++) scene.frame(i % 2 ? 352 : 368);
        benchmark::DoNotOptimize(scene.out.data());
    }
}
BENCHMARK(BM_AudioCatchUp20)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_audio
