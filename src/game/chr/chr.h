// Characters and AI (minimal: the counter the tick model takes each tick, and
// stand-ins for the level module's calls).
#pragma once

#include "console/os.h"

// Characters ticked since the last frame; the tick model takes and clears it.
extern u32 g_PortHwChrsTicked;

struct Vertex;
// The model code's per-frame vertex allocator: room for count 16-byte
// vertices in the current frame's display-list memory.
struct Vertex *get_ptr_allocated_block_for_vertices(s32 count);

// --- Stand-ins until the characters and their AI are built ---------------------------
void init_guards(void);
// Characters that are active (alive and ticking) in the stage.
u32 chrGetNumActive(void);
void bodiesReset(s32 stage);
void init_path_table_links(void);
void cleanupGuardData(void);
// The animation viewer's flag (debug mode 8).
void setanimationdebugflag(s32 flag);
// Its controls: previous and next animation, the step mode, the step flag
// (kept in g_ChrStandinAnimStepFlag for tests).
void chrDecrementAnimationTablePointerCount(void);
void chrIncrementAnimationTablePointerCount(void);
void chrToggleAnimDebugStepMode(void);
void chrSetAnimDebugStepFlag(s32 flag);
extern s32 g_ChrStandinAnimStepFlag;
