// The setup loader and the object creation on stage 33 of the test
// cartridge: which records become objects at each difficulty and player
// count, where they stand and in which rooms, what the loader links, the
// pads, paths and objectives it reads, and its lines.
#include "level/level_fixture.h"

#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/model/modelinst.h"
#include "game/player/items.h"
#include "game/prop/alarm.h"
#include "game/prop/door.h"
#include "game/prop/initobjects.h"
#include "game/prop/objfree.h"
#include "game/prop/objective.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/objshot.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/propmodels.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/prop/weaponobj.h"
#include "romfile_convert.h"
#include "token.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_models.h"
#include "test_text.h"

#include <math.h>
#include <string.h>

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class SetupLoad : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        setupResetSwitches();
        mpWeaponsResetForTest();
    }
    void TearDown() override {
        lvlSetSelectedDifficulty(0);
        mpWeaponsResetForTest();
        lastmpweaponnum = -1;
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

#define SETUP_NEEDS_CART() LEVEL_NEEDS_TEST_CART()

ObjectRecord *record(int index) {
    return setupCommandGetObject(TC_ENV_FOG_STAGE, index);
}

bool inActiveList(PropRecord *prop) {
    int steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev)
        if (p == prop) return true;
    return false;
}

// Per record, which loads create it, where it stands and in which rooms; one
// row per difficulty and player count.
TEST_F(SetupLoad, RecordsByDifficultyAndPlayers) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#endif
    struct Case {
        int difficulty, players;
        bool diff1Crate, mp2Crate;
    } cases[] = {{0, 1, true, true},  {1, 1, false, true}, {0, 2, true, false}, {1, 2, false, false},
                 // A match has no difficulty (-1): no record is left out for one.
                 {-1, 2, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", " << c.players << " players");
        // A cartridge of its own per load: the level file is resolved in
        // place inside the image, and an image the test heap put below
        // 0x10000000 would not take a second load.
        ScopedTestCartridge cart;
        if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";
        ASSERT_TRUE(cart.loaded()) << cart.log;
        std::string log = load33(c.difficulty, c.players);
        EXPECT_TRUE(has(log, c.players > 1 ? "setup Ump_setupdamZ" : "setup UsetupdamZ ")) << log;

        // Placed records: their prop, first room and position.
        for (const TcDamPlaced &want : kTcDamPlaced) {
            SCOPED_TRACE(testing::Message() << "record " << want.record);
            ObjectRecord *obj = record(want.record);
            ASSERT_NE(obj, nullptr);
            const bool kept = (want.record != TC_DAM_CRATE_DIFF1 || c.diff1Crate) &&
                              (want.record != TC_DAM_CRATE_MP2 || c.mp2Crate);
            if (!kept) {
                EXPECT_EQ(obj->prop, nullptr);
                continue;
            }
            ASSERT_NE(obj->prop, nullptr);
            PropRecord *prop = obj->prop;
            EXPECT_EQ(prop->rooms[0], want.room);
            EXPECT_NEAR(prop->pos.x, TC_DAM_WORLD(want.pos[0]), 0.05f);
            EXPECT_NEAR(prop->pos.y, TC_DAM_WORLD(want.pos[1]) + want.lift, 0.05f);
            EXPECT_NEAR(prop->pos.z, TC_DAM_WORLD(want.pos[2]), 0.05f);
            EXPECT_TRUE(prop->flags & PROPFLAG_ENABLED);
            EXPECT_TRUE(inActiveList(prop));
            EXPECT_EQ(prop->type, want.record == TC_DAM_DOOR      ? PROP_TYPE_DOOR
                                  : want.record == TC_DAM_PISTOL ? PROP_TYPE_WEAPON
                                                                 : PROP_TYPE_OBJ);
            // A match brings objects back after they are taken; doors stay.
            EXPECT_EQ((obj->header.state & PROPSTATE_RESPAWN) != 0, c.players > 1 && want.record != TC_DAM_DOOR);
            EXPECT_EQ((obj->runtime_bitflags & RUNTIMEBITFLAG_ONOBJECT) != 0, want.lift > 4);
        }
        for (int off : {TC_DAM_CRATE_OFF, TC_DAM_CRATE_BADMODEL}) EXPECT_EQ(record(off)->prop, nullptr) << off;

        ObjectRecord *a = record(TC_DAM_CRATE_A);
        EXPECT_EQ(a->damage, 1.5f);
        EXPECT_EQ(a->flags, 0x100u);
        EXPECT_TRUE(a->runtime_bitflags & RUNTIMEBITFLAG_TAGGED);
        EXPECT_TRUE(a->header.state & PROPSTATE_EXT_COLISION_BLOCK);
        EXPECT_NE(a->ptr_allocated_collisiondata_block, nullptr);

        // Inside crate A: a prop hung under A's, out of the active list.
        ObjectRecord *inside = record(TC_DAM_CRATE_INSIDE);
        ASSERT_NE(inside->prop, nullptr);
        EXPECT_TRUE(inside->runtime_bitflags & RUNTIMEBITFLAG_INSIDE);
        EXPECT_EQ(inside->prop->parent, a->prop);
        EXPECT_FALSE(inActiveList(inside->prop));

        // The fitted crate fills its box: its model scale grows, its axes stay.
        ObjectRecord *fitted = record(TC_DAM_CRATE_FITTED);
        ASSERT_NE(fitted->model, nullptr);
        EXPECT_NEAR(fitted->model->scale, TC_DAM_FITTED_SCALE, 1e-3);
        EXPECT_EQ(record(TC_DAM_PISTOL)->model->scale, kPropModelFileRows[TC_DAM_MODEL_PISTOL].scale);

        // The door: its motion fields, rooms either side, its portal off.
        DoorRecord *door = (DoorRecord *)record(TC_DAM_DOOR);
        EXPECT_EQ(door->maxFrac, 1.0f);
        EXPECT_NEAR(door->perimFrac, 0.7f, 1e-4);
        EXPECT_EQ(door->autoCloseFrames, 300u);
        EXPECT_EQ(door->openPosition, 0.0f);
        EXPECT_EQ(door->portalNumber, TC_DAM_DOOR_PORTAL);
        EXPECT_EQ(door->base.prop->rooms[1], TC_DAM_DOOR_ROOM2);
        EXPECT_EQ(door->base.prop->rooms[2], PROP_ROOM_END);
        EXPECT_EQ(bgGetDataPortalsControlBytes1Bit1(TC_DAM_DOOR_PORTAL), 1);
        EXPECT_EQ(bgGetDataPortalsControlBytes1Bit1(TC_DAM_PANE_PORTAL), 0);
        TintedGlassRecord *pane = (TintedGlassRecord *)record(TC_DAM_PANE);
        EXPECT_EQ(pane->portalnum, TC_DAM_PANE_PORTAL);
        EXPECT_EQ(pane->opacity.f, 0.25f);

        // The switch links its object's prop to the door's.
        ASSERT_NE(g_LevelLoadPropSwitch, nullptr);
        EXPECT_EQ(g_LevelLoadPropSwitch->first, record(TC_DAM_SWITCH_OBJ)->prop);
        EXPECT_EQ(g_LevelLoadPropSwitch->second, door->base.prop);
        EXPECT_EQ(g_LevelLoadPropSwitch->next, nullptr);
        EXPECT_TRUE(record(TC_DAM_SWITCH_OBJ)->runtime_bitflags & RUNTIMEBITFLAG_SWITCH);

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
        // The placeholder guard is made; guards C (pad 500) and D (body 200)
        // are refused.
        EXPECT_FALSE(has(log, "qv: setup lint: guard 14 (chrnum 1, pad 4) did not spawn\n")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: guard 27 (chrnum 4, pad 500) did not spawn\n")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: guard 28 (chrnum 6, pad 11) did not spawn\n")) << log;
        EXPECT_TRUE(has(log, "qv: setup lint: 3 issue(s) above\n")) << log;
        EXPECT_EQ(setupLintIssues(), 3);
    }
}

