// STAND-IN for the texture services (see modeltex_standin.h): loads nothing
// and copies display lists unchanged.
#include "game/model/modeltex_standin.h"

#include "deb.h"

#include <string.h>

texpool *texInitPool(texpool *pool, void *block, s32 bytes) {
    pool->start = pool->leftpos = (u8 *)block;
    pool->end = pool->rightpos = (u8 *)block + bytes;
    return pool;
}

void texLoadFromModelFileHeader(struct ModelFileHeader *, texpool *) { debStandinNote("texLoadFromModelFileHeader"); }

s32 texLoadFromGdl(const Gfx *src, s32 srcBytes, Gfx *dst, texpool *) {
    if (srcBytes < (s32)sizeof(Gfx)) return 0;
    memcpy(dst, src, (size_t)srcBytes);
    return srcBytes;
}

u32 portTexRomBytes(s32) { return 0; }
