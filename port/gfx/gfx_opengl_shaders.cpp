// The OpenGL device's program cache and shader generator: one vertex and one
// fragment shader written per combiner identity, compiled, linked and kept
// for the rest of the run, and the vertex layout each program reads (the
// triangle stage writes its batches in exactly that layout).
#include "gfx/gfx_opengl.h"

#include "gfx/gfx_cc.h"

#include "port_crash.h"
#include "port_env.h"
#include "port_mem.h"

#include <stdarg.h>
#include <stdio.h>

#include <map>
#include <string>
#include <utility>

// Turns a combiner identity, the pair of shader ids, into a linked GL program. gfx_cc_get_features
// decodes the pair into flags and items, one pass over these writes the vertex text and fills the
// GlLayout, a second writes the fragment text with the same varyings, and both are compiled and
// linked into a pool entry that holds the attribute and uniform locations. The retained vertex
// text shares the declaration step, so it links against the same fragment shader. Pool entries are
// handed out by pointer, and gfx_opengl_clear_shaders ends them after the retained objects that
// refer to them.
enum { GL_LOG_ERROR = 1 };

// A std::map keeps its elements in place as it grows, so the ShaderProgram pointers handed out,
// which also key the retained programs, hold until the pool is cleared.
static std::map<std::pair<uint64_t, uint32_t>, ShaderProgram> shader_program_pool;

// --- Text -----------------------------------------------------------------------------

