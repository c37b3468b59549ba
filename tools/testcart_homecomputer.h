// The home-computer emulator's files on the test cartridge: a 16 KiB system
// ROM of our own (an interrupt handler that counts frames and stores the
// keyboard rows and the joystick) and five 48K snapshots that show a test
// picture and light one attribute cell per pressed key.
#pragma once

#include "testcart.h"

// Where the ROM's interrupt handler stores what it reads.
#define TC_SPEC_FRAMES 0x5C00   // 16-bit frame count
#define TC_SPEC_KEYS_ALL 0x5C02 // port 0x00FE: all rows at once
#define TC_SPEC_JOY 0x5C03      // port 0x001F
#define TC_SPEC_ROWS 0x5C10     // the eight half-rows, one port each

// The snapshots' program and registers.
#define TC_SPEC_PROGRAM 0x8000
#define TC_SPEC_SP 0xFEFE // the snapshot's PC (0x8000) lies here
#define TC_SPEC_I 0x3F
#define TC_SPEC_R 0x11
#define TC_SPEC_IM 1

// The picture, in character cells (row, column) of 24 x 32.
#define TC_SPEC_BAR_ROWS 8        // cell rows 0-7: eight bars of four columns, paper 0-7
#define TC_SPEC_BRIGHT_ROW 8      // the same eight colours, bright
#define TC_SPEC_FLASH_ROW 10      // the flashing cell: ink yellow over paper blue,
#define TC_SPEC_FLASH_COL 0       // upper four pixel rows set
#define TC_SPEC_FLASH_ATTR 0x8E
#define TC_SPEC_CHECK_ROW 10      // the checkerboard cell: ink red, paper yellow
#define TC_SPEC_CHECK_COL 2
#define TC_SPEC_CHECK_ATTR 0x32
#define TC_SPEC_MARK_ROW 10       // bright paper of colour id + 1 names the snapshot
#define TC_SPEC_MARK_COL 30
// Input cells: key row i, bit j (j < 5) at cell (14 + i, j); the joystick's
// five bits at (14, 8 + j); the all-rows byte at (12, j).
#define TC_SPEC_KEY_ROW0 14
#define TC_SPEC_JOY_ROW 14
#define TC_SPEC_JOY_COL0 8
#define TC_SPEC_ALL_ROW 12
#define TC_SPEC_IDLE_ATTR 0x08 // paper blue
#define TC_SPEC_LIT_ATTR 0x78  // bright white paper

// The ROM file's bytes (16384).
void tcSpecRomBytes(TcBytes &out);
// Snapshot id's bytes (49179).
void tcSpecSnapshotBytes(int id, TcBytes &out);
// The file name of snapshot id, "em/data/<romnames[id]>.seg.rz".
const char *tcSpecSnapshotName(int id);
// The attribute address of cell (row, column).
inline int tcSpecAttr(int row, int col) { return 0x5800 + row * 32 + col; }
