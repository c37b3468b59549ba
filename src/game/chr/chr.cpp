// Characters and AI (minimal: no character ticks yet).
#include "game/chr/chr.h"

u32 g_PortHwChrsTicked;
