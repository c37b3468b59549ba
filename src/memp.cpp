// Memory banks (minimal: a static block serves every bank until the arena
// split exists).
#include "memp.h"

static u8 s_mempStandIn[0x10000] __attribute__((aligned(16)));
static u32 s_mempStandInPos;

void *mempAllocBytesInBank(u32 bytes, u8) {
    if (bytes > sizeof s_mempStandIn - s_mempStandInPos) return nullptr;
    void *p = s_mempStandIn + s_mempStandInPos;
    s_mempStandInPos += bytes;
    return p;
}
