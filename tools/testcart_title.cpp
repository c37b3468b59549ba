// The title screens' parts of the test cartridge (see testcart_title.h).
#include "testcart_title.h"

void tcBuildBackdrop(uint8_t *out, uint32_t size) {
    if (size < TC_BACKDROP_PACKED_BYTES) return;
    out[0] = TC_BACKDROP_W >> 8;
    out[1] = TC_BACKDROP_W & 0xFF;
    out[2] = TC_BACKDROP_H >> 8;
    out[3] = TC_BACKDROP_H & 0xFF;
    uint8_t *p = out + 10;
    for (int i = 0; i < TC_BACKDROP_H; i++) {
        // 440 texels: a run of 255 and one of 185.
        *p++ = 255;
        *p++ = TC_BACKDROP_ROW_VALUE(i);
        *p++ = TC_BACKDROP_W - 255;
        *p++ = TC_BACKDROP_ROW_VALUE(i);
    }
}
