// What the frame benchmarks set up before a frame: the stage bank sized by
// memory tokens (frame memory at 400 x 2 KB, so nothing is left out of the
// frame and all of it is measured) and one player's record and viewport.
#pragma once

#include "game/core/dyn.h"
#include "game/player/player.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"

inline void benchPrepareOnePlayerFrame(void) {
    uint32_t size = 0;
    void *arena = portGetMempArena(&size);
    tokenSetString("-ml0 -me0 -mgfx400 -mvtx400 -mt700 -ma400");
    mempCheckMemflagTokens(arena, size);
    mempResetBank(MEMPOOL_STAGE);
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(1);
    set_cur_player(0);
}
