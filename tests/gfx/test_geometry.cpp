// The geometry stage: fixed-point matrices, the modelview stack, lighting,
// clip flags, fog, texture generation and loads that do not fit the buffer.
#include "gfx/dl_fixture.h"

#include "testdl.h"

#include <math.h>

namespace {

class Geometry : public DlFixture {
  protected:
    static void identity(float m[4][4]) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) m[i][j] = i == j ? 1.0f : 0.0f;
    }
    void SetUp() override {
        DlFixture::SetUp();
        identity(rsp.MP_matrix);
        identity(rsp.P_matrix);
        identity(rsp.modelview_matrix_stack[0]);
    }
    // One vertex loaded at slot 0.
    static const LoadedVertex &load(testdl::Vtx v) {
        gfx_sp_vertex(1, 0, &v);
        return rsp.loaded_vertices[0];
    }
};

TEST_F(Geometry, FixedPointMatrixWithFractions) {
    // (0,0) = 1.5, (0,1) = -0.25, (3,0) = 100.75, (3,3) = -3.125; the rest 0.
    uint32_t m[16] = {};
    m[0] = 0x0001FFFFu;
    m[8] = 0x8000C000u;
    m[6] = 0x00640000u;
    m[14] = 0xC000u << 16;
    m[7] = 0x0000FFFCu;
    m[15] = 0x0000E000u;
    gfx_sp_matrix(0x02, m);
    const float(*top)[4] = rsp.modelview_matrix_stack[0];
    EXPECT_FLOAT_EQ(top[0][0], 1.5f);
    EXPECT_FLOAT_EQ(top[0][1], -0.25f);
    EXPECT_FLOAT_EQ(top[3][0], 100.75f);
    EXPECT_FLOAT_EQ(top[3][3], -3.125f);
    EXPECT_FLOAT_EQ(top[1][1], 0.0f);
    EXPECT_FLOAT_EQ(rsp.MP_matrix[3][0], 100.75f) << "MP = top x identity projection";
}

// A vertex goes through the modelview, then the projection: v x MV x P, where
// a multiplied matrix comes before the one it multiplies (MV = N x M). The
// matrices do not commute and the projection is a real perspective, so an
// order swapped anywhere moves the vertex.
TEST_F(Geometry, VertexThroughTheModelviewThenTheProjection) {
    auto mul = [](const float a[4][4], const float b[4][4], float r[4][4]) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                r[i][j] = 0;
                for (int k = 0; k < 4; k++) r[i][j] += a[i][k] * b[k][j];
            }
    };
    // The fixed-point words keep 16 fraction bits: a few in ten thousand.
    auto tol = [](float want) { return 2e-3f + 1e-4f * fabsf(want); };
    // A perspective of 60 degrees at 4:3, near 10, far 1000 (row vectors).
    const float f = 1.0f / tanf(30.0f * (float)M_PI / 180.0f), n = 10.0f, fa = 1000.0f;
    float P[4][4] = {{f / (4.0f / 3.0f), 0, 0, 0}, {0, f, 0, 0}, {0, 0, (n + fa) / (n - fa), -1},
                     {0, 0, 2 * n * fa / (n - fa), 0}};
    // M: a quarter turn about y, then a move; N: a scale in x and a move.
    float M[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, -3, -200, 1}};
    float N[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 0, 1, 1}};
    uint32_t pw[16], mw[16], nw[16];
    testdl::matrix(P, pw);
    testdl::matrix(M, mw);
    testdl::matrix(N, nw);
    gfx_sp_matrix(0x03, pw); // projection, load
    gfx_sp_matrix(0x02, mw); // modelview, load
    gfx_sp_matrix(0x00, nw); // modelview, multiply
    float NM[4][4], want[4][4];
    mul(N, M, NM);
    mul(NM, P, want);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(rsp.MP_matrix[i][j], want[i][j], tol(want[i][j])) << i << "," << j;
    const LoadedVertex &v = load({10, 20, 30, 0, 0, 0, 0, 0, 0, 0});
    const float in[4] = {10, 20, 30, 1};
    float clip[4] = {};
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) clip[j] += in[k] * want[k][j];
    EXPECT_NEAR(v.x, clip[0], tol(clip[0]));
    EXPECT_NEAR(v.y, clip[1], tol(clip[1]));
    EXPECT_NEAR(v.z, clip[2], tol(clip[2]));
    EXPECT_NEAR(v.w, clip[3], tol(clip[3]));
    // A projection multiplied in comes before the one loaded: P' = N x P.
    gfx_sp_matrix(0x01, nw);
    float NP[4][4];
    mul(N, P, NP);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(rsp.P_matrix[i][j], NP[i][j], tol(NP[i][j])) << i << "," << j;
}

