// The colour combiner: canonical program identities from combine modes, the
// pool of combiner records, the feature record of an identity, and the
// lookup that builds a missing program and remembers it for the next run.
#include "gfx/gfx_cc.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_state.h"

#include "port_crash.h"

// Turns a combine mode and option bits into a program identity and finds or builds the program for
// it. gfx_generate_cc unpacks the key's mode, folds equivalent modes together and packs sixteen
// 4-bit item codes into shader_id0; gfx_cc_get_features unpacks the same codes into flags for a
// generator. gfx_lookup_or_create_shader_program asks the backend for an identity and builds it on
// a miss, which also changes the bound program in rendering_state. The pool, prev_combiner and the
// bound program all hold pointers that die with the programs, so gfx_forget_programs drops them
// together.
std::map<ColorCombinerKey, ColorCombiner> color_combiner_pool;
ColorCombiner *prev_combiner;

enum { CC_LOG_WARNING = 2 };

// Colour and alpha selectors as the console reads them.
#define CC_COLOR_ZERO 31
#define CC_ALPHA_ZERO 7

// Cycle 0 sits in bits 0 to 27 of the mode and cycle 1 in bits 28 to 55. Within a cycle the colour
// a, b, c, d take 4, 4, 5 and 3 bits and the alpha ones 3 bits each, the layout packCombine in
// gfx_dl.cpp writes, so the two must change together.
static void ccReadCycle(uint64_t mode, int cycle, uint8_t out[2][4]) {
    uint32_t bits = (uint32_t)(mode >> (28 * cycle)) & 0x0FFFFFFFu;
    out[0][0] = bits & 15u;
    out[0][1] = (bits >> 4) & 15u;
    out[0][2] = (bits >> 8) & 31u;
    out[0][3] = (bits >> 13) & 7u;
    out[1][0] = (bits >> 16) & 7u;
    out[1][1] = (bits >> 19) & 7u;
    out[1][2] = (bits >> 22) & 7u;
    out[1][3] = (bits >> 25) & 7u;
}

// Terms that cancel become zero, so equivalent modes share one identity.
static void ccSimplify(uint8_t c[2][4]) {
    uint8_t *rgb = c[0];
    if (rgb[3] == 7) rgb[3] = CC_COLOR_ZERO;
    // The item computes (a - b) * c + d, so a zero c removes the product and a and b with it,
    // while d stays. For the same reason a equal to b clears c below; a = 15 and b = 8 also
    // cancel, since both have become 31 by then.
    if (rgb[2] >= 16) {
        rgb[0] = rgb[1] = rgb[2] = CC_COLOR_ZERO;
    } else {
        if (rgb[0] >= 8) rgb[0] = CC_COLOR_ZERO;
        if (rgb[1] >= 8) rgb[1] = CC_COLOR_ZERO;
        if (rgb[0] == rgb[1]) rgb[0] = rgb[1] = rgb[2] = CC_COLOR_ZERO;
    }
    uint8_t *a = c[1];
    if (a[0] == a[1] || a[2] == 7) a[0] = a[1] = a[2] = CC_ALPHA_ZERO;
}

// Numbers the inputs of one channel: a selector met again reuses its number.
struct CcInputs {
    uint8_t count;
    uint8_t *mapping;
    uint8_t number(uint8_t selector) {
        // Numbers start at 1 and equal the codes SHADER_INPUT_1 to SHADER_INPUT_4, so the result
        // goes straight into a nibble. Selectors 4, 3, 4 give 1, 2, 1 and leave {4, 3} in the
        // mapping. A fifth distinct selector is not stored and reads as zero.
        for (uint8_t i = 0; i < count; i++)
            if (mapping[i] == selector) return (uint8_t)(i + 1);
        if (count >= CC_MAX_INPUTS) {
            sysLogPrintf(CC_LOG_WARNING, "Unsupported ccmux: %d", selector);
            return SHADER_0;
        }
        mapping[count++] = selector;
        return count;
    }
};

