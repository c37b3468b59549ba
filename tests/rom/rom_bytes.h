// Byte helpers for tests that write the cartridge's big-endian formats and
// read back what the converters made of them.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

typedef std::vector<uint8_t> Bytes;

inline void be16put(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

inline void be32put(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

inline uint32_t native32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint16_t native16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
