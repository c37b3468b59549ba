// Deterministic maths: bit-exact results of the kernels and of the
// replacements of sinf, cosf, tanf, atanf and powf, their special cases, and
// agreement with a plain reference built without optimisation.
#include <gtest/gtest.h>

#include "detmath.h"
#include "random.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Copies the bytes, since a cast through a pointer would break the aliasing rules. Comparing bits
// tells -0 from +0, which == does not, and exposes a difference in the last place.
uint32_t bitsOf(float x) {
    uint32_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}
uint64_t bitsOf(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}
// Inverse of bitsOf. Table arguments are stored as bit patterns so that no decimal conversion can
// move them by a bit.
float floatOf(uint32_t b) {
    float x;
    memcpy(&x, &b, sizeof x);
    return x;
}
double doubleOf(uint64_t b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// Marks an expected NaN (any NaN passes).
constexpr uint32_t kNaN = 0x7FC00000u;

::testing::AssertionResult sameFloat(float got, uint32_t want) {
    // Only the exact pattern kNaN acts as a wildcard. Any other expected value, another NaN
    // pattern included, must match bit for bit, so a want of 0x00000000 rejects -0.
    if (want == kNaN ? isnan(got) : bitsOf(got) == want) return ::testing::AssertionSuccess();
    char msg[64];
    snprintf(msg, sizeof msg, "got 0x%08X, want 0x%08X", bitsOf(got), want);
    return ::testing::AssertionFailure() << msg;
}

// Expected values below were computed outside this program by a separate
// implementation of the same operation sequence in binary64 arithmetic.

struct TrigRow {
    // Bit patterns of binary32 values: the argument, then the result of each of the four functions
    // for that one argument.
    uint32_t x, sin, cos, tan, atan;
};

// The rows pin down what the operation sequence yields, even where an ideal function would differ.
// For x = -0 the sine is +0, because the final addition in the polynomial sums +0 and -0, while
// atanf applies the sign last and keeps -0. For huge finite x the reduction saturates: at 1e20
// sine and cosine overflow float but their quotient is still finite, and at the largest float the
// quotient is NaN.
const TrigRow kTrigRows[] = {
    {0x00000000u, 0x00000000u, 0x3F800000u, 0x00000000u, 0x00000000u},
    {0x80000000u, 0x00000000u, 0x3F800000u, 0x00000000u, 0x80000000u},
    {0x00000001u, 0x00000001u, 0x3F800000u, 0x00000001u, 0x00000001u},
    {0x80000001u, 0x80000001u, 0x3F800000u, 0x80000001u, 0x80000001u},
    {0x00800000u, 0x00800000u, 0x3F800000u, 0x00800000u, 0x00800000u},
    {0x0DA24260u, 0x0DA24260u, 0x3F800000u, 0x0DA24260u, 0x0DA24260u},
    {0x2EDBE6FFu, 0x2EDBE6FFu, 0x3F800000u, 0x2EDBE6FFu, 0x2EDBE6FFu},
    {0x38D1B717u, 0x38D1B717u, 0x3F800000u, 0x38D1B717u, 0x38D1B717u},
    {0x3DCCCCCDu, 0x3DCC7577u, 0x3F7EB898u, 0x3DCD7C44u, 0x3DCC1F14u},
    {0x3E800000u, 0x3E7D5777u, 0x3F780AA5u, 0x3E82BC2Du, 0x3E7ADBB0u},
    {0x3F000000u, 0x3EF57744u, 0x3F60A940u, 0x3F0BDA7Bu, 0x3EED6338u},
    {0x3F490FDBu, 0x3F3504F3u, 0x3F3504F3u, 0x3F800000u, 0x3F2A7026u},
    {0x3F800000u, 0x3F576AA4u, 0x3F0A5140u, 0x3FC75923u, 0x3F490FDBu},
    {0xBF800000u, 0xBF576AA4u, 0x3F0A5140u, 0xBFC75923u, 0xBF490FDBu},
    {0x3FC90FDBu, 0x3F800000u, 0xB33BBD2Eu, 0xCBAE8A4Au, 0x3F807F4Cu},
    {0xBFC90FDBu, 0xBF800000u, 0xB33BBD2Eu, 0x4BAE8A4Au, 0xBF807F4Cu},
    {0x40000000u, 0x3F68C7B7u, 0xBED51133u, 0xC00BD7B1u, 0x3F8DB70Du},
    {0x40490FDBu, 0xB3BBBD2Eu, 0xBF800000u, 0x33BBBD2Eu, 0x3FA19DC5u},
    {0xC0490FDBu, 0x33BBBD2Eu, 0xBF800000u, 0xB3BBBD2Eu, 0xBFA19DC5u},
    {0x4096CBE4u, 0xBF800000u, 0x324CDE2Eu, 0xCC9FF26Du, 0x3FAE4BEAu},
    {0x40C90FDBu, 0x343BBD2Eu, 0x3F800000u, 0x343BBD2Eu, 0x3FB4DC0Bu},
    {0x41200000u, 0xBF0B44F8u, 0xBF56CD64u, 0x3F25FAFAu, 0x3FBC4DE9u},
    {0xC1200000u, 0x3F0B44F8u, 0xBF56CD64u, 0xBF25FAFAu, 0xBFBC4DE9u},
    {0x42C80000u, 0xBF01A12Eu, 0x3F5CC0EEu, 0xBF1653A7u, 0x3FC7C82Fu},
    {0x447A0000u, 0x3F53AE61u, 0x3F0FF813u, 0x3FBC3395u, 0x3FC8EF16u},
    {0x4640E6B6u, 0xBF344B08u, 0x3F35BE20u, 0xBF7DF549u, 0x3FC90D33u},
    {0x47800000u, 0x3F312B34u, 0xBF38CA2Au, 0xBF757138u, 0x3FC90F5Bu},
    {0x49742400u, 0xBEB33259u, 0x3F6FCEFDu, 0xBEBF4BB4u, 0x3FC90FD2u},
    {0xC9742400u, 0x3EB33259u, 0x3F6FCEFDu, 0x3EBF4BB4u, 0xBFC90FD2u},
    {0x4B000000u, 0x3EDD4FA3u, 0xBF66D965u, 0xBEF56C37u, 0x3FC90FDAu},
    {0x501502F9u, 0xBEF99A60u, 0x3F5F84C6u, 0xBF0EEFFDu, 0x3FC90FDBu},
    {0x60AD78ECu, 0xFF800000u, 0x7F800000u, 0xA024FDA1u, 0x3FC90FDBu},
    {0x7F7FFFFFu, 0xFF800000u, 0x7F800000u, 0x7FC00000u, 0x3FC90FDBu},
    {0xFF7FFFFFu, 0x7F800000u, 0x7F800000u, 0x7FC00000u, 0xBFC90FDBu},
    {0x7F800000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0x3FC90FDBu},
    {0xFF800000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0xBFC90FDBu},
    {0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00000u},
    {0xC8E8D372u, 0xBE685247u, 0xBF79530Eu, 0x3E6E8AAEu, 0xBFC90FC9u},
    {0xC02121F6u, 0xBF158E2Du, 0xBF4FC5A0u, 0x3F38452Au, 0xBF98AAEDu},
    {0xBA2ECB67u, 0xBA2ECB66u, 0x3F7FFFFCu, 0xBA2ECB69u, 0xBA2ECB65u},
    {0x412AD607u, 0xBF73239Bu, 0xBEA03DFAu, 0x404237A8u, 0x3FBD1BD3u},
    {0xBCD9BA91u, 0xBCD9B401u, 0x3F7FE8DBu, 0xBCD9C7B2u, 0xBCD9AD73u},
    {0xBF735D1Du, 0xBF50545Eu, 0x3F14C715u, 0xBFB33C31u, 0xBF4295D6u},
    {0x396EA755u, 0x396EA755u, 0x3F800000u, 0x396EA755u, 0x396EA755u},
    {0xC2ADD716u, 0x3F5D5B64u, 0x3F0098B9u, 0x3FDC5481u, 0xBFC796E1u},
    {0xBF57684Du, 0xBF3EDFAAu, 0x3F2A98C2u, 0xBF8F36C7u, 0xBF33127Bu},
    {0x3817412Eu, 0x3817412Eu, 0x3F800000u, 0x3817412Eu, 0x3817412Eu},
    {0x3619FAF9u, 0x3619FAF9u, 0x3F800000u, 0x3619FAF9u, 0x3619FAF9u},
    {0x359E11A0u, 0x359E11A0u, 0x3F800000u, 0x359E11A0u, 0x359E11A0u},
    {0x3F699852u, 0x3F4A8087u, 0x3F1C9DFAu, 0x3FA58039u, 0x3F3D5ADEu},
    {0xC21AE4D4u, 0xBF5AB888u, 0x3F0507E4u, 0xBFD27310u, 0xBFC5C1D6u},
    {0xC44F974Fu, 0xBF55237Du, 0x3F0DCD6Cu, 0xBFC06484u, 0xBFC8E864u},
    {0x4AAFEC73u, 0x3D76D204u, 0x3F7F88E8u, 0x3D77450Cu, 0x3FC90FD9u},
    {0xBD6D8C5Eu, 0xBD6D6A48u, 0x3F7F91D1u, 0xBD6DD0A3u, 0xBD6D4853u},
    {0xB778F83Au, 0xB778F83Au, 0x3F800000u, 0xB778F83Au, 0xB778F83Au},
    {0x47A11565u, 0x3F7DE87Fu, 0xBE02A328u, 0xC0F8C841u, 0x3FC90F75u},
    {0x3E30440Au, 0x3E2F6587u, 0x3F7C3778u, 0x3E320711u, 0x3E2E8E1Eu},
    {0x3C44613Cu, 0x3C446008u, 0x3F7FFB4Bu, 0x3C4463A4u, 0x3C445ED4u},
    {0x4357DF64u, 0x3F4818D9u, 0xBF1FADA6u, 0xBFA06670u, 0x3FC87810u},
    {0x4AED0575u, 0x3CDB2AAAu, 0x3F7FE88Bu, 0x3CDB3EC1u, 0x3FC90FDAu},
    {0xB62A1C52u, 0xB62A1C52u, 0x3F800000u, 0xB62A1C52u, 0xB62A1C52u},
    {0x4BC26861u, 0x3F46D477u, 0xBF2140DDu, 0xBF9DD3DDu, 0x3FC90FDAu},
    {0xC10C33BEu, 0xBF1D6438u, 0xBF49E699u, 0x3F479080u, 0xBFBA8472u},
    {0xC2F51CA5u, 0x3D0A8D8Fu, 0xBF7FDA7Fu, 0xBD0AA1DEu, 0xBFC8047Du},
    {0xC3AA6362u, 0xBF7F0BAFu, 0x3DB0ACEDu, 0xC138C74Fu, 0xBFC8AFB3u},
    {0xB70EE92Bu, 0xB70EE92Bu, 0x3F800000u, 0xB70EE92Bu, 0xB70EE92Bu},
    {0xC8970093u, 0xBEF3B805u, 0x3F6122DAu, 0xBF0A90AAu, 0xBFC90FC0u},
    {0xB76618EBu, 0xB76618EBu, 0x3F800000u, 0xB76618EBu, 0xB76618EBu},
    {0xCAA53359u, 0xBF7F8460u, 0xBD7B781Fu, 0x41820F76u, 0xBFC90FD9u},
    {0x3FD9E3DCu, 0x3F7DCA71u, 0xBE063CD9u, 0xC0F1FF6Eu, 0x3F851364u},
    {0x4674C62Cu, 0x3F7FFD77u, 0x3C102696u, 0x42E34F0Fu, 0x3FC90DC3u},
    {0xC06B2211u, 0x3F01F014u, 0xBF5C9287u, 0xBF16CED9u, 0xBFA70BCFu},
    {0x36799CD3u, 0x36799CD3u, 0x3F800000u, 0x36799CD3u, 0x36799CD3u},
    {0x3D6B4610u, 0x3D6B24F3u, 0x3F7F93EBu, 0x3D6B8864u, 0x3D6B03F4u},
    {0xC162CCFDu, 0xBF7FD0FDu, 0xBD1B1D8Au, 0x41D31900u, 0xBFC00C02u},
    {0x435952BFu, 0xBF0688E7u, 0xBF59CC89u, 0x3F1E21B2u, 0x3FC87913u},
    {0x47622253u, 0xBE47D06Eu, 0xBF7B1437u, 0x3E4BBAFFu, 0x3FC90F4Au},
};

// Each row runs all four functions with EXPECT, so one wrong function does not hide the results of
// the others. The trace prints the argument as bits too, since the decimal form can be ambiguous.
TEST(DetMath, TrigonometryMatchesTheTable) {
    for (const TrigRow &r : kTrigRows) {
        float x = floatOf(r.x);
        SCOPED_TRACE(::testing::Message() << "x = " << x << " (bits " << std::hex << r.x << ")");
        EXPECT_TRUE(sameFloat(sinf(x), r.sin)) << "sinf";
        EXPECT_TRUE(sameFloat(cosf(x), r.cos)) << "cosf";
        EXPECT_TRUE(sameFloat(tanf(x), r.tan)) << "tanf";
        EXPECT_TRUE(sameFloat(atanf(x), r.atan)) << "atanf";
    }
}

// Base, exponent and expected power, all as binary32 bit patterns.
struct PowRow {
    uint32_t x, y, result;
};

// Results are those of exp(log(x) * y) computed in double and narrowed once, not of a correctly
// rounded power. For example 2^-150 lies exactly halfway between 0 and the least subnormal and
// would round to even, to 0; the row expects 0x00000001 because the double lands just above the
// halfway point.
const PowRow kPowRows[] = {
    {0x40000000u, 0x41200000u, 0x44800000u},
    {0x40000000u, 0x3F000000u, 0x3FB504F3u},
    {0x41200000u, 0xC0400000u, 0x3A83126Fu},
    {0x3F000000u, 0x40200000u, 0x3E3504F3u},
    {0x40400000u, 0x3EAAAAABu, 0x3FB89BA2u},
    {0xC0000000u, 0x40400000u, 0xC1000000u},
    {0xC0000000u, 0x40800000u, 0x41800000u},
    {0xC0000000u, 0xC0400000u, 0xBE000000u},
    {0xBF000000u, 0x40E00000u, 0xBC000000u},
    {0xC0400000u, 0x501502F9u, 0x7F800000u},
    {0xBF800000u, 0x40400000u, 0xBF800000u},
    {0x3F800000u, 0x7149F2CAu, 0x3F800000u},
    {0x40E00000u, 0x42C80000u, 0x7F800000u},
    {0x40E00000u, 0xC2C80000u, 0x00000000u},
    {0x0DA24260u, 0x3F000000u, 0x26901D7Du},
    {0x7149F2CAu, 0x3FC00000u, 0x7F800000u},
    {0x40000000u, 0x43000000u, 0x7F800000u},
    {0x40000000u, 0x42FFFAE1u, 0x7F7E3B37u},
    {0x40000000u, 0xC3150000u, 0x00000001u},
    {0x40000000u, 0xC3160000u, 0x00000001u},
    {0x40000000u, 0xC3158000u, 0x00000001u},
    {0x3F800001u, 0x4E6E6B28u, 0x7F800000u},
    {0x3F7FFFFEu, 0x4E6E6B28u, 0x00000000u},
    {0x00000001u, 0x3E800000u, 0x2CD744FDu},
    {0x4640E400u, 0x3DCCCCCDu, 0x40242EEFu},
    {0xC640E400u, 0x40000000u, 0x4D1156CBu},
    {0x80000001u, 0x3F800000u, 0x80000001u},
    {0x47800000u, 0x3D800000u, 0x40000000u},
    {0x41100000u, 0x3F000000u, 0x40400000u},
    {0x42C80000u, 0x40000000u, 0x461C4000u},
    {0x402DF854u, 0x40400000u, 0x41A0AF2Du},
    {0x3BDF1C7Eu, 0xBE814376u, 0x40618F09u},
    {0x41A1F4A1u, 0x411149E8u, 0x53296FD9u},
    {0x3E6DED08u, 0x3F2C9139u, 0x3EBF6C09u},
    {0x41B01E0Bu, 0x3D24C705u, 0x3F90F3D8u},
    {0x3D3F1DCDu, 0x41588869u, 0x218F00B4u},
    {0x3D179522u, 0xC10765A3u, 0x5397E9C7u},
    {0x43732AFBu, 0x3CDA4FF2u, 0x3F942E62u},
    {0x3FD63D06u, 0x3D3007DBu, 0x3F82DD6Bu},
    {0x410C857Du, 0x3E805731u, 0x3FDCAB86u},
    {0x3D9564AAu, 0xBF12E472u, 0x408FBBC9u},
    {0x4162AE6Bu, 0x416D6A8Eu, 0x5BD74D65u},
    {0x404C3A3Au, 0xBFE56C7Bu, 0x3DFFE9ACu},
    {0x3E8A2A49u, 0xBCB4F002u, 0x3F83C1DEu},
    {0x42451AB5u, 0xBEA63ED7u, 0x3E906F80u},
    {0x3E3521ADu, 0xC094CB5Cu, 0x4544C668u},
    {0x3BF0CE7Du, 0x3EC1D586u, 0x3E1F6666u},
    {0x3D5D297Fu, 0xBFAF9063u, 0x425B28C7u},
    {0x3DE33CBBu, 0xBFE57CD0u, 0x424E0E34u},
    {0x41DF379Eu, 0x3E00FBA9u, 0x3FC2ABECu},
    {0x4064B0E1u, 0xBDA87170u, 0x3F668AEEu},
    {0x407745FDu, 0x3E43734Cu, 0x3FA5AC1Bu},
    {0x414367B5u, 0xC107DE10u, 0x3022425Bu},
    {0x44644003u, 0x3D38380Cu, 0x3FADEC66u},
    {0x440385CCu, 0x40A3BDDEu, 0x56988296u},
    {0x4153D609u, 0x3E64B045u, 0x3FE3E83Au},
    {0x41A47234u, 0x3DE61A29u, 0x3FB3C5D9u},
    {0x40856495u, 0xC19527F3u, 0x2C422302u},
    {0x3C00E6C6u, 0x3F130E43u, 0x3D7D4F6Bu},
    {0x3C479694u, 0x3F7834A3u, 0x3C644113u},
    {0x405AEABEu, 0x3EAFCA83u, 0x3FC33FBBu},
    {0xBEF74587u, 0x40C00000u, 0x3C4FE54Du},
    {0xC057FF0Bu, 0x40E00000u, 0xC59BDA3Fu},
    {0xBFF1EE62u, 0x40400000u, 0xC0D81211u},
    {0xC0333EDCu, 0xC1200000u, 0x380D3EF6u},
    {0xBF52F8A9u, 0x00000000u, 0x3F800000u},
    {0xC0F071EBu, 0xC0400000u, 0xBB1A7BD4u},
    {0xBF95577Fu, 0x40A00000u, 0xC00A5E4Cu},
    {0xC13B27D1u, 0xBF800000u, 0xBDAF1596u},
    {0xC06BD122u, 0x41000000u, 0x4704B70Au},
    {0xBF814BF7u, 0x41000000u, 0x3F8ABFD1u},
};

// Covers ordinary powers as well as overflow to infinity, underflow to zero and negative bases
// with integer exponents. The special operands have their own test below.
TEST(DetMath, PowerMatchesTheTable) {
    for (const PowRow &r : kPowRows) {
        float x = floatOf(r.x), y = floatOf(r.y);
        EXPECT_TRUE(sameFloat(powf(x, y), r.result)) << "powf(" << x << ", " << y << ")";
    }
}

// Binary64 patterns: one argument and the results of the three kernels for it.
struct KernelRow {
    uint64_t x, sin, cos, exp;
};

// Arguments above 709 expect an infinite exponential, and -745 still expects the least subnormal.
// The sine and cosine columns stay finite in those same rows, as the reduction copes with these
// sizes.
const KernelRow kKernelRows[] = {
    {0x0000000000000000ull, 0x0000000000000000ull, 0x3FF0000000000000ull, 0x3FF0000000000000ull},
    {0x01A56E1FC2F8F359ull, 0x01A56E1FC2F8F359ull, 0x3FF0000000000000ull, 0x3FF0000000000000ull},
    {0x3FB999999999999Aull, 0x3FB98EAECB8BCB2Cull, 0x3FEFD712F9A817C0ull, 0x3FF1AEC7B35A00D2ull},
    {0x3FE0000000000000ull, 0x3FDEAEE8744B05F0ull, 0x3FEC1528065B7D50ull, 0x3FFA61298E1E069Bull},
    {0x3FF0000000000000ull, 0x3FEAED548F090CEEull, 0x3FE14A280FB5068Cull, 0x4005BF0A8B145768ull},
    {0x4000000000000000ull, 0x3FED18F6EAD1B446ull, 0xBFDAA22657537205ull, 0x401D8E64B8D4DDADull},
    {0x4008000000000000ull, 0x3FC210386DB6D55Bull, 0xBFEFAE04BE85E5D2ull, 0x403415E5BF6FB106ull},
    {0x4024000000000000ull, 0xBFE1689EF5F34F53ull, 0xBFEAD9AC890C6B1Full, 0x40D5829DCF95055Full},
    {0x4059200000000000ull, 0xBF9FB3F833470FF1ull, 0x3FEFFC12ADAECEC2ull, 0x48FFCC37A76F9E76ull},
    {0xC01D000000000000ull, 0xBFEA56ADB62A27B8ull, 0x3FE22C6F50DC3FBFull, 0x3F47455FE323FAFDull},
    {0x40F86A0000000000ull, 0x3FA24DAA9C527E96ull, 0xBFEFFAC3841B3DA7ull, 0x7FF0000000000000ull},
    {0x40C81CD6E631F8A1ull, 0xBFE68298A1CEC146ull, 0x3FE6BE7C89FE4A8Eull, 0x7FF0000000000000ull},
    {0x4086280000000000ull, 0xBFEAED103E1CE983ull, 0x3FE14A927348BFABull, 0x7FDD422D2BE5DC9Aull},
    {0xC087480000000000ull, 0x3FDB683CCBC86662ull, 0xBFECEAD5C656161Aull, 0x0000000000000001ull},
    {0xC087473333333333ull, 0x3FD57F15BB3D1A04ull, 0xBFEE241446453408ull, 0x0000000000000001ull},
    {0x408627EB851EB852ull, 0xBFEB18FBD908B222ull, 0x3FE1056BD7A48FB1ull, 0x7FDCF7A5E00F7F93ull},
    {0x430C6BF526340000ull, 0x3FEC6F1FB2FB0684ull, 0xBFDD5C2CB5E251BAull, 0x7FF0000000000000ull},
};

// Argument and natural logarithm as binary64 patterns. The arguments are positive and finite.
struct LogRow {
    uint64_t x, log;
};

// Includes subnormal arguments.
const LogRow kLogRows[] = {
    {0x000012688B70E62Bull, 0xC0864E69394D9508ull},
    {0x0000000000000001ull, 0xC0874385446D71C3ull},
    {0x01A56E1FC2F8F359ull, 0xC085963447F87FB5ull},
    {0x3FB999999999999Aull, 0xC0026BB1BBB55515ull},
    {0x3FE0000000000000ull, 0xBFE62E42FEFA39EFull},
    {0x3FE6A09E667F3BCDull, 0xBFD62E42FEFA39EFull},
    {0x3FF0000000000000ull, 0x0000000000000000ull},
    {0x4000000000000000ull, 0x3FE62E42FEFA39EFull},
    {0x4024000000000000ull, 0x40026BB1BBB55516ull},
    {0x7E37E43C8800759Cull, 0x4085963447F87FB5ull},
    {0x7FEFFFFFFFFFFFFFull, 0x40862E42FEFA39EFull},
};

// Checks the kernels in double, before any narrowing. An error in the last bits of a double is
// mostly rounded away in the float functions, so it could pass the tables above and still show
// here.
TEST(DetMath, KernelsMatchTheTable) {
    for (const KernelRow &r : kKernelRows) {
        double x = doubleOf(r.x);
        SCOPED_TRACE(::testing::Message() << "x = " << x);
        EXPECT_EQ(bitsOf(detmSin(x)), r.sin) << "detmSin";
        EXPECT_EQ(bitsOf(detmCos(x)), r.cos) << "detmCos";
        EXPECT_EQ(bitsOf(detmExp(x)), r.exp) << "detmExp";
    }
    for (const LogRow &r : kLogRows) {
        double x = doubleOf(r.x);
        EXPECT_EQ(bitsOf(detmLog(x)), r.log) << "detmLog(" << x << ")";
    }
}

// Infinity has no angle, so the three periodic functions must answer NaN, whereas the arctangent
// has a limit there and must return it.
TEST(DetMath, NonFiniteArgumentsOfTheTrigonometry) {
    const float kInf = __builtin_inff();
    const float kArgs[] = {__builtin_nanf(""), kInf, -kInf};
    for (float x : kArgs) {
        EXPECT_TRUE(isnan(sinf(x))) << x;
        EXPECT_TRUE(isnan(cosf(x))) << x;
        EXPECT_TRUE(isnan(tanf(x))) << x;
    }
    EXPECT_TRUE(isnan(atanf(__builtin_nanf(""))));
    // pi/2 narrowed to float, with the sign of the argument.
    EXPECT_EQ(bitsOf(atanf(kInf)), 0x3FC90FDBu);
    EXPECT_EQ(bitsOf(atanf(-kInf)), 0xBFC90FDBu);
    // The sign of a zero argument survives atanf, unlike in sinf, where the table expects +0 for
    // -0.
    EXPECT_EQ(bitsOf(atanf(-0.0f)), 0x80000000u);
    EXPECT_EQ(bitsOf(atanf(0.0f)), 0x00000000u);
}

TEST(DetMath, PowerSpecialCases) {
    const float kInf = __builtin_inff();
    const float kNan = __builtin_nanf("");
    // Any base to the power zero is 1, a NaN base included.
    const float kBases[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -3.0f, kInf, -kInf, kNan};
    // Both zeros are tried as exponent. The NaN base passes only if the test for a zero exponent
    // comes before the test for NaN.
    for (float x : kBases) {
        EXPECT_EQ(bitsOf(powf(x, 0.0f)), 0x3F800000u) << x;
        EXPECT_EQ(bitsOf(powf(x, -0.0f)), 0x3F800000u) << x;
    }
    // These rows fix the order of the special cases as well as their values: zero exponent, NaN,
    // zero base, base of one, then negative and infinite bases. Several answers differ from the C
    // library's pow, which gives 1 for pow(1, NaN), -inf for pow(-0, -1) and -0 for pow(-0, 3), so
    // the library's function cannot stand in here.
    struct {
        float x, y;
        uint32_t want;
    } rows[] = {
        {1.0f, kNan, kNaN},          // NaN before the base of one
        {kNan, 1.0f, kNaN},
        {kNan, kNan, kNaN},
        {1.0f, kInf, 0x3F800000u},
        {1.0f, -5.0f, 0x3F800000u},
        {0.0f, -1.0f, 0x7F800000u},  // a zero base: +inf for y < 0, whatever its sign
        {-0.0f, -1.0f, 0x7F800000u},
        {-0.0f, -2.0f, 0x7F800000u},
        {0.0f, 2.0f, 0x00000000u},
        {-0.0f, 3.0f, 0x00000000u},
        {0.0f, kInf, 0x00000000u},
        {0.0f, -kInf, 0x7F800000u},
        {-8.0f, 1.0f / 3.0f, kNaN},  // a negative base needs an integer exponent
        {-2.0f, 0.5f, kNaN},
        {-2.0f, 3.0f, 0xC1000000u},  // -8
        {-2.0f, -1.0f, 0xBF000000u}, // -0.5
        {-2.0f, 2.0f, 0x40800000u},  // 4
        {kInf, -1.0f, 0x00000000u},
        {kInf, 0.5f, 0x7F800000u},
        {kInf, kInf, 0x7F800000u},
        {kInf, -kInf, 0x00000000u},
        {2.0f, kInf, 0x7F800000u},
        {2.0f, -kInf, 0x00000000u},
        {0.5f, kInf, 0x00000000u},
        // A base of -inf: the limits of x^y.
        {-kInf, 3.0f, 0xFF800000u},
        {-kInf, 2.0f, 0x7F800000u},
        {-kInf, 0.5f, 0x7F800000u},
        {-kInf, 1e30f, 0x7F800000u},
        {-kInf, -3.0f, 0x80000000u},
        {-kInf, -2.0f, 0x00000000u},
        {-kInf, -0.5f, 0x00000000u},
        {-kInf, kInf, 0x7F800000u},
        {-kInf, -kInf, 0x00000000u},
    };
    for (const auto &r : rows) {
        EXPECT_TRUE(sameFloat(powf(r.x, r.y), r.want)) << "powf(" << r.x << ", " << r.y << ")";
    }
}

TEST(DetMath, ExponentialLimits) {
    // The cut-off is 709, not the point where a double overflows: e^709.5 is about 1.36e308 and
    // would still fit, yet infinity is the required answer.
    EXPECT_EQ(bitsOf(detmExp(709.5)), 0x7FF0000000000000ull);
    EXPECT_EQ(bitsOf(detmExp(1e300)), 0x7FF0000000000000ull);
    // Below -745 the result is zero by the lower cut-off. At exactly -745 the calculation still
    // runs, which the last check of this test confirms.
    EXPECT_EQ(bitsOf(detmExp(-745.5)), 0x0000000000000000ull);
    EXPECT_EQ(bitsOf(detmExp(-1e300)), 0x0000000000000000ull);
    EXPECT_TRUE(isfinite(detmExp(709.0)));
    EXPECT_EQ(bitsOf(detmExp(-745.0)), 0x0000000000000001ull); // the least subnormal
}

// A plain reference written straight from the operation sequence, built
// without optimisation and with the platform's frexp, ldexp and sqrt: the
// program's versions, built optimised and working on the bits, must agree
// with it bit for bit.
#define REF_O0 __attribute__((noinline, optimize("O0")))

// The same whole number in two forms: d takes part in the floating-point reduction, i supplies the
// quadrant or the power of two.
struct RefInt {
    double d;
    int64_t i;
};

// Converting an out-of-range double to an integer is undefined in C++, so such values are mapped
// to INT64_MIN explicitly. The condition is written as a negated range check so that NaN, which
// fails both comparisons, takes the same path.
REF_O0 int64_t refTrunc64(double t) {
    if (!(t > -0x1p63 && t < 0x1p63)) return INT64_MIN;
    return (int64_t)t;
}

REF_O0 RefInt refNearest(double t) {
    if (t >= 0.0) {
        int64_t k = refTrunc64(t + 0.5);
        return {(double)k, k};
    }
    int64_t m = refTrunc64(0.5 - t);
    // The integer is negated as unsigned because m can be INT64_MIN, whose signed negation
    // overflows. In that case i wraps back to INT64_MIN while d becomes +2^63, so the two forms no
    // longer agree; callers see this only for t of about -2^63 and below.
    return {-(double)m, (int64_t)(0 - (uint64_t)m)};
}

// Entry n holds 1/n!, so the index equals the power of r it belongs to. The polynomials below read
// entries 3 to 16.
const double kC[17] = {
    0, 0, 0.5, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040, 1.0 / 40320, 1.0 / 362880,
    1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800, 1.0 / 87178291200,
    1.0 / 1307674368000, 1.0 / 20922789888000,
};

// Reduces x by a whole number k of quarter turns and evaluates both series on the remainder r. For
// x = 2, 2 * 0.6366 = 1.27 gives k = 1 and r = 2 - 1.5708 = 0.4292; quadrant 1 then returns cos(r)
// = 0.909 as the sine and -sin(r) = -0.416 as the cosine.
REF_O0 void refSinCos(double x, double *s, double *c) {
    RefInt k = refNearest(doubleOf(0x3FE45F306DC9C883ull) * x);
    // The quarter turn is subtracted in two parts. The larger constant ends in 22 zero bits, so
    // its product with k is exact while |k| is below 2^22, and the smaller one then restores the
    // digits left out. Merging the two steps would lose accuracy and change the result bits.
    double r = (x - doubleOf(0x3FF921FB54400000ull) * k.d) - k.d * doubleOf(0x3DD0B4611A626331ull);
    double z = r * r;
    // Horner evaluation in z = r * r for the odd powers up to r^15. The grouping of operations is
    // part of what is being compared: an algebraically equal rearrangement can round differently.
    double p = ((((((-kC[15] * z + kC[13]) * z - kC[11]) * z + kC[9]) * z - kC[7]) * z + kC[5]) * z - kC[3]);
    double sr = (z * r) * p + r;
    // The even powers up to r^16. The constant 1 is added last, when the small terms have already
    // been summed.
    double q = (((((((kC[16] * z - kC[14]) * z + kC[12]) * z - kC[10]) * z + kC[8]) * z - kC[6]) * z + kC[4]) * z - 0.5);
    double cr = q * z + 1.0;
    // The two low bits of k select the quadrant. This works for negative k as well: k = -1 gives
    // index 3, so the sine is -cos(r) and the cosine is sin(r), as for an angle a quarter turn
    // back.
    const double ss[4] = {sr, cr, -sr, -cr};
    const double cc[4] = {cr, -sr, -cr, sr};
    *s = ss[k.i & 3];
    *c = cc[k.i & 3];
}

// Splits x into m * 2^e and sums log(m) as twice the series b + b^3/3 + ... + b^21/21 with b = (m
// - 1) / (m + 1). For x = 10, frexp gives 0.625 and 4, which become 1.25 and 3; b is 0.1111, the
// series gives 0.2231, and 3 * 0.6931 brings it to 2.3026. Callers must pass a positive finite x.
REF_O0 double refLog(double x) {
    int e;
    double m = frexp(x, &e);
    // Moves m from [0.5, 1) to about [0.707, 1.414), which keeps |b| below about 0.172, so that
    // eleven terms are enough. It also makes log(1) exactly zero: m = 0.5, e = 1 turns into m = 1,
    // e = 0.
    if (m < doubleOf(0x3FE6A09E667F3BCDull)) {
        m = m + m;
        e = e - 1;
    }
    double b = (m - 1) / (m + 1);
    double b2 = b * b;
    double sum = 0, term = b;
    for (int i = 1; i <= 21; i += 2) {
        sum = sum + term / i;
        term = term * b2;
    }
    // The logarithm of two is added in two parts, the small one first, so that its digits are not
    // lost against the large one. The large constant ends in 21 zero bits, which makes its product
    // with any exponent of a double exact.
    return ((sum + sum) + e * doubleOf(0x3DEA39EF35793C76ull)) + e * doubleOf(0x3FE62E42FEE00000ull);
}

// Writes y as k * log(2) + r with |r| at most about 0.35, sums the Taylor series of e^r through
// r^14, and scales by 2^k. The two cut-offs come first and also keep k small enough for the cast
// to int at the end.
REF_O0 double refExp(double y) {
    if (y > 709.0) return __builtin_inf();
    if (y < -745.0) return 0.0;
    RefInt k = refNearest(y / doubleOf(0x3FE62E42FEFA39EFull));
    // The same two-part subtraction as in refSinCos, with log(2) as the step.
    double r = (y - doubleOf(0x3FE62E42FEE00000ull) * k.d) - doubleOf(0x3DEA39EF35793C76ull) * k.d;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= 14; i++) {
        // Each term is derived from the one before by the factor r / i, so the division happens
        // before the multiplication. Writing term * r / i instead would round differently.
        term = term * (r / i);
        sum = sum + term;
    }
    // Scaling comes last so that a subnormal result is rounded once. For y = -745, k is -1075 and
    // sum about 1.14; 1.14 * 2^-1075 is more than half the least subnormal and rounds up to it.
    return ldexp(sum, (int)k.i);
}

