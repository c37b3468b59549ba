// The OpenGL device's framebuffers on a real context (llvmpipe under Xvfb):
// storage and its fallbacks, drawing, clearing, copying, the plain resolve
// into the present span and the console-style resolve.
#include "test_window_fixture.h"

#include "gfx/gfx_pc.h"
#include "test_child.h"
#include "test_env.h"
#include "test_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Builds off-screen framebuffers through the gfx_opengl_api table, paints them with plain GL
// calls, lets the device clear, copy or resolve them, and reads single pixels back to compare. The
// painting helpers bind framebuffers behind the device's back, so the resolve tests call
// start_draw_to_framebuffer(0, ...) afterwards to make the window the current target again. The
// tests steer the device through globals such as gfx_p64_aa, gfx_line_mode and the present span,
// which the fixture's TearDown resets before it forgets the framebuffer records. The last test
// runs in a child process, because it needs a window created with other GL attributes than the one
// these tests share.
struct Rgb {
    int r, g, b;
};

// The pixel at (x, y) of the framebuffer bound for reading.
Rgb readPixel(GLuint fbo, int x, int y) {
    // The read binding is left in place on return; the clear test relies on this when it reads the
    // depth of the same framebuffer straight after the colour.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // The window's picture is read from the back buffer, where drawing lands before a swap. A
    // framebuffer object has no GL_BACK, so its own read buffer setting is left as it is.
    if (fbo == 0) glReadBuffer(GL_BACK);
    uint8_t px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
}

