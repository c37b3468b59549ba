// Helpers for tests that write the cartridge's big-endian formats and read
// back what the loaders and converters made of them.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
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

// A whole file, or nothing when it cannot be read.
inline Bytes readFileBytes(const char *path) {
    Bytes b;
    FILE *f = fopen(path, "rb");
    if (!f) return b;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

// printf into a string (expected log lines).
inline std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char *f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// The bytes [from, to) of got equal those of want.
inline ::testing::AssertionResult sameRange(const Bytes &got, const Bytes &want, uint32_t from, uint32_t to) {
    if (got.size() < to || want.size() < to) return ::testing::AssertionFailure() << "range past the data";
    for (uint32_t i = from; i < to; i++) {
        if (got[i] != want[i]) {
            return ::testing::AssertionFailure()
                   << "byte 0x" << std::hex << i << " is 0x" << (int)got[i] << ", expected 0x" << (int)want[i];
        }
    }
    return ::testing::AssertionSuccess();
}
