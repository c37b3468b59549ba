// The console-style main procedure and its start-up helpers.
#pragma once

#include "console/os.h"

extern OSMesgQueue gfxFrameMsgQ;
extern OSMesgQueue piCmdQ;
extern OSMesgQueue vi_c_debug_MQ;
extern OSThread idleThread;
extern OSThread rmonThread;

void mainproc(void);
void schedulerInitThread(void);
void piCreateManager(void);
void viInit(void);
void viDebugRemoved(void);
void null_init_main_2(void);
void null_init_main_3(void);
void initTLBPrepareContext(void);
s32 jump_decompressfile(void);
void *setSPToEnd(void *stack, s32 size);
