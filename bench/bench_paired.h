// Two arms of one comparison (ours and a reference) timed in alternation
// inside one benchmark loop. A busy machine slows both arms alike from one
// pair to the next, so their ratio holds where two separate benchmark runs
// drift apart (one arm measured while the machine was idle, the other while
// it was loaded).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

namespace benchpair {

inline double nowSeconds(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

template <class Arm> double timeOf(Arm &arm) {
    const double t0 = nowSeconds();
    arm();
    return nowSeconds() - t0;
}

// Runs each arm once per iteration, the order swapped every iteration so
// that neither always finds the caches warmed by the other. Reports, as
// counters, each arm's mean time in milliseconds ("<name>_ms") and the
// median of the per-pair ratios ours / reference ("ratio"): below 1 ours is
// faster.
template <class Ours, class Ref>
void run(benchmark::State &state, const char *oursName, Ours ours, const char *refName, Ref ref) {
    std::vector<double> ratios;
    double oursSum = 0, refSum = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double a, b;
        if (oursFirst) {
            a = timeOf(ours);
            b = timeOf(ref);
        } else {
            b = timeOf(ref);
            a = timeOf(ours);
        }
        oursFirst = !oursFirst;
        oursSum += a;
        refSum += b;
        if (b > 0) ratios.push_back(a / b);
    }
    const double n = (double)state.iterations();
    if (n == 0) return;
    state.counters[std::string(oursName) + "_ms"] = oursSum / n * 1e3;
    state.counters[std::string(refName) + "_ms"] = refSum / n * 1e3;
    if (!ratios.empty()) {
        auto mid = ratios.begin() + (ptrdiff_t)(ratios.size() / 2);
        std::nth_element(ratios.begin(), mid, ratios.end());
        state.counters["ratio"] = *mid;
    }
}

} // namespace benchpair
