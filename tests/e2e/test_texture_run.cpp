// The real program on the test cartridge with the texture dump switch and a
// texture pack: every texture a stage load preloads is dumped as the
// builder expects it decoded; a pack picture replaces its texture and a
// hostile one is refused without harm.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"
#include "game/model/image_static_data.h"
#include "testcart_textures.h"

#include <stdint.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// A 24-bit BMP of w x h (negative w for a hostile header) in one colour.
std::string bmp24(int32_t w, int32_t h, uint32_t bgr) {
    const uint32_t absW = (uint32_t)(w < 0 ? -w : w), absH = (uint32_t)(h < 0 ? -h : h);
    const uint32_t row = (absW * 3 + 3) & ~3u;
    std::string b(54 + row * absH, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + (size_t)i] = (char)(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, (uint32_t)b.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    b[26] = 1;
    b[28] = 24;
    for (uint32_t y = 0; y < absH; y++) {
        for (uint32_t x = 0; x < absW; x++) {
            for (int k = 0; k < 3; k++) b[54 + y * row + x * 3 + (uint32_t)k] = (char)(bgr >> (8 * k));
        }
    }
    return b;
}

} // namespace

TEST(TextureRun, TheDumpMatchesTheBuilderAndPacksApply) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    if (!e2eFileExists(QV_TESTCART_PATH)) GTEST_SKIP() << "the test cartridge was not built";
    const std::string dir = e2eMakeProgramDir();
    ASSERT_FALSE(dir.empty());
    e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI);
    for (const char *d : {"/Data", "/Data/Textures", "/Data/Textures/Base"}) mkdir((dir + d).c_str(), 0755);
    const int generic = kImgStaticRuns[IMGS_GENERIC].first, smoke = kImgStaticRuns[IMGS_SMOKE].first;
    char name[160];
    snprintf(name, sizeof name, "/Data/Textures/Base/t%05d.bmp", generic);
    e2eWriteFile(dir + name, bmp24(32, 32, 0x0000FF));
    snprintf(name, sizeof name, "/Data/Textures/Base/t%05d.bmp", smoke);
    e2eWriteFile(dir + name, bmp24(-32, 32, 0x00FF00));

    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "20"}, {"QV_TEXDUMP", "a"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // Every preloaded texture: the global lists', the generic image, the
    // smoke and the scattered explosions.
    std::vector<int> preloaded = {generic};
    for (int k = 0; k < IMGS_GLOBAL_DLS; k++) preloaded.push_back(IMGS_GLOBAL_DL_FIRST_TEX + k);
    for (int id : {IMGS_SMOKE, IMGS_SCATTERED}) {
        for (int i = 0; i < kImgStaticRuns[id].count; i++) preloaded.push_back(kImgStaticRuns[id].first + i);
    }
    for (int num : preloaded) {
        SCOPED_TRACE(num);
        std::vector<uint8_t> want;
        tcTexEncode(tcTexKindOf(num), &want);
        const std::string got = e2eReadFile(dir + "/tex_" + std::to_string(num) + ".bin");
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(got, std::string(want.begin(), want.end()));
        EXPECT_NE(run.output.find("qv: texdump: num=" + std::to_string(num) + " bytes=" + std::to_string(want.size())),
                  std::string::npos);
    }
    snprintf(name, sizeof name, "qv: textures: t%05d.bmp 32x32 -> ROM texture %d (32x32, fmt 0 depth 2, 1 level)",
             generic, generic);
    EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    snprintf(name, sizeof name, "t%05d.bmp is -32x32 - at most 1024x1024", smoke);
    EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    e2eRemoveDir(dir);
#endif
}