// The prop model table: every row's file loads once per stage; numbers
// outside the table are refused with their line; a file the image lacks
// gives no header.
TEST_F(SetupLoad, ModelTableLoadsEachFileOncePerStage) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    for (const TcPropModel &m : kTcPropModels) {
        SCOPED_TRACE(m.model);
        ModelFileHeader *h = propModelHeader(m.model);
        ASSERT_NE(h, nullptr); // loaded by the setup
        EXPECT_STREQ(PitemZ_entries[m.model].filename, kPropModelFileRows[m.model].filename);
        EXPECT_EQ(h->RootNode->Opcode & 0xFF, MODELNODE_OPCODE_GROUP);
        EXPECT_EQ(h->RootNode->Child->Opcode & 0xFF, MODELNODE_OPCODE_BBOX);
        const ModelRoData_BoundingBoxRecord &box = h->RootNode->Child->Data->BoundingBox;
        EXPECT_EQ(box.xmin, m.bounds[0]);
        EXPECT_EQ(box.ymax, m.bounds[3]);
        // The table's radius holds every corner of the model: the on-screen
        // test sees the whole model, not only its centre.
        for (int c = 0; c < 8; c++) {
            const float x = m.bounds[c & 1], y = m.bounds[2 + (c >> 1 & 1)], z = m.bounds[4 + (c >> 2 & 1)];
            EXPECT_LE(x * x + y * y + z * z, h->BoundingVolumeRadius * h->BoundingVolumeRadius) << c;
        }
        EXPECT_EQ(modelLoad(m.model), 0);
    }
    EXPECT_GT(getinstsize(record(TC_DAM_DOOR)->model), 0.0f);
    EXPECT_GT(getinstsize(record(TC_DAM_CRATE_A)->model), 0.0f);
    setupPropModelsForget();
    EXPECT_EQ(PitemZ_entries[TC_DAM_MODEL_BOX].header->RootNode, nullptr);
    std::string err;
    std::string log = captured(1, [&] {
        err = captured(2, [&] {
            EXPECT_EQ(modelLoad(TC_DAM_MODEL_BOX), 1);
            EXPECT_EQ(modelLoad(-1), 0);
            EXPECT_EQ(modelLoad(PROP_MODEL_ROWS), 0);
            EXPECT_EQ(modelLoad(7), 0); // no such file in the image
            EXPECT_EQ(modelLoad(7), 0);
        });
    });
    log = err + log;
    EXPECT_TRUE(has(log, "qv: modelLoad: Pprop007Z (model id 7) is not in the ROM image - no model this stage\n"))
        << log;
    EXPECT_NE(propModelHeader(TC_DAM_MODEL_BOX), nullptr);
    EXPECT_EQ(propModelHeader(7), nullptr);
    EXPECT_TRUE(has(log, "modelLoad: BAD modelid=-1 header=(nil) (table 0..339)\n")) << log;
    EXPECT_TRUE(has(log, "modelLoad: BAD modelid=340 header=(nil) (table 0..339)\n")) << log;
    EXPECT_EQ(kPropModelFileRows[0].scale, 1.0f);
    EXPECT_EQ(kPropModelFileRows[TC_DAM_MODEL_PISTOL].scale, 0.1f);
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
    EXPECT_EQ(g_CurrentSetup.patrolpaths[1].len, 4);
    EXPECT_EQ(g_CurrentSetup.patrolpaths[2].waypoints, nullptr);
    ASSERT_NE(g_CurrentSetup.pathwaypoints, nullptr);
    EXPECT_EQ(g_CurrentSetup.pathwaypoints[1].neighbours[1], 2);
    EXPECT_EQ(g_CurrentSetup.waypointgroups[1].waypoints[1], 3);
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
    EXPECT_EQ(setupGetCommandIndexByProp(record(TC_DAM_DOOR)->prop), TC_DAM_DOOR);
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
    for (int i = 0; i < TC_DAM_RECORDS; i++) {
        if (ObjectRecord *obj = record(i)) {
            EXPECT_EQ(obj->prop, nullptr) << i;
        }
    }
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
        std::function<void(HostileFile &)> check;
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
         [](HostileFile &h) {
             EXPECT_EQ(setupPadCount(), 0);
             EXPECT_EQ(g_CurrentSetup.pads, nullptr);
             EXPECT_EQ(h.record(TC_DAM_CRATE_A)->prop, nullptr);
             EXPECT_NE(h.record(TC_DAM_CRATE_FITTED)->prop, nullptr);
         }},
        {"a pad name past the end",
         [](HostileFile &h) {
             PadRecord *pads = h.at<PadRecord>(h.header(6));
             uint32_t bad = (uint32_t)h.bytes.size() + 8;
             memcpy(&pads[3].plink, &bad, 4);
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup: (memory): pad name at 0x"},
         [](HostileFile &) {
             ASSERT_EQ(setupPadCount(), TC_DAM_PADS);
             EXPECT_STREQ(setupGetPad(3)->plink, "");
             EXPECT_NE(setupGetPad(3)->stan, nullptr); // found by searching from its position
         }},
        {"no end record",
         [](HostileFile &h) { return h.f.at.at("propdef_end"); },
         {"qv: setup: (memory): propDefs record " + std::to_string(TC_DAM_RECORDS) +
          " runs past the end of the file - the stream ends there\n"},
         [](HostileFile &) {
             EXPECT_EQ(setupRecordCount(), TC_DAM_RECORDS);
             EXPECT_EQ(setupGetPtrToCommandByIndex(TC_DAM_RECORDS), nullptr);
         }},
        {"pad 57 of sixteen",
         [](HostileFile &h) {
             h.record(TC_DAM_CRATE_B)->pad = 57;
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup lint: prop 1 (type 3) names pad 57, which the file does not hold (16 pads, 3 bound pads) "
          "- not "
          "created\n",
          "qv: setup lint: 4 issue(s) above\n"}, // with the objective's and the two refused guards' lines
         [](HostileFile &h) { EXPECT_EQ(h.record(TC_DAM_CRATE_B)->prop, nullptr); }},
        {"a door on a plain pad",
         [](HostileFile &h) {
             h.record(TC_DAM_DOOR)->pad = 1;
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup lint: door 10 names pad 1, which is not a bound pad of the file (3 bound pads) - not "
          "created\n"},
         [](HostileFile &h) {
             EXPECT_EQ(h.record(TC_DAM_DOOR)->prop, nullptr);
             EXPECT_EQ(g_LevelLoadPropSwitch, nullptr); // the switch links to no door
         }},
        {"model -1",
         [](HostileFile &h) {
             h.record(TC_DAM_CRATE_B)->obj = -1;
             return (uint32_t)h.bytes.size();
         },
         {"modelLoad: BAD modelid=-1 ",
          "qv: domakedefaultobj: prop 2 has no model header (model id -1) - prop skipped\n"},
         [](HostileFile &h) { EXPECT_EQ(h.record(TC_DAM_CRATE_B)->prop, nullptr); }},
        {"a neighbour list past the end",
         [](HostileFile &h) {
             waypoint *w = h.at<waypoint>(h.header(0));
             uint32_t bad = (uint32_t)h.bytes.size() - 2;
             memcpy(&w[1].neighbours, &bad, 4);
             return (uint32_t)h.bytes.size();
         },
         {"qv: setup: (memory): waypoint neighbours at 0x"},
         [](HostileFile &) { EXPECT_EQ(g_CurrentSetup.pathwaypoints[1].neighbours[0], -1); }},
        {"door scale after the doors",
         [](HostileFile &h) {
             // The destroy criterion (two words) becomes a door scale of 0.5.
             PropDefHeaderRecord *r = (PropDefHeaderRecord *)h.record(TC_DAM_OBJ0_DESTROY);
             r->type = PROPDEF_DOOR_SCALE;
             ((GlobalDoorScaleRecord *)r)->Scale = 0x8000;
             return (uint32_t)h.bytes.size();
         },
         {},
         [](HostileFile &h) {
             // The door before it keeps its box.
             EXPECT_EQ(g_DoorScale, 0.5f);
             EXPECT_NE(h.record(TC_DAM_DOOR)->prop, nullptr);
             EXPECT_NEAR(setupGetBoundPad(10000)->xmin, TC_DAM_WORLD(-5), 1e-3);
         }},
        {"a guard attribute after its guard",
         [](HostileFile &h) {
             // The tag (four words) becomes the attribute of guard 1, a
             // grenade chance of 200 out of 256 (a byte past the signed
             // range), and a one-word record that does nothing.
             GuardAttributeRecord *a = (GuardAttributeRecord *)h.record(TC_DAM_TAG);
             a->hdr.type = PROPDEF_GUARD_ATTRIBUTE;
             a->chrnum = 1;
             a->GrenadeProb = (s8)200;
             // Its third word as the cartridge holds it: the loader turns it.
             u32 *w = (u32 *)a;
             w[2] = __builtin_bswap32(w[2]);
             ((PropDefHeaderRecord *)(a + 1))->type = PROPDEF_UNK16;
             return (uint32_t)h.bytes.size();
         },
         {},
         [](HostileFile &) {
             ChrRecord *chr = chrFindByLiteralId(1);
             ASSERT_NE(chr, nullptr);
             EXPECT_EQ(chr->grenadeprob, 200);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load33(0, 1);
        HostileFile h;
        const uint32_t size = c.change(h);
        std::string err;
        std::string out =
            captured(1, [&] { err = captured(2, [&] { setupLoadFromMemory(33, h.bytes.data(), size); }); });
        const std::string log = err + out;
        for (const std::string &line : c.lines)
            EXPECT_TRUE(has(log, line)) << line << "\n" << log;
        c.check(h);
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

// A door scale read before a door moves the door's pad towards its portal
// (it lies in the portal's plane here, so it stays) and narrows its box.
TEST_F(SetupHostile, DoorScaleBeforeTheDoorNarrowsIt) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    HostileFile h;
    DoorRecord fresh;
    memcpy(&fresh, h.record(TC_DAM_DOOR), sizeof fresh);
    // The loader completes the health's halves before the creation sees it.
    fresh.base.damagefixed = (s32)((u32)fresh.base.damagefixed << 16 | (u32)fresh.base.damagefixed >> 16);
    BoundPadRecord *pad = setupGetBoundPad(10000);
    const coord3d before = pad->pad.pos;
    const DoorRecord *loaded = (DoorRecord *)record(TC_DAM_DOOR);
    g_DoorScale = 0.5f;
    captured(1, [&] { setupDoor(33, &fresh, TC_DAM_DOOR); });
    g_DoorScale = 1.0f;
    EXPECT_NEAR(pad->xmin, TC_DAM_WORLD(-5) * 0.5f, 1e-3);
    EXPECT_NEAR(pad->xmax, TC_DAM_WORLD(5) * 0.5f, 1e-3);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(pad->pad.pos.f[k], before.f[k], 1e-2) << k;
    ASSERT_NE(fresh.base.prop, nullptr);
    EXPECT_EQ(fresh.portalNumber, TC_DAM_DOOR_PORTAL);
    // Its thickness (the model's z against the box's x) halves.
    auto len = [](const Mtxf &m, int r) { return sqrtf(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]); };
    EXPECT_NEAR(len(fresh.base.mtx, 2) / len(fresh.base.mtx, 0), 0.5f * len(loaded->base.mtx, 2) / len(loaded->base.mtx, 0),
                1e-3);
}

// Fitting a model into a bound pad's box: which axes, the uniform case, the
// split between model scale and matrix, the flattening rule.
TEST(SetupFit, AxesUniformAndFlatBoxes) {
    struct Case {
        const char *what;
        u32 flags;
        f32 box[6];              // the pad's box
        f32 scale, col[3];       // model scale and matrix axis lengths after
    } cases[] = {
        // Model 0..20 in x, 0..10 in y and z (model scale 1).
        // Shrinking stays in the matrix: the model scale only grows.
        {"uniform: the smallest ratio", 0x10, {-5, 5, 0, 10, 0, 10}, 1.0f, {0.5f, 0.5f, 0.5f}},
        {"uniform, grown", 0x10, {-20, 20, 0, 30, 0, 40}, 2.0f, {1, 1, 1}},
        {"x only", 0x20, {-5, 5, 0, 40, 0, 40}, 1.0f, {0.5f, 1, 1}},
        {"y only, grown: the model scale takes it", 0x40, {-50, 50, 0, 30, 0, 40}, 3.0f, {1 / 3.0f, 1, 1 / 3.0f}},
        {"hanging: y against the box's z", 0x40 | 0x2, {-50, 50, 0, 30, 0, 20}, 2.0f, {0.5f, 1, 0.5f}},
        {"a flat box fits nothing", 0x20, {0, 0, 0, 10, 0, 10}, 1.0f, {1, 1, 1}},
        {"no axis flags", 0, {-50, 50, 0, 30, 0, 40}, 1.0f, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model model = {};
        model.scale = 1.0f;
        ObjectRecord obj = {};
        obj.model = &model;
        obj.flags = c.flags;
        BoundPadRecord pad = {};
        pad.xmin = c.box[0], pad.xmax = c.box[1], pad.ymin = c.box[2], pad.ymax = c.box[3], pad.zmin = c.box[4],
        pad.zmax = c.box[5];
        ModelRoData_BoundingBoxRecord box = {0, 0, 20, 0, 10, 0, 10};
        Mtxf m;
        matrix_4x4_set_identity(&m);
        setupFitToBoundPad(&obj, &pad, &box, &m);
        EXPECT_NEAR(model.scale, c.scale, 1e-5);
        for (int r = 0; r < 3; r++) EXPECT_NEAR(m.m[r][r], c.col[r], 1e-5) << r;
    }
}

// The reuse search: a record without a prop at once when nothing is needed;
// otherwise the first off-screen and the first qualifying record.
TEST_F(SetupLoad, ReuseSearchFindsFreeAndOffscreenRecords) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    ObjectRecord *off = nullptr, *any = nullptr;
    // Crate 4 stands on no tile: it has no prop.
    EXPECT_EQ(setupFindObjForReuse(PROPDEF_PROP, &off, &any, 0, 0, nullptr), record(TC_DAM_CRATE_OFF));
    ASSERT_NE(record(TC_DAM_CRATE_A)->prop, nullptr);
    record(TC_DAM_CRATE_A)->prop->flags |= PROPFLAG_ONSCREEN;
    EXPECT_EQ(setupFindObjForReuse(PROPDEF_PROP, &off, &any, 1, 0, nullptr), nullptr);
    EXPECT_EQ(any, record(TC_DAM_CRATE_A));
    EXPECT_EQ(off, record(TC_DAM_CRATE_B)); // A is on screen
    // Weapons are never taken over while they lie in the world.
    EXPECT_EQ(setupFindObjForReuse(PROPDEF_COLLECTABLE, &off, &any, 1, 0, nullptr), nullptr);
    EXPECT_EQ(any, nullptr);
}

// A match's ammo crate stocks the weapon set's slot of the weapon placed
// before it: that slot's ammo type takes its amount; no amount, or no weapon
// before it, no crate.
TEST_F(SetupLoad, AmmoCrateSlotFromTheWeaponSet) {
    SETUP_NEEDS_CART();
    load33(0, 2);
    MultiAmmoCrateRecord crate = {};
    memcpy(&crate.base, record(TC_DAM_CRATE_OFF), sizeof crate.base);
    crate.base.header.type = PROPDEF_AMMO;
    crate.base.pad = 1;
    for (AmmoCrateSlot &slot : crate.slots) slot = {0xFFFF, 7};
    auto place = [&]() {
        for (AmmoCrateSlot &slot : crate.slots) slot.quantity = 7;
        crate.base.prop = nullptr;
        captured(1, [&] { setupAmmoCrate(33, &crate, TC_DAM_CRATE_OFF); });
    };
    auto expectSlot = [&](int changed, int amount) {
        for (int i = 0; i < AMMO_CRATE_SLOTS; i++)
            EXPECT_EQ(crate.slots[i].quantity, i == changed ? amount : 7) << i;
    };
    struct Case {
        const char *name;
        int set, last;
        bool created;
        int slot, amount; // the changed crate slot (-1 none) and its amount
    } cases[] = {
        {"pistols' Ruger: 50 magnum", MP_WEAPON_SET_PISTOLS, 6, true, AMMO_MAGNUM - 1, 50},
        {"grenades, never a pickup: 5 grenades", 6, 7, true, AMMO_GRENADE - 1, 5},
        {"lasers need no ammo", 12, 6, false, -1, 0},
        {"bare hands: no rounds", 0, 0, false, AMMO_9MM - 1, 0},
        {"no weapon before it", MP_WEAPON_SET_PISTOLS, -1, false, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setMPWeaponSet(c.set);
        lastmpweaponnum = c.last;
        place();
        EXPECT_EQ(crate.base.prop != nullptr, c.created);
        expectSlot(c.slot, c.amount);
        if (crate.base.prop) objFreePermanently(&crate.base, 1);
    }

    // In the stream: a grenade slot lies nowhere, and the crate after it
    // hands out the grenades.
    HostileFile h;
    WeaponObjRecord w;
    memcpy(&w, h.record(TC_DAM_PISTOL), sizeof w);
    w.weaponnum = (s8)(SETUP_MP_WEAPON_SLOT0 + 6);
    setMPWeaponSet(6);
    lastmpweaponnum = -1;
    captured(1, [&] { weaponAssignToHome(33, &w, TC_DAM_PISTOL); });
    EXPECT_EQ(w.base.prop, nullptr);
    place();
    ASSERT_NE(crate.base.prop, nullptr);
    expectSlot(AMMO_GRENADE - 1, 5);
    objFreePermanently(&crate.base, 1);
}

// Releasing objects: the stage-end clean-up frees every object for good
// with its prop, children first; the pool gets them back, and the
// projectile and embedment slots the objects held with them, as the
// stage-end line counts.
TEST_F(SetupLoad, CleanupFreesEveryObjectAndItsProp) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    PropRecord *insideProp = record(TC_DAM_CRATE_INSIDE)->prop;
    ASSERT_NE(insideProp, nullptr);
    // One crate in flight, another stuck into something with its own motion
    // record.
    ASSERT_NE(objEnsureProjectile(record(TC_DAM_CRATE_A)->prop), nullptr);
    ObjectRecord *stuck = record(TC_DAM_CRATE_INSIDE);
    Embedment *e = embedmentAllocate();
    ASSERT_NE(e, nullptr);
    stuck->embedment = e;
    stuck->runtime_bitflags |= RUNTIMEBITFLAG_EMBEDDED;
    ASSERT_NE(objEnsureProjectile(insideProp), nullptr);
    EXPECT_EQ(projectilesFreeCount(), PROJECTILES_MAX - 2);
    EXPECT_EQ(embedmentsFreeCount(), EMBEDMENTS_MAX - 1);
    int before = 0;
    for (PropRecord *p = g_FreeProps; p; p = p->prev) before++;
    std::string err;
    std::string log = captured(1, [&] { err = captured(2, [] { cleanupObjects(33); }); });
    log = err + log;
    EXPECT_TRUE(has(log, "qv: props: stage end - 20 of 20 projectile slots free, 40 of 40 embedment slots free\n"))
        << log;
    for (int i = 0; i < TC_DAM_RECORDS; i++) {
        if (ObjectRecord *obj = record(i)) {
            EXPECT_EQ(obj->prop, nullptr) << i;
        }
    }
    int after = 0;
    for (PropRecord *p = g_FreeProps; p; p = p->prev) after++;
    // Every placed object (all ten on difficulty 0 with one player), the
    // crate inside A and guard A's hat.
    EXPECT_EQ(after - before, TC_DAM_PLACED + 2);
    EXPECT_EQ(insideProp->parent, nullptr);
    cleanupGuardData(); // the guards' props go with the characters' own stage end
    EXPECT_EQ(g_ActivePropsHead, g_ActivePropsTail); // only the player's prop is left
}

// An objective or watch text whose text is empty is reported like one
// without a text id.
TEST_F(SetupLoad, EmptyObjectiveTextIsLinted) {
    SETUP_NEEDS_CART();
    langSetTextForTest(TC_DAM_TEXT_WATCH, "");
    std::string log = load33(0, 1);
    langSetTextForTest(TC_DAM_TEXT_WATCH, nullptr);
    EXPECT_TRUE(has(log, "qv: setup lint: watchtext 24 text id 0x2c08 unresolved\n")) << log;
    // With the objective's and the two refused guards' lines.
    EXPECT_TRUE(has(log, "qv: setup lint: 4 issue(s) above\n")) << log;
}

// The kinds with a set-up of their own, on records made from crate B's:
// an autogun's converted fields and first aim, a camera's angles converted
// once and its capped line, a monitor hung on an owner without a model.
TEST_F(SetupHostile, CamerasAutogunsAndMonitors) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    HostileFile h;
    ObjectRecord base;
    memcpy(&base, h.record(TC_DAM_CRATE_B), sizeof base);
    base.damagefixed = 0x00010000;
    base.pad = 3;

    AutogunRecord gun = {};
    gun.base = base;
    gun.base.header.type = PROPDEF_AUTOGUN;
    gun.padID = 4;
    gun.unk88.fixed = 0x4000;  // a quarter turn
    gun.unk8C.fixed = -0x4000;
    gun.speed.fixed = 0x0100;
    gun.aimdist.fixed = 0x000A0000;
    gun.is_active = 1;
    setupAutogun(33, &gun.base, TC_DAM_CRATE_B);
    ASSERT_NE(gun.base.prop, nullptr);
    EXPECT_NEAR(gun.unk88.f, (float)M_PI / 2, 1e-5);
    EXPECT_NEAR(gun.unk8C.f, -(float)M_PI / 2, 1e-5);
    EXPECT_NEAR(gun.speed.f, 2 * (float)M_PI / 256, 1e-6);
    EXPECT_EQ(gun.aimdist.f, 1000.0f);
    EXPECT_EQ(gun.unkB8, -1);
    EXPECT_EQ(gun.unkBC, -1);
    EXPECT_EQ(gun.unkC0, -1);
    EXPECT_EQ(gun.is_active, 0);
    ASSERT_NE(gun.beam, nullptr);
    EXPECT_EQ((uint8_t)gun.beam->age, 255);
    // Pad 4 lies straight ahead (+z) and a little below the gun (angles in
    // 0 to 2 pi).
    EXPECT_NEAR(sinf(gun.rot_related), 0.0f, 1e-5);
    EXPECT_GT(cosf(gun.rot_related), 0.0f);
    EXPECT_LT(sinf(gun.unk98), 0.0f);

    CCTVRecord cam = {};
    cam.base = base;
    cam.base.header.type = PROPDEF_CCTV;
    cam.lookpad = 4;
    cam.unkCC.fixed = 0x4000;
    cam.unkD0.fixed = 0x2000;
    cam.unkDC.fixed = 0x0100;
    for (int pass = 0; pass < 2; pass++) {
        cam.base.prop = nullptr;
        captured(2, [&] { captured(1, [&] { setupCctv(33, &cam.base, TC_DAM_CRATE_B); }); });
        ASSERT_NE(cam.base.prop, nullptr);
        EXPECT_EQ(cam.convert_to_f32, 1);
        EXPECT_NEAR(cam.unkCC.f, (float)M_PI / 2, 1e-5) << pass;
        EXPECT_NEAR(cam.unkD0.f, (float)M_PI / 4, 1e-5) << pass;
    }
    // The lens looks from the camera back along -z: yaw from the look pad.
    EXPECT_NEAR(fabsf(cam.unkC8), (float)M_PI, 1e-3);
    // Without a model nothing is aimed; the line stops after 8 in a run.
    cam.base.obj = 400;
    std::string log;
    for (int i = 0; i < 10; i++) {
        cam.base.prop = nullptr;
        std::string out;
        log += captured(2, [&] { out = captured(1, [&] { setupCctv(33, &cam.base, 40 + i); }); });
        log += out;
    }
    size_t lines = 0;
    for (size_t at = log.find("qv: setupCctv: CCTV "); at != std::string::npos; at = log.find("qv: setupCctv: CCTV ", at + 1))
        lines++;
    EXPECT_EQ(lines, 8u) << log;
    EXPECT_TRUE(has(log, "qv: setupCctv: CCTV 40 (model id 400, pad 3) has no model data - skipping pad setup (model=")) << log;

    // A monitor without a pad hangs on its owner: crate A has a model
    // without switches, so it is created but not attached; with crate 4
    // (no prop) as its owner the line says so.
    MonitorObjRecord screen = {};
    screen.base = base;
    screen.base.header.type = PROPDEF_MONITOR;
    screen.base.pad = -1;
    screen.base.flags = PROPFLAG_MONITOR_RENDERPOSTBG;
    screen.OwnerOffset = TC_DAM_CRATE_A - TC_DAM_CRATE_B;
    setupSingleMonitor(33, &screen, TC_DAM_CRATE_B);
    ASSERT_NE(screen.base.prop, nullptr);
    EXPECT_EQ(screen.base.prop->parent, nullptr);
    EXPECT_TRUE(screen.base.prop->flags & PROPFLAG_RENDERPOSTBG);
    screen.base.prop = nullptr;
    screen.OwnerOffset = TC_DAM_CRATE_OFF - TC_DAM_CRATE_B;
    std::string out;
    log = captured(2, [&] { out = captured(1, [&] { setupSingleMonitor(33, &screen, TC_DAM_CRATE_B); }); });
    log += out;
    EXPECT_TRUE(has(log, "qv: setupSingleMonitor: monitor 1 has no owner model (owner 4) - skipping the attach\n")) << log;

    // An owner whose model has switches holds the screen at the switch the
    // record names: attached there through an embedment, tilted back 0.4
    // and scaled by its extra scale against the owner's; a part beyond the
    // switches leaves it unattached and its embedment free.
    ObjectRecord *owner = record(TC_DAM_CRATE_A);
    ModelFileHeader *ownerFile = owner->model->obj;
    const s16 savedCount = ownerFile->numSwitches;
    ModelNode **savedSwitches = ownerFile->Switches;
    ModelNode *switches[2] = {ownerFile->RootNode, ownerFile->RootNode->Child};
    ownerFile->Switches = switches;
    ownerFile->numSwitches = 2;
    const struct {
        s32 part;
        bool attached;
    } parts[] = {{1, true}, {0, true}, {2, false}, {-1, false}};
    for (const auto &c : parts) {
        SCOPED_TRACE(c.part);
        int freeBefore = 0, freeAfter = 0;
        for (const Embedment &e : g_Embedments) freeBefore += (e.flags & EMBEDMENTFLAG_FREE) != 0;
        screen.base.prop = nullptr;
        screen.base.model = nullptr;
        screen.base.runtime_bitflags = 0;
        screen.base.header.extrascale = 512;
        screen.OwnerOffset = TC_DAM_CRATE_A - TC_DAM_CRATE_B;
        screen.OwnerPart = c.part;
        log = captured(2, [&] { out = captured(1, [&] { setupSingleMonitor(33, &screen, TC_DAM_CRATE_B); }); });
        log += out;
        for (const Embedment &e : g_Embedments) freeAfter += (e.flags & EMBEDMENTFLAG_FREE) != 0;
        ASSERT_NE(screen.base.prop, nullptr);
        if (!c.attached) {
            EXPECT_EQ(screen.base.prop->parent, nullptr);
            EXPECT_EQ(screen.base.runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED, 0u);
            EXPECT_EQ(freeAfter, freeBefore);
            char line[128];
            snprintf(line, sizeof line, "qv: setupSingleMonitor: monitor 1 names part %d of owner 0 (2 switches) - ",
                     c.part);
            EXPECT_TRUE(has(log, line)) << log;
            continue;
        }
        EXPECT_EQ(screen.base.prop->parent, owner->prop);
        EXPECT_TRUE(screen.base.runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED);
        EXPECT_EQ(freeAfter, freeBefore - 1);
        EXPECT_EQ(screen.base.model->attachedto, owner->model);
        EXPECT_EQ(screen.base.model->attachedto_objinst, switches[c.part]);
        EXPECT_FLOAT_EQ(screen.base.model->scale, 2.0f * kPropModelFileRows[TC_DAM_MODEL_BOX].scale);
        const Mtxf &m = screen.base.embedment->matrix;
        const float k = screen.base.model->scale / owner->model->scale;
        EXPECT_NEAR(m.m[0][0], k, 1e-6);
        EXPECT_NEAR(m.m[1][1], k * cosf(0.4f), 1e-6);
        EXPECT_NEAR(fabsf(m.m[1][2]), k * sinf(0.4f), 1e-6);
        chrpropDetach(screen.base.prop);
        objFreeEmbedmentOrProjectile(screen.base.prop);
    }
    ownerFile->Switches = savedSwitches;
    ownerFile->numSwitches = savedCount;
}

