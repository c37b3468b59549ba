// Weak stand-ins for what the watch's gauge bars ask of the HUD arcs and
// layout, not written yet: arcs with no segments (each list only ends),
// gauges never anchored to the screen's edges nor slid, and the wide health
// display as the setting gives it.
#include "game/player/watchitems.h"
#include "game/player/watchview.h"

#include "port_settings.h"

#include <string.h>

#define WEAK __attribute__((weak))
#define WVS_CMD_ENDDL 0xB8000000u

WEAK void hudMakeDamageSegments(damage_display_parent *vertices, s32, s32, f32) {
    if (vertices) memset(vertices, 0, sizeof(damage_display_parent) * 23);
}

WEAK void buildGaugeBarDL(Gfx *gdl, damage_display_parent *, s32) {
    if (!gdl) return;
    gdl->w0 = WVS_CMD_ENDDL;
    gdl->w1 = 0;
}

WEAK s32 healthAnchorsToEdges(void) { return 0; }
WEAK f32 portHealthSlide(void) { return 0.0f; }
WEAK s32 portHealthIsWide(void) { return portHealthWide(); }

// The hands' environment-map light for the shiny items is the gun drawing's;
// until it exists the watch's items keep the default light.
WEAK Gfx *gunWatchItemEnvmapLight(Gfx *gdl, s32) { return gdl; }
