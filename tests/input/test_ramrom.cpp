// Demo playback and recording: the test cartridge's demos, hostile data and a
// recorder round trip, through the pad layer's playback ring.
#include "input/ramrom_fixture.h"
#include "game/input/ramrom.h"
#include "game/menu/menu.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/chr/chr.h"
#include "game/prop/effects.h"
#include "input/input_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "random.h"
#include "romdata.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// A two-pad demo header with seed byte 0x42 and the given file size.
Bytes demoHeader(uint32_t pads, uint32_t filesize) {
    Bytes d(RAMROM_HEADER_BYTES, 0);
    put32(&d[4], 0x42);
    put32(&d[16], 33);
    put32(&d[24], pads);
    put32(&d[124], 6000);
    put32(&d[128], filesize);
    return d;
}

// A block of count samples of pads pads, every sample byte v, with its check.
void addBlock(Bytes &d, uint8_t fields, uint8_t count, uint32_t pads, uint8_t v) {
    uint32_t sum = fields + count + 0x42u + count * pads * 4u * v;
    d.insert(d.end(), {fields, count, 0x42, (uint8_t)sum});
    d.insert(d.end(), (size_t)count * pads * 4, v);
}

class Ramrom : public RamromFixture {
protected:
    // Loads the stage the demo asked for and plays up to ticks ticks or the
    // fade; returns standard output.
    static std::string play(int ticks, void (*eachTick)(int tick) = nullptr) {
        testing::internal::CaptureStdout();
        test_if_recording_demos_this_stage_load(33, 0);
        // The generator steps as in the stage loop: one draw when the stage's
        // player records are made, then the players' order every tick.
        randomGetNext();
        for (int t = 1; t <= ticks && get_is_ramrom_flag(); t++) {
            iterate_ramrom_entries_handle_camera_out();
            if (eachTick) eachTick(t);
            joyConsumeSamplesWrapper();
            if (jarnviewGetCameraMode() == CAMERAMODE_FADE_TO_TITLE) break;
            shuffle_player_ids();
        }
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    static bool loadCartridge(Bytes &image) {
        FILE *f = fopen(QV_TESTCART_PATH, "rb");
        if (!f) return false;
        image.assign(ROM_MIN_SIZE, 0);
        size_t got = fread(image.data(), 1, image.size(), f);
        fclose(f);
        if (got != image.size()) return false;
        testing::internal::CaptureStderr();
        romdataApplyTablesTo(image.data(), (uint32_t)image.size());
        testing::internal::GetCapturedStderr();
        return true;
    }
};

// A header's settings are installed as they stand: each is range-checked
// like the pad count, and a damaged one refuses the demo.
TEST_F(Ramrom, HeadersWithValuesOutOfRangeAreRefused) {
    struct Case {
        uint32_t at, value;
        const char *line;
    } cases[] = {
        {16, 0xFFFFFFFFu, "qv: demo refused: stage -1 (0 to 99)\n"},
        {140, 5, "qv: demo refused: 5 players (at most 4)\n"},
        {156, 17, "qv: demo refused: weapon set 17 (0 to 16)\n"},
        {124, 0x80000000u, "qv: demo refused: time -2147483648 ticks (0 to 5184000)\n"},
        {160 + 4, 0x10000u, "qv: demo refused: player 2's character 65536 (below "},
        {176 + 12, 11, "qv: demo refused: player 4's handicap 11 (0 to 10)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> demo(RAMROM_EMPTY_DEMO_BYTES, 0);
        for (int i = 0; i < 4; i++) demo[c.at + i] = (uint8_t)(c.value >> (24 - 8 * i));
        testing::internal::CaptureStdout();
        const s32 started = replay_recorded_ramrom_at_address(demo.data(), (u32)demo.size());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, 0);
        EXPECT_TRUE(has(out, c.line)) << out;
        EXPECT_FALSE(has(out, "demo start")) << out;
    }
}

TEST_F(Ramrom, CartridgeDemosEndAsTheirDataSays) {
    Bytes image;
    if (!loadCartridge(image)) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    // Row 2's second block holds the inverse of the seed byte that tick 2
    // meets: the low byte after one draw at the load and three in tick 1.
    u64 state = 0x1234567800000042ull;
    for (int i = 0; i < 4; i++) randomGetNextFrom(&state);
    const unsigned live = (unsigned)(state & 0xFF), recorded = live ^ 0xFFu;
    char text[160];
    snprintf(text, sizeof text, "qv: demo note: RANDSEED desync at tick 2 (%x/%x) - tolerant mode, playback continues\n",
             recorded, live);
    const std::string tolerant = text;
    snprintf(text, sizeof text,
             "qv: demo exit: RANDSEED desync (recorded/live) at tick 2, gametime 0 vsyncs (~0s), detail %x/%x\n",
             recorded, live);
    const std::string strict = text;
    struct Case {
        int index;
        bool strict;
        const char *want;
        const char *absent;
    } cases[] = {
        {0, false, "qv: demo exit: clean end (terminator block) at tick 6,", "RANDSEED"},
        {99, false, "qv: demo exit: clean end (terminator block) at tick 6,", "refused"},
        {1, false, "qv: demo exit: CHECKSUM mismatch (stored/computed) at tick 3,", "clean end"},
        {2, false, tolerant.c_str(), "RANDSEED desync (recorded/live)"},
        {2, true, strict.c_str(), "tolerant"},
        {3, false, "qv: demo refused: 7 pads per sample (at most 4)\n", "demo start"},
        {5, false, "qv: demo exit: clean end (terminator block) at tick 1,", "CHECKSUM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        clear_ramrom_block_buffer_heading_ptrs();
        jarnviewSetCameraMode(0);
        if (c.strict) setenv("QV_DEMOSTRICT", "1", 1);
        testing::internal::CaptureStdout();
        portPlayRamromDemo(c.index);
        std::string out = testing::internal::GetCapturedStdout();
        out += play(30);
        stop_demo_playback();
        unsetenv("QV_DEMOSTRICT");
        EXPECT_TRUE(has(out, c.want)) << out;
        EXPECT_FALSE(has(out, c.absent)) << out;
        if (c.index != 3) {
            EXPECT_TRUE(has(out, "qv: demo start: stage=33 diff=0 pads=2 totaltime=600 vsyncs (~10s)\n")) << out;
            EXPECT_EQ(jarnviewGetCameraMode(), CAMERAMODE_FADE_TO_TITLE);
        }
        EXPECT_EQ(get_is_ramrom_flag(), 0);
        EXPECT_EQ(joyGetContDataIndex(), 0);
    }
}

// Row 0: a tick of four fields without samples, then three samples of two pads.
TEST_F(Ramrom, SamplesEnterThePlaybackRingAndTheFieldsPaceTheTicks) {
    Bytes image;
    if (!loadCartridge(image)) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    testing::internal::CaptureStdout();
    portPlayRamromDemo(0);
    test_if_recording_demos_this_stage_load(33, 0);
    EXPECT_EQ(g_randomSeed & 0xFF, 0x42u);
    EXPECT_EQ(portRamromPendingSpeedframes(), 4);
    iterate_ramrom_entries_handle_camera_out();
    joyConsumeSamplesWrapper();
    EXPECT_EQ(joyGetButtonsPressedThisFrame(0, 0xFFFF), 0);
    EXPECT_EQ(g_ContData[1].curlast, 0);
    EXPECT_EQ(portRamromPendingSpeedframes(), 2);

    iterate_ramrom_entries_handle_camera_out();
    joyConsumeSamplesWrapper();
    EXPECT_EQ(g_ContData[1].curlast, 3) << "three samples";
    EXPECT_EQ(joyGetStickX(0), 12);
    EXPECT_EQ(joyGetStickY(1), -21);
    EXPECT_EQ(joyGetStickX(2), 0) << "slots past the recorded pads read neutral";
    EXPECT_EQ(joyGetButtons(3, 0xFFFF), 0);

    iterate_ramrom_entries_handle_camera_out();
    joyConsumeSamplesWrapper();
    iterate_ramrom_entries_handle_camera_out();
    joyConsumeSamplesWrapper();
    EXPECT_EQ(joyGetButtonsPressedThisFrame(0, 0xFFFF), 0x0010) << "a recorded press";
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has(out, "demo exit")) << out;
    EXPECT_EQ(prev_keypresses, 0);
}

// With QV_HWCAL every demo tick prints the last frame's load counters.
TEST_F(Ramrom, HwcalLineEveryTick) {
    Bytes image;
    if (!loadCartridge(image)) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    setenv("QV_HWCAL", "1", 1);
    testing::internal::CaptureStdout();
    portPlayRamromDemo(0);
    testing::internal::GetCapturedStdout();
    std::string out = play(2);
    unsetenv("QV_HWCAL");
    EXPECT_TRUE(has(out, "qv: hwcal: t=1 fields=")) << out;
    EXPECT_TRUE(has(out, "qv: hwcal: t=2 fields=")) << out;
    // The live characters and flying particles, whatever earlier tests left.
    const std::string counts =
        " chrs=" + std::to_string(chrGetNumActive()) + " parts=" + std::to_string(explosionGetParticleCount()) + " frame=";
    EXPECT_TRUE(has(out, counts.c_str())) << out;
}

TEST_F(Ramrom, ARealPressEndsTheDemoAsAKeyPress) {
    Bytes image;
    if (!loadCartridge(image)) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    testing::internal::CaptureStdout();
    portPlayRamromDemo(0);
    testing::internal::GetCapturedStdout();
    // The live ring is read before this tick's consume: the press of tick 2 ends tick 3.
    std::string out = play(30, [](int tick) {
        portInputTestSetPad(0, tick == 2 ? A_BUTTON : 0, 0, 0);
        joyPoll();
    });
    EXPECT_TRUE(has(out, "qv: demo exit: real input press (button mask) at tick 3, gametime 0 vsyncs (~0s), detail 8000/0\n"))
        << out;
    EXPECT_EQ(prev_keypresses, 1);
    stop_demo_playback();
    EXPECT_EQ(joyGetContDataIndex(), 0);
}

// Demos that would read past their data or overrun the ring end with a line
// of their own.
TEST_F(Ramrom, BadDataEndsTheDemoWithoutReadingPastIt) {
    struct Case {
        const char *what;
        Bytes data;
        const char *want;
    };
    Bytes big = demoHeader(2, 0);
    addBlock(big, 1, 20, 2, 1);
    big.insert(big.end(), 4, 0);
    Bytes cut = demoHeader(2, 0);
    addBlock(cut, 1, 3, 2, 1);
    cut.resize(cut.size() - 5);
    Bytes endless = demoHeader(4, 0);
    addBlock(endless, 1, 2, 4, 3);
    addBlock(endless, 2, 0, 4, 0);
    // The file size stops the reads before a block that the data holds.
    Bytes sized = demoHeader(1, 0);
    addBlock(sized, 1, 1, 1, 5);
    put32(&sized[128], (uint32_t)sized.size());
    addBlock(sized, 1, 1, 1, 5);
    sized.insert(sized.end(), 4, 0);
    Case cases[] = {
        {"20 samples", big, "qv: demo exit: oversized block (samples/limit) at tick 1, gametime 0 vsyncs (~0s), detail 14/13\n"},
        {"cut block", cut, "qv: demo exit: truncated block (needed/left) at tick 1, gametime 0 vsyncs (~0s), detail 1c/17\n"},
        {"no terminator", endless, "qv: demo exit: truncated block (needed/left) at tick 3, gametime 0 vsyncs (~0s), detail 4/0\n"},
        {"file size", sized, "qv: demo exit: truncated block (needed/left) at tick 2, gametime 0 vsyncs (~0s), detail 4/0\n"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_ramrom_block_buffer_heading_ptrs();
        jarnviewSetCameraMode(0);
        // An exact-size heap copy, so that a read past it is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[c.data.size()]);
        memcpy(copy.get(), c.data.data(), c.data.size());
        testing::internal::CaptureStdout();
        ASSERT_EQ(replay_recorded_ramrom_at_address(copy.get(), (u32)c.data.size()), 1);
        testing::internal::GetCapturedStdout();
        std::string out = play(10);
        EXPECT_TRUE(has(out, c.want)) << out;
        EXPECT_FALSE(has(out, "CHECKSUM")) << out;
        // Ticks after the exit fade on without another line.
        testing::internal::CaptureStdout();
        iterate_ramrom_entries_handle_camera_out();
        joyConsumeSamplesWrapper();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        stop_demo_playback();
    }
}

TEST_F(Ramrom, StageEndRestoresThePlayersSettings) {
    Bytes d = demoHeader(1, 0);
    put32(&d[140], 3); // players
    put32(&d[144], 4); // scenario
    d.insert(d.end(), 4, 0);
    selected_num_players = 1;
    scenario = 0;
    g_randomSeed = 0x1111;
    testing::internal::CaptureStdout();
    replay_recorded_ramrom_at_address(d.data(), (u32)d.size());
    test_if_recording_demos_this_stage_load(33, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(selected_num_players, 3);
    EXPECT_EQ(scenario, 4);
    EXPECT_EQ(get_is_ramrom_flag(), 1);
    EXPECT_EQ(joyGetContDataIndex(), 1);
    stop_demo_playback();
    EXPECT_EQ(selected_num_players, 1);
    EXPECT_EQ(scenario, 0);
    EXPECT_EQ(g_randomSeed, 0x1111u);
    EXPECT_EQ(get_is_ramrom_flag(), 0);
    EXPECT_EQ(joyGetContDataIndex(), 0);
}

// The demo ends 60 ticks before its recorded length, on the frame that
// reaches that count.
TEST_F(Ramrom, TheTimeLimitEndsTheDemo) {
    Bytes d = demoHeader(1, 0);
    put32(&d[124], 100); // the limit: 40 ticks
    addBlock(d, 1, 1, 1, 0);
    d.insert(d.end(), 4, 0);
    struct Case {
        s32 timer, frame;
        bool ends;
    } cases[] = {{41, 2, true}, {40, 1, true}, {39, 2, false}, {42, 2, false}};
    for (const Case &c : cases) {
        clear_ramrom_block_buffer_heading_ptrs();
        jarnviewSetCameraMode(0);
        testing::internal::CaptureStdout();
        replay_recorded_ramrom_at_address(d.data(), (u32)d.size());
        test_if_recording_demos_this_stage_load(33, 0);
        g_GlobalTimer = c.timer;
        g_ClockTimer = c.frame;
        iterate_ramrom_entries_handle_camera_out();
        std::string out = testing::internal::GetCapturedStdout();
        char want[160];
        snprintf(want, sizeof want,
                 "qv: demo exit: totaltime end (timer/limit) at tick 1, gametime %d vsyncs (~0s), detail %x/28\n", c.timer,
                 c.timer);
        EXPECT_EQ(has(out, want), c.ends) << c.timer << out;
        stop_demo_playback();
    }
    g_GlobalTimer = 0;
    g_ClockTimer = 0;
}

TEST_F(Ramrom, AnEmptyTableRowPlaysTheCompiledInEmptyDemo) {
    testing::internal::CaptureStdout();
    portPlayRamromDemo(4);
    std::string out = testing::internal::GetCapturedStdout();
    out += play(5);
    EXPECT_TRUE(has(out, "qv: demo start: stage=0 diff=0 pads=0 totaltime=0 vsyncs (~0s)\n")) << out;
    EXPECT_TRUE(has(out, "qv: demo exit: clean end (terminator block) at tick 1,")) << out;
}

// A recording played back gives the same samples, tick by tick.
TEST_F(Ramrom, ARecordingPlaysBackAsRecorded) {
    setRamRomRecordSlot(2);
    test_if_recording_demos_this_stage_load(33, 1);
    EXPECT_EQ(get_recording_ramrom_flag(), 1);
    EXPECT_EQ(check_ramrom_flags(), 2);
    const u16 presses[] = {0, A_BUTTON, A_BUTTON | Z_TRIG, 0, B_BUTTON};
    for (u16 b : presses) {
        portInputTestSetPad(0, b, (s8)(b >> 8), -3);
        joyPoll();
        joyPoll();
        joyConsumeSamplesWrapper();
    }
    joyConsumeSamplesWrapper(); // a tick without polls
    // Stopped before the stage's clock passed this frame's ticks: the header
    // gets no time rather than a negative one, so the playback takes it.
    const s32 clockWas = g_ClockTimer;
    g_ClockTimer = 3;
    stop_demo_playback();
    g_ClockTimer = clockWas;
    EXPECT_EQ(get_recording_ramrom_flag(), 0);
    u32 size = 0;
    const u8 *rec = portRamromRecording(&size);
    ASSERT_NE(rec, nullptr);
    Bytes copy(rec, rec + size);

    joyTestReset();
    joyInit();
    joyCheckStatusThreadSafe();
    portInputTestSetPad(0, 0, 0, 0);
    testing::internal::CaptureStdout();
    const s32 accepted = replay_recorded_ramrom_at_address(copy.data(), (u32)copy.size());
    if (!accepted) FAIL() << testing::internal::GetCapturedStdout();
    test_if_recording_demos_this_stage_load(33, 1);
    std::vector<u16> seen;
    for (int t = 0; t < 10 && jarnviewGetCameraMode() != CAMERAMODE_FADE_TO_TITLE; t++) {
        iterate_ramrom_entries_handle_camera_out();
        joyConsumeSamplesWrapper();
        seen.push_back(joyGetButtonsPressedThisFrame(0, 0xFFFF));
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, "qv: demo start: stage=33 diff=1 pads=")) << out;
    EXPECT_TRUE(has(out, "qv: demo exit: clean end (terminator block) at tick 7,")) << out;
    EXPECT_FALSE(has(out, "CHECKSUM")) << out;
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[1], A_BUTTON);
    EXPECT_EQ(seen[2], Z_TRIG);
    EXPECT_EQ(seen[4], B_BUTTON);
}

} // namespace

namespace {

// A request is consumed by the next stage load even when its data is gone.
TEST_F(Ramrom, ARequestWithoutDataIsConsumedByTheStageLoad) {
    g_ramromPlayBackFlag = 1;
    clear_ramrom_block_buffer_heading_ptrs();
    test_if_recording_demos_this_stage_load(33, 0);
    EXPECT_EQ(g_ramromPlayBackFlag, 0);
    EXPECT_EQ(get_is_ramrom_flag(), 0);
    EXPECT_EQ(interface_menu0B_runstage(), 0);
}

} // namespace