// x - x is NaN for infinite and NaN arguments alike. Finite arguments are widened to double, and
// the only rounding to float is the one on return.
REF_O0 float refSinf(float x) {
    if (isnan(x) || isinf(x)) return x - x;
    double s, c;
    refSinCos(x, &s, &c);
    return (float)s;
}

REF_O0 float refCosf(float x) {
    // The guard is needed here: an infinite x would otherwise carry through the even polynomial
    // and come out as +inf instead of NaN.
    if (isnan(x) || isinf(x)) return x - x;
    double s, c;
    refSinCos(x, &s, &c);
    return (float)c;
}

REF_O0 float refTanf(float x) {
    if (isnan(x) || isinf(x)) return x - x;
    double s, c;
    refSinCos(x, &s, &c);
    // Divides in double and narrows afterwards. Narrowing sine and cosine first would add two
    // roundings, and at 1e20 both would already be infinite in float, making the quotient NaN.
    return (float)(s / c);
}

// Brings the argument to at most 1 by taking the reciprocal, halves the angle twice and sums
// twelve series terms. For x = 1, t goes from 1 to 0.4142 to 0.1989; the series gives 0.19635, and
// four times that is 0.7854. An infinite x needs no special case: its reciprocal is 0 and the
// complement gives pi/2.
REF_O0 float refAtanf(float x) {
    if (isnan(x)) return x;
    double a = fabs((double)x);
    bool comp = a > 1;
    double t = comp ? 1 / a : a;
    // If t is the tangent of an angle, t / (sqrt(t * t + 1) + 1) is the tangent of half of it. Two
    // rounds leave a quarter of the angle, which the factor 4.0 below undoes.
    t = t / (sqrt(t * t + 1) + 1);
    t = t / (sqrt(t * t + 1) + 1);
    double z = t * t, sum = 0, ti = t;
    for (int i = 0; i < 12; i++) {
        sum = sum + ((i & 1) ? -ti : ti) / (2 * i + 1);
        ti = ti * z;
    }
    double s = sum * 4.0;
    // For a above 1 the sum is the arctangent of the reciprocal, hence the complement to pi/2. The
    // sign must follow this step, since the complement is formed for the positive angle; signbit
    // rather than x < 0 keeps -0.
    if (comp) s = doubleOf(0x3FF921FB54442D18ull) - s;
    if (signbit(x)) s = -s;
    return (float)s;
}

