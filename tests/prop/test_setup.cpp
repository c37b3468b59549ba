// The setup loader on stage 33 of the test cartridge: which records it hands
// to the creation at each difficulty and player count, what it links, the
// pads, paths and objectives it reads, and its lines.
#include "level/level_fixture.h"

#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/menu.h"
#include "game/prop/initobjects.h"
#include "game/prop/objective.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "romfile_convert.h"
#include "token.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <functional>
#include <map>
#include <string>

namespace {

// What the creation was handed, by record index; each gets a prop so that
// the link pass has something to link.
struct Handed {
    std::string op;
    ObjectRecord *obj;
};
std::map<int, Handed> sHanded;
PropRecord sProps[TC_DAM_RECORDS];

void recordCreate(ObjectRecord *obj, s32 index, const char *op) {
    sHanded[index] = {op, obj};
    if (index >= 0 && index < TC_DAM_RECORDS) {
        sProps[index] = {};
        sProps[index].rooms[0] = 0xFF;
        obj->prop = &sProps[index];
    }
}

class SetupLoad : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        sHanded.clear();
        g_SetupCreateHook = recordCreate;
        setupResetSwitches();
    }
    void TearDown() override {
        g_SetupCreateHook = nullptr;
        lvlSetSelectedDifficulty(0);
        setupResetSwitches();
        LevelTest::TearDown();
    }
    // Loads stage 33; what the load wrote to stderr and stdout together.
    std::string load33(int difficulty, int players) {
        lvlSetSelectedDifficulty(difficulty);
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { load(TC_ENV_FOG_STAGE, players); }); });
        return err + out;
    }
};

#ifdef QV_TESTCART_PATH
#define SETUP_NEEDS_CART()                                                                                   \
    ScopedTestCartridge cart;                                                                                \
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";                                             \
    ASSERT_TRUE(cart.loaded()) << cart.log
#else
#define SETUP_NEEDS_CART() GTEST_SKIP() << "no test cartridge in this build"
#endif

bool has(const std::string &log, const std::string &line) {
    return log.find(line) != std::string::npos;
}

