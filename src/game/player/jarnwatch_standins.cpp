// Weak stand-ins for what the watch asks of code not written yet: the mission
// music's watch state (noted).
#include "game/player/jarnwatch.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK void missionstate_enter_watch(void) { debStandinNote("missionstate_enter_watch"); }
WEAK void missionstate_leave_watch(void) { debStandinNote("missionstate_leave_watch"); }