static void appendf(std::string &s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void appendf(std::string &s, const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, so longer text is cut to the 255 characters that
    // fit; an error appends nothing. Fixed lines of any length go through line instead.
    if (n > 0) s.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

static void line(std::string &s, const char *text) {
    s += text;
    s += '\n';
}

// random gives 0 up to but not including 1, so the term lies between 0.5 and 1. It changes with
// the pixel and frame_count.
#define GL_NOISE_TERM "((random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) + 1.0) / 2.0)"

// Names one combiner item as GLSL of the width the formula needs: a float with only_alpha, a vec4
// with with_alpha, otherwise a vec3. The strings are pasted into one expression, so widths must
// agree across the items of a formula, except for the multiplier.
static std::string shader_item_to_str(uint32_t item, bool with_alpha, bool only_alpha, bool inputs_have_alpha,
                                      bool hint_single_element) {
    static const char *const kInputs[4] = {"vInput1", "vInput2", "vInput3", "vInput4"};
    if (only_alpha) {
        switch (item) {
        case SHADER_0: return "0.0";
        case SHADER_INPUT_1: case SHADER_INPUT_2: case SHADER_INPUT_3: case SHADER_INPUT_4:
            return std::string(kInputs[item - SHADER_INPUT_1]) + ".a";
        case SHADER_TEXEL0: case SHADER_TEXEL0A: return "texVal0.a";
        case SHADER_TEXEL1: case SHADER_TEXEL1A: return "texVal1.a";
        case SHADER_1: return "1.0";
        case SHADER_COMBINED: return "texel.a";
        case SHADER_NOISE: return GL_NOISE_TERM;
        default: return "";
        }
    }
    switch (item) {
    case SHADER_0: return with_alpha ? "vec4(0.0, 0.0, 0.0, 0.0)" : "vec3(0.0, 0.0, 0.0)";
    case SHADER_INPUT_1: case SHADER_INPUT_2: case SHADER_INPUT_3: case SHADER_INPUT_4: {
        std::string name = kInputs[item - SHADER_INPUT_1];
        return (with_alpha || !inputs_have_alpha) ? name : name + ".rgb";
    }
    case SHADER_TEXEL0: return with_alpha ? "texVal0" : "texVal0.rgb";
    case SHADER_TEXEL1: return with_alpha ? "texVal1" : "texVal1.rgb";
    case SHADER_TEXEL0A: case SHADER_TEXEL1A: {
        const char *a = item == SHADER_TEXEL0A ? "texVal0.a" : "texVal1.a";
        // GLSL accepts a float as multiplier or mix weight for a vector, so the texel alpha needs
        // no widening there.
        if (hint_single_element) return a;
        std::string s = with_alpha ? "vec4(" : "vec3(";
        for (int i = 0; i < (with_alpha ? 4 : 3); i++) {
            if (i) s += ", ";
            s += a;
        }
        return s + ")";
    }
    case SHADER_1: return with_alpha ? "vec4(1.0, 1.0, 1.0, 1.0)" : "vec3(1.0, 1.0, 1.0)";
    case SHADER_COMBINED: return with_alpha ? "texel" : "texel.rgb";
    case SHADER_NOISE: {
        std::string s = with_alpha ? "vec4(" : "vec3(";
        for (int i = 0; i < (with_alpha ? 4 : 3); i++) {
            if (i) s += ", ";
            s += GL_NOISE_TERM;
        }
        return s + ")";
    }
    default: return "";
    }
}

// One formula of one channel; c holds the items of one cycle, [channel][a..d].
static void append_formula(std::string &s, const uint8_t c[2][4], const bool do_single[2],
                           const bool do_multiply[2], const bool do_mix[2], bool with_alpha, bool only_alpha,
                           bool opt_alpha) {
    // Row 0 also serves when one vec4 formula covers both channels, which glCycleFormula allows
    // only where color_alpha_same holds.
    int ch = only_alpha ? 1 : 0;
    auto item = [&](int k) { return shader_item_to_str(c[ch][k], with_alpha, only_alpha, opt_alpha, k == 2); };
    // The full form is (a - b) * c + d. The shortcuts emit d alone, a * c, or mix(b, a, c), which
    // equals (a - b) * c + b, the full form with d equal to b.
    if (do_single[ch]) {
        s += item(3);
    } else if (do_multiply[ch]) {
        s += item(0) + " * " + item(2);
    } else if (do_mix[ch]) {
        s += "mix(" + item(1) + ", " + item(0) + ", " + item(2) + ")";
    } else {
        s += "(" + item(0) + " - " + item(1) + ") * " + item(2) + " + " + item(3);
    }
}

// --- Generation -----------------------------------------------------------------------

void GlLayout::add(const char *name, uint8_t size) {
    if (count >= GFX_GL_MAX_ATTRIBS) return;
    // Copied, because glVertexDecls passes a local buffer that it overwrites for the next
    // attribute.
    snprintf(names[count], sizeof names[count], "%s", name);
    sizes[count] = size;
    count++;
    floats = (uint8_t)(floats + size);
}

static bool glPixfogPassthru(void) {
    static int v = -1;
    if (v < 0) {
        const char *e = portEnvGet("QV_PIXFOG_PASSTHRU");
        v = (e && e[0] != '0') ? 1 : 0;
    }
    return v == 1;
}

static void glHeader(std::string &s) {
    appendf(s, "#version %s\n", gl_glsl_version_str);
    if (gl_es) line(s, "precision mediump float;");
}

// The attribute and output declarations after the position, shared by the
// immediate and the retained vertex shaders (which has no sky divide).
static void glVertexDecls(std::string &s, const CCFeatures &cc, GlLayout &lay, bool sky) {
    char name[24];
    // The order of the add calls is the order of floats in a vertex. Texture 0 with an S clamp,
    // fog and one RGB input take 2 + 1 + 4 + 3 = 10 floats after the position. A new attribute
    // shifts those that follow, for immediate and retained records alike.
    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        appendf(s, "INPUT vec2 aTexCoord%d;\n", i);
        appendf(s, "OUTPUT vec2 vTexCoord%d;\n", i);
        snprintf(name, sizeof name, "aTexCoord%d", i);
        lay.add(name, 2);
        for (int st = 0; st < 2; st++) {
            if (!cc.clamp[i][st]) continue;
            const char *axis = st ? "T" : "S";
            appendf(s, "INPUT float aTexClamp%s%d;\n", axis, i);
            appendf(s, "OUTPUT float vTexClamp%s%d;\n", axis, i);
            snprintf(name, sizeof name, "aTexClamp%s%d", axis, i);
            lay.add(name, 1);
        }
    }
    if (cc.opt_fog) {
        line(s, "INPUT vec4 aFog;");
        line(s, "OUTPUT vec4 vFog;");
        lay.add("aFog", 4);
    }
    // Computed in main from the position, so it adds an output but no floats to the layout.
    if (cc.opt_qv_farclip || cc.opt_qv_pixfog) line(s, "OUTPUT vec2 vQvZw;");
    if (cc.opt_qv_pixfog) {
        line(s, "INPUT vec2 aQvFogP;");
        line(s, "OUTPUT vec2 vQvFogP;");
        lay.add("aQvFogP", 2);
    }
    if (sky && cc.opt_qv_sky_pixdiv) {
        line(s, "INPUT float aQvSkyQ;");
        line(s, "OUTPUT float vQvSkyQ;");
        lay.add("aQvSkyQ", 1);
    }
    if (cc.opt_grayscale) {
        line(s, "INPUT vec4 aGrayscaleColor;");
        line(s, "OUTPUT vec4 vGrayscaleColor;");
        lay.add("aGrayscaleColor", 4);
    }
    int size = cc.opt_alpha ? 4 : 3;
    // The fragment text builds the same qualifier from the same flags; noperspective does not
    // exist in core GLSL ES.
    const char *qual = (cc.opt_nopersp_shade && !gl_es) ? "noperspective " : "";
    for (int k = 1; k <= cc.num_inputs; k++) {
        appendf(s, "INPUT vec%d aInput%d;\n", size, k);
        appendf(s, "%sOUTPUT vec%d vInput%d;\n", qual, size, k);
        snprintf(name, sizeof name, "aInput%d", k);
        lay.add(name, (uint8_t)size);
    }
}

// The texture coordinate, clamp and grayscale copies of main().
static void glVertexCopies(std::string &s, const CCFeatures &cc) {
    // Fog is left to the two callers, because the immediate shader copies aFog and the retained
    // one computes vFog.
    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        appendf(s, "    vTexCoord%d = aTexCoord%d;\n", i, i);
        for (int st = 0; st < 2; st++) {
            const char *axis = st ? "T" : "S";
            if (cc.clamp[i][st]) appendf(s, "    vTexClamp%s%d = aTexClamp%s%d;\n", axis, i, axis, i);
        }
    }
}

