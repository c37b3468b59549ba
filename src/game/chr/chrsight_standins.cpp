// What perception asks of the K42 difficulty and of the character records
// and movement until they exist (each weak).
#include "game/chr/chrsight.h"

#include "game/chr/chr.h"
#include "game/prop/prop.h"

// Outside the K42 difficulty the reaction speed is 0.
__attribute__((weak)) f32 get_k42_reaction_speed(void) {
    return 0.0f;
}

// The collision size of a character: its width, its height less 20 and the
// step height 20.
__attribute__((weak)) void chrGetChrWidthHeight(PropRecord *prop, f32 *width, f32 *height, f32 *step) {
    ChrRecord *chr = prop ? prop->chr : nullptr;
    *width = chr ? chr->chrwidth : 0.0f;
    *height = chr ? chr->chrheight - 20.0f : 0.0f;
    *step = 20.0f;
}

// No background records until the setup's lists make them.
__attribute__((weak)) ChrRecord *g_ActiveChrs;
__attribute__((weak)) s32 g_ActiveChrsCount;
