// The shader generator: texts of small keys line for line, and on a real
// context (llvmpipe under Xvfb) every option alone, both filter modes and the
// largest key compile and link with the float count the triangle stage
// writes.
#include "test_window_fixture.h"

#include "gfx/gfx_cc.h"

#include <string>

namespace {

// Colour (texel 0 - 0) * input 1 + 0, alpha the same items.
const uint64_t kTexShade = 0x0108ull | 0x0108ull << 16;
// Colour (texel 0 - texel 1) * input 1 + input 2, alpha (input 3 - input 4) * texel 0 + 0.
const uint64_t kLargest = 0x21A8ull | 0x0843ull << 16;
// The 0xF sets four clamp flags at once, S and T for both textures, and each flag costs one float
// per vertex. Together with the two textures and four inputs of kLargest this gives the 39 floats
// checked in the link test.
const uint32_t kLargestOpts = CC_OPT_ALPHA | CC_OPT_FOG | CC_OPT_GRAYSCALE | 0xFu << CC_OPT_CLAMP_SHIFT |
                              CC_OPT_QV_PIXFOG | CC_OPT_QV_SKY_PIXDIV | CC_OPT_QV_FARCLIP;

// The dialect and filter the generator reads, put back after each test.
class ShaderGenText : public ::testing::Test {
  protected:
    // Tests start from one fixed state: desktop GLSL 130, linear filter, depth clamp present. A
    // test may change these globals freely without restoring them, since TearDown also runs after
    // a failed assertion.
    void SetUp() override {
        savedClamp = gl_depth_clamp_present;
        savedFilter = current_filter_mode;
        savedEs = gl_es;
        // The version text is overwritten in place a few lines below, so its characters are
        // copied; keeping only its address would save nothing.
        snprintf(savedVersion, sizeof savedVersion, "%s", gl_glsl_version_str);
        // Without depth clamp the vertex text gains a line that scales gl_Position.z, which would
        // break the exact comparison in EmptyKeyLineForLine.
        gl_depth_clamp_present = true;
        current_filter_mode = FILTER_LINEAR;
        gl_es = false;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "130");
    }
    void TearDown() override {
        gl_depth_clamp_present = savedClamp;
        current_filter_mode = savedFilter;
        gl_es = savedEs;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "%s", savedVersion);
    }
    bool savedClamp, savedEs;
    FilteringMode savedFilter;
    // Room for 15 characters and the terminator; snprintf would cut a longer version text, and
    // TearDown would then put back the cut one.
    char savedVersion[16];
};

TEST_F(ShaderGenText, EmptyKeyLineForLine) {
    std::string vs, fs;
    uint8_t floats = 0;
    gfx_opengl_shader_texts(0, 0, &vs, &fs, &floats);
    EXPECT_EQ(floats, 4);
    // The vertex text is compared whole. The fragment text is pinned only at its start and its
    // end, so what the generator writes between them may change, as long as uTex does not appear.
    EXPECT_EQ(vs, "#version 130\n#define INPUT in\n#define OUTPUT out\nINPUT vec4 aVtxPos;\nvoid main() {\n"
                  "    gl_Position = aVtxPos;\n}\n");
    const char *tail = "out vec4 outColor;\nvoid main() {\n    vec3 texel;\n    texel = vec3(0.0, 0.0, 0.0);\n"
                       "    texel = WRAP(texel, -1.01, 1.01);\n    texel = WRAP(texel, -0.51, 1.51);\n"
                       "    texel = clamp(texel, 0.0, 1.0);\n    OUTPUT_COLOR = vec4(texel, 1.0);\n}\n";
    // Stops the test before the subtraction below: with a text shorter than the tail the unsigned
    // difference would wrap and substr would throw.
    ASSERT_GE(fs.size(), strlen(tail));
    EXPECT_EQ(fs.substr(fs.size() - strlen(tail)), tail) << fs;
    EXPECT_EQ(fs.find("#version 130\n#define INPUT in\n#define OUTPUT_COLOR outColor\n"), 0u) << fs;
    EXPECT_EQ(fs.find("uTex"), std::string::npos);
}

