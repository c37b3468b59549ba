#include "settings_fixture.h"

#include "game/input/ramrom.h"
#include "input/input_internal.h"
#include "test_root.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

SettingsEnv::SettingsEnv(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    // Kept apart from the text, so that a variable set to an empty string is put back as such and
    // not removed.
    had_ = old != nullptr;
    // Copied before the change, because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

SettingsEnv::~SettingsEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
}

FakeWindow gFakeWindow;

namespace {

void fwInit(const GfxWindowInitSettings *) {}
void fwClose(void) {}
// An index outside the list returns 0 and leaves w and h untouched.
int fwGetDisplayMode(int m, int *w, int *h) {
    if (m < 0 || m >= (int)gFakeWindow.modes.size()) return 0;
    *w = gFakeWindow.modes[(size_t)m].first;
    *h = gFakeWindow.modes[(size_t)m].second;
    return 1;
}
// Clearing desktopOk lets a test play a desktop whose mode cannot be read.
int fwGetCurrentDisplayMode(int *w, int *h) {
    if (!gFakeWindow.desktopOk) return 0;
    *w = gFakeWindow.desktopW;
    *h = gFakeWindow.desktopH;
    return 1;
}
int fwGetNumDisplayModes(void) { return (int)gFakeWindow.modes.size(); }
int32_t fwGetFullscreenState(void) { return gFakeWindow.fullscreen; }
void fwSetFullscreenChangedCallback(void (*)(bool)) {}
void fwSetFullscreen(bool on) {
    gFakeWindow.fullscreen = on;
    gFakeWindow.calls.push_back(std::string("fullscreen ") + (on ? "1" : "0"));
}
// Changes only the kind of fullscreen; whether the window is fullscreen stays as it was.
void fwSetFullscreenExclusive(bool on) {
    gFakeWindow.flagMode = on ? 1 : 0;
    gFakeWindow.calls.push_back(std::string("exclusive ") + (on ? "1" : "0"));
}
void fwSetFullscreenFlag(int32_t) {}
int32_t fwGetFullscreenFlagMode(void) { return gFakeWindow.flagMode; }
int32_t fwGetMaximizedState(void) { return gFakeWindow.maximized; }
void fwSetMaximize(bool on) {
    gFakeWindow.maximized = on;
    gFakeWindow.calls.push_back(std::string("maximize ") + (on ? "1" : "0"));
}
void fwGetRefreshRate(uint32_t *r) { *r = 60; }
void fwSetCursorVisibility(bool) {}
// Only logs the request: the window size reported afterwards does not change.
void fwSetClosestResolution(int32_t w, int32_t h, bool center) {
    gFakeWindow.calls.push_back("closest " + std::to_string(w) + "x" + std::to_string(h) + (center ? " centred" : ""));
}
// The size is stored, but the position goes only to the log; fwGetDimensions keeps answering 10,
// 20.
void fwSetDimensions(uint32_t w, uint32_t h, int32_t x, int32_t y) {
    gFakeWindow.windowW = w;
    gFakeWindow.windowH = h;
    gFakeWindow.calls.push_back("dimensions " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                                std::to_string(x) + "," + std::to_string(y));
}
void fwGetDimensions(uint32_t *w, uint32_t *h, int32_t *x, int32_t *y) {
    *w = gFakeWindow.windowW;
    *h = gFakeWindow.windowH;
    *x = 10;
    *y = 20;
}
// A 640x480 window on the default 1920x1080 desktop gives 640, 300.
void fwGetCenteredPositions(int32_t w, int32_t h, int32_t *x, int32_t *y) {
    *x = gFakeWindow.desktopW / 2 - w / 2;
    *y = gFakeWindow.desktopH / 2 - h / 2;
}
void fwHandleEvents(void) {}
bool fwStartFrame(void) { return true; }
void fwSwap(void) {}
double fwGetTime(void) { return 0.0; }
int32_t fwGetTargetFps(void) { return gFakeWindow.targetFps; }
void fwSetTargetFps(int fps) { gFakeWindow.targetFps = fps; }
bool fwCanDisableVsync(void) { return true; }
void *fwGetWindowHandle(void) { return nullptr; }
void fwSetWindowTitle(const char *) {}
int fwGetSwapInterval(void) { return gFakeWindow.swapInterval; }
bool fwSetSwapInterval(int i) {
    gFakeWindow.swapInterval = i;
    return true;
}

// Filled by position, so the order must follow the members of GfxWindowManagerAPI. fwSwap stands
// twice because it fills two neighbouring slots.
GfxWindowManagerAPI sFakeWapi = {
    fwInit, fwClose, fwGetDisplayMode, fwGetCurrentDisplayMode, fwGetNumDisplayModes, fwGetFullscreenState,
    fwSetFullscreenChangedCallback, fwSetFullscreen, fwSetFullscreenExclusive, fwSetFullscreenFlag,
    fwGetFullscreenFlagMode, fwGetMaximizedState, fwSetMaximize, fwGetRefreshRate, fwSetCursorVisibility,
    fwSetClosestResolution, fwSetDimensions, fwGetDimensions, fwGetCenteredPositions, fwHandleEvents, fwStartFrame,
    fwSwap, fwSwap, fwGetTime, fwGetTargetFps, fwSetTargetFps, fwCanDisableVsync, fwGetWindowHandle,
    fwSetWindowTitle, fwGetSwapInterval, fwSetSwapInterval,
};

}  // namespace

