// The cartridge's "1172" compressed streams: the two bytes 0x11 0x72, then
// raw DEFLATE data with no wrapper; the inflated size is stored nowhere.
// Every call is bounded on both sides: it reads no byte at or past
// src + srcLen and writes no byte at or past dst + dstCap. When the output
// lies before the input in one buffer (inflating in place towards the start
// of an area while the stream sits at its end), the output also never
// overwrites input that has not been read yet.
// One stream at a time, on the game thread: the decoder's state is reused.
#pragma once

#include <stdint.h>

#define ROMINFLATE_MAGIC0 0x11
#define ROMINFLATE_MAGIC1 0x72
#define ROMINFLATE_HEADER_BYTES 2u

enum RomInflateResult {
    ROMINFLATE_OK = 0,
    ROMINFLATE_NOT1172 = 1,   // the first two bytes are not 0x11 0x72
    ROMINFLATE_TRUNCATED = 2, // the input ended before the stream's final block
    ROMINFLATE_OVERFLOW = 3,  // the output would not fit in the buffer
    ROMINFLATE_CORRUPT = 4,   // not valid DEFLATE data
    ROMINFLATE_OVERTAKE = 5,  // in place: the output would overwrite unread input
    ROMINFLATE_NOMEM = 6,     // the decoder could not get its work area
};

typedef struct RomInflateStatus {
    int result;       // RomInflateResult
    uint32_t written; // bytes written to dst (also on failure: what was produced)
    uint32_t consumed; // bytes of src used, up to and including the byte that
                       // holds the stream's last bit (header included for 1172)
} RomInflateStatus;

// A "1172" stream: checks the two header bytes, then inflates what follows.
RomInflateStatus romInflate1172(const uint8_t *src, uint32_t srcLen, uint8_t *dst, uint32_t dstCap);
// Raw DEFLATE data with no header.
RomInflateStatus romInflateRaw(const uint8_t *src, uint32_t srcLen, uint8_t *dst, uint32_t dstCap);
// A short word for log lines: "ok", "not a 1172 stream", "truncated", ...
const char *romInflateResultText(int result);
