// The console-speed pace flag that the settings switch (console pacing).
#pragma once

#include "console/os.h"

extern s32 portTickHwPaceFlag;

void portTickSetHwPace(s32 on);
// The flag, as the pacing model reads it.
bool portTickHwPace(void);
