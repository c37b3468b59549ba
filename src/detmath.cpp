// Deterministic maths. Every step is one IEEE-754 double operation with
// round-to-nearest-even, in a fixed order: the build keeps x87 excess precision
// and fused multiply-add out (SSE2 arithmetic, -ffp-contract=off); the integer
// conversions, frexp and ldexp below work on the bits and the square root is
// the SSE2 instruction, so neither the floating-point control state nor the
// platform's maths library enters the results.
//
// This file must not include <math.h>: it defines sinf, cosf, tanf, atanf and
// powf itself, and the platform's declarations would clash with them.
#include "detmath.h"

#include <emmintrin.h>
#include <stdint.h>

static constexpr double detmBits(uint64_t bits) { return __builtin_bit_cast(double, bits); }
static inline uint64_t detmToBits(double x) { return __builtin_bit_cast(uint64_t, x); }

static constexpr double DETM_2_OVER_PI = detmBits(0x3FE45F306DC9C883ull);
// pi/2 split in two for the reduction: the first part has trailing zero bits,
// so k x P1 is exact for the k that matter.
static constexpr double DETM_PIO2_1 = detmBits(0x3FF921FB54400000ull);
static constexpr double DETM_PIO2_1T = detmBits(0x3DD0B4611A626331ull);
static constexpr double DETM_PIO2 = detmBits(0x3FF921FB54442D18ull);
static constexpr double DETM_SQRT_HALF = detmBits(0x3FE6A09E667F3BCDull);
static constexpr double DETM_LN2 = detmBits(0x3FE62E42FEFA39EFull);
static constexpr double DETM_LN2_HI = detmBits(0x3FE62E42FEE00000ull);
static constexpr double DETM_LN2_LO = detmBits(0x3DEA39EF35793C76ull);
static constexpr double DETM_INF = __builtin_inf();

// cN = 1/N! rounded to the nearest double.
static constexpr double DETM_C3 = detmBits(0x3FC5555555555555ull);
static constexpr double DETM_C4 = detmBits(0x3FA5555555555555ull);
static constexpr double DETM_C5 = detmBits(0x3F81111111111111ull);
static constexpr double DETM_C6 = detmBits(0x3F56C16C16C16C17ull);
static constexpr double DETM_C7 = detmBits(0x3F2A01A01A01A01Aull);
static constexpr double DETM_C8 = detmBits(0x3EFA01A01A01A01Aull);
static constexpr double DETM_C9 = detmBits(0x3EC71DE3A556C734ull);
static constexpr double DETM_C10 = detmBits(0x3E927E4FB7789F5Cull);
static constexpr double DETM_C11 = detmBits(0x3E5AE64567F544E4ull);
static constexpr double DETM_C12 = detmBits(0x3E21EED8EFF8D898ull);
static constexpr double DETM_C13 = detmBits(0x3DE6124613A86D09ull);
static constexpr double DETM_C14 = detmBits(0x3DA93974A8C07C9Dull);
static constexpr double DETM_C15 = detmBits(0x3D6AE7F3E733B81Full);
static constexpr double DETM_C16 = detmBits(0x3D2AE7F3E733B81Full);

enum {
    DETM_LOG_TERMS = 11,  // odd powers 1..21 of the atanh series
    DETM_EXP_TERMS = 14,  // Taylor terms of e^r after the leading 1
    DETM_ATAN_TERMS = 12, // odd powers 1..23 of the arctangent series
};

static inline bool detmIsNan(double x) { return x != x; }
static inline bool detmIsInf(double x) { return x == DETM_INF || x == -DETM_INF; }
static inline bool detmSignBit(double x) { return (detmToBits(x) >> 63) != 0; }

// Truncation to a signed 64-bit integer as the hardware conversion does it: a
// NaN or a value outside the range gives -2^63. Returns the integer and the
// same value as a double. Done on the bits, so no rounding mode, control word
// or x87 conversion takes part.
struct DetmInt {
    int64_t i;
    double d;
};

static DetmInt detmTrunc(double t) {
    uint64_t bits = detmToBits(t);
    int biased = (int)((bits >> 52) & 0x7FF);
    int e = biased - 1023;
    if (biased == 0x7FF || e >= 63) return {INT64_MIN, -0x1p63};
    if (e < 0) return {0, 0.0};
    uint64_t mant = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    uint64_t mag = e >= 52 ? mant << (e - 52) : mant >> (52 - e);
    int64_t i = (bits >> 63) ? -(int64_t)mag : (int64_t)mag;
    // The fraction bits cleared: the same integer as a double, exactly.
    uint64_t fracMask = e >= 52 ? 0 : 0x000FFFFFFFFFFFFFull >> e;
    return {i, detmBits(bits & ~fracMask)};
}