REF_O0 float refPowf(float x, float y) {
    // The order of these early returns decides the mixed cases: a zero exponent wins over a NaN
    // base, and NaN wins over a base of one.
    if (y == 0) return 1.0f;
    if (isnan(x) || isnan(y)) return y + x;
    // The comparison holds for -0 too, so the sign of a zero base is dropped even for odd
    // exponents.
    if (x == 0) return y > 0 ? 0.0f : __builtin_inff();
    // Without this, 1 to an infinite power would compute log(1) * inf = 0 * inf, which is NaN.
    if (x == 1) return 1.0f;
    if (x < 0) {
        RefInt k = refNearest(y);
        // Odd only if y is a whole number with its low bit set. An exponent beyond the int64
        // range, such as 1e30, saturates in refNearest, no longer equals k.d and so counts as not
        // odd.
        bool odd = (double)y == k.d && (k.i & 1);
        // Has to precede the integer check below: -inf to the power 0.5 is +inf, while a finite
        // negative base with a fractional exponent is NaN.
        if (isinf(x)) return y > 0 ? (odd ? -__builtin_inff() : __builtin_inff()) : (odd ? -0.0f : 0.0f);
        if ((double)y != k.d) return __builtin_nanf("");
        // Works on the magnitude and puts the sign back for odd exponents: (-2)^3 gives exp(3 *
        // log 2) = 8, returned as -8.
        double r = refExp(refLog(-(double)x) * y);
        return (float)(odd ? -r : r);
    }
    // An infinite base cannot go through refLog, because frexp has no mantissa and exponent to
    // offer for it.
    if (isinf(x)) return y > 0 ? __builtin_inff() : 0.0f;
    return (float)refExp(refLog(x) * y);
}