// On a wide window the picture's x narrows to the centred 4:3 area; a
// framebuffer the game draws into has the console's own shape and is not.
TEST_F(Geometry, OnlyThePictureIsFittedToTheWindowsAspect) {
    picture(1280, 720);
    gfx_qv_aspect_pin = 2;
    gfx_update_aspect_mode();
    struct {
        bool fb;
        float x;
    } cases[] = {{false, 75.0f}, {true, 100.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fb);
        fbActive = c.fb;
        rsp.MP_matrix[3][3] = 200.0f; // w
        EXPECT_NEAR(load({100, 0, 0, 0, 0, 0, 0, 0, 0, 0}).x, c.x, 1e-3f);
    }
    fbActive = false;
    gfx_qv_aspect_pin = 0;
    picture(320, 240);
    gfx_update_aspect_mode();
}

TEST_F(Geometry, StackPushAtElevenAndPopToZero) {
    float scale[4][4];
    identity(scale);
    scale[0][0] = 2.0f;
    uint32_t m[16];
    testdl::matrix(scale, m);
    for (int i = 0; i < 12; i++) gfx_sp_matrix(0x04, m); // push and multiply
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 11);
    EXPECT_FLOAT_EQ(rsp.modelview_matrix_stack[10][0][0], 4096.0f) << "the twelfth multiplies the full top";
    gfx_sp_matrix(0x06, m); // push and load on a full stack: replaces the top
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 11);
    EXPECT_FLOAT_EQ(rsp.modelview_matrix_stack[10][0][0], 2.0f);

    rsp.modelview_matrix_stack_size = 1;
    float mp = rsp.MP_matrix[0][0];
    gfx_sp_pop_matrix();
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 0);
    EXPECT_FLOAT_EQ(rsp.MP_matrix[0][0], mp) << "a pop to 0 leaves MP";
    gfx_sp_pop_matrix();
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 0);
    gfx_sp_matrix(0x02, m); // a load after everything was popped works on entry 0
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 1);
    EXPECT_FLOAT_EQ(rsp.modelview_matrix_stack[0][0][0], 2.0f);
}

TEST_F(Geometry, Lighting) {
    struct {
        const char *what;
        uint8_t numLights;
        uint8_t ambient, light;
        int8_t normalZ;
        uint8_t want;
    } cases[] = {
        {"ambient only", 1, 10, 100, 127, 10},
        {"facing the light", 2, 10, 100, 127, 110},
        {"negative intensity adds nothing", 2, 10, 100, -127, 10},
        {"clamped at 255", 2, 200, 100, 127, 255},
    };
    rsp.geometry_mode = G_LIGHTING;
    for (const auto &c : cases) {
        memset(rsp.current_lights, 0, sizeof rsp.current_lights);
        rsp.current_num_lights = c.numLights;
        uint32_t n = c.numLights - 1u;
        for (int k = 0; k < 3; k++) rsp.current_lights[n].col[k] = c.ambient;
        for (int k = 0; k < 3; k++) rsp.current_lights[0].col[k] = n ? c.light : c.ambient;
        rsp.current_lights[0].dir[2] = 127;
        rsp.lights_changed = true;
        const LoadedVertex &v = load({0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)c.normalZ, 77});
        EXPECT_EQ(v.color.r, c.want) << c.what;
        EXPECT_EQ(v.color.b, c.want) << c.what;
        EXPECT_EQ(v.color.a, 77) << c.what;
        EXPECT_FALSE(rsp.lights_changed) << "directions recomputed once per change";
    }
}

