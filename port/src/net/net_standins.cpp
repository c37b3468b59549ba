// Stand-ins (weak) for the parts of netplay that come later: no match runs,
// and match, lockstep and fingerprint messages are taken and ignored. The
// loopback test transport does not exist yet.
#include "net/net_desync.h"
#include "net/net_lockstep.h"
#include "net/net_match.h"

#define WEAK __attribute__((weak))

WEAK s32 netMatchActive(void) { return 0; }
WEAK void netMatchOnMessage(s32, NetReader *) {}
WEAK void netMatchOnEnd(s32, NetReader *) {}
WEAK void netLockstepOnMessage(s32, u8, NetReader *) {}
WEAK void netDesyncOnMessage(s32, NetReader *) {}
WEAK const NetTransport *netTransportLoopback(void) { return nullptr; }
