// Text banks and languages: the lookup and its error texts, the stage table,
// loading and forgetting banks from the test cartridge, and the Japanese
// glyph cache.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/menu/lang.h"
#include "level/level_fixture.h"
#include "romdata.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

// Checks the text lookup, which splits an id into a bank (id / 1024) and a slot (id % 1024), and
// the cache that hands out glyph pixels. The base fixture gives each test empty language state and
// pools of its own; tests then either plant hand-made tables or load real files, and read them
// back through langGet. The derived cache fixture adds glyph sources with a known byte per block,
// so a returned pixel tells which block was copied. Language tables, cache entries and the
// language switch are globals, so set-up and tear-down must bracket every test.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedJ = j_text_trigger;
        j_text_trigger = 0;
        langResetForTest();
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        ASSERT_NE(banks.splitPrivate(0x400000, pairs), nullptr);
        mempResetBank(MEMPOOL_STAGE);
        mempResetBank(MEMPOOL_PERMANENT);
    }
    // Tables planted by a test are locals of its body and are already destroyed here, so the reset
    // must come before anything looks up a text again.
    void TearDown() override {
        langResetForTest();
        j_text_trigger = savedJ;
    }
    // A bank table of slots entries, as the file conversion leaves it.
    void fakeBank(s32 bank, std::vector<u32> &table, u32 slots) {
        // Only the raw pointer is kept: the vector must outlive the lookups and must not grow, and
        // slots must not exceed its size.
        g_LangBanks[bank] = table.data();
        g_LangBankSlots[bank] = slots;
    }
    // Table entries are 32 bits wide, so a text can be found again only if its address fits in 32
    // bits.
    static u32 addr(const char *s) { return (u32)(uintptr_t)s; }

    TestBanks banks;
    s32 savedJ = 0;
};

// ---- lookup ----

TEST_F(LangTest, LookupAndItsThreeErrorTexts) {
    // A full bank puts the highest valid id to use: 46079 = 44 * 1024 + 1023, while 46080 would
    // already be bank 45.
    std::vector<u32> last(1024, 0);
    last[1023] = addr("LAST\n");
    fakeBank(LMISC, last, 1024);
    std::vector<u32> gun = {addr("PP7\n"), 0, addr("KF7\n")};
    fakeBank(LGUN, gun, 3);
    struct Case {
        s32 id;
        const char *want;
    } cases[] = {
        {46079, "LAST\n"},
        {46080, "Error: Bank index out of range"},
        {-1, "Error: Bank index out of range"},
        {(s32)0x80000000, "Error: Bank index out of range"},
        {0, "Error: Bank not loaded"},
        {5, "Error: Bank not loaded"},        // bank 0 has no file
        {33 * 1024, "Error: Bank not loaded"}, // a stage bank not loaded
        {LGUN * 1024, "PP7\n"},
        {LGUN * 1024 + 1, "Sorry, string not loaded."}, // empty slot
        {LGUN * 1024 + 2, "KF7\n"},
        {LGUN * 1024 + 3, "Sorry, string not loaded."},    // past the bank's slots
        {LGUN * 1024 + 1023, "Sorry, string not loaded."}, // far past them
    };
    for (const Case &c : cases) EXPECT_STREQ(langGet(c.id), c.want) << c.id;
    langClearBank(LGUN);
    EXPECT_STREQ(langGet(LGUN * 1024), "Error: Bank not loaded");
    EXPECT_EQ(g_LangBankSlots[LGUN], 0u);
    // Neither call has a result to check; 45 is the first index past the last bank, 44.
    langClearBank(-1); // ignored
    langClearBank(45);
}

TEST_F(LangTest, TestTextsComeFirstUntilForgotten) {
    // The text is answered although its bank is not loaded, so the test texts are consulted before
    // the bank checks.
    langSetTextForTest(LGUN * 1024, "SET\n");
    EXPECT_STREQ(langGet(LGUN * 1024), "SET\n");
    // A null text forgets all test texts, not just the one for id 0: the entry set under the gun
    // bank's id is gone too.
    langSetTextForTest(0, nullptr);
    EXPECT_STREQ(langGet(LGUN * 1024), "Error: Bank not loaded");
}

