// Stand-in (weak) for the overlay bridge's online switch until the bridge
// owns it: the asked-for value is only kept.
#include "net/net_overlay_calls.h"

static int sInternet;

__attribute__((weak)) void portOverlaySetInternet(int on) { sInternet = on != 0; }
