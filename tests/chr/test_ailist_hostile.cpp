// Setup files made in-process whose last AI list runs to the file's end:
// without AI_EndList, or inside an AI_PRINT whose text has no zero byte. The
// file is loaded from a block of exactly its size, so a walk past the end is
// caught by the address sanitizer. The lists name pads 9999 and 10050, which
// a file of one pad and no bound pads does not hold.
#include <gtest/gtest.h>

#include "chr/ai_setup_fixture.h"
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

class AiListHostile : public ::testing::Test {
protected:
    void SetUp() override {
        banks.stagePlayers(1);
        ailistResetLog();
    }
    void TearDown() override {
        aiSetupForget();
        ailistResetLog();
    }
    void load(const std::vector<uint8_t> &bytes) { file = aiSetupLoad(bytes); }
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
        load(aiSetupWithTail(c.tail));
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
    load(aiSetupWithTail({AI_EndList}));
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