void fillColour(GLuint fbo, float r, float g, float b) {
    // GL_FRAMEBUFFER binds for drawing and reading at once. The target stays bound on return, and
    // the line mode test draws its triangle into it without another bind.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // glClear obeys the scissor rectangle, so a test left on would fill just a part. It stays off
    // afterwards, which lets callers check that the device switches it on again.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Fills the columns x0..x1 of a framebuffer with one colour.
void fillColumns(GLuint fbo, int x0, int x1, int h, float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glEnable(GL_SCISSOR_TEST);
    // The scissor takes a width, so x1 itself is not filled: 4 and 8 give a width of 4, columns 4
    // to 7. The fill starts at row 0, the bottom row in GL.
    glScissor(x0, 0, x1 - x0, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The tolerance is inclusive and applies to each channel separately; 0 asks for an exact match.
void expectRgb(Rgb got, Rgb want, int tol, const char *where) {
    EXPECT_NEAR(got.r, want.r, tol) << where;
    EXPECT_NEAR(got.g, want.g, tol) << where;
    EXPECT_NEAR(got.b, want.b, tol) << where;
}

// Checks a row of the 160-pixel window after a resolve: the picture's colour
// inside the present span (the whole width without one), white in the bars.
// Returns "" or what is wrong.
std::string spanProblem(int presentX, int presentW, Rgb picture, int tol) {
    // A width of 0 means no span, so the picture covers 0 to 159. A span of 40+80 gives x0 = 40
    // and x1 = 120, with x1 outside the picture. The result is a string rather than a test
    // expectation because the child process also calls this and reports through its log and exit
    // code.
    const int x0 = presentW ? presentX : 0, x1 = presentW ? presentX + presentW : 160;
    // The probes sit on both sides of each edge of the 40+80 span: 39 and 120 must be bar, 40 and
    // 119 picture, so a span shifted by one pixel is noticed. Columns 0 and 159 are the window's
    // own edges.
    for (int x : {0, 39, 40, 79, 100, 119, 120, 159}) {
        Rgb p = readPixel(0, x, 60), want = x >= x0 && x < x1 ? picture : Rgb{255, 255, 255};
        if (abs(p.r - want.r) > tol || abs(p.g - want.g) > tol || abs(p.b - want.b) > tol)
            return "x " + std::to_string(x) + ": " + std::to_string(p.r) + " " + std::to_string(p.g) + " " +
                   std::to_string(p.b);
    }
    return "";
}

// glCheckFramebufferStatus answering "unsupported" for the next rejections
// calls, then asking the driver.
int sRejections;
// Must hold the driver's function before rejectingStatus is installed, since that function calls
// through it as soon as the rejections are used up.
PFNGLCHECKFRAMEBUFFERSTATUSPROC sRealStatus;
GLenum APIENTRY rejectingStatus(GLenum target) {
    if (sRejections > 0) {
        // One rejection is used per call, so a count of 1 fails the first storage attempt and lets
        // the retry get the driver's real answer.
        sRejections--;
        return GL_FRAMEBUFFER_UNSUPPORTED;
    }
    return sRealStatus(target);
}

// A flat-colour program for drawing real triangle edges (GLSL 1.30).
struct FlatProgram {
    // Zero names mark what was not created, so the destructor can run on a program that was never
    // built.
    GLuint prog = 0, vbo = 0;
    GLint pos = -1, colour = -1;
    bool build(void) {
        const char *vsrc = "#version 130\nin vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";
        const char *fsrc = "#version 130\nuniform vec3 uColour;\nout vec4 o;\nvoid main() { o = vec4(uColour, 1.0); }\n";
        GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(vs, 1, &vsrc, nullptr);
        glShaderSource(fs, 1, &fsrc, nullptr);
        glCompileShader(vs);
        glCompileShader(fs);
        prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        // A shader still attached to a program is just marked for deletion; it goes when the
        // program is deleted, so the destructor has no shaders to track.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
        pos = glGetAttribLocation(prog, "aPos");
        colour = glGetUniformLocation(prog, "uColour");
        glGenBuffers(1, &vbo);
        // A shader that failed to compile shows up here as a failed link. A location of -1 means
        // the name is not active in the linked program, and draw would then have nowhere to put
        // its vertices or colour.
        return linked && pos >= 0 && colour >= 0;
    }
    // One triangle in clip space into the bound framebuffer, whatever depth,
    // blend, cull, scissor, stencil, colour mask and vertex array an earlier
    // test left; that state is put back afterwards for the device, which
    // keeps its own record.
    void draw(const float xy[6], float r, float g, float b) {
        // The same order is used for the saved flags, so on[i] belongs to caps[i] both here and
        // when the states are put back.
        const GLenum caps[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST};
        bool on[5];
        for (int i = 0; i < 5; i++) {
            on[i] = glIsEnabled(caps[i]);
            glDisable(caps[i]);
        }
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        GLint vao = 0;
        // The function pointer is null on a context without vertex array objects. Where they
        // exist, array 0 is bound so that the attribute set-up below does not alter the device's
        // own array.
        if (glBindVertexArray) {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
            glBindVertexArray(0);
        }
        glUseProgram(prog);
        glUniform3f(colour, r, g, b);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, 6 * sizeof(float), xy, GL_STREAM_DRAW);
        glEnableVertexAttribArray((GLuint)pos);
        // The attribute takes its data from the buffer bound to GL_ARRAY_BUFFER at this moment,
        // with a null offset into it, so the bind and upload have to come first.
        glVertexAttribPointer((GLuint)pos, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableVertexAttribArray((GLuint)pos);
        glUseProgram(0);
        // The device's own vertex buffer is bound again, because later uploads to GL_ARRAY_BUFFER
        // go into whatever buffer is bound there.
        glBindBuffer(GL_ARRAY_BUFFER, opengl_vbo);
        for (int i = 0; i < 5; i++) {
            // All five states are off at this point, so it is enough to switch on those that were
            // on before.
            if (on[i]) glEnable(caps[i]);
        }
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        if (glBindVertexArray) glBindVertexArray((GLuint)vao);
    }
    ~FlatProgram() {
        if (prog) glDeleteProgram(prog);
        if (vbo) glDeleteBuffers(1, &vbo);
    }
};

// The device's framebuffer state as the window fixture left it, put back
// after each test: drawing into the window, no pillarbox, no console-style
// resolve.
class OpenGLFramebuffer : public QvWindowTest {
  protected:
    void SetUp() override {
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        // Forgetting the records also puts the sample cap back to -1, not asked yet. Without this,
        // a test that looks for the cap's log line or lowers the cap would depend on the tests
        // before it.
        gfx_opengl_framebuffers_forget_for_test();
        // After the id come width, height and samples, then whether rows are inverted; the seventh
        // argument asks for a depth buffer. Id 0 is the window, 160 x 120 here.
        gfx_opengl_api.update_framebuffer_parameters(0, 160, 120, 1, false, true, true, true);
    }
    void TearDown() override {
        // A skipped test may have no GL context, so none of the GL calls below may run.
        if (IsSkipped()) {
            QvWindowTest::TearDown();
            return;
        }
        gfx_p64_aa = 0;
        gfx_line_mode = 0;
        g_GfxPresentX = g_GfxPresentW = 0;
        // Drawing returns to the window before the records are forgotten, so the device is not
        // left with a current framebuffer that no longer exists. The scale of 1 also resets the
        // noise scale.
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        glViewport(0, 0, 160, 120);
        gfx_opengl_framebuffers_forget_for_test();
        // glGetError hands out one recorded error per call, so it is repeated until none is left.
        // An error left over here would fail the next test that expects GL_NO_ERROR.
        while (glGetError() != GL_NO_ERROR) {
        }
        QvWindowTest::TearDown();
    }
    // A framebuffer of w x h with the given samples and a depth buffer.
    int make(uint32_t w, uint32_t h, uint32_t samples) {
        // The id is the device's own number for the record, not a GL name; fboOf gives the GL
        // name. The globals that choose the kind of storage, gfx_p64_aa above all, have to be set
        // before this call.
        int id = gfx_opengl_api.create_framebuffer();
        gfx_opengl_api.update_framebuffer_parameters(id, w, h, samples, false, true, true, true);
        return id;
    }
    // The id must be one the device knows: the lookup returns null for others, and the result is
    // used here without a check.
    GLuint fboOf(int id) { return gfx_opengl_framebuffer(id)->fbo; }
};

} // namespace

// --- Storage ---------------------------------------------------------------------------

TEST_F(OpenGLFramebuffer, StorageTakesTheSampleCountTheDeviceAccepts) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4) GTEST_SKIP() << "the device has fewer than 4 samples";
    // The first multisampled request makes the device find and log its cap. Doing it here with a
    // small framebuffer catches that line, so the table below can require that it does not appear
    // again.
    testing::internal::CaptureStdout();
    int probe = make(8, 8, 2);
    std::string log = testing::internal::GetCapturedStdout();
    const int cap = gfx_opengl_msaa_cap();
    ASSERT_GE(cap, 4);
    EXPECT_EQ(countOf(log, "GL: up to " + std::to_string(cap) + "x MSAA\n"), 1) << log;
    EXPECT_EQ(gfx_opengl_framebuffer(probe)->msaa_level, 2u);

    // With a cap of 4, the two requests above it ask for 8 and 16 samples and both get 4. The
    // texture is expected just where more than one sample meets the console-style resolve; one
    // sample with it on still takes ordinary storage.
    struct {
        uint32_t w, h, samples;
        bool p64;
        uint32_t wantW, wantH, wantSamples;
        bool wantTexture;
    } cases[] = {
        {0, 0, 1, false, 1, 1, 1, false}, // a 0 size becomes one pixel
        {16, 8, 1, true, 16, 8, 1, false},
        {16, 8, (uint32_t)cap * 2, false, 16, 8, (uint32_t)cap, false},
        {16, 8, (uint32_t)cap * 4, false, 16, 8, (uint32_t)cap, false},
        {16, 8, 3, false, 16, 8, 3, false}, // below the cap: kept
        {16, 8, 4, true, 16, 8, 4, true},   // the console-style resolve samples a texture
    };
    testing::internal::CaptureStdout();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " samples " << c.samples << " p64 " << c.p64);
        gfx_p64_aa = c.p64;
        int id = make(c.w, c.h, c.samples);
        const Framebuffer *fb = gfx_opengl_framebuffer(id);
        EXPECT_EQ(fb->width, c.wantW);
        EXPECT_EQ(fb->height, c.wantH);
        EXPECT_EQ(fb->msaa_level, c.wantSamples);
        EXPECT_EQ(fb->msaa_is_texture, c.wantTexture);
        EXPECT_TRUE(fb->has_depth_buffer);
        EXPECT_NE(fb->fbo, 0u);
        glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("MSAA"), std::string::npos) << "the cap is asked once";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLFramebuffer, TheWindowRecordIsNeverGivenStorage) {
    // A copy, not a reference: the update below writes into this very record, and the old values
    // are needed at the end to restore it.
    const Framebuffer was = *gfx_opengl_framebuffer(0);
    // Each value differs from what SetUp gave: a width of 0 to become 1, a height of 77, 8
    // samples, inverted rows and no depth buffer.
    gfx_opengl_api.update_framebuffer_parameters(0, 0, 77, 8, true, true, false, true);
    const Framebuffer *win = gfx_opengl_framebuffer(0);
    EXPECT_EQ(win->fbo, 0u);
    EXPECT_EQ(win->width, 1u);
    EXPECT_EQ(win->height, 77u);
    EXPECT_EQ(win->msaa_level, 8u) << "the window's samples are not capped";
    EXPECT_FALSE(win->has_depth_buffer);
    EXPECT_TRUE(gfx_opengl_current_fb_invert_y());
    EXPECT_EQ(win->clrbuf_msaa, 0u);
    EXPECT_EQ(win->rbo, 0u);
    EXPECT_EQ(gfx_opengl_msaa_cap(), -1) << "the window never asks for the cap";
    EXPECT_EQ(gfx_opengl_framebuffer(-1), nullptr);
    EXPECT_EQ(gfx_opengl_api.get_framebuffer_texture_id(1 << 20), nullptr);
    // The window record as the program keeps it (rows not inverted): later
    // tests draw into the window.
    gfx_opengl_api.update_framebuffer_parameters(0, was.width, was.height, was.msaa_level, was.invert_y, true,
                                                 was.has_depth_buffer, true);
}

