// The built-in AI lists: each list's bytes against the assembler's rendering
// of its command listing, walks that end exactly at each list's length,
// every jump's label, and the table around them.
#include "chr/ai_asm.h"

#include "game/chr/ailist.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Holds the built-in AI lists to a written listing of their commands. An assembler turns each
// listing into bytes and command offsets, and the tests compare these with g_GlobalAILists and
// with what the walking, label and look-up functions return. Further tests check that the lists
// lie in read-only memory and that the assembler itself rejects bad listings, since the byte
// comparison is only worth as much as its output. The id links everything: it serves as the index
// into the table of lists and the table of their lengths.
struct BuiltinList {
    // Also the list's index in g_GlobalAILists and g_GlobalAIListBytes, so the rows must stay in
    // id order without gaps.
    int id;
    // The length with AI_EndList included. List 1 has a label (2), a yield (1), a jump (2) and the
    // end (1), which makes 6.
    uint32_t bytes;
    // Commas part the commands and spaces their arguments. A text stands in quotes, and a jump's
    // label comes last, after the arrow.
    const char *listing;
};

// Every built-in list as its commands, in order; "-> L" is the label a jump
// or test goes to.
const BuiltinList kBuiltinLists[AI_GLOBAL_LIST_COUNT] = {
    {0, 12,
     "AI_TRYFireOrAimAtTarget 0x21 0 -> 1, AI_Label 1, AI_Yield, AI_GotoFirst -> 1, AI_EndList"},
    {1, 6,
     "AI_Label 17, AI_Yield, AI_GotoFirst -> 17, AI_EndList"},
    {2, 88,
     "AI_Label 1, AI_Yield, AI_IFChrDyingOrDead 253 -> 17, AI_IFImOnPatrolOrStopped -> 6, "
     "AI_GotoFirst -> 1, AI_Label 6, AI_IFISeeJarn -> 7, AI_IFIWasShotRecently -> 13, "
     "AI_IFIHeardJarnRecently -> 14, AI_IFJarnMissedMe -> 16, AI_IFISeeSomeoneShot -> 13, "
     "AI_IFISeeSomeoneDie -> 13, AI_IFPlayingAnimation -> 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 1 -> 3, AI_SetReturnAiList 2, AI_SetChrAiList 253 3, AI_Label 3, "
     "AI_GotoFirst -> 1, AI_Label 16, AI_SetNewRandom, AI_IFRandomGreaterThan 127 -> 7, "
     "AI_SetReturnAiList 2, AI_SetChrAiList 253 10, AI_Label 7, AI_SetReturnAiList 2, "
     "AI_SetChrAiList 253 6, AI_Label 13, AI_SetReturnAiList 2, AI_SetChrAiList 253 8, "
     "AI_Label 14, AI_SetReturnAiList 2, AI_SetChrAiList 253 11, AI_Label 17, "
     "AI_SetChrAiList 253 1, AI_EndList"},
    {3, 96,
     "AI_SetNewRandom, AI_IFRandomGreaterThan 50 -> 3, AI_PlayAnimation 154 0 193 24 16, "
     "AI_GotoNext -> 2, AI_Label 3, AI_IFRandomGreaterThan 100 -> 3, "
     "AI_PlayAnimation 155 0 294 24 16, AI_GotoNext -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 150 -> 3, AI_PlayAnimation 156 0 183 24 16, AI_GotoNext -> 2, "
     "AI_Label 3, AI_IFRandomGreaterThan 200 -> 3, AI_PlayAnimation 157 0 123 24 16, "
     "AI_GotoNext -> 2, AI_Label 3, AI_IFRandomGreaterThan 250 -> 3, "
     "AI_PlayAnimation 158 0 56 24 16, AI_GotoNext -> 2, AI_Label 3, "
     "AI_PlayAnimation 159 0 137 24 16, AI_GotoNext -> 2, AI_Label 2, AI_Return, AI_EndList"},
    {4, 64,
     "AI_SetNewRandom, AI_IFRandomGreaterThan 60 -> 3, AI_PlayAnimation 172 0 69 0 16, "
     "AI_GotoNext -> 2, AI_Label 3, AI_IFRandomGreaterThan 120 -> 3, "
     "AI_PlayAnimation 173 0 74 0 16, AI_GotoNext -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 180 -> 3, AI_PlayAnimation 174 0 79 0 16, AI_GotoNext -> 2, "
     "AI_Label 3, AI_PlayAnimation 175 0 89 0 16, AI_GotoNext -> 2, AI_Label 2, AI_Return, "
     "AI_EndList"},
    {5, 53,
     "AI_Label 1, AI_Yield, AI_IFImOnPatrolOrStopped -> 6, AI_GotoFirst -> 1, AI_Label 6, "
     "AI_IFISeeJarn -> 7, AI_IFIWasShotRecently -> 13, AI_IFJarnMissedMe -> 16, "
     "AI_IFISeeSomeoneShot -> 13, AI_IFISeeSomeoneDie -> 13, AI_GotoFirst -> 1, AI_Label 16, "
     "AI_SetNewRandom, AI_IFRandomGreaterThan 127 -> 7, AI_SetReturnAiList 2, "
     "AI_SetChrAiList 253 10, AI_Label 7, AI_SetReturnAiList 2, AI_SetChrAiList 253 6, "
     "AI_Label 13, AI_SetReturnAiList 2, AI_SetChrAiList 253 8, AI_EndList"},
    {6, 88,
     "AI_IFMyFlags2Has 1 -> 3, AI_SetNewRandom, AI_IFRandomGreaterThan 32 -> 3, "
     "AI_PointAtJarn, AI_SetMyFlags2 1, AI_Return, AI_Label 3, AI_SetMyFlags2 1, "
     "AI_TRYThrowingGrenade -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 10 -> 3, AI_TRYFiringRoll -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 10 -> 3, AI_TRYSideHopping -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 25 -> 3, AI_TRYSidestepping -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 50 -> 3, AI_TRYSideRunning -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 64 -> 3, AI_TRYFiringWalk -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 127 -> 3, AI_TRYFiringRun -> 2, AI_Label 3, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 127 -> 11, AI_TRYFireOrAimAtTarget 0x1 0 -> 2, AI_Label 11, "
     "AI_TRYFireOrAimAtTargetKneel 0x1 0 -> 2, AI_Label 2, AI_Return, AI_EndList"},
    {7, 45,
     "AI_Label 1, AI_Yield, AI_IFISeeJarn -> 7, AI_IFIWasShotRecently -> 13, "
     "AI_IFIHeardJarnRecently -> 13, AI_IFJarnMissedMe -> 13, AI_IFISeeSomeoneShot -> 13, "
     "AI_IFISeeSomeoneDie -> 13, AI_GotoFirst -> 1, AI_Label 7, AI_SetReturnAiList 2, "
     "AI_SetChrAiList 253 6, AI_Label 13, AI_SetReturnAiList 2, AI_SetChrAiList 253 8, "
     "AI_Label 14, AI_SetReturnAiList 2, AI_SetChrAiList 253 11, AI_EndList"},
    {8, 24,
     "AI_SetMyFlags2 1, AI_TRYRunToJarn -> 1, AI_Return, AI_Label 1, AI_Yield, "
     "AI_IFImOnPatrolOrStopped -> 6, AI_IFISeeJarn -> 7, AI_GotoFirst -> 1, AI_Label 7, "
     "AI_SetChrAiList 253 6, AI_Label 6, AI_Return, AI_EndList"},
    {9, 79,
     "AI_Label 1, AI_Yield, AI_IFImOnPatrolOrStopped -> 6, AI_GotoFirst -> 1, AI_Label 6, "
     "AI_IFISeeJarn -> 15, AI_IFMyNumCloseArghsGreaterThan 0 -> 16, "
     "AI_IFIHeardJarnRecently -> 16, AI_IFISeeSomeoneShot -> 16, AI_IFISeeSomeoneDie -> 16, "
     "AI_GotoFirst -> 1, AI_Label 16, AI_IFMyNumArghsGreaterThan 0 -> 15, AI_LookSurprised, "
     "AI_Label 4, AI_Yield, AI_IFImOnPatrolOrStopped -> 15, AI_GotoFirst -> 4, AI_Label 15, "
     "AI_RunToPad 9000, AI_Label 3, AI_Yield, AI_IFImOnPatrolOrStopped -> 2, "
     "AI_GotoFirst -> 3, AI_Label 2, "
     "AI_IFChrDistanceToPadGreaterThanDecimeter 253 10 9000 -> 2, "
     "AI_TRYTriggeringAlarmAtPad 9000 -> 5, AI_GotoNext -> 2, AI_Label 5, AI_Yield, "
     "AI_IFImOnPatrolOrStopped -> 2, AI_GotoFirst -> 5, AI_Label 2, AI_SetReturnAiList 2, "
     "AI_SetChrAiList 253 8, AI_EndList"},
    {10, 15,
     "AI_LookSurprised, AI_Label 1, AI_Yield, AI_IFImOnPatrolOrStopped -> 2, "
     "AI_GotoFirst -> 1, AI_Label 2, AI_SetChrAiList 253 8, AI_EndList"},
    {11, 35,
     "AI_SetMyFlags2 1, AI_IFIveNotBeenSeen -> 14, AI_SetChrAiList 253 8, AI_Label 14, "
     "AI_IFChrDoesNotExist 249 -> 14, AI_SetChrAiList 253 2, AI_Label 14, "
     "AI_TRYCloningChr 253 12 -> 3, AI_SetChrAiList 253 8, AI_Label 3, AI_SetChrAiList 253 2, "
     "AI_EndList"},
    {12, 8,
     "AI_SetReturnAiList 2, AI_SetChrAiList 253 8, AI_EndList"},
    {13, 238,
     "AI_Label 40, AI_TRYRunToJarn -> 27, AI_PRINT \"no go!\\n\", AI_Label 27, AI_Yield, "
     "AI_IFICouldSeeJarn -> 6, AI_IFImOnPatrolOrStopped -> 2, AI_GotoFirst -> 27, AI_Label 1, "
     "AI_Yield, AI_IFMyNumArghsLessThan 6 -> 45, AI_IFMychrflagsHas 0x10 -> 47, AI_Label 45, "
     "AI_IFImOnPatrolOrStopped -> 6, AI_IFMyDistanceToJarnGreaterThanDecimeter 200 -> 3, "
     "AI_GotoFirst -> 1, AI_Label 3, AI_GotoFirst -> 40, AI_Label 6, AI_IFICouldSeeJarn -> 3, "
     "AI_GotoNext -> 2, AI_Label 36, AI_Yield, "
     "AI_IFMyDistanceToJarnLessThanDecimeter 50 -> 3, AI_IFImOnPatrolOrStopped -> 3, "
     "AI_GotoFirst -> 40, AI_Label 3, AI_IFMychrflagsHas 0x10 -> 47, AI_Label 43, "
     "AI_SetNewRandom, AI_IFRandomGreaterThan 10 -> 3, AI_TRYThrowingGrenade -> 2, "
     "AI_Label 3, AI_IFRandomGreaterThan 50 -> 3, AI_TRYSidestepping -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 60 -> 3, AI_TRYFiringRoll -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 80 -> 3, AI_TRYFiringRoll -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 100 -> 3, AI_TRYFiringWalk -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 150 -> 3, AI_TRYFiringRun -> 2, AI_Label 3, "
     "AI_IFRandomGreaterThan 200 -> 3, AI_TRYFireOrAimAtTarget 0x1 0 -> 2, AI_Label 3, "
     "AI_TRYFireOrAimAtTargetKneel 0x1 0 -> 2, AI_Label 2, AI_IFICouldSeeJarn -> 3, "
     "AI_GotoNext -> 27, AI_Label 27, AI_Yield, AI_SetNewRandom, "
     "AI_IFRandomGreaterThan 160 -> 3, AI_GotoNext -> 28, AI_Label 3, AI_Yield, "
     "AI_GotoFirst -> 1, AI_Label 28, AI_MyTimerStart, AI_TRYRunToJarn -> 29, AI_Label 29, "
     "AI_Yield, AI_IFImOnPatrolOrStopped -> 3, AI_IFMyTimerGreaterThanTicks 60 -> 3, "
     "AI_GotoFirst -> 29, AI_Label 3, AI_Stop, AI_PRINT \"wait\\n\", AI_UnsetMyFlags2 4, "
     "AI_SetNewRandom, AI_IFRandomGreaterThan 160 -> 3, AI_SetMyFlags2 4, AI_Label 3, "
     "AI_MyTimerStart, AI_Label 30, AI_Yield, AI_IFICouldSeeJarn -> 3, "
     "AI_IFJarnMissedMe -> 3, AI_Yield, AI_IFMyTimerLessThanTicks 600 -> 4, "
     "AI_IFMyFlags2Has 4 -> 5, AI_GotoFirst -> 40, AI_Label 5, AI_GotoFirst -> 28, "
     "AI_Label 4, AI_GotoFirst -> 30, AI_Label 3, AI_GotoFirst -> 1, AI_Label 47, "
     "AI_IFMyNumArghsLessThan 6 -> 3, AI_UnsetMychrflags 0x10, AI_Label 3, "
     "AI_GotoFirst -> 43, AI_EndList"},
    {14, 15,
     "AI_MyTimerStart, AI_Label 27, AI_Yield, AI_IFMyTimerGreaterThanTicks 60 -> 3, "
     "AI_GotoFirst -> 27, AI_Label 3, AI_Return, AI_EndList"},
    {15, 6,
     "AI_EndLevel, AI_SetChrAiList 253 1, AI_EndList"},
    {16, 89,
     "AI_SetMySpeedRating 40, AI_SetMyAccuracyRating 50, AI_Label 3, "
     "AI_TRYFacingTarget 0x1 0 -> 3, AI_Label 3, AI_MyTimerStart, AI_Label 27, AI_Yield, "
     "AI_IFMyTimerGreaterThanTicks 20 -> 3, AI_GotoFirst -> 27, AI_Label 3, "
     "AI_PlayAnimation 66 0 20 4 16, AI_Label 28, AI_Yield, AI_IFImOnPatrolOrStopped -> 3, "
     "AI_GotoFirst -> 28, AI_Label 3, AI_TRYGiveMeItem 205 6 0x0 -> 3, AI_Label 3, "
     "AI_TRYFireOrAimAtTarget 0x21 0 -> 3, AI_Label 3, "
     "AI_TRYFireOrAimAtTargetUpdate 0x1 0 -> 3, AI_Label 3, AI_Label 30, AI_Yield, "
     "AI_IFImOnPatrolOrStopped -> 3, AI_GotoFirst -> 30, AI_Label 3, AI_SetReturnAiList 2, "
     "AI_SetChrAiList 253 8, AI_EndList"},
    {17, 7,
     "AI_ChrRemoveInstant 253, AI_SetChrAiList 253 1, AI_EndList"},
};

