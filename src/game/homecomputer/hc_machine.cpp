// The home computer around the processor: start-up from the cartridge's ROM
// and snapshot files, one frame per front-end tick, controller 1 as keyboard
// and joystick, and the input port.
#include "game/homecomputer/hc_files.h"
#include "game/homecomputer/hc_internal.h"

#include "game/files/file.h"
#include "memp.h"
#include "port_console.h"
#include "port_input.h"
#include "port_joy.h"
#include "romdata.h"

#include <stdio.h>
#include <string.h>

u8 *ptr_spectrum_roms;
u8 *ptr_pc_keyboard_table_alloc;
u8 *ptr_300alloc;
u8 *ptr_6000alloc;
u8 *ptr_sectrum_monitor_data_temp_buf;
u8 *ptr_sectrum_game_data_temp_buf;
u8 spec_keyboard_buffer[9];
u8 spec_kempston_joystick_state;
u8 spec_cur_rom_id;
s32 spec_flash_counter;
s32 spec_flash_phase;
s32 spec_stopped;

// Pad bits of controller 1.
#define SPEC_PAD_A 0x8000
#define SPEC_PAD_B 0x4000
#define SPEC_PAD_Z 0x2000
#define SPEC_PAD_L 0x0020
#define SPEC_PAD_DLEFT 0x0200
#define SPEC_PAD_DRIGHT 0x0100
#define SPEC_PAD_DDOWN 0x0400
#define SPEC_PAD_RIGHT 0x0101 // D-pad or C right
#define SPEC_PAD_LEFT 0x0202
#define SPEC_PAD_DOWN 0x0404
#define SPEC_PAD_UP 0x0808

// Joystick bits.
#define SPEC_JOY_RIGHT 0x01
#define SPEC_JOY_LEFT 0x02
#define SPEC_JOY_DOWN 0x04
#define SPEC_JOY_UP 0x08
#define SPEC_JOY_FIRE 0x10

// Snapshot header fields.
#define SNA_I 0
#define SNA_HL_ALT 1
#define SNA_DE_ALT 3
#define SNA_BC_ALT 5
#define SNA_AF_ALT 7
#define SNA_HL 9
#define SNA_DE 11
#define SNA_BC 13
#define SNA_IY 15
#define SNA_IX 17
#define SNA_IFF 19
#define SNA_R 20
#define SNA_AF 21
#define SNA_SP 23
#define SNA_IM 25

static u16 padHeld(s32 pad, u16 mask) { return joyGetButtons(pad, mask); }
static const SpecPadSource kPadLayer = {joyConsumeSamplesWrapper, padHeld, joyGetStickXInRange,
                                        joyGetStickYInRange};
static const SpecPadSource *sPad = &kPadLayer;

void spectrumSetPadSourceForTest(const SpecPadSource *source) { sPad = source ? source : &kPadLayer; }

void spectrumFillParity(u8 *table) {
    for (int v = 0; v < 256; v++) table[v] = (__builtin_popcount((unsigned)v) & 1) ? 0 : SPEC_FPV;
}

// Loads a game file into the stage bank; its data size after the load (0
// when the cartridge does not have it) through size.
static u8 *spectrumLoadFile(const char *name, u32 *size) {
    const s32 index = fileGetIndex(name);
    // The stock file list has no emulator files; a cartridge that carries
    // them has them served here, on first use.
    romdataFileServeOnRequest(index);
    u8 *data = (u8 *)_fileIndexLoadToBank(index, FILELOADMETHOD_DEFAULT, 256, MEMPOOL_STAGE);
    *size = index > 0 && data ? get_pc_remaining_buffer_for_index(index) : 0;
    return data;
}

// A file too short for what the start-up copies from it stops the machine:
// nothing past the file is read.
static bool spectrumFileFits(const char *name, u32 size, u32 needed) {
    if (size >= needed) return true;
    portConLogf("qv: spectrum: %s has %u bytes, %u needed; the emulator stays stopped\n", name, (unsigned)size,
                (unsigned)needed);
    spec_stopped = 1;
    return false;
}

