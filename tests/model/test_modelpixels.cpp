// The cartridge body drawn through subdraw and the real renderer on the
// shared test window (llvmpipe under Xvfb): the pelvis's face shows its
// texture's texel times the vertex shade at the joint's projected position.
#include "model/model_fixture.h"
#include "model/node_fixture.h"

#include "console/gbi.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelmatrix.h"
#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sorter.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"
#include "gfx/test_window_fixture.h"
#include "testcart_textures.h"

#include <string.h>

#include <vector>

namespace {

const int kW = 160, kH = 120; // the shared window
// The orthographic view's half extent in units around the pelvis: two
// pixels a unit, so a texel of the face spans about 13 pixels and the pixels
// at the joint lie well inside the centre texel.
const float kHalfX = 40.0f, kHalfY = 30.0f;

// An orthographic projection onto x in [l, r], y in [b, t], depth 1 to 1000,
// in the console's row-vector layout.
Mtxf ortho(float l, float r, float b, float t) {
    Mtxf m;
    matrix_4x4_set_identity(&m);
    const float n = 1.0f, f = 1000.0f;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = -2.0f / (f - n);
    m.m[3][0] = -(r + l) / (r - l);
    m.m[3][1] = -(t + b) / (t - b);
    m.m[3][2] = -(f + n) / (f - n);
    return m;
}

struct Rgb {
    int r, g, b;
};

Rgb windowPixel(int x, int y) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint8_t px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
}

class ModelPixels : public ModelCart {
  protected:
    void SetUp() override {
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";
        ModelCart::SetUp();
        if (HasFatalFailure()) return;
        poseBody(&body, &model, words, &base, mtx, &ctx);
        if (HasFatalFailure()) return;
        resetRenderer();
        gfx_rapi = &gfx_opengl_api;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        gfx_rapi = nullptr;
        resetRenderer();
        qvTestWindowRestore();
        ModelCart::TearDown();
    }
    // The interpreter and its stages as a fresh process has them, with a
    // console picture the size of the window.
    static void resetRenderer(void) {
        gfx_dl_reset_for_test();
        gfx_viewport_reset_for_test();
        gfx_tri_reset_for_test();
        gfx_dxlu_reset_for_test();
        gfx_cc_pool_clear();
        fbActive = false;
        game_renders_to_framebuffer = false;
        gfx_msaa_level = 1;
        gfx_qv_aspect_pin = 0;
        gfx_current_dimensions = GfxDimensions{1.0f, (uint32_t)kW, (uint32_t)kH, (float)kW / (float)kH};
        gfx_current_window_dimensions = gfx_current_dimensions;
        gfx_current_game_window_viewport = XYWidthHeight{0, 0, (uint32_t)kW, (uint32_t)kH};
        gfx_current_native_viewport = XYWidthHeight{0, 0, (uint32_t)kW, (uint32_t)kH};
        gfx_current_native_aspect = (float)kW / (float)kH;
        gfx_update_aspect_mode();
    }

    ModelFileHeader body;
    Model model = {};
    u32 words[TC_BODY_RWDATA] = {};
    Mtxf base, mtx[3];
    ModelRenderData ctx = {};
    FrameVertices frame; // the per-frame vertex memory while the test lives
};

} // namespace

