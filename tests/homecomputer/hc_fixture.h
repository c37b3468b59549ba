// The home computer's processor and machine over buffers of the test's own:
// 64 KiB of memory, the dirty map, the parity table and the tiles, with the
// register file, input state and flash state put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "game/homecomputer/hc_internal.h"

#include <stdint.h>
#include <string.h>

#include <vector>

// The palette index of Spectrum pixel (x, y) in the twelve tiles.
inline int hcTilePixel(const uint8_t *tiles, int x, int y) {
    const int t = (y / 64) * 4 + x / 64;
    const uint8_t b = tiles[(size_t)t * SPEC_TILE_BYTES + (y % 64) * 32 + (x % 64) / 2];
    return (x & 1) ? (b & 0x0F) : (b >> 4);
}

class HcMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {ptr_spectrum_roms, ptr_pc_keyboard_table_alloc, ptr_300alloc, ptr_6000alloc};
        savedFlash_[0] = spec_flash_counter, savedFlash_[1] = spec_flash_phase;
        savedStopped_ = spec_stopped;
        ptr_spectrum_roms = memory.data();
        ptr_pc_keyboard_table_alloc = parity.data();
        ptr_300alloc = dirty.data();
        ptr_6000alloc = tiles.data();
        spectrumFillParity(parity.data());
        clearRegisters();
        memset(spec_keyboard_buffer, 0xFF, sizeof spec_keyboard_buffer);
        spec_kempston_joystick_state = 0;
        spec_flash_counter = 0, spec_flash_phase = 0;
        spec_stopped = 0;
    }
    void TearDown() override {
        ptr_spectrum_roms = saved_[0];
        ptr_pc_keyboard_table_alloc = saved_[1];
        ptr_300alloc = saved_[2];
        ptr_6000alloc = saved_[3];
        spec_flash_counter = savedFlash_[0], spec_flash_phase = savedFlash_[1];
        spec_stopped = savedStopped_;
        spectrumSetPadSourceForTest(nullptr);
    }
    static void clearRegisters(void) {
        spec_A = spec_F = spec_B = spec_C = spec_D = spec_E = spec_H = spec_L = 0;
        spec_A_alt = spec_F_alt = spec_B_alt = spec_C_alt = spec_D_alt = spec_E_alt = spec_H_alt = spec_L_alt = 0;
        spec_PC = 0x8000, spec_SP = 0xF000, spec_IX = spec_IY = 0;
        spec_I = spec_R = 0, spec_IM = 1;
        spec_IFF2_lower = spec_IFF2_upper = 0;
    }
    // Bytes placed at an address, bypassing the write rules (the ROM too).
    void poke(unsigned at, std::initializer_list<int> bytes) {
        for (int b : bytes) memory[at++ & 0xFFFF] = (uint8_t)b;
    }
    unsigned word(unsigned at) const { return memory[at & 0xFFFF] | memory[(at + 1) & 0xFFFF] << 8; }
    // The pixel (palette index) at Spectrum pixel (x, y) of the tiles.
    int pixel(int x, int y) const { return hcTilePixel(tiles.data(), x, y); }

    std::vector<uint8_t> memory = std::vector<uint8_t>(SPEC_MEMORY_BYTES, 0);
    std::vector<uint8_t> parity = std::vector<uint8_t>(256, 0);
    std::vector<uint8_t> dirty = std::vector<uint8_t>(SPEC_SCREEN_CELLS, 0);
    std::vector<uint8_t> tiles = std::vector<uint8_t>(SPEC_TILES * SPEC_TILE_BYTES, 0);

private:
    std::vector<u8 *> saved_;
    s32 savedFlash_[2] = {};
    s32 savedStopped_ = 0;
};
