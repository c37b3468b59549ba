// The home-computer emulator's game files: the system ROM and the snapshot
// names, shared by the emulator and the test cartridge's builder (which
// authors a ROM and five snapshots under these names).
#pragma once

#define SPEC_ROM_FILE "em/data/spec_rom.seg.rz"
#define SPEC_FILE_PREFIX "em/data/"
#define SPEC_FILE_SUFFIX ".seg.rz"

// Bytes the start-up copies: the ROM's first 16 KiB, and a snapshot's
// 27-byte header followed by the RAM image of 0x4000-0xFFFF.
#define SPEC_ROM_BYTES 16384u
#define SPEC_SNA_HEADER_BYTES 27u
#define SPEC_SNA_RAM_BYTES 49152u
#define SPEC_SNA_BYTES (SPEC_SNA_HEADER_BYTES + SPEC_SNA_RAM_BYTES)

// Snapshot numbers the start-up accepts; a larger one becomes 0.
#define SPEC_SNAPSHOTS_LOADED 5
#define SPEC_ROMNAMES 10

// Names between SPEC_FILE_PREFIX and SPEC_FILE_SUFFIX; only 0-4 are loaded.
static const char *const romnames[SPEC_ROMNAMES] = {
    "colourbars", "twokeys", "stickup", "keypairs", "stickdown",
    "spare5",     "spare6",  "spare7",  "spare8",   "spare9",
};
