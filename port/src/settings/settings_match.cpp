// The per-match statistics the level module resets at a stage load (a
// stand-in until the statistics store exists: nothing is counted yet).
#include "port_settings.h"

void portMpStatsStageStart(void) {}