// Each row generates one pair of texts and searches them for fragments. The fragments include
// indentation and line ends, so a change of spacing in the generator fails a row just as a changed
// formula does.
TEST_F(ShaderGenText, DialectsFormulasAndHooks) {
    struct Case {
        const char *what;
        // Each 16-bit group encodes (a - b) * c + d, lowest hex digit first. 0x0901 has a=1 and
        // c=9 and gives vInput1 * texVal0.a; 0x0109 swaps them, and the scalar alpha must then be
        // splatted to a vec3. Colour starts at bit 0, alpha at bit 16 and the second cycle's
        // colour at bit 32, where 0xD000 has only d set and passes the first cycle's result on as
        // texel.rgb.
        uint64_t id0;
        uint32_t id1;
        bool es, clamp, three;
        // fsLacks is looked for in both texts, not only the fragment one: the ES row uses it to
        // rule out the z scaling of the vertex shader. Null skips the check.
        const char *vsHas, *fsHas, *fsLacks;
    } cases[] = {
        {"no depth clamp scales z", 0, 0, false, false, false, "    gl_Position.z *= 0.3f;\n", "", nullptr},
        {"ES", 0, 0, true, true, false, "#version 300 es\nprecision mediump float;\n", "precision mediump float;\n",
         "gl_Position.z"},
        {"differing alpha: vec4(colour, alpha)", 0x0108ull | 0x8000ull << 16, CC_OPT_ALPHA, false, true, false, "",
         "    texel = vec4(texVal0.rgb * vInput1.rgb, texVal0.a);\n", nullptr},
        {"same items with alpha: one vec4 formula", kTexShade, CC_OPT_ALPHA, false, true, false, "",
         "    texel = texVal0 * vInput1;\n", nullptr},
        {"texel 0 alpha as factor is a scalar", 0x0901ull, 0, false, true, false, "",
         "    texel = vInput1 * texVal0.a;\n", nullptr},
        {"texel 0 alpha as A is a splat", 0x0109ull, 0, false, true, false, "",
         "    texel = vec3(texVal0.a, texVal0.a, texVal0.a) * vInput1;\n", nullptr},
        {"two cycles wrap between them", kTexShade | 0xD000ull << 32, CC_OPT_2CYC, false, true, false, "",
         "    texel = WRAP(texel, -1.01, 1.01);\n    texel = texel.rgb;\n    texel = WRAP(texel, -0.51, 1.51);\n",
         nullptr},
        {"three-point filter", kTexShade, 0, false, true, true, "",
         "uniform int three_point_filter0;\n", nullptr},
        {"three-point hook call", kTexShade, 0, false, true, true, "",
         "    vec4 texVal0 = hookTexture2D(uTex0, vTexCoordAdj0, texSize0, three_point_filter0);\n", nullptr},
        {"linear: no three-point uniform", kTexShade, 0, false, true, false, "",
         "    vec4 texVal0 = hookTexture2D(uTex0, vTexCoordAdj0, texSize0);\n", "three_point"},
        {"cvg sel with noise discards first", kTexShade, CC_OPT_ALPHA | CC_OPT_NOISE | CC_OPT_ALPHA_CVG_SEL, false,
         true, false, "", "    if (texel.a <= 0.0) discard;\n    texel.a = 1.0;\n", nullptr},
        {"no alpha: alpha-only options are not written", kTexShade, CC_OPT_TEXTURE_EDGE | CC_OPT_ALPHA_THRESHOLD,
         false, true, false, "", "    OUTPUT_COLOR = vec4(texel, 1.0);\n", "discard"},
        {"clamp S only", kTexShade, 1u << CC_OPT_CLAMP_SHIFT, false, true, false, "    vTexClampS0 = aTexClampS0;\n",
         "    vec2 vTexCoordAdj0 = vec2(clamp(vTexCoord0.s, 0.5 / texSize0.s, vTexClampS0), vTexCoord0.t);\n",
         nullptr},
        {"sky divide feeds the clamp", kTexShade, 2u << CC_OPT_CLAMP_SHIFT | CC_OPT_QV_SKY_PIXDIV, false, true,
         false, "    vQvSkyQ = aQvSkyQ;\n",
         "    vec2 qvSkyTc0 = vTexCoord0 / max(vQvSkyQ, 1e-7);\n"
         "    vec2 vTexCoordAdj0 = vec2(qvSkyTc0.s, clamp(qvSkyTc0.t, 0.5 / texSize0.t, vTexClampT0));\n",
         nullptr},
        {"pixel fog", kTexShade, CC_OPT_FOG | CC_OPT_QV_PIXFOG, false, true, false, "    vQvZw = aVtxPos.zw;\n",
         "    float qvFogA = clamp((vQvZw.x / vQvZw.y) * vQvFogP.x + vQvFogP.y, 0.0, 255.0) / 255.0;\n"
         "    texel = mix(texel, vFog.rgb, qvFogA);\n",
         nullptr},
        {"no perspective shade", kTexShade, CC_OPT_NOPERSP_SHADE, false, true, false,
         "noperspective OUTPUT vec3 vInput1;\n", "noperspective INPUT vec3 vInput1;\n", nullptr},
    };
    for (const Case &c : cases) {
        // Every row sets all four globals, so no row depends on the one before it.
        gl_es = c.es;
        snprintf(gl_glsl_version_str, sizeof gl_glsl_version_str, "%s", c.es ? "300 es" : "130");
        gl_depth_clamp_present = c.clamp;
        current_filter_mode = c.three ? FILTER_THREE_POINT : FILTER_LINEAR;
        std::string vs, fs;
        gfx_opengl_shader_texts(c.id0, c.id1, &vs, &fs, nullptr);
        EXPECT_NE(vs.find(c.vsHas), std::string::npos) << c.what << "\n" << vs;
        EXPECT_NE(fs.find(c.fsHas), std::string::npos) << c.what << "\n" << fs;
        if (c.fsLacks) EXPECT_EQ((vs + fs).find(c.fsLacks), std::string::npos) << c.what << "\n" << vs << fs;
    }
}

