// Test scenes run by the scene runner: its program folder, and the 24-bit
// screenshots of its window.
#pragma once

#include "e2e/e2e_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stddef.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

// A program folder holding the scene runner and the scene writer; empty when
// it cannot be made.
inline std::string e2eMakeSceneDir(void) {
    std::string dir = e2eMakeProgramDirWith(QV_SCENE_PATH);
    if (!dir.empty()) std::filesystem::copy_file(QV_TESTDL_PATH, dir + "/qv_testdl");
    return dir;
}

// Scene runs parameterised by the render-thread switch ("0" or "1"), each in
// a scene folder of its own; skipped without an X server.
class E2eSceneTest : public ::testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        if (!display || !display[0]) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
        dir = e2eMakeSceneDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) e2eRemoveDir(dir);
    }
    std::string dir;
};

// A screenshot, read by pixel or at console coordinates (x -160..160,
// y -120..120, y up) scaled to its size.
struct E2eShot {
    std::string bmp;
    int w = 0, h = 0;
    explicit E2eShot(const std::string &bytes) : bmp(bytes) {
        if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0) return;
        memcpy(&w, bmp.data() + 18, 4);
        memcpy(&h, bmp.data() + 22, 4);
    }
    bool ok(void) const { return w > 0 && h > 0 && bmp.size() >= 54u + (size_t)((3 * w + 3) & ~3) * h; }
    // r, g, b of the pixel px, py (from the top left).
    void pixel(int px, int py, int out[3]) const {
        size_t stride = (size_t)((3 * w + 3) & ~3);
        const unsigned char *p = (const unsigned char *)bmp.data() + 54 + stride * (size_t)(h - 1 - py) + 3 * px;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
    void at(float x, float y, int out[3]) const {
        pixel((int)((x + 160.0f) * (float)w / 320.0f), (int)((120.0f - y) * (float)h / 240.0f), out);
    }
    // The pixels of the box x0..x1-1, y0..y1-1 that pass the test.
    int countIn(int x0, int y0, int x1, int y1, bool (*test)(const int c[3])) const {
        int n = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                int c[3];
                pixel(x, y, c);
                n += test(c);
            }
        }
        return n;
    }
};

// How often what occurs in text (a log).
inline size_t e2eCountOf(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The console-style resolve came up, or logged why it falls back.
inline bool e2eP64AaReadyOrDegraded(const std::string &log) {
    return log.find("P64 AA: VI resolve ready") != std::string::npos ||
           log.find("P64 AA: multisample textures / VAOs unavailable") != std::string::npos ||
           log.find("MSAA texture framebuffer rejected") != std::string::npos;
}

// One resolve case for a scene already written to dir/scene.dl: a window of
// the case's size with its [display] lines, a stage view or not, the
// console-style resolve's composite filter off (it dims colours by design and
// has its own tests), and a screenshot of frame 3 in dir/shot_00003.bmp. The
// run ends with that frame: every frame draws the same picture, and the larger
// windows' resolves make each further frame dear.
struct E2eResolveCase {
    const char *name;
    const char *ini; // lines of [display] after the window's size
    int width, height;
    bool mission;
    bool p64;
};

inline E2eRun e2eRunSceneResolve(const std::string &dir, const E2eResolveCase &c, const char *renderThread) {
    std::filesystem::remove(dir + "/shot_00003.bmp");
    e2eWriteFile(dir + "/qvmp.ini", "[display]\nwindow_width=" + std::to_string(c.width) +
                                        "\nwindow_height=" + std::to_string(c.height) +
                                        "\nfullscreen=windowed\n" + c.ini);
    E2eEnv env = {{"QV_FRAMES", "3"}, {"QV_SHOT", "3"}, {"QV_RENDERTHREAD", renderThread}};
    if (c.p64) env.push_back({"QV_NOCOMPOSITE", "1"});
    std::vector<std::string> args = {"scene.dl"};
    if (c.mission) args.push_back("--mission");
    return e2eRunProgramNamed(dir, "qv_scene", args, env);
}

// The translucent scenes' two triangles on the line y = -45, where the blue
// one spans -92.5 .. 12.5 and the red one -12.5 .. 92.5: their overlap at 0
// (the colour their drawing order gives), and each alone, within 4.
inline void e2eExpectXluOverlap(const E2eShot &shot, const int (&overlap)[3]) {
    const float y = -45.0f;
    struct Probe {
        float x;
        int want[3];
    } probes[] = {{0.0f, {overlap[0], overlap[1], overlap[2]}}, {-60.0f, {0, 0, 128}}, {60.0f, {128, 0, 0}}};
    for (const Probe &p : probes) {
        int got[3];
        shot.at(p.x, y, got);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], p.want[k], 4) << "x " << p.x << " channel " << k;
    }
}