TEST_F(Geometry, ClipFlagsAndFog) {
    struct {
        const char *what;
        float w;        // MP[3][3]
        int16_t x, y, z;
        uint32_t mode;
        uint8_t clip, fog;
    } cases[] = {
        {"exactly on x = w", 10, 10, 0, 0, 0, 0, 0xAB},
        {"beyond x = w", 10, 11, 0, 0, 0, CLIP_RIGHT, 0xAB},
        {"left, bottom, far", 10, -11, -11, 11, 0, CLIP_LEFT | CLIP_BOTTOM | CLIP_FAR, 0xAB},
        {"w = 0 under fog", 0, 0, 0, 1, G_FOG, CLIP_FAR, 255},
        {"fogged at half depth", 10, 0, 0, 5, G_FOG, 0, 100},
    };
    rdp.fog_color.a = 0xAB;
    rsp.fog_mul = 100;
    rsp.fog_offset = 50;
    for (const auto &c : cases) {
        rsp.MP_matrix[3][3] = c.w;
        rsp.geometry_mode = c.mode;
        const LoadedVertex &v = load({c.x, c.y, c.z, 0, 0, 0, 1, 2, 3, 4});
        EXPECT_EQ(v.clip_rej, c.clip) << c.what;
        EXPECT_EQ(v.fog, c.fog) << c.what;
        EXPECT_FLOAT_EQ(v.w, c.w) << c.what;
    }
    // w = 0 with a small z: 100 * 0.0012345 * 999.99994 + 50.
    rsp.MP_matrix[3][3] = 0;
    rsp.MP_matrix[2][2] = 0.0012345f;
    rsp.geometry_mode = G_FOG;
    EXPECT_EQ(load({0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).fog, 173);
}

TEST_F(Geometry, TextureCoordinatesAndTheirGeneration) {
    rsp.texture_scaling_factor.s = 0x8000;
    rsp.texture_scaling_factor.t = 0xFFFF;
    const LoadedVertex &plain = load({0, 0, 0, 0, 100, -64, 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(plain.u, 50.0f);
    EXPECT_FLOAT_EQ(plain.v, -64.0f);

    struct {
        uint32_t mode;
        float u, v;
    } cases[] = {
        {G_LIGHTING | G_TEXTURE_GEN, 2048, 0},
        // The game's table-based arc cosine: acosf(1) is 58 pi / 65535, not 0,
        // and acosf(-1) falls short of pi by as much.
        {G_LIGHTING | G_TEXTURE_GEN | G_TEXTURE_GEN_LINEAR, 3214, 2},
    };
    rsp.texture_scaling_factor.s = rsp.texture_scaling_factor.t = 4096;
    for (const auto &c : cases) {
        rsp.geometry_mode = c.mode;
        rsp.lights_changed = true;
        // The normal points along the X look-at direction and against the Y one.
        const LoadedVertex &v = load({0, 0, 0, 0, 0, 0, 127, (uint8_t)(int8_t)-127, 0, 255});
        EXPECT_FLOAT_EQ(v.u, c.u) << std::hex << c.mode;
        EXPECT_FLOAT_EQ(v.v, c.v) << std::hex << c.mode;
    }
}

TEST_F(Geometry, LoadsThatDoNotFitLeaveTheRectangleCornersAlone) {
    testdl::Vtx many[256];
    for (int i = 0; i < 256; i++) many[i] = testdl::Vtx{(int16_t)i, 0, 0, 0, 0, 0, 9, 9, 9, 9};
    struct {
        const char *what;
        Gfx cmds[3];
        const char *assertion;
    } cases[] = {
        {"first 15, count 120", {{0x040F0780u, 0}, {0xB8000000u, 0}}, "dest_index + n_vertices <= 128"},
        {"count 200", {{0x04000C80u, 0}, {0xB8000000u, 0}}, "n_vertices <= 128"},
        {"no lights, lit", {{0xBC000002u, 0x80000000u}, {0x04000400u, 0}, {0xB8000000u, 0}}, nullptr},
        {"nine lights, lit", {{0xBC000002u, 0x80000120u}, {0x04000400u, 0}, {0xB8000000u, 0}}, nullptr},
    };
    for (auto &c : cases) {
        gfx_dl_reset_for_test();
        identity(rsp.MP_matrix);
        gfx_update_aspect_mode();
        rsp.geometry_mode = G_LIGHTING;
        for (Gfx &g : c.cmds)
            if ((g.w0 >> 24) == 0x04) g.w1 = addr(many);
        for (int s = GFX_VTX_SLOTS; s < GFX_LOADED_VERTICES; s++) rsp.loaded_vertices[s].x = -1234.0f;
        testing::internal::CaptureStderr();
        gfx_run_dl(c.cmds);
        std::string err = testing::internal::GetCapturedStderr();
        for (int s = GFX_VTX_SLOTS; s < GFX_LOADED_VERTICES; s++)
            EXPECT_FLOAT_EQ(rsp.loaded_vertices[s].x, -1234.0f) << c.what << " slot " << s;
        if (c.assertion) {
            EXPECT_NE(err.find(std::string("\n--- ASSERTION FAULT - ") + c.assertion + " - port/gfx/gfx_pc, line "),
                      std::string::npos)
                << c.what << ": " << err;
            EXPECT_FLOAT_EQ(rsp.loaded_vertices[127].x, 127.0f - (c.cmds[0].w0 >> 16 & 15)) << c.what;
        } else {
            EXPECT_GE(rsp.current_num_lights, 1) << c.what;
            EXPECT_LE(rsp.current_num_lights, GFX_LIGHTS) << c.what;
            EXPECT_EQ(rsp.loaded_vertices[0].color.a, 9) << c.what;
        }
    }
}

} // namespace
