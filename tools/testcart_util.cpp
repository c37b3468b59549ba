// Byte helpers, "1172" streams, text banks, and the checksums the cartridge
// carries: the image's CRC-32 (forged to the stock digest) and the boot
// checksum in the header.
#include "testcart.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

void tcPut16(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

void tcPut32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

uint32_t tcGet32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void tcAppend16(TcBytes &b, uint32_t v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

void tcAppend32(TcBytes &b, uint32_t v) {
    tcAppend16(b, v >> 16);
    tcAppend16(b, v);
}

void tcAlign(TcBytes &b, size_t to) {
    while (b.size() % to) b.push_back(0);
}

TcBytes tcCompress1172(const uint8_t *data, size_t size) {
    TcBytes out = {0x11, 0x72};
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Raw DEFLATE (negative window bits): the stream carries no zlib wrapper.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        fprintf(stderr, "qv_testcart: deflateInit2 failed\n");
        exit(1);
    }
    out.resize(2 + deflateBound(&zs, (uLong)size));
    zs.next_in = const_cast<Bytef *>(data);
    zs.avail_in = (uInt)size;
    zs.next_out = out.data() + 2;
    zs.avail_out = (uInt)(out.size() - 2);
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
        fprintf(stderr, "qv_testcart: deflate failed\n");
        exit(1);
    }
    out.resize(2 + zs.total_out);
    deflateEnd(&zs);
    return out;
}

TcBytes tcTextBank(const std::vector<const char *> &slots) {
    TcBytes bank(slots.size() * 4, 0);
    for (size_t i = 0; i < slots.size(); i++) {
        if (!slots[i]) continue;
        tcPut32(&bank[i * 4], (uint32_t)bank.size());
        bank.insert(bank.end(), slots[i], slots[i] + strlen(slots[i]) + 1);
    }
    tcAlign(bank, 4);
    return bank;
}

// ---- CRC-32 (IEEE, reflected polynomial 0xEDB88320) ----

static uint32_t sCrcTable[256];
static uint8_t sCrcTopIndex[256]; // table index whose entry has this top byte

static void tcCrcInit(void) {
    if (sCrcTable[1]) return;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        sCrcTable[i] = c;
    }
    // Every entry's top byte is distinct, which is what makes a step reversible.
    for (uint32_t i = 0; i < 256; i++) sCrcTopIndex[sCrcTable[i] >> 24] = (uint8_t)i;
}

static uint32_t tcCrcStep(uint32_t reg, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) reg = (reg >> 8) ^ sCrcTable[(reg ^ p[i]) & 0xFF];
    return reg;
}

// The register before a step, given the register after it and the byte fed.
static uint32_t tcCrcUnstep(uint32_t after, uint8_t byte) {
    uint32_t idx = sCrcTopIndex[after >> 24];
    return ((after ^ sCrcTable[idx]) << 8) | (idx ^ byte);
}

uint32_t tcCrc32(const uint8_t *p, size_t n) {
    tcCrcInit();
    return ~tcCrcStep(0xFFFFFFFFu, p, n);
}

void tcForgeCrc32(TcBytes &image, size_t ofs, uint32_t want) {
    tcCrcInit();
    if (ofs + 4 > image.size()) {
        fprintf(stderr, "qv_testcart: forge offset 0x%zX outside the %zu-byte image\n", ofs, image.size());
        exit(1);
    }
    uint32_t before = tcCrcStep(0xFFFFFFFFu, image.data(), ofs);
    // Walk back from the wanted final register over the bytes that follow.
    uint32_t after = ~want;
    for (size_t i = image.size(); i > ofs + 4; i--) after = tcCrcUnstep(after, image[i - 1]);
    // Feeding four bytes B from register r equals feeding four zero bytes from
    // r ^ B: find the register that zeros carry to `after`, then B.
    uint32_t r = after;
    for (int k = 0; k < 4; k++) r = tcCrcUnstep(r, 0);
    uint32_t b = r ^ before;
    for (int k = 0; k < 4; k++) image[ofs + k] = (uint8_t)(b >> (8 * k));
}

// ---- boot checksum ----

static uint32_t tcRol(uint32_t v, uint32_t n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}

void tcBootChecksum(const uint8_t *image, uint32_t *crc1, uint32_t *crc2) {
    uint32_t t1, t2, t3, t4, t5, t6;
    t1 = t2 = t3 = t4 = t5 = t6 = TC_BOOT_SEED;
    for (uint32_t i = TC_BOOT_SUM_START; i < TC_BOOT_SUM_START + TC_BOOT_SUM_LEN; i += 4) {
        uint32_t d = tcGet32(image + i);
        if (t6 + d < t6) t4++;
        t6 += d;
        t3 ^= d;
        uint32_t r = tcRol(d, d & 0x1F);
        t5 += r;
        if (t2 > d) t2 ^= r;
        else t2 ^= t6 ^ d;
        t1 += t5 ^ d;
    }
    *crc1 = t6 ^ t4 ^ t3;
    *crc2 = t5 ^ t2 ^ t1;
}
