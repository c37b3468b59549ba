// The built-in AI lists run by the interpreter on stage 33's guards, with the
// list's random byte scripted: the game's generator is set so that its next
// draw gives the byte a case needs. What a list did shows in the debug lines
// of its list switches, where it stopped, and what the chr started.
#include "chr/ai_chr_fixture.h"

#include "game/chr/ailist.h"
#include "game/chr/chrreact.h"
#include "game/chr/chrsight.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "random.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

class AiListsRandom : public AiChrWorld {
  protected:
    void SetUp() override {
        AiChrWorld::SetUp();
        savedSeed = g_randomSeed;
        savedVisible = jarnviewGetVisibleToGuardsFlag();
        debug(true);
    }
    void TearDown() override {
        debug(false);
        jarnviewSetVisibleToGuardsFlag(savedVisible);
        alarmDeactivate();
        g_randomSeed = savedSeed;
        aiResetLog();
        AiChrWorld::TearDown();
    }
    static void debug(bool on) {
        if (on)
            setenv("QV_AIDBG", "1", 1);
        else
            unsetenv("QV_AIDBG");
        chrTravelResetSwitches();
    }
    // Stage 33 with guard A standing, free to act, with nothing seen, heard
    // or hit, on built-in list `id` from its start.
    void loadWithAOn(s32 id) {
        load33();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->prop, nullptr);
        a->flags2 = 0;
        a->chrflags &= ~(u32)(CHRFLAG_NEAR_MISS | CHRFLAG_HAS_BEEN_ON_SCREEN);
        a->lastseetarget60 = a->lastheartarget60 = 0;
        a->chrseeshot = a->chrseedie = -1;
        a->numarghs = a->numclosearghs = 0;
        a->visionrange = 0; // the player is never in sight
        a->aireturnlist = -1;
        // Standing settled (a loaded guard is still turning to its heading).
        a->actiontype = ACT_STAND;
        a->act_stand = {};
        start(a, id);
        ASSERT_TRUE(chrHasStoppedOrPatroling(a));
    }
    static void start(ChrRecord *chr, s32 id) {
        chr->ailist = (AIRecord *)ailistFindById(id);
        chr->aioffset = 0;
        ASSERT_NE(chr->ailist, nullptr) << id;
    }
    // Sets the generator so that its next draw's low byte, the byte
    // AI_SetNewRandom gives the list, is `byte`.
    static void nextRandomByte(u8 byte) {
        u64 state = g_randomSeed;
        for (s32 i = 0; i < 1 << 16; i++) {
            const u64 before = state;
            if ((randomGetNextFrom(&state) & 0xFF) == byte) {
                g_randomSeed = before;
                return;
            }
        }
        FAIL() << "no draw gives " << (int)byte;
    }
    // One update of the chr's list: the lists it switched to by
    // AI_SetChrAiList (their ids) and by AI_Return ("ret" and the id), and
    // its PRINT texts, in order, separated by spaces.
    std::string update(ChrRecord *chr) {
        std::string out;
        lastErr = captured(2, [&] { out = captured(1, [&] { ai(chr, AI_KIND_CHR); }); });
        lastOut = out;
        std::string trail;
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            at = end + 1;
            size_t k;
            std::string word;
            if ((k = line.find("SetChrAiList(SELF) id=")) != std::string::npos)
                word = std::to_string(atoi(line.c_str() + k + 22));
            else if ((k = line.find(" Return id=")) != std::string::npos)
                word = "ret " + std::to_string(atoi(line.c_str() + k + 11));
            else if ((k = line.find(" PRINT ")) != std::string::npos)
                word = "print " + line.substr(k + 7);
            else
                continue;
            trail += (trail.empty() ? "" : " ") + word;
        }
        return trail;
    }
    // Where the chr would go on from: its list's id and offset.
    static bool on(const ChrRecord *chr, s32 id) { return (const u8 *)chr->ailist == ailistFindById(id); }
    // The offset just past the first AI_Yield at or after `from` in list id.
    static u16 afterYield(s32 id, s32 from) {
        const u8 *list = ailistFindById(id);
        for (s32 at = from; at >= 0; at = ailistNext(list, at))
            if (list[at] == AI_Yield) return (u16)(at + 1);
        return 0;
    }

    u64 savedSeed = 0;
    s32 savedVisible = 0;
    std::string lastOut, lastErr; // what the last update printed
};

