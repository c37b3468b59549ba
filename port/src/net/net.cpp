// The netplay facade: the portNet* calls the rest of the game uses, as
// forwards to the session, the match and lockstep, plus the per-frame tick,
// the tick gate's short busy wait and the goodbye when the program ends.
#include "port_net.h"

#include "net/net_console.h"
#include "net/net_facade.h"
#include "net/net_core.h"
#include "net/net_frame.h"
#include "net/net_lockstep.h"
#include "net/net_match.h"
#include "net/net_policy.h"
#include "net/net_session.h"
#include "port_env.h"

#include <pthread.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#define NET_WAIT_DEFAULT_MS 4

// What tests force on top of the real state.
static struct {
    int matchActive;
    int inLobby;
    int hasSlot, slot;
    int notReady;
    const void *record;
    int recordLength;
    int stateLen[4]; // a member state text forced per slot (0: none)
    char state[4][128];
    int stateBumps;
} sTest;

void portNetTestForget(void) {
    memset(&sTest, 0, sizeof sTest);
    // What the policy learnt from a forced match (that one ran) goes too, or
    // the next menu tick would take the forced match's end for a real one.
    netPolicyTestReset();
}
void portNetSetMatchActive(int active) { sTest.matchActive = active != 0; }
void portNetSetInLobby(int inLobby) { sTest.inLobby = inLobby != 0; }
void portNetSetLocalSlot(int slot) {
    sTest.hasSlot = 1;
    sTest.slot = slot;
}
void portNetSetTickReady(int ready) { sTest.notReady = ready == 0; }
void portNetTestSetMemberState(int slot, const char *text) {
    if (!text) {
        memset(sTest.stateLen, 0, sizeof sTest.stateLen);
    } else if (slot >= 0 && slot <= 3) {
        const size_t n = strlen(text);
        sTest.stateLen[slot] = (int)(n < sizeof sTest.state[slot] ? n : sizeof sTest.state[slot]);
        memcpy(sTest.state[slot], text, (size_t)sTest.stateLen[slot]);
    }
    sTest.stateBumps++;
}
void portNetStartTestDeliver(const void *record, int length) {
    sTest.record = record;
    sTest.recordLength = length;
}

// --- Lobby and room ---------------------------------------------------------------

// The program's quit (the window closed, SIGTERM, which the window layer
// takes the same way, the menu's quit, the frame limit) leaves the room
// first, and so does any other exit(): the BYE goes out, so the others hear
// a host closing its room, or a guest going, at once instead of after the
// link's six silent seconds. Only on the thread netplay runs on: an exit on
// another thread (a fatal error) must not touch netplay's state under it.
static pthread_t sNetThread;
static bool sGoodbyeHooked;

void portNetGoodbye(void) {
    if (!sGoodbyeHooked || !pthread_equal(pthread_self(), sNetThread)) return;
    const NetSessionState s = netSessionState();
    if (s == NET_SESSION_OPENING || s == NET_SESSION_LOBBY) netSessionLeave();
}

static void goodbyeAtExit(void) { portNetGoodbye(); }

void portNetTick(void) {
    netCoreTick();
    netConsoleTick();
    // Hooked once netplay is first used; an exit before that has no room.
    if (!sGoodbyeHooked && netSessionState() != NET_SESSION_OFF) {
        sGoodbyeHooked = true;
        sNetThread = pthread_self();
        atexit(goodbyeAtExit);
    }
}

int portNetState(void) {
    const int s = (int)netSessionState();
    return s >= 0 && s <= 3 ? s : 0;
}

static bool inRoom(void) { return netSessionState() == NET_SESSION_LOBBY; }

int portNetInLobby(void) { return inRoom() || sTest.inLobby; }

const char *portNetTransportName(void) {
    const NetTransport *t = netCoreTransport();
    return t ? t->name : "";
}

void portNetSetName(const char *name) { netSessionSetName(name); }
const char *portNetName(void) { return netSessionName(); }
void portNetHost(const char *roomName) { netSessionHost(roomName ? roomName : ""); }
void portNetJoin(const char *idOrAddress) { netSessionJoin(idOrAddress ? idOrAddress : ""); }
void portNetListLobbies(void) { netSessionList(); }
void portNetLeave(void) { netSessionLeave(); }

const char *portNetExitMessage(void) {
    const NetSessionState s = netSessionState();
    if (s != NET_SESSION_LOBBY && s != NET_SESSION_OPENING) return nullptr;
    return s == NET_SESSION_LOBBY && netSessionIsHost() ? "Exiting multiplayer, server closed"
                                                        : "Exiting multiplayer, left the server";
}

int portNetIsHost(void) { return netSessionIsHost(); }
const char *portNetLobbyId(void) { return netSessionLobbyId(); }
const char *portNetLobbyName(void) { return netSessionLobbyName(); }
const char *portNetStatus(void) { return netSessionStatus(); }
int portNetStatusVersion(void) { return netSessionStatusVersion(); }
int portNetLobbyListVersion(void) { return netSessionLobbyListVersion(); }
int portNetSettingsVersion(void) { return netSessionSettingsVersion(); }
int portNetMemberStateVersion(void) { return netSessionMemberStateVersion() + sTest.stateBumps; }

int portNetMemberCount(void) {
    if (inRoom()) return netSessionMemberCount();
    return sTest.inLobby ? 1 : 0;
}

