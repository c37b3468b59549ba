// Objects' fade and cull (minimal: the log switch only).
#include "objfade.h"

s32 g_PortFadeDbg;

void portFadeDbgSet(s32 on) { g_PortFadeDbg = on; }
