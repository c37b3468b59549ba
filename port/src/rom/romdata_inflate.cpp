// Bounded inflation of the cartridge's "1172" streams through zlib's raw
// inflate. The bounds matter because the first stream inflated, the code
// data, comes from a candidate image that has not been identified yet.
#include "romdata_inflate.h"

#include <string.h>
#include <zlib.h>

// One decoder, reset per stream: its state and window are kept between
// streams instead of being set up for every file.
static z_stream sInflate;
static int sInflateReady;

static int romInflateBegin(void) {
    if (sInflateReady) return inflateReset(&sInflate) == Z_OK;
    memset(&sInflate, 0, sizeof sInflate);
    if (inflateInit2(&sInflate, -MAX_WBITS) != Z_OK) return 0;
    sInflateReady = 1;
    return 1;
}

RomInflateStatus romInflateRaw(const uint8_t *src, uint32_t srcLen, uint8_t *dst, uint32_t dstCap) {
    RomInflateStatus st = {ROMINFLATE_OK, 0, 0};
    if (!romInflateBegin()) {
        st.result = ROMINFLATE_NOMEM;
        return st;
    }
    const uintptr_t inBegin = (uintptr_t)src, inEnd = inBegin + srcLen;
    const uintptr_t outBegin = (uintptr_t)dst, outEnd = outBegin + dstCap;
    // Output and input share bytes: the output may only grow up to the next
    // unread input byte. Bytes zlib has taken into its bit buffer are read.
    const bool overlap = outBegin < inEnd && inBegin < outEnd;

    sInflate.next_in = (Bytef *)src;
    sInflate.avail_in = srcLen;
    sInflate.next_out = dst;
    for (;;) {
        const uintptr_t out = (uintptr_t)sInflate.next_out, in = (uintptr_t)sInflate.next_in;
        uintptr_t limit = outEnd;
        bool limitedByInput = false;
        if (overlap && in < inEnd) {
            if (out >= in) {
                // Writing here would land on input not read yet.
                st.result = ROMINFLATE_OVERTAKE;
                break;
            }
            if (in < limit) {
                limit = in;
                limitedByInput = true;
            }
        }
        sInflate.avail_out = (uInt)(limit - out);
        int rc = inflate(&sInflate, Z_FINISH);
        const bool progressed = (uintptr_t)sInflate.next_out != out || (uintptr_t)sInflate.next_in != in;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) {
            st.result = ROMINFLATE_NOMEM;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            st.result = ROMINFLATE_CORRUPT;
            break;
        }
        if (sInflate.avail_out == 0) {
            if (!limitedByInput) {
                st.result = ROMINFLATE_OVERFLOW;
                break;
            }
            if (!progressed) {
                st.result = ROMINFLATE_OVERTAKE;
                break;
            }
            continue;
        }
        if (sInflate.avail_in == 0) {
            st.result = ROMINFLATE_TRUNCATED;
            break;
        }
        if (!progressed) {
            st.result = ROMINFLATE_CORRUPT;
            break;
        }
    }
    st.written = (uint32_t)((uintptr_t)sInflate.next_out - outBegin);
    st.consumed = (uint32_t)((uintptr_t)sInflate.next_in - inBegin);
    return st;
}

RomInflateStatus romInflate1172(const uint8_t *src, uint32_t srcLen, uint8_t *dst, uint32_t dstCap) {
    if (srcLen < ROMINFLATE_HEADER_BYTES || src[0] != ROMINFLATE_MAGIC0 || src[1] != ROMINFLATE_MAGIC1) {
        RomInflateStatus st = {ROMINFLATE_NOT1172, 0, 0};
        return st;
    }
    RomInflateStatus st = romInflateRaw(src + ROMINFLATE_HEADER_BYTES, srcLen - ROMINFLATE_HEADER_BYTES, dst, dstCap);
    st.consumed += ROMINFLATE_HEADER_BYTES;
    return st;
}

const char *romInflateResultText(int result) {
    switch (result) {
    case ROMINFLATE_OK: return "ok";
    case ROMINFLATE_NOT1172: return "not a 1172 stream";
    case ROMINFLATE_TRUNCATED: return "truncated";
    case ROMINFLATE_OVERFLOW: return "larger than its buffer";
    case ROMINFLATE_CORRUPT: return "corrupt";
    case ROMINFLATE_OVERTAKE: return "overtakes its own input";
    case ROMINFLATE_NOMEM: return "out of memory";
    }
    return "unknown";
}
