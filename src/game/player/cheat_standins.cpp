// What the cheats ask of the characters and the menus until those exist
// (each weak): the characters' animation rate is a stored value (1.0 at
// start), and making every multiplayer character selectable only notes
// itself.
#include "game/player/cheat.h"

#include "deb.h"

#define WEAK __attribute__((weak))

static f32 sAnimationRate = 1.0f;

WEAK void setAnimationRate(f32 rate) { sAnimationRate = rate; }
WEAK f32 getAnimationRate(void) { return sAnimationRate; }
WEAK void unlock_all_mp_chars(void) { debStandinNote("unlock_all_mp_chars"); }
