// Texture decoding: each own-coding method on an 8,192-texel RGBA16 level
// (the largest a level may be), against zlib inflating as many bytes; and
// the pack path: a 1,024 x 1,024 picture read, resampled and encoded into a
// 64 x 64 RGBA16 texture with its levels.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include <zlib.h>

#include "game/model/image_internal.h"
#include "port_texpack.h"
#include "testcart_textures.h"

namespace bench_texdecode {

namespace {

// The level is encoded once, outside the loop, so only decoding is timed. The fixed seed gives the
// same texels on each run, and range(0) picks the method number, 0 to 9.
void BM_DecodeMethod(benchmark::State &state) {
    TcTexKind s;
    s.format = TEXFORMAT_RGBA16;
    s.method = (int)state.range(0);
    s.width = 128;
    s.height = 64;
    s.seed = 7;
    s.predictor = 3;
    s.colours = 40;
    std::vector<uint8_t> want;
    const std::vector<uint8_t> rec = tcTexEncode(s, &want);
    std::vector<uint8_t> out(want.size());
    tex t;
    for (auto _ : state) {
        // Cleared on each pass so that nothing the last decode left in t reaches the next one. The
        // clearing is inside the timed region.
        memset(&t, 0, sizeof t);
        // Decoding starts at the record's second byte. The returned count must equal the plain
        // size, 128 * 64 * 2 = 16,384, or the run is marked as failed.
        const s32 n = texInflateNonZlib(rec.data() + 1, rec.data() + rec.size(), out.data(), (u32)out.size(), 0, 1, &t);
        if (n != (s32)want.size()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)want.size());
    state.counters["record_bytes"] = (double)rec.size();
}
BENCHMARK(BM_DecodeMethod)->DenseRange(0, 9);

// zlib inflating the same 16,384 bytes (an RGBA16 level of 8,192 texels).
void BM_ZlibInflateSameBytes(benchmark::State &state) {
    TcTexKind s;
    s.format = TEXFORMAT_RGBA16;
    s.width = 128;
    s.height = 64;
    s.seed = 7;
    std::vector<uint8_t> plain;
    // The encoded record is dropped here; only the plain texels it was made from are wanted, as
    // input for deflate.
    tcTexEncode(s, &plain);
    std::vector<uint8_t> packed(compressBound((uLong)plain.size()));
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Negative window bits select raw deflate, with no zlib header or Adler-32 trailer, so the
    // inflating side must pass -15 as well.
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    zs.next_in = plain.data();
    zs.avail_in = (uInt)plain.size();
    zs.next_out = packed.data();
    zs.avail_out = (uInt)packed.size();
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    std::vector<uint8_t> out(plain.size());
    for (auto _ : state) {
        // A new stream per pass puts inflate's set-up and tear-down into the measured time.
        z_stream in;
        memset(&in, 0, sizeof in);
        inflateInit2(&in, -15);
        in.next_in = packed.data();
        in.avail_in = (uInt)packed.size();
        in.next_out = out.data();
        in.avail_out = (uInt)out.size();
        inflate(&in, Z_FINISH);
        inflateEnd(&in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)plain.size());
}
BENCHMARK(BM_ZlibInflateSameBytes);

void BM_PackPicture1024To64WithLevels(benchmark::State &state) {
    const int W = 1024, H = 1024;
    // 1,024 * 3 = 3,072 is a multiple of 4, so the rows need none of the padding a BMP otherwise
    // requires.
    const uint32_t row = W * 3;
    std::vector<uint8_t> file(54 + (size_t)row * H);
    file[0] = 'B', file[1] = 'M';
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
    // Pixels begin after the 14-byte file header and the 40-byte info header. Fields left at zero
    // include the compression type, which means uncompressed.
    put32(10, 54);
    put32(14, 40);
    put32(18, W);
    put32(22, H);
    file[26] = 1;
    file[28] = 24;
    for (size_t i = 54; i < file.size(); i++) file[i] = (uint8_t)(i * 7 >> 3);
    tex t;
    memset(&t, 0, sizeof t);
    t.texturenum = 300;
    t.width = 64, t.height = 64, t.maxlod = 7;
    t.gbiformat = G_IM_FMT_RGBA, t.depth = G_IM_SIZ_16b;
    u32 bytes = 0;
    // Sides 64, 32, 16, 8, 4, 2 and 1 make seven levels, in step with maxlod = 7.
    for (int s = 64; s >= 1; s /= 2) bytes += (u32)texRowStride(G_IM_FMT_RGBA, G_IM_SIZ_16b, s) * (u32)s;
    std::vector<uint8_t> data(bytes);
    // The encoder logs each picture: keep the log out of the figures.
    const int saved = dup(2);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    for (auto _ : state) {
        s32 w, h;
        u8 *rgba = nullptr;
        if (!texReadBmpMemory("bench.bmp", file.data(), (long)file.size(), 0, &w, &h, &rgba)) {
            state.SkipWithError("read failed");
            // SkipWithError doesn't leave the loop by itself. The break keeps a null picture from
            // the encoder and still reaches the lines that restore stderr.
            break;
        }
        if (!texRomEncode(&t, data.data(), (s32)bytes, rgba, w, h)) state.SkipWithError("encode failed");
        free(rgba);
    }
    dup2(saved, 2);
    close(saved);
    close(devnull);
}
BENCHMARK(BM_PackPicture1024To64WithLevels)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_texdecode
