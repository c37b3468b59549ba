// The OpenGL device's state operations read back from a real context
// (llvmpipe under Xvfb), and its pure steps.
#include "test_window_fixture.h"
#include "test_env.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Serves as both the snapshot read from the driver and the expected value in the tables below. The
// tables fill it by position, so the fields must stay in the order test, write, offset, func,
// factor, units.
struct DepthState {
    bool test, write, offset;
    GLint func;
    float factor, units;
};

// Asks the driver rather than the device's own variables, so a state the device noted but did not
// send shows up as a mismatch. It needs a current context, which is why callers pass
// QV_NEED_WINDOW first.
DepthState readDepthState(void) {
    DepthState s;
    s.test = glIsEnabled(GL_DEPTH_TEST);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.write = mask == GL_TRUE;
    s.offset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    glGetIntegerv(GL_DEPTH_FUNC, &s.func);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.units);
    return s;
}

} // namespace

using OpenGLDepth = QvWindowTest;
using OpenGLBlend = QvWindowTest;
using OpenGLTexture = QvWindowTest;
using OpenGLContext = QvWindowTest;
using OpenGLErrors = QvWindowTest;
using OpenGLDraw = QvWindowTest;
using OpenGLUpload = QvWindowTest;

// The rows run one after another on the same context, so each also checks that the state of the
// row before is replaced. The last row depends on this: it repeats the decal's 0xC00 but without
// compare, and must undo the offset the decal row turned on.
TEST_F(OpenGLDepth, SetDepthModeCombinations) {
    QV_NEED_WINDOW();
    struct {
        bool test, update, compare, prim;
        uint16_t zmode;
        DepthState want;
        bool decal;
    } cases[] = {
        // Opaque: LESS, or LEQUAL with the primitive depth.
        {true, true, true, false, 0x000, {true, true, false, GL_LESS, 0, 0}, false},
        {true, true, true, true, 0x000, {true, true, false, GL_LEQUAL, 0, 0}, false},
        // Interpenetrating: LEQUAL, no offset.
        {true, false, true, false, 0x400, {true, false, false, GL_LEQUAL, 0, 0}, false},
        // Translucent without writes: no offset while the bias is 0, 0.
        {true, false, true, false, 0x800, {true, false, false, GL_LESS, 0, 0}, false},
        // Decal: LEQUAL with the decal offset.
        {true, false, true, false, 0xC00, {true, false, true, GL_LEQUAL, -4, -8}, true},
        // Test without compare: ALWAYS, offset off.
        {true, true, false, false, 0xC00, {true, true, false, GL_ALWAYS, 0, 0}, false},
    };
    for (const auto &c : cases) {
        gfx_opengl_api.set_depth_mode(c.test, c.update, c.compare, c.prim, c.zmode);
        DepthState s = readDepthState();
        // The trace is scoped to the loop body, so a failure in the expectations below names its
        // row. The hex flag stays on for the rest of the message, which is harmless because the
        // remaining values print as 0 or 1.
        SCOPED_TRACE(testing::Message()
                     << "mode 0x" << std::hex << c.zmode << " test " << c.test << " update " << c.update
                     << " compare " << c.compare << " prim " << c.prim);
        EXPECT_EQ(s.test, c.want.test);
        EXPECT_EQ(s.write, c.want.write);
        EXPECT_EQ(s.offset, c.want.offset);
        EXPECT_EQ(s.func, c.want.func);
        // Disabling the offset is not enough: after the decal row left -4 and -8, the last row
        // expects 0 and 0, so the factor and units have to be reset too.
        EXPECT_FLOAT_EQ(s.factor, c.want.factor);
        EXPECT_FLOAT_EQ(s.units, c.want.units);
        // The decal flag follows the mode together with compare. Two rows use 0xC00, and just the
        // one that compares sets the flag.
        EXPECT_EQ(qv_dec_draw, c.decal);
        // The device's remembered write mask must agree with what the driver reported above, or
        // the two would drift apart between calls.
        EXPECT_EQ(current_depth_mask, c.want.write);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The first call sets up the full decal state and the second turns the test off. Only the test and
// the decal flag may change. The second call asks for no writes, yet the mask stays on; OpenGL
// writes no depth while the test is disabled, so the mask has no effect then.
TEST_F(OpenGLDepth, DisablingTheTestLeavesOffsetAsItWas) {
    QV_NEED_WINDOW();
    gfx_opengl_api.set_depth_mode(true, true, true, false, 0xC00);
    gfx_opengl_api.set_depth_mode(false, false, false, false, 0x000);
    DepthState s = readDepthState();
    EXPECT_FALSE(s.test);
    EXPECT_TRUE(s.write); // unchanged
    EXPECT_TRUE(s.offset);
    EXPECT_FLOAT_EQ(s.factor, -4.0f);
    EXPECT_FLOAT_EQ(s.units, -8.0f);
    // The decal flag is the exception to the untouched state: left set, it would still mark the
    // next draw as a decal.
    EXPECT_FALSE(qv_dec_draw);
}

TEST_F(OpenGLDepth, FarEndIsCappedBelowOne) {
    QV_NEED_WINDOW();
    // OpenGL keeps depth ranges within 0 to 1, so -1 cannot be mistaken for a value that was read.
    float range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range); // as init left it
    EXPECT_FLOAT_EQ(range[1], GFX_GL_DEPTH_FAR);
    // Asking for the full range gives the cap as the far end, while the near end stays at exactly
    // 0.
    gfx_opengl_api.set_depth_range(0.0f, 1.0f);
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_FLOAT_EQ(range[1], GFX_GL_DEPTH_FAR);
    // A far end under the cap goes through unchanged: 0.5 is read back as 0.5, so the cap is a
    // limit and not a scale.
    gfx_opengl_api.set_depth_range(0.25f, 0.5f);
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[1], 0.5f);
}

