// The hooks that later input layers fill (the adapter's motor and name,
// press-to-assign's probes). Until they exist: no adapter, no probes.
#include "input_internal.h"
#include "pad_internal.h"

void portRaphnetRumble(int, int) {}

// Press-to-assign opens no probes yet.
void inputAssignProbesClose(void) {}
const char *portRaphnetName(void) { return "raphnet"; }
