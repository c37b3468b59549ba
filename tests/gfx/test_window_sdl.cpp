// The window manager on a real window (Xvfb): the table's slot order,
// geometry remembered while windowed, and the full-screen kinds.
#include "test_window_fixture.h"

#include <dirent.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

using WindowSdl = QvWindowTest;

// The table is read here as an array of 31 pointers, which holds only while each member is one
// pointer wide. Offsets pin the first, twentieth and last slots, and an added or removed operation
// changes the size. The failure message counts slots from 1.
TEST(WindowTable, SlotsFollowTheTableOrder) {
    // Thirty-one operations, each filled, in the order the renderer and the
    // settings index them.
    EXPECT_EQ(sizeof(GfxWindowManagerAPI), 31 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxWindowManagerAPI, init), 0u);
    EXPECT_EQ(offsetof(GfxWindowManagerAPI, handle_events), 19 * sizeof(void *));
    EXPECT_EQ(offsetof(GfxWindowManagerAPI, set_swap_interval), 30 * sizeof(void *));
    void *const *slot = (void *const *)&gfx_sdl;
    for (int i = 0; i < 31; i++)
        EXPECT_NE(slot[i], nullptr) << "slot " << i + 1;
}

TEST(WindowTable, FullscreenKindSwitchesWithoutTouchingTheWindow) {
    gfx_sdl.set_fullscreen_flag(1);
    EXPECT_EQ(gfx_sdl.get_fullscreen_flag_mode(), 1);
    gfx_sdl.set_fullscreen_flag(7); // unknown: unchanged
    EXPECT_EQ(gfx_sdl.get_fullscreen_flag_mode(), 1);
    gfx_sdl.set_fullscreen_flag(0);
    EXPECT_EQ(gfx_sdl.get_fullscreen_flag_mode(), 0);
    gfx_sdl.set_target_fps(0);
    EXPECT_EQ(gfx_sdl.get_target_fps(), 0);
    // A plain TEST has no fixture to put things back, so the test itself leaves the kind at 0 and
    // the limit at 120.
    gfx_sdl.set_target_fps(120);
}

TEST_F(WindowSdl, OpensWithContextAndRemembersGeometry) {
    QV_NEED_WINDOW();
    ASSERT_NE(gfx_sdl_get_window(), nullptr);
    uint32_t w = 0, h = 0;
    int32_t x = 0, y = 0;
    gfx_sdl.get_dimensions(&w, &h, &x, &y);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 120u);
    int sx, sy, sw, sh, sd;
    ASSERT_EQ(gfx_sdl_get_saved_geometry(&sx, &sy, &sw, &sh, &sd), 1);
    EXPECT_EQ(sw, 160);
    EXPECT_EQ(sh, 120);
    // Display 0 is remembered although the window was opened with display -1, no preference.
    EXPECT_EQ(sd, 0);
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 0);
    EXPECT_TRUE(gfx_sdl.start_frame());
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(WindowSdl, BorderlessCoversDisplayAndRestoresWindow) {
    QV_NEED_WINDOW();
    unsetenv("QV_BORDERLESS_EXACT");
    SDL_Rect b;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &b), 0);
    // Static so that the captureless lambda can reach them; the count is set to 0 again because
    // statics survive when the test is repeated in one process.
    static int calls, lastOn = -1;
    calls = 0;
    gfx_sdl.set_fullscreen_changed_callback([](bool on) {
        calls++;
        lastOn = on;
    });
    gfx_sdl.set_fullscreen_flag(0);
    gfx_sdl.set_fullscreen(true);
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastOn, 1);
    int w = 0, h = 0, x = -1, y = -1;
    // Waits for the exact size; on a timeout w and h hold the last size seen and the checks below
    // fail on it.
    qvTestWindowSettledSize(b.w, b.h + 1, &w, &h);
    SDL_GetWindowPosition(gfx_sdl_get_window(), &x, &y);
    EXPECT_EQ(w, b.w);
    EXPECT_EQ(h, b.h + 1); // one line more than the display
    EXPECT_EQ(SDL_GetWindowFlags(gfx_sdl_get_window()) & SDL_WINDOW_BORDERLESS,
              (uint32_t)SDL_WINDOW_BORDERLESS);

    // Switching the kind to exclusive while borderless leaves borderless.
    gfx_sdl.set_fullscreen(false);
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 0);
    EXPECT_EQ(lastOn, 0);
    qvTestWindowSettledSize(160, 120, &w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(SDL_GetWindowFlags(gfx_sdl_get_window()) & SDL_WINDOW_BORDERLESS, 0u);
    // The window is shared and TearDown calls set_fullscreen again, so the callback is taken off
    // before the test ends.
    gfx_sdl.set_fullscreen_changed_callback(nullptr);
}

