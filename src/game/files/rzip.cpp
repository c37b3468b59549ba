// The game's "1172" streams, inflated by the ROM layer's bounded decoder.
#include "rzip.h"

#include "memp.h"
#include "romdata.h"
#include "romdata_inflate.h"

#include <stdio.h>

// Output bound for a stream written outside every known region: no file or
// block of the game inflates to more.
#define RZIP_UNSIZED_MAX 0x400000u /* 4 MiB */

static const u8 *sRzipStreamEnd;

// The end of the known region that holds p: the ROM image, the code data,
// a memory bank or, failing those, the bank arena; 0 when p lies in none.
static uintptr_t rzipRegionEnd(uintptr_t p) {
    u32 size = 0;
    const u8 *rom = romdataTablesImage(&size);
    if (rom && p >= (uintptr_t)rom && p < (uintptr_t)rom + size) return (uintptr_t)rom + size;
    const u8 *cdata = romdataCdata(&size);
    if (cdata && p >= (uintptr_t)cdata && p < (uintptr_t)cdata + size) return (uintptr_t)cdata + size;
    for (int bank = MEMPOOL_MF; bank < MEMPOOL_COUNT; bank++) {
        const MemoryPool *mp = &g_mempPools[bank];
        if (mp->start && p >= (uintptr_t)mp->start && p < (uintptr_t)mp->end) return (uintptr_t)mp->end;
    }
    const MemoryPool *all = &g_mempPools[MEMPOOL_TOTAL];
    if (all->start && p >= (uintptr_t)all->start && p < (uintptr_t)all->end) return (uintptr_t)all->end;
    return 0;
}

static u32 rzipSpan(uintptr_t from, uintptr_t end) { return end > from ? (u32)(end - from) : 0; }

static u32 rzipUnsized(uintptr_t from) {
    const uintptr_t room = UINTPTR_MAX - from;
    return room < RZIP_UNSIZED_MAX ? (u32)room : RZIP_UNSIZED_MAX;
}

u32 decompressdataBounded(const u8 *src, u32 srcLen, u8 *dst, u32 dstCap) {
    // The two header bytes are skipped unchecked: callers know what they hold.
    if (srcLen < 2) {
        printf("qv: decompressdata: 1172 stream at %p has no room for its header\n", (const void *)src);
        sRzipStreamEnd = src;
        return 0;
    }
    RomInflateStatus st = romInflateRaw(src + 2, srcLen - 2, dst, dstCap);
    sRzipStreamEnd = src + 2 + st.consumed;
    if (st.result != ROMINFLATE_OK) {
        printf("qv: decompressdata: 1172 stream at %p %s after %u bytes (room %u) - nothing kept\n", (const void *)src,
               romInflateResultText(st.result), st.written, dstCap);
        return 0;
    }
    return st.written;
}

u32 decompressdata(const u8 *src, u8 *dst, void *huffman_table) {
    (void)huffman_table;
    const uintptr_t in = (uintptr_t)src, out = (uintptr_t)dst;
    const uintptr_t inEnd = rzipRegionEnd(in);
    const u32 srcLen = inEnd ? rzipSpan(in, inEnd) : rzipUnsized(in);
    const uintptr_t outEnd = rzipRegionEnd(out);
    u32 dstCap;
    if (outEnd) {
        dstCap = rzipSpan(out, outEnd);
    } else if (out <= in) {
        // In place in an area of unknown size: the decoder keeps the output
        // behind the unread input, so the input's bound holds for both.
        const u64 span = (u64)(in - out) + srcLen;
        dstCap = span > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)span;
    } else {
        dstCap = rzipUnsized(out);
    }
    return decompressdataBounded(src, srcLen, dst, dstCap);
}

const u8 *rzipGetSomething(void) { return sRzipStreamEnd; }
