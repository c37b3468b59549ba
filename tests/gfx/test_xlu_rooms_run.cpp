// Translucent triangles that are cached rooms, through the scene runner
// under the X server: replayed on the CPU or from retained buffers they
// still blend far to near, and in submission order with the sorter off, as
// interpreted ones do.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"
#include "testdl.h"

#include <stdio.h>

#include <string>

namespace {

// One scene folder for runs whose thread mode is the case's own.
class XluRoomsRun : public E2eSceneTest {
  protected:
    void SetUp() override {
        E2eSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI);
        E2eRun w = e2eRunTool(dir, "qv_testdl", {"xlurooms", "scene.dl"});
        ASSERT_EQ(w.exitCode, 0) << w.output;
    }
};

// A nearer half-transparent blue room submitted before a farther red one:
// sorted, the red one is drawn first and the blue one over it. Each run
// takes the emulator tens of seconds, so the cases share the thread modes
// out rather than multiply by them. A run ends with its shot of frame 3, a
// replay in the cached modes (the capture is frame 1's).
TEST_F(XluRoomsRun, CachedTranslucentRoomsBlendAsLiveOnes) {
    struct Case {
        const char *roomCache, *noSort, *renderThread;
        int overlap[3];
    } cases[] = {
        {"0", nullptr, "0", {64, 0, 128}},
        {"0", "1", "1", {128, 0, 64}},
        {"1", nullptr, "0", {64, 0, 128}},
        {"2", nullptr, "1", {64, 0, 128}},
        {"2", "1", "0", {128, 0, 64}},
    };
    ASSERT_LT(testdl::kXluTris[0].x0, -60);
    ASSERT_GT(testdl::kXluTris[1].x1, 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "QV_ROOMCACHE=" << c.roomCache << " QV_NOXLUSORT="
                                        << (c.noSort ? c.noSort : "-") << " QV_RENDERTHREAD=" << c.renderThread);
        E2eEnv env = {{"QV_SHOT", "3"},
                      {"QV_FRAMES", "3"},
                      {"QV_ROOMCACHE", c.roomCache},
                      {"QV_RENDERTHREAD", c.renderThread}};
        if (c.noSort) env.push_back({"QV_NOXLUSORT", c.noSort});
        E2eRun r = e2eRunProgramNamed(dir, "qv_scene", {"scene.dl"}, env);
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (int k = 0; k < 2; k++) {
            char line[48];
            snprintf(line, sizeof line, "qv: roc: room %d captured:", testdl::kXluRoomFirst + k);
            EXPECT_EQ(e2eCountOf(r.output, line), c.roomCache[0] == '0' ? 0u : 1u) << line << r.output;
        }
        EXPECT_EQ(r.output.find("UNCACHEABLE"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("not GPU-retainable"), std::string::npos) << r.output;
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        e2eExpectXluOverlap(shot, c.overlap);
    }
}

} // namespace
