// Cost per call of the game's inverse trigonometry, matrix product,
// quaternion slerp and fixed-point conversion, each interleaved with a
// reference: the C library's function, or a plain loop doing the same work.
#include "bench_libm.h"

#include "game/model/gamemath.h"
#include "libzorta/gu/gu.h"
#include "random.h"

#include <math.h>

namespace bench_gamemath {

namespace {

// Times five game routines, each beside a reference given the same kind of input. Args holds the
// shared inputs, built once; a small runner per routine takes the function as a pointer and steps
// through the table, so both arms pay the same call and loop costs. benchPaired receives the two
// arms as callables that run n calls each. The C library's functions are looked up by name, and a
// benchmark that needs them stops with an error if the lookup fails.
constexpr int kArgCount = 256;
constexpr int kBatch = 64;

typedef float (*UnaryFn)(float);
typedef float (*BinaryFn)(float, float);

struct Args {
    float c[kArgCount];  // in [-1, 1]
    float x[kArgCount];
    float y[kArgCount];
    Mtxf m[kArgCount];
    quatf q[kArgCount];
    Args() {
        // A local state gives the same inputs in every run and leaves the main generator's seed
        // alone.
        u64 s = RANDOM_INITIAL_STATE;
        auto next = [&s](float lo, float hi) {
            // The remainder runs from 0 to 100000, so both ends can occur: a draw of 25000 between
            // -1 and 1 gives -1 + 2 * 0.25 = -0.5.
            return lo + (hi - lo) * (float)(randomGetNextFrom(&s) % 100001) / 100000.0f;
        };
        for (int i = 0; i < kArgCount; i++) {
            c[i] = next(-1.0f, 1.0f);
            x[i] = next(-100.0f, 100.0f);
            y[i] = next(-100.0f, 100.0f);
            // Braced initialisers are evaluated left to right, so the order of draws is fixed.
            // Adding a draw here changes all the inputs after it.
            coord3d angles = {{next(0, 6.28f), next(0, 6.28f), next(0, 6.28f)}};
            coord3d pos = {{next(-500, 500), next(-500, 500), next(-500, 500)}};
            matrix_4x4_set_position_and_rotation_around_xyz(&pos, &angles, &m[i]);
            quaternion_set_rotation_around_xyzf(&angles, &q[i]);
        }
    }
};

const Args &args() {
    static const Args a;
    return a;
}

// The mask wraps only because kArgCount is a power of two: 255 + 1 = 256, and 256 & 255 = 0.
int nextIndex(int i) { return (i + 1) & (kArgCount - 1); }

void runAcos(UnaryFn fn, int n) {
    // Kept between calls, so with n = 64 four calls go once round the table. Both arms share it,
    // as the function is an argument of this one runner.
    static int i;
    for (int k = 0; k < n; k++, i = nextIndex(i)) benchmark::DoNotOptimize(fn(args().c[i]));
}

void runAtan2(BinaryFn fn, int n) {
    static int i;
    for (int k = 0; k < n; k++, i = nextIndex(i)) benchmark::DoNotOptimize(fn(args().y[i], args().x[i]));
}

void BM_acosf(benchmark::State &state) {
    UnaryFn ref = benchLibm<UnaryFn>("acosf");
    if (!ref) return state.SkipWithError("the C maths library is not loaded");
    benchPaired(state, kBatch, [](int n) { runAcos([](float c) { return acosf(c); }, n); },
                [ref](int n) { runAcos(ref, n); });
}

void BM_atan2f(benchmark::State &state) {
    BinaryFn ref = benchLibm<BinaryFn>("atan2f");
    if (!ref) return state.SkipWithError("the C maths library is not loaded");
    benchPaired(state, kBatch, [](int n) { runAtan2([](float y, float x) { return atan2f(y, x); }, n); },
                [ref](int n) { runAtan2(ref, n); });
}

// The textbook product with the same meaning: rhs first, then lhs.
void plainMultiply(const Mtxf *lhs, const Mtxf *rhs, Mtxf *out) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            // The result is written while the inputs are still being read, so out must not be lhs
            // or rhs; the runner passes a separate matrix.
            for (int k = 0; k < 4; k++) sum += rhs->m[r][k] * lhs->m[k][c];
            out->m[r][c] = sum;
        }
    }
}

