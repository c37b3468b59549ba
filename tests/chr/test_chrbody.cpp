// Bodies, heads and spawning on stage 33 of the test cartridge: the table and
// its pools, the stage load's three draws, the guards the setup makes (and
// the ones it refuses), the body model with its head and sunglasses, the
// head's record count, run-time spawns keeping two slots spare and the
// clear-spot search.
#include "level/level_fixture.h"

#include "game/chr/chraction.h"
#include "game/chr/chrbody.h"
#include "game/chr/chranim.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "memp.h"
#include "random.h"

#include "game/chr/ailist.h"
#include "game/model/animlists.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_chrmodels.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

class ChrBodies : public LevelTest {
  protected:
    // Loads stage 33 with one player; what the load wrote.
    std::string load33() {
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
        return err + out;
    }
    static GuardRecord *guard(int index) { return (GuardRecord *)setupGetPtrToCommandByIndex(index); }
    static ChrRecord *chrOf(int index) { return guard(index) ? guard(index)->Data : nullptr; }
    static bool has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

// The 80 rows and the three pools as the table gives them.
TEST(ChrBodyTable, RowsAndPools) {
    bodiesReset(0);
    EXPECT_EQ(num_bodies, 42);
    EXPECT_EQ(num_male_heads, 25);
    EXPECT_EQ(num_female_heads, 4);
    struct Row {
        int row;
        float scale, pov;
        int isMale, hasHead;
    } const rows[] = {
        {0, 1.0f, 1.0f, 1, 0},     {5, 1.0f, 1.0446f, 1, 0}, {6, 1.0f, 0.9702f, 1, 1}, {11, 1.0f, 1.0f, 0, 1},
        {16, 1.0f, 0.9661f, 0, 1}, {28, 1.0f, 0.916f, 0, 0}, {41, 0.1f, 1.0f, 1, 0},   {42, 1.0f, 1.0f, 1, 1},
        {70, 1.0f, 1.0f, 0, 1},    {78, 1.0f, 1.0f, 1, 1},   {79, 0.95f, 0.9661f, 0, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.row);
        const ChrModelFileRecord &e = c_item_entries[r.row];
        ASSERT_NE(e.header, nullptr);
        EXPECT_EQ(e.header->RootNode, nullptr);
        EXPECT_FLOAT_EQ(e.scale, r.scale);
        EXPECT_FLOAT_EQ(e.pov, r.pov);
        EXPECT_EQ(e.isMale, r.isMale);
        EXPECT_EQ(e.hasHead, r.hasHead);
    }
    EXPECT_EQ(c_item_entries[CHR_BODY_ROWS].header, nullptr);
    // The body pool repeats body 5 three times and leaves 9 and 25 out.
    int fives = 0;
    for (int i = 0; i < num_bodies; i++) {
        fives += list_of_bodies[i] == 5;
        EXPECT_NE(list_of_bodies[i], 9);
        EXPECT_NE(list_of_bodies[i], 25);
    }
    EXPECT_EQ(fives, 4);
    chrBodyTableForget();
}

// The stage load's three draws: male head, female head, body, in that order.
TEST(ChrBodyTable, ResetDrawsThreePoolPositions) {
    const u64 saved = g_randomSeed;
    bodiesReset(0);  // counts the pools
    g_randomSeed = 12345;
    const u32 m = randomGetNext(), f = randomGetNext(), b = randomGetNext(), after = randomGetNext();
    g_randomSeed = 12345;
    bodiesReset(33);
    EXPECT_EQ(current_random_male_head, m % 25);
    EXPECT_EQ(current_random_female_head, f % 4);
    EXPECT_EQ(current_random_body, b % 42);
    EXPECT_EQ(randomGetNext(), after);
    g_randomSeed = saved;
    chrBodyTableForget();
}

// Stage 33's guards: the placeholder, A, B and E are made at their pads; C
// (pad 500) and D (body 200) are refused and the record check reports them.
TEST_F(ChrBodies, Stage33Guards) {
    LEVEL_NEEDS_TEST_CART();
    const std::string log = load33();
    struct Want {
        int record, chrnum, pad;
        bool made;
    } const wants[] = {
        {TC_DAM_GUARD, 1, 4, true},
        {TC_DAM_GUARD_A, 2, TC_DAM_PAD_GUARD_A, true},
        {TC_DAM_GUARD_B, 3, TC_DAM_PAD_GUARD_B, true},
        {TC_DAM_GUARD_C, 4, TC_DAM_GUARD_C_PAD, false},
        {TC_DAM_GUARD_D, 6, TC_DAM_PAD_WAY2A, false},
        {TC_DAM_GUARD_E, 5, TC_DAM_PAD_GUARD_E, true},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.chrnum);
        ChrRecord *chr = chrOf(w.record);
        const std::string lint = "qv: setup lint: guard " + std::to_string(w.record) + " (chrnum " +
                                 std::to_string(w.chrnum) + ", pad " + std::to_string(w.pad) + ") did not spawn\n";
        EXPECT_EQ(has(log, lint), !w.made) << log;
        if (!w.made) {
            EXPECT_EQ(chr, nullptr);
            EXPECT_EQ(chrFindByLiteralId(w.chrnum), nullptr);
            continue;
        }
        ASSERT_NE(chr, nullptr) << log;
        EXPECT_EQ(chrFindByLiteralId(w.chrnum), chr);
        PadRecord *pad = setupGetPad(w.pad);
        ASSERT_NE(pad, nullptr);
        EXPECT_FLOAT_EQ(chr->prop->pos.x, pad->pos.x);
        EXPECT_FLOAT_EQ(chr->prop->pos.z, pad->pos.z);
        EXPECT_EQ(chr->actiontype, ACT_INIT);
        EXPECT_EQ(chr->prop->type, PROP_TYPE_CHR);
    }
    EXPECT_TRUE(has(log, "qv: chr: guard 27 (chrnum 4): pad 500 is not in the setup (16 pads) - not made\n")) << log;
    EXPECT_TRUE(has(log, "qv: chr: guard 28 (chrnum 6): body 200 head -1 out of range (0..79) - not made\n"))
        << log;

