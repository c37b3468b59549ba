// The hooks that later input layers fill (touch, the input recorder, the
// adapter's motor). Until they exist: no touch, nothing recorded, no adapter.
#include "input_internal.h"
#include "pad_internal.h"

void portTouchMerge(OSContPad *) {}
void portInputRecPad(OSContPad *) {}
void portInputRecActions(u8 *, int) {}
void portInputRecTick(void) {}
void portInputRecDigMove(int *, int *) {}
void portRaphnetRumble(int, int) {}

// Press-to-assign opens no probes yet.
void inputAssignProbesClose(void) {}
const char *portRaphnetName(void) { return "raphnet"; }
