// Byte helpers shared by the level and model converters. Files arrive in the
// console's big-endian order; everything is read and written through memcpy
// because records need not be aligned inside a file.
#pragma once

#include <stdint.h>
#include <string.h>

static inline uint32_t rfBe32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static inline uint32_t rfBe16(const uint8_t *p) { return (uint32_t)p[0] << 8 | p[1]; }

static inline uint32_t rfNative32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

static inline void rfPutNative32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }

static inline void rfPutNative16(uint8_t *p, uint32_t v) {
    uint16_t h = (uint16_t)v;
    memcpy(p, &h, 2);
}

// A 32-bit swap: the big-endian word at p becomes a native word.
static inline void rfSwap32(uint8_t *p) { rfPutNative32(p, rfBe32(p)); }

// A 16-bit swap: the big-endian half-word at p becomes a native half-word.
static inline void rfSwap16(uint8_t *p) { rfPutNative16(p, rfBe16(p)); }

// n consecutive 32-bit swaps from p.
static inline void rfSwapWords(uint8_t *p, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) rfSwap32(p + i * 4);
}

// An offset inside a file as the address the game holds (a 32-bit process).
static inline uint32_t rfAddress(const uint8_t *base, uint32_t off) {
    return (uint32_t)(uintptr_t)(base + off);
}

// len bytes at off lie inside a file of size bytes (no overflow on huge
// offsets read from a corrupt file).
static inline bool rfFits(uint32_t size, uint32_t off, uint32_t len) {
    return off <= size && len <= size - off;
}
