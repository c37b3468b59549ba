// What the front end and the multiplayer setup ask of the room side of
// netplay (minimal: the lobby's and the policy's menu ticks do nothing, and
// room members publish no "screen" or "fov" values unless a test hands them
// in). The multiplayer entry page's stand-in, with its close, is the mode
// select's (filesel_standins.cpp).
#include "port_net_lobby.h"

#include <string.h>

void portMpLobbyMenuTick(void) {}
void portNetPolicyMenuTick(void) {}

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
