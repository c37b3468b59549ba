// Demo tests start with no demo, the pads neutral and four pads in use, and
// leave no pointer into their demo bytes behind.
#pragma once

#include <gtest/gtest.h>

#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/player/player.h"
#include "input/input_internal.h"
#include "input/pad_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "romdata.h"

#include <stdlib.h>

class RamromFixture : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QV_DEMOSTRICT");
        portInputSetOption("pads", "4");
        portJoyPortTestReset(); // no port action held over from another suite
        // A capture or assignment that an earlier test ended starts the input
        // cooldown, which blanks every pad for 120 ms of wall time: a demo test
        // run inside it loses its press. Nothing blanks the pads here.
        portKbmTestReset();
        inputPadCaptureTestReset();
        inputAssignTestReset();
        portInputPadMergeTestReset(); // the test pads neutral too
        joyTestReset();
        joyInit();
        joyCheckStatusThreadSafe();
        clear_ramrom_block_buffer_heading_ptrs();
        portRamromTableReset();
        jarnviewSetCameraMode(0);
        prev_keypresses = 0;
        g_ramromPlayBackFlag = g_ramromRecordFlag = 0;
        // The demo's stage load would zero the stage clock; these tests load none.
        g_GlobalTimer = 0;
    }
    void TearDown() override {
        stop_demo_playback();
        g_ramromPlayBackFlag = g_ramromRecordFlag = 0; // a stage end leaves the requests
        // The demo's bytes were this test's: no pointer into them survives it.
        clear_ramrom_block_buffer_heading_ptrs();
        unsetenv("QV_DEMOSTRICT");
        portRamromTableReset();
        romdataTablesReset();
        for (int i = 0; i < 4; i++) portInputTestSetPad(i, 0, 0, 0);
        joyTestReset();
    }
};