// A small generator for the sweeps (the game's own is under test elsewhere).
struct SweepRng {
    // A constant start makes each run test the same arguments, so a failure can be repeated. It
    // must not be zero, since the shifts and xors below would then produce zeros for ever.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Drops the lowest 16 bits of the state and returns the next 32.
        return (uint32_t)(s >> 16);
    }
    // A float with its exponent drawn from [lo, hi] (biased -127 offset removed).
    float floatIn(int lo, int hi) {
        // With lo = -12 and hi = 14 the remainder is 0 to 26 and the stored exponent 115 to 141,
        // so magnitudes run from 2^-12 to just below 2^15. Staying within -126 to 127 keeps the
        // results normal numbers.
        uint32_t e = (uint32_t)(lo + (int)(next() % (uint32_t)(hi - lo + 1)) + 127);
        // The mask keeps a random sign and fraction and clears the exponent field for e.
        return floatOf((next() & 0x807FFFFFu) | (e << 23));
    }
};

// Two NaNs count as equal whatever their sign or payload, as these may vary with operand order.
// Zeros of different sign do not.
bool sameBits(float a, float b) { return (isnan(a) && isnan(b)) || bitsOf(a) == bitsOf(b); }
bool sameBits(double a, double b) { return (isnan(a) && isnan(b)) || bitsOf(a) == bitsOf(b); }

