// Collision-tile files that reach the level world without the ROM layer's
// conversion: their room table still holds big-endian offsets and their
// tiles may sit with gaps between them. They are packed into one contiguous
// copy in the bound form, cached by the file's first tile for the run.
#include "game/level/stan.h"

#include "game/level/stan_internal.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_mem.h"

#include <stddef.h>
#include <string.h>

#define STAN_PACK_CACHE_ENTRIES 40
// The bytes "unst": what follows the tiles in memory, never a tile.
#define STAN_PACK_END_WORD 0x74736e75u
// This many zero words in a row end the list.
#define STAN_PACK_MAX_SKIPPED 32
#define STAN_PACK_HEADER_BYTES 12

typedef struct StanPackEntry {
    const StandTile *source;
    StandFile *packed;
    u32 bytes;
} StanPackEntry;

static StanPackEntry sPackCache[STAN_PACK_CACHE_ENTRIES];
// The most recent buffer, reused by a later file that fits.
static u8 *sPackBuffer;
static u32 sPackBufferBytes;
static void *(*sPackAlloc)(u32 size) = portAllocHigh;

static u32 stanWord(const u8 *p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}

// The source's header: the room entries from offset 8 up to a 0 word, never
// past the first tile or the known end of the file.
static u32 stanPackRoomCount(const StandFile *file, const u8 *limit) {
    const u8 *p = (const u8 *)file + 8, *first = (const u8 *)file->ptr_firstroom;
    u32 rooms = 0;
    while (p + 4 <= first && (!limit || p + 4 <= limit) && stanWord(p) != 0) {
        rooms++;
        p += 4;
    }
    return rooms;
}

static u32 stanPackHeaderBytes(u32 rooms) { return STAN_PACK_HEADER_BYTES + 4 * rooms; }

// The next tile at or after p, tolerating gaps of zero words; null at the
// end of the list.
static const u8 *stanPackNextTile(const u8 *p, const u8 *headerEnd, const u8 *limit) {
    if (p < headerEnd) p = headerEnd;
    for (s32 skipped = 0; !limit || p + 8 <= limit; p += 4) {
        u32 w = stanWord(p);
        if (w == STAN_PACK_END_WORD) return nullptr;
        if (w & 0xFFFFFFu) return p;
        if (w >> 24) {
            u32 n = ((const StandTile *)p)->tail.pointCount;
            return n >= 1 && n <= STAN_TILE_MAX_POINTS ? p : nullptr;
        }
        if (++skipped >= STAN_PACK_MAX_SKIPPED) return nullptr;
    }
    return nullptr;
}

// Calls visit(tile, bytes) for each tile of the source in order; the
// number of tiles.
template <typename Visit>
static u32 stanPackWalk(const StandFile *file, const u8 *headerEnd, const u8 *limit, Visit visit) {
    u32 tiles = 0;
    for (const u8 *t = stanPackNextTile((const u8 *)file->ptr_firstroom, headerEnd, limit); t;) {
        u32 size = (u32)stanTileSize(((const StandTile *)t)->tail.pointCount);
        if (size == 0 || (limit && t + size > limit)) break;
        visit(t, size);
        tiles++;
        t = stanPackNextTile(t + size, headerEnd, limit);
    }
    return tiles;
}

// Room r's entry in the packed copy: the stored big-endian offset from the
// start of the file, turned into an address in the copy.
static u32 stanPackRoomEntry(const StandFile *file, u32 r, const u8 *packed) {
    return __builtin_bswap32(stanWord((const u8 *)file + 8 + 4 * r)) + (u32)(uintptr_t)packed;
}

static void stanPackDropEntriesOf(const void *buffer) {
    for (StanPackEntry &e : sPackCache)
        if (e.packed == buffer) e = {nullptr, nullptr, 0};
}