// List 2, a near miss: the byte above 127 sends the guard to list 6 (which
// reacts and returns to list 2), 127 and below to list 10 (which looks
// surprised and waits there); either way the return list is 2.
TEST_F(AiListsRandom, WatchLoopNearMissByte) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        u8 byte;
        const char *trail;
        s32 stopsOn;
    } const cases[] = {{127, "10", 10}, {128, "6 ret 2", 2}, {0, "10", 10}, {255, "6 ret 2", 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE((int)k.byte);
        loadWithAOn(2);
        EXPECT_EQ(update(a), "") << "the first update only yields";
        a->chrflags |= CHRFLAG_NEAR_MISS;
        nextRandomByte(k.byte);
        EXPECT_EQ(update(a), k.trail);
        EXPECT_TRUE(on(a, k.stopsOn));
        EXPECT_EQ(a->aireturnlist, 2);
        // List 6 marks the reaction; list 10 does not.
        EXPECT_EQ((a->flags2 & 1) != 0, k.stopsOn == 2);
        if (k.stopsOn == 10) EXPECT_EQ(a->random, k.byte);
    }
}

// List 2 with nothing to react to: the idle animation (list 3) only for the
// bytes 0 and 1.
TEST_F(AiListsRandom, WatchLoopIdleByte) {
    LEVEL_NEEDS_TEST_CART();
    for (const u8 byte : {0, 1, 2, 200}) {
        SCOPED_TRACE((int)byte);
        loadWithAOn(2);
        update(a);
        nextRandomByte(byte);
        const std::string trail = update(a);
        // List 3 plays one and returns to list 2, which waits again.
        EXPECT_EQ(trail, byte <= 1 ? "3 ret 2" : "");
        EXPECT_TRUE(on(a, 2));
        EXPECT_EQ(a->aioffset, afterYield(2, 0));
        EXPECT_EQ(a->aireturnlist, byte <= 1 ? 2 : -1);
    }
}

// List 3: one byte chooses the idle animation (50 -> 154, 51 -> 155, up to
// 250 -> 158, above -> 159), each played to its end frame with bits 0x18,
// then the list returns.
TEST_F(AiListsRandom, IdleAnimationByte) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        u8 byte;
        s16 anim;
        f32 end;
    } const cases[] = {{50, 154, 193}, {51, 155, 294}, {150, 156, 183}, {200, 157, 123}, {250, 158, 56},
                       {251, 159, 137}};
    for (const Case &k : cases) {
        SCOPED_TRACE((int)k.byte);
        loadWithAOn(3);
        a->aireturnlist = 1;
        nextRandomByte(k.byte);
        EXPECT_EQ(update(a), "ret 1");
        const std::string log = lastOut + lastErr;
        EXPECT_TRUE(on(a, 1));
        EXPECT_EQ(a->random, k.byte);
        if (a->actiontype == ACT_ANIM) {
            EXPECT_EQ(a->act_anim.animnum, k.anim);
            EXPECT_EQ(a->act_anim.endframe, k.end);
        } else {
            // The cartridge has no record at that place: the refusal names
            // the one animation asked for.
            EXPECT_NE(log.find("animation " + std::to_string(k.anim) + " "), std::string::npos)
                << (int)a->actiontype << "\n" << log;
            EXPECT_EQ(log.find("qv: chr: animation "), log.rfind("qv: chr: animation ")) << log;
        }
    }
}

// List 9: a chr that stops 120 units (12 decimetres) from its preset pad
// does not try the alarm there and goes straight to list 8; at 80 units it
// presses the alarm (an object stands at the pad) and waits for that.
TEST_F(AiListsRandom, AlarmOnlyWithinTenDecimetres) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        f32 dist;
        bool alarm;
    } const cases[] = {{120.0f, false}, {80.0f, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.dist);
        loadWithAOn(9);
        ObjectRecord *crate = (ObjectRecord *)setupGetPtrToCommandByIndex(TC_DAM_CRATE_A);
        ASSERT_NE(crate, nullptr);
        a->padpreset1 = crate->pad;
        PadRecord *pad = chrFindPad(a, 9000);
        ASSERT_NE(pad, nullptr);
        update(a);
        // A hit from close by: the guard runs to its pad at once.
        a->numclosearghs = a->numarghs = 1;
        EXPECT_EQ(update(a), "");
        // It arrives (stands) at the distance.
        a->actiontype = ACT_STAND;
        a->act_stand = {};
        a->prop->pos = pad->pos;
        a->prop->pos.x += k.dist;
        ASSERT_NEAR(chrGetDistanceToPad(a, 9000), k.dist, 0.01f);
        const std::string trail = update(a);
        EXPECT_EQ(a->actiontype == ACT_STARTALARM, k.alarm) << (int)a->actiontype;
        if (k.alarm) {
            EXPECT_EQ(trail, "");
            EXPECT_TRUE(on(a, 9)) << "waits for the alarm to end";
        } else {
            EXPECT_EQ(trail.substr(0, 1), "8") << trail;
            EXPECT_EQ(a->aireturnlist, 2);
        }
    }
}

