// The stage loop. Not written yet: bossEntry returns at once, so the main
// procedure returns and the program exits cleanly.
#include "boss.h"
#include "port_console.h"

void bossEntry(void) { portConLogf("qv: boss: no stage loop in this build\n"); }
