// STAND-IN for the texture services (see modeltex_standin.h): loads nothing
// and copies display lists unchanged.
#include "game/model/modeltex_standin.h"

#include "deb.h"

#include <string.h>

texpool *texInitPool(texpool *pool, u8 *block, u32 len) {
    pool->start = pool->leftpos = block;
    pool->end = pool->rightpos = block + len;
    return pool;
}

void texLoadFromModelFileHeader(struct ModelFileHeader *, texpool *) { debStandinNote("texLoadFromModelFileHeader"); }

s32 texLoadFromGdl(const Gfx *src, s32 srcBytes, Gfx *dst, s32 dstBytes, texpool *) {
    if (srcBytes < (s32)sizeof(Gfx)) return 0;
    if (srcBytes > dstBytes) return -1;
    memcpy(dst, src, (size_t)srcBytes);
    return srcBytes;
}

s32 portTexRomBytes(s32) { return 0; }