// List 11: a chr that has been on screen chases (list 8) and never clones;
// one that has not goes back to list 2 when its clone exists, clones itself
// with list 12 for the clone when it can (then list 2), and chases when it
// cannot.
TEST_F(AiListsRandom, HearingClonesOnlyUnseenChrs) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        const char *what;
        bool seen, cloneExists, cloneSource;
        const char *first; // the first list switched to
        bool cloned;
    } const cases[] = {
        {"seen", true, false, true, "8", false},
        {"unseen, its clone exists", false, true, true, "2", false},
        {"unseen, cloned", false, false, true, "2", true},
        {"unseen, cannot clone", false, false, false, "8", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        loadWithAOn(11);
        ASSERT_NE(b, nullptr);
        const s32 number = a->chrnum + 10000;
        if (k.seen) a->chrflags |= CHRFLAG_HAS_BEEN_ON_SCREEN;
        if (k.cloneSource) a->chrflags |= CHRFLAG_CLONE;
        if (k.cloneExists) b->chrnum = (s16)number;
        ChrRecord *before = chrFindByLiteralId(number);
        const std::string trail = update(a);
        EXPECT_EQ(trail.substr(0, trail.find(' ')), k.first) << trail;
        EXPECT_TRUE(a->flags2 & 1);
        ChrRecord *clone = chrFindByLiteralId(number);
        if (k.cloned) {
            EXPECT_EQ(before, nullptr);
            ASSERT_NE(clone, nullptr);
            EXPECT_EQ((const u8 *)clone->ailist, ailistFindById(12));
        } else {
            EXPECT_EQ(clone, before);
        }
    }
}

// List 13: when no route to the player is found it prints "no go!" (only
// under QV_AIDBG) and goes on waiting for a line of sight either way.
TEST_F(AiListsRandom, CombatLoopNoRoutePrintsOnlyUnderDebug) {
    LEVEL_NEEDS_TEST_CART();
    for (const bool dbg : {true, false}) {
        SCOPED_TRACE(dbg);
        loadWithAOn(13);
        debug(dbg);
        jarnviewSetVisibleToGuardsFlag(0);
        g_SeenJarnRecentlyGuardCount = 10; // chasing refused: no route
        std::string out;
        captured(2, [&] { out = captured(1, [&] { ai(a, AI_KIND_CHR); }); });
        EXPECT_EQ(out.find("PRINT no go!") != std::string::npos, dbg) << out;
        const u16 waiting = afterYield(13, 0);
        EXPECT_TRUE(on(a, 13));
        EXPECT_EQ(a->aioffset, waiting);
        // Moving, out of sight: still waiting at the same place.
        a->actiontype = ACT_GOPOS;
        captured(2, [&] { out = captured(1, [&] { ai(a, AI_KIND_CHR); }); });
        EXPECT_EQ(a->aioffset, waiting);
        EXPECT_EQ(out.find("no go!"), std::string::npos);
    }
}

// List 15 ends the stage on its first run (the camera asked once) and then
// idles on list 1; later updates end nothing more.
TEST_F(AiListsRandom, EndListEndsTheStageOnceThenIdles) {
    LEVEL_NEEDS_TEST_CART();
    loadWithAOn(15);
    const s32 savedToggle = cameraBufferToggle, savedCounter = cameraFrameCounter2;
    cameraBufferToggle = 1;
    cameraFrameCounter2 = 0;
    EXPECT_EQ(update(a), "1");
    EXPECT_EQ(cameraFrameCounter2, 1);
    EXPECT_TRUE(on(a, 1));
    EXPECT_EQ(a->aioffset, afterYield(1, 0));
    cameraFrameCounter2 = 0;
    EXPECT_EQ(update(a), "");
    EXPECT_EQ(cameraFrameCounter2, 0);
    cameraBufferToggle = savedToggle;
    cameraFrameCounter2 = savedCounter;
}

} // namespace
