// Weak stand-ins for what the damage intake and the death ask of code not
// written yet: dropping the inventory (noted) and the countdown clock's hide
// reasons on clock_drawn_flag.
#include "game/player/jarndamage.h"

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/objmove_standins.h"

#define WEAK __attribute__((weak))

WEAK void drop_inventory(void) { debStandinNote("drop_inventory"); }
WEAK void countdownTimerSetVisible(s32 bits, s32 clear) {
    if (clear) clock_drawn_flag &= ~bits;
    else clock_drawn_flag |= bits;
}