// Per record, which loads hand it over and how; one row per difficulty and
// player count.
TEST_F(SetupLoad, RecordsByDifficultyAndPlayers) {
    SETUP_NEEDS_CART();
    struct Case {
        int difficulty, players;
        bool diff1Crate, mp2Crate;
    } cases[] = {{0, 1, true, true}, {1, 1, false, true}, {0, 2, true, false}, {1, 2, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", " << c.players << " players");
        sHanded.clear();
        std::string log = load33(c.difficulty, c.players);
        EXPECT_TRUE(has(log, c.players > 1 ? "setup Ump_setupdamZ" : "setup UsetupdamZ ")) << log;
        const std::map<int, const char *> expect = {
            {TC_DAM_CRATE_A, "placed"},      {TC_DAM_CRATE_B, "placed"}, {TC_DAM_CRATE_INSIDE, "inside"},
            {TC_DAM_CRATE_FITTED, "placed"}, {TC_DAM_PISTOL, "placed"},  {TC_DAM_KEY, "placed"},
            {TC_DAM_DOOR, "door"},           {TC_DAM_PANE, "placed"},    {TC_DAM_SWITCH_OBJ, "placed"},
        };
        for (auto &e : expect) {
            ASSERT_TRUE(sHanded.count(e.first)) << "record " << e.first;
            EXPECT_EQ(sHanded[e.first].op, e.second) << "record " << e.first;
        }
        EXPECT_EQ(sHanded.count(TC_DAM_CRATE_DIFF1), c.diff1Crate ? 1u : 0u);
        EXPECT_EQ(sHanded.count(TC_DAM_CRATE_MP2), c.mp2Crate ? 1u : 0u);
        EXPECT_EQ(sHanded.count(TC_DAM_CRATE_OFF), 0u);
        EXPECT_EQ(sHanded.count(TC_DAM_CRATE_BADMODEL), 0u);
        size_t expected = expect.size() + c.diff1Crate + c.mp2Crate;
        EXPECT_EQ(sHanded.size(), expected);

        ObjectRecord *a = sHanded[TC_DAM_CRATE_A].obj;
        EXPECT_EQ(a->damage, 1.5f);
        EXPECT_EQ(a->flags, 0x100u);
        EXPECT_TRUE(a->runtime_bitflags & RUNTIMEBITFLAG_TAGGED);
        // A match brings objects back after they are taken; doors stay.
        EXPECT_EQ((a->header.state & PROPSTATE_RESPAWN) != 0, c.players > 1);
        EXPECT_EQ(sHanded[TC_DAM_DOOR].obj->header.state & PROPSTATE_RESPAWN, 0);
        ObjectRecord *inside = sHanded[TC_DAM_CRATE_INSIDE].obj;
        EXPECT_TRUE(inside->runtime_bitflags & RUNTIMEBITFLAG_INSIDE);

        // The door's motion fields, the pane's portal and opacity.
        DoorRecord *door = (DoorRecord *)sHanded[TC_DAM_DOOR].obj;
        EXPECT_EQ(door->maxFrac, 1.0f);
        EXPECT_NEAR(door->perimFrac, 0.7f, 1e-4);
        EXPECT_EQ(door->autoCloseFrames, 300u);
        TintedGlassRecord *pane = (TintedGlassRecord *)sHanded[TC_DAM_PANE].obj;
        EXPECT_EQ(pane->portalnum, 2);
        EXPECT_EQ(pane->opacity.f, 0.25f);

        // The switch links its object's prop to the door's.
        ASSERT_NE(g_LevelLoadPropSwitch, nullptr);
        EXPECT_EQ(g_LevelLoadPropSwitch->first, &sProps[TC_DAM_SWITCH_OBJ]);
        EXPECT_EQ(g_LevelLoadPropSwitch->second, &sProps[TC_DAM_DOOR]);
        EXPECT_EQ(g_LevelLoadPropSwitch->next, nullptr);
        EXPECT_TRUE(sHanded[TC_DAM_SWITCH_OBJ].obj->runtime_bitflags & RUNTIMEBITFLAG_SWITCH);

        EXPECT_TRUE(has(log,
                        "qv: domakedefaultobj: prop 5 (model id 1, type 3, pad 5) not positioned - no stan "
                        "under its pad; prop has no model\n"))
            << log;
        EXPECT_TRUE(has(log,
                        "modelLoad: BAD modelid=400 header=(nil) (table 0..339)\n"
                        "qv: domakedefaultobj: prop 6 has no model header (model id 400) - prop skipped\n"))
            << log;
        EXPECT_TRUE(has(log, "qv: setup lint: objective 22 is numbered 12 (0-9) - ignored\n")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: pad 5 (p9z) no stan - FIXED room=2 moved=")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: guard 14 (chrnum 1, pad 4) did not spawn\n")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: 2 issue(s) above\n")) << log;
        EXPECT_EQ(setupLintIssues(), 2);
    }
}