    // A: body 0 with head 57, vision 20, hearing 1.0, list 0x0402.
    ChrRecord *a = chrOf(TC_DAM_GUARD_A);
    EXPECT_EQ(a->bodynum, 0);
    EXPECT_EQ(a->headnum, 57);
    EXPECT_FLOAT_EQ(a->visionrange, 20.0f);
    EXPECT_FLOAT_EQ(a->hearingscale, 1.0f);
    EXPECT_EQ((void *)a->ailist, (void *)ailistFindById(TC_DAM_AILIST_GUARD_A));
    EXPECT_EQ(a->padpreset1, -1);
    EXPECT_FLOAT_EQ(a->model->scale, 0.1f);
    // The guard-sized body: 185 units tall at its scale.
    EXPECT_FLOAT_EQ(CHR_TESTBODY_HEIGHT * a->model->scale, 185.0f);
    // B: body 6 carries its own head; clone and invincible.
    ChrRecord *b = chrOf(TC_DAM_GUARD_B);
    EXPECT_EQ(b->bodynum, 6);
    EXPECT_EQ(b->headnum, -1);
    EXPECT_TRUE(b->chrflags & CHRFLAG_CLONE);
    EXPECT_TRUE(b->chrflags & CHRFLAG_INVINCIBLE);
    EXPECT_FLOAT_EQ(b->model->anim_translation_scale, 0.9702f);
    // E: the stage's random body; a head only when that body has none.
    ChrRecord *e = chrOf(TC_DAM_GUARD_E);
    EXPECT_EQ(e->bodynum, list_of_bodies[current_random_body]);
    if (c_item_entries[e->bodynum].hasHead) {
        EXPECT_EQ(e->headnum, -1);
    } else {
        EXPECT_GE(e->headnum, 42);
    }
    // Bodies loaded once per stage; every body row names the same file bytes.
    EXPECT_EQ(c_item_entries[0].header->numSwitches, CHR_BODY_FILE_SWITCHES);
    EXPECT_EQ(c_item_entries[0].header->numRecords, TC_GUARD_BODY_RWDATA);
}

