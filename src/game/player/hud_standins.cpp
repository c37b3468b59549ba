// What the HUD asks of code not written yet (weak): the classic pillars'
// eased transition is the pause box's value.
#include "game/player/hud.h"
#include "game/player/jarnpause.h"

#define WEAK __attribute__((weak))

WEAK f32 portClassicPillarsProgress(void) { return g_portClassicPillarsEased; }
