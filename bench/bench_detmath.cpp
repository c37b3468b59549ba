// Cost of the deterministic maths and of a draw of the main generator.
#include <benchmark/benchmark.h>

#include "random.h"

#include <math.h>

namespace {

constexpr int kArgCount = 256;

// Angles and bases of the sizes game code uses, spread over several periods.
struct Args {
    float x[kArgCount];
    float y[kArgCount];
    Args() {
        u64 state = RANDOM_INITIAL_STATE;
        for (int i = 0; i < kArgCount; i++) {
            x[i] = (float)(randomGetNextFrom(&state) % 20000) / 1000.0f - 10.0f;
            y[i] = (float)(randomGetNextFrom(&state) % 8000) / 1000.0f - 4.0f;
        }
    }
};

const Args &args() {
    static const Args a;
    return a;
}

template <float (*Fn)(float)>
void benchUnary(benchmark::State &state) {
    const Args &a = args();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fn(a.x[i]));
        i = (i + 1) & (kArgCount - 1);
    }
}

float sinfCall(float x) { return sinf(x); }
float cosfCall(float x) { return cosf(x); }
float tanfCall(float x) { return tanf(x); }
float atanfCall(float x) { return atanf(x); }

void BM_powf(benchmark::State &state) {
    const Args &a = args();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(powf(fabsf(a.x[i]) + 0.01f, a.y[i]));
        i = (i + 1) & (kArgCount - 1);
    }
}

void BM_randomGetNext(benchmark::State &state) {
    u64 saved = g_randomSeed;
    for (auto _ : state) benchmark::DoNotOptimize(randomGetNext());
    g_randomSeed = saved;
}

} // namespace

BENCHMARK_TEMPLATE(benchUnary, sinfCall)->Name("BM_sinf");
BENCHMARK_TEMPLATE(benchUnary, cosfCall)->Name("BM_cosf");
BENCHMARK_TEMPLATE(benchUnary, tanfCall)->Name("BM_tanf");
BENCHMARK_TEMPLATE(benchUnary, atanfCall)->Name("BM_atanf");
BENCHMARK(BM_powf);
BENCHMARK(BM_randomGetNext);