static void glVertexHead(std::string &s) {
    // From GLSL 1.30 on, in and out replace attribute and varying; the macros let one body serve
    // both.
    bool modern = gl_glsl_version >= 130;
    glHeader(s);
    line(s, modern ? "#define INPUT in" : "#define INPUT attribute");
    line(s, modern ? "#define OUTPUT out" : "#define OUTPUT varying");
}

static std::string glVertexText(const CCFeatures &cc, GlLayout &lay) {
    std::string s;
    glVertexHead(s);
    line(s, "INPUT vec4 aVtxPos;");
    // Position comes first, in floats 0 to 3, which is why retained records can drop it by copying
    // from float 4 on.
    lay.add("aVtxPos", 4);
    glVertexDecls(s, cc, lay, true);
    line(s, "void main() {");
    glVertexCopies(s, cc);
    if (cc.opt_fog) line(s, "    vFog = aFog;");
    if (cc.opt_grayscale) line(s, "    vGrayscaleColor = aGrayscaleColor;");
    for (int k = 1; k <= cc.num_inputs; k++) appendf(s, "    vInput%d = aInput%d;\n", k, k);
    if (cc.opt_qv_farclip || cc.opt_qv_pixfog) line(s, "    vQvZw = aVtxPos.zw;");
    if (cc.opt_qv_pixfog) line(s, "    vQvFogP = aQvFogP;");
    if (cc.opt_qv_sky_pixdiv) line(s, "    vQvSkyQ = aQvSkyQ;");
    line(s, "    gl_Position = aVtxPos;");
    // Without depth clamping GL clips where z exceeds w. Scaling by 0.3 lets z reach about 3.3
    // times w before that happens. Both vertex shaders scale alike, so their depths stay
    // comparable, and vQvZw is taken beforehand and keeps the unscaled values.
    if (!gl_depth_clamp_present) line(s, "    gl_Position.z *= 0.3f;");
    line(s, "}");
    return s;
}

