// Weak stand-ins for what the firing code asks of the gun models until the
// cartridge holds gun files: no gun file names an ejection node or a flash
// node.
#include "game/player/gunfire_internal.h"

#define WEAK __attribute__((weak))

WEAK s32 gunHandEjectionNode(s32, coord3d *) { return 0; }

WEAK s32 gunHandFlashNode(s32, coord3d *) { return 0; }