static u16 sna16(const u8 *sna, int at) { return (u16)(sna[at] | sna[at + 1] << 8); }

void init_spectrum_game(u8 id) {
    ptr_pc_keyboard_table_alloc = (u8 *)mempAllocBytesInBank(256, MEMPOOL_STAGE);
    spectrumFillParity(ptr_pc_keyboard_table_alloc);
    ptr_6000alloc = (u8 *)mempAllocBytesInBank(SPEC_TILES * SPEC_TILE_BYTES, MEMPOOL_STAGE);
    ptr_300alloc = (u8 *)mempAllocBytesInBank(SPEC_SCREEN_CELLS, MEMPOOL_STAGE);
    memset(ptr_300alloc, 1, SPEC_SCREEN_CELLS);
    ptr_spectrum_roms = (u8 *)mempAllocBytesInBank(SPEC_MEMORY_BYTES, MEMPOOL_STAGE);
    // A stopped machine draws black tiles (palette entry 0) over cleared memory.
    spec_stopped = 0;
    memset(ptr_6000alloc, 0, SPEC_TILES * SPEC_TILE_BYTES);
    memset(ptr_spectrum_roms, 0, SPEC_MEMORY_BYTES);

    u32 size = 0;
    ptr_sectrum_monitor_data_temp_buf = spectrumLoadFile(SPEC_ROM_FILE, &size);
    if (!spectrumFileFits(SPEC_ROM_FILE, size, SPEC_ROM_BYTES)) return;
    memcpy(ptr_spectrum_roms, ptr_sectrum_monitor_data_temp_buf, SPEC_ROM_BYTES);

    if (id >= SPEC_SNAPSHOTS_LOADED) id = 0;
    spec_cur_rom_id = id;
    char name[64];
    snprintf(name, sizeof name, SPEC_FILE_PREFIX "%s" SPEC_FILE_SUFFIX, romnames[id]);
    ptr_sectrum_game_data_temp_buf = spectrumLoadFile(name, &size);
    if (!spectrumFileFits(name, size, SPEC_SNA_BYTES)) return;
    const u8 *sna = ptr_sectrum_game_data_temp_buf;
    memcpy(ptr_spectrum_roms + 0x4000, sna + SPEC_SNA_HEADER_BYTES, SPEC_SNA_RAM_BYTES);

    spec_I = sna[SNA_I];
    spec_L_alt = sna[SNA_HL_ALT], spec_H_alt = sna[SNA_HL_ALT + 1];
    spec_E_alt = sna[SNA_DE_ALT], spec_D_alt = sna[SNA_DE_ALT + 1];
    spec_C_alt = sna[SNA_BC_ALT], spec_B_alt = sna[SNA_BC_ALT + 1];
    spec_F_alt = sna[SNA_AF_ALT], spec_A_alt = sna[SNA_AF_ALT + 1];
    spec_L = sna[SNA_HL], spec_H = sna[SNA_HL + 1];
    spec_E = sna[SNA_DE], spec_D = sna[SNA_DE + 1];
    spec_C = sna[SNA_BC], spec_B = sna[SNA_BC + 1];
    spec_IY = sna16(sna, SNA_IY);
    spec_IX = sna16(sna, SNA_IX);
    spec_R = sna[SNA_R];
    spec_F = sna[SNA_AF], spec_A = sna[SNA_AF + 1];
    spec_SP = sna16(sna, SNA_SP);
    spec_IFF2_lower = spec_IFF2_upper = (sna[SNA_IFF] >> 2) & 1;
    // A mode above 2 is kept: its interrupt only clears IFF1 and IFF2.
    spec_IM = sna[SNA_IM];

    // The snapshot's PC is on its stack; the bytes stay in memory.
    spec_PC = (u16)(ptr_spectrum_roms[spec_SP] | ptr_spectrum_roms[(u16)(spec_SP + 1)] << 8);
    spec_SP = (u16)(spec_SP + 2);
}