// The retained vertex shader: model positions through the matrix slot each
// vertex names, the decal pull, fog from depth, lighting from normals and
// the primitive and environment colours put in for the inputs the draw names.
// It reads the immediate layout without its position, after aRetPos and
// aRetNrm, and feeds the immediate fragment shader.
static std::string glRetainedVertexText(const CCFeatures &cc, GlLayout &lay) {
    std::string s;
    glVertexHead(s);
    // Not added to lay: buildProgram places these two attributes at floats 0 and 4 and starts the
    // shared layout at 8.
    line(s, "INPUT vec4 aRetPos;");
    line(s, "INPUT vec4 aRetNrm;");
    glVertexDecls(s, cc, lay, false);
    line(s, "uniform vec4 uMats[64];");
    line(s, "uniform vec4 uFixup;");
    line(s, "uniform vec4 uFogP;");
    line(s, "uniform vec4 uFogSel;");
    line(s, "uniform vec4 uFogRgb;");
    line(s, "uniform vec4 uDecal;");
    line(s, "uniform vec4 uLight[5];");
    line(s, "uniform int uShadeSlot;");
    if (cc.num_inputs > 0) appendf(s, "uniform int uInputKind[%d];\n", cc.num_inputs);
    line(s, "uniform vec4 uPrim;");
    line(s, "uniform vec4 uEnv;");
    line(s, "uniform float uLod;");
    line(s, "void main() {");
    // The slot number travels as a float in w. Adding 0.5 before the truncation rounds it, so 2.0
    // becomes slot 2 and vector 8.
    line(s, "    int midx = int(aRetPos.w + 0.5) * 4;");
    line(s, "    vec4 clip = aRetPos.x * uMats[midx] + aRetPos.y * uMats[midx + 1] + aRetPos.z * uMats[midx + 2] + "
            "uMats[midx + 3];");
    // The depth pull applies only beyond the w in uDecal.z, and its divisor never falls below 1.
    // The zero vector sent for draws without a decal adds nothing.
    line(s, "    float pullMask = clip.w > uDecal.z ? 1.0 : 0.0;");
    line(s, "    clip.z += (uDecal.x * pullMask) / max(clip.w - uDecal.y, 1.0);");
    // w is held at uFogP.z or above before the division. With z 90, w 100 above that floor, a
    // factor of 2 and an offset of -1, the fog is 0.9 * 2 - 1 = 0.8. It uses clip.z before the
    // fixup below.
    line(s, "    float wf = max(clip.w, uFogP.z);");
    line(s, "    float fogW = 1.0 / wf + (clip.w < -uFogP.z ? 31767.0 : 0.0);");
    line(s, "    float fogGpu = clamp(clip.z * fogW * uFogP.x + uFogP.y, 0.0, 1.0);");
    // Offsets are multiplied by w so that they become constant shifts after the perspective
    // divide.
    line(s, "    clip.x = clip.x * uFixup.x + uFixup.y * clip.w;");
    line(s, "    clip.z = clip.z * uFixup.z + uFixup.w * clip.w;");
    // uLight[0] is the base light; 1 and 3 are directions, 2 and 4 their colours. A normal facing
    // away adds nothing, and a zero normal, as stored when none was recorded, leaves the base
    // light alone.
    line(s, "    vec3 lit = min(uLight[0].xyz + max(0.0, dot(aRetNrm.xyz, uLight[1].xyz)) * uLight[2].xyz + "
            "max(0.0, dot(aRetNrm.xyz, uLight[3].xyz)) * uLight[4].xyz, 1.0);");
    glVertexCopies(s, cc);
    // uFogSel weighs three sources of fog alpha: x the value computed here, y the constant in
    // uFogP.w, z the recorded aFog.a.
    if (cc.opt_fog)
        line(s, "    vFog = vec4(uFogRgb.rgb, fogGpu * uFogSel.x + uFogP.w * uFogSel.y + aFog.a * uFogSel.z);");
    if (cc.opt_grayscale) line(s, "    vGrayscaleColor = aGrayscaleColor;");
    const int size = cc.opt_alpha ? 4 : 3;
    for (int k = 0; k < cc.num_inputs; k++) {
        appendf(s, "    { vec%d v = aInput%d; int k = uInputKind[%d];\n", size, k + 1, k);
        // Kinds 3 to 5 replace the colour and keep the recorded alpha. Kind 6 sets alpha only and
        // so has no branch when inputs are vec3.
        if (cc.opt_alpha) {
            line(s, "      if (k == 1) v = uPrim; else if (k == 2) v = uEnv;");
            line(s, "      else if (k == 3) v.rgb = vec3(uPrim.a); else if (k == 4) v.rgb = vec3(uEnv.a);");
            line(s, "      else if (k == 5) v.rgb = vec3(uLod); else if (k == 6) v.a = uLod;");
        } else {
            line(s, "      if (k == 1) v = uPrim.rgb; else if (k == 2) v = uEnv.rgb;");
            line(s, "      else if (k == 3) v = vec3(uPrim.a); else if (k == 4) v = vec3(uEnv.a);");
            line(s, "      else if (k == 5) v = vec3(uLod);");
        }
        // Comes after the kinds, so lighting overrides the colour chosen for that input while its
        // alpha stays.
        appendf(s, "      if (uShadeSlot == %d) v.rgb = lit;\n      vInput%d = v; }\n", k, k + 1);
    }
    if (cc.opt_qv_farclip || cc.opt_qv_pixfog) line(s, "    vQvZw = clip.zw;");
    // The fragment side works on a scale of 0 to 255 and divides by 255, whereas uFogP is scaled
    // for 0 to 1. A factor of 2 is passed on as 510.
    if (cc.opt_qv_pixfog) line(s, "    vQvFogP = uFogP.xy * 255.0;");
    line(s, "    gl_Position = clip;");
    if (!gl_depth_clamp_present) line(s, "    gl_Position.z *= 0.3f;");
    line(s, "}");
    return s;
}

static void glGrayscaleLines(std::string &s) {
    line(s, "    float intensity = (texel.r + texel.g + texel.b) / 3.0;");
    line(s, "    vec3 new_texel = vGrayscaleColor.rgb * intensity;");
    line(s, "    texel.rgb = mix(texel.rgb, new_texel, vGrayscaleColor.a);");
}

