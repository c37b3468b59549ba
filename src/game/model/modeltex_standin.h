// STAND-IN: the texture services the model loader calls, until the texture
// table and display-list texture commands exist. Only these declarations
// and modeltex_standin.cpp; delete both when the real texture code arrives
// and include its header in modelfile.cpp instead.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

struct ModelFileHeader;

// A texture pool: data grows upward from start, records downward from end.
typedef struct texpool {
    u8 *start;
    u8 *end;
    u8 *leftpos;
    u8 *rightpos;
} texpool;

texpool *texInitPool(texpool *pool, u8 *block, u32 len);
// Loads every texture row of the header whose word is a texture number.
void texLoadFromModelFileHeader(struct ModelFileHeader *header, texpool *pool);
// Copies a display list read from the ROM into dst (dstBytes of room),
// expanding its compact texture commands; the bytes written, 0 for a source
// under 8 bytes, -1 when the expansion does not fit.
s32 texLoadFromGdl(const Gfx *src, s32 srcBytes, Gfx *dst, s32 dstBytes, texpool *pool);
// The compressed size of a texture, or 0.
s32 portTexRomBytes(s32 texturenum);