// A head on the guard-sized body: attached under switch 4; the sunglasses'
// word cleared unless asked for; the body's record count intact whether the
// instance is made or refused.
TEST_F(ChrBodies, HeadSunglassesAndRecordCount) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ModelFileHeader *body = c_item_entries[0].header;
    ASSERT_NE(body->RootNode, nullptr);
    for (int sunglasses = 0; sunglasses < 2; sunglasses++) {
        SCOPED_TRACE(sunglasses);
        Model *m = makeonebody(0, 60, nullptr, nullptr, sunglasses, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(body->numRecords, TC_GUARD_BODY_RWDATA);
        ModelFileHeader *head = c_item_entries[60].header;
        ASSERT_NE(head->RootNode, nullptr);
        ASSERT_EQ(head->numSwitches, CHR_HEAD_FILE_SWITCHES);
        u32 *glasses = modelGetNodeRwData(m, head->Switches[CHR_HEAD_SUNGLASSES_SWITCH]);
        u32 *hair = modelGetNodeRwData(m, head->Switches[CHR_HEAD_HAIR_SWITCH]);
        ASSERT_NE(glasses, nullptr);
        ASSERT_NE(hair, nullptr);
        EXPECT_EQ(*glasses != 0, sunglasses != 0);
        EXPECT_NE(*hair, 0u);
        clear_aircraft_model_obj(m);
    }
    // Body 6 carries its own head: no head file is loaded for it.
    c_item_entries[45].header->RootNode = nullptr;
    Model *own = retrieve_header_for_body_and_head(6, -1, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(c_item_entries[45].header->RootNode, nullptr);
    clear_aircraft_model_obj(own);
    // Instances until the pools and the bank refuse: the count is restored
    // on the refusal too.
    g_mempPools[MEMPOOL_STAGE].pos = g_mempPools[MEMPOOL_STAGE].end;
    Model *last = nullptr;
    for (int i = 0; i < 200; i++) {
        last = makeonebody(0, 60, nullptr, nullptr, 1, nullptr);
        if (!last) break;
    }
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(body->numRecords, TC_GUARD_BODY_RWDATA);
}

// The body's scale: a tenth of the row's; the grob cheat shrinks every body
// to 0.8 of that, the tiny cheat only bodies with the hero's heads (74-78).
TEST_F(ChrBodies, CheatScales) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    struct Case {
        int grob, tiny, body, head;
        float scale;
    } const cases[] = {
        {0, 0, 0, 60, 0.1f},   {1, 0, 0, 60, 0.08f}, {0, 1, 0, 60, 0.1f},   {0, 1, 0, 74, 0.05f},
        {1, 1, 0, 78, 0.04f},  {0, 0, 41, -1, 0.01f}, {0, 0, 79, -1, 0.095f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.grob << k.tiny << " body " << k.body << " head " << k.head);
        cheatDisableAllCheats();
        initCheatTextBuffer();
        if (k.grob) cheatButtonHandleCheatsTurnedOn(CHEAT_GROB_MODE);
        if (k.tiny) cheatButtonHandleCheatsTurnedOn(CHEAT_TINY_JARN);
        Model *m = makeonebody(k.body, k.head, nullptr, nullptr, 1, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->scale, k.scale);
        EXPECT_FLOAT_EQ(m->anim_translation_scale, c_item_entries[k.body].pov);
        clear_aircraft_model_obj(m);
    }
    cheatDisableAllCheats();
    initCheatTextBuffer();
}