// A match's weapons 240-247 take their item, model and size from that slot
// of the selected weapon set and remember the slot; a slot of bare hands or
// of a thrown or placed kind, the token outside the flag-tag scenario and
// weapon 0 lie nowhere.
TEST_F(SetupHostile, MatchWeaponsFromTheWeaponSet) {
    SETUP_NEEDS_CART();
    load33(0, 2);
    HostileFile h;
    struct Case {
        const char *name;
        int set, weaponnum;
        bool created;
        int item, last;
    } cases[] = {
        {"power set's first TT33, three times its size", 4, 240, true, ITEM_TT33, 0},
        {"pistols' Ruger", MP_WEAPON_SET_PISTOLS, 246, true, ITEM_RUGER, 6},
        {"rockets' launcher", MP_WEAPON_SET_ROCKETS, 247, true, ITEM_ROCKETLAUNCH, 7},
        {"grenades are never a pickup", 6, 247, false, ITEM_GRENADE, 7},
        {"bare hands", 0, 243, false, ITEM_UNARMED, 3},
        {"the token outside flag tag", MP_WEAPON_SET_ROCKETS, 88, false, 88, -1},
        {"weapon 0", MP_WEAPON_SET_ROCKETS, 0, false, 0, -1},
        {"a weapon of its own", MP_WEAPON_SET_ROCKETS, 4, true, 4, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setMPWeaponSet(c.set);
        WeaponObjRecord w;
        memcpy(&w, h.record(TC_DAM_PISTOL), sizeof w);
        w.base.damagefixed = 0x00010000;
        w.weaponnum = (s8)c.weaponnum;
        lastmpweaponnum = 99;
        const std::string log = captured(1, [&] { weaponAssignToHome(33, &w, TC_DAM_PISTOL); });
        EXPECT_EQ(w.base.prop != nullptr, c.created) << log;
        EXPECT_EQ(lastmpweaponnum, c.last);
        EXPECT_EQ((u8)w.weaponnum, c.item);
        if (!c.created) continue;
        EXPECT_EQ(w.base.prop->type, PROP_TYPE_WEAPON);
        if (c.last >= 0) {
            const s_mp_weapon_set &row = getPtrMPWeaponSetData()[c.last];
            EXPECT_EQ(w.base.obj, row.propID);
            EXPECT_EQ(w.base.header.extrascale, (u16)(row.size * 256.0f));
            EXPECT_NEAR(w.base.model->scale, kPropModelFileRows[row.propID].scale * row.size, 1e-6);
        }
        objFreePermanently(&w.base, 1);
    }
}

} // namespace

