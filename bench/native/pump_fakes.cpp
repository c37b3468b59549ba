// Fakes for the neighbours of the pump, the tick wait and the frame limiter
// in the native pacing benchmark: the game's count, the message queues and
// the scheduler's client list, no demo or net match playing, and idle
// services (no window, input, audio, network or render thread).
#include "console/os.h"
#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "pcsched.h"
#include "port_crash.h"
#include "port_hwpace.h"
#include "port_net.h"
#include "port_video.h"
#include "scheduler.h"

#include <stdlib.h>
#include <time.h>

uint64_t portProfNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}
// The game's count, 46.875 MHz, read off the pacing clock as the program's is.
u32 osGetCount(void) {
    const uint64_t us = portPaceGameUs();
    return (u32)((us / 1000u) * 46875u + (us % 1000u) * 46875u / 1000u);
}
void sysCpuRelax(void) { __builtin_ia32_pause(); }
void portStallStandDown(void) {}

// The tick wait's neighbours: no demo, no net match, no hardware pacing.
s32 g_ramromPlayBackFlag, g_ramromRecordFlag;
s32 get_is_ramrom_flag(void) { return 0; }
s32 get_recording_ramrom_flag(void) { return 0; }
int portNetMatchActive(void) { return 0; }
bool portTickHwPace(void) { return false; }
s32 g_ClockTimer;
f32 g_GlobalTimerDelta;
u32 g_PortHwChrsTicked;
const char *portEnvGet(const char *name) { return getenv(name); }
bool portEnvOn(const char *name) {
    const char *v = getenv(name);
    return v && v[0] && v[0] != '0';
}
int portConLogf(const char *, ...) { return 0; }
void portHitchSimSpan(uint64_t) {}

OSSched os_scheduler;
uint32_t g_PortGfxTasksSubmitted;

void osCreateMesgQueue(OSMesgQueue *mq, OSMesg *msg, s32 count) {
    mq->validCount = 0;
    mq->first = 0;
    mq->msgCount = count;
    mq->msg = msg;
}
s32 osSendMesg(OSMesgQueue *mq, OSMesg msg, s32) {
    if (mq->validCount >= mq->msgCount) return -1;
    mq->msg[(mq->first + mq->validCount) % mq->msgCount] = msg;
    mq->validCount++;
    return 0;
}
s32 osRecvMesg(OSMesgQueue *mq, OSMesg *msg, s32) {
    if (mq->validCount == 0) return -1;
    if (msg) *msg = mq->msg[mq->first];
    mq->first = (mq->first + 1) % mq->msgCount;
    mq->validCount--;
    return 0;
}
void osScAddClient(OSSched *sc, OSScClient *client, OSMesgQueue *msgQ, OSMesg) {
    client->msgQ = msgQ;
    client->next = sc->clientList;
    sc->clientList = client;
}

void portNetTick(void) {}
void portOverlaySimTick(void) {}
void portRoomAuditTick(void) {}
void portGunTexAudit(void) {}
void gfx_poll_events(void) {}
bool joyQueuesCreated(void) { return false; }
void joyPoll(void) {}
void musicFadeTick(void) {}
void portAudioPump(void) {}
int gfx_vsync_pacing(void) { return 0; }
int gfx_display_refresh_hz(void) { return 0; }
bool portRenderAsyncActive(void) { return false; }
bool portRenderCanWaitCompletion(void) { return false; }
bool portRenderWaitCompletion(int) { return false; }
int portRenderDrainCompletions(void) { return 0; }
void portRenderThreadFollowTick(void) {}
void portRenderThreadStop(void) {}
void videoStartFrame(void) {}
void videoSubmitCommands(Gfx *) {}
void videoEndFrame(void) {}
void videoSubmitAsync(Gfx *) {}
