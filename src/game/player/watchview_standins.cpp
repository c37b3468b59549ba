// A weak stand-in for what the watch's items ask of the gun drawing, not
// written yet.
#include "game/player/watchitems.h"

#define WEAK __attribute__((weak))

// The hands' environment-map light for the shiny items is the gun drawing's;
// until it exists the watch's items keep the default light.
WEAK Gfx *gunWatchItemEnvmapLight(Gfx *gdl, s32) { return gdl; }