using ShaderGen = QvWindowTest;

// The float count the triangle stage writes for a key: position, per texture
// 2 and its clamps, fog 4, pixel fog 2, sky 1, grayscale 4, 3 or 4 per input.
int expectedFloats(uint64_t id0, uint32_t id1) {
    // Counts from the decoded features rather than from the generator's result, so the two can
    // disagree. For kTexShade with fog alone: 4 position + 2 texture + 4 fog + 3 for one input =
    // 13.
    CCFeatures f;
    gfx_cc_get_features(id0, id1, &f);
    int n = 4;
    // Clamp flags count only for a texture the formula uses; each adds a single float.
    for (int t = 0; t < 2; t++)
        if (f.used_textures[t]) n += 2 + f.clamp[t][0] + f.clamp[t][1];
    n += (f.opt_fog ? 4 : 0) + (f.opt_qv_pixfog ? 2 : 0) + (f.opt_qv_sky_pixdiv ? 1 : 0) + (f.opt_grayscale ? 4 : 0);
    // Alpha widens every input from 3 to 4 floats, so it changes the count even when no other
    // option is set.
    return n + f.num_inputs * (f.opt_alpha ? 4 : 3);
}

TEST_F(ShaderGen, EveryOptionBothFiltersAndTheLargestKeyLink) {
    QV_NEED_WINDOW();
    FilteringMode saved = current_filter_mode;
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    const uint32_t bits[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 28, 29, 30};
    // One key per option bit, all on the same formula. Its second-cycle items are present in each
    // key, whether or not the bit under test makes use of them.
    for (uint32_t b : bits) keys.push_back({kTexShade | 0xD000ull << 32, 1u << b});
    keys.push_back({kLargest, kLargestOpts});
    // Differs from the key before it only in id1, so lookups have to tell programs apart by the
    // options too. Blur has no term in expectedFloats.
    keys.push_back({kLargest, kLargestOpts | CC_OPT_BLUR});
    for (FilteringMode mode : {FILTER_LINEAR, FILTER_THREE_POINT}) {
        // The filter mode is not part of the key, so programs built for the previous mode would
        // otherwise share their keys with the ones built next.
        gfx_opengl_api.clear_shaders();
        current_filter_mode = mode;
        for (const auto &k : keys) {
            ShaderProgram *p = gfx_opengl_api.create_and_load_new_shader(k.first, k.second);
            ASSERT_NE(p, nullptr);
            GLint linked = GL_FALSE;
            glGetProgramiv(p->opengl_program_id, GL_LINK_STATUS, &linked);
            EXPECT_EQ(linked, GL_TRUE) << std::hex << k.first << " " << k.second;
            EXPECT_EQ(p->num_floats, expectedFloats(k.first, k.second)) << std::hex << k.second;
            EXPECT_GE(p->attrib_locations[0], 0) << "aVtxPos";
            EXPECT_EQ(gfx_opengl_api.lookup_shader(k.first, k.second), p);
            EXPECT_EQ(gl_current_prg, p) << "created programs are loaded";
        }
        ShaderProgram *big = gfx_opengl_api.lookup_shader(kLargest, kLargestOpts);
        ASSERT_NE(big, nullptr);
        // 4 position + 2 * (2 + 2) for textures and clamps + 4 fog + 2 pixel fog + 1 sky + 4
        // grayscale + 4 * 4 for inputs = 39.
        EXPECT_EQ(big->num_floats, 39);
        EXPECT_EQ(big->num_attribs, 15);
        uint8_t inputs = 0;
        bool used[2] = {};
        gfx_opengl_api.shader_get_info(big, &inputs, used);
        EXPECT_EQ(inputs, 4);
        EXPECT_TRUE(used[0] && used[1]);
        // The uniform exists only in three-point programs; in linear ones its location must be
        // negative.
        EXPECT_EQ(big->three_point_filter_locations[0] >= 0, mode == FILTER_THREE_POINT);
    }
    // Clearing must drop the current program as well as the stored ones, or gl_current_prg would
    // still point at a program that lookup no longer knows.
    gfx_opengl_api.clear_shaders();
    EXPECT_EQ(gfx_opengl_api.lookup_shader(kLargest, kLargestOpts), nullptr);
    EXPECT_EQ(gl_current_prg, nullptr);
    current_filter_mode = saved;
}

} // namespace
