// The title stage's front end for the folder menus' and the cast roll's
// tests: a fresh save image in a private folder (validated as the legal
// screen leaves it), the stage's banks and one full-screen player, the
// driver's boot state with no request pending; all put back at the end.
#pragma once

#include "../level/level_fixture.h"
#include "game/files/savefile.h"
#include "game/input/ramrom.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "port_eeprom.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "test_root.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

class FrontEndTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        char tmpl[] = "/tmp/qvfrontend.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        settingsResetForTest();
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
        eepromTestSetRoot(dir_.c_str());
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        quiet([] { fileValidateSaves(); });
        prepareStage(0);
        initGameData();
        init_menus_or_reset();
        menu_update = maybe_prev_menu = -1;
    }
    void TearDown() override {
        // The attract sequence ends in a demo (the cast roll's end picks
        // one): it ends with the test, or the next one would run with a
        // demo's pacing (no smoothed ticks) and inputs.
        stop_demo_playback();
        g_ramromPlayBackFlag = g_ramromRecordFlag = 0;
        clear_ramrom_block_buffer_heading_ptrs();
        portMenuDriverResetForTest();
        settingsResetForTest();
        testRootReset();
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        std::filesystem::remove_all(dir_);
        LevelTest::TearDown();
    }
    // Runs fn with its standard error kept from the test's output; returns it.
    template <typename F>
    static std::string quiet(F fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }

    std::string dir_;
};
