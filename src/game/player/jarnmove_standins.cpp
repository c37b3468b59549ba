// Weak stand-ins for what the movement step calls in player code that is not
// written yet: the weapon sway and the body character's room detection.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "port_console.h"
#include "port_env.h"

#define WEAK __attribute__((weak))

WEAK coord3d g_ForceJarnMoveOffset;