// Nearest integer, halves away from zero: for t >= 0, trunc(t + 0.5); below,
// -trunc(0.5 - t). The sums are rounded before the truncation.
static DetmInt detmNearest(double t) {
    if (t >= 0.0) return detmTrunc(t + 0.5);
    DetmInt m = detmTrunc(0.5 - t);
    // Negating -2^63 wraps back to itself; only the low bits are used then.
    return {(int64_t)(0 - (uint64_t)m.i), -m.d};
}

// x = m * 2^e with 0.5 <= |m| < 1; zero, infinities and NaN come back as they
// are with e = 0. Exact.
static double detmFrexp(double x, int *e) {
    uint64_t bits = detmToBits(x);
    int biased = (int)((bits >> 52) & 0x7FF);
    *e = 0;
    if (biased == 0x7FF || (bits << 1) == 0) return x;
    if (biased == 0) {
        // Subnormal: scale into the normal range first (exact).
        bits = detmToBits(x * 0x1p64);
        biased = (int)((bits >> 52) & 0x7FF) - 64;
    }
    *e = biased - 1022;
    return detmBits((bits & 0x800FFFFFFFFFFFFFull) | 0x3FE0000000000000ull);
}

// x * 2^n, rounded once to nearest: multiplications by powers of two are exact
// until the result leaves the normal range, and the last one does the only
// rounding (the 2^53 step keeps a subnormal result from being rounded twice).
static double detmLdexp(double x, int n) {
    double y = x;
    if (n > 1023) {
        y *= 0x1p1023;
        n -= 1023;
        if (n > 1023) {
            y *= 0x1p1023;
            n -= 1023;
            if (n > 1023) n = 1023;
        }
    } else if (n < -1022) {
        y *= 0x1p-1022 * 0x1p53;
        n += 1022 - 53;
        if (n < -1022) {
            y *= 0x1p-1022 * 0x1p53;
            n += 1022 - 53;
            if (n < -1022) n = -1022;
        }
    }
    return y * detmBits((uint64_t)(0x3FF + n) << 52);
}

// The correctly rounded square root, as the one SSE2 instruction; no library
// fallback for negative arguments is wanted (none occur here).
static inline double detmSqrt(double x) {
    __m128d v = _mm_set_sd(x);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}

// A NaN made at run time the way the hardware makes one (the constant folder
// would give a NaN of another sign).
static double detmRuntimeNan(void) {
    double zero = 0.0;
    __asm__("" : "+x"(zero));
    return zero / zero;
}

struct DetmSinCos {
    double s;
    double c;
};

// Reduce x by the nearest multiple k of pi/2, evaluate both polynomials on
// the remainder and rotate by the quadrant k mod 4.
static DetmSinCos detmSinCos(double x) {
    DetmInt k = detmNearest(DETM_2_OVER_PI * x);
    double r = (x - DETM_PIO2_1 * k.d) - k.d * DETM_PIO2_1T;
    double z = r * r;
    double p = -DETM_C15 * z + DETM_C13;
    p = p * z - DETM_C11;
    p = p * z + DETM_C9;
    p = p * z - DETM_C7;
    p = p * z + DETM_C5;
    p = p * z - DETM_C3;
    double sr = (z * r) * p + r;
    double q = DETM_C16 * z - DETM_C14;
    q = q * z + DETM_C12;
    q = q * z - DETM_C10;
    q = q * z + DETM_C8;
    q = q * z - DETM_C6;
    q = q * z + DETM_C4;
    q = q * z - 0.5;
    double cr = q * z + 1.0;
    switch (k.i & 3) {
    case 0: return {sr, cr};
    case 1: return {cr, -sr};
    case 2: return {-sr, -cr};
    default: return {-cr, sr};
    }
}

double detmSin(double x) { return detmSinCos(x).s; }

double detmCos(double x) { return detmSinCos(x).c; }

double detmLog(double x) {
    int e;
    double m = detmFrexp(x, &e);
    if (m < DETM_SQRT_HALF) {
        m = m + m;
        e = e - 1;
    }
    // 2 atanh(b) with b = (m - 1) / (m + 1), |b| < 0.172.
    double b = (m - 1.0) / (m + 1.0);
    double b2 = b * b;
    double sum = 0.0;
    double term = b;
    for (int n = 0; n < DETM_LOG_TERMS; n++) {
        sum = sum + term / (double)(2 * n + 1);
        term = term * b2;
    }
    double de = (double)e;
    return ((sum + sum) + de * DETM_LN2_LO) + de * DETM_LN2_HI;
}

