// The renderer's frame shell (minimal: no device exists yet, so the values
// the settings hand over are only kept; the window manager is reached
// through the table that gfx_init will bind).
#include "gfx/gfx_pc.h"

GfxWindowManagerAPI *gfx_wapi;

uint32_t gfx_msaa_user = 1, gfx_msaa_level = 1;
uint32_t gfx_p64_aa_user, gfx_p64_aa;

int gfx_vi_blend = 1;
int gfx_composite = 1;
int gfx_tri_hoist = 1;
int gfx_kvex_gpu_lit = 1;
int gfx_kvex_part_skiptex = 1;
int gfx_kvex_xlu_planar_units = 1;
int gfx_kvex_xlu_retained = 1;
int gfx_kvex_xlu_batch = 1;
int gfx_kvex_xlu_visits_max = 8000;
uint32_t gfx_anisotropy = 1;
int gfx_filter_2d;
int gfx_mipmaps;

int g_PortRoomCacheMode;

int gfx_texture_filter_requested = FILTER_LINEAR;
int gfx_texture_cache_clears;

void gfx_set_target_fps(int fps) {
    if (gfx_wapi && gfx_wapi->set_target_fps) gfx_wapi->set_target_fps(fps);
}

void gfx_set_vsync(int on) {
    if (gfx_wapi && gfx_wapi->set_swap_interval) gfx_wapi->set_swap_interval(on ? 1 : 0);
}

void gfx_set_aa(uint32_t msaa, int consoleBlend) {
    gfx_msaa_user = gfx_msaa_level = msaa;
    gfx_p64_aa_user = gfx_p64_aa = consoleBlend ? 1u : 0u;
}

void gfx_set_texture_filter(FilteringMode mode) { gfx_texture_filter_requested = mode; }

void gfx_texture_cache_clear_c(void) { gfx_texture_cache_clears++; }

void portRoomCacheSetMode(int mode) {
    if (mode < 0 || mode >= 3) mode = 0;
    g_PortRoomCacheMode = mode;
}