TEST_F(OpenGLFramebuffer, RejectedStorageFallsBack) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4) GTEST_SKIP() << "the device has fewer than 4 samples";
    if (!gfxgl_glTexImage2DMultisample) GTEST_SKIP() << "no multisample textures";
    sRealStatus = gfxgl_glCheckFramebufferStatus;
    // Up to the line that puts the pointer back there are just EXPECT checks. An ASSERT in between
    // would return early and leave the replacement installed for later tests.
    gfxgl_glCheckFramebufferStatus = rejectingStatus;
    // The rows build on each other and must keep their order. The third lowers the cap from the
    // device's own to 2; the fourth again asks for 4, starts at 2 because of that cap, is rejected
    // once and ends at 1. A wantCap of -2 means the cap is not checked.
    struct {
        bool p64;
        int rejections;
        const char *log;
        uint32_t wantSamples;
        int wantCap;
    } cases[] = {
        // A rejected texture is logged once and the framebuffer rebuilt with
        // a renderbuffer; later ones take a renderbuffer at once.
        {true, 1, "GL: 4x MSAA texture framebuffer rejected (0x8cdd), P64 AA falls back to the plain resolve\n", 4,
         -2},
        {true, 0, nullptr, 4, -2},
        // A rejected renderbuffer halves the count and the cap.
        {false, 1, "GL: 4x MSAA framebuffer rejected (0x8cdd), trying 2x\n", 2, 2},
        {false, 1, "GL: 2x MSAA framebuffer rejected (0x8cdd), trying 1x\n", 1, 1}, // under the cap of 2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "p64 " << c.p64 << " rejections " << c.rejections);
        gfx_p64_aa = c.p64;
        // Set right before the framebuffer is made, so the rejections hit its own completeness
        // checks.
        sRejections = c.rejections;
        testing::internal::CaptureStdout();
        int id = make(32, 16, 4);
        std::string log = testing::internal::GetCapturedStdout();
        const Framebuffer *fb = gfx_opengl_framebuffer(id);
        EXPECT_EQ(fb->msaa_level, c.wantSamples);
        EXPECT_FALSE(fb->msaa_is_texture);
        EXPECT_EQ(fb->width, 32u);
        if (c.wantCap != -2) {
            EXPECT_EQ(gfx_opengl_msaa_cap(), c.wantCap);
        }
        if (c.log) {
            EXPECT_EQ(countOf(log, c.log), 1) << log;
        } else {
            EXPECT_EQ(log.find("rejected"), std::string::npos) << log;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
        // Asks the driver directly: what counts is that the storage left after the fallback is
        // complete for real.
        EXPECT_EQ(sRealStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    }
    gfxgl_glCheckFramebufferStatus = sRealStatus;
}

TEST_F(OpenGLFramebuffer, UnchangedParametersKeepTheStorage) {
    int id = make(20, 10, 1);
    // The GL name is remembered to tell a resize, which gives the same texture new storage, from
    // the creation of a new texture.
    GLuint tex = gfx_opengl_framebuffer(id)->clrbuf;
    // Reallocation would leave the new storage undefined; a kept one keeps
    // its picture.
    fillColour(fboOf(id), 0.0f, 1.0f, 0.0f);
    // Same size, samples and depth; just the row order changes, and that is a flag in the record
    // which needs no new storage.
    gfx_opengl_api.update_framebuffer_parameters(id, 20, 10, 1, true, true, true, true);
    expectRgb(readPixel(fboOf(id), 5, 5), {0, 255, 0}, 0, "kept");
    EXPECT_TRUE(gfx_opengl_framebuffer(id)->invert_y);
    // Dropping the depth buffer must not touch the colour, so the green from before still has to
    // be there.
    gfx_opengl_api.update_framebuffer_parameters(id, 20, 10, 1, false, true, false, true);
    EXPECT_FALSE(gfx_opengl_framebuffer(id)->has_depth_buffer);
    expectRgb(readPixel(fboOf(id), 5, 5), {0, 255, 0}, 0, "depth dropped, colour kept");
    gfx_opengl_api.update_framebuffer_parameters(id, 21, 10, 1, false, true, true, true);
    EXPECT_EQ(gfx_opengl_framebuffer(id)->clrbuf, tex) << "the texture name stays";
    EXPECT_EQ(gfx_opengl_framebuffer(id)->width, 21u);
}

// --- Drawing, clearing, copying --------------------------------------------------------

TEST_F(OpenGLFramebuffer, DrawingSwitchesTargetAndNoiseScale) {
    int id = make(8, 8, 1);
    EXPECT_TRUE(gfx_opengl_api.start_draw_to_framebuffer(id, 4.0f));
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, fboOf(id));
    // The device keeps the reciprocal of the scale it is given: 4 becomes 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(current_noise_scale, 0.25f);
    EXPECT_TRUE(gfx_opengl_api.start_draw_to_framebuffer(id, 0.0f)); // 0 keeps the scale
    EXPECT_FLOAT_EQ(current_noise_scale, 0.25f);
    // An id far beyond the records. Had the call gone through, the scale of 2 would show as 0.5
    // and the binding would have changed.
    EXPECT_FALSE(gfx_opengl_api.start_draw_to_framebuffer(1 << 20, 2.0f));
    EXPECT_FLOAT_EQ(current_noise_scale, 0.25f);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, fboOf(id)) << "an unknown id changes nothing";
}

