// The texture cache (not written yet: it holds nothing; clears and forgets
// are recorded).
#include "gfx/gfx_stages.h"

void gfx_texture_cache_clear(void) { gfx_stage_note("gfx_texture_cache_clear", 0, nullptr); }

void gfx_texture_cache_delete_now(const void *addr) {
    const int64_t args[1] = {(int64_t)(uintptr_t)addr};
    gfx_stage_note("gfx_texture_cache_delete", 1, args);
}

void gfx_set_texture_filter_now(FilteringMode mode) {
    gfx_texture_cache_clear();
    gfx_forget_programs();
    if (gfx_rapi && gfx_rapi->set_texture_filter) gfx_rapi->set_texture_filter(mode);
}

uint32_t gfx_texture_cache_count(void) { return 0; }
