// AI lists: command lengths against the builder's own encoder, the label
// search, the look-ups by id, stage 33's lists, paths and pads, and lists
// that run off the end of the setup file.
#include "level/level_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "romfile_convert.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"
#include "chr/ai_asm.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Compares the AI-list helpers' answers with lists from the cartridge builder, which give a list's
// bytes, the offsets where its commands start and a map from names to offsets. The first tests
// work on bytes in memory. The AiListTables tests put small tables into the global g_CurrentSetup,
// and the AiListStage tests load a whole stage, then a setup file whose list rows are pointed at
// its tail. An id the builder lacks gives an empty list, which stays valid because it is static,
// like the vector the other references point into.
const TcAiList &builderList(int32_t id) {
    static const std::vector<TcAiList> lists = tcDamAiLists();
    for (const TcAiList &l : lists)
        if (l.id == id) return l;
    static const TcAiList none;
    return none;
}

TEST(AiList, EveryOpcodeWalksOntoTheEncodersBoundaries) {
    const TcAiList &every = builderList(TC_DAM_AILIST_EVERY);
    // Stops the test here, since the walk below would have no bytes to read in an empty list.
    ASSERT_FALSE(every.bytes.empty());
    // A wrong length puts the walk off the boundaries from that command on, so comparing the
    // offsets checks the lengths of the commands before the last.
    EXPECT_EQ(aiListStarts(every.bytes.data()), every.starts);
    // The walk covered each opcode.
    std::vector<bool> seen(AI_CMD_COUNT);
    // Only bytes at command starts count, because an argument byte can have the same value as an
    // opcode.
    for (uint32_t at : every.starts) seen[every.bytes[at]] = true;
    for (int op = 0; op < AI_CMD_COUNT; op++) EXPECT_TRUE(seen[op]) << op;
}

TEST(AiList, ItemSizes) {
    struct Case {
        std::vector<u8> bytes;
        // The size counts from the command at offset, not from the start of bytes. Rows that hold
        // only the opcode, such as the one of size 12, expect the length to come from the opcode
        // alone.
        s32 offset, size;
    } cases[] = {
        {{AI_PRINT, 0}, 0, 2},                            // an empty text
        {{AI_PRINT, 'w', 'a', 'i', 't', '\n', 0}, 0, 7},  // "wait" and a line break
        {{AI_Yield, AI_PRINT, 'x', 0, AI_EndList}, 1, 3}, // from inside a list
        {{253}, 0, 1},
        {{255, 0, 0}, 0, 1},
        {{AI_CameraOrbitPad, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 13},
        {{AI_TRYSpawningChrAtPad}, 0, 12},
        {{AI_IFMyTimerLessThanTicks}, 0, 5}, // a 24-bit argument
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << (int)c.bytes[c.offset]);
        EXPECT_EQ(chraiitemsize(c.bytes.data(), c.offset), c.size);
    }
}

