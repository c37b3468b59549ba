// The update client's unpacking: a generated 32 MiB, 200-file archive staged
// into tmpfs, against a loop that only inflates and checks each CRC (the
// difference is the name checks and the file writes).
#include "update/update.h"
#include "../tests/update/zip_writer.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bench_update {

namespace {

// Built on the first call and then shared. Both benchmarks call it before their loops, so the
// building is never timed.
const std::string &archive() {
    static std::string zip = [] {
        std::vector<ZipEntry> es;
        uint32_t x = 12345;
        for (int i = 0; i < 200; i++) {
            ZipEntry e;
            e.name = i == 0 ? "QVMP" : "data" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".bin";
            // Integer division gives 167,772 bytes per file.
            e.data.resize(32 * 1024 * 1024 / 200);
            // Half compressible: runs of one byte between random bytes.
            for (size_t k = 0; k < e.data.size(); k++) {
                // The generator steps on every byte, inside the runs too, and isn't reseeded
                // between files, so their contents differ. Bytes 0 to 63 are random, 64 to 127 are
                // 'r', and so on.
                x = x * 1103515245u + 12345u;
                e.data[k] = (k & 64) ? 'r' : (char)(x >> 24);
            }
            e.deflate = true;
            es.push_back(e);
        }
        return zipBuild(es);
    }();
    return zip;
}

// The process id in the name keeps runs going on at the same time out of each other's directory.
std::string stageDir() {
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(base) + "/qv_bench_update_" + std::to_string(getpid());
}

void BM_UnpackToStage(benchmark::State &state) {
    const std::string &zip = archive();
    std::string stage = stageDir();
    for (auto _ : state) {
        char err[UPD_ERR];
        int64_t files = 0;
        if (!updUnpack((const unsigned char *)zip.data(), zip.size(), stage.c_str(), &files, err))
            state.SkipWithError(err);
        // Removal is untimed, and it lets each pass unpack without the previous pass's files in
        // place.
        state.PauseTiming();
        removeTree(stage.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 32 * 1024 * 1024);
}

void BM_InflateAndCrcOnly(benchmark::State &state) {
    const std::string &zip = archive();
    std::vector<unsigned char> out(32 * 1024 * 1024 / 200);
    for (auto _ : state) {
        // Walk the local headers in order: each is followed by its data.
        size_t at = 0;
        uint32_t sum = 0;
        // The walk ends at the central directory, whose records start with a different signature.
        while (at + 30 <= zip.size() && memcmp(zip.data() + at, "PK\3\4", 4) == 0) {
            const unsigned char *h = (const unsigned char *)zip.data() + at;
            // Sizes are little-endian. The top byte is widened to unsigned first, since shifting a
            // value of 128 or more by 24 would overflow int.
            uint32_t csize = h[18] | h[19] << 8 | h[20] << 16 | (uint32_t)h[21] << 24;
            // Name and extra field vary in length and sit between the 30 fixed bytes and the data:
            // "QVMP" with no extra field puts the data 34 bytes in.
            size_t data = at + 30 + (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
            z_stream z{};
            inflateInit2(&z, -15);
            z.next_in = (Bytef *)zip.data() + data;
            z.avail_in = csize;
            z.next_out = out.data();
            z.avail_out = (uInt)out.size();
            inflate(&z, Z_FINISH);
            // Folding the CRCs into one value that is used after the walk keeps the compiler from
            // discarding the work.
            sum ^= updCrc32(out.data(), z.total_out);
            inflateEnd(&z);
            at = data + csize;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 32 * 1024 * 1024);
}

} // namespace

BENCHMARK(BM_UnpackToStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateAndCrcOnly)->Unit(benchmark::kMillisecond);

} // namespace bench_update
