// Identity of the one stock cartridge the program accepts. The program's
// image check and the test-cartridge builder (tools/) both read these, so the
// two can never drift apart.
#pragma once

#include <stdint.h>

// The header title (0x20, 20 bytes, blank-padded) begins with this word.
#define ROM_ID_TITLE_WORD "KELDAROTH"
#define ROM_ID_TITLE_WORD_LEN 9
// The 3-character game code at 0x3B; the region letter follows it.
#define ROM_ID_GAME_CODE "NQV"
#define ROM_ID_GAME_CODE_LEN 3
#define ROM_ID_REGION "E"
// IEEE CRC-32 of the whole normalised (big-endian) image.
#define ROM_ID_CRC32 0x4B3D2A71u