// Hostile numbers: out-of-range bodies and heads build nothing, and an
// animation place that is a marker or outside the list is refused.
TEST_F(ChrBodies, HostileNumbersRefused) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    std::string err;
    std::string log = captured(1, [&] { err = captured(2, [&] {
        EXPECT_EQ(makeonebody(80, -1, nullptr, nullptr, 0, nullptr), nullptr);
        EXPECT_EQ(makeonebody(-1, -1, nullptr, nullptr, 0, nullptr), nullptr);
        EXPECT_EQ(makeonebody(0, 80, nullptr, nullptr, 0, nullptr), nullptr);
        EXPECT_EQ(retrieve_header_for_body_and_head(200, -1, 0), nullptr);
        coord3d at = chrOf(TC_DAM_GUARD_A)->prop->pos;
        EXPECT_EQ(chrSpawnAtCoord(120, -1, &at, chrOf(TC_DAM_GUARD_A)->prop->stan, 0.0f, nullptr, 0x10), nullptr);
        EXPECT_EQ(chrSpawnAtPad(nullptr, 0, -1, 700, nullptr, 0x10), nullptr);
        EXPECT_EQ(chrAnimOf(13), nullptr);  // a marker of the first list
        EXPECT_EQ(chrAnimOf(ANIMTABLE_LIST1_ENTRIES), nullptr);
    }); });
    log += err;
    EXPECT_TRUE(has(log, "qv: chr: body 80 head -1 out of range (0..79) - no model\n")) << log;
    EXPECT_TRUE(has(log, "qv: chr: spawn of body 120 head -1 refused: out of range (0..79)\n")) << log;
    EXPECT_TRUE(has(log, "qv: chr: spawn at pad 700 refused: no such pad\n")) << log;
    EXPECT_TRUE(has(log, "qv: chr: animation 13 is a marker without an animation - not played\n")) << log;
}

// Run-time spawns: a pad preset of -1 makes nothing; spawns succeed while
// more than two slots are free; with three free a spawn leaves two and the
// next is refused.
TEST_F(ChrBodies, SpawnsKeepTwoSlotsSpare) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ChrRecord *a = chrOf(TC_DAM_GUARD_A);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(chrSpawnAtPad(a, 0, 50, CHR_PAD_PRESET, nullptr, 0x10), nullptr);
    // Each at a pad of its own, so every spot is free.
    const int pads[] = {0, 3, TC_DAM_PAD_WAY1A, TC_DAM_PAD_WAY1B, TC_DAM_PAD_WAY2A, TC_DAM_PAD_WAY2B, 15, 10, 4, 2};
    s32 made = 0;
    while (chrGetNumFree() > 3 && made < 9) {
        ASSERT_NE(chrSpawnAtPad(a, 0, 50, pads[made], nullptr, 0x10), nullptr) << made;
        made++;
    }
    EXPECT_EQ(chrGetNumFree(), 3);
    PropRecord *p = chrSpawnAtPad(a, 0, 50, pads[made], nullptr, 0x10);
    ASSERT_NE(p, nullptr);
    // The four guards of the load took the first four numbers.
    EXPECT_EQ(p->chr->chrnum, CHR_FIRST_RUNTIME_NUM + 4 + made);
    EXPECT_EQ(p->chr->bodynum, 0);
    EXPECT_EQ(p->chr->headnum, 50);
    EXPECT_EQ(g_ActivePropsHead, p);  // reached by this frame's walk
    EXPECT_EQ(chrGetNumFree(), 2);
    EXPECT_EQ(chrSpawnAtPad(a, 0, 50, TC_DAM_PAD_WAY1A, nullptr, 0x10), nullptr);
    EXPECT_EQ(chrGetNumFree(), 2);
}

// A spawn whose character cannot be made (no prop left) gives its model
// instance back: failing spawns never use up the model slots.
TEST_F(ChrBodies, FailedSpawnReleasesItsModel) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ChrRecord *a = chrOf(TC_DAM_GUARD_A);
    ASSERT_NE(a, nullptr);
    auto slotsInUse = [] {
        s32 n = 0;
        for (s32 i = 0; i < g_MaxAnimModelSlots; i++) n += g_AnimModelSlots[i].obj != nullptr;
        return n;
    };
    std::vector<PropRecord *> taken;
    while (PropRecord *p = chrpropAllocate()) taken.push_back(p);
    const s32 before = slotsInUse();
    for (int i = 0; i < 20; i++) EXPECT_EQ(chrSpawnAtPad(a, 0, 50, TC_DAM_PAD_WAY1B, nullptr, 0x10), nullptr);
    EXPECT_EQ(slotsInUse(), before);
    for (PropRecord *p : taken) chrpropFree(p);
    // With props back, the same spawn is made.
    EXPECT_NE(chrSpawnAtPad(a, 0, 50, TC_DAM_PAD_WAY1B, nullptr, 0x10), nullptr);
}

