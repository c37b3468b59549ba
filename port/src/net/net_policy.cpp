// The net policy of a running match (minimal: no match runs, so there is no
// banner to show and no room to return to).
#include "port_net.h"

void portNetPolicyStallTick(void) {}
int portNetPolicyStageTick(void) { return 0; }
