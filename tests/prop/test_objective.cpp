// Mission objectives: the status rules of every criterion kind, the results
// over all objectives and the difficulty, the HUD lines announcing changes
// (letters, both language forms), the briefing texts, the room, deposit and
// camera tests, the stage-end recording and the front end keeping results.
#include "level/level_fixture.h"
#include "prop/prop_fixture.h"

#include "game/chr/chr.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/player/player.h"
#include "game/prop/initobjects.h"
#include "game/prop/objective.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/player/inventory.h"
#include "model/node_fixture.h"

#include "../../tools/testcart_levels.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A propDefs stream written by hand: records of their proper lengths one
// after another (the pointers they hold stay valid: the words never move).
struct Stream {
    u32 w[256] = {};
    int n = 0;

    PropDefHeaderRecord *add(u8 type, int words) {
        PropDefHeaderRecord *h = (PropDefHeaderRecord *)&w[n];
        h->type = type;
        n += words;
        return h;
    }
    objective_entry *header(u32 menu, s8 difficulty = 0, u8 flags = 0) {
        objective_entry *e = (objective_entry *)add(PROPDEF_OBJECTIVE_START, 4);
        e->menu = menu;
        e->text = (u16)(100 + menu);
        e->difficulty = difficulty;
        e->flags = flags;
        return e;
    }
    void word(u8 type, u32 value) {
        add(type, 2);
        w[n - 1] = value;
    }
    criteria_picture *photo(u32 tag) {
        criteria_picture *c = (criteria_picture *)add(PROPDEF_OBJECTIVE_PHOTOGRAPH, 4);
        c->tag_id = tag;
        return c;
    }
    criteria_roomentered *room(s32 pad) {
        criteria_roomentered *c = (criteria_roomentered *)add(PROPDEF_OBJECTIVE_ENTER_ROOM, 4);
        c->pad = pad;
        return c;
    }
    criteria_deposit *deposit(s32 item, s32 pad) {
        criteria_deposit *c = (criteria_deposit *)add(PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM, 5);
        c->weaponnum = item;
        c->padid = pad;
        return c;
    }
    void end() { add(PROPDEF_OBJECTIVE_END, 1); }
    // One objective of the criteria, registered as the loader does.
    objective_entry *objective(u32 menu, const std::function<void(Stream &)> &criteria, s8 difficulty = 0,
                               u8 flags = 0) {
        objective_entry *e = header(menu, difficulty, flags);
        criteria(*this);
        end();
        add_ptr_to_objective(e);
        return e;
    }
};

class Objectives : public LevelTest {
  public:
    // Two tagged objects in the world, healthy: A (tag 1) and B (tag 2).
    ObjectRecord objA = {}, objB = {};
    PropRecord propA = {}, propB = {};
    TagObjectRecord tagA = {}, tagB = {};
    s32 savedJapanese = 0;

  protected:
    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(1);
        objectivesResetForTest();
        objectiveregisters1 = 0;
        savedJapanese = j_text_trigger;
        j_text_trigger = 0;
        alloc_additional_item_slots(0); // an empty inventory
        tag(tagA, objA, propA, 1);
        tag(tagB, objB, propB, 2);
        langSetTextForTest(OBJECTIVE_TEXT_OBJECTIVE, "Objective");
        langSetTextForTest(OBJECTIVE_TEXT_COMPLETE, "Completed");
        langSetTextForTest(OBJECTIVE_TEXT_INCOMPLETE, "Incomplete");
        langSetTextForTest(OBJECTIVE_TEXT_FAILED, "Failed");
    }
    void TearDown() override {
        objectivesResetForTest();
        objectiveregisters1 = 0;
        j_text_trigger = savedJapanese;
        alloc_additional_item_slots(0);
        langSetTextForTest(0, nullptr);
        LevelTest::TearDown();
    }
    void tag(TagObjectRecord &t, ObjectRecord &obj, PropRecord &prop, u16 id) { tagTestObject(t, obj, prop, id); }
    static void destroy(ObjectRecord &obj) {
        obj.header.state |= PROPSTATE_DESTROYED;
        obj.maxdamage = 4.0f; // destruction level 1
    }
};

