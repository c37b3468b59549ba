// The AI interpreter's run loop on fake chrs and objects: how each command
// ends (advance, jump, switch, yield, end) and what is stored, the budget of
// commands a call, chr commands in an object's list, lists that run off the
// memory holding them, and the QV_AIDBG lines.
#include <gtest/gtest.h>

#include "chr/ai_setup_fixture.h"
#include "core/memp_fixture.h"

#include "game/chr/ai.h"
#include "game/chr/aicmds.h"
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrtravel.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "random.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

#define HI(v) (u8)((v) >> 8)
#define LO(v) (u8)((v)&0xFF)

// Ids of the lists the fixture's setup table holds.
enum { MAIN_ID = 0x0401, OTHER_ID = 0x0402, ABSENT_ID = 0x0500 };

class AiRunLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        savedSetup = g_CurrentSetup;
        savedChrs = g_ActiveChrs;
        savedCount = g_ActiveChrsCount;
        savedSeed = g_randomSeed;
        unsetenv("QV_AIDBG");
        chrTravelResetSwitches();
        aiResetLog();
        for (s32 i = 0; i < 3; i++) {
            chrs[i].chrnum = (s16)(7 + i);
            chrs[i].chrseeshot = chrs[i].chrseedie = -1;
        }
        g_ActiveChrs = chrs;
        g_ActiveChrsCount = 3;
    }
    void TearDown() override {
        aiSetupForget(); // a test that loaded a setup file leaves no slots in its banks
        g_CurrentSetup = savedSetup;
        g_ActiveChrs = savedChrs;
        g_ActiveChrsCount = savedCount;
        g_randomSeed = savedSeed;
        unsetenv("QV_AIDBG");
        chrTravelResetSwitches();
        aiResetLog();
    }
    // The setup's list table: main and other under their ids.
    void lists(const std::vector<u8> &main, const std::vector<u8> &other = {AI_EndList}) {
        mainList = main;
        otherList = other;
        rows[0] = {mainList.data(), MAIN_ID};
        rows[1] = {otherList.data(), OTHER_ID};
        rows[2] = {nullptr, 0};
        g_CurrentSetup.ailists = rows;
    }
    // chr 7 runs main from its start.
    ChrRecord *self() {
        ChrRecord *c = &chrs[0];
        c->ailist = (AIRecord *)mainList.data();
        c->aioffset = 0;
        return c;
    }
    // What the calls printed to standard output and standard error.
    template <class F> static std::string output(F fn) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        fn();
        std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
    static std::string ptr(const void *p) {
        char buf[32];
        snprintf(buf, sizeof buf, "%p", p);
        return buf;
    }

    ChrRecord chrs[3] = {};
    std::vector<u8> mainList, otherList;
    AIListRecord rows[3] = {};

  private:
    stagesetup savedSetup;
    ChrRecord *savedChrs = nullptr;
    s32 savedCount = 0;
    u64 savedSeed = 0;
};