// Indexes the table without a check, so the id must be from 0 to AI_GLOBAL_LIST_COUNT - 1.
const u8 *builtinBytes(int id) { return g_GlobalAILists[id].ailist; }

TEST(AiListsBuiltin, TableHoldsEachListByIdThenTheNullRow) {
    for (int i = 0; i < AI_GLOBAL_LIST_COUNT; i++) {
        SCOPED_TRACE(i);
        // Row and id must agree, because builtinBytes and the length table take the id as an
        // index.
        EXPECT_EQ(g_GlobalAILists[i].ID, i);
        ASSERT_NE(g_GlobalAILists[i].ailist, nullptr);
        // The length kept beside the lists in the program must equal the one written here; the
        // next test uses it to decide how many bytes to copy.
        EXPECT_EQ(g_GlobalAIListBytes[i], kBuiltinLists[i].bytes);
        EXPECT_EQ(ailistFindById(i), g_GlobalAILists[i].ailist);
        // Starts at a value that is neither 0 nor 1, so the check below also shows that the call
        // wrote the flag.
        s32 global = -1;
        EXPECT_EQ(chraiGetAIListID(g_GlobalAILists[i].ailist, &global), i);
        EXPECT_EQ(global, 1);
    }
    // The table has one row more than the count. Its null pointer marks the end; its id of 0
    // cannot, since list 0 has the same.
    EXPECT_EQ(g_GlobalAILists[AI_GLOBAL_LIST_COUNT].ailist, nullptr);
    EXPECT_EQ(g_GlobalAILists[AI_GLOBAL_LIST_COUNT].ID, 0);
}