// The tables check chosen points; this sweep compares many more against the reference functions
// above. A deliberate change to the operation sequence therefore has to be made in the program, in
// the reference and in the tables.
TEST(DetMath, AgreesWithAnUnoptimisedReference) {
    SweepRng rng;
    int mismatches = 0;
    auto check = [&](const char *name, float x, float got, float want) {
        // The increment runs only when the bits differ, so mismatches counts failures alone. After
        // ten reports the rest are counted silently.
        if (sameBits(got, want) || ++mismatches > 10) return;
        ADD_FAILURE() << name << "(" << x << " bits 0x" << std::hex << bitsOf(x) << "): got 0x" << bitsOf(got)
                      << ", want 0x" << bitsOf(want);
    };
    for (int n = 0; n < 6000; n++) {
        // Mostly the range games use, some of every float (huge, subnormal, NaN).
        float x = n % 4 == 3 ? floatOf(rng.next() ^ (rng.next() << 16)) : rng.floatIn(-12, 14);
        check("sinf", x, sinf(x), refSinf(x));
        check("cosf", x, cosf(x), refCosf(x));
        check("tanf", x, tanf(x), refTanf(x));
        check("atanf", x, atanf(x), refAtanf(x));
    }
    for (int n = 0; n < 6000; n++) {
        float x, y;
        // Four kinds of operands take turns, because purely random bit patterns would mostly
        // overflow, underflow or give NaN and seldom reach the ordinary path.
        switch (n % 4) {
        case 0: x = fabsf(rng.floatIn(-20, 20)), y = rng.floatIn(-8, 6); break;
        // A negative base with a whole exponent from -20 to 20, so the sign rule for odd and even
        // exponents is exercised instead of the NaN answer.
        case 1: x = -fabsf(rng.floatIn(-6, 6)), y = (float)((int)(rng.next() % 41) - 20); break;
        case 2: x = 2.0f, y = -(float)(rng.next() % 2000) / 8.0f; break; // down through the subnormals
        default: x = floatOf(rng.next() ^ (rng.next() << 16)), y = floatOf(rng.next() ^ (rng.next() << 16)); break;
        }
        float got = powf(x, y), want = refPowf(x, y);
        if (!sameBits(got, want) && ++mismatches <= 10) {
            ADD_FAILURE() << "powf(" << x << ", " << y << "): got 0x" << std::hex << bitsOf(got) << ", want 0x"
                          << bitsOf(want);
        }
    }
    for (int n = 0; n < 3000; n++) {
        // Spans -760 to 720, which passes both cut-offs of the exponential at -745 and 709.
        double y = -760.0 + 1480.0 * (double)rng.next() / 4294967296.0;
        // The mask clears the sign and the lowest exponent bit. The exponent field can then never
        // be all ones, so infinity and NaN are excluded; the lx > 0 test below excludes zero.
        double lx = doubleOf(((uint64_t)rng.next() << 32 | rng.next()) & 0x7FEFFFFFFFFFFFFFull);
        if (!sameBits(detmExp(y), refExp(y)) && ++mismatches <= 10) ADD_FAILURE() << "detmExp(" << y << ")";
        if (lx > 0 && !sameBits(detmLog(lx), refLog(lx)) && ++mismatches <= 10) ADD_FAILURE() << "detmLog(" << lx << ")";
    }
    // Results in the subnormal range take the one rounding of ldexp.
    for (int n = 0; n < 3000; n++) {
        // Spans -745 to -708. The smallest normal double is about e^-708.4, so nearly all of these
        // results are subnormal.
        double y = -745.0 + 37.0 * (double)rng.next() / 4294967296.0;
        if (!sameBits(detmExp(y), refExp(y)) && ++mismatches <= 10) ADD_FAILURE() << "detmExp(" << y << ")";
    }
    // The only check that sees mismatches beyond the tenth, so it also gives the total.
    EXPECT_EQ(mismatches, 0);
}

} // namespace

