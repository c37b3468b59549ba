// The shaded test scene drawn off-screen and brought to the window by the
// resolves: with 4 samples, at 240 lines scaled into a larger window, and
// with the console-style resolve; on the main thread and the render thread.
// The probes read colours of whole quads, so the 4-sample case draws a small
// window; the scaled cases' windows are twice the console's, as their point
// is the scaling.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"
#include "testdl.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

namespace {

class FramebufferRun : public E2eSceneTest {
  protected:
    void SetUp() override {
        E2eSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        E2eRun w = e2eRunTool(dir, "qv_testdl", {"shaded", "scene.dl"});
        ASSERT_EQ(w.exitCode, 0) << w.output;
    }
};

TEST_P(FramebufferRun, ResolvedPicturesKeepTheSceneColours) {
    struct Case {
        E2eResolveCase run;
        bool doubled; // drawn at half the window's size, scaled by pixel repetition
    } cases[] = {
        {{"msaa", "msaa=4\n", 160, 120, false, false}, false},
        {{"low_res", "low_res=240\n", 640, 480, true, false}, true},
        {{"p64_aa", "p64_aa=1\n", 640, 480, true, true}, false},
    };
    for (const Case &k : cases) {
        const E2eResolveCase &c = k.run;
        SCOPED_TRACE(c.name);
        E2eRun r = e2eRunSceneResolve(dir, c, GetParam());
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (c.p64) {
            EXPECT_TRUE(e2eP64AaReadyOrDegraded(r.output)) << r.output;
        } else {
            EXPECT_EQ(r.output.find("P64 AA"), std::string::npos) << r.output;
        }
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        EXPECT_EQ(shot.w, c.width);
        EXPECT_EQ(shot.h, c.height);

        const testdl::ShadedQuad &flat = testdl::kShadedQuads[0];
        for (float fx : {0.2f, 0.5f, 0.8f}) {
            for (float fy : {0.2f, 0.5f, 0.8f}) {
                int px[3];
                shot.at(flat.x0 + fx * (flat.x1 - flat.x0), flat.y0 + fy * (flat.y1 - flat.y0), px);
                EXPECT_NEAR(px[0], 0, 8);
                EXPECT_NEAR(px[1], 255, 8);
                EXPECT_NEAR(px[2], 0, 8);
            }
        }
        const testdl::ShadedQuad &grad = testdl::kShadedQuads[1];
        int centre[3];
        shot.at((grad.x0 + grad.x1) / 2.0f, (grad.y0 + grad.y1) / 2.0f, centre);
        for (int k = 0; k < 3; k++) {
            float mean = (grad.rgb[0][k] + grad.rgb[1][k] + grad.rgb[2][k] + grad.rgb[3][k]) / 4.0f;
            EXPECT_NEAR(centre[k], mean, 8.0) << "channel " << k;
        }
        const testdl::ShadedQuad &back = testdl::kShadedQuads[2];
        int culled[3];
        shot.at((back.x0 + back.x1) / 2.0f, (back.y0 + back.y1) / 2.0f, culled);
        EXPECT_EQ(culled[0] + culled[1] + culled[2], 0) << "culled";

        if (k.doubled) {
            // Across the gradient each pixel pair repeats one picture pixel,
            // while neighbouring pairs differ.
            int y = (int)((120.0f - (grad.y0 + grad.y1) / 2.0f) * (float)shot.h / 240.0f) & ~1;
            int x0 = (int)((grad.x0 + 170.0f) * (float)shot.w / 320.0f) & ~1;
            int x1 = (int)((grad.x1 + 150.0f) * (float)shot.w / 320.0f) & ~1;
            int pairsDiffer = 0, steps = 0;
            for (int x = x0; x < x1; x += 2) {
                int a[3], b[3], below[3], next[3];
                shot.pixel(x, y, a);
                shot.pixel(x + 1, y, b);
                shot.pixel(x, y + 1, below);
                shot.pixel(x + 2, y, next);
                ASSERT_EQ(memcmp(a, b, sizeof a), 0) << "x " << x;
                ASSERT_EQ(memcmp(a, below, sizeof a), 0) << "x " << x;
                if (memcmp(a, next, sizeof a) != 0) pairsDiffer++;
                steps++;
            }
            EXPECT_GT(pairsDiffer, steps / 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, FramebufferRun, ::testing::Values("0", "1"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param[0] == '1' ? "RenderThread" : "MainThread");
                         });

} // namespace
