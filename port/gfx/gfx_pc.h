// The renderer's frame shell and the values the settings hand it.
#pragma once

#include <stdint.h>

#include "gfx/gfx_window_manager_api.h"

// Texture filter modes of the device.
typedef enum FilteringMode {
    FILTER_NONE = 0,
    FILTER_LINEAR = 1,
    FILTER_THREE_POINT = 2,
} FilteringMode;

// The bound window manager; null until gfx_init.
extern GfxWindowManagerAPI *gfx_wapi;

// Anti-aliasing asked for by the settings and in force.
extern uint32_t gfx_msaa_user, gfx_msaa_level;
extern uint32_t gfx_p64_aa_user, gfx_p64_aa;

// Values the display settings write (read by the interpreter, the triangle
// set-up, the sorter, the device and the resolve passes).
extern int gfx_vi_blend;        // Classic Mode's console edge blend
extern int gfx_composite;       // Classic Mode's composite look
extern int gfx_tri_hoist;
extern int gfx_kvex_gpu_lit;
extern int gfx_kvex_part_skiptex;
extern int gfx_kvex_xlu_planar_units;
extern int gfx_kvex_xlu_retained;
extern int gfx_kvex_xlu_batch;
extern int gfx_kvex_xlu_visits_max;
extern uint32_t gfx_anisotropy;
extern int gfx_filter_2d;
extern int gfx_mipmaps;         // 0 off, 1 where the console uses levels of detail, 2 also elsewhere

void gfx_set_target_fps(int fps);
void gfx_set_vsync(int on);
void gfx_set_aa(uint32_t msaa, int consoleBlend);
void gfx_set_texture_filter(FilteringMode mode);
// Drops every cached texture (queued while the render thread runs).
void gfx_texture_cache_clear_c(void);

// Room and part cache mode: 0 off, 1 rooms, 2 rooms and parts; anything
// else is 0.
extern int g_PortRoomCacheMode;
void portRoomCacheSetMode(int mode);

// Stand-in observation until the device exists: the filter last asked for
// and the number of cache clears asked for.
extern int gfx_texture_filter_requested;
extern int gfx_texture_cache_clears;
