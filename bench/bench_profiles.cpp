// One autosave pass over four seats with active, unchanged profiles: each
// seat's profile text built and compared with the last one written, on every
// menu pass. The floor arm compares four 2 KB texts that are equal. 1% of a
// 60 Hz frame is 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "port_paths.h"
#include "port_profiles.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace bench_profiles {

namespace {

std::string benchFolder(void) {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/qvbenchprof.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("QV_NOINISAVE", "1", 1);
        portRootTestSet((dir + "/").c_str());
    }
    return dir;
}

void BM_AutosaveFourUnchanged(benchmark::State &state) {
    benchFolder();
    portProfileTestReset();
    const char *names[PROFILE_SEATS] = {"Ann", "Bo", "Cy", "Dee"};
    for (int s = 0; s < PROFILE_SEATS; s++) {
        std::string key = "player" + std::to_string(s + 1) + "_profile";
        portProfileIniKey(key.c_str(), names[s]);
    }
    portProfileAutoSave(0);  // the baselines
    for (auto _ : state) portProfileAutoSave(0);
    portProfileTestReset();
}
BENCHMARK(BM_AutosaveFourUnchanged);

void BM_CompareFourTextsFloor(benchmark::State &state) {
    static char a[PROFILE_SEATS][PROFILE_TEXT_BYTES], b[PROFILE_SEATS][PROFILE_TEXT_BYTES];
    memset(a, 'x', sizeof a);
    memset(b, 'x', sizeof b);
    for (auto _ : state) {
        int same = 0;
        for (int s = 0; s < PROFILE_SEATS; s++) same += memcmp(a[s], b[s], sizeof a[s]) == 0;
        benchmark::DoNotOptimize(same);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompareFourTextsFloor);

}  // namespace

} // namespace bench_profiles
