// The hooks that the adapter's device code fills (its motor and name).
// Until it exists: no adapter.
#include "input_internal.h"
#include "pad_internal.h"

void portRaphnetRumble(int, int) {}
const char *portRaphnetName(void) { return "raphnet"; }