// The second cycle reads the texel the first one left. Colour and alpha get separate formulas
// joined in a vec4 when they differ; otherwise one formula of full width does both, or colour
// alone without alpha.
static void glCycleFormula(std::string &s, const CCFeatures &cc, int cycle) {
    s += "    texel = ";
    if (cc.opt_alpha && !cc.color_alpha_same[cycle]) {
        s += "vec4(";
        append_formula(s, cc.c[cycle], cc.do_single[cycle], cc.do_multiply[cycle], cc.do_mix[cycle], false, false,
                       cc.opt_alpha);
        s += ", ";
        append_formula(s, cc.c[cycle], cc.do_single[cycle], cc.do_multiply[cycle], cc.do_mix[cycle], true, true,
                       cc.opt_alpha);
        s += ")";
    } else {
        append_formula(s, cc.c[cycle], cc.do_single[cycle], cc.do_multiply[cycle], cc.do_mix[cycle],
                       cc.opt_alpha, false, cc.opt_alpha);
    }
    s += ";\n";
}

static std::string glFragmentText(const CCFeatures &cc) {
    bool modern = gl_glsl_version >= 130;
    // The filter mode is written into the text, so a program keeps the mode it was generated under
    // until the pool is cleared.
    bool three = current_filter_mode == FILTER_THREE_POINT;
    std::string s;
    glHeader(s);
    if (modern) {
        line(s, "#define INPUT in");
        line(s, "#define OUTPUT_COLOR outColor");
        line(s, "#define SAMPLE_TEX(tex, uv) texture(tex, uv)");
    } else {
        line(s, "#define INPUT varying");
        line(s, "#define OUTPUT_COLOR gl_FragColor");
        line(s, "#define SAMPLE_TEX(tex, uv) texture2D(tex, uv)");
    }
    line(s, "#define WRAP(x, low, high) mod((x)-(low), (high)-(low)) + (low)");
    line(s, "#define TEX_OFFSET(tex, uv, texSize, off) SAMPLE_TEX(tex, uv - (off)/texSize)");

    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        appendf(s, "INPUT vec2 vTexCoord%d;\n", i);
        for (int st = 0; st < 2; st++)
            if (cc.clamp[i][st]) appendf(s, "INPUT float vTexClamp%s%d;\n", st ? "T" : "S", i);
    }
    if (cc.opt_fog) line(s, "INPUT vec4 vFog;");
    if (cc.opt_qv_farclip || cc.opt_qv_pixfog) line(s, "INPUT vec2 vQvZw;");
    if (cc.opt_qv_pixfog) line(s, "INPUT vec2 vQvFogP;");
    if (cc.opt_qv_sky_pixdiv) line(s, "INPUT float vQvSkyQ;");
    if (cc.opt_grayscale) line(s, "INPUT vec4 vGrayscaleColor;");
    int size = cc.opt_alpha ? 4 : 3;
    const char *qual = (cc.opt_nopersp_shade && !gl_es) ? "noperspective " : "";
    for (int k = 1; k <= cc.num_inputs; k++) appendf(s, "%sINPUT vec%d vInput%d;\n", qual, size, k);

    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        appendf(s, "uniform sampler2D uTex%d;\n", i);
        if (three) appendf(s, "uniform int three_point_filter%d;\n", i);
    }
    line(s, "uniform int frame_count;");
    line(s, "uniform float noise_scale;");

    line(s, "float random(in vec3 value) {");
    line(s, "    float random = dot(sin(value), vec3(12.9898, 78.233, 37.719));");
    line(s, "    return fract(sin(random) * 143758.5453);");
    line(s, "}");

    if (three) {
        // Off, the offset is zero: the three samples fall on the coordinate
        // itself and the sum is the plain sample, so a texture that is not
        // filtered costs three samples, not four.
        line(s, "vec4 filter3point(in sampler2D tex, in vec2 texCoord, in vec2 texSize, in float on) {");
        line(s, "    vec2 offset = on * fract(texCoord*texSize - vec2(0.5));");
        // Where the fractions add up to 1 or more, both drop by 1 and the other half of the texel
        // square is used. (0.7, 0.6) becomes (-0.3, -0.4), and c0, c1 and c2 then weigh 0.3, 0.3
        // and 0.4.
        line(s, "    offset -= step(1.0, offset.x + offset.y);");
        line(s, "    vec4 c0 = TEX_OFFSET(tex, texCoord, texSize, offset);");
        line(s, "    vec4 c1 = TEX_OFFSET(tex, texCoord, texSize, vec2(offset.x - sign(offset.x), offset.y));");
        line(s, "    vec4 c2 = TEX_OFFSET(tex, texCoord, texSize, vec2(offset.x, offset.y - sign(offset.y)));");
        line(s, "    return c0 + abs(offset.x)*(c1-c0) + abs(offset.y)*(c2-c0);");
        line(s, "}");
    }
    if (!cc.opt_blur) {
        if (three) {
            line(s, "vec4 hookTexture2D(in sampler2D tex, in vec2 uv, in vec2 texSize, in int three_point_filter) {");
            line(s, "    return filter3point(tex, uv, texSize, float(three_point_filter));");
        } else {
            line(s, "vec4 hookTexture2D(in sampler2D tex, in vec2 uv, in vec2 texSize) {");
            line(s, "    return SAMPLE_TEX(tex, uv);");
        }
        line(s, "}");
    } else {
        line(s, three ? "lowp vec4 hookTexture2D(in sampler2D t, in vec2 uv, in vec2 texSize, in int three_point_filter) {"
                      : "lowp vec4 hookTexture2D(in sampler2D t, in vec2 uv, in vec2 texSize) {");
        line(s, "    lowp vec4 cw = vec4(0.0);");
        line(s, "    for (int i = 0; i < 16; ++i) {");
        // Sixteen taps form a 4 by 4 grid around the coordinate: i = 6 gives column 2, row 1, an
        // offset of (0.5, -0.5) texels. Weights shrink with the distance from tap 0, and dividing
        // by their sum below restores the brightness.
        line(s, "        vec2 xy = vec2(float(i & 3), float(i >> 2));");
        line(s, "        lowp float w = 0.009947 - length(xy) * 0.001;");
        line(s, "        vec2 scaled_uv = uv + (vec2(-1.5) + xy) / texSize;");
        line(s,
             three ? "        lowp vec4 tex = filter3point(t, scaled_uv, texSize, float(three_point_filter));"
                   : "        lowp vec4 tex = SAMPLE_TEX(t, scaled_uv);");
        line(s, "        cw += vec4(tex.rgb * w, w);");
        line(s, "    }");
        line(s, "    return vec4(cw.rgb / cw.a, 1.0);");
        line(s, "}");
    }

    if (modern) line(s, "out vec4 outColor;");
    line(s, "void main() {");
    if (cc.opt_qv_farclip) line(s, "    if (vQvZw.x > vQvZw.y) discard;");
    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        appendf(s, "    vec2 texSize%d = vec2(textureSize(uTex%d, 0));\n", i, i);
        const char *tc = "vTexCoord";
        if (cc.opt_qv_sky_pixdiv) {
            // The divide happens per pixel, after interpolation; the floor of 1e-7 keeps a zero
            // vQvSkyQ from dividing by zero.
            appendf(s, "    vec2 qvSkyTc%d = vTexCoord%d / max(vQvSkyQ, 1e-7);\n", i, i);
            tc = "qvSkyTc";
        }
        // The lower limit is half a texel, the centre of the first one: 0.0078125 for a size of
        // 64. The upper limit comes from the vertex. An unclamped axis passes through.
        bool cs = cc.clamp[i][0], ct = cc.clamp[i][1];
        if (cs && ct) {
            appendf(s, "    vec2 vTexCoordAdj%d = clamp(%s%d, 0.5 / texSize%d, vec2(vTexClampS%d, vTexClampT%d));\n", i,
                    tc, i, i, i, i);
        } else if (cs) {
            appendf(s, "    vec2 vTexCoordAdj%d = vec2(clamp(%s%d.s, 0.5 / texSize%d.s, vTexClampS%d), %s%d.t);\n", i,
                    tc, i, i, i, tc, i);
        } else if (ct) {
            appendf(s, "    vec2 vTexCoordAdj%d = vec2(%s%d.s, clamp(%s%d.t, 0.5 / texSize%d.t, vTexClampT%d));\n", i,
                    tc, i, tc, i, i, i);
        } else {
            appendf(s, "    vec2 vTexCoordAdj%d = %s%d;\n", i, tc, i);
        }
        if (three) {
            appendf(s, "    vec4 texVal%d = hookTexture2D(uTex%d, vTexCoordAdj%d, texSize%d, three_point_filter%d);\n", i,
                    i, i, i, i);
        } else {
            appendf(s, "    vec4 texVal%d = hookTexture2D(uTex%d, vTexCoordAdj%d, texSize%d);\n", i, i, i, i);
        }
    }
    line(s, cc.opt_alpha ? "    vec4 texel;" : "    vec3 texel;");
    glCycleFormula(s, cc, 0);
    // After the first cycle values are folded into -1.01 to 1.01, a period of 2.02: 1.5 becomes
    // -0.52.
    line(s, "    texel = WRAP(texel, -1.01, 1.01);");
    if (cc.opt_2cyc) glCycleFormula(s, cc, 1);
    // Folding before the clamp makes far overflow wrap: 1.6 becomes -0.42 and clamps to 0, while
    // 1.4 is within range and clamps to 1.
    line(s, "    texel = WRAP(texel, -0.51, 1.51);");
    line(s, "    texel = clamp(texel, 0.0, 1.0);");
    if (cc.opt_fog) {
        // Pixel fog divides the interpolated z by w in the fragment; with the switch set, or
        // without the option, the interpolated vertex fog alpha is used.
        if (cc.opt_qv_pixfog && !glPixfogPassthru()) {
            line(s, "    float qvFogA = clamp((vQvZw.x / vQvZw.y) * vQvFogP.x + vQvFogP.y, 0.0, 255.0) / 255.0;");
        } else {
            line(s, "    float qvFogA = vFog.a;");
        }
        line(s, cc.opt_alpha ? "    texel = vec4(mix(texel.rgb, vFog.rgb, qvFogA), texel.a);"
                             : "    texel = mix(texel, vFog.rgb, qvFogA);");
    }
    if (cc.opt_alpha) {
        // The cutout comes before noise and threshold, so those see an alpha of 1 on the pixels
        // that remain.
        if (cc.opt_texture_edge) line(s, "    if (texel.a > 0.19) texel.a = 1.0; else discard;");
        // floor gives 1 only when random plus alpha reaches 1, so an alpha of 0.25 keeps about a
        // quarter of the pixels and zeroes the rest.
        if (cc.opt_noise)
            line(s, "    texel.a *= floor(clamp(random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) "
                    "+ texel.a, 0.0, 1.0));");
        if (cc.opt_grayscale) glGrayscaleLines(s);
        if (cc.opt_alpha_threshold) line(s, "    if (texel.a < 8.0 / 256.0) discard;");
        if (cc.opt_invisible) line(s, "    texel.a = 0.0;");
        if (cc.opt_alpha_cvg_sel) {
            // Alpha is about to be forced to 1, which would bring back the pixels noise has
            // zeroed, so they are discarded first.
            if (cc.opt_noise) line(s, "    if (texel.a <= 0.0) discard;");
            line(s, "    texel.a = 1.0;");
        }
        // Rounds down to steps of 1/31: 0.5 * 31 = 15.5 becomes 15 / 31, about 0.484.
        if (cc.opt_sky_rgb5) line(s, "    texel.rgb = floor(texel.rgb * 31.0) / 31.0;");
        line(s, "    OUTPUT_COLOR = texel;");
    } else {
        if (cc.opt_grayscale) glGrayscaleLines(s);
        if (cc.opt_sky_rgb5) line(s, "    texel = floor(texel * 31.0) / 31.0;");
        line(s, "    OUTPUT_COLOR = vec4(texel, 1.0);");
    }
    line(s, "}");
    return s;
}