namespace {

// One of the builder's setups converted as the ROM layer hands it over, to
// be changed in a word before it is loaded in place of its stage's file.
struct DamagedSetup {
    std::vector<uint8_t> bytes;
    DamagedSetup(const TcLevelFile &f, const char *name) : bytes(f.be) {
        romfileSetupConvert(bytes.data(), (uint32_t)bytes.size(), name, nullptr);
    }
    uint32_t &header(int word) { return *(uint32_t *)&bytes[(size_t)word * 4]; }
    template <typename T> T *at(uint32_t off) { return (T *)&bytes[off]; }
    PropDefHeaderRecord *record(int index) {
        uint32_t off = header(3);
        for (int i = 0; i < index; i++) off += 4 * (uint32_t)sizepropdef(at<PropDefHeaderRecord>(off));
        return at<PropDefHeaderRecord>(off);
    }
    ObjectRecord *object(int index) { return (ObjectRecord *)record(index); }
};

// A record never made whose run-time words hold what a damaged file left.
void refuseWithGarbage(ObjectRecord *obj) {
    obj->obj = 0x7FFF; // no such model
    uint32_t garbage = 0x12345677u;
    memcpy(&obj->prop, &garbage, 4);
    memcpy(&obj->model, &garbage, 4);
}

} // namespace