TEST_F(LangTest, StageTable) {
    const s32 want[][2] = {{9, 30},  {20, 34}, {22, 35}, {23, 8},  {24, 2},  {25, 36}, {26, 13},
                           {27, 29}, {28, 5},  {29, 25}, {30, 12}, {31, 26}, {32, 10}, {33, 11},
                           {34, 3},  {35, 28}, {36, 31}, {37, 18}, {38, 14}, {39, 7},  {41, 9},
                           {43, 32}, {45, 17}, {46, 4},  {48, 1},  {50, 23}, {54, 20}};
    s32 mapped = 0;
    for (s32 stage = -5; stage < 100; stage++) {
        s32 expect = 0;
        for (const auto &w : want)
            if (w[0] == stage) expect = w[1];
        mapped += expect != 0;
        EXPECT_EQ(langGetLangBankIndexFromStagenum(stage), expect) << stage;
    }
    // Guards the table above: a stage listed twice, or one outside the loop's range, would leave
    // the count below 27.
    EXPECT_EQ(mapped, 27);
    EXPECT_STREQ(LnameX_lookuptable[LDAM][0], "LdamE");
    EXPECT_STREQ(LnameX_lookuptable[LMPWEAPONS][1], "LmpweaponsJ");
    EXPECT_EQ(LnameX_lookuptable[LNULL][0], nullptr);
    EXPECT_EQ(langLoadToAddr(LNULL), nullptr);
    EXPECT_EQ(langLoadToAddr(45), nullptr);
}

// ---- banks from the cartridge ----

std::string captured() {
    // Ends both captures, so each call needs a fresh pair of Capture calls before it. Standard
    // output comes first in the result, whatever order the two were written in.
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
}

TEST_F(LangTest, InitLoadsThePermanentBanksInOrder) {
    LEVEL_NEEDS_TEST_CART();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    langInit();
    const std::string log = captured();
    size_t at = 0;
    for (const char *name : {"LgunE", "LtitleE", "LmpmenuE", "LpropobjE", "LmpweaponsE", "LoptionsE", "LmiscE"}) {
        const std::string line = std::string("qv: romdata: text ") + name;
        // Searching from the previous match enforces the load order; the search after it rejects a
        // later repeat.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(line, found + 1), std::string::npos) << name << " twice";
        at = found;
    }
    EXPECT_EQ(g_JpnCharCachePixels, nullptr); // English: no cache memory
    EXPECT_EQ(g_LangBankSlots[LTITLE], 301u);
    EXPECT_STREQ(langGet(LTITLE * 1024), "TITLE 0\n");
    EXPECT_STREQ(langGet(LTITLE * 1024 + 6), "Sorry, string not loaded."); // every 7th slot is empty
    EXPECT_STREQ(langGet(LTITLE * 1024 + 119), "TITLE 119\n");
    EXPECT_STREQ(langGet(LTITLE * 1024 + 299), "TITLE 299\n");
    // 301 leaves remainder 0 when divided by 7, so it is not one of the deliberately empty slots;
    // the error comes from the slot count. Slot 300 = 42 * 7 + 6 is the last one and empty, which
    // makes 299 the last text.
    EXPECT_STREQ(langGet(LTITLE * 1024 + 301), "Sorry, string not loaded.");
    EXPECT_STREQ(langGet(LTITLE * 1024 + 327), "Sorry, string not loaded."); // past the 301 slots
    EXPECT_STREQ(langGet(LGUN * 1024 + 222), "WEAPON 222\n");
    // The port's labels in the English options bank.
    EXPECT_STREQ(langGet(LOPTIONS * 1024 + 24), "hud\n");
    EXPECT_STREQ(langGet(LOPTIONS * 1024 + 34), "4:3\n");
    EXPECT_STREQ(langGet(LOPTIONS * 1024 + 35), "wide\n");
    EXPECT_STREQ(langGet(LOPTIONS * 1024 + 2), "BRIEFING\n");
    EXPECT_STREQ(langGet(LDAM * 1024), "Error: Bank not loaded");
}

