// Stand-in for the HUD chat until it is built: never visible, never typing.
#include "overlay/overlay_internal.h"

namespace ov {
__attribute__((weak)) bool chatTyping() { return false; }
__attribute__((weak)) bool chatVisible() { return false; }
__attribute__((weak)) void chatOpen() {}
__attribute__((weak)) void chatDraw(const OvSnapshot &, bool) {}
}  // namespace ov
