// What the front-end driver asks of netplay (minimal: no session exists, so
// no match start arrives unless a test hands one in, and the lobby and the
// policy have nothing to do). The multiplayer entry page's stand-in, with its
// close, is the mode select's (filesel_standins.cpp).
#include "port_net.h"

#include <string.h>

static const void *sTestRecord;
static int sTestLength;

int portNetTakeMatchStart(void *buf, int cap) {
    if (!sTestRecord || sTestLength == 0) return 0;
    int n = sTestLength;
    int copy = n < cap ? n : cap;
    if (copy > 0 && buf) memcpy(buf, sTestRecord, (size_t)copy);
    sTestRecord = nullptr;
    sTestLength = 0;
    return n;
}

void portNetStartTestDeliver(const void *record, int length) {
    sTestRecord = record;
    sTestLength = length;
}

void portMpLobbyMenuTick(void) {}
void portNetPolicyMenuTick(void) {}