TEST(AiList, ArgumentsAreBigEndian) {
    const u8 distance[] = {0xFF, 0xFF};
    // The same two bytes read as 65535 above, so this checks that bit 15 is taken as the sign.
    EXPECT_EQ(aiArgU16(distance), 65535u);
    EXPECT_EQ(aiArgS16(distance), -1);
    const u8 ticks[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(aiArgU24(ticks), 0x010203u);
    const u8 flags[] = {0x80, 0, 0, 0x01};
    EXPECT_EQ(aiArgU32(flags), 0x80000001u);
}

TEST(AiList, LabelSearch) {
    const TcAiList &every = builderList(TC_DAM_AILIST_EVERY);
    const u8 *list = every.bytes.data();
    // The map's at() throws on an unknown name, so a misspelt label fails the test instead of
    // giving offset 0.
    auto at = [&](const char *name) { return (s32)every.at.at(name); };
    struct Case {
        const char *what;
        // The value wanted is the offset of the AI_Label command itself, or 0 when the search
        // finds nothing. A label command takes two bytes, so a start of label + 2 begins just
        // behind it.
        s32 from, label, want;
    } cases[] = {
        {"a label twice ahead: the nearer", at("jump_twice"), TC_DAM_AI_LABEL_TWICE, at("label_twice_1")},
        {"past the first: the second", at("label_twice_1") + 2, TC_DAM_AI_LABEL_TWICE, at("label_twice_2")},
        {"the scan tests the start itself", at("label_twice_2"), TC_DAM_AI_LABEL_TWICE, at("label_twice_2")},
        {"a label only behind the jump", at("jump_back"), TC_DAM_AI_LABEL_BEHIND, 0},
        {"the same label from the start", 0, TC_DAM_AI_LABEL_BEHIND, at("label_behind")},
        {"a label nowhere", 0, 200, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(chraiGoToLabel(list, c.from, c.label), c.want) << c.what;
}

// The setup's table replaced by one in memory, restored afterwards.
class AiListTables : public ::testing::Test {
protected:
    // The whole structure is copied. TearDown also runs after a failed ASSERT, so the global does
    // not keep pointing at a table on a finished test's stack.
    void SetUp() override { saved = g_CurrentSetup; }
    void TearDown() override { g_CurrentSetup = saved; }
    stagesetup saved;
};

TEST_F(AiListTables, FindByIdAndBack) {
    // Four arrays with equal contents: only their addresses differ, so the comparisons show which
    // row was found.
    static u8 a[] = {AI_EndList}, b[] = {AI_EndList}, c[] = {AI_EndList}, low[] = {AI_EndList};
    AIListRecord table[] = {{a, 1025}, {b, 1025}, {c, 4097}, {low, 17}, {nullptr, 0}};
    g_CurrentSetup.ailists = table;
    struct Case {
        s32 id;
        const u8 *want;
    } cases[] = {
        {1025, a},                          // the first row with the id
        {4097, c},
        {1024, nullptr},                    // the built-in table, which ends at 17
        {17, g_GlobalAILists[17].ailist},   // never the setup's row with 17
        {0, g_GlobalAILists[0].ailist},
        {1026, nullptr},
        {-1, nullptr},
    };
    for (const Case &k : cases) EXPECT_EQ(ailistFindById(k.id), k.want) << k.id;

    s32 global = -1;
    // The search back goes by address: b gives 1025 although looking up 1025 gives a.
    EXPECT_EQ(chraiGetAIListID(b, &global), 1025);
    EXPECT_EQ(global, 0);
    EXPECT_EQ(chraiGetAIListID(low, &global), 17);
    // The flag, not the id, tells the two tables apart, as 17 is an id in both.
    EXPECT_EQ(global, 0);
    EXPECT_EQ(chraiGetAIListID(g_GlobalAILists[3].ailist, &global), 3);
    EXPECT_EQ(global, 1);
    static u8 stray[] = {AI_EndList};
    EXPECT_EQ(chraiGetAIListID(stray, &global), -1);

    g_CurrentSetup.ailists = nullptr;
    EXPECT_EQ(ailistFindById(1025), nullptr);
    EXPECT_EQ(ailistFindById(5), g_GlobalAILists[5].ailist);
}

TEST_F(AiListTables, PathsById) {
    static s32 w0[] = {0, 1, -1}, w1[] = {2, -1}, w2[] = {1, -1};
    // Id 3 stands twice so that the first row must win. The closing row has id 0 like the first,
    // so its null pointer is what marks the end.
    PathRecord paths[] = {{w0, 0, 1, 2}, {w1, 3, 0, 1}, {w2, 3, 0, 1}, {nullptr, 0, 0, 0}};
    g_CurrentSetup.patrolpaths = paths;
    EXPECT_EQ(pathFindById(0), &paths[0]);
    EXPECT_EQ(pathFindById(3), &paths[1]);
    EXPECT_EQ(pathFindById(4), nullptr);
    g_CurrentSetup.patrolpaths = nullptr;
    EXPECT_EQ(pathFindById(0), nullptr);
}

// ---- stage 33 ----

class AiListStage : public LevelTest {
protected:
    std::string load33(void) {
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
        return err + out;
    }
};

#ifdef QV_TESTCART_PATH
// The macro has no block of its own: the cartridge must live until the test ends, and the skip and
// the assertion must return from the test body.
#define AILIST_NEEDS_CART()                                                                                  \
    ScopedTestCartridge cart;                                                                                \
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";                                             \
    ASSERT_TRUE(cart.loaded()) << cart.log
#else
#define AILIST_NEEDS_CART() GTEST_SKIP() << "no test cartridge in this build"
#endif

TEST_F(AiListStage, ListsPathsAndPadsOfStage33) {
    AILIST_NEEDS_CART();
    load33();
    for (int32_t id : {TC_DAM_AILIST_GUARD_A, TC_DAM_AILIST_IDLE, TC_DAM_AILIST_BACKGROUND, TC_DAM_AILIST_EVERY}) {
        SCOPED_TRACE(id);
        const TcAiList &want = builderList(id);
        const u8 *list = ailistFindById(id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(memcmp(list, want.bytes.data(), want.bytes.size()), 0);
        EXPECT_EQ(aiListStarts(list), want.starts);
        s32 global = -1;
        EXPECT_EQ(chraiGetAIListID(list, &global), id);
        EXPECT_EQ(global, 0);
    }
    EXPECT_EQ(ailistFindById(TC_DAM_AILIST_ID)[0], AI_EndList);
    const u8 *guardA = ailistFindById(TC_DAM_AILIST_GUARD_A);
    EXPECT_EQ(chraiGoToLabel(guardA, 0, 2), (s32)builderList(TC_DAM_AILIST_GUARD_A).at.at("seen"));
    // The byte after the list's first opcode is that command's argument, used here as a path id.
    ASSERT_NE(pathFindById(guardA[1]), nullptr);
    EXPECT_EQ(pathFindById(guardA[1])->len, 3);

    struct Case {
        // Numbers from 0 index the pads and numbers from 10000 the bound pads, so 10002 is bound
        // pad 2. The rows with TC_DAM_PADS and 10000 + TC_DAM_BOUNDPADS lie one past each table's
        // end.
        s32 pad;
        const PadRecord *want;
    } cases[] = {
        {0, &g_CurrentSetup.pads[0]},
        {TC_DAM_PAD_ROOM3, &g_CurrentSetup.pads[TC_DAM_PAD_ROOM3]},
        {TC_DAM_PADS, nullptr},
        {9000, nullptr}, // a preset only means something for a character
        {9999, nullptr},
        {10002, &g_CurrentSetup.boundpads[2].pad},
        {10000 + TC_DAM_BOUNDPADS, nullptr},
        {10050, nullptr},
        {-1, nullptr},
    };
    for (const Case &c : cases) EXPECT_EQ(padFind(c.pad), c.want) << c.pad;
    ChrRecord self = {};
    self.padpreset1 = 10002;
    EXPECT_EQ(chrFindPad(&self, 9000), &g_CurrentSetup.boundpads[2].pad); // the preset names bound pad 2
    EXPECT_EQ(chrResolvePadId(&self, 9001), 9001);
    EXPECT_LT(padFind(TC_DAM_PAD_WALL)->up.y, 0.5f);
    EXPECT_GT(padFind(TC_DAM_PAD_GUARD_A)->up.y, 0.99f);
}

// A copy of stage 33's setup whose list rows point where the file ends
// without an end command, loaded from a block of exactly its size.
TEST_F(AiListStage, ListsRunningOffTheFileStopThere) {
    AILIST_NEEDS_CART();
    load33();
    const TcLevelFile f = tcLevelDamSetup();
    std::vector<uint8_t> bytes = f.be;
    romfileSetupConvert(bytes.data(), (uint32_t)bytes.size(), "UsetupdamZ", nullptr);
    const uint32_t size = (uint32_t)bytes.size();
    // The last pad row (all zeros) ends the file: as commands, a run of
    // AI_GotoNext. Its last four bytes become an AI_PRINT without its zero.
    const uint8_t print[4] = {AI_PRINT, 'a', 'b', 'c'};
    memcpy(&bytes[size - 4], print, 4);
    // The sixth word of the converted file, at byte 20, holds the offset of the AI list table.
    const uint32_t table = *(const uint32_t *)&bytes[5 * 4];
    AIListRecord *rows = (AIListRecord *)&bytes[table];
    ASSERT_EQ(rows[1].ID, TC_DAM_AILIST_GUARD_A);
    ASSERT_EQ(rows[2].ID, TC_DAM_AILIST_IDLE);
    // The first list starts 16 bytes before the end: 12 zero bytes make six two-byte commands, and
    // the open AI_PRINT follows at its offset 12.
    uint32_t zerosAt = size - 16, printAt = size - 4;
    // In the file a row holds a four-byte offset, which loading turns into an address, so exactly
    // four bytes are written.
    memcpy(&rows[1].ailist, &zerosAt, 4);
    memcpy(&rows[2].ailist, &printAt, 4);
    std::unique_ptr<u8[]> file(new u8[size]);
    memcpy(file.get(), bytes.data(), size);
    captured(1, [&] { captured(2, [&] { setupLoadFromMemory(TC_ENV_FOG_STAGE, file.get(), size); }); });
    // Forgets the lists already reported, so that the lines expected below come from the calls
    // below.
    ailistResetLog();

    const u8 *zeros = ailistFindById(TC_DAM_AILIST_GUARD_A);
    const u8 *open = ailistFindById(TC_DAM_AILIST_IDLE);
    ASSERT_EQ(zeros, file.get() + zerosAt);
    ASSERT_EQ(open, file.get() + printAt);
    std::string log = captured(2, [&] {
        EXPECT_EQ(chraiGoToLabel(zeros, 0, 5), 0);
        EXPECT_EQ(chraiGoToLabel(zeros, 4, 5), 0); // the same list again: no second line
        EXPECT_EQ(chraiGoToLabel(open, 0, 5), 0);
        // The opcode and three letters are counted up to the file's end, with nothing added for
        // the zero byte that is not there.
        EXPECT_EQ(chraiitemsize(open, 0), 4);
        EXPECT_EQ(ailistNext(open, 0), -1);
        EXPECT_EQ(aiListStarts(zeros).size(), 7u); // six two-byte commands, then the open AI_PRINT
    });
    const std::string zerosLine = "qv: ailist: list 1026 (0x0402) reaches the end of the setup file at offset 12 "
                                  "without AI_EndList - ended there\n";
    const std::string openLine = "qv: ailist: list 1027 (0x0403) reaches the end of the setup file at offset 0 "
                                 "without AI_EndList - ended there\n";
    // Each list is used three times above but reported once, in the order of first use.
    EXPECT_EQ(log, zerosLine + openLine);
}

} // namespace

#undef AILIST_NEEDS_CART
