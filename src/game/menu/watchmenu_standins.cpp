// Weak stand-in for the solo watch menu's page drawing, not written yet: the
// face shows no page (the call is noted for tests).
#include "deb.h"
#include "game/menu/watchmenu.h"

#define WEAK __attribute__((weak))

WEAK Gfx *draw_watch_current_page(Gfx *gdl, Mtx *, s32) {
    debStandinNote("draw_watch_current_page");
    return gdl;
}
