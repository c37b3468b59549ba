// What the cheats ask of the menus until they exist (weak): making every
// multiplayer character selectable only notes itself.
#include "game/player/cheat.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK void unlock_all_mp_chars(void) { debStandinNote("unlock_all_mp_chars"); }