// Call it from the test body or after SettingsTest::SetUp, which sets gfx_wapi back to null.
void fakeWindowBind(void) {
    gfx_wapi = &sFakeWapi;
    videoSettingsSetInitDone(1);
}

int SettingsTest::sBoxes;
std::string SettingsTest::sBoxTitle;

void SettingsTest::countBox(const char *title, const char *) {
    sBoxes++;
    sBoxTitle = title;
}

void SettingsTest::SetUp() {
    char tmpl[] = "/tmp/qvsettings.XXXXXX";
    // mkdtemp replaces the X's in place. On failure the assertion leaves SetUp, and GoogleTest
    // skips the test body.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    settingsResetForTest();
    videoIniTestSetPath(iniPath().c_str());
    videoKbmTestSetPath(kbmPath().c_str());
    videoIniTestSetMsgBox(countBox);
    videoIniTestSetGeometry(nullptr);
    videoKbmBindsReset();
    portInputTestResetOptions();
    // An ended bind capture starts the input cooldown, which would blank the
    // next test's pads for 120 ms of wall time.
    portKbmTestReset();
    portTickSetHz(60);
    portTickSetHwPace(0);
    g_ramromPlayBackFlag = 0;
    portRamromTestSetState(0, 0);
    gfx_wapi = nullptr;
    // A fresh object also empties the mode list and the call log of the previous test.
    gFakeWindow = FakeWindow();
    gfx_texture_cache_clears = 0;
    sBoxes = 0;
    sBoxTitle.clear();
}

void SettingsTest::TearDown() {
    settingsResetForTest();
    testRootReset();
    videoKbmTestSetPath(nullptr);
    videoIniTestSetMsgBox(nullptr);
    videoIniTestSetGeometry(nullptr);
    portInputTestResetOptions();
    portTickSetHz(60);
    portTickSetHwPace(0);
    gfx_wapi = nullptr;
    g_ramromPlayBackFlag = 0;
    portRamromTestSetState(0, 0);
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// A missing file gives an empty string, so use exists to tell it from an empty one. Binary mode
// keeps line ends as written.
std::string SettingsTest::readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the old content; the stream is flushed and closed on return, so the file can be read at
// once.
void SettingsTest::writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool SettingsTest::exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string SettingsTest::load() { return capture([] { videoLoadConfig(); }).second; }
