// The whole-image passes of a candidate's check over the largest image a
// loader takes (64 MiB): the CRC-32, byte-order normalisation and the boot
// checksum; and the read of a stock-size image into its high block, beside
// the former way (read into the heap, then copied up there).
#include <benchmark/benchmark.h>

#include "bench_paired.h"
#include "port_mem.h"
#include "romdata.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <zlib.h>

namespace bench_romcheck {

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

void BM_RomdataCrc32(benchmark::State &state) {
    const std::vector<uint8_t> &img = image();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, img.data(), (uInt)img.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)img.size());
}
BENCHMARK(BM_RomdataCrc32)->Unit(benchmark::kMillisecond);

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

// A stock-size image file, already unlinked so that nothing is left behind;
// reads come from the page cache.
FILE *stockImageFile(void) {
    static FILE *f = [] {
        FILE *t = tmpfile();
        if (t) fwrite(image().data(), 1, ROM_MIN_SIZE, t);
        return t;
    }();
    return f;
}

void BM_RomdataImageReadVsReadThenCopy(benchmark::State &state) {
    FILE *f = stockImageFile();
    if (!f) {
        state.SkipWithError("no temporary file");
        return;
    }
    const uint32_t size = ROM_MIN_SIZE;
    benchpair::run(
        state, "direct",
        [&] {
            rewind(f);
            int high = 0;
            uint8_t *p = romdataImageRead(f, size, &high);
            if (!p) state.SkipWithError("read failed");
            romdataImageFree(p, size, high);
        },
        "copied",
        [&] {
            rewind(f);
            uint8_t *heap = (uint8_t *)malloc(size);
            uint8_t *high = (uint8_t *)portAllocHighDedicated(size);
            if (!heap || !high || fread(heap, 1, size, f) != size) state.SkipWithError("read failed");
            else memcpy(high, heap, size);
            free(heap);
            portFreeHighDedicated(high, size);
        });
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * (int64_t)size);
}
BENCHMARK(BM_RomdataImageReadVsReadThenCopy)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_romcheck
