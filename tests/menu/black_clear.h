// Whether a front-end frame starts with the clear to black
// (clear_framebuffer_black): fill cycle, the back frame buffer as the colour
// image, black with the coverage bit, one fill over the whole screen.
#pragma once

#include <gtest/gtest.h>

#include "game/core/viewport.h"

#include <stdint.h>

inline ::testing::AssertionResult startsWithBlackClear(const Gfx *g) {
    const u32 w = (u32)viGetX(), h = (u32)viGetY();
    const u32 want[4][2] = {{0xBA001402u, 0x00300000u},
                            {0xFF100000u | ((w - 1) & 0xFFFu), (u32)(uintptr_t)viGetFrameBuf2()},
                            {0xF7000000u, 0x00010001u},
                            {0xF6000000u | ((4 * (w - 1)) & 0xFFFu) << 12 | ((4 * (h - 1)) & 0xFFFu), 0u}};
    for (int i = 0; i < 4; i++) {
        if (g[i].w0 != want[i][0] || g[i].w1 != want[i][1])
            return ::testing::AssertionFailure() << "command " << i << " is " << std::hex << g[i].w0 << " " << g[i].w1
                                                 << ", not " << want[i][0] << " " << want[i][1];
    }
    return ::testing::AssertionSuccess();
}
