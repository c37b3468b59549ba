// The console scheduler: its record, its clients and its command queue.
#pragma once

#include "console/os.h"

#define OS_SC_RETRACE_MSG 1
#define OS_SC_DONE_MSG 2
#define OS_SC_PRE_NMI_MSG 3

typedef struct OSScClient {
    struct OSScClient *next;
    OSMesgQueue *msgQ;
} OSScClient;

typedef struct OSSched {
    OSMesgQueue cmdQ;
    OSMesg cmdMsgBuf[8];
    OSScClient *clientList;
    OSThread *thread;
    u8 mode;
    u8 numFields;
} OSSched;

extern OSSched os_scheduler;
extern OSScClient gfxClient;
extern OSThread shedThread;
extern OSMesgQueue *sched_cmdQ;

void osCreateScheduler(OSSched *sc, OSThread *thread, u8 mode, u8 numFields);
void osScAddClient(OSSched *sc, OSScClient *c, OSMesgQueue *msgQ, OSMesg msg);
OSMesgQueue *osScGetCmdQ(OSSched *sc);
