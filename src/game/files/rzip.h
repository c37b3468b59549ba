// The game's "1172" streams: two bytes 0x11 0x72, then raw DEFLATE data.
#pragma once

#include "console/os.h"

// Inflates the stream at src into dst; returns the bytes written (0 when the
// stream could not be inflated, with a log line). huffman_table is not used.
// Without sizes the bounds come from where the bytes lie: the input ends with
// the ROM image, the code data or the memory bank it lies in; the output ends
// with the memory bank it lies in and, when it lies before the input in one
// buffer, before the first unread input byte. Callers that know their
// buffer's size use decompressdataBounded.
u32 decompressdata(const u8 *src, u8 *dst, void *huffman_table);
// The same with explicit bounds: reads below src + srcLen, writes below
// dst + dstCap.
u32 decompressdataBounded(const u8 *src, u32 srcLen, u8 *dst, u32 dstCap);
// The first input byte after the stream the last call inflated.
const u8 *rzipGetSomething(void);
