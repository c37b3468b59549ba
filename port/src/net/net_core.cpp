// The network core (minimal: no session exists, so each pump has nothing to
// send or receive).
#include "port_net.h"

void portNetTick(void) {}
