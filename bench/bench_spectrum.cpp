// One emulated frame of the home computer (pad mapping, 69888 T-states of a
// busy program, the screen update) against the 16.7 ms of a front-end tick:
// the program copies 768 bytes with LDIR and runs an ALU loop over (IX+d)
// until the frame ends, once into the attribute cells (all 768 converted
// every frame) and once into plain RAM (only the flash converts anything).
#include <benchmark/benchmark.h>

#include "game/homecomputer/hc_internal.h"

#include <string.h>

#include <vector>

namespace bench_spectrum {

namespace {

void noConsume(void) {}
u16 noButtons(s32, u16) { return 0; }
s32 centred(s32, s32, s32) { return 0; }
const SpecPadSource kIdlePad = {noConsume, noButtons, centred, centred};

struct Machine {
    std::vector<u8> memory = std::vector<u8>(SPEC_MEMORY_BYTES, 0);
    std::vector<u8> parity = std::vector<u8>(256, 0);
    std::vector<u8> dirty = std::vector<u8>(SPEC_SCREEN_CELLS, 1);
    std::vector<u8> tiles = std::vector<u8>(SPEC_TILES * SPEC_TILE_BYTES, 0);

    explicit Machine(bool toScreen) {
        ptr_spectrum_roms = memory.data();
        ptr_pc_keyboard_table_alloc = parity.data();
        ptr_300alloc = dirty.data();
        ptr_6000alloc = tiles.data();
        spectrumFillParity(parity.data());
        spectrumSetPadSourceForTest(&kIdlePad);
        spec_stopped = 0;
        const u16 dst = toScreen ? 0x5800 : 0x9000;
        const u8 program[] = {
            0x21, 0x00, 0x60,                   // loop: LD HL,0x6000
            0x11, (u8)dst, (u8)(dst >> 8),      //       LD DE,dst
            0x01, 0x00, 0x03,                   //       LD BC,768
            0xED, 0xB0,                         //       LDIR
            0xDD, 0x21, 0x00, 0x70,             //       LD IX,0x7000
            0x06, 0x00,                         //       LD B,0
            0xDD, 0x7E, 0x00,                   // inner: LD A,(IX+0)
            0xDD, 0x86, 0x01,                   //       ADD A,(IX+1)
            0xDD, 0xAE, 0x02,                   //       XOR (IX+2)
            0xDD, 0x77, 0x03,                   //       LD (IX+3),A
            0xDD, 0x23,                         //       INC IX
            0xE6, 0x7F,                         //       AND 0x7F
            0xB1,                               //       OR C
            0x10, 0xED,                         //       DJNZ inner
            0x18, 0xDA,                         //       JR loop
        };
        memcpy(memory.data() + 0x8000, program, sizeof program);
        for (int i = 0; i < 768; i++) memory[0x6000 + i] = (u8)(i * 7);
        spec_PC = 0x8000, spec_SP = 0xF000;
        spec_IFF2_lower = spec_IFF2_upper = 0, spec_IM = 1;
    }
    ~Machine() { spectrumSetPadSourceForTest(nullptr); }
};

void frames(benchmark::State &state, bool toScreen) {
    Machine m(toScreen);
    for (auto _ : state) {
        run_spectrum_game();
        benchmark::DoNotOptimize(m.tiles.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_share"] = benchmark::Counter(
        (double)state.iterations() * (1.0 / 60.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameAllCellsDirty(benchmark::State &state) { frames(state, true); }
void BM_FrameQuietScreen(benchmark::State &state) { frames(state, false); }

} // namespace

BENCHMARK(BM_FrameAllCellsDirty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameQuietScreen)->Unit(benchmark::kMillisecond);

} // namespace bench_spectrum
