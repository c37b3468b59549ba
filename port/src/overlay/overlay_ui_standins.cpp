// Stand-in for the dossier window until its pages are built: it draws
// nothing, and Escape or the east face button closes it, so F1 never traps
// the player.
#include "overlay/overlay_internal.h"

__attribute__((weak)) void ovUiOpened(int, int) {}

__attribute__((weak)) void ovUiRun(const OvSnapshot *, int *keepOpen) {
    if (ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false)) *keepOpen = 0;
}