double detmExp(double y) {
    if (y > 709.0) return DETM_INF;
    if (y < -745.0) return 0.0;
    DetmInt k = detmNearest(y / DETM_LN2);
    double r = (y - DETM_LN2_HI * k.d) - DETM_LN2_LO * k.d;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= DETM_EXP_TERMS; i++) {
        term = term * (r / (double)i);
        sum = sum + term;
    }
    // k lies within +-1076 here, except for a NaN y, which stays NaN anyway.
    int64_t n = k.i;
    if (n > 4096) n = 4096;
    if (n < -4096) n = -4096;
    return detmLdexp(sum, (int)n);
}

// The replacements of the platform's single-precision functions: C linkage so
// they take the standard names, hidden so shared libraries keep their own.
#define DETM_REPLACEMENT extern "C" __attribute__((visibility("hidden")))

DETM_REPLACEMENT float sinf(float x) {
    double d = x;
    if (detmIsNan(d) || detmIsInf(d)) return x - x;
    return (float)detmSin(d);
}

DETM_REPLACEMENT float cosf(float x) {
    double d = x;
    if (detmIsNan(d) || detmIsInf(d)) return x - x;
    return (float)detmCos(d);
}

DETM_REPLACEMENT float tanf(float x) {
    double d = x;
    if (detmIsNan(d) || detmIsInf(d)) return x - x;
    return (float)(detmSin(d) / detmCos(d));
}

DETM_REPLACEMENT float atanf(float x) {
    if (x != x) return x;
    double a = __builtin_fabs((double)x);
    bool complement = a > 1.0;
    double t = complement ? 1.0 / a : a;
    // Two half-angle steps bring t below tan(pi/16), where the series is quick.
    t = t / (detmSqrt(t * t + 1.0) + 1.0);
    t = t / (detmSqrt(t * t + 1.0) + 1.0);
    double z = t * t;
    double sum = 0.0;
    double ti = t;
    for (int i = 0; i < DETM_ATAN_TERMS; i++) {
        double term = ti / (double)(2 * i + 1);
        sum = (i & 1) ? sum - term : sum + term;
        ti = ti * z;
    }
    double s = sum * 4.0;
    if (complement) s = DETM_PIO2 - s;
    // The sign bit, not x < 0: atan(-0) is -0.
    if (detmSignBit((double)x)) s = -s;
    return (float)s;
}

DETM_REPLACEMENT float powf(float x, float y) {
    double dx = x;
    double dy = y;
    if (dy == 0.0) return 1.0f;
    if (detmIsNan(dy) || detmIsNan(dx)) return y + x;
    if (dx == 0.0) return dy > 0.0 ? 0.0f : (float)DETM_INF;
    if (dx == 1.0) return 1.0f;
    double r;
    if (dx < 0.0) {
        DetmInt k = detmNearest(dy);
        bool odd = dy == k.d && (k.i & 1) != 0;
        if (dx == -DETM_INF) {
            // Outside the logarithm's domain: the limits of x^y, as IEEE
            // pow gives them (-inf or -0 for odd integer y, else +inf or +0).
            if (dy > 0.0) r = odd ? -DETM_INF : DETM_INF;
            else r = odd ? -0.0 : 0.0;
            return (float)r;
        }
        if (dy != k.d) return (float)detmRuntimeNan();
        r = detmExp(detmLog(-dx) * dy);
        if (odd) r = -r;
    } else if (dx == DETM_INF) {
        r = dy > 0.0 ? DETM_INF : 0.0;
    } else {
        r = detmExp(detmLog(dx) * dy);
    }
    return (float)r;
}

// Stand-in for the game's table-based arc cosine until that table is here:
// the same quantisation (the cosine as int(c * 32767), a 16-bit angle where
// 65535 is pi), with the angle computed instead of looked up.
DETM_REPLACEMENT float acosf(float x) {
    int32_t c = x >= 1.0f ? 32767 : x <= -1.0f ? -32767 : (int32_t)(x * 32767.0f);
    double v = (double)c / 32767.0;
    double a;
    if (c == 32767) a = 0.0;
    else if (c == -32767) a = 2.0 * DETM_PIO2;
    else a = DETM_PIO2 - (double)atanf((float)(v / detmSqrt(1.0 - v * v)));
    int32_t angle = (int32_t)(a / (2.0 * DETM_PIO2) * 65535.0 + 0.5);
    return (float)angle * 3.1415927f / 65535.0f;
}
