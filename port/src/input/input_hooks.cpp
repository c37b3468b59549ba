// The hooks that later input layers fill (press-to-assign's probes). Until
// they exist: no probes.
#include "input_internal.h"
#include "pad_internal.h"

// Press-to-assign opens no probes yet.
void inputAssignProbesClose(void) {}
