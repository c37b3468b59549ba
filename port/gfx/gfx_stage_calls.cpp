// The record of calls made to renderer stages that are not written yet, so
// that what the interpreter hands them can be checked.
#include "gfx/gfx_stages.h"

static GfxStageCall sCalls[GFX_STAGE_CALLS_KEPT];
static uint32_t sCount;

void gfx_stage_note(const char *fn, int nargs, const int64_t *args) {
    GfxStageCall &c = sCalls[sCount % GFX_STAGE_CALLS_KEPT];
    c.fn = fn;
    c.nargs = nargs > GFX_STAGE_ARGS ? GFX_STAGE_ARGS : nargs;
    for (int i = 0; i < c.nargs; i++) c.arg[i] = args[i];
    sCount++;
}

uint32_t gfx_stage_calls(void) { return sCount; }

const GfxStageCall *gfx_stage_call(uint32_t i) {
    if (i >= sCount || sCount - i > GFX_STAGE_CALLS_KEPT) return nullptr;
    return &sCalls[i % GFX_STAGE_CALLS_KEPT];
}

void gfx_stage_calls_reset(void) { sCount = 0; }
