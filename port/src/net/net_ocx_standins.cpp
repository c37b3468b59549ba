// Stand-ins (weak) for the online-room client until it exists: the library
// is never available, so rooms are LAN and address only.
#include "net/net_ocx.h"

#define WEAK __attribute__((weak))

WEAK s32 netOcxAvailable(void) { return 0; }
WEAK void netOcxHostStart(const char *, const char *, s32, u16, u32) {}
WEAK void netOcxHostUpdate(s32, const char *) {}
WEAK void netOcxHostStop(void) {}
WEAK s32 netOcxJoin(const char *, const char *, const char *, u16) { return 0; }
WEAK void netOcxCancelJoin(void) {}
WEAK void netOcxRefresh(void) {}
WEAK s32 netOcxOnPacket(const u8 *, s32, const NetAddress *) { return 0; }
WEAK void netOcxFlush(NetSocket *) {}
