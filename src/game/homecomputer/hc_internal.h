// Inside the home-computer emulator: the processor's register file, the
// machine's buffers and input state, and the calls the processor makes into
// the machine (memory writes, port reads). The emulator's own files and its
// tests include it; the front end includes homecomputer.h.
#pragma once

#include "game/homecomputer/homecomputer.h"

// --- The processor --------------------------------------------------------------------------

// T-states of one emulated video frame.
#define SPEC_FRAME_TSTATES 69888u

// F bits.
#define SPEC_FS 0x80
#define SPEC_FZ 0x40
#define SPEC_F5 0x20
#define SPEC_FH 0x10
#define SPEC_F3 0x08
#define SPEC_FPV 0x04
#define SPEC_FN 0x02
#define SPEC_FC 0x01

// The register file, kept between frames; the frame works on copies.
extern u8 spec_A, spec_F, spec_B, spec_C, spec_D, spec_E, spec_H, spec_L;
extern u8 spec_A_alt, spec_F_alt, spec_B_alt, spec_C_alt, spec_D_alt, spec_E_alt, spec_H_alt, spec_L_alt;
extern u16 spec_PC, spec_SP, spec_IX, spec_IY;
extern u8 spec_I, spec_R, spec_IM;
extern u8 spec_IFF2_lower; // IFF1: interrupts accepted
extern u8 spec_IFF2_upper; // IFF2: IFF1's copy

// Runs one frame of 69888 T-states on the globals, then offers the frame's
// interrupt.
void spectrum_hw_emulation(void);
// The T-states the last frame ran (at least 69888: the overshoot of its last
// instruction); for tests.
u32 spectrumLastFrameTstates(void);
// Runs count instructions from the globals (a prefix and what it prefixes
// are one; no frame end, no interrupt) and stores the registers back; the
// T-states they took, and the refresh count through rCount when given.
u32 spectrumRunInstructionsForTest(s32 count, u8 *rCount);

// --- The machine ----------------------------------------------------------------------------

#define SPEC_MEMORY_BYTES 65536u
#define SPEC_SCREEN_CELLS 768
#define SPEC_TILES 12
#define SPEC_TILE_BYTES 2048u
#define SPEC_FLASH_FRAMES 25
#define SPEC_DRAW_COMMANDS 154
#define SPEC_KEY_ROWS 8

extern u8 *ptr_spectrum_roms;           // the 64 KiB memory
extern u8 *ptr_pc_keyboard_table_alloc; // parity: 4 for an even number of set bits
extern u8 *ptr_300alloc;                // dirty map, one byte per character cell
extern u8 *ptr_6000alloc;               // screen texture: 12 tiles of 2048 bytes
extern u8 *ptr_sectrum_monitor_data_temp_buf; // the ROM file as loaded
extern u8 *ptr_sectrum_game_data_temp_buf;    // the snapshot file as loaded
extern u16 spec_palette[16];
extern u8 spec_keyboard_buffer[9]; // half-rows, active low; byte 8 is never read
extern u8 spec_kempston_joystick_state; // 1 right, 2 left, 4 down, 8 up, 16 fire
extern u8 spec_cur_rom_id;
extern s32 spec_flash_counter; // 0-24, kept for the whole run
extern s32 spec_flash_phase;   // 0 or 1, kept for the whole run
// Set when the last start-up found a file missing or short: no frames run
// and the tiles stay black until the next start.
extern s32 spec_stopped;

// Fills the 256-entry parity table.
void spectrumFillParity(u8 *table);

// A byte written by the program: nothing below 0x4000; a screen byte marks
// its character cell for conversion.
static inline void spectrumWrite(u16 address, u8 value) {
    if (address < 0x4000) return;
    ptr_spectrum_roms[address] = value;
    if (address < 0x5800) {
        ptr_300alloc[(address & 0xFF) | ((address >> 3) & 0x300)] = 1;
    } else if (address < 0x5B00) {
        ptr_300alloc[address - 0x5800] = 1;
    }
}

// The port read of every IN.
u8 spectrum_input_handling(u16 port);
// Rebuilds the keyboard rows and the joystick byte from controller 1.
void spectrum_p1controller_to_kempston(void);
// Converts the dirty cells of the screen (at emulated 0x4000) into the tiles.
void spectrum_update_screen(const u8 *screen, u8 *tiles);
// Converts the cell whose top-left pixel is (x, y) into dst.
void spectrum_draw_cell(const u8 *screen, s32 x, s32 y, u8 *dst);

// Where the pad mapping reads controller 1; tests put their own in.
typedef struct SpecPadSource {
    void (*consume)(void);
    u16 (*held)(s32 pad, u16 mask);
    s32 (*stickX)(s32 pad, s32 min, s32 max);
    s32 (*stickY)(s32 pad, s32 min, s32 max);
} SpecPadSource;
// null puts the pad layer back.
void spectrumSetPadSourceForTest(const SpecPadSource *source);
