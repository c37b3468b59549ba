// Weak stand-ins for the prop ticks (see proptick_standins.h): what is left
// is the tests' invincibility switch.
#include "game/prop/proptick_standins.h"

#include "deb.h"
#include "game/prop/pickup.h"
#include "game/prop/proptick.h"

#define WEAK __attribute__((weak))

WEAK s32 g_PlayerInvincible;