TEST_F(OpenGLFramebuffer, ClearRestoresDepthWritesAndScissor) {
    int id = make(8, 8, 1);
    gfx_opengl_api.start_draw_to_framebuffer(id, 1.0f);
    // Both GL's depth mask and the device's record of it are changed in the loop, so the value is
    // kept to restore the two together.
    const bool maskBefore = current_depth_mask;
    // The first row is the telling one: depth is to be cleared while depth writes are off. glClear
    // obeys the depth mask, so the device has to switch writes on for the clear and off again
    // after it.
    struct {
        bool colour, depth, mask;
    } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " depth " << c.depth << " mask " << c.mask);
        fillColour(fboOf(id), 1.0f, 1.0f, 1.0f);
        glDepthMask(c.mask ? GL_TRUE : GL_FALSE);
        // The record has to agree with GL's mask set on the line above, because the device
        // restores the mask from what it believes is set.
        current_depth_mask = c.mask;
        gfx_opengl_api.clear_framebuffer(c.colour, c.depth);
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask == GL_TRUE, c.mask);
        // fillColour switched the scissor test off, so finding it on shows that the clear itself
        // left it enabled.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        Rgb want = c.colour ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        expectRgb(readPixel(fboOf(id), 3, 3), want, 0, "colour");
        if (c.depth) {
            float depth = 0.0f;
            glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            EXPECT_FLOAT_EQ(depth, 1.0f);
        }
    }
    current_depth_mask = maskBefore;
    glDepthMask(maskBefore ? GL_TRUE : GL_FALSE);
}

