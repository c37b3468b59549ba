// Texture imports on a real context (llvmpipe under Xvfb): mipmaps built for
// an imported texture, and a failed upload reported and imported again.
#include "gfx/dl_fixture.h"

#include "gfx/gfx_tex.h"
#include "test_window_fixture.h"
#include "testdl.h"

#include <stdlib.h>

#include <string>

namespace {

class TexturesOnGL : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        unsetenv("QV_FAKEUPLOADFAIL");
        gfx_opengl_forget_upload_switches();
    }
    void TearDown() override {
        unsetenv("QV_FAKEUPLOADFAIL");
        gfx_opengl_forget_upload_switches();
        gfx_dl_reset_for_test();
        DlFixture::TearDown();
    }
    // An I8 image of side x side at the given bytes, in tile 0.
    void loadI8(const uint8_t *img, uint32_t side) {
        std::vector<Gfx> g;
        for (testdl::Cmd c :
             {testdl::setTextureImage(4, 2, 1, (uint32_t)(uintptr_t)img), testdl::setTile(4, 2, 0, 0, 7, 0),
              testdl::loadBlock(7, 0, 0, side * side / 2u - 1u, 0), testdl::setTile(4, 1, side / 8u, 0, 0, 0),
              testdl::setTileSize(0, 0, 0, 4u * (side - 1u), 4u * (side - 1u))})
            g.push_back(Gfx{c.w0, c.w1});
        run(g);
    }
};

TEST_F(TexturesOnGL, AnImportedTextureGetsItsMipmaps) {
    QV_NEED_WINDOW();
    gfx_rapi = &gfx_opengl_api;
    gfx_dl_reset_for_test();
    // 16 x 16 stays below the size at which the emulated driver's SSE4 code
    // crashes (tools/dev.sh caps it at SSE2 for the whole suite).
    alignas(8) static uint8_t img[16 * 16];
    for (int i = 0; i < 256; i++)
        img[i] = (uint8_t)i;
    loadI8(img, 16);
    import_texture(0, 0);
    ASSERT_NE(rendering_state.textures[0], nullptr);
    uint32_t tex = rendering_state.textures[0]->texture_id;
    EXPECT_EQ(gl_get_has_mips(tex), 0);
    qv_mip_active = 1;
    gfx_opengl_api.set_sampler_parameters(0, true, 0, 0);
    qv_mip_active = 0;
    EXPECT_EQ(gl_get_has_mips(tex), 1);
    typedef void (*LevelParam)(GLenum, GLint, GLenum, GLint *);
    LevelParam levelParam = (LevelParam)SDL_GL_GetProcAddress("glGetTexLevelParameteriv");
    ASSERT_NE(levelParam, nullptr);
    GLint w1 = 0, w4 = 0;
    levelParam(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
    levelParam(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &w4);
    EXPECT_EQ(w1, 8);
    EXPECT_EQ(w4, 1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The cache sets a new texture's sampler before its first upload. With
// mipmaps wanted (mipmapped rooms, or the sky) that set must not build the
// mipmaps of an empty texture, a GL error; the set after the upload does.
TEST_F(TexturesOnGL, ANewTextureGetsItsMipmapsOnlyOnceItHasAnImage) {
    QV_NEED_WINDOW();
    gfx_rapi = &gfx_opengl_api;
    alignas(8) static uint8_t img[16 * 16];
    for (int i = 0; i < 256; i++)
        img[i] = (uint8_t)(255 - i);
    struct Case {
        const char *what;
        int *flag;
    } cases[] = {{"mipmapped rooms", &qv_mip_active}, {"the sky", &qv_sky_tri_active}};
    for (const Case &c : cases) {
        gfx_dl_reset_for_test();
        while (glGetError() != GL_NO_ERROR) {
        }
        *c.flag = 1;
        loadI8(img, 16);
        import_texture(0, 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
        ASSERT_NE(rendering_state.textures[0], nullptr) << c.what;
        uint32_t tex = rendering_state.textures[0]->texture_id;
        gfx_opengl_api.set_sampler_parameters(0, true, 0, 0);
        *c.flag = 0;
        EXPECT_EQ(gl_get_has_mips(tex), 1) << c.what;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
    }
}

TEST_F(TexturesOnGL, AFailedUploadIsReportedAndImportedAgain) {
    QV_NEED_WINDOW();
    setenv("QV_FAKEUPLOADFAIL", "3", 1);
    gfx_opengl_forget_upload_switches();
    gfx_rapi = &gfx_opengl_api;
    gfx_dl_reset_for_test();
    alignas(8) static uint8_t imgs[3][64];
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        imgs[i][0] = (uint8_t)i;
        loadI8(imgs[i], 8);
        import_texture(0, 0);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gfx: texture upload FAILED (GL 0x0505, #"), std::string::npos) << err;
    EXPECT_NE(err.find("fmt=4 siz=1 tile=0"), std::string::npos) << err;
    EXPECT_EQ(gfx_texture_cache_count(), 2u) << "the failed one is dropped";
    EXPECT_EQ(rendering_state.textures[0], nullptr);
    EXPECT_TRUE(rdp.textures_changed[0]);
    EXPECT_EQ(g_GfxUploadError, 0u);
    // The next draw imports it again (upload 4 succeeds).
    import_texture(0, 0);
    EXPECT_EQ(gfx_texture_cache_count(), 3u);
    ASSERT_NE(rendering_state.textures[0], nullptr);
}

} // namespace
