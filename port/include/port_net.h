// Netplay's facade: the only door into netplay for the rest of the game, in
// plain types. Most calls forward to the session, the match or lockstep
// (port/src/net); the per-frame tick and the tick gate add behaviour.
#pragma once

#include <stdint.h>

struct PortNetMemberInfo {
    const char *name; // the session's own storage
    int ready;
    int isHost;
    int isYou;
    int link; // 1 direct, 2 relayed, 3 this machine, 0 otherwise or connecting
    int rtt;  // ms, -1 unknown
};

struct PortNetLobbyInfo {
    const char *id; // texts in the session's room list, valid until the next list
    const char *name;
    const char *host;
    int players;
    int max;
};

struct PortNetNotice {
    int type; // 1 a player left, 2 the room closed
    int slot; // -1 for a closed room
    char name[24];
    char text[96];
};

// --- Lobby and room ---------------------------------------------------------------
// The network core and the console's auto mode; once per emulated frame.
void portNetTick(void);
enum { PORTNET_OFF = 0, PORTNET_IDLE = 1, PORTNET_CONNECTING = 2, PORTNET_LOBBY = 3 };
int portNetState(void); // PORTNET_*
int portNetInLobby(void);
const char *portNetTransportName(void);
void portNetSetName(const char *name);
const char *portNetName(void);
void portNetHost(const char *roomName);
void portNetJoin(const char *idOrAddress);
void portNetListLobbies(void);
void portNetLeave(void);
// The program is ending: leaves a room or a match (the others get the
// goodbye at once); nothing when netplay was never used or on a thread
// other than netplay's.
void portNetGoodbye(void);
// "Exiting multiplayer, ..." while in a room or opening one; null otherwise.
const char *portNetExitMessage(void);
int portNetIsHost(void);
const char *portNetLobbyId(void);
const char *portNetLobbyName(void);
const char *portNetStatus(void);
int portNetStatusVersion(void);
int portNetLobbyListVersion(void);
int portNetSettingsVersion(void);
int portNetMemberStateVersion(void);
int portNetMemberCount(void);
// This machine's player slot, -1 when none.
int portNetLocalSlot(void);
void portNetSetReady(int ready);
int portNetGetReady(void);
int portNetAllReady(void);
void portNetChatSend(const char *text);
const char *portNetChatLine(int i); // 0 the newest of 12; null when none
int portNetChatCount(void);
int portNetLobbyCount(void);
int portNetLobbyGet(int i, PortNetLobbyInfo *out);
// Whether a member holds the slot; fills out when given.
int portNetMemberInSlot(int slot, PortNetMemberInfo *out);
void portNetPublishSettings(const void *data, int len);
const void *portNetSettings(int *len);
void portNetPublishMemberState(const void *data, int len);
const void *portNetMemberState(int slot, int *len);
int portNetPollNotice(PortNetNotice *out);

// --- Match and input ----------------------------------------------------------------
void portNetHostStartMatch(void);
// Copies a received match-start record into buf once: its length, or 0.
int portNetTakeMatchStart(void *buf, int cap);
// A stage starts or ends (the stage loop tells the match).
void portNetStageBegin(int stage);
void portNetStageEnd(void);
int portNetMatchActive(void);
// Ends the match for everyone.
void portNetEndMatch(void);
// A received or local match end, once.
int portNetTakeMatchEnd(void);
// Whether lockstep waits on a player: the slot and the whole ms waited.
int portNetWaitingFor(int *slot, int *ms);
// Whether the next game tick may run: asks lockstep, and keeps asking for
// up to QV_NETWAIT ms (4 by default) before answering no.
int portNetTickReady(void);
// The current tick's lockstep frame of a player: digital move (result:
// either axis moves), look deltas and direct view change, aim scale.
int portNetFrameDigitalMove(int player, int *dx, int *dy);
void portNetFrameMouse(int player, float *dx, float *dy, int *direct, float *yaw, float *pitch);
float portNetFrameAimScale(int player);

// The "net" console command (word after "net", rest of the line; either null).
void portNetConsole(const char *sub, const char *rest);

// Test seams: they force a state on top of the real one (a match running,
// a room, this machine's slot, a tick that must wait, a match start to take:
// its length as given, the copy cut at cap; a member's state text). The
// program never calls them.
void portNetSetMatchActive(int active);
void portNetSetInLobby(int inLobby);
void portNetSetLocalSlot(int slot);
// Forgets every forced state, and what the net policy learnt from it: the
// real one answers again.
void portNetTestForget(void);
void portNetSetTickReady(int ready);
void portNetStartTestDeliver(const void *record, int length);
// A member state text for a slot (up to 128 bytes kept, the member state
// version moves on); a null text forgets them all.
void portNetTestSetMemberState(int slot, const char *text);

// --- Policy --------------------------------------------------------------------------
// While the tick waits for peers (banner, return to the room when the match
// has ended).
void portNetPolicyStallTick(void);
// Every tick outside the front end: clears the waiting banner and returns to
// the room when the match has ended.
int portNetPolicyStageTick(void);

// --- Rollback ----------------------------------------------------------------

// At the start of each tick: restores and re-simulates when late inputs
// differ from the predicted ones (port/src/rollback).
void portRollbackFrameStart(void);
// Marks the simulation part of a tick: 1 at its start, 0 after rendering.
void portRollbackSimTick(int on);
// Marks the end of a tick's simulation, before its drawing (the self-test's
// trace compares the state there).
void portRollbackSimDrawing(void);
// Non-zero when a stage change must be held until the running tick is
// confirmed by all peers (the driver applies it then); portRollbackSetHold(1)
// holds every request, for tests.
int portRollbackHoldStage(int stage);
// The same for a change asked from outside the simulation (the net policy's
// return to the room), which no re-run asks again: a rollback does not
// forget it.
int portRollbackHoldStageKept(int stage);
void portRollbackSetHold(int hold);
// Non-zero while a rollback re-simulates ticks.
int portRollbackResimulating(void);
// Tests: pretend a re-simulation runs.
void portRollbackTestSetResimulating(int on);
// The mission music state players last heard (reported by each transition
// outside a re-simulation; -1 before the first), for settling the music.
void portRbMissionHeard(int state);
int portRbMissionHeardGet(void);
// The sound-effect player's hooks: port_rollback.h.

// --- What the front-end driver asks of netplay -----------------------------------
// Closes the online entry pages (net_entry.cpp); the mode select's other
// entry calls are in game/menu/filesel_needs.h.
void portMpEntryClose(void);
// Whether more than one controller is connected (the LOCAL row).
int portMpEntryLocalAvailable(void);
// The online-room board as the overlay sees it: whether its library is
// usable (loaded on the first call), and whether hosted rooms are listed
// online (on at start; the next hosting takes a change).
int netOcxAvailable(void);
int netOcxPublish(void);
void netOcxSetPublish(int on);
// The lobby's and the net policy's front-end ticks.
void portMpLobbyMenuTick(void);
void portNetPolicyMenuTick(void);