TEST(AiListsBuiltin, BytesEqualTheirListing) {
    for (const BuiltinList &l : kBuiltinLists) {
        SCOPED_TRACE(l.id);
        std::vector<uint8_t> want;
        std::string error;
        // A listing that does not assemble ends the test with the assembler's message, as there
        // would be nothing sound to compare with.
        ASSERT_TRUE(aiAsmText(l.listing, &want, &error)) << error;
        // Checks the listing against its own written length first, so a command left out here is
        // not taken for a fault in the program's bytes.
        ASSERT_EQ(want.size(), l.bytes);
        // Copies as many bytes as the program's table gives, not as many as the listing has, so
        // that a difference in length still shows.
        const std::vector<uint8_t> got(builtinBytes(l.id), builtinBytes(l.id) + g_GlobalAIListBytes[l.id]);
        // Stops at the shorter of the two. The ASSERT inside leaves the whole test at the first
        // difference, since one missing byte would make nearly all that follow differ too.
        for (size_t k = 0; k < want.size() && k < got.size(); k++)
            ASSERT_EQ(got[k], want[k]) << "first difference at byte " << k;
        // Comes after the loop so that a differing byte, which says where to look, is reported
        // before a mere difference in length.
        EXPECT_EQ(got.size(), want.size());
    }
}

