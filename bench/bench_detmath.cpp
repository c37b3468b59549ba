// Cost of the deterministic maths against the C library's functions (the
// reference arm, interleaved with ours) and of a draw of the main generator.
#include "bench_libm.h"

#include "random.h"

#include <math.h>

namespace bench_detmath {

namespace {

constexpr int kArgCount = 256;
constexpr int kBatch = 64;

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

typedef float (*UnaryFn)(float);
typedef float (*BinaryFn)(float, float);

float sinfCall(float x) { return sinf(x); }
float cosfCall(float x) { return cosf(x); }
float tanfCall(float x) { return tanf(x); }
float atanfCall(float x) { return atanf(x); }

void runUnary(UnaryFn fn, int n) {
    const Args &a = args();
    static int i;
    for (int k = 0; k < n; k++) {
        benchmark::DoNotOptimize(fn(a.x[i]));
        i = (i + 1) & (kArgCount - 1);
    }
}

// powf's base is kept positive, as the game uses it.
void runBinary(BinaryFn fn, int n, bool positiveBase) {
    const Args &a = args();
    static int i;
    for (int k = 0; k < n; k++) {
        float x = positiveBase ? fabsf(a.x[i]) + 0.01f : a.x[i];
        benchmark::DoNotOptimize(fn(x, a.y[i]));
        i = (i + 1) & (kArgCount - 1);
    }
}

template <UnaryFn Ours>
void benchUnary(benchmark::State &state, const char *name) {
    UnaryFn ref = benchLibm<UnaryFn>(name);
    if (!ref) return state.SkipWithError("the C maths library is not loaded");
    benchPaired(state, kBatch, [](int n) { runUnary(Ours, n); }, [ref](int n) { runUnary(ref, n); });
}

void BM_sinf(benchmark::State &state) { benchUnary<sinfCall>(state, "sinf"); }
void BM_cosf(benchmark::State &state) { benchUnary<cosfCall>(state, "cosf"); }
void BM_tanf(benchmark::State &state) { benchUnary<tanfCall>(state, "tanf"); }
void BM_atanf(benchmark::State &state) { benchUnary<atanfCall>(state, "atanf"); }

// tanf takes sine and cosine from one reduction: about the cost of sinf.
void BM_tanf_vs_sinf(benchmark::State &state) {
    benchPaired(state, kBatch, [](int n) { runUnary(tanfCall, n); }, [](int n) { runUnary(sinfCall, n); });
}

void BM_powf(benchmark::State &state) {
    BinaryFn ref = benchLibm<BinaryFn>("powf");
    if (!ref) return state.SkipWithError("the C maths library is not loaded");
    benchPaired(
        state, kBatch, [](int n) { runBinary([](float x, float y) { return powf(x, y); }, n, true); },
        [ref](int n) { runBinary(ref, n, true); });
}

void BM_randomGetNext(benchmark::State &state) {
    u64 saved = g_randomSeed;
    for (auto _ : state) benchmark::DoNotOptimize(randomGetNext());
    g_randomSeed = saved;
}

} // namespace

BENCHMARK(BM_sinf);
BENCHMARK(BM_cosf);
BENCHMARK(BM_tanf);
BENCHMARK(BM_atanf);
BENCHMARK(BM_tanf_vs_sinf);
BENCHMARK(BM_powf);
BENCHMARK(BM_randomGetNext);

} // namespace bench_detmath
