// A program folder for the player-data stores: the settings fixture with the
// program folder pointed at its temporary folder, every store back at its
// start-of-run state, a fake autosave clock and no devices in the seats.
#pragma once

#include "settings/settings_fixture.h"

#include "port_profiles.h"

#include <string>

class ProfilesTest : public SettingsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string data(const std::string &rel) const { return dir_ + "/Data/" + rel; }
    std::string profilePath(const std::string &name) const { return data("Profiles/" + name + ".qvprofile"); }
    // Writes a file below the program folder, making its folders.
    void put(const std::string &rel, const std::string &text) const;
    // Every regular file below the program folder, relative to it.
    std::vector<std::string> allFiles() const;

    static uint64_t sNowUs;
    static uint64_t fakeNow(void) { return sNowUs; }
};

int textCount(const std::string &text, const std::string &what);
