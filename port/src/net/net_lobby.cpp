// Netplay's lobby state (minimal: no session exists, so no lobby either
// unless a test sets one).
#include "port_net_lobby.h"

static int sNetInLobby;

int portNetInLobby(void) { return sNetInLobby; }
void portNetSetInLobby(int inLobby) { sNetInLobby = inLobby != 0; }
// No lobby members exist until sessions do.
int portNetMemberCount(void) { return sNetInLobby ? 1 : 0; }
