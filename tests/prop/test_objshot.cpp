// A player's bullet against objects: which objects the shot test skips (off
// screen, untested, shoot-through panes) with the "glasstest:" line, and the
// hit's response: damage by the weapon unless the object is immune, the
// "glasshit:" line, a collectable bounced into the air, and what the object
// carried falling, and a standard door's window broken by its third
// stopped shot.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/effects_probe.h"
#include "prop/prop_fixture.h"

#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/objdamage.h"
#include "game/prop/objshot.h"
#include "game/prop/door.h"
#include "game/model/modeltypes.h"
#include "game/prop/projectile.h"
#include "game/prop/propshot.h"
#include "game/prop/setupfile.h"
#include "random.h"
#include "port_mem.h"
#include "snd.h"

#include <stdlib.h>
#include <string.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace {

// Sets up a room with the player at z 100 and objects at z 500, and gives each test the parts of a
// shot. object() makes a record with an active prop, and shot() makes an empty shot. A test then
// either passes both to objTestShot, which looks for hits and records them in the shot, or fills
// in a BulletHit by hand and passes it to objHit, which applies the response. Calling the two
// stages apart lets a response be tested with no model to aim at.
class ObjShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        stanBindOneRoom(stan);
        // A fixed seed makes whatever the hit code draws at random the same on each run.
        randomSetSeed(5);
        testPlayerAt({{500, 0, 100}});
        setenv("QV_DUMP_JARN", "1", 1);
        // Keep this after the change to the variable, here and in TearDown, so that a setting
        // remembered from before does not outlast it.
        objshotTestResetSwitches();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the variable would otherwise reach
        // tests outside this fixture.
        unsetenv("QV_DUMP_JARN");
        objshotTestResetSwitches();
        objDamageResetForTest();
        objEffectsReset();
        reset_play_data_ptrs();
        portSndKillAllSfx(nullptr);
    }
    // The threshold goes into the record's damage field, while the damage an object has taken is
    // read back from maxdamage, which starts at zero. Kinds other than collectables get
    // PROP_TYPE_OBJ, doors included.
    ObjectRecord *object(u8 kind, f32 threshold = 100.0f) {
        objs.emplace_back();
        AnyObject &a = objs.back();
        // Clears the whole of AnyObject and not just the base, so a door made here starts with no
        // window hits counted.
        memset(&a, 0, sizeof a);
        ObjectRecord *obj = &a.base;
        obj->header.type = kind;
        obj->damage = threshold;
        obj->obj = 2;
        matrix_4x4_set_identity(&obj->mtx);
        PropRecord *prop = chrpropAllocate();
        prop->type = kind == PROPDEF_COLLECTABLE ? PROP_TYPE_WEAPON : PROP_TYPE_OBJ;
        prop->obj = obj;
        obj->prop = prop;
        prop->pos = obj->runtime_pos = {{500, 0, 500}};
        prop->stan = stan.at(0);
        prop->rooms[0] = PROP_ROOM_END;
        // On screen by default, since the shot test skips what is not. The cases that need an
        // object off screen clear the flag afterwards.
        prop->flags |= PROPFLAG_ONSCREEN | PROPFLAG_ENABLED;
        chrpropActivate(prop);
        return obj;
    }
    // The shot runs down negative z in view space, towards where ShotSquare places itself. The hit
    // slots start zeroed, so a null prop in a slot means no hit was recorded there.
    static ShotData shot(s32 weapon) {
        ShotData s = {};
        s.weapon = weapon;
        s.maxdist = SHOT_MAXDIST_START;
        s.viewDir = {{0, 0, -1}};
        return s;
    }
    // Takes what fn writes to stderr as a string, so the text is compared and not printed with the
    // test's output.
    static std::string stderrOf(const std::function<void()> &fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    ScopedPropPool pool{4};
    StanFile stan;
    // A deque, because emplace_back leaves the earlier elements in place. The props and the tests
    // hold pointers into it while more objects are added.
    std::deque<AnyObject> objs;
};