// The clear-spot search: a free spot is kept; a spot blocked by a character
// moves 60 units along the first clear direction, 45 degrees at a time from
// the facing; blocked all round, none is found.
TEST_F(ChrBodies, ClearSpotSearch) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ChrRecord *a = chrOf(TC_DAM_GUARD_A);
    ASSERT_NE(a, nullptr);
    // An empty spot in room 1 (waypoint pad 8) is kept as it is.
    PadRecord *open = setupGetPad(TC_DAM_PAD_WAY1B);
    coord3d pos = open->pos;
    StandTile *tile = open->stan;
    EXPECT_EQ(chrAdjustPosForSpawn(&pos, &tile, 0.0f, 1), 1);
    EXPECT_FLOAT_EQ(pos.x, open->pos.x);
    EXPECT_FLOAT_EQ(pos.z, open->pos.z);
    // A's own spot is taken by A: facing A's way the first direction
    // leads where nothing stands.
    pos = a->prop->pos;
    tile = a->prop->stan;
    const f32 facing = 0.0f;
    ASSERT_EQ(chrAdjustPosForSpawn(&pos, &tile, facing, 1), 1);
    const f32 dx = pos.x - a->prop->pos.x, dz = pos.z - a->prop->pos.z;
    EXPECT_NEAR(sqrtf(dx * dx + dz * dz), CHR_SPAWN_STEP, 0.01f);
    // The direction taken is a whole number of eighths from the facing.
    f32 turn = atan2f(dx, dz) - facing;
    while (turn < 0) turn += 2 * (f32)M_PI;
    const f32 eighths = turn / (f32)M_PI_4;
    EXPECT_NEAR(eighths, roundf(eighths), 0.001f);
    EXPECT_NE(tile, nullptr);
}

// Two loads with one seed run 600 level ticks alike: every draw the stand
// states, the wall checks and guard A's patrol (its list starts it) make
// happens in the same order.
TEST_F(ChrBodies, TwoSeededLoadsRunAlike) {
    LEVEL_NEEDS_TEST_CART();
    const s32 savedClock = g_ClockTimer;
    const u64 savedSeed = g_randomSeed;
    std::string runs[2];
    for (std::string &run : runs) {
        g_randomSeed = 0x1234567;
        load33();
        g_ClockTimer = 1;
        std::string log = captured(1, [&] {
            for (int t = 0; t < 600; t++) {
                chrlvAllChrTick();
                for (s32 i = 0; i < g_NumChrSlots; i++) {
                    if (g_ChrSlots[i].model) chrTick(g_ChrSlots[i].prop);
                }
            }
        });
        for (s32 i = 0; i < g_NumChrSlots; i++) {
            const ChrRecord &c = g_ChrSlots[i];
            if (!c.model) continue;
            char line[200];
            snprintf(line, sizeof line, "%d act=%d sleep=%d wall=%d check=%u face=%d/%d turn=%d yaw=%.4f\n", c.chrnum,
                     c.actiontype, c.sleep, c.act_stand.wallcount, c.act_stand.checkfacingwall,
                     c.act_stand.face_entitytype, c.act_stand.face_entityid, c.act_stand.turning,
                     (double)getsubroty(c.model));
            run += line;
        }
        run += "seed " + std::to_string(g_randomSeed) + "\n";
        init_guards();
    }
    g_ClockTimer = savedClock;
    g_randomSeed = savedSeed;
    EXPECT_NE(runs[0].find("2 act=14 "), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("3 act=1 "), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