// The edge cases of the status rules, one objective per row: the criteria,
// what happens in the world, and the status that follows.
TEST_F(Objectives, StatusRules) {
    struct Case {
        const char *what;
        std::function<void(Stream &)> criteria;
        std::function<void(Objectives &)> act;
        OBJECTIVESTATUS status;
    };
    auto nothing = [](Objectives &) {};
    const Case cases[] = {
        {"no criteria", [](Stream &) {}, nothing, OBJECTIVESTATUS_COMPLETE},
        {"null record", [](Stream &s) { s.add(PROPDEF_OBJECTIVE_NULL, 1); }, nothing,
         OBJECTIVESTATUS_COMPLETE},
        {"destroy: object whole", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); }, nothing,
         OBJECTIVESTATUS_INCOMPLETE},
        {"destroy: object destroyed", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); },
         [](Objectives &t) { destroy(t.objA); }, OBJECTIVESTATUS_COMPLETE},
        {"destroy: object out of the world", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); },
         [](Objectives &t) { t.objA.prop = nullptr; }, OBJECTIVESTATUS_COMPLETE},
        {"destroy: object no longer tagged", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); },
         [](Objectives &t) { t.objA.runtime_bitflags = 0; }, OBJECTIVESTATUS_COMPLETE},
        {"destroy: no such tag", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 9); }, nothing,
         OBJECTIVESTATUS_COMPLETE},
        {"destroy: only the low 16 bits of the id count",
         [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 0x00010001); }, nothing,
         OBJECTIVESTATUS_INCOMPLETE},
        {"destroy: a damaged object is still whole",
         [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); },
         [](Objectives &t) {
             t.objA.header.state |= PROPSTATE_DESTROYED;
             t.objA.maxdamage = -2.0f; // level 0
         },
         OBJECTIVESTATUS_INCOMPLETE},
        {"collect: not held", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COLLECT_OBJECT, 1); }, nothing,
         OBJECTIVESTATUS_INCOMPLETE},
        {"collect: held", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COLLECT_OBJECT, 1); },
         [](Objectives &t) { jarninvAddPropToInv(&t.propA); }, OBJECTIVESTATUS_COMPLETE},
        {"collect: destroyed before it was collected",
         [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COLLECT_OBJECT, 1); },
         [](Objectives &t) { destroy(t.objA); }, OBJECTIVESTATUS_FAILED},
        {"collect: no such tag", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COLLECT_OBJECT, 9); }, nothing,
         OBJECTIVESTATUS_FAILED},
        {"deposit: still held", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DEPOSIT_OBJECT, 1); },
         [](Objectives &t) { jarninvAddPropToInv(&t.propA); }, OBJECTIVESTATUS_INCOMPLETE},
        {"deposit: not held", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_DEPOSIT_OBJECT, 1); }, nothing,
         OBJECTIVESTATUS_COMPLETE},
        {"photograph: not taken", [](Stream &s) { s.photo(1); }, nothing, OBJECTIVESTATUS_INCOMPLETE},
        {"photograph: taken", [](Stream &s) { s.photo(1)->flag = 1; }, [](Objectives &t) { destroy(t.objA); },
         OBJECTIVESTATUS_COMPLETE},
        {"photograph: destroyed first", [](Stream &s) { s.photo(1); }, [](Objectives &t) { destroy(t.objA); },
         OBJECTIVESTATUS_FAILED},
        {"photograph: no such tag", [](Stream &s) { s.photo(9); }, nothing, OBJECTIVESTATUS_FAILED},
        {"complete condition not set", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x4); },
         [](Objectives &) { objectiveregisters1 = 0x3; }, OBJECTIVESTATUS_INCOMPLETE},
        {"complete condition set", [](Stream &s) { s.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x6); },
         [](Objectives &) { objectiveregisters1 = 0x4; }, OBJECTIVESTATUS_COMPLETE},
        {"fail condition set, then the complete condition too",
         [](Stream &s) {
             s.word(PROPDEF_OBJECTIVE_FAIL_CONDITION, 0x10);
             s.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x1);
         },
         [](Objectives &) { objectiveregisters1 = 0x11; }, OBJECTIVESTATUS_FAILED},
        {"an unmet criterion after a failed one leaves it failed",
         [](Stream &s) {
             s.word(PROPDEF_OBJECTIVE_FAIL_CONDITION, 0x10);
             s.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1);
         },
         [](Objectives &) { objectiveregisters1 = 0x10; }, OBJECTIVESTATUS_FAILED},
        {"enter room: not yet", [](Stream &s) { s.room(4); }, nothing, OBJECTIVESTATUS_INCOMPLETE},
        {"enter room: entered", [](Stream &s) { s.room(4)->status = 1; }, nothing, OBJECTIVESTATUS_COMPLETE},
        {"deposit in room: not yet", [](Stream &s) { s.deposit(4, 4); }, nothing, OBJECTIVESTATUS_INCOMPLETE},
        {"deposit in room: done", [](Stream &s) { s.deposit(4, 4)->flag = 1; }, nothing,
         OBJECTIVESTATUS_COMPLETE},
        {"copy item: not yet", [](Stream &s) { s.add(PROPDEF_OBJECTIVE_COPY_ITEM, 1); }, nothing,
         OBJECTIVESTATUS_INCOMPLETE},
        {"copy item: copied", [](Stream &s) { s.add(PROPDEF_OBJECTIVE_COPY_ITEM, 1); },
         [](Objectives &) { g_CurrentPlayer->copiedkeldaroth = 1; }, OBJECTIVESTATUS_COMPLETE},
        {"records of other kinds count for nothing", [](Stream &s) { s.add(PROPDEF_TAG, 4); }, nothing,
         OBJECTIVESTATUS_COMPLETE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        objectivesResetForTest();
        objA = objB = {};
        tag(tagA, objA, propA, 1);
        tag(tagB, objB, propB, 2);
        objectiveregisters1 = 0;
        g_CurrentPlayer->copiedkeldaroth = 0;
        alloc_additional_item_slots(0);
        Stream s;
        s.objective(0, c.criteria);
        // A second objective after it is not part of the first.
        s.objective(1, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_FAIL_CONDITION, 0x80000000); });
        s.add(PROPDEF_END, 1);
        c.act(*this);
        objectiveregisters1 |= 0x80000000;
        EXPECT_EQ(get_status_of_objective(0), c.status);
        EXPECT_EQ(objectiveGetStatus_WEAK(0), c.status);
        EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_FAILED);
    }
    g_CurrentPlayer->copiedkeldaroth = 0;
}

