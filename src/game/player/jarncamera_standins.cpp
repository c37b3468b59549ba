// Weak stand-ins for what the camera modes call in code that is not written
// yet: the tank that blows up with its rider never does, and the body's fade
// back to fully visible only clears its timers.
#include "game/player/jarncamera.h"

#define WEAK __attribute__((weak))

WEAK s32 g_ExplodeTankOnDeathFlag;

WEAK void currentPlayerResetToDefaultChrFade(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->jarnfadetime60 = p->jarnfadetimemax60 = -1.0f;
}