// log must hold 1024 characters and is written only on failure. The shader object stays with the
// caller in both cases; buildProgram deletes it after a failure, whereas glCompile ends the
// program.
bool gfx_opengl_compile(GLuint sh, const std::string &text, char log[1024]) {
    const GLchar *src = text.c_str();
    GLint len = (GLint)text.size();
    glShaderSource(sh, 1, &src, &len);
    glCompileShader(sh);
    GLint ok = GL_FALSE;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    log[0] = 0;
    GLsizei n = 0;
    glGetShaderInfoLog(sh, 1024, &n, log);
    return false;
}

// Compiles one shader; a failure logs the key and the text and ends the
// program, since nothing could be drawn without it.
static GLuint glCompile(GLenum kind, const std::string &text, uint64_t id0, uint32_t id1) {
    GLuint sh = glCreateShader(kind);
    char log[1024];
    if (gfx_opengl_compile(sh, text, log)) return sh;
    bool vertex = kind == GL_VERTEX_SHADER;
    sysLogPrintf(GL_LOG_ERROR, "Failed to compile this %s shader (ID %llx, %x):\n%s", vertex ? "vertex" : "fragment",
                 (unsigned long long)id0, (unsigned)id1, text.c_str());
    sysFatalError("%s shader compilation failed:\n%s", vertex ? "Vertex" : "Fragment", log);
}

