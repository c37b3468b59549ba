// The rollback driver (minimal: no snapshots are taken, so nothing is ever
// re-simulated; a stage change is held only when a test asks for it).
#include "port_net.h"

static int sInSimTick;
static int sHoldStage;

void portRollbackFrameStart(void) {}
void portRollbackSimTick(int on) { sInSimTick = on != 0; }
int portRollbackHoldStage(int) { return sHoldStage; }
void portRollbackSetHold(int hold) { sHoldStage = hold != 0; }
// No snapshot is ever taken, so no tick is ever re-simulated.
int portRollbackResimulating(void) { return 0; }