TEST_F(LangTest, StageBankClearAndReload) {
    LEVEL_NEEDS_TEST_CART();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const s32 bank = langGetLangBankIndexFromStagenum(33);
    ASSERT_EQ(bank, LDAM);
    // Besides returning the table, the load registers it under its bank index, which is what lets
    // langGet find it.
    EXPECT_NE(langLoadToAddr((u32)bank), nullptr);
    EXPECT_STREQ(langGet(LDAM * 1024 + 3), "DAM 3\n");
    langClearBank(bank);
    EXPECT_STREQ(langGet(LDAM * 1024 + 3), "Error: Bank not loaded");
    EXPECT_NE(langLoadToAddr((u32)bank), nullptr);
    EXPECT_STREQ(langGet(LDAM * 1024 + 3), "DAM 3\n");
    // Into a caller's buffer, as the briefing does.
    std::vector<u8> buf(0x2000);
    // The table starts at the front of the buffer and is used in place, so buf must stay alive
    // until the bank is cleared below.
    EXPECT_EQ(langLoadToBank(LTLVXB, buf.data(), (u32)buf.size()), (u32 *)buf.data());
    EXPECT_STREQ(langGet(LTLVXB * 1024 + 19), "TLVXB 19\n");
    EXPECT_STREQ(langGet(LTLVXB * 1024 + 20), "Sorry, string not loaded.");
    langClearBank(LTLVXB);
    // Called only to end the two captures; the text is dropped.
    captured();
}

TEST_F(LangTest, JapaneseLoadsTheJapaneseFilesAndTheCache) {
    LEVEL_NEEDS_TEST_CART();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Must be set before langInit, which picks the file names and decides on the cache memory from
    // it.
    j_text_trigger = 1;
    langInit();
    const std::string log = captured();
    EXPECT_NE(log.find("qv: romdata: text LtitleJ"), std::string::npos) << log;
    EXPECT_STREQ(langGet(LTITLE * 1024 + 5), "\x82\xA0\x82\xA2\x82\xA4\n");
    ASSERT_NE(g_JpnCharCachePixels, nullptr);
    // 0xFFFC is a free entry: the low two bits, its age, are 0, and the key above them is 0x3FFF.
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) EXPECT_EQ(g_JpnCacheCacheItems[i], 0xFFFCu) << i;
}

// ---- the glyph cache ----

class LangCacheTest : public LangTest {
protected:
    // The base set-up must run first, since it resets the language state and sets up the pools.
    // The language stays English, so the cache is created directly instead of through langInit.
    void SetUp() override {
        LangTest::SetUp();
        langJpnCacheInit();
        ASSERT_NE(g_JpnCacheCacheItems, nullptr);
        memcpy(savedJ16, _jfontchardataSegmentRomStart, sizeof savedJ16);
        memcpy(savedE16, _efontchardataSegmentRomStart, sizeof savedE16);
        // Small block n is filled with n + 1, so block 5 reads 6 and block 0 differs from a blank
        // glyph. The byte wraps: block 255 reads 0.
        for (u32 i = 0; i < ROMDATA_JFONT_BYTES; i++) _jfontchardataSegmentRomStart[i] = (u8)(i / 96 + 1);
        // Large block n is filled with 0x80 + n, which keeps block 7 (0x87) apart from small block
        // 7 (8).
        for (u32 i = 0; i < ROMDATA_EFONT_BYTES; i++) _efontchardataSegmentRomStart[i] = (u8)(0x80 + i / 128);
    }
    void TearDown() override {
        // The glyph sources are global, so later tests would otherwise read the patterns.
        memcpy(_jfontchardataSegmentRomStart, savedJ16, sizeof savedJ16);
        memcpy(_efontchardataSegmentRomStart, savedE16, sizeof savedE16);
        LangTest::TearDown();
    }
    static s32 slotOf(const u8 *px) { return (s32)((px - g_JpnCharCachePixels) / LANG_JPN_SLOT_BYTES); }
    static u32 ttl(s32 i) { return g_JpnCacheCacheItems[i] & 3u; }
    static u32 key(s32 i) { return g_JpnCacheCacheItems[i] >> 2; }
    // Claims every slot with small glyphs of blocks 1000 + i (past the source).
    static void fill() {
        // Expects a cache with every slot free. Slots are claimed from the top down, so block 1000
        // lands in slot 123 and block 1123 in slot 0.
        for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) langGetJpnCharPixels((1000 + i) << 1);
    }

    u8 savedJ16[ROMDATA_JFONT_BYTES];
    u8 savedE16[ROMDATA_EFONT_BYTES];
};