// tanf takes sine and cosine from one reduction; the quotient must be the one
// of the two separate kernels, bit for bit.
TEST(DetMath, TangentIsTheQuotientOfTheKernels) {
    // The state is local and starts from a constant, apart from the generators the game itself
    // draws from.
    u64 state = 0x7A4F;
    for (int i = 0; i < 20000; i++) {
        uint32_t bits = (uint32_t)randomGetNextFrom(&state);
        float x = floatOf(bits);
        // Random patterns include NaN and infinity, for which tanf must give NaN; the test of
        // non-finite arguments covers them.
        if (isnan(x) || isinf(x)) continue;
        float want = (float)(detmSin((double)x) / detmCos((double)x));
        // Stops at the first difference, unlike the sweep above. A NaN quotient is accepted as any
        // NaN only if its bits equal kNaN, and otherwise has to match exactly.
        ASSERT_TRUE(sameFloat(tanf(x), bitsOf(want))) << "x bits " << std::hex << bits;
    }
}

// Calls inside the program reach the game's inverse functions, not the C
// library's: the library's atan2f answers in (-pi, pi] and its acosf(1) is 0.
TEST(DetMath, InverseFunctionsAreTheGames) {
    // Volatile keeps the compiler from evaluating the calls itself with its built-in knowledge of
    // these functions, which would give the library's answers whatever function is linked.
    volatile float minusOne = -1.0f, one = 1.0f;
    // The library would return -2.356 (-3 pi / 4) for this quadrant. The expected 3.927 is the
    // same direction expressed as 5 pi / 4.
    EXPECT_NEAR(atan2f(minusOne, minusOne), 3.927f, 1e-3f);
    EXPECT_GT(acosf(one), 0.0027f);
    // The library's asinf(-1) is -1.5708, just below this bound, so the check separates the two.
    EXPECT_GT(asinf(minusOne), -1.5707f);
}

#undef REF_O0
