// A small ZIP writer for the update client's tests, written from the format
// and independent of the reader under test (zlib's own crc32 and deflate).
// Knobs spoil one field of an entry or of the end record.
#pragma once

#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    uint32_t unixMode = 0;  // stored in the external attributes' top half
    // Knobs.
    int crcDelta = 0;       // added to the stated CRC
    int sizeDelta = 0;      // added to the stated size
    int csizeDelta = 0;     // added to the stated compressed size
    int64_t localOffset = -1; // replaces the local header offset
    uint16_t flags = 0;
    int method = -1;        // replaces the stated method
};

struct ZipOptions {
    std::string comment;
    int countDelta = 0;      // added to the end record's entry count
    int64_t dirOffset = -1;  // replaces the central directory offset
};

inline void zipPut16(std::string &s, uint32_t v) {
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}
inline void zipPut32(std::string &s, uint32_t v) {
    zipPut16(s, v & 0xFFFF);
    zipPut16(s, v >> 16);
}

inline std::string zipDeflateRaw(const std::string &in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, in.size()) + 16, '\0');
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = (Bytef *)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string zipBuild(const std::vector<ZipEntry> &entries, const ZipOptions &o = {}) {
    std::string out, dir;
    for (const ZipEntry &e : entries) {
        std::string body = e.deflate ? zipDeflateRaw(e.data) : e.data;
        uint32_t crc = (uint32_t)crc32(0, (const Bytef *)e.data.data(), (uInt)e.data.size()) + (uint32_t)e.crcDelta;
        uint16_t method = e.method >= 0 ? (uint16_t)e.method : (e.deflate ? 8 : 0);
        uint32_t offset = (uint32_t)out.size();
        zipPut32(out, 0x04034B50);
        zipPut16(out, 20);
        zipPut16(out, e.flags);
        zipPut16(out, method);
        zipPut32(out, 0);
        zipPut32(out, crc);
        zipPut32(out, (uint32_t)body.size() + e.csizeDelta);
        zipPut32(out, (uint32_t)e.data.size() + e.sizeDelta);
        zipPut16(out, (uint32_t)e.name.size());
        zipPut16(out, 0);
        out += e.name;
        out += body;
        zipPut32(dir, 0x02014B50);
        zipPut16(dir, 0x0314); // made by Unix
        zipPut16(dir, 20);
        zipPut16(dir, e.flags);
        zipPut16(dir, method);
        zipPut32(dir, 0);
        zipPut32(dir, crc);
        zipPut32(dir, (uint32_t)body.size() + e.csizeDelta);
        zipPut32(dir, (uint32_t)e.data.size() + e.sizeDelta);
        zipPut16(dir, (uint32_t)e.name.size());
        zipPut16(dir, 0);
        zipPut16(dir, 0);
        zipPut16(dir, 0);
        zipPut16(dir, 0);
        zipPut32(dir, e.unixMode << 16);
        zipPut32(dir, e.localOffset >= 0 ? (uint32_t)e.localOffset : offset);
        dir += e.name;
    }
    uint32_t dirAt = (uint32_t)out.size();
    out += dir;
    zipPut32(out, 0x06054B50);
    zipPut16(out, 0);
    zipPut16(out, 0);
    uint16_t count = (uint16_t)(entries.size() + o.countDelta);
    zipPut16(out, count);
    zipPut16(out, count);
    zipPut32(out, (uint32_t)dir.size());
    zipPut32(out, o.dirOffset >= 0 ? (uint32_t)o.dirOffset : dirAt);
    zipPut16(out, (uint32_t)o.comment.size());
    out += o.comment;
    return out;
}