// Pads in world units on their named tiles, the sections rebased, the
// objectives and lists registered, the look-ups by index.
TEST_F(SetupLoad, PadsPathsObjectivesAndLookups) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    const float scale = 1.0f / TC_ENV_FOG_LEVELSCALE;
    ASSERT_EQ(setupPadCount(), TC_DAM_PADS);
    ASSERT_EQ(setupBoundPadCount(), TC_DAM_BOUNDPADS);
    for (int i = 0; i < TC_DAM_PADS + TC_DAM_BOUNDPADS; i++) {
        const bool bound = i >= TC_DAM_PADS;
        const TcDamPad &want = bound ? kTcDamBoundPads[i - TC_DAM_PADS] : kTcDamPads[i];
        PadRecord *pad =
            bound ? &setupGetBoundPad(SETUP_BOUNDPAD_BASE + i - TC_DAM_PADS)->pad : setupGetPad(i);
        SCOPED_TRACE(testing::Message() << "pad " << i);
        ASSERT_NE(pad, nullptr);
        EXPECT_STREQ(pad->plink, want.name);
        if (want.room < 0) continue; // moved by the lint check
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(pad->pos.f[k], want.pos[k] * scale, 1e-2);
        ASSERT_NE(pad->stan, nullptr);
        EXPECT_EQ(getTileRoom(pad->stan), want.room);
    }
    EXPECT_EQ(setupGetPad(0)->stan, stanMatchTileName("p1a"));
    EXPECT_NE(setupGetPad(5)->stan, nullptr); // repaired
    EXPECT_EQ(setupGetPad(TC_DAM_PADS), nullptr);
    EXPECT_EQ(setupGetBoundPad(SETUP_BOUNDPAD_BASE + TC_DAM_BOUNDPADS), nullptr);
    EXPECT_NEAR(setupGetBoundPad(10000)->ymax, 100 * scale, 1e-3);

    ASSERT_NE(g_CurrentSetup.patrolpaths, nullptr);
    EXPECT_EQ(g_CurrentSetup.patrolpaths[0].len, 3);
    EXPECT_EQ(g_CurrentSetup.patrolpaths[1].waypoints, nullptr);
    ASSERT_NE(g_CurrentSetup.pathwaypoints, nullptr);
    EXPECT_EQ(g_CurrentSetup.pathwaypoints[1].neighbours[1], 2);
    EXPECT_EQ(g_CurrentSetup.waypointgroups[0].waypoints[2], 2);
    EXPECT_EQ(g_CurrentSetup.ailists[0].ID, TC_DAM_AILIST_ID);
    EXPECT_EQ(g_CurrentSetup.ailists[0].ailist[0], SETUP_AI_ENDLIST);
    EXPECT_STREQ(g_CurrentSetup.boundpadnames[1], "p1c");

    EXPECT_EQ(objectiveGetCount(), 2);
    ASSERT_NE(objective_ptrs[0], nullptr);
    EXPECT_EQ(objective_ptrs[0]->text, TC_DAM_TEXT_OBJ0);
    EXPECT_EQ(objective_ptrs[1]->difficulty, 2);
    EXPECT_EQ(objective_ptrs[1]->text, TC_DAM_TEXT_OBJ1);
    ASSERT_NE(tagFindById(TC_DAM_TAG_ID), nullptr);
    EXPECT_EQ(tagFindById(TC_DAM_TAG_ID)->TaggedObject, setupCommandGetObject(33, TC_DAM_CRATE_A));
    ASSERT_NE(g_RoomEnteredList, nullptr);
    EXPECT_EQ(g_RoomEnteredList->pad, 4);
    ASSERT_NE(g_BriefingTextList, nullptr);
    EXPECT_EQ(g_BriefingTextList->text, TC_DAM_TEXT_WATCH);
    EXPECT_EQ(g_BriefingTextList->menu, 1u);

    EXPECT_EQ(setupRecordCount(), TC_DAM_RECORDS);
    EXPECT_EQ((void *)setupGetPtrToCommandByIndex(0), (void *)g_CurrentSetup.propDefs);
    EXPECT_EQ(setupGetPtrToCommandByIndex(TC_DAM_RECORDS), nullptr);
    EXPECT_EQ(setupGetPtrToCommandByIndex(-1), nullptr);
    EXPECT_EQ(setupCommandGetObject(33, TC_DAM_TAG), nullptr);
    EXPECT_EQ(tagGetCommandIndex(tagFindById(TC_DAM_TAG_ID)), TC_DAM_TAG);
    EXPECT_EQ(setupGetCommandIndexByProp(&sProps[TC_DAM_DOOR]), TC_DAM_DOOR);
    PropDefHeaderRecord *guard = setupGetPtrToCommandByIndex(TC_DAM_GUARD);
    EXPECT_EQ(sizepropdef(guard), 7);
    EXPECT_EQ(((GuardRecord *)guard)->AIListID, TC_DAM_AILIST_ID);
}