int portNetLocalSlot(void) { return sTest.hasSlot ? sTest.slot : netSessionLocalSlot(); }
void portNetSetReady(int ready) { netSessionSetReady(ready); }
int portNetGetReady(void) { return netSessionReady(); }
int portNetAllReady(void) { return netSessionAllGuestsReady(); }
void portNetChatSend(const char *text) { netSessionSay(text ? text : ""); }
const char *portNetChatLine(int i) { return netSessionChatLine(i); }
int portNetChatCount(void) { return netSessionChatCount(); }
int portNetLobbyCount(void) { return netSessionLobbyCount(); }

int portNetLobbyGet(int i, PortNetLobbyInfo *out) {
    const NetLobbyEntry *e = netSessionLobby(i);
    if (!e || !out) return 0;
    out->id = e->id;
    out->name = e->name;
    out->host = e->host;
    out->players = e->players;
    out->max = e->max;
    return 1;
}

int portNetMemberInSlot(int slot, PortNetMemberInfo *out) {
    const NetMember *m = netSessionMemberInSlot(slot);
    if (!m) return 0;
    if (!out) return 1;
    out->name = m->name;
    out->ready = m->ready;
    out->isHost = m->id == netSessionHostPeer();
    out->isYou = m->id == netSessionSelf();
    out->link = m->link == NET_LINK_DIRECT || m->link == NET_LINK_RELAYED || m->link == NET_LINK_SELF ? m->link : 0;
    out->rtt = m->rtt;
    return 1;
}

void portNetPublishSettings(const void *data, int len) { netSessionPublishSettings((const u8 *)data, len); }

const void *portNetSettings(int *len) {
    s32 n = 0;
    const u8 *p = netSessionSettings(&n);
    if (len) *len = n;
    return p;
}

void portNetPublishMemberState(const void *data, int len) { netSessionPublishMemberState((const u8 *)data, len); }

const void *portNetMemberState(int slot, int *len) {
    if (slot >= 0 && slot <= 3 && sTest.stateLen[slot] > 0) {
        if (len) *len = sTest.stateLen[slot];
        return sTest.state[slot];
    }
    const NetMember *m = netSessionMemberInSlot(slot);
    if (len) *len = m ? m->stateLen : 0;
    if (!m || m->stateLen <= 0) return nullptr;
    return m->state;
}

int portNetPollNotice(PortNetNotice *out) {
    NetNotice n;
    if (!out || !netSessionPollNotice(&n)) return 0;
    out->type = n.type == NET_NOTICE_ROOM_CLOSED ? 2 : 1;
    out->slot = n.slot;
    snprintf(out->name, sizeof out->name, "%s", n.name);
    snprintf(out->text, sizeof out->text, "%s", n.text);
    return 1;
}

// --- Match and input ----------------------------------------------------------------

void portNetHostStartMatch(void) { netMatchHostStart(); }

int portNetTakeMatchStart(void *buf, int cap) {
    if (sTest.record && sTest.recordLength != 0) {
        const int n = sTest.recordLength;
        const int copy = n < cap ? n : cap;
        if (copy > 0 && buf) memcpy(buf, sTest.record, (size_t)copy);
        sTest.record = nullptr;
        sTest.recordLength = 0;
        return n;
    }
    return netMatchTakeStart((u8 *)buf, cap);
}

void portNetStageBegin(int stage) { netMatchStageBegin(stage); }
void portNetStageEnd(void) { netMatchStageEnd(); }
int portNetMatchActive(void) { return netMatchActive() || sTest.matchActive; }
void portNetEndMatch(void) { netMatchRequestEnd(); }
int portNetTakeMatchEnd(void) { return netMatchTakeEnd(); }

int portNetWaitingFor(int *slot, int *ms) {
    s32 s = -1;
    double waited = 0;
    if (!netLockstepWaiting(&s, &waited)) return 0;
    if (slot) *slot = s;
    if (ms) *ms = (int)waited;
    return 1;
}

// QV_NETWAIT in ms; -1 until read.
static int sWaitMs = -1;

void portNetTestRereadWait(void) { sWaitMs = -1; }

static int waitMs(void) {
    if (sWaitMs < 0) {
        const char *v = portEnvGet("QV_NETWAIT");
        sWaitMs = NET_WAIT_DEFAULT_MS;
        if (v && *v) {
            const long n = strtol(v, nullptr, 10);
            sWaitMs = n < 0 ? 0 : n > 0x7FFFFFFF ? 0x7FFFFFFF : (int)n;
        }
    }
    return sWaitMs;
}

int portNetTickReady(void) {
    if (sTest.notReady) return 0;
    if (netLockstepAdmit()) return 1;
    const double until = netCoreNowMs() + waitMs();
    while (netCoreNowMs() < until)
        if (netLockstepAdmit()) return 1;
    return 0;
}

int portNetFrameDigitalMove(int player, int *dx, int *dy) {
    const NetFrame *f = netLockstepFrame(player);
    *dx = f ? f->moveX : 0;
    *dy = f ? f->moveY : 0;
    return *dx != 0 || *dy != 0;
}

void portNetFrameMouse(int player, float *dx, float *dy, int *direct, float *yaw, float *pitch) {
    const NetFrame *f = netLockstepFrame(player);
    const bool d = f && f->mouseDirect;
    *dx = f ? f->lookX : 0.0f;
    *dy = f ? f->lookY : 0.0f;
    *direct = d ? 1 : 0;
    *yaw = d ? f->yaw : 0.0f;
    *pitch = d ? f->pitch : 0.0f;
}

float portNetFrameAimScale(int player) {
    const NetFrame *f = netLockstepFrame(player);
    return f && f->aimScale > 0.0f ? f->aimScale : 1.0f;
}
