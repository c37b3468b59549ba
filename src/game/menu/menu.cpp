// What the stage loop and the game ask of the menus beyond the driver and the
// multiplayer setup (minimal: the watch is a stand-in).
#include "game/menu/menu.h"

#include "boss.h"
#include "deb.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input_settings.h"
#include "port_profiles.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

// --- Front end and watch ------------------------------------------------------------------


// The pad options 2-4 (look up/down, look ahead, auto-aim) of the seat, off
// while unset.
static s32 menuSeatSwitch(s32 seat, int which) { return portJoyPortPadOptGet(seat, which) > 0; }

s32 portPlayerLookUpright(s32 seat) {
    debStandinNote("portPlayerLookUpright");
    return menuSeatSwitch(seat, 2);
}

s32 portPlayerLookAhead(s32 seat) {
    debStandinNote("portPlayerLookAhead");
    return menuSeatSwitch(seat, 3);
}

s32 portPlayerAutoAim(s32 seat) {
    debStandinNote("portPlayerAutoAim");
    return menuSeatSwitch(seat, 4);
}
