// What the event pump calls of the renderer (minimal: no window exists yet,
// so there are no events to dispatch, no vsync and no known display).
#include "gfx/gfx_events.h"

void gfx_poll_events(void) {}
int gfx_vsync_pacing(void) {
    return 0;
}
int gfx_display_refresh_hz(void) {
    return 0;
}