TEST(AiListsBuiltin, WalkEndsAtEndListExactlyAtTheListsLength) {
    for (const BuiltinList &l : kBuiltinLists) {
        SCOPED_TRACE(l.id);
        std::vector<AiAsmCmd> cmds;
        std::vector<std::string> texts;
        std::string error;
        // Parses without joining the bytes, because this test needs the separate commands to work
        // out their offsets.
        ASSERT_TRUE(aiAsmParse(l.listing, &cmds, &texts, &error)) << error;
        const std::vector<uint32_t> starts = aiListStarts(builtinBytes(l.id));
        // The walk steps onto the listing's command boundaries, one by one.
        EXPECT_EQ(starts, aiAsm(cmds).starts);
        // The lines below call back(), which needs at least one element.
        ASSERT_FALSE(starts.empty());
        const u8 *list = builtinBytes(l.id);
        // Shows that the walk stopped on an end command and not for some other reason, such as an
        // opcode it could not step over.
        EXPECT_EQ(list[starts.back()], AI_EndList);
        // The last start plus that command's size must give the full length. In list 1 the
        // commands start at 0, 2, 3 and 5, and 5 + 1 = 6, so no bytes are left behind the end
        // command.
        EXPECT_EQ(starts.back() + (uint32_t)chraiitemsize(list, (s32)starts.back()), l.bytes);
        // Nothing before the end is an end command.
        for (size_t k = 0; k + 1 < starts.size(); k++) EXPECT_NE(list[starts[k]], AI_EndList) << starts[k];
    }
}

