// Music and effects against the 16.7 ms tick, on the test cartridge with the
// audio start-up as the program makes it and a pump without a device:
// - musicTrack2Play while track 2 plays (the watch's hitch: the old piece
//   stopped, frames forced until it is, the new one copied, inflated in
//   place and started);
// - a tick of 128 looping effects (the whole state pool; 16 hold a voice,
//   the rest wait for one) each posting a pan and a volume change in a frame
//   without game time (deferred, or stored at once while waiting), then the
//   level tick's flush through the queue policy and one call of the
//   player's handler.
#include "audio/audio_fixture.h"
#include "audio/music.h"
#include "audio/sndplayer.h"
#include "game/level/lvl.h"
#include "romdata.h"
#include "testcart_banks.h"
#include "testcart_music.h"

#include <benchmark/benchmark.h>

#include <stdio.h>

namespace bench_music {

namespace {

std::vector<uint8_t> g_image;

bool startAudio() {
    static int state = 0;
    if (state) return state > 0;
    state = -1;
    FILE *f = fopen(QV_TESTCART_PATH, "rb");
    if (!f) return false;
    g_image.assign(ROM_MIN_SIZE, 0);
    bool whole = fread(g_image.data(), 1, g_image.size(), f) == g_image.size();
    fclose(f);
    if (!whole) return false;
    uint32_t cdataSize = 0;
    uint8_t *cdata = romdataCdataInflate(g_image.data(), (uint32_t)g_image.size(), &cdataSize);
    if (!cdata || !romdataFileTableParse(cdata, cdataSize, g_image.data(), (uint32_t)g_image.size())) return false;
    romdataApplyTablesTo(g_image.data(), (uint32_t)g_image.size());
    portAudioSetDriver(&kTestNoAudioDevice);
    musicSeqPlayerInit();
    if (!portAudioReady()) return false;
    state = 1;
    return true;
}

void BM_Track2PlayWhilePlaying(benchmark::State &st) {
    if (!startAudio()) {
        st.SkipWithError("no test cartridge or no audio");
        return;
    }
    musicTrack2Play(7);
    for (int i = 0; i < 4; i++) portAudioPumpForce();
    int n = 0;
    for (auto _ : st) {
        musicTrack2Play(n++ & 1 ? 7 : TC_MUSIC_WATCH);
        // The new piece gets going before the next replacement.
        st.PauseTiming();
        for (int i = 0; i < 2; i++) portAudioPumpForce();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_Track2PlayWhilePlaying)->Unit(benchmark::kMillisecond);

void BM_SfxPanVolumeTick(benchmark::State &st) {
    if (!startAudio() || !g_sndPlayerPtr) {
        st.SkipWithError("no test cartridge or no audio");
        return;
    }
    portSndKillAllSfx(nullptr);
    std::vector<ALSoundState *> sounds;
    for (;;) {
        ALSoundState *s = sndPlaySfx(g_sfxBankPtr, TC_SFX_LOOPED, nullptr);
        if (!s) break;
        sounds.push_back(s);
    }
    for (int i = 0; i < 4; i++) portAudioPumpForce();
    lvlSetControlsLockedFlag(0);
    int n = 0;
    for (auto _ : st) {
        g_ClockTimer = 0;
        for (ALSoundState *s : sounds) {
            sndCreatePostEvent(s, AL_SNDP_PAN_EVT, 32 + (n & 63));
            sndCreatePostEvent(s, AL_SNDP_VOL_EVT, 0x4000 + (n & 0xFFF));
        }
        g_ClockTimer = 1;
        sndFlushDeferredVolumes();
        sndPlayerVoiceHandler(&g_sndPlayer.node);
        n++;
    }
    st.counters["states"] = (double)sounds.size();
    portSndKillAllSfx(nullptr);
}
BENCHMARK(BM_SfxPanVolumeTick)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_music