// "-noprop" among the option tokens: nothing is created, but tags,
// objectives and the lists are still read.
TEST_F(SetupLoad, NoPropTokenCreatesNothingButReadsTheRest) {
    SETUP_NEEDS_CART();
    selected_num_players = 1;
    prepareStage(1);
    tokenSetString("-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400 -noprop");
    captured(1, [&] { captured(2, [&] { lvlStageLoad(TC_ENV_FOG_STAGE); }); });
    tokenSetString("");
    EXPECT_TRUE(sHanded.empty());
    EXPECT_EQ(objectiveGetCount(), 2);
    ASSERT_NE(tagFindById(TC_DAM_TAG_ID), nullptr);
    EXPECT_EQ(g_LevelLoadPropSwitch, nullptr); // nothing to link
    EXPECT_EQ(setupPadCount(), TC_DAM_PADS);
}

// A stage without a setup entry loads empty and says nothing.
TEST_F(SetupLoad, StagesWithoutASetup) {
    for (int stage : {57, 59}) {
        prepareStage(1);
        std::string err;
        captured(1, [&] { err = captured(2, [&] { proplvreset2(stage); }); });
        EXPECT_EQ(g_CurrentSetup.propDefs, nullptr);
        EXPECT_EQ(g_ptrStageSetupFile, nullptr);
        EXPECT_EQ(setupPadCount(), 0);
        EXPECT_EQ(err.find("qv: setup"), std::string::npos) << err;
    }
    EXPECT_STREQ(setupFileName(33), "UsetupdamZ");
    EXPECT_STREQ(setupFileName(9), "UsetuptlvbunkerZ");
    EXPECT_EQ(setupFileName(57), nullptr);
}

} // namespace

