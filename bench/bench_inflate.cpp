// The code data's inflate through the bounded "1172" decoder, against zlib's
// own raw inflate on the same bytes. The code data is inflated for every
// candidate image at start-up, and every game file load goes the same way.
#include <benchmark/benchmark.h>

#include "bench_paired.h"
#include "romdata.h"
#include "romdata_inflate.h"

#include <string.h>
#include <zlib.h>

#include <vector>

namespace bench_inflate {

typedef std::vector<uint8_t> Bytes;

static void put32(Bytes &b, uint32_t v) {
    b.push_back((uint8_t)(v >> 24));
    b.push_back((uint8_t)(v >> 16));
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

// A stand-in for the console's data segment at the stock length: tables of
// big-endian rows (counters, addresses, offsets), file names, float records
// and stretches of zeros, in the proportions such a segment has.
static const Bytes &codeData(void) {
    static Bytes b;
    if (!b.empty()) return b;
    uint32_t seed = 1;
    while (b.size() < ROMDATA_CDATA_STOCK_SIZE) {
        const uint32_t kind = (uint32_t)(b.size() / 4096) % 4;
        if (kind == 0) {
            for (uint32_t i = 0; i < 300; i++) {
                put32(b, i);
                put32(b, ROMDATA_CDATA_VADDR + 0x1000 + i * 24);
                put32(b, 0x438760 + i * 0x2C0);
            }
        } else if (kind == 1) {
            for (uint32_t i = 0; i < 200; i++) {
                char name[24];
                snprintf(name, sizeof name, "Tbg_%c%c%c_all_p_stanZ", 'a' + i % 26, 'a' + i / 26 % 26, 'm');
                b.insert(b.end(), name, name + strlen(name) + 1);
            }
        } else if (kind == 2) {
            for (uint32_t i = 0; i < 1024; i++) {
                seed = seed * 1103515245u + 12345u;
                float f = (float)(seed >> 16) / 65536.0f * 100.0f;
                uint32_t v;
                memcpy(&v, &f, 4);
                put32(b, v & 0xFFFFF000u);
            }
        } else {
            b.insert(b.end(), 3000, 0);
        }
    }
    b.resize(ROMDATA_CDATA_STOCK_SIZE);
    return b;
}

static const Bytes &codeDataStream(void) {
    static Bytes s;
    if (!s.empty()) return s;
    const Bytes &plain = codeData();
    z_stream zs = {};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    s.resize(deflateBound(&zs, (uLong)plain.size()) + 2);
    s[0] = 0x11;
    s[1] = 0x72;
    zs.next_in = (Bytef *)plain.data();
    zs.avail_in = (uInt)plain.size();
    zs.next_out = s.data() + 2;
    zs.avail_out = (uInt)s.size() - 2;
    deflate(&zs, Z_FINISH);
    s.resize(2 + zs.total_out);
    deflateEnd(&zs);
    return s;
}

static void reportBytes(benchmark::State &state, int inflatesPerIteration) {
    state.SetBytesProcessed((int64_t)state.iterations() * inflatesPerIteration * (int64_t)codeData().size());
    state.counters["stream_bytes"] = (double)codeDataStream().size();
}

// One inflate of the code data through the decoder into out.
static void romArm(benchmark::State &state, Bytes &out) {
    const Bytes &s = codeDataStream();
    RomInflateStatus st = romInflate1172(s.data(), (uint32_t)s.size(), out.data(), (uint32_t)out.size());
    benchmark::DoNotOptimize(st);
    if (st.result != ROMINFLATE_OK || st.written != codeData().size()) state.SkipWithError("inflate failed");
}

// One inflate through zlib's raw inflate on the stream zs (initialised by the caller).
static void zlibArm(benchmark::State &state, z_stream &zs, Bytes &out) {
    const Bytes &s = codeDataStream();
    zs.next_in = (Bytef *)s.data() + 2;
    zs.avail_in = (uInt)s.size() - 2;
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
}

// Against zlib as a one-off caller uses it: a new stream for every inflate.
static void BM_CodeDataRomVsZlibInflate(benchmark::State &state) {
    Bytes outRom(ROM_CDATA_BUFSIZE), outZlib(ROM_CDATA_BUFSIZE);
    benchpair::run(
        state, "ours", [&] { romArm(state, outRom); }, "zlib",
        [&] {
            z_stream zs = {};
            inflateInit2(&zs, -MAX_WBITS);
            zlibArm(state, zs, outZlib);
            inflateEnd(&zs);
        });
    reportBytes(state, 2);
}
BENCHMARK(BM_CodeDataRomVsZlibInflate);

// Against zlib with its stream kept and reset, as the decoder keeps its own.
static void BM_CodeDataRomVsZlibInflateReset(benchmark::State &state) {
    Bytes outRom(ROM_CDATA_BUFSIZE), outZlib(ROM_CDATA_BUFSIZE);
    z_stream zs = {};
    inflateInit2(&zs, -MAX_WBITS);
    benchpair::run(
        state, "ours", [&] { romArm(state, outRom); }, "zlib",
        [&] {
            inflateReset(&zs);
            zlibArm(state, zs, outZlib);
        });
    inflateEnd(&zs);
    reportBytes(state, 2);
}
BENCHMARK(BM_CodeDataRomVsZlibInflateReset);

// The file loader's way: the stream at the end of the buffer, inflated
// towards its start with the output kept behind the unread input.
static void BM_CodeDataRomInflateInPlace(benchmark::State &state) {
    const Bytes &s = codeDataStream();
    const uint32_t room = (uint32_t)codeData().size() + (((uint32_t)s.size() + 7u) & ~7u);
    Bytes buf(room);
    uint8_t *at = buf.data() + room - s.size();
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(at, s.data(), s.size());
        state.ResumeTiming();
        RomInflateStatus st = romInflate1172(at, (uint32_t)s.size(), buf.data(), room);
        if (st.result != ROMINFLATE_OK) state.SkipWithError("inflate failed");
    }
    reportBytes(state, 1);
}
BENCHMARK(BM_CodeDataRomInflateInPlace);

} // namespace bench_inflate
