// Characters and AI (minimal: no character ticks yet; the level module's
// calls are stand-ins).
#include "game/chr/chr.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/model/vertex.h"

u32 g_PortHwChrsTicked;

void init_guards(void) { debStandinNote("init_guards"); }
u32 chrGetNumActive(void) { return 0; }
void bodiesReset(s32) { debStandinNote("bodiesReset"); }
void init_path_table_links(void) { debStandinNote("init_path_table_links"); }
void cleanupGuardData(void) { debStandinNote("cleanupGuardData"); }
void setanimationdebugflag(s32) {}

s32 g_ChrStandinAnimStepFlag;
void chrDecrementAnimationTablePointerCount(void) { debStandinNote("chrDecrementAnimationTablePointerCount"); }
void chrIncrementAnimationTablePointerCount(void) { debStandinNote("chrIncrementAnimationTablePointerCount"); }
void chrToggleAnimDebugStepMode(void) { debStandinNote("chrToggleAnimDebugStepMode"); }
void chrSetAnimDebugStepFlag(s32 flag) { g_ChrStandinAnimStepFlag = flag; }

Vertex *get_ptr_allocated_block_for_vertices(s32 count) {
    return (Vertex *)dynAllocate((u32)count * sizeof(Vertex));
}