TEST_F(OpenGLFramebuffer, CopyTakesTheWholeSourceOrAWindowOfIt) {
    int src = make(8, 8, 1), dst = make(4, 4, 1);
    // Source: the left half red, the right half blue, rows 0 and 1 green.
    fillColumns(fboOf(src), 0, 4, 8, 1.0f, 0.0f, 0.0f);
    fillColumns(fboOf(src), 4, 8, 8, 0.0f, 0.0f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, fboOf(src));
    glEnable(GL_SCISSOR_TEST);
    // Painted last, over the bottom two rows of both halves, so a pixel's colour tells its row as
    // well as its column.
    glScissor(0, 0, 8, 2);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);

    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
    // The target is 4 x 4. Scaled down, its pixel (0, 0) covers source rows 0 and 1, green, and
    // (3, 3) covers columns and rows 6 and 7, blue. A negative left or top both mean the whole
    // source: with 0, -5 a plain window would end in column 3 and be red. With 0, 1 flipped, the
    // bottom row comes from row 4, red, and the top from row 1, green.
    struct {
        int left, top;
        bool flip;
        Rgb bottomLeft, topRight;
    } cases[] = {
        {-1, 0, false, green, blue}, // the whole source scaled down
        {-1, 0, true, red, green},   // flipped
        {0, -5, false, green, blue},
        {2, 0, false, green, blue}, // columns 2..5 of rows 0..3
        {0, 2, false, red, red},    // columns 0..3 of rows 2..5
        {0, 1, true, red, green},   // rows 1..4, flipped
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " top " << c.top << " flip " << c.flip);
        fillColour(fboOf(dst), 1, 1, 1);
        // fillColour left the target bound. The window is made current here so that the check
        // after the copy can tell whether the device went back to it.
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        gfx_opengl_api.copy_framebuffer(dst, src, c.left, c.top, c.flip, false);
        expectRgb(readPixel(fboOf(dst), 0, 0), c.bottomLeft, 0, "bottom left");
        expectRgb(readPixel(fboOf(dst), 3, 3), c.topRight, 0, "top right");
        GLint bound = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0) << "drawing goes on into the current framebuffer";
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    }
    // Ids beyond the records copy nothing.
    fillColour(fboOf(dst), 1, 1, 1);
    // The target is white beforehand, so it staying white shows that nothing was copied.
    gfx_opengl_api.copy_framebuffer(dst, 1 << 20, -1, -1, false, false);
    expectRgb(readPixel(fboOf(dst), 0, 0), {255, 255, 255}, 0, "unknown source");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLFramebuffer, FramebufferTextureSelectionIgnoresUnknownIds) {
    int id = make(4, 4, 1);
    uint32_t tex = gfx_opengl_api.new_texture();
    // Gives unit 0 a known texture, with the filter flag off, so that both a change and the lack
    // of one can be seen.
    gfx_opengl_api.select_texture(0, tex, false);
    current_textures_linear_filter[0] = false;
    const GLuint idsBefore[2] = {current_texture_ids[0], current_texture_ids[1]};
    const int tileBefore = last_selected_tile;
    // The unknown ids come first because the valid one changes the binding and the filter flag for
    // good; after it, the first texture would no longer be expected.
    struct {
        int id;
        GLuint wantBound;
        bool wantLinear;
    } cases[] = {
        {1 << 20, tex, false},
        {-3, tex, false},
        {id, gfx_opengl_framebuffer(id)->clrbuf, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        gfx_opengl_api.select_texture_fb(c.id);
        GLint bound = 0;
        // GL_TEXTURE_BINDING_2D reports the active unit, so unit 0 has to be made active before
        // the query.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, c.wantBound);
        EXPECT_EQ(current_textures_linear_filter[0], c.wantLinear);
        // The framebuffer's texture is bound without being entered in the device's texture
        // records, so these stay the same even in the row where the binding changes.
        EXPECT_EQ(current_texture_ids[0], idsBefore[0]);
        EXPECT_EQ(current_texture_ids[1], idsBefore[1]);
        EXPECT_EQ(last_selected_tile, tileBefore);
    }
    // The texture name is passed out as a pointer-sized value, not as an address to read from.
    EXPECT_EQ((void *)(uintptr_t)gfx_opengl_framebuffer(id)->clrbuf, gfx_opengl_api.get_framebuffer_texture_id(id));
    gfx_opengl_api.delete_texture(tex);
}

// --- Resolves --------------------------------------------------------------------------

TEST_F(OpenGLFramebuffer, PlainResolveLandsInThePresentSpan) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The cases cover equal sizes and scaling, each with and without bars. The last is the
    // hardest: 40 x 60 with 4 samples has to become 80 x 120, and one glBlitFramebuffer call
    // cannot both resolve samples and scale.
    struct {
        uint32_t w, h, samples;
        int presentX, presentW;
    } cases[] = {
        {160, 120, 1, 0, 0}, {40, 30, 1, 0, 0},  {80, 120, 1, 40, 80},
        {20, 30, 1, 40, 80}, {160, 120, 4, 0, 0}, {80, 120, 4, 40, 80},
        {40, 60, 4, 40, 80},
    };
    for (const auto &c : cases) {
        if (c.samples > (uint32_t)maxSamples) continue;
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " samples " << c.samples << " span " << c.presentX
                                        << "+" << c.presentW);
        int src = make(c.w, c.h, c.samples);
        fillColour(fboOf(src), 0.0f, 1.0f, 0.0f);
        fillColour(0, 1.0f, 1.0f, 1.0f);
        g_GfxPresentX = c.presentX;
        g_GfxPresentW = c.presentW;
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        gfx_opengl_api.resolve_msaa_color_buffer(0, src);
        EXPECT_EQ(spanProblem(c.presentX, c.presentW, Rgb{0, 255, 0}, 0), "");
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    }
    // Into a framebuffer of another size: the whole of it.
    int src = make(10, 10, maxSamples >= 4 ? 4 : 1), dst = make(30, 20, 1);
    fillColour(fboOf(src), 0.0f, 0.0f, 1.0f);
    fillColour(fboOf(dst), 1.0f, 1.0f, 1.0f);
    // The span is left set on purpose. It belongs to the window alone, so a resolve into another
    // framebuffer must ignore it and reach from (0, 0) to the last pixel, (29, 19).
    g_GfxPresentX = 40;
    g_GfxPresentW = 80;
    gfx_opengl_api.resolve_msaa_color_buffer(dst, src);
    expectRgb(readPixel(fboOf(dst), 0, 0), {0, 0, 255}, 0, "corner");
    expectRgb(readPixel(fboOf(dst), 29, 19), {0, 0, 255}, 0, "far corner");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLFramebuffer, ConsoleStyleResolveOfFlatColours) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4) GTEST_SKIP() << "the device has fewer than 4 samples";
    ScopedEnv noComposite("QV_NOCOMPOSITE", "1"), soft("QV_P64AA_SOFT", nullptr);
    // Comes after the environment is set and makes the device start afresh, so the line announcing
    // the resolve is logged within this test.
    gfx_opengl_framebuffers_forget_for_test();
    gfx_p64_aa = 1;
    struct {
        uint32_t w, h, samples;
        int presentX, presentW;
    } cases[] = {
        {80, 60, 1, 0, 0},    // one sample: the plain resolve
        {160, 120, 4, 0, 0},  // the coverage path at the window's size
        {40, 60, 4, 40, 80},  // scaled into a pillarbox
    };
    testing::internal::CaptureStdout();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " samples " << c.samples);
        int src = make(c.w, c.h, c.samples);
        // The texture is wanted just where there are samples to read and the device has
        // multisample textures; otherwise the plain resolve does the work.
        EXPECT_EQ(gfx_opengl_framebuffer(src)->msaa_is_texture, c.samples > 1 && gfxgl_glTexImage2DMultisample);
        // In bytes this is 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153. The check allows 1
        // either way for rounding on the way through the shaders.
        fillColour(fboOf(src), 0.2f, 0.4f, 0.6f);
        fillColour(0, 1.0f, 1.0f, 1.0f);
        g_GfxPresentX = c.presentX;
        g_GfxPresentW = c.presentW;
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        // A viewport that no drawing into the window would use, so finding it again afterwards
        // means that it was saved and put back. Blending and the scissor test are on and the depth
        // test off for the same purpose.
        glViewport(1, 2, 3, 4);
        glEnable(GL_BLEND);
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        gfx_opengl_api.resolve_p64_aa(0, src);
        EXPECT_EQ(spanProblem(c.presentX, c.presentW, Rgb{51, 102, 153}, 1), "");
        // The states it changes come back.
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[0], 1);
        EXPECT_EQ(vp[3], 4);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLint bound = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        glDisable(GL_BLEND);
    }
    std::string log = testing::internal::GetCapturedStdout();
    if (gfxgl_glTexImage2DMultisample) {
        // Two of the cases take the console-style path, but its set-up is done and logged once.
        EXPECT_EQ(countOf(log, "P64 AA: VI resolve ready\n"), 1) << log;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLFramebuffer, LineModeShowsCoverageAsGreyLevels) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4 || !gfxgl_glTexImage2DMultisample) GTEST_SKIP() << "no 4-sample textures";
    if (gl_core_profile || gl_es) GTEST_SKIP() << "the test program is written for GLSL 1.30";
    FlatProgram flat;
    ASSERT_TRUE(flat.build());
    ScopedEnv composite("QV_NOCOMPOSITE", nullptr), gain("QV_LINEMODE_GAIN", nullptr);
    gfx_opengl_framebuffers_forget_for_test();
    gfx_p64_aa = 1;
    gfx_line_mode = 1;
    gfx_composite = 1; // not drawn in line mode
    int src = make(160, 120, 4);
    ASSERT_TRUE(gfx_opengl_framebuffer(src)->msaa_is_texture);
    fillColour(fboOf(src), 0.0f, 0.0f, 1.0f);
    // The triangle is given in clip space and draw sets no viewport, so the viewport has to match
    // the framebuffer for the edge to fall where the loop below looks for it.
    glViewport(0, 0, 160, 120);
    const float diagonal[6] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f}; // below the line y = x
    flat.draw(diagonal, 1.0f, 0.0f, 0.0f);
    gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
    gfx_opengl_api.resolve_p64_aa(0, src);

    int grey = 0;
    for (int x = 0; x < 160; x++) {
        // The edge runs from corner to corner, so in pixels it lies at y = x * 120 / 160: column
        // 80 has it at row 60. Two rows on either side are searched as well, less those outside
        // the window near the corners.
        int y = x * 120 / 160;
        for (int dy = -2; dy <= 2; dy++) {
            if (y + dy < 0 || y + dy >= 120) continue;
            Rgb p = readPixel(0, x, y + dy);
            ASSERT_EQ(p.r, p.g) << "grey levels only";
            ASSERT_EQ(p.g, p.b) << "grey levels only";
            if (p.r < 255) grey++;
        }
    }
    EXPECT_GT(grey, 40) << "the edge shows";
    // In column 150 the edge is at row 112, so row 10 is well inside the red triangle; in column
    // 10 it is at row 7, so row 110 is well outside. Both are white although one is red and the
    // other blue in the source: the mode shows coverage, not colour.
    expectRgb(readPixel(0, 150, 10), {255, 255, 255}, 0, "inside the triangle");
    expectRgb(readPixel(0, 10, 110), {255, 255, 255}, 0, "outside it");
}

