// Netplay: what the game and the core ask of a running match.
#pragma once

// Non-zero while a net match is running on this machine.
int portNetMatchActive(void);

// Minimal stand-in state until the match machinery exists: lets the core and
// its tests enter and leave a match.
void portNetSetMatchActive(int active);
// A player's digital move (-1/0/+1 per axis) from the current synced net
// frame; 0, 0 and 0 when there is none.
int portNetFrameDigitalMove(int player, int *dx, int *dy);
// This machine's player in a net match (0 until sessions exist).
int portNetLocalPlayer(void);
// This machine's player slot in a net match; stand-in state a test sets.
int portNetLocalSlot(void);
void portNetSetLocalSlot(int slot);
// Non-zero while a rollback re-simulates past ticks.
int portRollbackResimulating(void);

// The network core and network console step; called by every pump.
void portNetTick(void);

// A stage starts or ends (the stage loop tells the match).
void portNetStageBegin(int stage);
void portNetStageEnd(void);
// Whether the inputs for the next tick are known. Stand-in: ready unless a
// test says otherwise with portNetSetTickReady.
bool portNetTickReady(void);
void portNetSetTickReady(int ready);
// While the tick waits for peers (banner, return to the room when the match
// has ended).
void portNetPolicyStallTick(void);
// Every tick outside the front end: clears the waiting banner and returns to
// the room when the match has ended.
int portNetPolicyStageTick(void);

// --- Rollback ----------------------------------------------------------------

// At the start of each tick: restores and re-simulates when late inputs
// differ from the predicted ones.
void portRollbackFrameStart(void);
// Marks the simulation part of a tick: 1 at its start, 0 after rendering.
void portRollbackSimTick(int on);
// Non-zero when a stage change must be held until the running tick is
// confirmed by all peers. Stand-in: never, unless a test sets
// portRollbackSetHold.
int portRollbackHoldStage(int stage);
void portRollbackSetHold(int hold);
// Non-zero while a rollback re-simulates ticks.
int portRollbackResimulating(void);
// Tests: pretend a re-simulation runs.
void portRollbackTestSetResimulating(int on);
// The mission music state players last heard (reported by each transition
// outside a re-simulation; -1 before the first), for settling the music.
void portRbMissionHeard(int state);
int portRbMissionHeardGet(void);

// --- What the front-end driver asks of netplay -----------------------------------
// Copies a received match-start record (at most cap bytes) into buf and
// returns its length; 0 or less when none waits. Stand-in: none arrives
// unless a test hands one in with portNetStartTestDeliver (its length as
// given, the copy cut at cap).
int portNetTakeMatchStart(void *buf, int cap);
void portNetStartTestDeliver(const void *record, int length);
// Clears the port's multiplayer-entry flag.
void portMpEntryClose(void);
// The lobby's and the net policy's front-end ticks.
void portMpLobbyMenuTick(void);
void portNetPolicyMenuTick(void);
