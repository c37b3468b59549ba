// Stand-ins (weak) for the part of netplay that comes later: the loopback
// test transport does not exist yet, nor its lag.
#include "net/net_core.h"

#define WEAK __attribute__((weak))

WEAK const NetTransport *netTransportLoopback(void) { return nullptr; }
WEAK void netLoopbackSetLag(s32) {}
