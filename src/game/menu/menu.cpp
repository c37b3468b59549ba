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


static const char *const kXhairNames[] = {"Default", "Red", "Green", "Blue", "Yellow",
                                          "Cyan", "Magenta", "White", "Orange", "Black"};
#define XHAIR_CHOICES ((s32)(sizeof(kXhairNames) / sizeof(kXhairNames[0])))
static s32 sXhairChoice = -1;

s32 portXhairCount(void) { return XHAIR_CHOICES; }
const char *portXhairName(s32 i) { return (i >= 0 && i < XHAIR_CHOICES) ? kXhairNames[i] : ""; }
s32 portXhairIndex(void) { return sXhairChoice; }
void portXhairApply(s32 i) {
    debStandinNote("portXhairApply");
    if (i >= 0 && i < XHAIR_CHOICES) sXhairChoice = i;
}

Gfx *portWatchMouseDraw(Gfx *gdl) {
    debStandinNote("portWatchMouseDraw");
    return gdl;
}
