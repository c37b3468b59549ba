// Objects' fade and cull: the diagnostic log switch.
#pragma once

#include "console/os.h"

// Non-zero: objects log their fade and cull changes as "qv: fade:" lines.
extern s32 g_PortFadeDbg;
void portFadeDbgSet(s32 on);
