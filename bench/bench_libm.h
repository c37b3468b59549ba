// Shared pieces of the maths benchmarks: the C library's functions as the
// reference arm, and a paired run that interleaves two arms so that a change
// in machine load hits both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <time.h>

// The C library's version of a maths function. Inside the program the game's
// own functions take the standard names, so the library's are looked up in
// the maths library the program already has loaded (no search path is used).
template <typename Fn>
Fn benchLibm(const char *name) {
    static void *handle = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    return handle ? (Fn)dlsym(handle, name) : nullptr;
}

inline double benchNowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}

// Runs ours(n) and ref(n) (each making n calls) in alternating order, one
// batch of each per iteration, and reports both arms' nanoseconds per call
// and the ratio ours / ref.
template <typename Ours, typename Ref>
void benchPaired(benchmark::State &state, int batch, Ours ours, Ref ref) {
    double oursNs = 0.0, refNs = 0.0;
    long calls = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int arm = 0; arm < 2; arm++) {
            bool runOurs = (arm == 0) == oursFirst;
            double t0 = benchNowNs();
            if (runOurs) ours(batch);
            else ref(batch);
            double dt = benchNowNs() - t0;
            (runOurs ? oursNs : refNs) += dt;
        }
        oursFirst = !oursFirst;
        calls += batch;
    }
    if (calls == 0 || refNs <= 0.0) return;
    state.counters["ours_ns"] = oursNs / (double)calls;
    state.counters["ref_ns"] = refNs / (double)calls;
    state.counters["ratio"] = oursNs / refNs;
}
