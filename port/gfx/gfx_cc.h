// The colour combiner: a combine mode and the renderer's option bits become
// a canonical program identity (shader_id0, shader_id1), one combiner record
// per distinct key, and the feature record the device's shader generator
// writes its program from. Renderer-internal.
#pragma once

#include <stdint.h>

#include <map>

struct ShaderProgram;

// Option bits of shader_id1.
#define CC_OPT_ALPHA (1u << 0)
#define CC_OPT_FOG (1u << 1)
#define CC_OPT_TEXTURE_EDGE (1u << 2)
#define CC_OPT_NOISE (1u << 3)
#define CC_OPT_2CYC (1u << 4)
#define CC_OPT_ALPHA_THRESHOLD (1u << 5)
#define CC_OPT_INVISIBLE (1u << 6)
#define CC_OPT_GRAYSCALE (1u << 7)
#define CC_OPT_CLAMP_SHIFT 8 // four bits: texture 0 S, T, texture 1 S, T
#define CC_OPT_BLUR (1u << 12)
#define CC_OPT_ALPHA_CVG_SEL (1u << 13)
#define CC_OPT_NOPERSP_SHADE (1u << 14)
#define CC_OPT_SKY_RGB5 (1u << 15)
#define CC_OPT_QV_FARCLIP (1u << 28)
#define CC_OPT_QV_PIXFOG (1u << 29)
#define CC_OPT_QV_SKY_PIXDIV (1u << 30)

// Item codes of the nibbles of shader_id0.
enum {
    SHADER_0 = 0,
    SHADER_INPUT_1 = 1,
    SHADER_INPUT_2,
    SHADER_INPUT_3,
    SHADER_INPUT_4,
    SHADER_INPUT_5,
    SHADER_INPUT_6,
    SHADER_INPUT_7,
    SHADER_TEXEL0 = 8,
    SHADER_TEXEL0A,
    SHADER_TEXEL1,
    SHADER_TEXEL1A,
    SHADER_1,
    SHADER_COMBINED,
    SHADER_NOISE,
    SHADER_LOD_FRAC,
};

// The mapping keeps room for seven inputs per channel, but a program names
// at most four (the generator has text for four); further selectors become
// SHADER_0.
#define CC_MAPPING_INPUTS 7
#define CC_MAX_INPUTS 4
// One program slot per value of the four clamp bits.
#define CC_PRG_SLOTS 16

struct ColorCombinerKey {
    uint64_t combine_mode;
    uint64_t options;
    bool operator<(const ColorCombinerKey &o) const {
        return combine_mode != o.combine_mode ? combine_mode < o.combine_mode : options < o.options;
    }
    bool operator==(const ColorCombinerKey &o) const {
        return combine_mode == o.combine_mode && options == o.options;
    }
};

struct ColorCombiner {
    uint64_t shader_id0;
    uint32_t shader_id1;
    bool used_textures[2];
    ShaderProgram *prg[CC_PRG_SLOTS];
    // [channel 0 colour, 1 alpha][input number - 1]: the selector behind it.
    uint8_t shader_input_mapping[2][CC_MAPPING_INPUTS];
};

struct CCFeatures {
    uint8_t c[2][2][4]; // [cycle][channel][a, b, c, d]
    bool opt_alpha, opt_fog, opt_texture_edge, opt_noise, opt_2cyc, opt_alpha_threshold, opt_invisible,
        opt_grayscale, opt_blur, opt_alpha_cvg_sel, opt_nopersp_shade, opt_sky_rgb5, opt_qv_farclip,
        opt_qv_pixfog, opt_qv_sky_pixdiv;
    bool used_textures[2];
    bool clamp[2][2]; // [texture][S, T]
    int num_inputs;
    bool do_single[2][2], do_multiply[2][2], do_mix[2][2]; // [cycle][channel]
    bool color_alpha_same[2];
};

// Fills shader_id0, shader_id1, used_textures and the mapping of a new
// entry (prg is left alone).
void gfx_generate_cc(ColorCombiner *comb, const ColorCombinerKey &key);
void gfx_cc_get_features(uint64_t shader_id0, uint32_t shader_id1, CCFeatures *out);
// Whether every item of an identity is one the generator can write (inputs
// 1 to 4, no level-of-detail item): identities read from files may not be.
bool gfx_cc_id_supported(uint64_t shader_id0);

// The pool of combiner records, never emptied while the process runs except
// when every program is dropped (filter change; tests).
extern std::map<ColorCombinerKey, ColorCombiner> color_combiner_pool;
extern ColorCombiner *prev_combiner;
// Empties the pool (the programs its slots point at must be gone too).
void gfx_cc_pool_clear(void);
