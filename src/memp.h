// Memory banks carved from the bank arena, bump-allocated, reset per stage.
#pragma once

#include "console/os.h"

enum MEMPOOL {
    MEMPOOL_TOTAL = 0,
    MEMPOOL_MF = 1,
    MEMPOOL_2 = 2,
    MEMPOOL_ML = 3,
    MEMPOOL_STAGE = 4,
    MEMPOOL_ME = 5,
    MEMPOOL_PERMANENT = 6,
    MEMPOOL_COUNT = 7,
};

void *mempAllocBytesInBank(u32 bytes, u8 bank);
