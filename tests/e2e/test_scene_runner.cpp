// Test scenes through the game's own video path under the X server, on the
// main thread and on the render thread: the list trace of one frame, an
// unknown opcode that ends the program, and hazards that must not.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"
#include "testdl.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// Steps one character past each hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t countOf(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Each test runs once per parameter; the string goes unchanged into QV_RENDERTHREAD, so both
// thread modes must meet the same expectations.
class SceneRun : public ::testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        // The skip returns from SetUp at once and leaves dir empty, which TearDown has to allow
        // for.
        if (!display || !display[0]) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
        dir = e2eMakeProgramDirWith(QV_SCENE_PATH);
        ASSERT_FALSE(dir.empty());
        std::filesystem::copy_file(QV_TESTDL_PATH, dir + "/qv_testdl");
        e2eWriteFile(dir + "/qvmp.ini", "[display]\nwindow_width=320\nwindow_height=240\nfullscreen=windowed\n");
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no folder to
        // remove.
        if (!dir.empty()) e2eRemoveDir(dir);
    }

    // Writes the scene with qv_testdl and runs it for the given frames.
    E2eRun runScene(const char *scene, const char *frames, E2eEnv env = {}) {
        // EXPECT rather than ASSERT: a fatal assertion cannot return from a function that yields a
        // value, so the scene still runs after a failed write.
        E2eRun w = e2eRunProgramNamed(dir, "qv_testdl", {scene, "scene.dl"});
        EXPECT_EQ(w.exitCode, 0) << w.output;
        env.push_back({"QV_FRAMES", frames});
        // env is the helper's own copy, so these entries never reach the caller's list.
        env.push_back({"QV_RENDERTHREAD", GetParam()});
        return e2eRunProgramNamed(dir, "qv_scene", {"scene.dl"}, env);
    }

    std::string dir;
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
    // The count is exact, so tracing a second frame of the same list would give 32 and fail.
    EXPECT_EQ(countOf(r.output, "\ndl 0x"), 16u) << "one frame traced: " << r.output;
    for (int i = 0; i < 4; i++) {
        const testdl::Vtx &v = testdl::kBasicVertices[i];
        char line[96];
        // The index tells equal vertices apart, and the closing newline makes the colour match to
        // its last digit.
        snprintf(line, sizeof line, "  vtx[%d] %d %d %d st=%d %d rgba=%02x%02x%02x%02x\n", i, v.x, v.y, v.z, v.s, v.t,
                 v.r, v.g, v.b, v.a);
        EXPECT_EQ(countOf(r.output, line), 1u) << line << r.output;
    }
    EXPECT_NE(r.output.find("gfx: task 3 tris sub=3 "), std::string::npos) << r.output;
}

TEST_P(SceneRun, UnknownOpcodeEndsTheProgram) {
    E2eRun r = runScene("badop", "30");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    size_t context = r.output.find("gfx: runaway context: menu=0 ");
    size_t jumps = r.output.find("gfx: last 1 DL jumps (cmdaddr: w0 w1):\n");
    size_t call = r.output.find(": 06000000 01000000\n");
    size_t fatal = r.output.find("qv: FATAL: Unknown GBI opcode 0x4b at ");
    // All four positions are checked before they are compared: npos is the largest size_t, so a
    // missing later line would pass EXPECT_LT.
    ASSERT_NE(context, std::string::npos) << r.output;
    ASSERT_NE(jumps, std::string::npos) << r.output;
    ASSERT_NE(call, std::string::npos) << r.output;
    ASSERT_NE(fatal, std::string::npos) << r.output;
    EXPECT_LT(context, jumps);
    EXPECT_LT(jumps, call);
    EXPECT_LT(call, fatal);
    // The opcode is the top byte of w0: 4b000000 gives the 0x4b of the fatal line.
    EXPECT_NE(r.output.find("w0 4b000000\nw1 00c0ffee"), std::string::npos) << r.output;
    // The program must stop on the bad opcode, not by using up its 30 frames.
    EXPECT_EQ(r.output.find("frame limit reached"), std::string::npos) << r.output;
}

TEST_P(SceneRun, OverflowSceneRunsItsFrames) {
    E2eRun r = runScene("overflow", "60");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: frame limit reached: frames=60"), std::string::npos) << r.output;
    // Exactly one line over 60 frames: a message repeated every frame would fail here, while the
    // two checks with EXPECT_GE allow repeats.
    EXPECT_EQ(countOf(r.output, "gfx: display lists nested deeper than 64 levels"), 1u) << r.output;
    EXPECT_EQ(countOf(r.output, "gfx: light count 0 out of range, 1 used"), 1u) << r.output;
    EXPECT_GE(countOf(r.output, "--- ASSERTION FAULT - n_vertices <= 128 - "), 1u) << r.output;
    EXPECT_GE(countOf(r.output, "gfx: G_MW_SEGMENT index 16 out of range (dropped)"), 1u) << r.output;
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, SceneRun, ::testing::Values("0", "1"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // Test names must be unique within the suite, so a third value that
                             // does not start with 1 would clash with MainThread.
                             return std::string(i.param[0] == '1' ? "RenderThread" : "MainThread");
                         });

} // namespace
