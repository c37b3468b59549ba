// The device's retained mode on a real context (llvmpipe under Xvfb):
// buffers and their refusals, matrix slots, pictures against the immediate
// path, uniform caching, culling, the hand-back to immediate mode and
// clear_shaders.
#include "test_window_fixture.h"
#include "test_env.h"

#include <string.h>

#include <vector>

namespace {

// Colour = input 1 (the shade): four position floats, then three of colour.
const uint64_t kShade = 0x1000ull | 0x1000ull << 16;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kZero4[4] = {0, 0, 0, 0};
const float kFixup[4] = {1, 0, 1, 0};
const float kFogSel[4] = {0, 0, 1, 0};
const float kFogRgb[3] = {0, 0, 0};

// A triangle's vertices: model x, y, z and slot, and its colour.
struct RetTri {
    float p[3][4];
    float rgb[3];
};

class RetainedGL : public QvWindowTest {
  protected:
    void SetUp() override {
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gfx_opengl_api.clear_shaders();
        gfx_opengl_retained_forget_switches();
        gfx_sdl.get_dimensions(&w, &h, nullptr, nullptr);
        gfx_opengl_api.set_viewport(0, 0, (int)w, (int)h);
        glDisable(GL_SCISSOR_TEST);
        gfx_opengl_api.set_depth_mode(false, false, false, false, 0);
        gfx_opengl_api.set_use_alpha(false, false);
        prg = gfx_opengl_api.create_and_load_new_shader(kShade, 0);
        ASSERT_NE(prg, nullptr);
        ASSERT_EQ(prg->num_floats, 7);
        ASSERT_NE(gfx_opengl_retained_program(prg), 0u) << "the retained program links";
        gfx_opengl_retained_stats(nullptr, nullptr, nullptr, nullptr);
        clear();
    }
    void TearDown() override {
        if (prg) gfx_opengl_api.clear_shaders();
        gfx_opengl_retained_forget_switches();
        QvWindowTest::TearDown();
    }
    void clear(void) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Builds the triangles as one draw of a new buffer; the batch floats
    // hold a clip position that retained mode ignores.
    int build(const std::vector<RetTri> &tris, int *buffer, const uint8_t *kinds = nullptr, ShaderProgram *p = nullptr,
              size_t stride = 7) {
        p = p ? p : prg;
        *buffer = gfx_opengl_api.retained_create((uint32_t)(3 * tris.size()));
        std::vector<float> vbo, model;
        for (const RetTri &t : tris)
            for (int v = 0; v < 3; v++) {
                model.insert(model.end(), t.p[v], t.p[v] + 4);
                const float f[7] = {99, 99, 99, 99, t.rgb[0], t.rgb[1], t.rgb[2]};
                vbo.insert(vbo.end(), f, f + 7);
                vbo.insert(vbo.end(), stride - 7, 0.0f);
            }
        static const uint8_t kNone[8] = {};
        return gfx_opengl_api.retained_build(*buffer, 0, p, vbo.data(), stride, tris.size(), model.data(), nullptr,
                                             nullptr, nullptr, kinds ? kinds : kNone, -1);
    }
    void drawDesc(int desc, const float *mvp = kIdentity, uint32_t cull = 0, const float *primEnv = nullptr) {
        gfx_opengl_api.retained_draw(desc, mvp, kFixup, kZero4, kFogSel, kFogRgb, cull, nullptr, primEnv, kZero4);
    }
    // The colour at a fraction of the window (from the bottom left).
    void px(float fx, float fy, uint8_t out[4]) {
        glReadPixels((GLint)(fx * (float)w), (GLint)(fy * (float)h), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    }
    ShaderProgram *prg = nullptr;
    uint32_t w = 0, h = 0;
};

// The window's left half as a triangle covering x -1..0 around y 0, in
// model units that mvp scales.
RetTri leftTri(float slot, float r, float g, float b) {
    return RetTri{{{-1, -1, 0, slot}, {0, -1, 0, slot}, {-1, 1, 0, slot}}, {r, g, b}};
}

TEST_F(RetainedGL, BuffersTakeOnlyWhatFitsAndFreeTheirIds) {
    EXPECT_EQ(gfx_opengl_api.retained_create(0), -1);
    int b = gfx_opengl_api.retained_create(6);
    ASSERT_GE(b, 0);
    std::vector<float> vbo(6 * 61, 0.0f), model(6 * 4, 0.0f);
    const uint8_t kinds[8] = {};
    // A fake record of the same program with a wider layout: 60 floats make
    // a 64-float retained vertex, 61 are too many.
    ShaderProgram wide = *prg;
    struct Case {
        const char *what;
        int buffer;
        uint32_t first;
        ShaderProgram *p;
        size_t stride, tris;
        bool ok;
    } cases[] = {
        {"the program's stride", b, 0, prg, 7, 1, true},
        {"after the first draw's vertices", b, 3, prg, 7, 1, true},
        {"beyond the vertex budget", b, 4, prg, 7, 1, false},
        {"a stride the program does not use", b, 0, prg, 8, 1, false},
        {"no program", b, 0, nullptr, 7, 1, false},
        {"an unknown buffer", b + 5, 0, prg, 7, 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gfx_opengl_api.retained_build(c.buffer, c.first, c.p, vbo.data(), c.stride, c.tris, model.data(),
                                                nullptr, nullptr, nullptr, kinds, -1) >= 0,
                  c.ok)
            << c.what;
    for (size_t stride : {60u, 61u}) {
        wide.num_floats = (uint8_t)stride;
        int wb = gfx_opengl_api.retained_create(3);
        EXPECT_EQ(gfx_opengl_api.retained_build(wb, 0, &wide, vbo.data(), stride, 1, model.data(), nullptr, nullptr,
                                                nullptr, kinds, -1) >= 0,
                  stride == 60)
            << "stride " << stride;
        gfx_opengl_api.retained_destroy(wb);
    }

    // Drawn once, the buffer is uploaded and takes no more draws.
    int buffer = -1;
    int desc = build({leftTri(0, 1, 0, 0)}, &buffer);
    ASSERT_GE(desc, 0);
    drawDesc(desc);
    EXPECT_EQ(gfx_opengl_api.retained_build(buffer, 0, prg, vbo.data(), 7, 1, model.data(), nullptr, nullptr, nullptr,
                                            kinds, -1),
              -1);
    uint32_t buffers = 0, descs = 0;
    gfx_opengl_retained_stats(nullptr, nullptr, &buffers, &descs);
    EXPECT_EQ(buffers, 2u);
    EXPECT_EQ(descs, 3u);
    // Destroying frees the buffer and all its draws for reuse.
    gfx_opengl_api.retained_destroy(b);
    gfx_opengl_retained_stats(nullptr, nullptr, &buffers, &descs);
    EXPECT_EQ(buffers, 1u);
    EXPECT_EQ(descs, 1u);
    int again = -1;
    EXPECT_EQ(build({leftTri(0, 0, 1, 0)}, &again), 0) << "the first freed draw id";
    EXPECT_EQ(again, b);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RetainedGL, MatrixSlotsPlaceVerticesAndColoursFollowTheKinds) {
    // Slot 0 (the mvp) draws the left triangle; slot 2 moves a copy right by
    // one unit. The colour input takes the primitive colour (kind 1) only
    // when the draw brings its colours.
    const uint8_t primKind[8] = {1};
    int b1 = -1, b2 = -1;
    int left = build({leftTri(0, 0, 0, 1)}, &b1, primKind);
    int right = build({leftTri(2, 0, 0, 1)}, &b2, primKind);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    float mats[3][16];
    for (float(&m)[16] : mats) memcpy(m, kIdentity, sizeof m);
    mats[2][12] = 1.0f; // x + 1 (row vector times matrix: the last row translates)
    gfx_opengl_api.retained_matrices(0, 3, mats[0]); // slots 1 and 2 from matrices 1 and 2
    const float primEnv[12] = {1, 0.5f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    drawDesc(left);
    drawDesc(right, kIdentity, 0, primEnv);
    uint8_t l[4], r[4], mid[4];
    px(0.2f, 0.3f, l);
    px(0.7f, 0.3f, r);
    px(0.2f, 0.9f, mid);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[2], 255) << "without colours of the moment the vertex keeps its own";
    EXPECT_EQ(r[0], 255);
    EXPECT_NEAR(r[1], 128, 1) << "the primitive colour";
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(mid[0] + mid[1] + mid[2], 0) << "outside both";

    // Slots from the matrix loads: (0, 4) writes 1 to 3 from matrices 1 to
    // 3, (14, 5) writes 14 and 15 from matrices 0 and 1.
    std::vector<float> m(5 * 16);
    for (size_t i = 0; i < m.size(); i++) m[i] = (float)(i / 16 + 1) * 10.0f + (float)(i % 16);
    gfx_opengl_api.retained_matrices(0, 4, m.data());
    gfx_opengl_api.retained_matrices(14, 5, m.data());
    drawDesc(left);
    GLuint prog = gfx_opengl_retained_program(prg);
    struct {
        int slot;
        float first; // its first element
    } want[] = {{1, 20}, {2, 30}, {3, 40}, {14, 10}, {15, 20}};
    for (const auto &c : want) {
        char name[16];
        snprintf(name, sizeof name, "uMats[%d]", 4 * c.slot);
        float v[4] = {};
        glGetUniformfv(prog, glGetUniformLocation(prog, name), v);
        EXPECT_FLOAT_EQ(v[0], c.first) << "slot " << c.slot;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RetainedGL, UnchangedUniformsAreNotSentAgain) {
    int b = -1;
    int desc = build({leftTri(0, 1, 1, 1)}, &b);
    drawDesc(desc);
    // Values put in behind the device's back survive a draw that brings the
    // same values; only the mvp (slot 0) is sent every time.
    GLuint prog = gfx_opengl_retained_program(prg);
    GLint fixup = glGetUniformLocation(prog, "uFixup"), slot1 = glGetUniformLocation(prog, "uMats[4]");
    glUniform4f(fixup, 7, 7, 7, 7);
    glUniform4f(slot1, 5, 5, 5, 5);
    float mvp2[16];
    memcpy(mvp2, kIdentity, sizeof mvp2);
    mvp2[0] = 3.0f;
    drawDesc(desc, mvp2);
    float v[4] = {};
    glGetUniformfv(prog, glGetUniformLocation(prog, "uMats[0]"), v);
    EXPECT_FLOAT_EQ(v[0], 3.0f) << "slot 0 every draw";
    glGetUniformfv(prog, fixup, v);
    EXPECT_FLOAT_EQ(v[0], 7.0f) << "an unchanged fix-up is not sent";
    glGetUniformfv(prog, slot1, v);
    EXPECT_FLOAT_EQ(v[0], 5.0f) << "unchanged slots are not sent";
    // New matrix slots and a new fix-up are sent.
    gfx_opengl_api.retained_matrices(1, 1, kIdentity);
    const float fix2[4] = {0.5f, 0, 1, 0};
    gfx_opengl_api.retained_draw(desc, kIdentity, fix2, kZero4, kFogSel, kFogRgb, 0, nullptr, nullptr, kZero4);
    glGetUniformfv(prog, slot1, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    glGetUniformfv(prog, fixup, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
}

TEST_F(RetainedGL, IndexedDrawsCullingAndTheHandBack) {
    struct Case {
        const char *vao, *cull;
        uint32_t cullMode;
        bool drawn;
    } cases[] = {
        {nullptr, nullptr, 0x2000, true}, // counter-clockwise fronts stay under back culling
        {nullptr, nullptr, 0x1000, false},
        {"0", nullptr, 0x3000, false},
        {"0", "0", 0x3000, true}, // never culled with the switch at 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vao " << (c.vao ? c.vao : "-") << " cull " << (c.cull ? c.cull : "-")
                                        << " mode " << std::hex << c.cullMode);
        ScopedEnv vao("QV_ROCGL_VAO", c.vao), cull("QV_ROCGL_CULL", c.cull);
        gfx_opengl_api.clear_shaders();
        gfx_opengl_retained_forget_switches();
        prg = gfx_opengl_api.create_and_load_new_shader(kShade, 0);
        clear();
        int b = -1;
        // Two triangles from vertex 10 on: the draw's indices count from
        // its first vertex.
        std::vector<float> vbo, model;
        const RetTri tris[2] = {leftTri(0, 0, 1, 0), {{{0, -1, 0, 0}, {1, -1, 0, 0}, {0, 1, 0, 0}}, {0, 1, 0}}};
        for (const RetTri &t : tris)
            for (int v = 0; v < 3; v++) {
                model.insert(model.end(), t.p[v], t.p[v] + 4);
                const float f[7] = {0, 0, 0, 1, t.rgb[0], t.rgb[1], t.rgb[2]};
                vbo.insert(vbo.end(), f, f + 7);
            }
        b = gfx_opengl_api.retained_create(16);
        const uint8_t kinds[8] = {};
        int desc = gfx_opengl_api.retained_build(b, 10, prg, vbo.data(), 7, 2, model.data(), nullptr, nullptr, nullptr,
                                                 kinds, -1);
        ASSERT_GE(desc, 0);
        const uint16_t idx[7] = {13, 14, 15, 10, 11, 12, 99};
        auto indexed = [&](uint32_t n) {
            gfx_opengl_api.retained_draw_indexed(desc, idx, n, kIdentity, kFixup, kZero4, kFogSel, kFogRgb, c.cullMode,
                                                 nullptr, nullptr, kZero4);
        };
        indexed(2);
        uint32_t draws = 9, trisDrawn = 9;
        gfx_opengl_retained_stats(&draws, &trisDrawn, nullptr, nullptr);
        EXPECT_EQ(draws, 0u) << "fewer than three indices draw nothing";
        indexed(7);
        gfx_opengl_retained_stats(&draws, &trisDrawn, nullptr, nullptr);
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(trisDrawn, 2u) << "seven indices draw six";
        uint8_t l[4], r[4];
        px(0.2f, 0.3f, l);
        px(0.6f, 0.3f, r);
        EXPECT_EQ(l[1], c.drawn ? 255 : 0);
        EXPECT_EQ(r[1], c.drawn ? 255 : 0);
        EXPECT_TRUE(gl_ret_active);

        // Any immediate operation hands the context back: the immediate
        // program, its batch buffer and no culling.
        float tri[] = {-1, -1, 0, 1, 0, 0, 1, 3, -1, 0, 1, 0, 0, 1, -1, 3, 0, 1, 0, 0, 1};
        gfx_opengl_api.draw_triangles(tri, 21, 1);
        EXPECT_FALSE(gl_ret_active);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLint cur = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &cur);
        EXPECT_EQ((GLuint)cur, prg->opengl_program_id);
        px(0.5f, 0.5f, l);
        EXPECT_EQ(l[2], 255) << "the immediate batch draws";
        EXPECT_EQ(l[1], 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

TEST_F(RetainedGL, ClearShadersDropsProgramsBuffersAndDraws) {
    int b = -1;
    int desc = build({leftTri(0, 1, 0, 0)}, &b);
    drawDesc(desc);
    gfx_opengl_api.clear_shaders();
    EXPECT_FALSE(gl_ret_active);
    uint32_t buffers = 9, descs = 9;
    gfx_opengl_retained_stats(nullptr, nullptr, &buffers, &descs);
    EXPECT_EQ(buffers, 0u);
    EXPECT_EQ(descs, 0u);
    // The old draw id is gone: drawing it does nothing.
    prg = gfx_opengl_api.create_and_load_new_shader(kShade, 0);
    clear();
    drawDesc(desc);
    uint32_t draws = 9;
    gfx_opengl_retained_stats(&draws, nullptr, nullptr, nullptr);
    EXPECT_EQ(draws, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
