// BMP files for the texture-pack tests: a writer of the headers and pixels
// the pack reader accepts, built field by field so a test can damage any one.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace bmpfile {

inline void put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
inline void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

// A BMP of w x h (h < 0: top-down) with pixels from px(x, y) (y counted from
// the top), as RGBA.
template <typename Px>
inline std::vector<uint8_t> bmp(int32_t w, int32_t h, int bpp, Px px, uint32_t compression = 0) {
    const int32_t absH = h < 0 ? -h : h;
    const uint32_t hdr = compression == 3 ? 56 : 40;
    const uint32_t offset = 14 + hdr;
    const uint32_t row = ((uint32_t)(bpp / 8) * (uint32_t)(w < 0 ? 1 : w) + 3) & ~3u;
    std::vector<uint8_t> b(offset + row * (uint32_t)absH, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, (uint32_t)b.size());
    put32(b, 10, offset);
    put32(b, 14, hdr);
    put32(b, 18, (uint32_t)w);
    put32(b, 22, (uint32_t)h);
    put16(b, 26, 1);
    put16(b, 28, (uint32_t)bpp);
    put32(b, 30, compression);
    if (compression == 3) {
        put32(b, 54, 0x00FF0000);
        put32(b, 58, 0x0000FF00);
        put32(b, 62, 0x000000FF);
        put32(b, 66, 0xFF000000);
    }
    for (int32_t y = 0; y < absH && w > 0; y++) {
        const int32_t fileRow = h > 0 ? absH - 1 - y : y;
        for (int32_t x = 0; x < w; x++) {
            const uint32_t c = px(x, y);
            uint8_t *p = &b[offset + (uint32_t)fileRow * row + (uint32_t)x * (uint32_t)(bpp / 8)];
            // Blue, green, red, alpha, as many as the pixel holds.
            const uint8_t bgra[4] = {(uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24), (uint8_t)c};
            memcpy(p, bgra, (size_t)(bpp / 8));
        }
    }
    return b;
}

} // namespace bmpfile