// Does not consult the pool itself; gfx_opengl_lookup_shader does that. The new program is loaded
// before the return, and the pointer lasts until gfx_opengl_clear_shaders. A compile or link
// failure goes to sysFatalError.
ShaderProgram *gfx_opengl_create_and_load_new_shader(uint64_t shader_id0, uint32_t shader_id1) {
    uint64_t t0 = portProfNow();
    CCFeatures cc;
    gfx_cc_get_features(shader_id0, shader_id1, &cc);
    GlLayout lay;
    std::string vsText = glVertexText(cc, lay);
    std::string fsText = glFragmentText(cc);

    GLuint vs = glCompile(GL_VERTEX_SHADER, vsText, shader_id0, shader_id1);
    GLuint fs = glCompile(GL_FRAGMENT_SHADER, fsText, shader_id0, shader_id1);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    // fs is kept, unlike vs, because buildProgram attaches it to the retained program of the same
    // identity.
    glDeleteShader(vs);
    // A program that did not link would draw nothing for the rest of the run:
    // treated as a compile failure.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = "";
        GLsizei n = 0;
        glGetProgramInfoLog(program, (GLsizei)sizeof log, &n, log);
        sysLogPrintf(GL_LOG_ERROR, "Failed to link this shader program (ID %llx, %x):\n%s\n%s",
                     (unsigned long long)shader_id0, (unsigned)shader_id1, vsText.c_str(), fsText.c_str());
        sysFatalError("Shader program link failed:\n%s", log);
    }

    ShaderProgram &prg = shader_program_pool[std::make_pair(shader_id0, shader_id1)];
    prg = ShaderProgram{};
    // Index i follows the layout order. A location is -1 when the linker removed the attribute,
    // but its floats still count in num_floats, which retained builds compare with their stride.
    for (int i = 0; i < lay.count; i++) {
        prg.attrib_locations[i] = glGetAttribLocation(program, lay.names[i]);
        prg.attrib_sizes[i] = lay.sizes[i];
    }
    prg.num_attribs = lay.count;
    prg.num_floats = lay.floats;
    prg.num_inputs = (uint8_t)cc.num_inputs;
    prg.used_textures[0] = cc.used_textures[0];
    prg.used_textures[1] = cc.used_textures[1];
    prg.opengl_program_id = program;
    prg.fragment_shader = fs;
    prg.shader_id0 = shader_id0;
    prg.shader_id1 = shader_id1;

    // Retained drawing is ended first, so that the program selected next is the one the sampler
    // calls below write to.
    if (gl_ret_active) gl_ret_restore();
    glUseProgram(program);
    for (int i = 0; i < 2; i++) {
        if (!cc.used_textures[i]) continue;
        GLint loc = glGetUniformLocation(program, i ? "uTex1" : "uTex0");
        if (loc >= 0) glUniform1i(loc, i);
    }
    prg.frame_count_location = glGetUniformLocation(program, "frame_count");
    prg.noise_scale_location = glGetUniformLocation(program, "noise_scale");
    prg.three_point_filter_locations[0] = glGetUniformLocation(program, "three_point_filter0");
    prg.three_point_filter_locations[1] = glGetUniformLocation(program, "three_point_filter1");

    gfx_opengl_api.load_shader(&prg);
    portHitchNote(PORT_HITCH_SHADERS, portProfNow() - t0);
    return &prg;
}