TEST_F(OpenGLFramebuffer, TheFinalBlitIsSoftUnlessSwitchedOff) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4 || !gfxgl_glTexImage2DMultisample) GTEST_SKIP() << "no 4-sample textures";
    gfx_p64_aa = 1;
    // The blit is soft by default. The last row shows that a value beginning with 0 switches it
    // off like a plain 0 does.
    struct {
        const char *soft;
        bool mixed;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"0ff", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.soft ? c.soft : "(unset)");
        // Set before the records are forgotten, so that whatever the device reads from the
        // environment while it starts afresh is this case's value.
        ScopedEnv noComposite("QV_NOCOMPOSITE", "1"), soft("QV_P64AA_SOFT", c.soft);
        gfx_opengl_framebuffers_forget_for_test();
        // Two columns, red and blue, stretched over the window.
        int src = make(2, 1, 4);
        fillColumns(fboOf(src), 0, 1, 1, 1.0f, 0.0f, 0.0f);
        fillColumns(fboOf(src), 1, 2, 1, 0.0f, 0.0f, 1.0f);
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        gfx_opengl_api.resolve_p64_aa(0, src);
        // Each source column covers 80 window columns, so 79 is the last red one. Its centre is at
        // 79.5 x 2 / 160 = 0.994 source pixels, almost midway between the column centres at 0.5
        // and 1.5, so a linear filter mixes red and blue about equally there.
        Rgb p = readPixel(0, 79, 60);
        if (c.mixed) {
            EXPECT_GT(p.b, 40);
            EXPECT_GT(p.r, 40);
        } else {
            expectRgb(p, {255, 0, 0}, 0, "nearest");
            expectRgb(readPixel(0, 80, 60), {0, 0, 255}, 0, "nearest");
        }
    }
}

