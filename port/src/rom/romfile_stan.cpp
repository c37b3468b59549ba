// The stan converter: the floor's collision tiles of a stage, rewritten in
// place from the console's big-endian layout on every load of the file. The
// room table becomes addresses; each tile's packed fields are rearranged so
// that the game's bit fields read them on this platform.
#include "romfile_convert.h"

#include "port_console.h"
#include "romfile_convert_internal.h"

void nibbleReverse(uint8_t *p) {
    uint32_t v = rfBe16(p);
    uint32_t r = (v & 0xF) << 12 | (v >> 4 & 0xF) << 8 | (v >> 8 & 0xF) << 4 | (v >> 12 & 0xF);
    rfPutNative16(p, r);
}

// Bytes a tile occupies: small tiles keep room for three points.
static uint32_t stanTileBytes(uint32_t points) {
    return points <= 3 ? STAN_SMALL_TILE_BYTES : STAN_TILE_HEADER_BYTES + STAN_POINT_BYTES * points;
}

int romfileStanConvert(uint8_t *data, uint32_t size, const char *name, const uint8_t *compiled) {
    (void)compiled; // never present in this system: there is nothing to compare with
    if (!name) name = "?";
    if (!data || size < STAN_MIN_BYTES) {
        portConLogf("qv: romdata: stan %s: %u bytes is no stan file\n", name, data ? size : 0);
        return 0;
    }
    // The room table: non-zero tile offsets from offset 8 up to a zero word.
    uint32_t rooms = 0;
    uint32_t p = 8;
    int ended = 0;
    for (; rfFits(size, p, 4); p += 4) {
        if (rfBe32(data + p) == 0) {
            ended = 1;
            p += 4;
            break;
        }
        rooms++;
    }
    uint32_t first = rfBe32(data + 4);
    if (!ended || first != p || first >= size) {
        portConLogf("qv: romdata: stan %s: first tile at 0x%X but the room table ends at 0x%X (%u rooms) - not a stan?\n",
                    name, first, p, rooms);
        return 0;
    }
    rfPutNative32(data, 0);
    rfPutNative32(data + 4, rfAddress(data, first));
    for (uint32_t r = 0; r < rooms; r++) {
        uint8_t *e = data + 8 + r * 4;
        uint32_t off = rfBe32(e);
        if (off < first || off >= size) {
            portConLogf("qv: romdata: stan %s: room %u tile offset 0x%X outside the tiles (0x%X..0x%X)\n", name, r, off,
                        first, size);
            return 0;
        }
        rfPutNative32(e, rfAddress(data, off));
    }
    // The tiles, up to a zero header word or the end of the file.
    uint32_t tiles = 0;
    p = first;
    while (rfFits(size, p, STAN_TILE_HEADER_BYTES)) {
        uint8_t *t = data + p;
        uint32_t head = rfBe32(t);
        if (head == 0) break;
        uint32_t points = t[6] >> 4;
        uint32_t bytes = stanTileBytes(points);
        if (points > STAN_MAX_POINTS || !rfFits(size, p, bytes)) {
            portConLogf("qv: romdata: stan %s: tile %u at 0x%X has %u points (size %u) - walk stopped\n", name, tiles, p,
                        points, bytes);
            return 0;
        }
        // id sits in bits 31-8 and room in bits 7-0: rotated so that room
        // lands in the top byte and id in the low 24 bits.
        rfPutNative32(t, head >> 8 | head << 24);
        nibbleReverse(t + 4); // mid
        nibbleReverse(t + 6); // tail
        for (uint32_t i = 0; i < points; i++) {
            uint8_t *pt = t + STAN_TILE_HEADER_BYTES + i * STAN_POINT_BYTES;
            for (uint32_t h = 0; h < 4; h++) rfSwap16(pt + h * 2);
        }
        tiles++;
        p += bytes;
    }
    portConLogf("qv: romdata: stan  %-18s converted (%u tiles, %u rooms, %u bytes)\n", name, tiles, rooms, p);
    return 1;
}