ShaderProgram *gfx_opengl_lookup_shader(uint64_t shader_id0, uint32_t shader_id1) {
    auto it = shader_program_pool.find(std::make_pair(shader_id0, shader_id1));
    return it == shader_program_pool.end() ? nullptr : &it->second;
}

void gfx_opengl_shader_get_info(ShaderProgram *prg, uint8_t *num_inputs, bool used_textures[2]) {
    // A null prg reads as no inputs and no textures; either output may be null.
    if (num_inputs) *num_inputs = prg ? prg->num_inputs : 0;
    if (used_textures) {
        used_textures[0] = prg ? prg->used_textures[0] : false;
        used_textures[1] = prg ? prg->used_textures[1] : false;
    }
}

// Retained programs go first, since their map is keyed by pointers into the pool, then the
// buffers, whose descriptors hold the same pointers. Only then are the pool's programs and
// fragment shaders deleted and the entries dropped. No ShaderProgram pointer may be used
// afterwards.
void gfx_opengl_clear_shaders(void) {
    glUseProgram(0);
    if (gl_ret_active) gl_ret_restore();
    gl_ret_clear_programs();
    gl_current_prg = nullptr;
    gl_ret_clear_buffers();
    for (auto &kv : shader_program_pool) {
        glDeleteProgram(kv.second.opengl_program_id);
        glDeleteShader(kv.second.fragment_shader);
    }
    shader_program_pool.clear();
}

std::string gfx_opengl_retained_vertex_text(uint64_t shader_id0, uint32_t shader_id1, GlLayout *layout) {
    CCFeatures cc;
    gfx_cc_get_features(shader_id0, shader_id1, &cc);
    GlLayout lay;
    std::string s = glRetainedVertexText(cc, lay);
    if (layout) *layout = lay;
    return s;
}

// The texts of an identity as the generator writes them now (tests).
void gfx_opengl_shader_texts(uint64_t shader_id0, uint32_t shader_id1, std::string *vertex, std::string *fragment,
                             uint8_t *num_floats) {
    CCFeatures cc;
    gfx_cc_get_features(shader_id0, shader_id1, &cc);
    GlLayout lay;
    // Generated even when the caller does not ask for the text, because this call fills lay, from
    // which num_floats is read.
    std::string v = glVertexText(cc, lay);
    if (vertex) *vertex = v;
    if (fragment) *fragment = glFragmentText(cc);
    if (num_floats) *num_floats = lay.floats;
}
