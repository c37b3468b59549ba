// The animation viewer of debug mode 8: it walks the game's first animation
// list, one animation at a time, and keeps its step mode and step flag.
#include "game/chr/chr.h"

#include "game/model/animtable.h"

ChrAnimViewer g_ChrAnimViewer;

void setanimationdebugflag(s32 flag) { g_ChrAnimViewer.on = flag != 0; }

// The next entry of the list from index in direction dir (+1 or -1) that
// holds an animation, wrapping at both ends; index itself when no other does.
static s32 chrAnimViewerStep(s32 index, s32 dir) {
    s32 i = index;
    for (s32 n = 0; n < ANIMTABLE_LIST1_ENTRIES; n++) {
        i = (i + dir + ANIMTABLE_LIST1_ENTRIES) % ANIMTABLE_LIST1_ENTRIES;
        if (animation_table_ptrs1[i] != ANIMTABLE_NO_ANIMATION && animation_table_ptrs1[i] != 0) return i;
    }
    return index;
}

void chrDecrementAnimationTablePointerCount(void) {
    g_ChrAnimViewer.index = chrAnimViewerStep(g_ChrAnimViewer.index, -1);
}

void chrIncrementAnimationTablePointerCount(void) {
    g_ChrAnimViewer.index = chrAnimViewerStep(g_ChrAnimViewer.index, 1);
}

void chrToggleAnimDebugStepMode(void) { g_ChrAnimViewer.stepMode = !g_ChrAnimViewer.stepMode; }

void chrSetAnimDebugStepFlag(s32 flag) { g_ChrAnimViewer.stepFlag = flag != 0; }

void chrAnimViewerResetForTest(void) { g_ChrAnimViewer = {}; }