namespace {

// The stage-33 file as the ROM layer hands it to the loader (converted),
// with one change; loaded in place of the stage's file after the stage's
// tiles are in.
struct HostileFile {
    TcLevelFile f = tcLevelDamSetup();
    std::vector<uint8_t> bytes;
    HostileFile() {
        bytes = f.be;
        romfileSetupConvert(bytes.data(), (uint32_t)bytes.size(), "UsetupdamZ", nullptr);
    }
    uint32_t header(int word) const { return *(const uint32_t *)&bytes[(size_t)word * 4]; }
    template <typename T> T *at(uint32_t off) { return (T *)&bytes[off]; }
    ObjectRecord *record(int index) {
        uint32_t off = f.at.at("propdefs");
        for (int i = 0; i < index; i++)
            off += 4 * (uint32_t)sizepropdef(at<PropDefHeaderRecord>(off));
        return at<ObjectRecord>(off);
    }
};

using SetupHostile = SetupLoad;

TEST_F(SetupHostile, OffsetsRecordsAndPadsOutsideTheFile) {
    SETUP_NEEDS_CART();
    struct Case {
        const char *what;
        std::function<uint32_t(HostileFile &)> change; // returns the size to load
        std::vector<std::string> lines;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"pads past the end",
         [](HostileFile &h) {
             *h.at<uint32_t>(6 * 4) = (uint32_t)h.bytes.size() + 0x100;
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup: (memory): pads at 0x", " is outside the ",
          "qv: setup lint: prop 0 (type 3) names pad 1, which the file does not hold (0 pads, 3 bound pads) "
          "- not "
          "created\n"},
         [] {
             EXPECT_EQ(setupPadCount(), 0);
             EXPECT_EQ(g_CurrentSetup.pads, nullptr);
             EXPECT_EQ(sHanded.count(TC_DAM_CRATE_A), 0u);
             EXPECT_EQ(sHanded.count(TC_DAM_CRATE_FITTED), 1u);
         }},
        {"a pad name past the end",
         [](HostileFile &h) {
             PadRecord *pads = h.at<PadRecord>(h.header(6));
             uint32_t bad = (uint32_t)h.bytes.size() + 8;
             memcpy(&pads[3].plink, &bad, 4);
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup: (memory): pad name at 0x"},
         [] {
             ASSERT_EQ(setupPadCount(), TC_DAM_PADS);
             EXPECT_STREQ(setupGetPad(3)->plink, "");
             EXPECT_NE(setupGetPad(3)->stan, nullptr); // found by searching from its position
         }},
        {"no end record",
         [](HostileFile &h) { return h.f.at.at("propdef_end"); },
         {"qv: setup: (memory): propDefs record 25 runs past the end of the file - the stream ends there\n"},
         [] {
             EXPECT_EQ(setupRecordCount(), TC_DAM_RECORDS);
             EXPECT_EQ(setupGetPtrToCommandByIndex(TC_DAM_RECORDS), nullptr);
         }},
        {"pad 57 of six",
         [](HostileFile &h) {
             h.record(TC_DAM_CRATE_B)->pad = 57;
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup lint: prop 1 (type 3) names pad 57, which the file does not hold (6 pads, 3 bound pads) "
          "- not "
          "created\n",
          "qv: setup lint: 3 issue(s) above\n"},
         [] { EXPECT_EQ(sHanded.count(TC_DAM_CRATE_B), 0u); }},
        {"a door on a plain pad",
         [](HostileFile &h) {
             h.record(TC_DAM_DOOR)->pad = 1;
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup lint: door 10 names pad 1, which is not a bound pad of the file (3 bound pads) - not "
          "created\n"},
         [] {
             EXPECT_EQ(sHanded.count(TC_DAM_DOOR), 0u);
             EXPECT_EQ(g_LevelLoadPropSwitch, nullptr); // the switch links to no door
         }},
        {"model -1",
         [](HostileFile &h) {
             h.record(TC_DAM_CRATE_B)->obj = -1;
             return (uint32_t)h.bytes.size();
         },
         {"modelLoad: BAD modelid=-1 ",
          "qv: domakedefaultobj: prop 2 has no model header (model id -1) - prop skipped\n"},
         [] { EXPECT_EQ(sHanded.count(TC_DAM_CRATE_B), 0u); }},
        {"a neighbour list past the end",
         [](HostileFile &h) {
             waypoint *w = h.at<waypoint>(h.header(0));
             uint32_t bad = (uint32_t)h.bytes.size() - 2;
             memcpy(&w[1].neighbours, &bad, 4);
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup: (memory): waypoint neighbours at 0x"},
         [] { EXPECT_EQ(g_CurrentSetup.pathwaypoints[1].neighbours[0], -1); }},
        {"door scale after the doors",
         [](HostileFile &h) {
             // The destroy criterion (two words) becomes a door scale of 0.5.
             PropDefHeaderRecord *r = (PropDefHeaderRecord *)h.record(TC_DAM_OBJ0_DESTROY);
             r->type = PROPDEF_DOOR_SCALE;
             ((GlobalDoorScaleRecord *)r)->Scale = 0x8000;
             return (uint32_t)h.bytes.size();
         },
         {},
         [] {
             EXPECT_EQ(g_DoorScale, 0.5f);
             EXPECT_EQ(sHanded.count(TC_DAM_DOOR), 1u);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load33(0, 1);
        HostileFile h;
        const uint32_t size = c.change(h);
        sHanded.clear();
        std::string err;
        std::string out =
            captured(1, [&] { err = captured(2, [&] { setupLoadFromMemory(33, h.bytes.data(), size); }); });
        const std::string log = err + out;
        for (const std::string &line : c.lines)
            EXPECT_TRUE(has(log, line)) << line << "\n" << log;
        c.check();
    }
}

// The first 32 objects of a load without a tile under their pad are logged,
// the 32nd with the suffix; the 33rd neither logs nor counts.
TEST_F(SetupHostile, UnplacedObjectsStopLoggingAtThirtyTwo) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    setupGetPad(1)->stan = nullptr;
    ObjectRecord *crate = setupCommandGetObject(33, TC_DAM_CRATE_B);
    g_PortNotPositioned = 0;
    std::string err;
    std::string out = captured(1, [&] {
        err = captured(2, [&] {
            for (int i = 0; i < 33; i++)
                domakedefaultobj(33, crate, TC_DAM_CRATE_B);
        });
    });
    const std::string log = err + out,
                      line = "qv: domakedefaultobj: prop 2 (model id 1, type 3, pad 1) not positioned";
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        n++;
    EXPECT_EQ(n, 32u) << log;
    EXPECT_EQ(g_PortNotPositioned, 32);
    const std::string suffix = "; prop has no model (further lines suppressed this load)\n";
    EXPECT_EQ(log.find(suffix),
              log.rfind(line) + line.size() + std::string(" - no stan under its pad").size());
}

} // namespace
