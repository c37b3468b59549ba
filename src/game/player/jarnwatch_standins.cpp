// Weak stand-ins for what the watch asks of code not written yet: the solo
// watch menu (prepared with nothing to show; its input asks to close on a
// fresh START or B), the mission music's watch state and the stop of the
// alarm, gas, tank and vehicle sounds (noted).
#include "game/player/jarnwatch.h"

#include "deb.h"
#include "game/player/player.h"
#include "port_joy.h"

#define WEAK __attribute__((weak))

#define WATCH_CLOSE_BUTTONS 0x5000  // START, B

WEAK void init_watch_on_open(void) { debStandinNote("init_watch_on_open"); }
WEAK void watch_menu_input_tick(void) {
    if (joyGetButtonsPressedThisFrame(get_cur_playernum(), WATCH_CLOSE_BUTTONS)) set_open_close_solo_watch_menu_to1();
}
WEAK void missionstate_enter_watch(void) { debStandinNote("missionstate_enter_watch"); }
WEAK void missionstate_leave_watch(void) { debStandinNote("missionstate_leave_watch"); }
WEAK void jarnviewStopWorldSoundsForPause(void) {}
