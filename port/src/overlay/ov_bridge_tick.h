// The bridge's game-side tick and what it calls outside the overlay: the
// netplay facade and the online-room client, the update client, the URL
// opener, the quit request and the clock. The tick reaches them through
// OvBridgeOps, which starts with the real calls; tests swap in fakes.
#pragma once
#include "overlay/overlay_bridge.h"

struct PortNetMemberInfo;
struct PortNetLobbyInfo;

struct OvBridgeOps {
    // Netplay and the online-room client.
    int (*netState)(void);
    int (*inLobby)(void);
    int (*isHost)(void);
    int (*getReady)(void);
    int (*allReady)(void);
    int (*memberCount)(void);
    int (*matchActive)(void);
    const char *(*name)(void);
    const char *(*lobbyName)(void);
    const char *(*lobbyId)(void);
    const char *(*status)(void);
    int (*statusVersion)(void);
    int (*memberInSlot)(int slot, PortNetMemberInfo *out);
    int (*lobbyCount)(void);
    int (*lobbyGet)(int i, PortNetLobbyInfo *out);
    int (*listVersion)(void);
    const char *(*chatLine)(int i);
    int (*chatCount)(void);
    int (*ocxAvailable)(void);
    int (*ocxPublish)(void);
    void (*ocxSetPublish)(int on);
    void (*setName)(const char *name);
    void (*host)(const char *roomName);
    void (*join)(const char *id);
    void (*listLobbies)(void);
    void (*leave)(void);
    void (*setReady)(int ready);
    void (*startMatch)(void);
    void (*chatSend)(const char *text);
    const char *(*exitMessage)(void);
    // The update client.
    void (*updateStart)(void);
    void (*updateTick)(void);
    int (*updateLaunchSwap)(void);
    // The system: links, quitting, the clock in ms.
    int (*openUrl)(const char *url);
    void (*requestQuit)(void);
    unsigned (*ticksMs)(void);
};

// The calls the tick makes (the real ones until a test changes them).
OvBridgeOps *ovBridgeOps(void);
// Tests: the real calls back, the tick's state as at start (the snapshot
// zeroed, QV_OVERLAY read again at the next tick).
void ovBridgeTestReset(void);
// The snapshot as the tick would publish it now (the render side reads the
// published copy through ovBridgeGet).
void ovBridgeBuild(OvSnapshot *out);
// How many snapshots the tick has published (tests: no rebuild while idle).
int ovBridgeBuildCount(void);