TEST(AiListsBuiltin, EveryJumpHasItsLabel) {
    // Counts the jumps checked, for the test after the loops.
    int jumps = 0;
    for (const BuiltinList &l : kBuiltinLists) {
        const u8 *list = builtinBytes(l.id);
        for (uint32_t at : aiListStarts(list)) {
            const u8 op = list[at];
            // Other commands end in a plain argument or in none, so their last byte must not be
            // read as a label.
            if (!aiAsmJumps(op)) continue;
            jumps++;
            const s32 size = chraiitemsize(list, (s32)at);
            // The label is the last byte of a jump whatever its other arguments are.
            // AI_IFMyTimerLessThanTicks takes 5 bytes: the opcode, three for the ticks and the
            // label at offset 4.
            const u8 label = list[at + size - 1];
            // A forward jump or test searches from its own command; only
            // AI_GotoFirst searches from the start.
            const s32 from = op == AI_GotoFirst ? 0 : (s32)at;
            const s32 found = chraiGoToLabel(list, from, label);
            // The bytes at the result are examined because 0 is an ambiguous answer: it means not
            // found, but it is also the right offset for a label that opens its list, as label 40
            // does in list 13.
            EXPECT_TRUE(list[found] == AI_Label && list[found + 1] == label)
                << "list " << l.id << ": the command at " << at << " jumps to label " << (int)label
                << ", which lies nowhere after it";
        }
    }
    // Without this the test would pass with nothing checked if aiAsmJumps turned down every
    // opcode.
    EXPECT_GT(jumps, 0);
}