void gfx_generate_cc(ColorCombiner *comb, const ColorCombinerKey &key) {
    bool two = (key.options & CC_OPT_2CYC) != 0;
    uint8_t c[2][2][4] = {{{CC_COLOR_ZERO, CC_COLOR_ZERO, CC_COLOR_ZERO, CC_COLOR_ZERO},
                           {CC_ALPHA_ZERO, CC_ALPHA_ZERO, CC_ALPHA_ZERO, CC_ALPHA_ZERO}},
                          {{CC_COLOR_ZERO, CC_COLOR_ZERO, CC_COLOR_ZERO, CC_COLOR_ZERO},
                           {CC_ALPHA_ZERO, CC_ALPHA_ZERO, CC_ALPHA_ZERO, CC_ALPHA_ZERO}}};
    for (int cycle = 0; cycle < (two ? 2 : 1); cycle++) {
        ccReadCycle(key.combine_mode, cycle, c[cycle]);
        ccSimplify(c[cycle]);
    }
    if (two) {
        // This test must follow ccSimplify, because simplifying can remove a read of selector 0,
        // the combined value: a second cycle with a = b = 0 no longer uses the first. A first
        // cycle whose result is not read is blanked, so modes that differ just there get one
        // identity.
        const uint8_t *rgb1 = c[1][0], *a1 = c[1][1];
        bool rgbReadsCombined = rgb1[0] == 0 || rgb1[1] == 0 || rgb1[2] == 0 || rgb1[3] == 0;
        if (!rgbReadsCombined)
            for (int k = 0; k < 4; k++) c[0][0][k] = CC_COLOR_ZERO;
        // Alpha C 0 is the level-of-detail fraction, not the combined value.
        bool alphaReadsCombined = rgb1[2] == 7 || a1[0] == 0 || a1[1] == 0 || a1[3] == 0;
        if (!alphaReadsCombined)
            for (int k = 0; k < 4; k++) c[0][1][k] = CC_ALPHA_ZERO;
    }

    *comb = ColorCombiner{};
    uint8_t nib[2][2][4] = {};
    // The mapping points into the record, so it is filled after the record was cleared. Both
    // cycles share this one numbering: a selector used in cycle 0 and again in cycle 1 is a single
    // input.
    CcInputs colour{0, comb->shader_input_mapping[0]};
    for (int cycle = 0; cycle < (two ? 2 : 1); cycle++) {
        for (int k = 0; k < 4; k++) {
            uint8_t s = c[cycle][0][k];
            uint8_t &out = nib[cycle][0][k];
            switch (s) {
            case 0: out = SHADER_COMBINED; break;
            case 1: out = SHADER_TEXEL0; comb->used_textures[0] = true; break;
            case 2: out = SHADER_TEXEL1; comb->used_textures[1] = true; break;
            case 6: out = SHADER_1; break;
            case 7: out = SHADER_NOISE; break;
            case 8: out = SHADER_TEXEL0A; comb->used_textures[0] = true; break;
            case 9: out = SHADER_TEXEL1A; comb->used_textures[1] = true; break;
            case CC_COLOR_ZERO: out = SHADER_0; break;
            case 3: case 4: case 5: case 10: case 11: case 12: case 13: case 14:
                out = colour.number(s);
                break;
            default:
                sysLogPrintf(CC_LOG_WARNING, "Unsupported ccmux: %d", s);
                out = SHADER_0;
                break;
            }
        }
    }
    // Alpha numbers its inputs from 1 again in its own mapping row, so input 1 of alpha may stand
    // for another selector than input 1 of colour. In one-cycle mode cycle 1 still holds zero
    // selectors and adds no input.
    CcInputs alpha{0, comb->shader_input_mapping[1]};
    for (int cycle = 0; cycle < 2; cycle++) {
        for (int k = 0; k < 4; k++) {
            uint8_t s = c[cycle][1][k];
            uint8_t &out = nib[cycle][1][k];
            switch (s) {
            // In position c (k == 2) alpha selector 0 is the level-of-detail fraction; it is
            // stored as 13, the number the colour channel uses for it. Selector 6 likewise means
            // the constant one except in c, where it becomes an input.
            case 0: out = k == 2 ? alpha.number(13) : (uint8_t)SHADER_COMBINED; break;
            case 1: out = SHADER_TEXEL0; comb->used_textures[0] = true; break;
            case 2: out = SHADER_TEXEL1; comb->used_textures[1] = true; break;
            case 6: out = k == 2 ? alpha.number(6) : (uint8_t)SHADER_1; break;
            case 3: case 4: case 5: out = alpha.number(s); break;
            default: out = SHADER_0; break;
            }
        }
    }
    uint64_t id0 = 0;
    // Nibble n belongs to cycle n / 8, channel (n / 4) % 2 and item n % 4. Nibble 13, for example,
    // is item b of the alpha of cycle 1 and lies in bits 52 to 55.
    for (int n = 0; n < 16; n++) id0 |= (uint64_t)nib[n / 8][(n / 4) % 2][n % 4] << (4 * n);
    comb->shader_id0 = id0;
    comb->shader_id1 = (uint32_t)key.options;
}