// Numbers outside the table, objectives without a header and a stage without
// any: the recorded status, the count and the texts.
TEST_F(Objectives, NumbersWithoutHeaders) {
    EXPECT_EQ(objectiveGetCount(), 0) << "no objective header";
    EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_INCOMPLETE) << "the recorded status after load";
    objectiveStatuses[0] = OBJECTIVESTATUS_FAILED;
    EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_FAILED);
    EXPECT_EQ(get_status_of_objective(10), OBJECTIVESTATUS_COMPLETE);
    EXPECT_EQ(get_status_of_objective(-1), OBJECTIVESTATUS_COMPLETE);
    EXPECT_EQ(get_text_for_objective(0), nullptr);
    EXPECT_EQ(get_text_for_objective(10), nullptr);
    EXPECT_EQ(get_difficulty_for_objective(0), 0);
    EXPECT_EQ(get_difficulty_for_objective(12), 0);

    Stream s;
    s.objective(
        2, [](Stream &) {}, 3);
    EXPECT_EQ(objectiveGetCount(), 3);
    langSetTextForTest(102, "text 102\n");
    EXPECT_STREQ(get_text_for_objective(2), "text 102\n");
    EXPECT_EQ(get_difficulty_for_objective(2), 3);
    // Objective 12 is left out.
    objective_entry *twelve = s.header(12);
    EXPECT_EQ(add_ptr_to_objective(twelve), 0);
    EXPECT_EQ(objectiveGetCount(), 3);
}