TEST_F(WindowSdl, ExclusiveKindChangeLeavesFullscreenForBorderless) {
    QV_NEED_WINDOW();
    gfx_sdl.set_fullscreen_flag(0);
    gfx_sdl.set_fullscreen(true); // borderless
    ASSERT_EQ(gfx_sdl.get_fullscreen_state(), 1);
    // To exclusive while on: full screen is entered again in the new kind.
    gfx_sdl.set_fullscreen_exclusive(true);
    EXPECT_EQ(gfx_sdl.get_fullscreen_flag_mode(), 1);
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 1);
    // Back to borderless while on: full screen is left; the settings code
    // enters it again with set_fullscreen(true).
    gfx_sdl.set_fullscreen_exclusive(false);
    EXPECT_EQ(gfx_sdl.get_fullscreen_flag_mode(), 0);
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 0);
    gfx_sdl.set_fullscreen_exclusive(false); // same kind: nothing
    EXPECT_EQ(gfx_sdl.get_fullscreen_state(), 0);
}

TEST_F(WindowSdl, CenteredPositionUsesDisplayBounds) {
    QV_NEED_WINDOW();
    SDL_Rect b;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &b), 0);
    int32_t x = 0, y = 0;
    gfx_sdl.get_centered_positions(101, 51, &x, &y);
    // Halves are taken before subtracting, and the odd sizes tell the difference: on a display
    // 1920 wide at x 0, 960 - 50 = 910, where (1920 - 101) / 2 would be 909.
    EXPECT_EQ(x, b.x + b.w / 2 - 101 / 2);
    EXPECT_EQ(y, b.y + b.h / 2 - 51 / 2);
}

TEST_F(WindowSdl, SwapIntervalDrivesVsyncPacing) {
    QV_NEED_WINDOW();
    // Xvfb's GLX may refuse interval changes: pacing is on only after a
    // non-zero interval that took effect.
    bool on = gfx_sdl.set_swap_interval(1);
    // A refused interval must leave pacing off, so the expected value follows the call's own
    // result rather than a fixed 1.
    EXPECT_EQ(gfx_vsync_pacing(), on ? 1 : 0);
    gfx_sdl.set_swap_interval(0);
    EXPECT_EQ(gfx_vsync_pacing(), 0);
}

TEST_F(WindowSdl, ForcedShotWritesTheBackBufferAtWindowSize) {
    QV_NEED_WINDOW();
    char tmpl[] = "/tmp/qv_wshot_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The shot is written to the current directory, so the test moves into an empty one and goes
    // back before looking at the result.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    uint32_t w = 0, h = 0;
    gfx_sdl.get_dimensions(&w, &h, nullptr, nullptr);
    ASSERT_GT(w, 0u);
    ASSERT_GT(h, 0u);
    // glClear obeys the scissor, so a rectangle left by an earlier draw could keep part of the
    // buffer unpainted.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    qv_shot_force = 1;
    gfx_sdl.swap_buffers_begin();
    EXPECT_EQ(qv_shot_force, 0); // one shot only
    ASSERT_EQ(chdir(cwd), 0);

    std::string shot;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (strncmp(e->d_name, "shot_", 5) == 0) shot = dir + "/" + e->d_name;
        }
        closedir(d);
    }
    ASSERT_FALSE(shot.empty()) << "no shot_%05d.bmp written";
    EXPECT_EQ(shot.size(), dir.size() + 1 + strlen("shot_00000.bmp"));
    FILE *f = fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> b;
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back((unsigned char)c);
    fclose(f);
    // BMP rows are padded to 4 bytes: 160 pixels are 480 bytes and need none, so a 160x120 file is
    // 54 + 480 * 120 = 57654 bytes.
    uint32_t stride = (w * 3 + 3) & ~3u;
    ASSERT_EQ(b.size(), 54u + stride * h);
    // Only the low 16 bits of the width and height fields are read, which is enough for sides
    // below 65536.
    EXPECT_EQ((uint32_t)(b[18] | (b[19] << 8)), w);
    EXPECT_EQ((uint32_t)(b[22] | (b[23] << 8)), h);
    // Red alone is set in the clear colour, so a swap of the red and blue bytes would show here.
    EXPECT_EQ(b[54], 0x00); // B
    EXPECT_EQ(b[55], 0x00); // G
    EXPECT_EQ(b[56], 0xFF); // R
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}