TEST_F(OpenGLFramebuffer, CompositeFilterKeepsFlatColoursNear) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4 || !gfxgl_glTexImage2DMultisample) GTEST_SKIP() << "no 4-sample textures";
    // A null value removes the variable for the length of the test, so a setting in the caller's
    // environment cannot switch the filter off or change its frequency.
    ScopedEnv noComposite("QV_NOCOMPOSITE", nullptr), freq("QV_COMPOSITE_FREQ", nullptr);
    gfx_opengl_framebuffers_forget_for_test();
    gfx_p64_aa = 1;
    gfx_composite = 1;
    int src = make(160, 120, 4);
    fillColour(fboOf(src), 0.2f, 0.4f, 0.6f);
    gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
    gfx_opengl_api.resolve_p64_aa(0, src);
    Rgb once = readPixel(0, 80, 60);
    // The filter may shift even a flat colour a little, so 16 levels are allowed in the middle and
    // 24 two pixels from the border.
    expectRgb(once, {51, 102, 153}, 16, "a flat colour through the composite filter");
    Rgb edge = readPixel(0, 2, 60);
    expectRgb(edge, {51, 102, 153}, 24, "near the edge");
    // Switched off, the colour comes through unchanged.
    gfx_composite = 0;
    // The same source is resolved again without forgetting anything, so the switch has to take
    // effect from one resolve to the next.
    gfx_opengl_api.resolve_p64_aa(0, src);
    expectRgb(readPixel(0, 80, 60), {51, 102, 153}, 1, "no composite pass");
    // TearDown does not reset this switch, so the test turns it back on itself.
    gfx_composite = 1;
}

TEST_F(OpenGLFramebuffer, WithoutTheKitTheResolveIsPlain) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4 || !gfxgl_glTexImage2DMultisample) GTEST_SKIP() << "no 4-sample textures";
    gfx_p64_aa = 1;
    // Both are made while the multisample function is still there, so they get texture storage.
    // The resolve then meets sources that suit the console-style path but cannot set that path up.
    int src = make(40, 60, 4), same = make(160, 120, 4);
    ASSERT_TRUE(gfx_opengl_framebuffer(src)->msaa_is_texture);
    fillColour(fboOf(src), 0.0f, 1.0f, 0.0f);
    fillColour(fboOf(same), 1.0f, 0.0f, 0.0f);
    PFNGLTEXIMAGE2DMULTISAMPLEPROC real = gfxgl_glTexImage2DMultisample;
    // The device tests this pointer to see whether multisample textures exist. No ASSERT stands
    // between here and the restore, as an early return would leave it null for the tests that
    // follow.
    gfxgl_glTexImage2DMultisample = nullptr;
    testing::internal::CaptureStdout();
    // The second pass shows that the failed set-up is remembered: the picture is still right, and
    // the message below must appear once in spite of several resolves.
    for (int pass = 0; pass < 2; pass++) {
        fillColour(0, 1.0f, 1.0f, 1.0f);
        g_GfxPresentX = 40;
        g_GfxPresentW = 80;
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        gfx_opengl_api.resolve_p64_aa(0, src);
        expectRgb(readPixel(0, 39, 60), {255, 255, 255}, 0, "bar");
        expectRgb(readPixel(0, 40, 60), {0, 255, 0}, 0, "picture");
        expectRgb(readPixel(0, 119, 60), {0, 255, 0}, 0, "picture");
        expectRgb(readPixel(0, 120, 60), {255, 255, 255}, 0, "bar");
    }
    // Without a span, a source of the window's own size takes the unscaled way, with its samples
    // still to be resolved.
    g_GfxPresentX = g_GfxPresentW = 0;
    gfx_opengl_api.resolve_p64_aa(0, same);
    expectRgb(readPixel(0, 0, 0), {255, 0, 0}, 0, "same size");
    std::string log = testing::internal::GetCapturedStdout();
    gfxgl_glTexImage2DMultisample = real;
    EXPECT_EQ(countOf(log, "P64 AA: multisample textures / VAOs unavailable on this GL - plain MSAA resolve "
                           "instead\n"),
              1u)
        << log;
    EXPECT_EQ(log.find("VI resolve ready"), std::string::npos) << log;
    // Ids outside the records, or the window as the source, do nothing.
    fillColour(0, 1.0f, 1.0f, 1.0f);
    // Source 0 is the window itself, 1 << 20 is an unknown target and -1 an unknown source. The
    // window was just painted white, so a change of colour would give away a draw.
    gfx_opengl_api.resolve_p64_aa(0, 0);
    gfx_opengl_api.resolve_p64_aa(1 << 20, src);
    gfx_opengl_api.resolve_p64_aa(0, -1);
    expectRgb(readPixel(0, 80, 60), {255, 255, 255}, 0, "nothing drawn");
}