// Over all objectives: those above the selected difficulty are ignored, and
// unregistered ones count with difficulty 0 and their recorded status.
TEST_F(Objectives, AllCompleteHonoursTheDifficulty) {
    EXPECT_TRUE(objectiveIsAllComplete()) << "nothing to do";
    Stream s;
    s.objective(0, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 1); });
    s.objective(
        1, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); }, 2);
    struct Case {
        int difficulty;
        s32 flags;
        bool destroyed;
        bool all;
    } cases[] = {
        {0, 0, false, false}, {0, 1, false, true}, {1, 1, false, true},
        {2, 1, false, false}, {2, 1, true, true},  {3, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", flags " << c.flags);
        lvlSetSelectedDifficulty(c.difficulty);
        objectiveregisters1 = c.flags;
        objA = {};
        tag(tagA, objA, propA, 1);
        if (c.destroyed) destroy(objA);
        EXPECT_EQ(objectiveIsAllComplete(), c.all);
    }
    // A gap in the numbers: objective 2 unregistered, 3 registered.
    lvlSetSelectedDifficulty(0);
    objectiveregisters1 = 1;
    s.objective(3, [](Stream &) {});
    EXPECT_FALSE(objectiveIsAllComplete()) << "objective 2 is recorded incomplete";
    objectiveStatuses[2] = OBJECTIVESTATUS_COMPLETE;
    EXPECT_TRUE(objectiveIsAllComplete());
}

// Changes are announced once each, lettered by the objectives that apply;
// one above the difficulty takes no letter and gets no line. The Japanese
// banks take their own form.
TEST_F(Objectives, AnnouncementsAndLetters) {
    Stream s;
    s.objective(0, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x1); });
    s.objective(
        1, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x2); }, 2);
    s.objective(2, [](Stream &t) {
        t.word(PROPDEF_OBJECTIVE_COMPLETE_CONDITION, 0x4);
        t.word(PROPDEF_OBJECTIVE_FAIL_CONDITION, 0x8);
    });
    const struct Row {
        const char *what;
        int difficulty;
        bool japanese;
        s32 flags;
        std::string line; // empty: no line
    } rows[] = {
        {"nothing changed", 0, false, 0x0, ""},
        {"a completes", 0, false, 0x1, "Objective a: Completed"},
        {"asked again: no new line", 0, false, 0x1, ""},
        {"objective 1 completes above the difficulty: no line", 0, false, 0x3, ""},
        {"objective 2 takes letter b", 0, false, 0x7, "Objective b: Completed"},
        {"b fails", 0, false, 0xF, "Objective b: Failed"},
        {"a back to incomplete", 0, false, 0xE, "Objective a: Incomplete"},
        {"Japanese: a completes", 0, true, 0xF, std::string("Objective \x80") + (char)26 + " Completed"},
        // Objective 1's complete status was stored on difficulty 0 unannounced.
        {"on difficulty 2 objective 1 takes b", 2, false, 0xD, "Objective b: Incomplete"},
        {"Japanese, difficulty 2: the third letter", 2, true, 0x5,
         std::string("Objective \x80") + (char)28 + " Completed"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        lvlSetSelectedDifficulty(r.difficulty);
        j_text_trigger = r.japanese;
        objectiveregisters1 = r.flags;
        const int before = g_HudMsgBottomShown;
        display_objective_status_text_on_status_change();
        EXPECT_EQ(g_HudMsgBottomShown - before, r.line.empty() ? 0 : 1);
        if (!r.line.empty()) {
            EXPECT_EQ(std::string(g_HudMsgBottomText), r.line);
        }
    }
}

// Without objectives nothing is announced and nothing is stored.
TEST_F(Objectives, NoAnnouncementWithoutObjectives) {
    objectiveStatuses[0] = OBJECTIVESTATUS_FAILED;
    const int before = g_HudMsgBottomShown;
    display_objective_status_text_on_status_change();
    EXPECT_EQ(g_HudMsgBottomShown, before);
    EXPECT_EQ(objectiveStatuses[0], OBJECTIVESTATUS_FAILED);
}

