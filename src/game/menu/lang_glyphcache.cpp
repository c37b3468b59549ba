// The Japanese glyph cache: 124 slots of glyph pixels, each claimed for two
// ticks by the glyph drawn from it, so that a glyph drawn every frame stays
// and one no longer drawn makes room.
#include "game/menu/lang.h"

#include "deb.h"
#include "memp.h"
#include "romdata.h"

#include <string.h>

u8 *g_JpnCharCachePixels;
jpncacheitem *g_JpnCacheCacheItems;

#define LANG_JPN_PIXEL_BYTES (LANG_JPN_CACHE_SLOTS * LANG_JPN_SLOT_BYTES) /* 11,904 */
#define LANG_JPN_ITEM_BYTES 256
// A large glyph is drawn 16 rows deep (128 bytes) from its slot; so is the
// glyph a large character with an unknown code is drawn with, which may sit
// in the last slot. The spare bytes keep that read inside the block.
#define LANG_JPN_SPARE_BYTES (LANG_JPN_LARGE_BLOCK_BYTES - LANG_JPN_SLOT_BYTES)
#define LANG_JPN_TTL_CLAIMED 2
#define LANG_JPN_LARGE_BIT 0x2000

static inline u32 itemTtl(jpncacheitem e) { return e & 3u; }
static inline u32 itemKey(jpncacheitem e) { return e >> 2; }
static inline jpncacheitem itemMake(u32 key, u32 ttl) { return (jpncacheitem)(key << 2 | ttl); }

void langJpnCacheInit(void) {
    g_JpnCharCachePixels = (u8 *)mempAllocBytesInBank(LANG_JPN_PIXEL_BYTES + LANG_JPN_SPARE_BYTES, MEMPOOL_PERMANENT);
    g_JpnCacheCacheItems = (jpncacheitem *)mempAllocBytesInBank(LANG_JPN_ITEM_BYTES, MEMPOOL_PERMANENT);
    if (!g_JpnCharCachePixels || !g_JpnCacheCacheItems) {
        g_JpnCharCachePixels = nullptr;
        g_JpnCacheCacheItems = nullptr;
        return;
    }
    memset(g_JpnCharCachePixels + LANG_JPN_PIXEL_BYTES, 0, LANG_JPN_SPARE_BYTES);
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) g_JpnCacheCacheItems[i] = itemMake(LANG_JPN_NO_KEY, 0);
}

void langJpnCacheForget(void) {
    g_JpnCharCachePixels = nullptr;
    g_JpnCacheCacheItems = nullptr;
}

void langTick(void) {
    debCallNote("langTick"); // the level tick's order, for its tests
    if (!g_JpnCacheCacheItems) return;
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) {
        const jpncacheitem e = g_JpnCacheCacheItems[i];
        if (itemTtl(e)) g_JpnCacheCacheItems[i] = (jpncacheitem)(e - 1);
    }
}

u8 *langGetJpnCharPixels(s32 code) {
    if (!g_JpnCharCachePixels || !g_JpnCacheCacheItems) return nullptr;
    jpncacheitem *items = g_JpnCacheCacheItems;
    const u32 key = ((u32)code >> 1) & 0x1FFFu;
    const bool large = (code & LANG_JPN_LARGE_BIT) != 0;
    s32 lastFree = -1, lastPair = -1;
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) {
        const bool hasNext = i < LANG_JPN_CACHE_SLOTS - 1;
        if (itemTtl(items[i]) == 0) {
            lastFree = i;
            if (hasNext && itemTtl(items[i + 1]) == 0) lastPair = i;
        }
        if (!large) {
            if (itemKey(items[i]) == key) {
                items[i] = itemMake(key, LANG_JPN_TTL_CLAIMED);
                return g_JpnCharCachePixels + i * LANG_JPN_SLOT_BYTES;
            }
        } else if (hasNext && itemKey(items[i]) == key && itemKey(items[i + 1]) == key) {
            items[i] = items[i + 1] = itemMake(key, LANG_JPN_TTL_CLAIMED);
            return g_JpnCharCachePixels + i * LANG_JPN_SLOT_BYTES;
        }
    }
    if (!large && lastFree >= 0) {
        u8 *px = g_JpnCharCachePixels + lastFree * LANG_JPN_SLOT_BYTES;
        items[lastFree] = itemMake(key, LANG_JPN_TTL_CLAIMED);
        // A block number past the source draws blank.
        if (key < LANG_JPN_SMALL_BLOCKS) memcpy(px, _jfontchardataSegmentRomStart + key * LANG_JPN_SLOT_BYTES, LANG_JPN_SLOT_BYTES);
        else memset(px, 0, LANG_JPN_SLOT_BYTES);
        return px;
    }
    if (large && lastPair >= 0) {
        u8 *px = g_JpnCharCachePixels + lastPair * LANG_JPN_SLOT_BYTES;
        items[lastPair] = items[lastPair + 1] = itemMake(key, LANG_JPN_TTL_CLAIMED);
        const u32 block = key & 0xFFFu;
        if (block < LANG_JPN_LARGE_BLOCKS) {
            memcpy(px, _efontchardataSegmentRomStart + block * LANG_JPN_LARGE_BLOCK_BYTES, LANG_JPN_LARGE_BLOCK_BYTES);
        } else {
            memset(px, 0, LANG_JPN_LARGE_BLOCK_BYTES);
        }
        return px;
    }
    // Full: whatever slot 0 holds is drawn (a wrong glyph, never a crash).
    return g_JpnCharCachePixels;
}