// How commands end and what a call leaves in the chr, over a few calls.
TEST_F(AiRunLoop, EndingsAndWhatIsStored) {
    enum Where { IN_MAIN, IN_OTHER, NO_LIST };
    struct Case {
        const char *what;
        std::vector<u8> main, other;
        s32 calls;
        u8 morale, alertness;
        Where list;
        s32 offset;
    } const cases[] = {
        {"label, yield, test, jump back: the test runs once a call",
         {AI_Label, 1, AI_Yield, AI_AddToMyMorale, 1, AI_GotoFirst, 1, AI_EndList}, {AI_EndList}, 3, 2, 0, IN_MAIN, 3},
        {"the end stores nothing: each call starts again at 0",
         {AI_AddToMyMorale, 1, AI_EndList}, {AI_EndList}, 3, 3, 0, IN_MAIN, 0},
        {"a list switched to that ends: the next call resumes in the old list",
         {AI_AddToMyMorale, 1, AI_Yield, AI_SetChrAiList, 253, HI(OTHER_ID), LO(OTHER_ID), AI_EndList},
         {AI_AddToMyAlertness, 1, AI_EndList}, 3, 1, 2, IN_MAIN, 3},
        {"a switch to an id no table holds leaves no list",
         {AI_AddToMyMorale, 1, AI_SetChrAiList, 253, HI(ABSENT_ID), LO(ABSENT_ID), AI_EndList}, {AI_EndList}, 2, 1,
         0, NO_LIST, 0},
        {"the return list is switched to and yields there",
         {AI_SetReturnAiList, HI(OTHER_ID), LO(OTHER_ID), AI_Return, AI_EndList},
         {AI_AddToMyAlertness, 1, AI_Yield, AI_EndList}, 1, 0, 1, IN_OTHER, 3},
        {"a forward jump lands on the nearer of two labels",
         {AI_GotoNext, 5, AI_AddToMyMorale, 100, AI_Label, 5, AI_AddToMyMorale, 1, AI_Label, 5, AI_AddToMyMorale, 10,
          AI_Yield, AI_EndList},
         {AI_EndList}, 1, 11, 0, IN_MAIN, 13},
        {"a label only behind a taken test: the search restarts the list",
         {AI_AddToMyMorale, 1, AI_Label, 7, AI_IFMyMoraleLessThan, 3, 7, AI_Yield, AI_EndList}, {AI_EndList}, 1, 3, 0,
         IN_MAIN, 8},
        {"a test not taken advances; an opcode outside the set does nothing",
         {AI_IFMyMoraleLessThan, 0, 9, 253, AI_AddToMyMorale, 4, AI_Yield, AI_Label, 9, AI_EndList}, {AI_EndList}, 1,
         4, 0, IN_MAIN, 7},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        lists(k.main, k.other);
        ChrRecord *c = self();
        c->morale = c->alertness = 0;
        for (s32 i = 0; i < k.calls; i++) ai(c, AI_KIND_CHR);
        EXPECT_EQ(c->morale, k.morale);
        EXPECT_EQ(c->alertness, k.alertness);
        const u8 *want = k.list == IN_MAIN ? mainList.data() : k.list == IN_OTHER ? otherList.data() : nullptr;
        EXPECT_EQ((const u8 *)c->ailist, want);
        EXPECT_EQ(c->aioffset, k.offset);
    }
    // The return list stays set.
    EXPECT_EQ(chrs[0].aireturnlist, OTHER_ID);
}

// AI_SetChrAiList aimed at another, sleeping chr: it gets the list from
// offset 0 and sleep 0, and runs it at its next update; a chr id that names
// no chr changes nothing.
TEST_F(AiRunLoop, SetChrAiListWakesAnotherChr) {
    lists({AI_SetChrAiList, 8, HI(OTHER_ID), LO(OTHER_ID), AI_SetChrAiList, 42, HI(OTHER_ID), LO(OTHER_ID),
           AI_Yield},
          {AI_AddToMyMorale, 1, AI_Yield, AI_EndList});
    ChrRecord &b = chrs[1];
    b.ailist = (AIRecord *)mainList.data();
    b.aioffset = 5;
    b.sleep = 90;
    ai(self(), AI_KIND_CHR);
    EXPECT_EQ((const u8 *)b.ailist, otherList.data());
    EXPECT_EQ(b.aioffset, 0);
    EXPECT_EQ(b.sleep, 0);
    EXPECT_EQ(chrs[0].aioffset, 9);
    ai(&b, AI_KIND_CHR);
    EXPECT_EQ(b.morale, 1);
}

// Kinds: a null chr, an object that is neither vehicle nor aircraft, and an
// unknown kind run nothing; an entity without a list does nothing.
TEST_F(AiRunLoop, WhatRunsNothing) {
    lists({AI_AddToMyMorale, 1, AI_SetChrBitfield, 8, 1, AI_Yield, AI_EndList});
    ai(nullptr, AI_KIND_CHR);
    ai(nullptr, AI_KIND_OBJ);
    VehichleRecord v = {};
    v.ai.ailist.list = mainList.data();
    for (u8 type : {(u8)1, (u8)38, (u8)41}) {
        v.base.header.type = type;
        ai(&v, AI_KIND_OBJ);
    }
    ChrRecord *c = self();
    ai(c, 2);
    ai(c, 0);
    EXPECT_EQ(v.ai.aioffset, 0);
    EXPECT_EQ(c->morale, 0);
    EXPECT_EQ(chrs[1].flags2, 0);
    c->ailist = nullptr;
    ai(c, AI_KIND_CHR);
    EXPECT_EQ(c->morale, 0);
}

