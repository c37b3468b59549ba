// One display-list command: two 32-bit words in the console's graphics
// command format (opcode in the top byte of w0), extended by the port's own
// opcodes. Written by the game, read by the renderer.
#pragma once

#include "console/os.h"

typedef struct Gfx {
    u32 w0;
    u32 w1;
} Gfx;