// --- A multisampled window -------------------------------------------------------------

namespace {
// Exit codes by which the child tells the parent what happened. The parent turns 77 into a skipped
// test and shows the log for the other failures.
enum { MSWIN_OK = 0, MSWIN_NO_VISUAL = 77, MSWIN_BAD_PIXEL = 10, MSWIN_GL_ERROR = 11 };

// In a fresh process: a window the driver makes multisampled, a scaled and a
// pillarboxed resolve into it.
[[noreturn]] void multisampledWindowChild(const std::string &logPath) {
    // From here on the device's messages and the child's own go to a file that the parent reads.
    // The child leaves through _exit, which does not flush stdio, so output has to be flushed by
    // hand before it.
    if (!freopen(logPath.c_str(), "w", stdout)) _exit(2);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(MSWIN_NO_VISUAL);
    // SDL applies GL attributes when a window is created, so they have to be set before both the
    // probe and the real window.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    // A hidden window tried first, so that a display without a multisampled format ends in a skip
    // instead of a failure when the real window is opened.
    SDL_Window *probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) _exit(MSWIN_NO_VISUAL);
    SDL_DestroyWindow(probe);
    if (!qvTestWindowUp()) _exit(MSWIN_NO_VISUAL);
    GLint buffers = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The attributes are a request, so the window's actual state is asked for. The query reports
    // on the bound framebuffer, hence the bind of 0 before it.
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    if (buffers < 1) _exit(MSWIN_NO_VISUAL);
    // The record says one sample although the window has more, as happens when the driver forces
    // antialiasing. The device has to notice the difference by itself.
    gfx_opengl_api.update_framebuffer_parameters(0, 160, 120, 1, false, true, true, true);
    int src = gfx_opengl_api.create_framebuffer();
    gfx_opengl_api.update_framebuffer_parameters(src, 40, 30, 1, false, true, true, true);
    fillColour(gfx_opengl_framebuffer(src)->fbo, 0.0f, 1.0f, 0.0f);
    struct {
        int presentX, presentW;
    } spans[] = {{0, 0}, {40, 80}, {0, 0}};
    for (const auto &s : spans) {
        fillColour(0, 1.0f, 1.0f, 1.0f);
        g_GfxPresentX = s.presentX;
        g_GfxPresentW = s.presentW;
        gfx_opengl_api.start_draw_to_framebuffer(0, 1.0f);
        gfx_opengl_api.resolve_msaa_color_buffer(0, src);
        std::string problem = spanProblem(s.presentX, s.presentW, Rgb{0, 255, 0}, 0);
        if (!problem.empty()) {
            printf("%s\n", problem.c_str());
            fflush(stdout);
            _exit(MSWIN_BAD_PIXEL);
        }
    }
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        printf("GL error 0x%x\n", err);
        fflush(stdout);
        _exit(MSWIN_GL_ERROR);
    }
    fflush(stdout);
    _exit(MSWIN_OK);
}
} // namespace

TEST(OpenGLFramebufferWindow, AMultisampledWindowTakesScaledFramesThroughATexture) {
    const char *display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no display (run under xvfb-run)";
    // mkdtemp writes the real name over the X characters, so this must be an array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qv_mswin_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, logPath = dir + "/out.txt";
    pid_t pid = testChildStart(dir);
    // In the child the call does not return, so the rest of this test runs in the parent alone.
    if (pid == 0) multisampledWindowChild(std::string(testChildFolder()) + "/out.txt");
    ASSERT_GT(pid, 0);
    int status = 0;
    const bool ended = testChildWait(pid, &status, "the multisampled window");
    std::string log;
    // The log is read before the checks so that their messages can show it. If the child never
    // opened the file, the log stays empty.
    if (FILE *f = fopen(logPath.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
        fclose(f);
    }
    // rmdir removes just an empty folder, so the file goes first. Both go before the ASSERT
    // checks, which would otherwise return and leave them behind.
    remove(logPath.c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(ended) << log;
    // A child ended by a signal has no exit code, so this has to hold before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status)) << log;
    if (WEXITSTATUS(status) == MSWIN_NO_VISUAL) GTEST_SKIP() << "no multisampled window on this display";
    EXPECT_EQ(WEXITSTATUS(status), MSWIN_OK) << log;
    // The child resolves three frames, yet the notice must be logged once.
    EXPECT_EQ(countOf(log, "GL: the window is multisampled (4 samples, a driver antialiasing override?); scaled "
                           "frames reach it through a plain texture\n"),
              1u)
        << log;
}