// The lists lie in memory the program cannot write.
TEST(AiListsBuiltin, ListsAreReadOnly) {
    // On Linux this file has one line for each mapped range of the process: the addresses, the
    // permissions and more.
    FILE *maps = fopen("/proc/self/maps", "r");
    ASSERT_NE(maps, nullptr);
    // Each entry is the start, the end (not part of the range) and whether the range can be
    // written.
    std::vector<std::pair<std::pair<uintptr_t, uintptr_t>, bool>> ranges;
    char line[512];
    while (fgets(line, sizeof line, maps)) {
        unsigned long lo, hi;
        // Eight bytes hold the seven characters that %7s may store and the closing zero.
        char perms[8] = {0};
        // The permissions read like "r--p", with the write flag second, so index 1 decides. A line
        // that does not give all three fields is passed over.
        if (sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3) ranges.push_back({{lo, hi}, perms[1] == 'w'});
    }
    fclose(maps);
    for (int i = 0; i < AI_GLOBAL_LIST_COUNT; i++) {
        // The address of the list's first byte is what gets looked up in the ranges.
        const uintptr_t p = (uintptr_t)g_GlobalAILists[i].ailist;
        bool mapped = false;
        for (const auto &r : ranges) {
            // The end address belongs to the next range, if one follows directly, so an address
            // equal to it is not inside.
            if (p < r.first.first || p >= r.first.second) continue;
            mapped = true;
            EXPECT_FALSE(r.second) << "list " << i << " lies in writable memory";
        }
        // A list found in no range would never reach the check for writing, so that case has to
        // fail by itself.
        EXPECT_TRUE(mapped) << i;
    }
}

// The assembler refuses listings it cannot render faithfully.
TEST(AiListsBuiltin, AssemblerRefusesMalformedListings) {
    struct Case {
        const char *listing;
        // Only a part of the expected message, so its other words can change without breaking the
        // test.
        const char *error;
    } cases[] = {
        {"AI_Yeild, AI_EndList", "no command named"},
        {"AI_SetChrAiList 253, AI_EndList", "takes 2 arguments"},
        {"AI_IFISeeJarn 7, AI_EndList", "needs its label"},
        {"AI_Yield -> 3, AI_EndList", "does not jump"},
        {"AI_PRINT no quotes, AI_EndList", "quoted"},
        {"AI_PRINT \"open, AI_EndList", "not closed"},
        {"AI_Label 1 x, AI_EndList", "unexpected"},
    };
    for (const Case &c : cases) {
        // Both outputs are made anew for each row, so a message from an earlier row cannot satisfy
        // a later one.
        std::vector<uint8_t> bytes;
        std::string error;
        // The refusal and its reason are checked separately: a listing turned down for the wrong
        // cause fails on the next line.
        EXPECT_FALSE(aiAsmText(c.listing, &bytes, &error)) << c.listing;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.listing << ": " << error;
    }
    // Arguments at their widths, big-endian, and a text with its zero byte.
    std::vector<uint8_t> bytes;
    std::string error;
    // The listing ends without AI_EndList and still assembles: the assembler renders the commands
    // given and adds no end of its own.
    ASSERT_TRUE(aiAsmText("AI_IFMychrflagsHas 0x10203040 -> 9, AI_PRINT \"a\\n\", AI_IFMyTimerLessThanTicks 600 -> 4",
                          &bytes, &error))
        << error;
    // The flags fill four bytes and the ticks three: 600 is 0x000258, so 00 02 58. Each label
    // follows its arguments as one byte, and the backslash and n in the quoted text become a
    // single line break.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{AI_IFMychrflagsHas, 0x10, 0x20, 0x30, 0x40, 9, AI_PRINT, 'a', '\n', 0,
                                           AI_IFMyTimerLessThanTicks, 0x00, 0x02, 0x58, 4}));
}

} // namespace