// Briefing pages: the newest text the setup gives for the page, else the
// page's default.
TEST_F(Objectives, BriefingTexts) {
    const struct {
        s32 page;
        const char *text;
    } defaults[] = {{0, "text 45097\n"}, {1, "text 45098\n"}, {2, "text 45099\n"}, {4, "text 45099\n"}};
    for (s32 id : {45097, 45098, 45099, 300, 301, 302}) langSetTextForTest(id, ("text " + std::to_string(id) + "\n").c_str());
    for (const auto &d : defaults)
        EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(d.page), d.text) << "page " << d.page;
    watchMenuObjectiveText older = {}, newer = {}, other = {};
    older.menu = newer.menu = 1;
    older.text = 300;
    newer.text = 301;
    other.menu = 3;
    other.text = 302;
    setup_briefing_text_entry_parent(&older);
    setup_briefing_text_entry_parent(&other);
    setup_briefing_text_entry_parent(&newer);
    EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(0), "text 45097\n");
    EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(1), "text 301\n");
    EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(3), "text 302\n");
    EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(2), "text 45099\n");
}

// The stage end records objectives flagged complete-at-end unless failed;
// a front-end load keeps the results, a stage load forgets them.
TEST_F(Objectives, StageEndAndTheFrontEnd) {
    Stream s;
    s.objective(
        0, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); }, 0, OBJECTIVE_FLAG_COMPLETE_AT_END);
    s.objective(
        1, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_FAIL_CONDITION, 1); }, 0, OBJECTIVE_FLAG_COMPLETE_AT_END);
    s.objective(2, [](Stream &t) { t.word(PROPDEF_OBJECTIVE_DESTROY_OBJECT, 1); });
    objectiveregisters1 = 1;
    display_objective_status_text_on_status_change();
    EXPECT_EQ(objectiveStatuses[1], OBJECTIVESTATUS_FAILED);
    cleanupObjectives();
    EXPECT_EQ(objectiveStatuses[0], OBJECTIVESTATUS_COMPLETE);
    EXPECT_EQ(objectiveStatuses[1], OBJECTIVESTATUS_FAILED);
    EXPECT_EQ(objectiveStatuses[2], OBJECTIVESTATUS_INCOMPLETE);

    load(LEVEL_FRONT_END, 1);
    EXPECT_EQ(objectiveGetCount(), 3);
    EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_COMPLETE) << "the recorded result";
    EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_FAILED);
    EXPECT_EQ(objective_ptrs[0], nullptr);
    EXPECT_EQ(g_TagList, nullptr);

    load(57, 1);
    EXPECT_EQ(objectiveGetCount(), 0);
    EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_INCOMPLETE);
}