static StandFile *stanPackWithin(StandFile *file, const u8 *limit, u32 *bytesOut) {
    const u8 *src = (const u8 *)file;
    u32 rooms = stanPackRoomCount(file, limit);
    u32 header = stanPackHeaderBytes(rooms);
    const u8 *headerEnd = src + header;
    u32 tileBytes = 0;
    u32 ntiles = stanPackWalk(file, headerEnd, limit, [&](const u8 *, u32 size) { tileBytes += size; });
    u32 total = header + tileBytes + 8;

    u8 *buf;
    // The previous copy's buffer is reused when the file fits, unless the
    // file being packed is that copy itself.
    bool ownCopy = src >= sPackBuffer && src < sPackBuffer + sPackBufferBytes;
    if (sPackBuffer && sPackBufferBytes >= total && !ownCopy) {
        buf = sPackBuffer;
        stanPackDropEntriesOf(buf);
        memset(buf, 0, sPackBufferBytes);
    } else {
        buf = (u8 *)sPackAlloc(total);
        if (!buf) {
            portConLogf("qv: FATAL: portStanPack: no high memory for %u bytes (stan pack); stage cannot load\n", total);
            return file;
        }
        memset(buf, 0, total);
        sPackBuffer = buf;
        sPackBufferBytes = total;
    }

    StandFile *packed = (StandFile *)buf;
    packed->stanfile = 0;
    packed->ptr_firstroom = (StandTile *)(buf + header);
    u32 bad = 0;
    u32 *entries = (u32 *)(buf + 8);
    for (u32 r = 0; r < rooms; r++) {
        entries[r] = stanPackRoomEntry(file, r, buf);
        if (entries[r] < (u32)(uintptr_t)(buf + header) || entries[r] >= (u32)(uintptr_t)(buf + header + tileBytes))
            bad++;
    }
    u8 *out = buf + header;
    stanPackWalk(file, headerEnd, limit, [&](const u8 *t, u32 size) {
        memcpy(out, t, size);
        out += size;
    });

    for (StanPackEntry &e : sPackCache) {
        if (e.source) continue;
        e = {file->ptr_firstroom, packed, total};
        break;
    }
    float v[7] = {(float)ntiles, (float)total, (float)((const u8 *)file->ptr_firstroom - src), (float)rooms,
                  (float)bad, (float)(uintptr_t)buf, (float)(uintptr_t)src};
    qv_dbg_vec("stanpack ntiles/bytes/ofirst/rooms/bad/dst/src", v, 7);
    if (bytesOut) *bytesOut = total;
    return packed;
}

// Whether a cached copy still holds the source's tiles and rooms: a stage's
// memory bank can hold another file at the same address later in the run.
static bool stanPackStillMatches(const StandFile *file, const u8 *limit, const StanPackEntry &e) {
    u32 rooms = stanPackRoomCount(file, limit);
    u32 header = stanPackHeaderBytes(rooms);
    const u8 *packed = (const u8 *)e.packed;
    const u32 *entries = (const u32 *)(packed + 8);
    for (u32 r = 0; r < rooms; r++)
        if (entries[r] != stanPackRoomEntry(file, r, packed)) return false;
    if (entries[rooms] != 0) return false;
    if ((const u8 *)e.packed->ptr_firstroom != packed + header) return false;
    u32 at = header;
    bool same = true;
    stanPackWalk(file, (const u8 *)file + header, limit, [&](const u8 *t, u32 size) {
        same = same && at + size + 8 <= e.bytes && memcmp(packed + at, t, size) == 0;
        at += size;
    });
    return same && at + 8 == e.bytes;
}

StandFile *stanPackForProbeWithin(StandFile *file, const u8 *limit, u32 *bytesOut) {
    if (!file || !file->ptr_firstroom) return file;
    for (const StanPackEntry &e : sPackCache) {
        if (e.source != file->ptr_firstroom || !stanPackStillMatches(file, limit, e)) continue;
        if (bytesOut) *bytesOut = e.bytes;
        return e.packed;
    }
    return stanPackWithin(file, limit, bytesOut);
}

StandFile *portStanPack(StandFile *file) {
    if (!file || !file->ptr_firstroom) return file;
    return stanPackWithin(file, nullptr, nullptr);
}

StandFile *portStanPackForProbe(StandFile *file) { return stanPackForProbeWithin(file, nullptr, nullptr); }

void stanPackSetAllocatorForTest(void *(*alloc)(u32 size)) {
    sPackAlloc = alloc ? alloc : portAllocHigh;
    memset(sPackCache, 0, sizeof sPackCache);
    sPackBuffer = nullptr;
    sPackBufferBytes = 0;
}
