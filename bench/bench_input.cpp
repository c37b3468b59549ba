// The per-poll keyboard hub: player 1's pad built from a key array with ten
// keys down and two held over, plus the port-action commit, against a plain
// copy of the 512-byte key array as the floor. 1% of a 60 Hz frame is
// 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "../tests/input/fake_sdl.h"
#include "port_input.h"
#include "port_input_settings.h"

#include <string.h>

namespace {

void setUpKeys(void) {
    const SDL_Scancode down[10] = {SDL_SCANCODE_W,      SDL_SCANCODE_A,     SDL_SCANCODE_R,  SDL_SCANCODE_E,
                                   SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_Q,  SDL_SCANCODE_SPACE,
                                   SDL_SCANCODE_UP,     SDL_SCANCODE_RETURN};
    fakeSdlReset();
    for (SDL_Scancode k : down) fakeSdl().keys[k] = 1;
    portInputTestSetSdl(fakeSdlTable());
    portKbmTestReset();
    portJoyPortTestReset();
    videoKbmBindsReset();
    portVideoHoldOverKey(SDL_SCANCODE_SPACE);
    portVideoHoldOverKey(SDL_SCANCODE_RETURN);
}

void BM_KeyboardPoll(benchmark::State &state) {
    setUpKeys();
    for (auto _ : state) {
        OSContPad pad = {};
        videoGetPad(&pad);
        portJoyPortPollCommit();
        benchmark::DoNotOptimize(pad);
    }
    portInputTestSetSdl(nullptr);
}
BENCHMARK(BM_KeyboardPoll);

void BM_KeyArrayCopyFloor(benchmark::State &state) {
    setUpKeys();
    Uint8 copy[512];
    for (auto _ : state) {
        memcpy(copy, fakeSdl().keys, sizeof copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    portInputTestSetSdl(nullptr);
}
BENCHMARK(BM_KeyArrayCopyFloor);

}  // namespace
