// The per-poll input hub: player 1's pad built from a key array with ten
// keys down and two held over, plus the port-action commit, against a plain
// copy of the 512-byte key array as the floor; and four SDL virtual pads
// merged per poll through their pad maps (49 entries of four bindings each)
// against the built-in controller assignment. 1% of a 60 Hz frame is
// 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "../tests/input/virtual_pad.h"
#include "port_input.h"
#include "port_input_settings.h"

#include <stdio.h>
#include <string.h>

namespace bench_input {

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

// Four virtual pads in the four slots, sticks and triggers deflected and a
// few buttons down; with mapped, every entry holds four bindings.
void setUpPads(bool mapped) {
    padTestUp();
    portJoyPortTestReset();
    for (int i = 0; i < 4; i++)
        virtualPadAttach({"Bench Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, (Uint16)(0x100 + i), 6, 15, 1});
    inputAssignSlotsEx(1);
    for (int s = 0; s < 4; s++) {
        SDL_Joystick *j = inputSlotJoystick(s);
        SDL_JoystickSetVirtualAxis(j, 0, 20000);
        SDL_JoystickSetVirtualAxis(j, 1, -12000);
        SDL_JoystickSetVirtualAxis(j, 3, 9000);
        SDL_JoystickSetVirtualAxis(j, 5, 30000);
        SDL_JoystickSetVirtualButton(j, 0, 1);
        SDL_JoystickSetVirtualButton(j, 6, 1);
        SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_UP);
        if (!mapped) {
            s_PadMapSeeded[s] = 0;
            continue;
        }
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
            char list[PAD_LIST_MAX];
            if (e >= 14 && e <= 17)
                snprintf(list, sizeof list, "a%d%c,b%d,h0%c,b%d", e - 14, e & 1 ? '-' : '+', e % 15, "udlr"[e % 4],
                         (e + 7) % 15);
            else
                snprintf(list, sizeof list, "b%d,a%d%c,h0%c,b%d", e % 15, e % 6, e & 1 ? '-' : '+', "udlr"[e % 4],
                         (e + 3) % 15);
            inputSetMapList(s, e, list, 1);
        }
    }
    SDL_JoystickUpdate();
}

void mergeFourPads(benchmark::State &state, bool mapped) {
    setUpPads(mapped);
    for (auto _ : state) {
        OSContPad pads[4] = {};
        for (int s = 0; s < 4; s++) portInputPadMerge(s, &pads[s]);
        portJoyPortPollCommit();
        benchmark::DoNotOptimize(pads);
    }
    padTestDown();
}

void BM_FourPadsMapPath(benchmark::State &state) { mergeFourPads(state, true); }
BENCHMARK(BM_FourPadsMapPath);

void BM_FourPadsBuiltinControllerPath(benchmark::State &state) { mergeFourPads(state, false); }
BENCHMARK(BM_FourPadsBuiltinControllerPath);

}  // namespace

} // namespace bench_input
