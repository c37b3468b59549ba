// The per-poll keyboard hub: player 1's pad built from a key array with ten
// keys down and two held over, plus the port-action commit, against a plain
// copy of the 512-byte key array as the floor. 1% of a 60 Hz frame is
// 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "input/input_internal.h"
#include "port_input.h"
#include "port_input_settings.h"

#include <string.h>

namespace {

Uint8 gKeys[512];

const PortInputSdl kFake = {
    [](int *n) -> const Uint8 * {
        if (n) *n = 512;
        return gKeys;
    },
    [](int *x, int *y) -> Uint32 {
        if (x) *x = 10;
        if (y) *y = 10;
        return 0;
    },
    [](int *x, int *y) -> Uint32 {
        if (x) *x = 0;
        if (y) *y = 0;
        return 0;
    },
    [](SDL_Window *, int, int) {},
    [](SDL_bool) { return 0; },
    []() { return SDL_FALSE; },
    [](int) { return 0; },
    []() { return KMOD_NONE; },
    []() -> Uint32 { return 0; },
    []() {},
    []() {},
    []() { return SDL_FALSE; },
    []() { return 1; },
    []() { return 1; },
    []() { return 1; },
    []() -> SDL_Window * { return nullptr; },
    [](int *w, int *h) {
        *w = 640;
        *h = 480;
    },
};

void setUpKeys(void) {
    const SDL_Scancode down[10] = {SDL_SCANCODE_W,      SDL_SCANCODE_A,     SDL_SCANCODE_R,  SDL_SCANCODE_E,
                                   SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_Q,  SDL_SCANCODE_SPACE,
                                   SDL_SCANCODE_UP,     SDL_SCANCODE_RETURN};
    memset(gKeys, 0, sizeof gKeys);
    for (SDL_Scancode k : down) gKeys[k] = 1;
    portInputTestSetSdl(&kFake);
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
        memcpy(copy, gKeys, sizeof copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    portInputTestSetSdl(nullptr);
}
BENCHMARK(BM_KeyArrayCopyFloor);

}  // namespace
