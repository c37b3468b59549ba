// Test scenes through the game's own video path under the X server, on the
// main thread and on the render thread: the list trace of one frame, an
// unknown opcode that ends the program, hazards that must not, generated
// programs, a screen clear that covers the picture at any aspect with
// textures copied on top, and those textures through the resolves.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"
#include "testdl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

class SceneRun : public E2eSceneTest {
  protected:
    void SetUp() override {
        E2eSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI);
    }

    // Writes the scene with qv_testdl and runs it for the given frames. Every
    // frame draws the same scene, so a run checked by its shot of frame 3 ends
    // with that frame (QV_SHOT counts frames drawn, and the render thread draws
    // the last one before the program exits).
    E2eRun runScene(const char *scene, const char *frames, E2eEnv env = {}) {
        E2eRun w = e2eRunTool(dir, "qv_testdl", {scene, "scene.dl"});
        EXPECT_EQ(w.exitCode, 0) << w.output;
        env.push_back({"QV_FRAMES", frames});
        env.push_back({"QV_RENDERTHREAD", GetParam()});
        return e2eRunProgramNamed(dir, "qv_scene", {"scene.dl"}, env);
    }
};

TEST_P(SceneRun, TracesTheChosenFrameWithTheScenesVertices) {
    E2eRun r = runScene("basic", "5", {{"QV_TRACE_DL_FRAME", "3"}, {"QV_GFX_STATS", "1"}});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: frame limit reached: frames=5"), std::string::npos) << r.output;
    // The frame's own list, then the scene through segment 1.
    EXPECT_NE(r.output.find(": bc bc000406 "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(": 06 06000000 01000000\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(": b1 b1000032 00002010\n"), std::string::npos) << r.output;
    EXPECT_EQ(e2eCountOf(r.output, "\ndl 0x"), 16u) << "one frame traced: " << r.output;
    for (int i = 0; i < 4; i++) {
        const testdl::Vtx &v = testdl::kBasicVertices[i];
        char line[96];
        snprintf(line, sizeof line, "  vtx[%d] %d %d %d st=%d %d rgba=%02x%02x%02x%02x\n", i, v.x, v.y, v.z, v.s, v.t,
                 v.r, v.g, v.b, v.a);
        EXPECT_EQ(e2eCountOf(r.output, line), 1u) << line << r.output;
    }
    EXPECT_NE(r.output.find("gfx: task 3 tris sub=3 "), std::string::npos) << r.output;
}

TEST_P(SceneRun, UnknownOpcodeEndsTheProgram) {
    E2eRun r = runScene("badop", "30");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    size_t context = r.output.find("gfx: runaway context: menu=-1 "); // no menu before the first switch
    size_t jumps = r.output.find("gfx: last 1 DL jumps (cmdaddr: w0 w1):\n");
    size_t call = r.output.find(": 06000000 01000000\n");
    size_t fatal = r.output.find("qv: FATAL: Unknown GBI opcode 0x4b at ");
    ASSERT_NE(context, std::string::npos) << r.output;
    ASSERT_NE(jumps, std::string::npos) << r.output;
    ASSERT_NE(call, std::string::npos) << r.output;
    ASSERT_NE(fatal, std::string::npos) << r.output;
    EXPECT_LT(context, jumps);
    EXPECT_LT(jumps, call);
    EXPECT_LT(call, fatal);
    EXPECT_NE(r.output.find("w0 4b000000\nw1 00c0ffee"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frame limit reached"), std::string::npos) << r.output;
}

TEST_P(SceneRun, OverflowSceneRunsItsFrames) {
    // Its 129-vertex load provokes the vertex-count assertion on purpose.
    E2eExpectAssertion provoked;
    E2eRun r = runScene("overflow", "60");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: frame limit reached: frames=60"), std::string::npos) << r.output;
    EXPECT_EQ(e2eCountOf(r.output, "gfx: display lists nested deeper than 64 levels"), 1u) << r.output;
    EXPECT_EQ(e2eCountOf(r.output, "gfx: light count 0 out of range, 1 used"), 1u) << r.output;
    EXPECT_GE(e2eCountOf(r.output, "--- ASSERTION FAULT - n_vertices <= 128 - "), 1u) << r.output;
    EXPECT_GE(e2eCountOf(r.output, "gfx: G_MW_SEGMENT index 16 out of range (dropped)"), 1u) << r.output;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_P(SceneRun, ShadedQuadsThroughGeneratedPrograms) {
    E2eRun r = runScene("shaded", "3", {{"QV_SHOT", "3"}, {"QV_GFX_STATS", "1"}});
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("gfx: task 3 tris sub=6 cliprej=0 culled=2 drawn=4 "), std::string::npos) << r.output;
    E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
    ASSERT_TRUE(shot.ok()) << r.output;

    const testdl::ShadedQuad &flat = testdl::kShadedQuads[0];
    for (float fx : {0.2f, 0.5f, 0.8f}) {
        for (float fy : {0.2f, 0.5f, 0.8f}) {
            int c[3];
            shot.at(flat.x0 + fx * (flat.x1 - flat.x0), flat.y0 + fy * (flat.y1 - flat.y0), c);
            EXPECT_EQ(c[0], 0);
            EXPECT_EQ(c[1], 255);
            EXPECT_EQ(c[2], 0);
        }
    }
    const testdl::ShadedQuad &grad = testdl::kShadedQuads[1];
    int centre[3];
    shot.at((grad.x0 + grad.x1) / 2.0f, (grad.y0 + grad.y1) / 2.0f, centre);
    for (int k = 0; k < 3; k++) {
        float mean = (grad.rgb[0][k] + grad.rgb[1][k] + grad.rgb[2][k] + grad.rgb[3][k]) / 4.0f;
        EXPECT_NEAR(centre[k], mean, 4.0) << "channel " << k;
    }
    int corner[3];
    shot.at(grad.x1 - 2.0f, grad.y0 + 2.0f, corner);
    EXPECT_GT(corner[0], 230) << "the gradient's red corner";
    EXPECT_LT(corner[1], 25);

    const testdl::ShadedQuad &back = testdl::kShadedQuads[2];
    for (float fx : {0.2f, 0.5f, 0.8f}) {
        int c[3];
        shot.at(back.x0 + fx * (back.x1 - back.x0), (back.y0 + back.y1) / 2.0f, c);
        EXPECT_EQ(c[0] + c[1] + c[2], 0) << "culled";
    }

    std::string list = e2eReadFile(dir + "/Data/shaders.txt");
    std::vector<std::string> ids = lines(list);
    ASSERT_GE(ids.size(), 1u) << r.output;
    for (const std::string &l : ids) EXPECT_TRUE(std::regex_match(l, std::regex("[0-9a-f]{16} [0-9a-f]{8}"))) << l;

    // The next run in the same folder builds them ahead of use and adds none.
    E2eRun again = runScene("shaded", "3");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    char want[160];
    snprintf(want, sizeof want,
             "qv: shaders: 0 from shaders_base.txt + %zu from shaders.txt, compiling them ahead of use\n", ids.size());
    EXPECT_NE(again.output.find(want), std::string::npos) << again.output;
    snprintf(want, sizeof want, "qv: shaders: prewarm done (%zu programs)\n", ids.size());
    EXPECT_NE(again.output.find(want), std::string::npos) << again.output;
    EXPECT_EQ(e2eReadFile(dir + "/Data/shaders.txt"), list);

    // Identities delivered in shaders_base.txt are not listed again.
    e2eWriteFile(dir + "/Data/shaders_base.txt", list);
    std::filesystem::remove(dir + "/Data/shaders.txt");
    E2eRun based = runScene("shaded", "3");
    ASSERT_EQ(based.exitCode, 0) << based.output;
    EXPECT_FALSE(e2eFileExists(dir + "/Data/shaders.txt")) << e2eReadFile(dir + "/Data/shaders.txt");
}

// The rectangles scene's picture: the texture areas of its copy rectangles
// and the colours their texels show.
struct RectsPicture {
    const E2eShot &shot;
    static bool fill(const int p[3]) {
        return p[0] == (int)(testdl::kRectsFillRgb >> 16) && p[1] == (int)(testdl::kRectsFillRgb >> 8 & 0xFF) &&
               p[2] == (int)(testdl::kRectsFillRgb & 0xFF);
    }
    // Console pixel (x, y) lies in a texture's area.
    static bool textured(int x, int y) {
        for (const testdl::RectsTexture &r : testdl::kRectsTextures)
            if (x >= r.x && x < r.x + (int)r.width * r.scale && y >= r.y && y < r.y + (int)r.height * r.scale)
                return true;
        return false;
    }
    // Checks the four pixels about the centre of every texel's area against
    // its colour, 5-bit channels widened as c * 255 / 31.
    void texels(int tolerance) const {
        for (int k = 0; k < 2; k++) {
            const testdl::RectsTexture &r = testdl::kRectsTextures[k];
            for (uint32_t t = 0; t < r.height; t++) {
                for (uint32_t u = 0; u < r.width; u++) {
                    uint16_t v = testdl::rectsTexel(k, u, t);
                    const int want[3] = {(v >> 11 & 31) * 255 / 31, (v >> 6 & 31) * 255 / 31, (v >> 1 & 31) * 255 / 31};
                    int cx = (int)((r.x + ((int)u * 2 + 1) * r.scale / 2) * shot.w / 320);
                    int cy = (int)((r.y + ((int)t * 2 + 1) * r.scale / 2) * shot.h / 240);
                    for (int d = 0; d < 4; d++) {
                        int p[3];
                        shot.pixel(cx - 1 + (d & 1), cy - 1 + (d >> 1), p);
                        for (int c = 0; c < 3; c++)
                            ASSERT_NEAR(p[c], want[c], tolerance)
                                << "texture " << k << " texel (" << u << ", " << t << ") channel " << c;
                    }
                }
            }
        }
    }
};

TEST_P(SceneRun, ScreenFillAndCopiedTextures) {
    struct Case {
        const char *what;
        int width, height;
    } cases[] = {{"4:3", 320, 240}, {"16:9", 384, 216}}; // the wide case is about its aspect, not its size
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char ini[128];
        snprintf(ini, sizeof ini, "[display]\nwindow_width=%d\nwindow_height=%d\nfullscreen=windowed\n", c.width,
                 c.height);
        e2eWriteFile(dir + "/qvmp.ini", ini);
        E2eRun r = runScene("rects", "3", {{"QV_SHOT", "3"}});
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        ASSERT_EQ(shot.w, c.width);
        ASSERT_EQ(shot.h, c.height);
        RectsPicture pic{shot};
        bool native = c.width == 320;
        if (native) pic.texels(0);
        // Natively every pixel outside the texture areas is the fill; on the
        // wide picture, everything but a box that holds the textures however
        // the picture is placed.
        int wrong = 0;
        for (int y = 0; y < shot.h; y++) {
            for (int x = 0; x < shot.w; x++) {
                if (native ? RectsPicture::textured(x, y)
                           : x >= shot.w * 8 / 100 && x < shot.w * 55 / 100 && y >= shot.h * 32 / 240 - 1 &&
                                 y <= shot.h * 64 / 240 + 1)
                    continue;
                int p[3];
                shot.pixel(x, y, p);
                if (RectsPicture::fill(p)) continue;
                if (wrong++ == 0)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << p[0] << "," << p[1] << "," << p[2];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(SceneRun, CopiedTexturesThroughTheResolves) {
    const E2eResolveCase cases[] = {
        {"msaa", "msaa=4\n", 320, 240, false, false},
        {"low_res", "low_res=240\n", 640, 480, true, false},
        {"p64_aa", "p64_aa=1\n", 640, 480, true, true},
    };
    E2eRun w = e2eRunTool(dir, "qv_testdl", {"rects", "scene.dl"});
    ASSERT_EQ(w.exitCode, 0) << w.output;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        E2eRun r = e2eRunSceneResolve(dir, c, GetParam());
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (c.p64) {
            EXPECT_TRUE(e2eP64AaReadyOrDegraded(r.output)) << r.output;
        }
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        ASSERT_EQ(shot.w, c.width);
        ASSERT_EQ(shot.h, c.height);
        RectsPicture{shot}.texels(8);
    }
}

// A nearer half-transparent blue triangle submitted before a farther red
// one: sorted, the red one is drawn first and the blue one over it.
TEST_P(SceneRun, TranslucentOverlapsBlendFarToNear) {
    struct Case {
        const char *what;
        const char *noSort; // QV_NOXLUSORT, null: unset
        int overlap[3];
    } cases[] = {{"sorted", nullptr, {64, 0, 128}}, {"QV_NOXLUSORT=1", "1", {128, 0, 64}}};
    ASSERT_LT(testdl::kXluTris[0].x0, -60);
    ASSERT_GT(testdl::kXluTris[1].x1, 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        E2eEnv env = {{"QV_SHOT", "3"}};
        if (c.noSort) env.push_back({"QV_NOXLUSORT", c.noSort});
        E2eRun r = runScene("xlu", "3", env);
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        e2eExpectXluOverlap(shot, c.overlap);
    }
}

// Marked rooms drawn live, replayed on the CPU and replayed from retained
// buffers look the same; the cached modes capture each room once. The shot
// of frame 3 shows a replay (the capture is frame 1's).
TEST_P(SceneRun, CachedRoomsDrawAsLiveOnes) {
    const testdl::RoomQuad &a = testdl::kRoomQuads[0], &b = testdl::kRoomQuads[1], &c = testdl::kRoomQuads[2];
    // Inside each opaque quad away from the translucent one, in the overlap,
    // and in the translucent quad alone.
    const float probes[4][2] = {{(a.x0 + a.x1) / 2.0f, 0},
                                {b.x1 - 15.0f, 30.0f},
                                {(c.x0 + b.x1) / 2.0f - 20.0f, 0},
                                {c.x0 + 15.0f, -60.0f}};
    int live[4][3] = {};
    for (const char *mode : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("QV_ROOMCACHE=") + mode);
        E2eRun r = runScene("rooms", "3", {{"QV_SHOT", "3"}, {"QV_ROOMCACHE", mode}});
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        E2eShot shot(e2eReadFile(dir + "/shot_00003.bmp"));
        ASSERT_TRUE(shot.ok()) << r.output;
        for (int k = 0; k < 4; k++) {
            int got[3];
            shot.at(probes[k][0], probes[k][1], got);
            for (int ch = 0; ch < 3; ch++) {
                if (mode[0] == '0') {
                    live[k][ch] = got[ch];
                } else {
                    EXPECT_NEAR(got[ch], live[k][ch], 2) << "probe " << k << " channel " << ch;
                }
            }
        }
        for (const testdl::RoomQuad &q : testdl::kRoomQuads) {
            char line[48];
            snprintf(line, sizeof line, "qv: roc: room %d captured:", q.room);
            EXPECT_EQ(e2eCountOf(r.output, line), mode[0] == '0' ? 0u : 1u) << line << r.output;
        }
        EXPECT_EQ(r.output.find("UNCACHEABLE"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("not GPU-retainable"), std::string::npos) << r.output;
    }
    // The live picture itself: red, green, blue half over green, blue half
    // over the black clear.
    const int want[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 128, 128}, {0, 0, 128}};
    for (int k = 0; k < 4; k++)
        for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(live[k][ch], want[k][ch], 4) << "probe " << k << " channel " << ch;
}

// The 300-frame report of the cached modes: every room replayed on each
// frame after its capture, and the retained buffers' draws in mode 2 only.
// The 300 frames are the point; the runs read no picture, so their window is
// the smallest.
TEST_P(SceneRun, CachedRoomsReportTheirReplays) {
    e2eWriteFile(dir + "/qvmp.ini", E2E_TINY_WINDOW_INI);
    const size_t rooms = sizeof testdl::kRoomQuads / sizeof testdl::kRoomQuads[0];
    const std::regex replayed("qv: roc: rooms replayed ([0-9]+) ");
    for (const char *mode : {"1", "2"}) {
        SCOPED_TRACE(std::string("QV_ROOMCACHE=") + mode);
        E2eRun r = runScene("rooms", "320", {{"QV_ROOMCACHE", mode}, {"QV_ROCSTATS", "1"}});
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        unsigned most = 0;
        for (std::sregex_iterator it(r.output.begin(), r.output.end(), replayed), end; it != end; ++it)
            most = std::max(most, (unsigned)std::stoul((*it)[1].str()));
        EXPECT_GE(most, rooms * 295) << r.output;
        EXPECT_LE(most, rooms * 300) << r.output;
        EXPECT_EQ(e2eCountOf(r.output, "qv: roc: gl retained draws "), mode[0] == '2' ? 1u : 0u) << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, SceneRun, ::testing::Values("0", "1"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param[0] == '1' ? "RenderThread" : "MainThread");
                         });

} // namespace
