// One display-list command: two 32-bit words in the console's graphics
// command format (opcode in the top byte of w0), extended by the port's own
// opcodes. Written by the game, read by the renderer.
#pragma once

#include "console/os.h"

typedef struct Gfx {
    u32 w0;
    u32 w1;
} Gfx;

// Texel formats and sizes of the texture-image, tile and load commands.
#define G_IM_FMT_RGBA 0
#define G_IM_FMT_YUV 1
#define G_IM_FMT_CI 2
#define G_IM_FMT_IA 3
#define G_IM_FMT_I 4
#define G_IM_SIZ_4b 0
#define G_IM_SIZ_8b 1
#define G_IM_SIZ_16b 2
#define G_IM_SIZ_32b 3
