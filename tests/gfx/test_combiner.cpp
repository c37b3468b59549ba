// The colour combiner on literal combine modes: canonical identities, the
// input mapping, texture use, the four-input bound, and the features the
// generator reads back from an identity.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_cc.h"

#include <stdio.h>

namespace combiner_test {

namespace {

// One cycle's selectors packed as the combine mode holds them.
uint64_t cycle(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab, uint32_t ac, uint32_t ad) {
    // The fields are 4, 4, 5 and 3 bits for colour A to D, then 3 bits for each alpha selector, 28
    // bits in all. Nothing is masked, so an oversized selector would spill into the next field.
    // For example cycle(1, 1, 4, 3, 7, 7, 7, 7) gives 0x0FFF6411.
    return a | b << 4 | c << 8 | d << 13 | aa << 16 | ab << 19 | ac << 22 | (uint64_t)ad << 25;
}
// The second cycle starts at bit 28, right after the 28 bits that cycle() fills.
uint64_t twoCycles(uint64_t c0, uint64_t c1) { return c0 | c1 << 28; }

// Alpha selector 7 in all four places leaves the alpha half of the identity 0, so a case built
// with it shows colour effects alone.
const uint32_t kAlphaZero[4] = {7, 7, 7, 7};

class Combiner : public DlFixture {
  protected:
    // Calls the generator directly with a literal key, so a case needs no display list and no
    // triangle.
    ColorCombiner gen(uint64_t mode, uint32_t options) {
        ColorCombiner cc;
        gfx_generate_cc(&cc, ColorCombinerKey{mode, options});
        return cc;
    }
    // The combine mode the set-combine command packs from its two words.
    uint64_t packed(uint32_t w0, uint32_t w1) {
        // Goes through the interpreter, so the test covers the command's packing and the generator
        // together.
        run({{w0, w1}});
        return rdp.combine_mode;
    }
};

TEST_F(Combiner, CommandWordsToIdentities) {
    // These words select shade as D for both colour and alpha, with A, B and C at their highest
    // values. Each half therefore reduces to 0x1000: D is input 1 and the rest is zero.
    ColorCombiner shade = gen(packed(0xFCFFFFFFu, 0xFFFE793Cu), 0);
    EXPECT_EQ(shade.shader_id0, 0x10001000ull);
    EXPECT_EQ(shade.shader_input_mapping[0][0], 4) << "shade";
    EXPECT_EQ(shade.shader_input_mapping[1][0], 4);
    EXPECT_FALSE(shade.used_textures[0]);
    EXPECT_FALSE(shade.used_textures[1]);

    // Each half is 0x0108, read from the low nibble up as A = 8 (texel 0), B = 0, C = 1 (input 1),
    // D = 0: texel 0 times the first input.
    ColorCombiner tex = gen(packed(0xFC121824u, 0xFF33FFFFu), CC_OPT_ALPHA | CC_OPT_FOG);
    EXPECT_EQ(tex.shader_id0, 0x01080108ull);
    EXPECT_EQ(tex.shader_id1, CC_OPT_ALPHA | CC_OPT_FOG);
    EXPECT_TRUE(tex.used_textures[0]);
    EXPECT_FALSE(tex.used_textures[1]);
}

TEST_F(Combiner, CanonicalForms) {
    const uint32_t *z = kAlphaZero;
    // An identity holds 16 bits for each half, in the order cycle 0 colour, cycle 0 alpha, cycle 1
    // colour, cycle 1 alpha. Inputs are numbered from 1 as they are met, and the map gives the
    // selector behind each number. In the dropped-cycle case the kept colour is 0x3218: texel 0,
    // then shade, env and prim as inputs 1 to 3, so the map begins {4, 5} and the first cycle
    // takes no number. In the last case prim stays input 1 in both cycles: 0x0C01, then 0x120D.
    struct Case {
        const char *what;
        uint64_t mode;
        uint32_t options;
        uint64_t id0;
        uint8_t map[2][2]; // first two inputs of each channel
        bool tex[2];
    } cases[] = {
        {"texel 0 - texel 0 leaves prim", cycle(1, 1, 4, 3, z[0], z[1], z[2], z[3]), 0, 0x1000ull, {{3, 0}, {0, 0}},
         {false, false}},
        {"C of 16 or more keeps D only", cycle(1, 3, 16, 4, z[0], z[1], z[2], z[3]), 0, 0x1000ull, {{4, 0}, {0, 0}},
         {false, false}},
        {"C of 31 likewise", cycle(2, 5, 31, 6, z[0], z[1], z[2], z[3]), 0, 0xC000ull, {{0, 0}, {0, 0}},
         {false, false}},
        {"alpha C 0 is the level-of-detail fraction", cycle(15, 15, 31, 7, 4, 7, 0, 7), 0, 0x02010000ull,
         {{0, 0}, {4, 13}}, {false, false}},
        {"alpha C 6 is the primitive fraction", cycle(15, 15, 31, 7, 1, 7, 6, 7), 0, 0x01080000ull,
         {{0, 0}, {6, 0}}, {true, false}},
        {"a second cycle that never reads combined drops the first",
         twoCycles(cycle(2, 3, 4, 5, 1, 7, 3, 7), cycle(1, 4, 5, 3, z[0], z[1], z[2], z[3])), CC_OPT_2CYC,
         0x0000321800000000ull, {{4, 5}, {0, 0}}, {true, false}},
        {"one input number across cycles",
         twoCycles(cycle(3, 15, 6, 7, z[0], z[1], z[2], z[3]), cycle(0, 15, 4, 3, z[0], z[1], z[2], z[3])),
         CC_OPT_2CYC, 0x0000120D00000C01ull, {{3, 4}, {0, 0}}, {false, false}},
    };
    for (const Case &c : cases) {
        ColorCombiner cc = gen(c.mode, c.options);
        EXPECT_EQ(cc.shader_id0, c.id0) << c.what << std::hex << " got " << cc.shader_id0;
        for (int ch = 0; ch < 2; ch++)
            for (int i = 0; i < 2; i++) EXPECT_EQ(cc.shader_input_mapping[ch][i], c.map[ch][i]) << c.what;
        // A texture counts only if the reduced formula still reads it: texel 0 minus itself leaves
        // both flags false.
        EXPECT_EQ(cc.used_textures[0], c.tex[0]) << c.what;
        EXPECT_EQ(cc.used_textures[1], c.tex[1]) << c.what;
        // Without the two-cycle option the upper 32 bits, which belong to the second cycle, must
        // stay empty.
        if (!(c.options & CC_OPT_2CYC)) {
            EXPECT_EQ(cc.shader_id0 >> 32, 0u) << c.what << ": one cycle";
        }
    }
}

TEST_F(Combiner, AFifthInputBecomesZeroAndIsLogged) {
    // Five distinct colour inputs over two cycles: prim, shade, prim alpha,
    // env and shade alpha.
    uint64_t mode = twoCycles(cycle(3, 4, 10, 5, 7, 7, 7, 7), cycle(0, 4, 11, 3, 7, 7, 7, 7));
    // The capture encloses just the generator call, as the message goes to standard output while
    // the identity is being built.
    testing::internal::CaptureStdout();
    ColorCombiner cc = gen(mode, CC_OPT_2CYC);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unsupported ccmux: 11\n"), std::string::npos) << out;
    CCFeatures f;
    // Features are decoded from the identity alone, which shows that the dropped input is already
    // zero in the identity itself. The indices of f.c are cycle, then colour or alpha, then A to
    // D.
    gfx_cc_get_features(cc.shader_id0, cc.shader_id1, &f);
    EXPECT_EQ(f.num_inputs, 4);
    EXPECT_EQ(f.c[1][0][2], SHADER_0) << "the fifth input";
    EXPECT_EQ(f.c[1][0][1], f.c[0][0][1]) << "shade keeps its number";
    EXPECT_TRUE(gfx_cc_id_supported(cc.shader_id0));
    // Nibbles 1 to 4 name the inputs, so a 5 in place A is one past the last of them.
    EXPECT_FALSE(gfx_cc_id_supported(0x5ull));
    EXPECT_FALSE(gfx_cc_id_supported(0xF0ull));
}

TEST_F(Combiner, FeaturesOfAnIdentity) {
    // Cycle 0 colour (texel 0 - 0) * input 1 + texel 1, alpha (texel 0 - 0) * input 1 + 0.
    CCFeatures f;
    // The colour half 0xA108 and the alpha half 0x0108 differ in D alone, which is enough to make
    // color_alpha_same false for this cycle.
    gfx_cc_get_features(0x0108A108ull, CC_OPT_ALPHA | 0x5u << CC_OPT_CLAMP_SHIFT | CC_OPT_QV_PIXFOG, &f);
    EXPECT_EQ(f.num_inputs, 1);
    EXPECT_TRUE(f.used_textures[0]);
    EXPECT_TRUE(f.used_textures[1]) << "nibble 3 names texel 1";
    EXPECT_TRUE(f.opt_alpha);
    EXPECT_TRUE(f.opt_qv_pixfog);
    EXPECT_FALSE(f.opt_fog);
    EXPECT_TRUE(f.clamp[0][0]);
    EXPECT_FALSE(f.clamp[0][1]);
    EXPECT_TRUE(f.clamp[1][0]);
    EXPECT_FALSE(f.clamp[1][1]);
    EXPECT_FALSE(f.color_alpha_same[0]);
    EXPECT_TRUE(f.do_single[1][0]) << "an empty cycle is D alone";
    EXPECT_TRUE(f.color_alpha_same[1]);

    // Both halves are 0x0108. With B and D zero the formula is A times C, the plain multiply.
    gfx_cc_get_features(0x0108ull | 0x0108ull << 16, 0, &f);
    EXPECT_TRUE(f.do_multiply[0][0]);
    EXPECT_TRUE(f.color_alpha_same[0]);
    // From the low nibble up: A = 4, B = 3, C = 1, D = 3, that is (input 4 - input 3) * input 1 +
    // input 3.
    gfx_cc_get_features(0x3134ull, 0, &f); // B equals D: a blend from input 3 to input 4
    EXPECT_TRUE(f.do_mix[0][0]);
    EXPECT_FALSE(f.do_multiply[0][0]);
}

} // namespace

} // namespace combiner_test
