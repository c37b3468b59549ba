// The console-speed pace flag (minimal: the console-speed model is not
// written, so the flag is only kept).
#include "game/hwpace.h"

s32 portTickHwPaceFlag;

void portTickSetHwPace(s32 on) { portTickHwPaceFlag = on ? 1 : 0; }
bool portTickHwPace(void) { return portTickHwPaceFlag != 0; }