// The camera: a tagged object wholly inside the view is photographed; one
// partly on screen, behind the eye, off the on-screen list, destroyed or no
// longer tagged is not.
TEST_F(Objectives, Photograph) {
    // A box of 20 x 20 units around the model's root; a 320 x 240 view whose
    // projection puts (x, y, -100) at (160 + 1.6 x, 120 - 1.2 y).
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_BoundingBoxRecord box = {};
    box.xmin = box.ymin = box.zmin = -10;
    box.xmax = box.ymax = box.zmax = 10;
    ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    tree.add(MODELNODE_OPCODE_BBOX, &box, root);
    Model *model = tree.instance(1);
    model->render_pos = tree.matrices;
    viSetViewPosition(0, 0);
    viSetViewSize(320, 240);
    player *p = g_CurrentPlayer;
    p->c_screenleft = 0;
    p->c_screentop = 0;
    p->c_halfwidth = 160;
    p->c_halfheight = 120;
    p->c_recipscalex = 160;
    p->c_recipscaley = 120;

    struct Case {
        const char *what;
        f32 x, y, z;
        std::function<void(Objectives &)> act;
        u32 flag;
    } cases[] = {
        {"wholly inside", 0, 0, -100, [](Objectives &) {}, 1},
        {"near the right side, inside", 80, 0, -100, [](Objectives &) {}, 1},
        {"partly off the right side", 95, 0, -100, [](Objectives &) {}, 0},
        {"partly off the top", 0, 95, -100, [](Objectives &) {}, 0},
        {"behind the eye", 0, 0, 100, [](Objectives &) {}, 0},
        {"negative depth", 0, 0, -100, [](Objectives &t) { t.propA.zDepth = -1; }, 0},
        {"not on screen", 0, 0, -100, [](Objectives &t) { t.propA.flags = 0; }, 0},
        {"destroyed", 0, 0, -100, [](Objectives &) {}, 0},
        {"no longer tagged", 0, 0, -100, [](Objectives &t) { t.objA.runtime_bitflags = 0; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        objectivesResetForTest();
        objA = {};
        propA = {};
        tag(tagA, objA, propA, 1);
        objA.model = model;
        propA.flags = PROPFLAG_ONSCREEN;
        propA.zDepth = 100;
        matrix_4x4_set_identity(&tree.matrices[0]);
        tree.matrices[0].m[3][0] = c.x;
        tree.matrices[0].m[3][1] = c.y;
        tree.matrices[0].m[3][2] = c.z;
        if (std::string(c.what) == "destroyed") destroy(objA);
        c.act(*this);
        criteria_picture pic = {}, done = {};
        pic.tag_id = 1;
        done.tag_id = 9;
        done.flag = 1;
        set_parent_cur_obj_photograph(&done);
        set_parent_cur_obj_photograph(&pic);
        objectiveTakePictureHandler();
        EXPECT_EQ(pic.flag, c.flag);
        EXPECT_EQ(done.flag, 1u) << "a taken photograph stays taken";
    }
    coord3d pos;
    coord2d lo, hi;
    propA.flags = PROPFLAG_ONSCREEN;
    tree.matrices[0].m[3][2] = -100;
    tree.matrices[0].m[3][0] = 5;
    ASSERT_EQ(objGetOnscreenRenderBounds(&propA, &pos, &lo, &hi), 1);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(lo.x, -5);
    EXPECT_EQ(hi.x, 15);
    EXPECT_EQ(lo.y, -10);
    EXPECT_EQ(hi.y, 10);
}

// Objectives of a damaged setup file: the criteria walk stops at the file's
// end, whether the file ends between records or inside one, and never reads
// the bytes that follow it (here a fail condition that would show).
class ObjectivesHostile : public Objectives {};

TEST_F(ObjectivesHostile, CriteriaStopAtTheFilesEnd) {
    struct Case {
        const char *what;
        bool photoCut; // a photograph record cut by the file's end
    } cases[] = {{"the file ends after a record", false}, {"the file ends inside a record", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u32> buf(64, 0);
        u32 *w = buf.data();
        w[3] = 40; // propDefs; every other section absent
        u32 *r = w + 10;
        ((PropDefHeaderRecord *)&r[0])->type = PROPDEF_OBJECTIVE_START;
        r[1] = 0;          // objective 0
        r[2] = 0x00000001; // its text id, halves as the converter leaves them
        ((PropDefHeaderRecord *)&r[4])->type = PROPDEF_OBJECTIVE_COMPLETE_CONDITION;
        r[5] = 0x1;
        u32 words = 16;
        if (c.photoCut) {
            ((PropDefHeaderRecord *)&r[6])->type = PROPDEF_OBJECTIVE_PHOTOGRAPH;
            r[7] = 9; // a tag nobody has: it would fail the objective
            words = 18;
        } else {
            ((PropDefHeaderRecord *)&r[6])->type = PROPDEF_OBJECTIVE_FAIL_CONDITION;
            r[7] = 0x1;
        }
        std::string err;
        captured(1, [&] { err = captured(2, [&] { setupLoadFromMemory(33, (u8 *)w, words * 4); }); });
        EXPECT_NE(err.find("runs past the end of the file - the stream ends there\n"), std::string::npos)
            << err;
        ASSERT_EQ(objectiveGetCount(), 1);
        objectiveregisters1 = 0x1;
        EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_COMPLETE);
        EXPECT_TRUE(objectiveIsAllComplete());
        objectivesResetForTest();
    }
}

#define OBJECTIVE_NEEDS_CART() LEVEL_NEEDS_TEST_CART()

// On stage 33: objective 1 is met by entering pad 4's room; deposit criteria
// by their item coming to rest in their pad's room; a criterion naming a pad
// the file lacks is logged once and never met. Objective 0 (destroy tag 1)
// follows crate A.
TEST_F(Objectives, RoomAndDepositOnStage33) {
    OBJECTIVE_NEEDS_CART();
    lvlSetSelectedDifficulty(2);
    load(33, 1);
    ASSERT_EQ(objectiveGetCount(), 2);
    // The setup's texts, from the stage's bank (LdamE's slot n reads "DAM n"):
    // objective lines and briefing page 1; page 0's default lies in a
    // permanent bank, which this test does not load.
    EXPECT_EQ(std::string(get_text_for_objective(0)), "DAM " + std::to_string(TC_DAM_TEXT_OBJ0 & 1023) + "\n");
    EXPECT_EQ(get_difficulty_for_objective(1), 2);
    EXPECT_EQ(std::string(get_ptr_text_for_watch_breifing_page(1)),
              "DAM " + std::to_string(TC_DAM_TEXT_WATCH & 1023) + "\n");
    EXPECT_STREQ(get_ptr_text_for_watch_breifing_page(0), "Error: Bank not loaded");
    const s32 room4 = kTcDamPads[4].room;
    ASSERT_GE(room4, 0);
    const s32 elsewhere = kTcDamPads[0].room == room4 ? kTcDamPads[4].room + 1 : kTcDamPads[0].room;

    EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_INCOMPLETE) << "crate A is whole";
    ObjectRecord *crateA = setupCommandGetObject(33, TC_DAM_CRATE_A);
    ASSERT_NE(crateA, nullptr);
    EXPECT_EQ(objFindByTagId(TC_DAM_TAG_ID), crateA);
    destroy(*crateA);
    EXPECT_EQ(get_status_of_objective(0), OBJECTIVESTATUS_COMPLETE);
    EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_INCOMPLETE);
    EXPECT_FALSE(objectiveIsAllComplete());
    objectivestatusCheckRoomEntered(elsewhere);
    EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_INCOMPLETE);
    objectivestatusCheckRoomEntered(room4);
    EXPECT_EQ(get_status_of_objective(1), OBJECTIVESTATUS_COMPLETE);
    EXPECT_TRUE(objectiveIsAllComplete());

    // Deposits: pad 4, bound pad 10002 (room 2 too), and pad 57 of six.
    criteria_deposit onPad = {}, onBound = {}, nowhere = {};
    onPad.weaponnum = onBound.weaponnum = nowhere.weaponnum = 30;
    onPad.padid = 4;
    onBound.padid = 10002;
    nowhere.padid = 57;
    set_parent_cur_obj_deposited_in_room(&onPad);
    set_parent_cur_obj_deposited_in_room(&onBound);
    std::string log = captured(2, [&] { set_parent_cur_obj_deposited_in_room(&nowhere); });
    EXPECT_NE(
        log.find("qv: objective: deposit criterion -1 names pad 57, which the file does not hold - never "
                 "met\n"),
        std::string::npos)
        << log;
    const s32 boundRoom = kTcDamBoundPads[2].room;
    objectivestatusCheckDeposit(31, room4);
    EXPECT_EQ(onPad.flag, 0u) << "another item";
    objectivestatusCheckDeposit(30, elsewhere == boundRoom ? -1 : elsewhere);
    EXPECT_EQ(onPad.flag, 0u) << "another room";
    objectivestatusCheckDeposit(30, room4);
    EXPECT_EQ(onPad.flag, 1u);
    EXPECT_EQ(onBound.flag, boundRoom == room4 ? 1u : 0u);
    objectivestatusCheckDeposit(30, boundRoom);
    EXPECT_EQ(onBound.flag, 1u);
    for (s32 room = -1; room < 8; room++)
        objectivestatusCheckDeposit(30, room);
    EXPECT_EQ(nowhere.flag, 0u) << "a criterion naming no pad is never met";
}

} // namespace

#undef OBJECTIVE_NEEDS_CART
