// Weak stand-ins for what the HUD message boxes ask of the HUD layout, the
// mission timer and the watch, none written yet: no gadget name or timer, the
// narrow layout, no scaling, and a watch that reports nothing.
#include "game/player/jarnfade.h"

#define WEAK __attribute__((weak))

WEAK s32 hudGadgetNameOrTimerShown(void) { return 0; }
WEAK s32 hudLayoutWide(void) { return 0; }
WEAK s32 hudAnchorFraction(void) { return 0; }
WEAK Gfx *portHudScaleBegin(Gfx *gdl, f32, f32) { return gdl; }
WEAK Gfx *portHudScaleEnd(Gfx *gdl) { return gdl; }
WEAK s32 portWatchDbgFrames(void) { return 0; }
WEAK s32 g_portWatchDrawnThisFrame;
