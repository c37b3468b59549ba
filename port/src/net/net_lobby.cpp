// Netplay's lobby state (minimal: no session exists, so no lobby either
// unless a test sets one).
#include "port_net_lobby.h"

#include <string.h>

static int sNetInLobby;

int portNetInLobby(void) { return sNetInLobby; }
void portNetSetInLobby(int inLobby) { sNetInLobby = inLobby != 0; }
// No lobby members exist until sessions do.
int portNetMemberCount(void) { return sNetInLobby ? 1 : 0; }

// Members publish nothing until sessions exist; tests hand values in.
static struct {
    int has[4][2];
    int value[4][2];
} sMemberInts;

static int memberKey(const char *key) {
    if (!key) return -1;
    if (strcmp(key, "screen") == 0) return 0;
    if (strcmp(key, "fov") == 0) return 1;
    return -1;
}

int portMpLobbyMemberInt(int slot, const char *key, int fallback) {
    int k = memberKey(key);
    if (slot < 0 || slot > 3 || k < 0 || !sMemberInts.has[slot][k]) return fallback;
    return sMemberInts.value[slot][k];
}

void portMpLobbyTestSetMemberInt(int slot, const char *key, int value) {
    if (!key) {
        memset(&sMemberInts, 0, sizeof sMemberInts);
        return;
    }
    int k = memberKey(key);
    if (slot < 0 || slot > 3 || k < 0) return;
    sMemberInts.has[slot][k] = 1;
    sMemberInts.value[slot][k] = value;
}