void gfx_cc_get_features(uint64_t shader_id0, uint32_t shader_id1, CCFeatures *out) {
    *out = CCFeatures{};
    for (int n = 0; n < 16; n++) {
        uint8_t v = (uint8_t)((shader_id0 >> (4 * n)) & 15u);
        out->c[n / 8][(n / 4) % 2][n % 4] = v;
        // num_inputs ends as the highest input number found in either channel, not the sum of
        // both.
        if (v >= SHADER_INPUT_1 && v <= SHADER_INPUT_7 && v > out->num_inputs) out->num_inputs = v;
        if (v == SHADER_TEXEL0 || v == SHADER_TEXEL0A) out->used_textures[0] = true;
        if (v == SHADER_TEXEL1 || v == SHADER_TEXEL1A) out->used_textures[1] = true;
    }
    uint32_t o = shader_id1;
    out->opt_alpha = o & CC_OPT_ALPHA;
    out->opt_fog = o & CC_OPT_FOG;
    out->opt_texture_edge = o & CC_OPT_TEXTURE_EDGE;
    out->opt_noise = o & CC_OPT_NOISE;
    out->opt_2cyc = o & CC_OPT_2CYC;
    out->opt_alpha_threshold = o & CC_OPT_ALPHA_THRESHOLD;
    out->opt_invisible = o & CC_OPT_INVISIBLE;
    out->opt_grayscale = o & CC_OPT_GRAYSCALE;
    out->opt_blur = o & CC_OPT_BLUR;
    out->opt_alpha_cvg_sel = o & CC_OPT_ALPHA_CVG_SEL;
    out->opt_nopersp_shade = o & CC_OPT_NOPERSP_SHADE;
    out->opt_sky_rgb5 = o & CC_OPT_SKY_RGB5;
    out->opt_qv_farclip = o & CC_OPT_QV_FARCLIP;
    out->opt_qv_pixfog = o & CC_OPT_QV_PIXFOG;
    out->opt_qv_sky_pixdiv = o & CC_OPT_QV_SKY_PIXDIV;
    for (int t = 0; t < 2; t++)
        for (int st = 0; st < 2; st++) out->clamp[t][st] = (o >> (CC_OPT_CLAMP_SHIFT + 2 * t + st)) & 1u;
    for (int cycle = 0; cycle < 2; cycle++) {
        for (int ch = 0; ch < 2; ch++) {
            const uint8_t *s = out->c[cycle][ch];
            // With (a - b) * c + d, a zero c leaves d, zero b and d leave a * c, and b equal to d
            // makes a blend from b to a by c. The flags can hold together: an item of four zeros
            // sets all three.
            out->do_single[cycle][ch] = s[2] == SHADER_0;
            out->do_multiply[cycle][ch] = s[1] == SHADER_0 && s[3] == SHADER_0;
            out->do_mix[cycle][ch] = s[1] == s[3];
        }
        const uint8_t *rgb = out->c[cycle][0], *a = out->c[cycle][1];
        // The comparison is between codes, so colour and alpha count as the same even when their
        // equal input numbers map to different selectors.
        out->color_alpha_same[cycle] = rgb[0] == a[0] && rgb[1] == a[1] && rgb[2] == a[2] && rgb[3] == a[3];
    }
}

bool gfx_cc_id_supported(uint64_t shader_id0) {
    for (int n = 0; n < 16; n++) {
        uint32_t v = (uint32_t)(shader_id0 >> (4 * n)) & 15u;
        // Identities from gfx_generate_cc pass this test, as its numbering stops at 4 and it does
        // not emit SHADER_LOD_FRAC.
        if ((v > SHADER_INPUT_4 && v <= SHADER_INPUT_7) || v == SHADER_LOD_FRAC) return false;
    }
    return true;
}

void gfx_cc_pool_clear(void) {
    color_combiner_pool.clear();
    // Clearing the map frees its records, so a pointer kept to one of them would dangle.
    prev_combiner = nullptr;
}

ShaderProgram *gfx_lookup_or_create_shader_program(uint64_t shader_id0, uint32_t shader_id1) {
    if (!gfx_rapi) return nullptr;
    // A program that is found is returned without being bound, and rendering_state stays as it
    // was; a miss leaves the new program bound. Without a backend the result is null.
    ShaderProgram *prg = gfx_rapi->lookup_shader(shader_id0, shader_id1);
    if (prg) return prg;
    // The pending batch belongs to the bound program: draw it before another
    // one is bound.
    gfx_flush();
    gfx_rapi->unload_shader(rendering_state.shader_program);
    prg = gfx_rapi->create_and_load_new_shader(shader_id0, shader_id1);
    qv_state_serial++;
    rendering_state.shader_program = prg;
    gfx_prewarm_record(shader_id0, shader_id1);
    return prg;
}

void gfx_forget_programs(void) {
    // The backend drops its programs first, then the records whose slots point at them, then the
    // bound pointer. The raised serial marks the state as changed.
    if (gfx_rapi && gfx_rapi->clear_shaders) gfx_rapi->clear_shaders();
    gfx_cc_pool_clear();
    rendering_state.shader_program = nullptr;
    qv_state_serial++;
}
