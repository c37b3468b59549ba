// Renderer pieces the level drivers call before they exist: the two set-up
// lists of the frame head (empty lists until the renderer defines their
// commands), and the room cache's retained translucent units.
#include "gfx/gfx_sorter.h"
#include "port_gfx_game.h"

#define GFX_END_OF_LIST 0xB8000000u

Gfx dlFastPipelineSetup[] = {{GFX_END_OF_LIST, 0}};
Gfx dlZBufferGeometry[] = {{GFX_END_OF_LIST, 0}};

// The room cache hands the sorter no retained draws yet, so the sorter never
// has retained indices to replay; a call is recorded all the same.
void roc_xlu_replay_unit(int ret, const uint16_t *, uint32_t count) {
    const int64_t args[2] = {ret, count};
    gfx_stage_note("roc_xlu_replay_unit", 2, args);
}