TEST_F(ObjShot, SkippedPanesAndPropsRecordNoHitAndGlassReportsTheTest) {
    struct Case {
        const char *what;
        u32 flags2, runtime;
        bool onscreen;
        const char *line;
    } cases[] = {
        {"shoot-through pane", PROPFLAG2_SHOOTTHROUGH, 0, true, "glasstest: type=42 onscreen=1 rtb1000=0 shootthru=1\n"},
        {"untested pane", 0, RUNTIMEBITFLAG_NOSHOTTEST, true, "glasstest: type=42 onscreen=1 rtb1000=1 shootthru=0\n"},
        {"pane off screen", 0, 0, false, "glasstest: type=42 onscreen=0 rtb1000=0 shootthru=0\n"},
    };
    // Each case makes its own pane and hands only that prop to objTestShot, so the panes left from
    // earlier cases do not affect the result.
    for (const Case &c : cases) {
        ObjectRecord *glass = object(PROPDEF_GLASS);
        glass->flags2 = c.flags2;
        glass->runtime_bitflags = c.runtime;
        if (!c.onscreen) glass->prop->flags &= ~PROPFLAG_ONSCREEN;
        ShotData s = shot(ITEM_WPPK);
        std::string err = stderrOf([&] { objTestShot(glass->prop, &s); });
        EXPECT_EQ(err, c.line) << c.what;
        // An empty slot is the proof of a skip, as the report line is printed for skipped panes as
        // well.
        for (const BulletHit &h : s.hits) EXPECT_EQ(h.prop, nullptr) << c.what;
    }
    // Other kinds say nothing.
    ObjectRecord *crate = object(PROPDEF_PROP);
    ShotData s = shot(ITEM_WPPK);
    EXPECT_EQ(stderrOf([&] { objTestShot(crate->prop, &s); }), "");
}

