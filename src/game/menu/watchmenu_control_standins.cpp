// Weak stand-in for the control-options tab, built in a file of its own:
// the face's background only.
#include "game/menu/watchmenu_state.h"
#include "game/player/jarnwatch.h"

#define WEAK __attribute__((weak))

WEAK Gfx *draw_watch_control_options_page(Gfx *gdl, Mtx *face) {
    gdl = draw_background_health_and_armor(gdl, face, 0);
    return gdl;
}
