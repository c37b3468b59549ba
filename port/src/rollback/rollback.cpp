// The rollback driver (minimal: no snapshots are taken, so nothing is ever
// re-simulated; a stage change is held only when a test asks for it).
#include "port_net.h"

static int sInSimTick;
static int sHoldStage;

void portRollbackFrameStart(void) {}
void portRollbackSimTick(int on) { sInSimTick = on != 0; }
int portRollbackHoldStage(int) { return sHoldStage; }
void portRollbackSetHold(int hold) { sHoldStage = hold != 0; }
// No snapshots yet, so nothing is re-simulated unless a test says so.
static int sResimulating;
int portRollbackResimulating(void) { return sResimulating; }
void portRollbackTestSetResimulating(int on) { sResimulating = on != 0; }

// The mission music state last heard outside a re-simulation; only stored
// until rollback settles the music with it.
static int sMissionHeard = -1;
void portRbMissionHeard(int state) { sMissionHeard = state; }
int portRbMissionHeardGet(void) { return sMissionHeard; }

// Sound hooks: no re-run ever keeps a sound yet; the last start and the
// state block are stored for the rollback that will use them.
static struct {
    void *bank;
    int index;
    void **handle;
    void *state;
    void *sound;
} sLastSoundStart;
static void *sSndStates;
static int sSndStateBytes;
int portRbSoundAgain(void *, int, void **, void **again) {
    if (again) *again = nullptr;
    return 0;
}
void portRbSoundStarted(void *bank, int index, void **handle, void *state, void *sound) {
    sLastSoundStart = {bank, index, handle, state, sound};
}
void portSndStateBlock(void *states, int bytes) {
    sSndStates = states;
    sSndStateBytes = bytes;
}
