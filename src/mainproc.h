// The console-style main procedure and its start-up helpers.
//
// The system core folder (src/):
// - main procedure (`main.cpp`)
// - scheduler client (`scheduler.cpp`)
// - stage loop (`boss.cpp`)
// - option tokens (`token.cpp`)
// - memory banks (`memp.cpp`) and stage heap (`mema.cpp`)
// - random generator (`random.cpp`)
// - deterministic maths (`detmath.cpp`)
// - development-host and debug services (`deb.cpp`, which also keeps the call trace tests
//   read, `indycomm.cpp`, `debugmenu.cpp`, `speedgraph.cpp`)
// - the boot-sound flag (`snd.cpp`; `snd.h` gathers the audio layer's sound-effect player,
//   music tracks and mission music)
// - the chief headers
#pragma once

#include "console/os.h"

extern OSMesgQueue gfxFrameMsgQ;
extern OSMesgQueue piCmdQ;
extern OSMesgQueue vi_c_debug_MQ;
extern OSThread idleThread;
extern OSThread rmonThread;

void mainproc(void);
// The frame-done message queue and its slots, for the rollback hole list
// (frame bookkeeping that a restore must leave alone).
void portMainFrameMsgHoles(void (*hole)(void *start, u32 size));
void schedulerInitThread(void);
void piCreateManager(void);
void viInit(void);
void viDebugRemoved(void);
void null_init_main_2(void);
void null_init_main_3(void);
void initTLBPrepareContext(void);
s32 jump_decompressfile(void);
void *setSPToEnd(void *stack, s32 size);