TEST_F(ModelPixels, ThePelvisFaceShowsItsTexelTimesTheShadeAtTheJoint) {
    // The pelvis, in view space, stands 100 up and 500 in front.
    ASSERT_FLOAT_EQ(mtx[0].m[3][1], 100.0f);
    const float rootX = mtx[0].m[3][0], rootY = mtx[0].m[3][1];

    // The body's commands for the opaque pass.
    static Gfx body[512];
    memset(body, 0, sizeof body);
    ctx.gdl = body;
    ctx.flags = MODEL_RENDER_OPAQUE;
    ctx.zbufferenabled = 1;
    subdraw(&ctx, &model);
    ASSERT_GT(ctx.gdl - body, 1);
    ASSERT_LT(ctx.gdl - body, 511);
    *ctx.gdl++ = Gfx{0xB8000000u, 0};

    // The frame around them: a window-sized viewport and scissor, an
    // orthographic view centred on the joint, the pelvis's matrix as the
    // model view (the cartridge's lists carry no matrix of their own),
    // perspective-correct point-sampled texturing as the game sets it, and
    // z-buffered smooth shading.
    alignas(8) static s16 vp[8];
    const s16 vs[8] = {kW * 2, kH * 2, 511, 0, kW * 2, kH * 2, 511, 0};
    memcpy(vp, vs, sizeof vp);
    alignas(8) static Mtx proj, view;
    const Mtxf p = ortho(rootX - kHalfX, rootX + kHalfX, rootY - kHalfY, rootY + kHalfY);
    matrix_4x4_f32_to_s32(&p, &proj);
    matrix_4x4_f32_to_s32(&mtx[0], &view);
    std::vector<Gfx> frame = {
        {0xED000000u, (u32)(kW * 4) << 12 | (u32)(kH * 4)},
        {0x03800010u, (u32)(uintptr_t)vp},
        {0x01030040u, (u32)(uintptr_t)&proj},
        {0x01020040u, (u32)(uintptr_t)&view},
        {0xBA001301u, 0x00080000u}, // texture perspective on
        {0xBA000C02u, 0x00000000u}, // point filter
        {0xB7000000u, 0x00000205u}, // z-buffer, shade, smooth
        {0x06000000u, (u32)(uintptr_t)body},
        {0xB8000000u, 0},
    };

    qvTestWindowClear(kW, kH);
    gfx_run_dl(frame.data());
    gfx_flush();
    glFinish();

    // The joint sits on texel (1, 1) of the face's texture coordinates. The
    // compact command draws through the tile its texture-table row defines:
    // a window of the picture that starts some 64-bit words in and repeats
    // every width >> flag5 columns and height >> flag6 rows.
    static const u32 texnums[2] = TC_BODY_DL_TEXNUMS;
    const TcTexKind kind = tcTexKindOf((int)texnums[0]);
    ASSERT_EQ(kind.format, 7) << "texture " << texnums[0] << " is no longer an 8-bit intensity picture";
    ASSERT_EQ(TC_BODY_FACE_TEXELS, 3);
    std::vector<uint8_t> texels;
    tcTexEncode(kind, &texels);
    const image_entry &row = g_Textures[texnums[0]];
    const int stride = (int)tcTexLevelBytes(kind.format, kind.width, 1);
    const int start = 8 * ((stride / 8) * (int)row.flag4 + (int)row.flag3);
    const int winW = kind.width >> row.flag5, winH = kind.height >> row.flag6;
    ASSERT_GT(winW, 0);
    ASSERT_GT(winH, 0);
    const size_t at = (size_t)(start + (1 % winH) * stride + 1 % winW);
    ASSERT_LT(at, texels.size());
    const int i = texels[at];
    ASSERT_GT(i, 8) << "a dark texel would not tell the face from the clear colour";
    const u32 shade = TC_BODY_FACE_RGBA;
    const Rgb want = {i * (int)(shade >> 24) / 255, i * (int)(shade >> 16 & 0xFF) / 255,
                      i * (int)(shade >> 8 & 0xFF) / 255};

    // The joint projects onto the window's centre; the four pixels around it
    // all lie inside the centre texel.
    for (int dy = -1; dy <= 0; dy++) {
        for (int dx = -1; dx <= 0; dx++) {
            const Rgb got = windowPixel(kW / 2 + dx, kH / 2 + dy);
            EXPECT_NEAR(got.r, want.r, 4) << dx << "," << dy;
            EXPECT_NEAR(got.g, want.g, 4) << dx << "," << dy;
            EXPECT_NEAR(got.b, want.b, 4) << dx << "," << dy;
        }
    }
    // Outside the face (10 units around the joint) the clear colour stays.
    const Rgb outside = windowPixel(4, 4);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
}
