// The SDL2 window manager: the table gfx_sdl and the operations outside it.
#pragma once

#include "gfx/gfx_window_manager_api.h"

extern GfxWindowManagerAPI gfx_sdl;

// 0 when no windowed geometry was remembered; else 1 with the remembered
// position, size and display (the settings save them at exit).
int gfx_sdl_get_saved_geometry(int *x, int *y, int *w, int *h, int *display);
