// The HUD's sprite rectangles the front-end cursor draws with, until the HUD
// code has them (weak): each only records its call.
#include "console/gbi.h"
#include "deb.h"

#define WEAK __attribute__((weak))

WEAK void portDisplayCrosshairImage(Gfx **, f32 *, f32 *, s32, s32, s32, s32) {
    debStandinNote("portDisplayCrosshairImage");
}

WEAK void display_image_at_position(Gfx **, f32 *, f32 *, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32) {
    debStandinNote("display_image_at_position");
}
