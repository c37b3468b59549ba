// The image check's CRC-32 over the largest image a loader takes (64 MiB),
// beside zlib's crc32 on the same bytes; and the other whole-image passes of
// a candidate's check (byte-order normalisation, boot checksum).
#include <benchmark/benchmark.h>

#include "bench_paired.h"
#include "romdata.h"

#include <stdint.h>

#include <vector>

#include <zlib.h>

namespace {

const std::vector<uint8_t> &image() {
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(ROM_MAX_SIZE);
        uint32_t x = 0x12345678u;
        for (uint8_t &v : b) v = (uint8_t)((x = x * 1664525u + 1013904223u) >> 24);
        return b;
    }();
    return bytes;
}

// Our CRC-32 and zlib's, interleaved on the same bytes.
void BM_RomdataCrc32VsZlib(benchmark::State &state) {
    const std::vector<uint8_t> &img = image();
    benchpair::run(
        state, "ours", [&] { benchmark::DoNotOptimize(romdataCrc32(img.data(), (uint32_t)img.size())); }, "zlib",
        [&] { benchmark::DoNotOptimize(crc32(0, img.data(), (uInt)img.size())); });
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * (int64_t)img.size());
}
BENCHMARK(BM_RomdataCrc32VsZlib)->Unit(benchmark::kMillisecond);

void BM_RomdataNormaliseV64(benchmark::State &state) {
    std::vector<uint8_t> img = image();
    for (auto _ : state) {
        romdataNormalise(img.data(), (uint32_t)img.size(), ORDER_V64);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)img.size());
}
BENCHMARK(BM_RomdataNormaliseV64)->Unit(benchmark::kMillisecond);

void BM_RomdataBootChecksum(benchmark::State &state) {
    const std::vector<uint8_t> &img = image();
    uint32_t c1, c2;
    for (auto _ : state) {
        romdataBootChecksum(img.data(), &c1, &c2);
        benchmark::DoNotOptimize(c1);
        benchmark::DoNotOptimize(c2);
    }
}
BENCHMARK(BM_RomdataBootChecksum)->Unit(benchmark::kMillisecond);

} // namespace