void BM_matrix_4x4_multiply(benchmark::State &state) {
    auto run = [](void (*fn)(const Mtxf *, const Mtxf *, Mtxf *), int n) {
        static int i;
        Mtxf out;
        for (int k = 0; k < n; k++, i = nextIndex(i)) {
            fn(&args().m[i], &args().m[nextIndex(i)], &out);
            benchmark::DoNotOptimize(out);
        }
    };
    benchPaired(state, kBatch, [&](int n) { run(matrix_4x4_multiply, n); }, [&](int n) { run(plainMultiply, n); });
}

// A plain slerp on the C library's acosf and sinf.
void plainSlerp(const quatf *a, const quatf *b, float t, quatf *out) {
    // Resolved once, on the first call. BM_quaternion_slerp has checked by then that acosf can be
    // found.
    static UnaryFn libAcos = benchLibm<UnaryFn>("acosf");
    static UnaryFn libSin = benchLibm<UnaryFn>("sinf");
    float d = a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
    float wa = 1.0f - t, wb = t;
    // Near d = 1 or -1 the sine nears zero and the division would blow up, so the linear weights
    // stay; this also keeps a d rounded past 1 out of acosf. For d = 0.5 and t = 0.3 the angle is
    // 1.047 and the weights are about 0.773 and 0.357.
    if (fabsf(d) < 0.99999f) {
        float angle = libAcos(d);
        float s = libSin(angle);
        wa = libSin((1.0f - t) * angle) / s;
        wb = libSin(t * angle) / s;
    }
    *out = {a->w * wa + b->w * wb, a->x * wa + b->x * wb, a->y * wa + b->y * wb, a->z * wa + b->z * wb};
}

void BM_quaternion_slerp(benchmark::State &state) {
    if (!benchLibm<UnaryFn>("acosf")) return state.SkipWithError("the C maths library is not loaded");
    auto run = [](void (*fn)(const quatf *, const quatf *, float, quatf *), int n) {
        static int i;
        quatf out;
        for (int k = 0; k < n; k++, i = nextIndex(i)) {
            fn(&args().q[i], &args().q[nextIndex(i)], 0.3f, &out);
            benchmark::DoNotOptimize(out);
        }
    };
    benchPaired(state, kBatch, [&](int n) { run(quaternion_slerp, n); }, [&](int n) { run(plainSlerp, n); });
}

// Plain conversion: each element to s15.16 by the compiler's own cast.
void plainF2L(const MtxF mf, Mtx *m) {
    s32 w[16];
    // 1.5 becomes 98304, or 0x00018000. The cast needs values within about 32768 either way;
    // positions here stay within 500.
    for (int i = 0; i < 16; i++) w[i] = (s32)(mf[i / 4][i % 4] * 65536.0f);
    s32 *out = &m->m[0][0];
    for (int i = 0; i < 8; i++) {
        // The first eight words hold the integer halves of element pairs, the last eight the
        // fractions: 1.5 and -0.5 (0x00018000, 0xFFFF8000) pack to 0x0001FFFF and 0x80008000.
        out[i] = (s32)(((u32)w[2 * i] & 0xFFFF0000u) | ((u32)w[2 * i + 1] >> 16));
        out[8 + i] = (s32)(((u32)w[2 * i] << 16) | ((u32)w[2 * i + 1] & 0xFFFFu));
    }
}

void BM_guMtxF2L(benchmark::State &state) {
    auto run = [](void (*fn)(const MtxF, Mtx *), int n) {
        static int i;
        Mtx out;
        for (int k = 0; k < n; k++, i = nextIndex(i)) {
            fn(args().m[i].m, &out);
            benchmark::DoNotOptimize(out);
        }
    };
    benchPaired(state, kBatch, [&](int n) { run(guMtxF2L, n); }, [&](int n) { run(plainF2L, n); });
}

} // namespace

BENCHMARK(BM_acosf);
BENCHMARK(BM_atan2f);
BENCHMARK(BM_matrix_4x4_multiply);
BENCHMARK(BM_quaternion_slerp);
BENCHMARK(BM_guMtxF2L);

} // namespace bench_gamemath
