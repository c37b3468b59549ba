// Objects' fade and cull diagnostics.
#include "objfade.h"

s32 g_PortFadeDbg;

void portFadeDbgSet(s32 on) { g_PortFadeDbg = on; }
void portFadeNote(struct PropRecord *, s32, s32, f32) {}
void portFadeTableReset(void) {}