// A square 40 across facing the shot, 100 ahead of the view: a box with a
// display list drawn from four vertices, the model a carried object shows.
// In the game's memory, where the model walks look.
struct ShotSquare {
    ModelNode root = {}, box = {}, list = {};
    ModelRoData rootData = {}, boxData = {}, listData = {};
    ModelFileHeader header = {};
    Vertex v[4] = {};
    Gfx dl[4] = {};
    Mtxf at;
    u32 words[8] = {};
    Model model = {};
    // Only a new expression comes through here, so a ShotSquare must be made with new and not as a
    // local. Deleting one runs its destructor but gives no memory back.
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    static void operator delete(void *) {}
    ShotSquare() {
        const s16 corner[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
        // Only x and y are set; z stays 0, so the square is flat in its own space.
        for (int i = 0; i < 4; i++) v[i].coord[0] = corner[i][0], v[i].coord[1] = corner[i][1];
        // The vertices loaded from the list's own array, two triangles.
        dl[0] = {0x04000000u, 0};
        // Vertex numbers are stored times ten: 0, 10, 20 are corners 0, 1, 2, and 0, 20, 30 in the
        // next command are corners 0, 2, 3. The two triangles share the diagonal from 0 to 2 and
        // fill the square.
        dl[1] = {0xBF000000u, 0u << 16 | 10u << 8 | 20u};
        dl[2] = {0xBF000000u, 0u << 16 | 20u << 8 | 30u};
        dl[3] = {0xB8000000u, 0};
        root.Opcode = MODELNODE_OPCODE_HEADER;
        root.Data = &rootData;
        root.Child = &box;
        box.Opcode = MODELNODE_OPCODE_BBOX;
        box.Data = &boxData;
        box.Parent = &root;
        box.Child = &list;
        ModelRoData_BoundingBoxRecord &b = boxData.BoundingBox;
        b.ModelNumber = 1;
        // The box matches the square in x and y, with a little depth on either side of its flat
        // face.
        b.xmin = b.ymin = -20, b.xmax = b.ymax = 20, b.zmin = -1, b.zmax = 1;
        list.Opcode = MODELNODE_OPCODE_DL;
        list.Data = &listData;
        list.Parent = &box;
        listData.DisplayList.Primary = dl;
        listData.DisplayList.Vertices = v;
        listData.DisplayList.numVertices = 4;
        header.RootNode = &root;
        header.isLoaded = 1;
        header.numMatrices = 1;
        matrix_4x4_set_identity(&at);
        // Row 3 holds the translation. Moved to z -100, the square is met by a shot along (0, 0,
        // -1) after 100 units, which is the distance the carrier test expects.
        at.m[3][2] = -100;
        model.obj = &header;
        model.render_pos = &at;
        model.datas = words;
        model.scale = 1.0f;
    }
};

// An object carried by another is tested with it: a shot at the carrier
// records its child's hit, unless the child is off screen or untested.
TEST_F(ObjShot, AShotAtACarrierTestsWhatItCarries) {
    // One square serves all the cases in turn, lent to each carried object and taken back at the
    // end of the case.
    std::unique_ptr<ShotSquare> square(new ShotSquare);
    struct Case {
        const char *what;
        bool onscreen;
        u32 runtime;
        bool hit;
    } cases[] = {
        {"carried on screen", true, 0, true},
        {"carried off screen", false, 0, false},
        {"carried, untested", true, RUNTIMEBITFLAG_NOSHOTTEST, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord *carrier = object(PROPDEF_PROP);
        ObjectRecord *carried = object(PROPDEF_PROP);
        carried->model = &square->model;
        carried->runtime_bitflags = c.runtime;
        // object() has already put the prop on the active list, so it is taken off before it
        // becomes the carrier's child.
        chrpropDelist(carried->prop);
        chrpropReparent(carried->prop, carrier->prop);
        // Set again after the list calls, so that the flag depends on the case alone.
        carried->prop->flags |= PROPFLAG_ONSCREEN;
        if (!c.onscreen) carried->prop->flags &= ~PROPFLAG_ONSCREEN;
        ShotData s = shot(ITEM_WPPK);
        // Only the carrier is passed in, and it has no model of its own, so a hit on the carried
        // prop can only come from the test going on to the child.
        objTestShot(carrier->prop, &s);
        const BulletHit *got = nullptr;
        for (const BulletHit &h : s.hits)
            if (h.prop == carried->prop) got = &h;
        EXPECT_EQ(got != nullptr, c.hit);
        if (got) EXPECT_NEAR(got->dist, 100.0f, 0.5f);
        carried->model = nullptr;
    }
}

TEST_F(ObjShot, AHitDamagesByTheWeaponUnlessTheObjectIsImmune) {
    struct Case {
        u32 flags2;
        bool damaged;
    } cases[] = {{0, true}, {PROPFLAG2_SHOTIMMUNE, false}};
    for (const Case &c : cases) {
        ObjectRecord *crate = object(PROPDEF_PROP, 1000.0f);
        crate->flags2 = c.flags2;
        ShotData s = shot(ITEM_WPPK);
        BulletHit hit = {};
        hit.prop = crate->prop;
        hit.dist = 300;
        hit.countsAsPenetration = 1;
        hit.hit.texturenum = -1;
        objHit(&s, &hit);
        if (c.damaged) {
            // The same as the weapon's amount given to the damage code directly.
            ObjectRecord *twin = object(PROPDEF_PROP, 1000.0f);
            objApplyDamage(twin, gunItemGetDestructionAmount(ITEM_WPPK), &twin->prop->pos, ITEM_WPPK, 0);
            EXPECT_GT(crate->maxdamage, 0.0f);
            EXPECT_FLOAT_EQ(crate->maxdamage, twin->maxdamage);
        } else {
            EXPECT_FLOAT_EQ(crate->maxdamage, 0.0f);
        }
    }
}

TEST_F(ObjShot, GlassHitsAreReportedAndBounceableObjectsJump) {
    ObjectRecord *glass = object(PROPDEF_GLASS, 1000.0f);
    glass->flags2 = 0x400;  // never bounces
    ShotData s = shot(ITEM_AK47);
    BulletHit hit = {};
    hit.prop = glass->prop;
    hit.dist = 200;
    hit.hit.texturenum = -1;
    std::string err = stderrOf([&] { objHit(&s, &hit); });
    // Searches for the line within the output, since objHit may print others. pen=0 comes from
    // countsAsPenetration, which the zeroed hit leaves at 0.
    EXPECT_NE(err.find("glasshit: type=42 pen=0 weapon=8 room=1\n"), std::string::npos) << err;
    EXPECT_FALSE(glass->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    // A collectable lying about is knocked into the air.
    ObjectRecord *gun = object(PROPDEF_COLLECTABLE, 1000.0f);
    // The same hit is used again: only the prop and the penetration change, while the distance and
    // texture number carry over.
    hit.prop = gun->prop;
    hit.countsAsPenetration = 1;
    objHit(&s, &hit);
    // An assertion that ends the test, because the lines below read through the projectile
    // pointer.
    ASSERT_TRUE(gun->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    // The upward speed is checked as a range, from 10 / 3 to 20 / 3, and not as one exact value.
    EXPECT_GE(gun->projectile->speed.y, 3.3333333f);
    EXPECT_LE(gun->projectile->speed.y, 6.6666665f);
    EXPECT_TRUE(gun->projectile->flags & PROJECTILEFLAG_AIRBORNE);
}

// A door whose model has the standard door skeleton: switch 1 is the pane
// (its word shows it), switch 3 the window part a shot may hit.
struct WindowDoor {
    ModelRoData paneData = {}, windowData = {};
    ModelNode pane = {}, window = {};
    ModelNode *switches[4] = {};
    ModelFileHeader file = {};
    // Word 0 belongs to the pane and word 1 to the window, as the two RwDataIndex values below
    // say. Both start at 1, so a pane word of 0 means it was switched off.
    u32 words[2] = {1, 1};
    Model model = {};
    explicit WindowDoor(ModelSkeleton *skeleton) {
        pane.Opcode = MODELNODE_OPCODE_SWITCH;
        pane.Data = &paneData;
        paneData.Switch.RwDataIndex = 0;
        window.Opcode = MODELNODE_OPCODE_SWITCH;
        window.Data = &windowData;
        windowData.Switch.RwDataIndex = 1;
        // Places 0 and 2 stay null, but the count must still be 4 for place 3 to be in range.
        switches[1] = &pane;
        switches[3] = &window;
        file.Skeleton = skeleton;
        file.Switches = switches;
        file.numSwitches = 4;
        file.numRecords = 2;
        model.obj = &file;
        model.datas = words;
    }
};

TEST_F(ObjShot, ADoorWindowBreaksOnItsThirdStoppedShot) {
    // object() hands out AnyObject storage that this test uses as a DoorRecord, so the larger
    // record has to fit inside it.
    static_assert(sizeof(DoorRecord) <= sizeof(AnyObject), "a door fits the fixture's record");
    struct Case {
        const char *what;
        bool doorSkeleton;
        s32 pen;
        s32 windowhits;  // after three shots
        u32 pane;        // the pane's word after three shots
    } cases[] = {
        {"stopped shots", true, 0, 3, 0},
        {"shots through the window", true, 1, 0, 1},
        {"another skeleton", false, 0, 0, 1},
    };
    for (const Case &c : cases) {
        ModelSkeleton other = {};
        // Both kinds of door have the same switches and words, so the skeleton pointer is all that
        // tells them apart.
        WindowDoor wd(c.doorSkeleton ? &skeleton_door : &other);
        ObjectRecord *obj = object(PROPDEF_DOOR, 100000.0f);
        DoorRecord *door = (DoorRecord *)obj;
        obj->model = &wd.model;
        for (int shotNo = 1; shotNo <= 3; shotNo++) {
            ShotData s = shot(ITEM_WPPK);
            BulletHit hit = {};
            hit.prop = obj->prop;
            hit.dist = 300;
            hit.model = &wd.model;
            // The hit names the node held in switch 3, the part whose stopped shots are counted,
            // and not the pane that disappears.
            hit.node = &wd.window;
            hit.countsAsPenetration = c.pen;
            hit.hit.texturenum = -1;
            objHit(&s, &hit);
            // The pane stands until the third stopped shot.
            if (shotNo < 3) {
                EXPECT_EQ(wd.words[0], 1u) << c.what << " shot " << shotNo;
            }
        }
        EXPECT_EQ(doorWindowHits(door), c.windowhits) << c.what;
        EXPECT_EQ(wd.words[0], c.pane) << c.what;
        // The model lives only for this turn of the loop, but the object stays in the fixture
        // until the test ends, so it must not keep the pointer.
        obj->model = nullptr;
    }
}

}  // namespace
