// What the countdown clock and the frame step ask of the HUD text and the
// characters until those are built: each weak and noted for tests. The HUD
// text stand-ins record the last text drawn and draw nothing.
#include "game/prop/alarm.h"

#include <stdio.h>

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK Gfx *gunDrawHudString(Gfx *gdl, const char *, s32, s32, s32, s32, s32) {
    debStandinNote("gunDrawHudString");
    return gdl;
}

WEAK Gfx *gunDrawHudInteger(Gfx *gdl, s32 value, s32 x, s32 halign, s32 y, s32 valign, s32 outline) {
    char text[16];
    snprintf(text, sizeof text, "%d\n", value);
    return gunDrawHudString(gdl, text, x, halign, y, valign, outline);
}

WEAK void check_guard_detonate_proxmine(void) {
    debStandinNote("check_guard_detonate_proxmine");
}
