// A settings fixture: a temporary program folder for qvmp.ini and the device
// file, every settings value back at its start-up default, a counted message
// box, a fake window manager and helpers to read and write the file.
#pragma once

#include <gtest/gtest.h>

#include "port_input_settings.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "gfx/gfx_pc.h"
#include "game/core/frametiming.h"
#include "port_hwpace.h"

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

// Sets or clears one environment variable for a test and puts it back.
class SettingsEnv {
public:
    SettingsEnv(const char *name, const char *value);
    ~SettingsEnv();
    SettingsEnv(const SettingsEnv &) = delete;
    SettingsEnv &operator=(const SettingsEnv &) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};

// A window manager that records what the settings ask of it.
struct FakeWindow {
    std::vector<std::pair<int, int>> modes;
    int desktopW = 1920, desktopH = 1080;
    bool desktopOk = true;
    uint32_t windowW = 640, windowH = 480;
    bool fullscreen = false;
    int flagMode = 0;  // 1 exclusive
    bool maximized = false;
    int targetFps = -100;
    int swapInterval = -100;
    std::vector<std::string> calls;
};
extern FakeWindow gFakeWindow;
// Binds the fake window manager (gfx_wapi) and marks the renderer up.
void fakeWindowBind(void);

// The renderer values that applying display settings sets, kept when a test
// starts and put back when it ends: later tests draw with the renderer's own.
struct SavedRendererSettings {
    uint32_t msaaUser = gfx_msaa_user, msaaLevel = gfx_msaa_level, aaUser = gfx_p64_aa_user, aa = gfx_p64_aa;
    uint32_t anisotropy = gfx_anisotropy;
    int viBlend = gfx_vi_blend, composite = gfx_composite, triHoist = gfx_tri_hoist;
    int xluVisits = gfx_kvex_xlu_visits_max, filter2d = gfx_filter_2d, mipmaps = gfx_mipmaps;
    int filter = gfx_texture_filter_requested;
    ~SavedRendererSettings() {
        gfx_msaa_user = msaaUser;
        gfx_msaa_level = msaaLevel;
        gfx_p64_aa_user = aaUser;
        gfx_p64_aa = aa;
        gfx_anisotropy = anisotropy;
        gfx_vi_blend = viBlend;
        gfx_composite = composite;
        gfx_tri_hoist = triHoist;
        gfx_kvex_xlu_visits_max = xluVisits;
        gfx_filter_2d = filter2d;
        gfx_mipmaps = mipmaps;
        gfx_texture_filter_requested = filter;
    }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string iniPath() const { return dir_ + "/qvmp.ini"; }
    std::string kbmPath() const { return dir_ + "/kbm.qvdevice"; }
    std::string readIni() const { return readFile(iniPath()); }
    void writeIni(const std::string &text) const { writeFile(iniPath(), text); }
    static std::string readFile(const std::string &path);
    static void writeFile(const std::string &path, const std::string &text);
    static bool exists(const std::string &path);

    // Runs fn and returns what it wrote to standard output and standard error.
    template <typename F>
    std::pair<std::string, std::string> capture(F fn) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        fn();
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        return {out, err};
    }
    // videoLoadConfig with its output captured; returns standard error.
    std::string load();

    std::string dir_;
    static int sBoxes;
    static std::string sBoxTitle;
    static void countBox(const char *title, const char *text);

private:
    SavedRendererSettings renderer_;
    SettingsEnv noSave_{"QV_NOINISAVE", nullptr};
    SettingsEnv window_{"QV_WINDOW", nullptr};
    SettingsEnv noBox_{"QV_NOMSGBOX", nullptr};
    SettingsEnv frames_{"QV_FRAMES", nullptr};
};

// A display option's value (-12345, and a failure, when the key is unknown).
inline int getOpt(const char *key) {
    int v = -12345;
    EXPECT_TRUE(portVideoOptionGet(key, &v)) << key;
    return v;
}

// Writes keys = vals into a section of qvmp.ini the way the settings do.
inline int writeKeys(const char *section, std::vector<const char *> keys, std::vector<const char *> vals,
                     int create = 1) {
    return videoIniWriteKeys(section, keys.data(), vals.data(), (int)keys.size(), create);
}