// The budget: a call of exactly 1,000 commands ending in a yield runs
// through; one more is paused before the yield, stored as a yield would, with
// one line; the next call goes on from there.
TEST_F(AiRunLoop, BudgetReachedAndExceeded) {
    for (s32 labels : {AI_CALL_BUDGET - 1, AI_CALL_BUDGET}) {
        SCOPED_TRACE(labels);
        std::vector<u8> list;
        for (s32 i = 0; i < labels; i++) list.insert(list.end(), {AI_Label, 0});
        list.insert(list.end(), {AI_Yield, AI_AddToMyMorale, 1, AI_EndList});
        lists(list);
        aiResetLog();
        ChrRecord *c = self();
        c->morale = 0;
        const std::string log = output([&] { ai(c, AI_KIND_CHR); });
        const s32 yieldAt = labels * 2;
        if (labels < AI_CALL_BUDGET) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(c->aioffset, yieldAt + 1);
            continue;
        }
        EXPECT_EQ(log, "qv: ai: chr 7 list " + std::to_string(MAIN_ID) + ": 1000 commands without a yield at offset " +
                           std::to_string(yieldAt) + " - paused\n");
        EXPECT_EQ((const u8 *)c->ailist, mainList.data());
        EXPECT_EQ(c->aioffset, yieldAt);
        EXPECT_EQ(output([&] { ai(c, AI_KIND_CHR); }), "");
        EXPECT_EQ(c->aioffset, yieldAt + 1);
        EXPECT_EQ(c->morale, 0);
    }
}

// A list that never yields (a jump back to its label) pauses in every call,
// and says so once for the list until the log is forgotten.
TEST_F(AiRunLoop, EndlessListPausedEveryCallLoggedOnce) {
    lists({AI_Label, 3, AI_AddToMyAlertness, 1, AI_GotoFirst, 3, AI_EndList});
    ChrRecord *c = self();
    std::string log = output([&] {
        for (s32 i = 0; i < 3; i++) ai(c, AI_KIND_CHR);
    });
    EXPECT_EQ(log, "qv: ai: chr 7 list 1025: 1000 commands without a yield at offset 2 - paused\n");
    EXPECT_EQ(c->alertness, 255);
    // Each call paused after 1,000 commands: 333 adds in the first (labels,
    // adds and jumps in turn), then on from where it stopped.
    EXPECT_LT(c->aioffset, 6);
    aiResetLog();
    log = output([&] { ai(c, AI_KIND_CHR); });
    EXPECT_NE(log.find("list 1025: 1000 commands without a yield"), std::string::npos) << log;
}

// An object's list: chr commands are stepped over by their length with one
// line for the list; the flow, random and other-chr commands run; the
// position is stored in the vehicle's or aircraft's record; an aircraft's pad
// preset is its object's pad, a vehicle ignores it.
TEST_F(AiRunLoop, ObjectListSkipsChrCommands) {
    lists({AI_AddToMyMorale, 1, AI_SetChrBitfield, 8, 4, AI_SetMyPadPreset, 0, 12, AI_TRYRunToJarn, 9, AI_Kneel,
           AI_SetNewRandom, AI_IFRandomLessThan, 0, 9, AI_Yield, AI_Label, 9, AI_EndList});
    VehichleRecord v = {};
    AircraftRecord a = {};
    v.base.header.type = PROPDEF_VEHICHLE;
    a.base.header.type = PROPDEF_AIRCRAFT;
    v.base.pad = a.base.pad = 3;
    v.ai.ailist.list = a.ai.ailist.list = mainList.data();
    const std::string log = output([&] {
        ai(&v, AI_KIND_OBJ);
        ai(&a, AI_KIND_OBJ);
        ai(&v, AI_KIND_OBJ);
    });
    EXPECT_EQ(log, "qv: ai: object list 1025: command 130 at offset 0 is for chr lists only - skipped\n");
    EXPECT_EQ(chrs[1].flags2, 4);
    EXPECT_EQ(v.base.pad, 3);
    EXPECT_EQ(a.base.pad, 12);
    EXPECT_EQ(v.ai.aioffset, 16);
    EXPECT_EQ(a.ai.aioffset, 16);
    EXPECT_EQ(v.ai.ailist.list, mainList.data());
    for (const ChrRecord &c : chrs) EXPECT_EQ(c.morale, 0);
}

