// Fakes for the pump's neighbours in the native pacing benchmark: the
// tick rate, the message queues and the scheduler's client list, and idle
// services (no window, input, audio, network or render thread).
#include "console/os.h"
#include "game/core/frametiming.h"
#include "port_crash.h"
#include "port_video.h"
#include "scheduler.h"

#include <stdlib.h>
#include <time.h>

static s32 sTickHz = 60;
s32 portTickHz(void) { return sTickHz; }
void portTickSetHz(s32 hz) { sTickHz = hz; }
u32 portTickNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u32)((uint64_t)ts.tv_sec * 46875000u + (uint64_t)ts.tv_nsec * 3u / 64u);
}
uint64_t portProfNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}
void sysCpuRelax(void) { __builtin_ia32_pause(); }
// The pump hands the tick spin its own relax step while it warps pacing;
// the benchmark's spin has none to take.
void portTickSetSpinRelax(void (*)(void)) {}
void portStallStandDown(void) {}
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
