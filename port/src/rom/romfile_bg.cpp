// The bg converter: a stage's rooms, visibility commands and portals. The
// level code uses a served bg file in place inside the ROM image, so each
// file is converted there exactly once per run, however often its stage is
// loaded; the room binaries after the tables stay as they are.
#include "romfile_convert.h"

#include "port_console.h"
#include "romfile_convert_internal.h"

#define BG_OFFSET_MASK 0xFFFFFFu

// Files already converted in this run, by address.
static const uint8_t *bg_converted[BG_CONVERTED_MAX];
static int bg_convertedCount;

void romfileBgForgetConverted(void) { bg_convertedCount = 0; }

static int bgWasConverted(const uint8_t *data) {
    for (int i = 0; i < bg_convertedCount; i++) {
        if (bg_converted[i] == data) return 1;
    }
    return 0;
}

int romfileBgConvert(uint8_t *data, uint32_t size, const char *name) {
    if (!data || size < BG_MIN_BYTES) return 0;
    if (bgWasConverted(data)) return 1;

    uint32_t rooms = rfBe32(data + 4) & BG_OFFSET_MASK;
    uint32_t portals = rfBe32(data + 8) & BG_OFFSET_MASK;
    uint32_t vis = rfBe32(data + 12) & BG_OFFSET_MASK;
    int roomsUsable = rooms <= vis && vis <= size;

    // The first room binary bounds the portals' point lists: the smallest
    // non-zero binary offset of any room.
    uint32_t firstBin = size;
    if (roomsUsable) {
        for (uint32_t r = rooms; rfFits(vis, r, BG_ROOM_BYTES); r += BG_ROOM_BYTES) {
            for (uint32_t w = 0; w < 3; w++) {
                uint32_t off = rfBe32(data + r + w * 4) & BG_OFFSET_MASK;
                if (off != 0 && off < firstBin) firstBin = off;
            }
        }
    }

    rfSwapWords(data, BG_HEADER_WORDS);

    uint32_t nrooms = 0;
    if (roomsUsable) {
        for (uint32_t w = rooms; rfFits(vis, w, 4); w += 4) rfSwap32(data + w);
        nrooms = (vis - rooms) / BG_ROOM_BYTES;
    }

    // Visibility commands: only their second word is a value to swap.
    uint32_t nvis = 0;
    if (rfFits(size, vis, BG_VIS_BYTES) && vis + BG_VIS_BYTES <= portals && portals <= size) {
        for (uint32_t v = vis; rfFits(portals, v, BG_VIS_BYTES); v += BG_VIS_BYTES) {
            rfSwap32(data + v + 4);
            nvis++;
        }
    }

    uint32_t nportals = 0;
    if (portals <= size) {
        uint32_t row = portals;
        int ended = 0;
        for (; rfFits(size, row, BG_PORTAL_ROW_BYTES); row += BG_PORTAL_ROW_BYTES) {
            if (rfBe32(data + row) == 0) {
                ended = 1;
                break;
            }
            rfSwap32(data + row);
        }
        // The portals' point lists follow the terminating row.
        if (ended) {
            uint32_t p = row + BG_PORTAL_ROW_BYTES;
            while (p < firstBin) {
                uint32_t n = data[p];
                if (n == 0) {
                    p += 4;
                    continue;
                }
                uint32_t bytes = 4 + 12 * n;
                if (n > BG_PORTAL_MAX_POINTS || !rfFits(firstBin, p, bytes)) break;
                rfSwapWords(data + p + 4, 3 * n);
                nportals++;
                p += bytes;
            }
        }
    }

    if (bg_convertedCount < BG_CONVERTED_MAX) bg_converted[bg_convertedCount++] = data;
    portConLogf("qv: romdata: bg %-20s converted (%u rooms, %u vis cmds, %u portals)\n", name ? name : "?", nrooms, nvis,
                nportals);
    return 1;
}