void run_spectrum_game(void) {
    if (spec_stopped || !ptr_spectrum_roms) return;
    spectrum_p1controller_to_kempston();
    spectrum_hw_emulation();
    spectrum_update_screen(ptr_spectrum_roms + 0x4000, ptr_6000alloc);
}

// A key: its half-row byte and the bit cleared in it.
#define SPEC_KEY(row, bitIndex) ((row) << 8 | (bitIndex))
static void spectrumPress(s32 key) { spec_keyboard_buffer[key >> 8] &= (u8)~(1 << (key & 0xFF)); }

#define KEY_Z SPEC_KEY(0, 1)
#define KEY_4 SPEC_KEY(3, 3)
#define KEY_5 SPEC_KEY(3, 4)
#define KEY_0 SPEC_KEY(4, 0)
#define KEY_6 SPEC_KEY(4, 4)
#define KEY_SPACE SPEC_KEY(7, 0)

void spectrum_p1controller_to_kempston(void) {
    sPad->consume();
    const u16 held = sPad->held(0, 0xFFFF);
    const s32 x = sPad->stickX(0, -3, 3), y = sPad->stickY(0, -3, 3);
    memset(spec_keyboard_buffer, 0xFF, sizeof spec_keyboard_buffer);

    // The stick needs more than one step of -3..3 either way.
    u8 joy = 0;
    if ((held & SPEC_PAD_RIGHT) || x > 1) joy |= SPEC_JOY_RIGHT;
    if ((held & SPEC_PAD_LEFT) || x < -1) joy |= SPEC_JOY_LEFT;
    if ((held & SPEC_PAD_DOWN) || y < -1) joy |= SPEC_JOY_DOWN;
    if ((held & SPEC_PAD_UP) || y > 1) joy |= SPEC_JOY_UP;
    if (held & SPEC_PAD_Z) joy |= SPEC_JOY_FIRE;

    const bool a = (held & SPEC_PAD_A) != 0, b = (held & SPEC_PAD_B) != 0;
    switch (spec_cur_rom_id) {
    case 0:
        if (a || b) spectrumPress(KEY_0);
        break;
    case 1:
        if (a || b) spectrumPress(KEY_Z), spectrumPress(KEY_0);
        if (held & SPEC_PAD_DLEFT) spectrumPress(KEY_4);
        if (held & SPEC_PAD_DDOWN) spectrumPress(KEY_5);
        if (held & SPEC_PAD_DRIGHT) spectrumPress(KEY_6);
        break;
    case 2:
        if (a || b) spectrumPress(KEY_5), joy |= SPEC_JOY_UP;
        break;
    case 3:
        if (a) spectrumPress(KEY_Z), spectrumPress(KEY_6);
        if (b) spectrumPress(KEY_6), spectrumPress(KEY_SPACE);
        break;
    case 4:
        if (a || b) spectrumPress(KEY_0), joy |= SPEC_JOY_DOWN;
        break;
    default: break;
    }

    // L wipes the ROM until the next start-up.
    if (held & SPEC_PAD_L) memset(ptr_spectrum_roms, 0, 0x4000);
    spec_kempston_joystick_state = joy;
}

u8 spectrum_input_handling(u16 port) {
    switch (port & 0xFF) {
    case 0xFE: {
        // Each 0 bit of the high byte selects a half-row.
        u8 v = 0xFF;
        for (int i = 0; i < SPEC_KEY_ROWS; i++) {
            if (!(port >> (8 + i) & 1)) v &= spec_keyboard_buffer[i];
        }
        return v;
    }
    case 0x1F: return spec_kempston_joystick_state;
    default: return 0xFF;
    }
}