// QV_AIDBG's four lines, word for word: -1 for an object, "  NULL" when no
// list has the id, the chr a command names, and a PRINT text never used as a
// format.
TEST_F(AiRunLoop, DebugLines) {
    setenv("QV_AIDBG", "1", 1);
    chrTravelResetSwitches();
    lists({AI_SetChrAiList, 8, HI(OTHER_ID), LO(OTHER_ID), AI_SetChrAiList, 9, HI(ABSENT_ID), LO(ABSENT_ID),
           AI_PRINT, '%', 's', '%', 'n', '\n', 0, AI_SetReturnAiList, HI(ABSENT_ID), LO(ABSENT_ID), AI_Return,
           AI_EndList},
          {AI_SetChrAiList, 253, HI(MAIN_ID), LO(MAIN_ID), AI_EndList});
    std::string log = output([&] { ai(self(), AI_KIND_CHR); });
    const std::string other = ptr(otherList.data());
    EXPECT_EQ(log, "qv: ai: chr 7 SetChrAiList(chr 8) id=1026 -> " + other +
                       "\n"
                       "qv: ai: chr 7 SetChrAiList(chr 9) id=1280 -> " + ptr(nullptr) +
                       "  NULL\n"
                       "qv: ai: chr 7 PRINT %s%n\n\n"
                       "qv: ai: chr 7 Return id=1280 -> " + ptr(nullptr) + "  NULL\n");
    EXPECT_EQ(chrs[0].ailist, nullptr);
    // An object: -1, and no Return line (it has no chr).
    AircraftRecord a = {};
    a.base.header.type = PROPDEF_AIRCRAFT;
    a.ai.ailist.list = otherList.data();
    log = output([&] { ai(&a, AI_KIND_OBJ); });
    EXPECT_EQ(log.substr(0, log.find('\n') + 1), "qv: ai: chr -1 SetChrAiList(SELF) id=1025 -> " +
                                                     ptr(mainList.data()) + "\n");
    // Without the switch, nothing is printed.
    unsetenv("QV_AIDBG");
    chrTravelResetSwitches();
    EXPECT_EQ(output([&] { ai(self(), AI_KIND_CHR); }), "");
}

// Lists at the end of a setup file that run off it: the command that would
// read past the file ends the call with the budget's line (the count run so
// far), storing nothing.
TEST_F(AiRunLoop, ListRunningOffItsMemory) {
    TestBanks banks;
    banks.stagePlayers(1);
    struct Case {
        const char *what;
        std::vector<u8> tail;
        s32 count, offset;
    } const cases[] = {
        {"no end command", {AI_AddToMyMorale, 1, AI_Label, 3}, 2, 4},
        {"an AI_PRINT without its zero", {AI_AddToMyMorale, 1, AI_PRINT, 'w', 'a', 'i', 't'}, 1, 2},
        {"arguments the file cuts", {AI_AddToMyMorale, 1, AI_CameraOrbitPad, 0, 0}, 1, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        aiSetupLoad(aiSetupWithTail(k.tail));
        aiResetLog();
        u8 *list = ailistFindById(0x0403);
        ASSERT_NE(list, nullptr);
        ChrRecord *c = &chrs[0];
        c->ailist = (AIRecord *)list;
        c->aioffset = 0;
        c->morale = 0;
        const std::string log = output([&] {
            ai(c, AI_KIND_CHR);
            ai(c, AI_KIND_CHR);
        });
        EXPECT_EQ(log, "qv: ai: chr 7 list 1027: " + std::to_string(k.count) +
                           " commands without a yield at offset " + std::to_string(k.offset) + " - paused\n");
        EXPECT_EQ(c->morale, 2);
        EXPECT_EQ(c->aioffset, 0);
    }
}

} // namespace

#undef HI
#undef LO