// Single changed words in the builder's setups, each refused with its line
// while the stage loads the rest.
TEST_F(SetupHostile, SingleWordDamagesToTheBuildersSetups) {
    SETUP_NEEDS_CART();
    struct Case {
        const char *what;
        int stage;
        TcLevelFile (*file)(void);
        const char *name;
        std::function<std::vector<std::string>(DamagedSetup &)> change; // returns the lines
        std::function<void(DamagedSetup &)> check;
    };
    const Case cases[] = {
        {"guard C's head 0, a body", TC_COMBAT_STAGE, tcLevelCombatSetup, "UsetuparkZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             ((GuardRecord *)d.record(TC_COMBAT_GUARD_C))->HeadID = 0;
             return {"qv: chr: guard 0 (chrnum 1): body ", " head 0: the head number names no head - not made\n"};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(((GuardRecord *)d.record(TC_COMBAT_GUARD_C))->Data, nullptr);
             EXPECT_NE(((GuardRecord *)d.record(TC_COMBAT_GUARD_D))->Data, nullptr);
         }},
        {"waypoints at the propDefs", TC_ENV_FOG_STAGE, tcLevelDamSetup, "UsetupdamZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             d.header(0) = d.header(3);
             char line[160];
             snprintf(line, sizeof line,
                      "qv: setup: (memory): waypoints row 0 at 0x%X overlaps the propDefs - the table ends there\n",
                      d.header(3));
             return {line};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(g_CurrentSetup.pathwaypoints, nullptr);
             EXPECT_EQ(setupRecordCount(), TC_DAM_RECORDS);
             EXPECT_NE(d.object(TC_DAM_CRATE_A)->prop, nullptr);
         }},
        {"bound pads' end name on the pad table", TC_ENV_FOG_STAGE, tcLevelDamSetup, "UsetupdamZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             // The first row's name word is the first pad's x (0: an end row).
             const uint32_t pads = d.header(6);
             d.header(7) = pads - (uint32_t)offsetof(PadRecord, plink);
             char line[160];
             snprintf(line, sizeof line,
                      "qv: setup: (memory): bound pads row 0 at 0x%X overlaps the pads - the table ends there\n",
                      pads);
             return {line};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(setupPadCount(), TC_DAM_PADS);
             EXPECT_EQ(setupBoundPadCount(), 0);
             // The pads keep their tiles, which the bound pads' rewrite never reached.
             for (int i = 0; i < TC_DAM_PADS; i++) {
                 ASSERT_NE(setupGetPad(i)->stan, nullptr) << i;
                 EXPECT_TRUE(stanIsTile(setupGetPad(i)->stan)) << i;
             }
             EXPECT_NE(d.object(TC_DAM_CRATE_A)->prop, nullptr);
         }},
        {"an object inside another, not made, with garbage in its run-time words", TC_ENV_FOG_STAGE,
         tcLevelDamSetup, "UsetupdamZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             refuseWithGarbage(d.object(TC_DAM_CRATE_INSIDE));
             char line[120];
             snprintf(line, sizeof line, "qv: domakedefaultobj: prop %d has no model header (model id 32767)",
                      TC_DAM_CRATE_INSIDE + 1);
             return {line};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(d.object(TC_DAM_CRATE_INSIDE)->prop, nullptr);
             EXPECT_EQ(d.object(TC_DAM_CRATE_INSIDE)->model, nullptr);
             EXPECT_NE(d.object(TC_DAM_CRATE_A)->prop, nullptr);
         }},
        {"a switch linked at the top of the index range", TC_ENV_FOG_STAGE, tcLevelDamSetup, "UsetupdamZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             // Added to the link's own index the word would wrap past the
             // largest index: it names no record.
             ((LinkRecord *)d.record(TC_DAM_SWITCH))->Index2 = INT32_MAX;
             return {};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(g_LevelLoadPropSwitch, nullptr);
             EXPECT_NE(d.object(TC_DAM_SWITCH_OBJ)->prop, nullptr);
             EXPECT_NE(d.object(TC_DAM_CRATE_A)->prop, nullptr);
         }},
        {"an autogun with a garbage model word", TC_MECH_STAGE, tcLevelMechSetup, "UsetupimpZ",
         [](DamagedSetup &d) -> std::vector<std::string> {
             refuseWithGarbage(d.object(TC_MECH_AUTOGUN));
             char line[120];
             snprintf(line, sizeof line, "qv: domakedefaultobj: prop %d has no model header (model id 32767)",
                      TC_MECH_AUTOGUN + 1);
             return {line};
         },
         [](DamagedSetup &d) {
             EXPECT_EQ(d.object(TC_MECH_AUTOGUN)->prop, nullptr);
             EXPECT_NE(d.object(TC_MECH_CCTV)->prop, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        captured(1, [&] { captured(2, [&] { load(c.stage, 1); }); });
        DamagedSetup d(c.file(), c.name);
        const std::vector<std::string> lines = c.change(d);
        std::string err;
        std::string out = captured(1, [&] {
            err = captured(2, [&] { setupLoadFromMemory(c.stage, d.bytes.data(), (uint32_t)d.bytes.size()); });
        });
        const std::string log = err + out;
        for (const std::string &line : lines) EXPECT_TRUE(has(log, line)) << line << "\n" << log;
        c.check(d);
    }
}

namespace {

// A crate standing in a doorway is in the rooms on both sides: its box,
// turned by its matrix and grown by 30 units, reaches through the portal
// whatever its size.
TEST_F(SetupLoad, ACrateInADoorwayIsInBothRooms) {
    SETUP_NEEDS_CART();
    load33(0, 1);
    ASSERT_GT(bgPortalCount(), 0);
    const bg_portal_data_entry &portal = g_BgPortals[0];
    ASSERT_NE(portal.connectedRoom1, portal.connectedRoom2);
    const bg_portal_entry *pts = portal.offset_portal;
    ASSERT_NE(pts, nullptr);
    ASSERT_GT(pts->numPoints, 0);
    coord3d centre = {{0, 0, 0}};
    for (s32 k = 0; k < pts->numPoints; k++)
        for (s32 a = 0; a < 3; a++) centre.f[a] += pts->points[k].f[a] / pts->numPoints;
    const f32 ls = get_room_data_float1(); // room units per world unit
    for (s32 a = 0; a < 3; a++) centre.f[a] /= ls;
    ObjectRecord *crate = setupCommandGetObject(33, TC_DAM_CRATE_B);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->prop, nullptr);
    ASSERT_NE(crate->model, nullptr);
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjFile(crate->model->obj);
    ASSERT_NE(box, nullptr);
    const f32 width = box->xmax - box->xmin;
    ASSERT_GT(width, 0.0f);
    for (f32 size : {20.0f, 100.0f, 300.0f}) {
        SCOPED_TRACE(size);
        matrix_4x4_set_identity(&crate->mtx);
        for (s32 r = 0; r < 3; r++) crate->mtx.m[r][r] = size / width;
        crate->runtime_pos = centre;
        crate->prop->pos = centre;
        setupUpdateObjectRoomPosition(crate);
        bool first = false, second = false;
        for (s32 i = 0; i < 8 && crate->prop->rooms[i] != PROP_ROOM_END; i++) {
            first |= crate->prop->rooms[i] == portal.connectedRoom1;
            second |= crate->prop->rooms[i] == portal.connectedRoom2;
        }
        EXPECT_TRUE(first && second) << "rooms " << (int)crate->prop->rooms[0] << " " << (int)crate->prop->rooms[1];
    }
}

// The resets before a setup is read: what the last stage's play left in the
// mine table, the flight and embedment records, the weapon pool, the alarm,
// the link lists and the last object move's hit record goes, and the damage
// and ammo multipliers start from 1.0 whatever difficulty ran before.
TEST(SetupStageResets, ReinitBetweenMenusClearsWhatTheLastStageLeft) {
    PropRecord stray = {};
    LinkRecord link = {};
    proxy_mine_table[OBJ_PROXY_MINES_MAX - 1] = &stray;
    g_Projectiles[PROJECTILES_MAX - 1].flags = 0;
    g_Embedments[EMBEDMENTS_MAX - 1].flags = 0;
    g_NextWeaponSlot = 5;
    alarm_timer = 90;
    clock_drawn_flag = 0;
    g_LevelLoadPropSwitch = &link;
    g_ProjectileHitProp = &stray;
    bodypartshot = 3;
    f32 *const multipliers[] = {&g_SpExplosionDamageMult, &g_AutogunDamageScalar, &g_AutogunPendingDamageTick,
                                &g_SoloAmmoMultiplier,    &g_AutogunShotDamageMult, &g_CctvShotDamageMult};
    for (f32 *m : multipliers) *m = 0.25f;

    reinit_between_menus();

    for (PropRecord *mine : proxy_mine_table) EXPECT_EQ(mine, nullptr);
    for (const Projectile &p : g_Projectiles) EXPECT_EQ(p.flags, PROJECTILEFLAG_FREE);
    for (const Embedment &e : g_Embedments) EXPECT_EQ(e.flags, EMBEDMENTFLAG_FREE);
    EXPECT_EQ(g_NextWeaponSlot, 0);
    EXPECT_EQ(alarm_timer, 0);
    EXPECT_EQ(clock_drawn_flag, CLOCK_HIDDEN_START);
    EXPECT_EQ(g_LevelLoadPropSwitch, nullptr);
    EXPECT_EQ(g_ProjectileHitProp, nullptr);
    EXPECT_EQ(bodypartshot, -1);
    for (f32 *m : multipliers) EXPECT_EQ(*m, 1.0f);
}

} // namespace

#undef SETUP_NEEDS_CART
