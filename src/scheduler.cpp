// The console scheduler, reduced to its records: the client list and the
// command queue. Retrace and graphics-done messages come from the pump.
#include "scheduler.h"

OSSched os_scheduler;
OSScClient gfxClient;
OSThread shedThread;
OSMesgQueue *sched_cmdQ;

void osCreateScheduler(OSSched *sc, OSThread *thread, u8 mode, u8 numFields) {
    sc->clientList = nullptr;
    sc->thread = thread;
    sc->mode = mode;
    sc->numFields = numFields;
    osCreateMesgQueue(&sc->cmdQ, sc->cmdMsgBuf, 8);
}

void osScAddClient(OSSched *sc, OSScClient *c, OSMesgQueue *msgQ, OSMesg) {
    c->msgQ = msgQ;
    c->next = sc->clientList;
    sc->clientList = c;
}

OSMesgQueue *osScGetCmdQ(OSSched *sc) { return &sc->cmdQ; }
