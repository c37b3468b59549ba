#include "settings/profiles_fixture.h"

#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "input/input_internal.h"
#include "port_paths.h"
#include "test_root.h"

#include <filesystem>

uint64_t ProfilesTest::sNowUs;

void ProfilesTest::SetUp() {
    SettingsTest::SetUp();
    portRootTestSet((dir_ + "/").c_str());
    portProfileTestReset();
    // A seat's pad options are what profiles load and save: none left over
    // from another test.
    portJoyPortTestReset();
    // A seat without its own look, look-ahead or auto-aim value follows the
    // game's options: those start at their defaults.
    portPlayerOptsResetForTest();
    sNowUs = 1000000;
    portProfileTestSetClock(fakeNow);
    for (s32 &c : player_char) c = -1;
    gamemode = GAMEMODE_MULTI;
}

void ProfilesTest::TearDown() {
    portProfileTestReset();
    portJoyPortTestReset();
    portPlayerOptsResetForTest();
    portProfileTestSetClock(nullptr);
    for (s32 &c : player_char) c = 0;
    gamemode = GAMEMODE_SOLO;
    testRootReset();
    SettingsTest::TearDown();
}

void ProfilesTest::put(const std::string &rel, const std::string &text) const {
    std::filesystem::path p = dir_ + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    writeFile(p.string(), text);
}

std::vector<std::string> ProfilesTest::allFiles() const {
    std::vector<std::string> out;
    for (auto &e : std::filesystem::recursive_directory_iterator(dir_))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), dir_).string());
    std::sort(out.begin(), out.end());
    return out;
}

int textCount(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
