// Renderer pieces the level drivers call before they exist: the two set-up
// lists of the frame head (empty lists until the renderer defines their
// commands).
#include "port_gfx_game.h"

#define GFX_END_OF_LIST 0xB8000000u

Gfx dlFastPipelineSetup[] = {{GFX_END_OF_LIST, 0}};
Gfx dlZBufferGeometry[] = {{GFX_END_OF_LIST, 0}};