TEST_F(LangCacheTest, SmallGlyphTakesTheLastFreeSlotOnce) {
    u8 *a = langGetJpnCharPixels(5 << 1);
    EXPECT_EQ(slotOf(a), 123);
    EXPECT_EQ(a[0], 6); // block 5 of the small glyphs
    EXPECT_EQ(a[95], 6);
    EXPECT_EQ(langGetJpnCharPixels(5 << 1), a);       // found again
    EXPECT_EQ(langGetJpnCharPixels((5 << 1) | 1), a); // bit 0 is the palette's: same key
    EXPECT_EQ(ttl(123), 2u);
    EXPECT_EQ(key(123), 5u);
    s32 used = 0;
    // Three requests for one glyph must have claimed a single slot.
    for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) used += ttl(i) != 0;
    EXPECT_EQ(used, 1);
    // A block past the source is blank.
    u8 *blank = langGetJpnCharPixels(488 << 1);
    EXPECT_EQ(slotOf(blank), 122);
    for (s32 i = 0; i < LANG_JPN_SLOT_BYTES; i++) EXPECT_EQ(blank[i], 0) << i;
}

TEST_F(LangCacheTest, LargeGlyphTakesTheLastFreePair) {
    const s32 code = 0x2000 | (7 << 1);
    u8 *a = langGetJpnCharPixels(code);
    EXPECT_EQ(slotOf(a), 122);
    // Both halves carry the same key, and the caller gets the lower slot's address.
    EXPECT_EQ(key(122), key(123));
    EXPECT_EQ(a[0], 0x87);
    EXPECT_EQ(a[127], 0x87);
    EXPECT_EQ(langGetJpnCharPixels(code), a);
    // Block 53 and above: blank.
    u8 *b = langGetJpnCharPixels(0x2000 | (53 << 1));
    EXPECT_EQ(slotOf(b), 120);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[127], 0);
}

TEST_F(LangCacheTest, FullCacheAnswersSlotZero) {
    fill();
    EXPECT_EQ(langGetJpnCharPixels(3 << 1), g_JpnCharCachePixels);
    // The full cache hands out slot 0 without claiming it: it keeps the key of the last glyph from
    // fill, 1000 + 123.
    EXPECT_EQ(key(0), 1123u); // unchanged
    // Isolated free slots only: a large glyph gets slot 0, a small one a slot.
    for (s32 i = 1; i < LANG_JPN_CACHE_SLOTS; i += 2) g_JpnCacheCacheItems[i] &= ~3u;
    EXPECT_EQ(langGetJpnCharPixels(0x2000 | (2 << 1)), g_JpnCharCachePixels);
    // The failed large request took nothing, so 123, the highest of the freed odd slots, is still
    // there.
    EXPECT_EQ(slotOf(langGetJpnCharPixels(3 << 1)), 123);
}

TEST_F(LangCacheTest, AgeingFreesSlotsButKeepsTheirKeys) {
    u8 *a = langGetJpnCharPixels(9 << 1);
    langTick();
    EXPECT_EQ(ttl(123), 1u);
    langTick();
    EXPECT_EQ(ttl(123), 0u);
    // An age of 0 must stay 0; counting below it would borrow from the key bits.
    langTick();
    EXPECT_EQ(ttl(123), 0u);
    a[0] = 0x55; // a reload would overwrite this
    // The key still matches at age 0, so the slot is revived to age 2 without copying the source
    // again.
    EXPECT_EQ(langGetJpnCharPixels(9 << 1), a);
    EXPECT_EQ(a[0], 0x55);
    EXPECT_EQ(ttl(123), 2u);
    // Once another glyph takes the slot the old key is gone.
    langTick();
    // The second tick brings the age from 2 to 0. With the slot still in use, fill would pass over
    // it and key 9 would survive.
    langTick();
    fill();
    EXPECT_NE(key(123), 9u);
}

TEST_F(LangCacheTest, EnglishHasNoCache) {
    // Drops the cache that SetUp created.
    langResetForTest();
    EXPECT_EQ(langGetJpnCharPixels(5 << 1), nullptr);
    // Ageing without a cache must simply return; reaching the end of the test is the check.
    langTick();
}

} // namespace