// Plain alpha gives source * a + destination * (1 - a). Modulate gives source * destination, so
// 0.5 drawn over 0.8 leaves 0.4. The rows alternate the two functions with blending on and off, so
// a function set only while blending is on would fail the third row.
TEST_F(OpenGLBlend, UseAlphaAndModulate) {
    QV_NEED_WINDOW();
    struct {
        bool use, modulate;
        GLint src, dst;
    } cases[] = {
        {true, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {true, true, GL_DST_COLOR, GL_ZERO},
        {false, true, GL_DST_COLOR, GL_ZERO}, // the function is set even when off
        {false, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto &c : cases) {
        gfx_opengl_api.set_use_alpha(c.use, c.modulate);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        EXPECT_EQ((bool)glIsEnabled(GL_BLEND), c.use);
        EXPECT_EQ(src, c.src);
        EXPECT_EQ(dst, c.dst);
    }
}

TEST_F(OpenGLTexture, SamplerFilterAndWrapFollowTheMode) {
    QV_NEED_WINDOW();
    uint32_t tex = gfx_opengl_api.new_texture();
    ASSERT_NE(tex, 0u);
    // Leaves the texture bound on unit 0. The glGetTexParameteriv calls below name no texture and
    // read whatever is bound to the active unit, so they rely on this selection.
    gfx_opengl_api.select_texture(0, tex, true);
    // Four by four texels of four bytes, 64 bytes in all. The contents do not matter, since the
    // test reads back parameters and not pixels.
    uint8_t pixels[4 * 4 * 4];
    memset(pixels, 0x80, sizeof pixels);
    gfx_opengl_api.upload_texture(pixels, 4, 4);
    // The upload also records its size in these globals, which the upload tests further down use
    // again.
    EXPECT_EQ(g_GfxUpW, 4u);
    EXPECT_EQ(g_GfxUpH, 4u);

    // The rows pair the wrap codes with OpenGL modes: 0 repeats, 1 mirrors, 2 clamps to the edge
    // and 16 clamps to the border. Both axes get different codes in the first three rows, so
    // swapping s and t would be noticed.
    struct {
        FilteringMode mode;
        bool linear;
        uint32_t cms, cmt;
        GLint filter, wrapS, wrapT;
    } cases[] = {
        {FILTER_LINEAR, true, 0, 2, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {FILTER_LINEAR, false, 1, 16, GL_NEAREST, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER},
        // Three-point filtering samples nearest texels; the shader blends.
        {FILTER_THREE_POINT, true, 2, 0, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {FILTER_NONE, true, 0, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT},
    };
    // A setting of 1 counts as no anisotropy, so the expected filters do not depend on what the
    // setting was before. The old value goes back at the end because it is a global shared with
    // the other tests.
    uint32_t savedAniso = gfx_anisotropy;
    gfx_anisotropy = 1;
    for (const auto &c : cases) {
        // The mode must be set before the sampler parameters, because the filter that reaches the
        // texture is chosen from the mode and the linear flag together.
        gfx_opengl_api.set_texture_filter(c.mode);
        EXPECT_EQ(gfx_opengl_api.get_texture_filter(), c.mode);
        gfx_opengl_api.set_sampler_parameters(0, c.linear, c.cms, c.cmt);
        GLint minF = 0, magF = 0, s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(minF, c.filter) << "mode " << c.mode;
        EXPECT_EQ(magF, c.filter);
        EXPECT_EQ(s, c.wrapS);
        EXPECT_EQ(t, c.wrapT);
        // The device remembers the request, not the result: in the three-point row the flag is
        // true although the texture samples with GL_NEAREST.
        EXPECT_EQ(current_textures_linear_filter[0], c.linear);
    }
    gfx_opengl_api.set_texture_filter(FILTER_LINEAR);
    gfx_anisotropy = savedAniso;
    gfx_opengl_api.delete_texture(tex);
    // OpenGL may hand a deleted name out again, so the mipmap record for it must read 0 or a new
    // texture would inherit the old one's mark.
    EXPECT_EQ(gl_get_has_mips(tex), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLContext, InitChoseADialectAndAStreamingBuffer) {
    QV_NEED_WINDOW();
    EXPECT_STREQ(gfx_opengl_api.get_name(), "OpenGL");
    EXPECT_GE(gfx_opengl_api.get_max_texture_size(), 64);
    EXPECT_NE(opengl_vbo, 0u);
    // The version is folded into one number for the comparison: 2.1 becomes 21 and 4.5 becomes 45,
    // so the test asks for at least 2.1.
    EXPECT_GE(gfx_gl_caps.major * 10 + gfx_gl_caps.minor, 21);
    if (gl_es) {
        EXPECT_STREQ(gl_glsl_version_str, "300 es");
    } else if (gl_core_profile) {
        // Core dialect strings carry a number that depends on the context, so only the suffix is
        // checked. The other two branches have one fixed string each.
        EXPECT_NE(strstr(gl_glsl_version_str, " core"), nullptr);
    } else {
        EXPECT_STREQ(gl_glsl_version_str, "130");
    }
    GfxClipParameters cp = gfx_opengl_api.get_clip_parameters();
    // OpenGL clip space runs from -1 to 1 in z, and callers use this flag to tell it from devices
    // where z starts at 0.
    EXPECT_FALSE(cp.z_is_from_0_to_1);
}

TEST_F(OpenGLErrors, PollReturnsFirstPendingErrorFromContext) {
    QV_NEED_WINDOW();
    // Errors stay queued until they are read, so one left by earlier calls would be returned first
    // and hide the error raised below.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(0xFFFF); // not a capability
    EXPECT_EQ(gfx_opengl_poll_gl_error(), (uint32_t)GL_INVALID_ENUM);
    // The first poll must have emptied the queue, not just peeked at it.
    EXPECT_EQ(gfx_opengl_poll_gl_error(), 0u);
}

// --- Pure steps (no context) -----------------------------------------------------------

namespace {
// The queue is global because the poll takes a plain function pointer with no room for a context
// argument. The front is the oldest error, and a test must clear it before use.
std::vector<GLenum> gPending;
// Counts calls, including those that find the queue empty, so a test can tell how often the poll
// asked.
size_t gReads;
GLenum fakeGetError(void) {
    gReads++;
    if (gPending.empty()) return GL_NO_ERROR;
    GLenum e = gPending.front();
    gPending.erase(gPending.begin());
    return e;
}
} // namespace

// Needs no window, because the poll takes its error source as an argument. Twenty errors are
// queued, one GL_INVALID_VALUE and then nineteen GL_INVALID_OPERATION. The first poll reads
// sixteen, returns the oldest and leaves four. The limit means that a source which keeps reporting
// errors cannot hold the poll forever.
TEST_F(OpenGLErrors, PollDrainsAtMostSixteen) {
    gPending.clear();
    gPending.push_back(GL_INVALID_VALUE);
    for (int i = 1; i < 20; i++)
        gPending.push_back(GL_INVALID_OPERATION);
    gReads = 0;
    EXPECT_EQ(gfx_opengl_poll_gl_error_from(fakeGetError), (uint32_t)GL_INVALID_VALUE);
    EXPECT_EQ(gReads, 16u);
    EXPECT_EQ(gPending.size(), 4u);
    // The rest next time; then nothing.
    EXPECT_EQ(gfx_opengl_poll_gl_error_from(fakeGetError), (uint32_t)GL_INVALID_OPERATION);
    // Only four were left, so the second poll stops at the first GL_NO_ERROR rather than at the
    // limit.
    EXPECT_TRUE(gPending.empty());
    EXPECT_EQ(gfx_opengl_poll_gl_error_from(fakeGetError), 0u);
}

// The result is the smaller of the setting and the device's maximum: 16 on a device of 8 gives 8,
// and 4 on 8 gives 4. It is 0, meaning off, when either of them is 1 or less in these rows, so 16
// on a device of 1 gives 0 and not 1.
TEST_F(OpenGLTexture, AnisotropyIsCappedByTheDevice) {
    uint32_t savedAniso = gfx_anisotropy;
    float savedMax = gl_max_anisotropy;
    struct {
        uint32_t setting;
        float deviceMax;
        float want;
    } cases[] = {
        {16, 8.0f, 8.0f}, {4, 8.0f, 4.0f},  {1, 8.0f, 0.0f}, // off
        {0, 8.0f, 0.0f},  {16, 1.0f, 0.0f},                  // a device without anisotropy
    };
    for (const auto &c : cases) {
        // Both inputs are globals, which is why they are saved above and put back after the loop.
        // The expectations do not end the test, so the restore is reached even when a row fails.
        gfx_anisotropy = c.setting;
        gl_max_anisotropy = c.deviceMax;
        EXPECT_FLOAT_EQ(gfx_opengl_anisotropy(), c.want) << c.setting << " on " << c.deviceMax;
    }
    gfx_anisotropy = savedAniso;
    gl_max_anisotropy = savedMax;
}

// Writing id 1000 has to grow the record past it, and the ids on either side must read 0 rather
// than leftover memory. Id 1063 lies 63 past the written one and id 100000 far beyond; reading
// them must give 0 and not run outside the record.
TEST_F(OpenGLTexture, MipmapRecordGrowsZeroFilled) {
    gl_set_has_mips(1000, 1);
    EXPECT_EQ(gl_get_has_mips(1000), 1);
    EXPECT_EQ(gl_get_has_mips(999), 0);
    EXPECT_EQ(gl_get_has_mips(1063), 0);
    EXPECT_EQ(gl_get_has_mips(100000), 0); // beyond the record: none
    // Also puts the shared record back, in case a real texture later receives the name 1000.
    gl_set_has_mips(1000, 0);
    EXPECT_EQ(gl_get_has_mips(1000), 0);
}

// The expected amounts read as w * tol * 2 / (w' * (w' + tol)), with 2 being -b. For w 4, w' is 4
// because 4 is not above 4d. For w 5, w' is 5 - 1 = 4 again. Both therefore divide by 4 * 12 and
// differ only in the leading w, giving 0.5 + 1.333 and 0.5 + 1.667.
TEST(OpenGLDecal, PullMovesOnlyVerticesBeyondOne) {
    const float b = -2.0f, d = 1.0f, tol = 8.0f;
    // w' = w - d when w > 4d; pulled only when w' > 1, and always away (z grows).
    EXPECT_FLOAT_EQ(gfx_opengl_decal_pull_z(0.5f, 1.0f, b, d, tol), 0.5f);
    EXPECT_FLOAT_EQ(gfx_opengl_decal_pull_z(0.5f, 4.0f, b, d, tol),
                    0.5f + 4.0f * 8.0f * 2.0f / (4.0f * 12.0f));
    EXPECT_FLOAT_EQ(gfx_opengl_decal_pull_z(0.5f, 5.0f, b, d, tol),
                    0.5f + 5.0f * 8.0f * 2.0f / (4.0f * 12.0f));
    // w above 4d but w - d at or below 1: not pulled.
    EXPECT_FLOAT_EQ(gfx_opengl_decal_pull_z(3.0f, 1.2f, b, 0.25f, tol), 3.0f);
    // With d 0.25 the limit 4d is 1, so w' is 1.25 - 0.25, exactly 1. The comparison is strict and
    // the vertex stays put.
    EXPECT_FLOAT_EQ(gfx_opengl_decal_pull_z(3.0f, 1.25f, b, 0.25f, tol), 3.0f);
}

TEST(OpenGLFormat, SprintfCopiesAtMost1023Characters) {
    std::string big(2000, 'x');
    // The buffer starts without a single zero byte, so the length of 1023 measured below proves
    // that a terminator was written at index 1023.
    std::vector<char> dst(2048, '#');
    int n = gfx_sprintf(dst.data(), "%s!", big.c_str());
    // As with snprintf, the return value is the full length, 2000 plus the exclamation mark, and
    // not the number of characters copied. Callers cannot use it as the length of dst.
    EXPECT_EQ(n, 2001);
    EXPECT_EQ(strlen(dst.data()), 1023u);
    EXPECT_EQ(gfx_sprintf(dst.data(), "v%d", 130), 4);
    EXPECT_STREQ(dst.data(), "v130");
}

TEST(OpenGLLoader, VersionStringsParse) {
    struct {
        const char *s;
        bool ok;
        int major, minor;
        bool es;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5, false},
        {"3.1 Mesa 22.3.6", true, 3, 1, false},
        {"OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2, true},
        {"2.1 NVIDIA", true, 2, 1, false},
        {"garbage", false, 0, 0, false},
        {nullptr, false, 0, 0, false},
    };
    for (const auto &c : cases) {
        // The outputs start with values no row expects from a failed parse. The last two rows thus
        // show that failure, including a null string, still writes 0, 0 and false.
        int ma = -1, mi = -1;
        bool es = true;
        EXPECT_EQ(gfx_gl_parse_version(c.s, &ma, &mi, &es), c.ok) << (c.s ? c.s : "(null)");
        EXPECT_EQ(ma, c.major);
        EXPECT_EQ(mi, c.minor);
        EXPECT_EQ(es, c.es);
    }
}

// --- Draws with a program (compatibility contexts: GLSL 1.30) --------------------------

namespace {
// Returns 0 when compilation fails, which OpenGL does not use as a shader name, so callers can
// test the result directly. On success the caller owns the shader and deletes it.
GLuint compileShader(GLenum kind, const char *src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

// A program of the device's layout: a clip-space position, red, plus green
// when three_point_filter0 is 7 and blue when frame_count is -5.
bool buildTestProgram(ShaderProgram *prg, GLuint *progOut, GLuint *vsOut, GLuint *fsOut) {
    // The position goes through untouched, so the vertices in these tests are written directly in
    // clip space.
    const char *vsrc = "#version 130\nin vec4 aVtxPos;\nvoid main() { gl_Position = aVtxPos; }\n";
    // Each uniform decides one colour channel, so a pixel read back tells what the device sent. It
    // also keeps the uniforms in use: a linker may drop an unused one, and its location would then
    // be -1.
    const char *fsrc = "#version 130\nuniform int three_point_filter0;\nuniform int frame_count;\n"
                       "void main() { gl_FragColor = vec4(1.0, three_point_filter0 == 7 ? 1.0 : 0.0,"
                       " frame_count == -5 ? 1.0 : 0.0, 1.0); }\n";
    GLuint vs = compileShader(GL_VERTEX_SHADER, vsrc), fs = compileShader(GL_FRAGMENT_SHADER, fsrc);
    if (!vs || !fs) return false;
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    *prg = ShaderProgram{};
    prg->opengl_program_id = prog;
    // Four floats make up a whole vertex, because the position is the single attribute. The device
    // needs this to step through the vertices handed to draw_triangles.
    prg->num_floats = 4;
    prg->num_attribs = 1;
    prg->attrib_locations[0] = glGetAttribLocation(prog, "aVtxPos");
    prg->attrib_sizes[0] = 4;
    prg->frame_count_location = glGetUniformLocation(prog, "frame_count");
    // A location of -1 marks a uniform the program does not have; OpenGL ignores values sent to
    // it.
    prg->noise_scale_location = -1;
    prg->three_point_filter_locations[0] = glGetUniformLocation(prog, "three_point_filter0");
    prg->three_point_filter_locations[1] = -1;
    *progOut = prog;
    *vsOut = vs;
    *fsOut = fs;
    // A program that lost either uniform could not show what the device sent, so it counts as a
    // failed build.
    return prg->three_point_filter_locations[0] >= 0 && prg->frame_count_location >= 0;
}
} // namespace

TEST_F(OpenGLDraw, LoadedProgramDrawsTheBatchAndFollowsThreePoint) {
    QV_NEED_WINDOW();
    if (gl_core_profile || gl_es) GTEST_SKIP() << "the test program is written for GLSL 1.30";
    GLuint prog = 0, vs = 0, fs = 0;
    ShaderProgram prg = {};
    ASSERT_TRUE(buildTestProgram(&prg, &prog, &vs, &fs));
    uint32_t w = 0, h = 0;
    gfx_sdl.get_dimensions(&w, &h, nullptr, nullptr);
    gfx_opengl_api.set_viewport(0, 0, (int)w, (int)h);
    // The scissor would limit both the clear and the draw, and the pixel in the middle might then
    // keep its old colour.
    glDisable(GL_SCISSOR_TEST);
    gfx_opengl_api.set_depth_mode(false, false, false, false, 0);
    gfx_opengl_api.set_use_alpha(false, false);
    gfx_opengl_api.set_texture_filter(FILTER_THREE_POINT);
    uint32_t tex = gfx_opengl_api.new_texture();
    gfx_opengl_api.select_texture(0, tex, false);

    gfx_opengl_api.load_shader(&prg);
    EXPECT_EQ(gl_pushed_three[0], 0);
    EXPECT_EQ(gl_pushed_three[1], -1); // the program has no such uniform
    // Asking for filtering in three-point mode samples nearest texels and
    // tells the shader to blend.
    gfx_opengl_api.set_sampler_parameters(0, true, 0, 0);
    // Read from the program itself and not from gl_pushed_three, so the two checks together show
    // that the remembered value and the sent one agree.
    GLint sent = -1;
    glGetUniformiv(prog, prg.three_point_filter_locations[0], &sent);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(gl_pushed_three[0], 1);
    GLint minF = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    EXPECT_EQ(minF, GL_NEAREST);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Three vertices of x, y, z, w. The long side runs through (1, 1), the window's far corner, so
    // one triangle is enough and there is no inner seam.
    float tri[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1}; // covers the window
    // The second argument counts floats and the third triangles: 3 vertices of 4 floats are 12.
    gfx_opengl_api.draw_triangles(tri, 12, 1);
    uint8_t px[4] = {};
    glReadPixels((GLint)w / 2, (GLint)h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    // Green needs the filter uniform to be 7. It was sent as 1, so the pixel stays pure red.
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    gfx_opengl_api.unload_shader(&prg);
    // The program description is a local of this test, so the device must not keep pointing at it
    // after the return.
    gl_current_prg = nullptr;
    // A program in use is not freed until it is released, so it is unbound before the delete.
    glUseProgram(0);
    glDeleteProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    gfx_opengl_api.delete_texture(tex);
    gfx_opengl_api.set_texture_filter(FILTER_LINEAR);
}

// The generated three-point filter, drawn over a 2 x 2 texture: each pixel
// of an 8 x 8 square samples its own point. Filtering on, it blends the
// nearest texel with its neighbours across and along by the point's
// distances; off, it gives the plain nearest sample.
TEST_F(OpenGLDraw, ThreePointFilterBlendsThreeTexelsAndOffIsTheNearest) {
    QV_NEED_WINDOW();
    if (gl_core_profile || gl_es) GTEST_SKIP() << "the test program is written for GLSL 1.30";
    FilteringMode savedFilter = current_filter_mode;
    // The generator picks the filter from this global. It is changed just for the one call and put
    // back at once, so a failed assertion below cannot leave it altered.
    current_filter_mode = FILTER_THREE_POINT;
    std::string fsText;
    gfx_opengl_shader_texts(0x0108ull | 0x0108ull << 16, 0, nullptr, &fsText, nullptr);
    current_filter_mode = savedFilter;
    // The dialect's defines and the filter, as the generator wrote them.
    std::string defines, filter;
    // Walks the text line by line, with at on a line's first character and end on its newline.
    // Without a final newline end becomes the text's size, so the next at lies beyond it and the
    // loop stops.
    for (size_t at = 0, end; at < fsText.size(); at = end + 1) {
        end = fsText.find('\n', at);
        if (end == std::string::npos) end = fsText.size();
        if (fsText.compare(at, 8, "#define ") == 0) defines += fsText.substr(at, end + 1 - at);
    }
    size_t from = fsText.find("vec4 filter3point(");
    ASSERT_NE(from, std::string::npos) << fsText;
    // The function ends at the first closing brace that stands alone at the start of a line, so
    // this relies on inner braces being indented. The 3 added below takes in both newlines and the
    // brace.
    size_t to = fsText.find("\n}\n", from);
    ASSERT_NE(to, std::string::npos) << fsText;
    filter = fsText.substr(from, to + 3 - from);
    // The version line has to come first and the defines before the function that may use them.
    // Subtracting 0.5 from gl_FragCoord gives the pixel number, so column 0 samples at 1/16 and
    // column 7 at 15/16, the same points the loop below computes.
    const std::string fsrc = "#version 130\n" + defines + filter +
                             "uniform sampler2D uTex0;\nuniform float on;\nout vec4 outColor;\n"
                             "void main() {\n"
                             "    vec2 uv = (gl_FragCoord.xy - vec2(0.5)) / 8.0 + vec2(1.0 / 16.0);\n"
                             "    outColor = filter3point(uTex0, uv, vec2(textureSize(uTex0, 0)), on);\n"
                             "}\n";
    const char *vsrc = "#version 130\nin vec4 aVtxPos;\nvoid main() { gl_Position = aVtxPos; }\n";
    GLuint vs = compileShader(GL_VERTEX_SHADER, vsrc), fs = compileShader(GL_FRAGMENT_SHADER, fsrc.c_str());
    ASSERT_NE(vs, 0u);
    ASSERT_NE(fs, 0u) << fsrc;
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // A bound location takes effect at the next link, so this has to come before glLinkProgram.
    // The vertex setup below then uses index 0 directly.
    glBindAttribLocation(prog, 0, "aVtxPos");
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // Texels (row, column): red, green / blue, white, repeating.
    const uint8_t texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter expects mipmaps, and this one-level texture would be incomplete
    // with it. Nearest sampling also leaves the blending entirely to the shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    glUseProgram(prog);
    glUniform1i(glGetUniformLocation(prog, "uTex0"), 0);
    // With scissor, depth test and blending off, the 64 pixels hold exactly what the shader wrote.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, 8, 8);
    GLuint vao = 0, vbo = 0;
    // A vertex array of its own keeps the attribute setup below out of the renderer's vertex
    // state.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const float tri[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The null pointer is an offset into the buffer bound at this moment, so vbo must be bound and
    // filled before. A stride of 0 means tightly packed vertices.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);

    // The mask repeats the texture as GL_REPEAT does, and works for -1 too: -1 & 1 is 1, the last
    // texel of the row.
    auto texel = [&](int x, int y, int c) { return (float)texels[(y & 1) * 2 + (x & 1)][c]; };
    for (int on = 0; on <= 1; on++) {
        glUniform1f(glGetUniformLocation(prog, "on"), (float)on);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t px[8 * 8 * 4] = {};
        glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, px);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                // The point in texels, and its offset from the texel centre
                // below and to the left of it.
                const float u = (x / 8.0f + 1.0f / 16.0f) * 2.0f, v = (y / 8.0f + 1.0f / 16.0f) * 2.0f;
                // For column 0, u is 0.125. Subtracting 0.5 gives -0.375, whose floor is -1, so
                // the offset is 0.625 from the centre of texel -1, which wraps to texel 1.
                float ox = u - 0.5f - floorf(u - 0.5f), oy = v - 0.5f - floorf(v - 0.5f);
                for (int c = 0; c < 3; c++) {
                    float want;
                    if (!on) {
                        // Columns 0 to 3 have u from 0.125 to 0.875 and fall in texel 0; columns 4
                        // to 7 fall in texel 1.
                        want = texel((int)floorf(u), (int)floorf(v), c);
                    } else {
                        // Past the diagonal the triangle is the one of the
                        // texel above and to the right.
                        int bx = (int)floorf(u - 0.5f), by = (int)floorf(v - 0.5f);
                        float dx = ox, dy = oy;
                        // Pixel (0, 0) has both offsets 0.625, summing to 1.25, so the base moves
                        // to texel (0, 0) with distances of 0.375 back towards its neighbours. Red
                        // is then 255 * (1 - 0.375 - 0.375) = 63.75. Pixel (2, 2) has offsets of
                        // 0.125, keeps its base and gets 255 * 0.75 = 191.25.
                        if (ox + oy >= 1.0f) {
                            bx++, by++;
                            dx = 1.0f - ox, dy = 1.0f - oy;
                        }
                        const int sx = ox + oy >= 1.0f ? -1 : 1, sy = sx;
                        const float c0 = texel(bx, by, c);
                        want = c0 + dx * (texel(bx + sx, by, c) - c0) + dy * (texel(bx, by + sy, c) - c0);
                    }
                    // The tolerance allows for rounding to eight bits. Rows are read from the
                    // bottom up, which matches v growing upwards. Alpha is left out because the
                    // four texels share the value 255.
                    EXPECT_NEAR(px[(y * 8 + x) * 4 + c], want, 1.5f)
                        << "filter " << (on ? "on" : "off") << " at (" << x << "," << y << ") channel " << c;
                }
            }
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The renderer's own vertex state for the tests after this one.
    glDisableVertexAttribArray(0);
    // Attribute 0 is disabled first, while the test's own array is still bound. The array buffer
    // binding does not belong to the vertex array, so it has to be put back separately.
    glBindVertexArray((gl_core_profile || gl_es) ? opengl_vao : 0);
    glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glUseProgram(0);
    gl_current_prg = nullptr;
    glDeleteProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteTextures(1, &tex);
}

TEST_F(OpenGLDraw, DecalShowsOnlyOverTheSurfaceItLiesOn) {
    QV_NEED_WINDOW();
    if (gl_core_profile || gl_es) GTEST_SKIP() << "the test program is written for GLSL 1.30";
    // The decal path marks pixels in the stencil buffer, so without one the behaviour under test
    // cannot appear.
    GLint stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    if (stencilBits < 1) GTEST_SKIP() << "no stencil buffer";
    GLuint prog = 0, vs = 0, fs = 0;
    ShaderProgram prg = {};
    ASSERT_TRUE(buildTestProgram(&prg, &prog, &vs, &fs));
    uint32_t w = 0, h = 0;
    gfx_sdl.get_dimensions(&w, &h, nullptr, nullptr);
    gfx_opengl_api.set_viewport(0, 0, (int)w, (int)h);
    glDisable(GL_SCISSOR_TEST);
    gfx_opengl_api.set_use_alpha(false, false);

    // The left half of the window holds a surface at depth 0 (clip w 2, so
    // the decal's pushed copy moves); the decal covers the whole window.
    const float W = 2.0f;
    // Dividing by w 2 makes the surface run from -1 to 0 in x, and the decal from -1 to 1. Both
    // lie at the same depth, the case in which a decal would otherwise fight with its surface.
    float surface[] = {-W, -W, 0, W, 0, -W, 0, W, -W, W, 0, W, 0, -W, 0, W, 0, W, 0, W, -W, W, 0, W};
    float decal[] = {-W, -W, 0, W, W, -W, 0, W, -W, W, 0, W, W, -W, 0, W, W, W, 0, W, -W, W, 0, W};
    float savedB = gfx_qv_dec_b, savedD = gfx_qv_dec_d;
    uint32_t savedFrame = frame_count;

    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    // Clearing depth obeys the write mask, so a mask left off would keep the old depths.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The frame count reaches the program when it is loaded, so it is set before load_shader both
    // times. At 0 the surface has no blue and comes out red.
    frame_count = 0;
    gfx_opengl_api.load_shader(&prg);
    gfx_opengl_api.set_depth_mode(true, true, true, false, 0x000);
    gfx_opengl_api.draw_triangles(surface, sizeof surface / sizeof(float), 2);

    // The unsigned value arrives in the int uniform as -5, which turns blue on. The program has to
    // be loaded again for the new value to be sent.
    frame_count = (uint32_t)-5; // the decal is magenta
    gfx_opengl_api.load_shader(&prg);
    // With d 0, w' is the full w of 2. That is above 1, so the decal's vertices are pulled.
    gfx_qv_dec_b = -1.0f;
    gfx_qv_dec_d = 0.0f;
    gfx_opengl_api.set_depth_mode(true, false, true, false, 0xC00);
    gfx_opengl_api.draw_triangles(decal, sizeof decal / sizeof(float), 2);

    // The two points are the middles of the left and right halves, well away from the surface's
    // edge at the centre.
    uint8_t left[4] = {}, right[4] = {};
    glReadPixels((GLint)w / 4, (GLint)h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels((GLint)(3 * w / 4), (GLint)h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(left[0], 255);
    // Red alone proves nothing here, since the surface is red as well. Blue comes from the decal
    // only.
    EXPECT_EQ(left[2], 255) << "the decal shows over its surface";
    // The right half still has the cleared depth, so an ordinary LEQUAL draw would pass there and
    // show magenta. Black means that the decal was held to the surface.
    EXPECT_EQ(right[0], 0) << "nothing under the decal: it stays invisible";
    EXPECT_EQ(right[2], 0);
    // The clean pass leaves no stencil marks; the test is off again and the
    // decal depth mode is back in force.
    uint8_t st = 0xFF;
    glReadPixels((GLint)w / 4, (GLint)h / 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &st);
    EXPECT_EQ(st, 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    GLboolean cm[4] = {};
    // A channel left masked off would silently swallow later draws and clears.
    glGetBooleanv(GL_COLOR_WRITEMASK, cm);
    EXPECT_TRUE(cm[0] && cm[1] && cm[2] && cm[3]);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    gfx_qv_dec_b = savedB;
    gfx_qv_dec_d = savedD;
    frame_count = savedFrame;
    gfx_opengl_api.unload_shader(&prg);
    gl_current_prg = nullptr;
    glUseProgram(0);
    glDeleteProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Turning the test off also clears the decal flag, so the next test does not start with it
    // set.
    gfx_opengl_api.set_depth_mode(false, false, false, false, 0);
}

// The size and the five offsets tie the members to their positions. A member added or removed in
// between shifts the ones after it and breaks at least one of these checks, even if everything
// still compiles.
TEST(OpenGLTable, FortyThreeSlotsAllFilled) {
    EXPECT_EQ(sizeof(GfxRenderingAPI), 43 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxRenderingAPI, set_depth_mode), 13 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxRenderingAPI, init), 19 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxRenderingAPI, delete_texture), 32 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxRenderingAPI, resolve_p64_aa), 41 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxRenderingAPI, clear_color_area), 42 * sizeof(void *));
    // Views the table as an array of pointers, which works because the size check above shows 43
    // pointer-sized members. The message counts from 1, so set_depth_mode at offset 13 would be
    // reported as slot 14.
    void *const *slot = (void *const *)&gfx_opengl_api;
    for (int i = 0; i < 43; i++)
        EXPECT_NE(slot[i], nullptr) << "slot " << i + 1;
}

TEST_F(OpenGLUpload, FakeFailuresHitEveryNthUpload) {
    QV_NEED_WINDOW();
    ScopedEnv fake("QV_FAKEUPLOADFAIL", "3"), check("QV_UPLOADERRCHECK", nullptr);
    // The switches are read once and remembered, so the variables have to be set before this call
    // and the uploads come after it.
    gfx_opengl_forget_upload_switches();
    uint32_t tex = gfx_opengl_api.new_texture();
    gfx_opengl_api.select_texture(0, tex, false);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    std::vector<int> failed;
    uint32_t count0 = g_GfxUploadErrorCount;
    for (int i = 1; i <= 9; i++) {
        // Reset before each upload, or the error from the third would be counted against the
        // fourth and fifth as well.
        g_GfxUploadError = 0;
        gfx_opengl_api.upload_texture(pixel, 1, 1);
        if (g_GfxUploadError == GL_OUT_OF_MEMORY) failed.push_back(i);
    }
    EXPECT_EQ(failed, (std::vector<int>{3, 6, 9}));
    // The counter is shared and keeps growing, so the test compares the difference from its start.
    EXPECT_EQ(g_GfxUploadErrorCount - count0, 3u);
    gfx_opengl_api.delete_texture(tex);
    // The ninth failure is nobody's to report: the next import must not take it.
    g_GfxUploadError = 0;
    gfx_opengl_forget_upload_switches();
}

TEST_F(OpenGLUpload, ErrorCheckCountsARealFailureOnlyWhenOn) {
    QV_NEED_WINDOW();
    uint32_t tex = gfx_opengl_api.new_texture();
    gfx_opengl_api.select_texture(0, tex, false);
    // Twice the largest width is refused by the driver itself, which gives a real error without
    // any faking. The null pixels are fine because nothing is read from them.
    const uint32_t tooWide = (uint32_t)gfx_opengl_api.get_max_texture_size() * 2;
    {
        ScopedEnv fake("QV_FAKEUPLOADFAIL", nullptr), check("QV_UPLOADERRCHECK", nullptr);
        gfx_opengl_forget_upload_switches();
        uint32_t count0 = g_GfxUploadErrorCount;
        g_GfxUploadError = 0;
        gfx_opengl_api.upload_texture(nullptr, tooWide, 1);
        EXPECT_EQ(g_GfxUploadErrorCount, count0) << "not measured while the check is off";
        EXPECT_EQ(g_GfxUploadError, 0u);
        // With the check off nobody has read the driver's error. It is drained here, or the second
        // half would find two and could pass for the wrong reason.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    {
        ScopedEnv fake("QV_FAKEUPLOADFAIL", nullptr), check("QV_UPLOADERRCHECK", "1");
        gfx_opengl_forget_upload_switches();
        uint32_t count0 = g_GfxUploadErrorCount;
        gfx_opengl_api.upload_texture(nullptr, tooWide, 1);
        EXPECT_EQ(g_GfxUploadErrorCount, count0 + 1);
        EXPECT_EQ(g_GfxUploadError, (uint32_t)GL_INVALID_VALUE);
        // The size is recorded even though the upload failed, so it tells what was attempted and
        // not what the texture holds.
        EXPECT_EQ(g_GfxUpW, tooWide);
        g_GfxUploadError = 0;
    }
    // Called after both scopes have closed, so the next upload reads the switches from the
    // environment as it stands then.
    gfx_opengl_forget_upload_switches();
    gfx_opengl_api.delete_texture(tex);
}
