// Setup files made in-process whose last AI list runs to the file's end:
// without AI_EndList, or inside an AI_PRINT whose text has no zero byte. The
// file is loaded from a block of exactly its size, so a walk past the end is
// caught by the address sanitizer. The lists name pads 9999 and 10050, which
// a file of one pad and no bound pads does not hold.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrsight.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"

#include "../../tools/testcart_levels.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Header words: path waypoints, waypoint groups, intro, propDefs, patrol
// paths, AI lists, pads, bound pads, pad names, bound pad names.
enum { HDR_AILISTS = 5, HDR_PADS = 6, HDR_WORDS = 10 };

// A setup of one pad, list 0x0402 (a whole list naming pads 9999 and 10050)
// and list 0x0403, whose bytes end the file.
std::vector<uint8_t> hostileSetup(const std::vector<uint8_t> &tail) {
    TcLevelWriter w;
    uint32_t hdr[HDR_WORDS];
    for (uint32_t &h : hdr) h = w.reserve32();
    const uint32_t name = w.pos();
    w.keepBytes((const uint8_t *)"p1a", 4);
    w.align(4);
    w.patch32(hdr[HDR_PADS], w.pos());
    for (int k = 0; k < 9; k++) w.f32(k == 4 ? 1.0f : 0.0f); // pos, up (0, 1, 0), look
    w.u32(name);
    w.u32(0);
    w.zeros(44);
    const uint8_t whole[] = {AI_IFJarnInRoomWithPad, 0x27, 0x0F, 1,   // pad 9999
                             AI_SfxEmitFromPad, 0, 0x27, 0x42, 0, 1, // pad 10050
                             AI_Label, 1, AI_EndList};
    const uint32_t wholeAt = w.pos();
    w.keepBytes(whole, sizeof whole);
    w.align(4);
    w.patch32(hdr[HDR_AILISTS], w.pos());
    w.u32(wholeAt);
    w.u32(0x0402);
    const uint32_t tailRow = w.pos();
    w.u32(0);
    w.u32(0x0403);
    w.zeros(8);
    w.patch32(tailRow, w.pos());
    w.keepBytes(tail.data(), tail.size());
    // In the order the game reads once a file is converted (the header and
    // the tables' links stay offsets; the list bytes are never converted).
    return w.finish().native;
}

class AiListHostile : public ::testing::Test {
protected:
    void SetUp() override {
        banks.stagePlayers(1);
        ailistResetLog();
    }
    void TearDown() override { ailistResetLog(); }
    // Loads the file from a block of exactly its size. The blocks stay for
    // the process: the loader's tables keep pointing into the last one.
    void load(const std::vector<uint8_t> &bytes) {
        static std::vector<std::unique_ptr<u8[]>> blocks;
        blocks.emplace_back(new u8[bytes.size()]);
        file = blocks.back().get();
        memcpy(file, bytes.data(), bytes.size());
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        setupLoadFromMemory(33, file, (u32)bytes.size());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    TestBanks banks;
    u8 *file = nullptr;
};

TEST_F(AiListHostile, ListsEndingWithTheFileStopThere) {
    struct Case {
        const char *what;
        std::vector<uint8_t> tail;
        s32 lastStart; // where the walk stops
        s32 printSize; // chraiitemsize there
    } cases[] = {
        {"no end command", {AI_Yield, AI_Label, 3, AI_GotoNext, 3}, 3, 2},
        {"an AI_PRINT without its zero", {AI_Yield, AI_PRINT, 'w', 'a', 'i', 't'}, 1, 5},
        {"an opcode whose arguments the file cuts", {AI_Yield, AI_CameraOrbitPad, 0, 0}, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(hostileSetup(c.tail));
        ailistResetLog();
        const u8 *list = ailistFindById(0x0403);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list + c.tail.size(), file + setupFileSize()); // the list ends the file
        testing::internal::CaptureStderr();
        std::vector<s32> starts;
        for (s32 at = 0; at >= 0 && starts.size() < 100; at = ailistNext(list, at)) starts.push_back(at);
        EXPECT_EQ(chraiGoToLabel(list, 0, 9), 0);
        EXPECT_EQ(chraiGoToLabel(list, 0, 3), c.tail[1] == AI_Label ? 1 : 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(starts.back(), c.lastStart);
        EXPECT_EQ(chraiitemsize(list, c.lastStart), c.printSize);
        // One line for the list, however often it is walked.
        EXPECT_EQ(log, "qv: ailist: list 1027 (0x0403) reaches the end of the setup file at offset " +
                           std::to_string(c.tail[1] == AI_Label ? (int)c.tail.size() : c.lastStart) +
                           " without AI_EndList - ended there\n");
    }
}

TEST_F(AiListHostile, PadsTheTablesDoNotHold) {
    load(hostileSetup({AI_EndList}));
    ASSERT_EQ(setupPadCount(), 1);
    ASSERT_EQ(setupBoundPadCount(), 0);
    const u8 *list = ailistFindById(0x0402);
    ASSERT_NE(list, nullptr);
    ChrRecord chr{};
    chr.padpreset1 = (s16)aiArgU16(&list[7]); // 10050 as the pad preset
    for (s32 pad : {(s32)aiArgU16(&list[1]), (s32)aiArgU16(&list[7]), 9000}) {
        SCOPED_TRACE(pad);
        EXPECT_EQ(chrFindPad(&chr, pad), nullptr);
        EXPECT_EQ(chrGetDistanceToPad(&chr, pad), 0.0f);
        EXPECT_FALSE(check_if_room_for_preset_loaded(&chr, pad));
    }
    EXPECT_EQ(chrFindPad(&chr, 0), padFind(0));
    EXPECT_NE(padFind(0), nullptr);
}

} // namespace
