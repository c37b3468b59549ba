// Character records and slots: the slot array of a stage, taking and giving
// back slots and their props, numbers, release of what a character holds,
// the stage end, the invisible records of the background lists, lookup by
// number, hearing and health.
#include "chr/chr_fixture.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/player/player.h"
#include "game/prop/setupfile.h"
#include "port_hwpace.h"
#include "snd.h"

#include <string.h>

namespace {

class ChrSlots : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(0);
        if (HasFatalFailure()) return;
    }
    PropRecord *spawn(f32 x = 500.0f, f32 z = 500.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        return chrAllocate(m, &pos, 0.0f, floor, nullptr);
    }
    // An object prop hung on the character's prop.
    PropRecord *hang(PropRecord *host) {
        const f32 xz[] = {0, 0, 1, 0, 1, 1};
        PropRecord *p = pool->addObject(1, xz, 3, 10.0f, 0.0f);
        if (!p) return nullptr;
        chrpropDeregisterRooms(p);
        chrpropDelist(p);
        chrpropReparent(p, host);
        return p;
    }
};

// One stage's slots from first spawn to stage end, step by step: numbers,
// free slots and the prop pool's count after each.
TEST_F(ChrSlots, SlotsOfAStageWithoutGuards) {
    alloc_init_GUARDdata_entries(0);
    ASSERT_EQ(get_numguards(), 10);
    EXPECT_EQ(chrGetNumFree(), 10);
    const s32 props0 = freeProps();

    enum Op { SPAWN, RELEASE_FIRST_ARMED, SPAWN_REFUSED, STAGE_END };
    struct Step {
        const char *what;
        Op op;
        s32 chrnum;     // of the new character (SPAWN), -1 otherwise
        s32 slot;       // the slot it took
        s32 freeSlots;  // after the step
        s32 propsUsed;  // props out of the pool after the step
    } const steps[] = {
        {"first spawn", SPAWN, 5000, 0, 9, 1},
        {"second spawn, the next number", SPAWN, 5001, 1, 8, 2},
        {"release the first with two weapons and a hat", RELEASE_FIRST_ARMED, -1, 0, 9, 1},
        {"its slot is reused with a new number", SPAWN, 5002, 0, 8, 2},
        {"fill", SPAWN, 5003, 2, 7, 3},
        {"fill", SPAWN, 5004, 3, 6, 4},
        {"fill", SPAWN, 5005, 4, 5, 5},
        {"fill", SPAWN, 5006, 5, 4, 6},
        {"fill", SPAWN, 5007, 6, 3, 7},
        {"fill", SPAWN, 5008, 7, 2, 8},
        {"fill", SPAWN, 5009, 8, 1, 9},
        {"the tenth slot", SPAWN, 5010, 9, 0, 10},
        {"the eleventh is refused and its prop given back", SPAWN_REFUSED, -1, -1, 0, 10},
        {"stage end", STAGE_END, -1, -1, 10, 0},
    };
    PropRecord *first = nullptr;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.op) {
        case SPAWN: {
            PropRecord *p = spawn();
            ASSERT_NE(p, nullptr);
            ChrRecord *c = p->chr;
            EXPECT_EQ(p->type, PROP_TYPE_CHR);
            EXPECT_EQ(c, &g_ChrSlots[s.slot]);
            EXPECT_EQ(c->chrnum, s.chrnum);
            EXPECT_EQ(c->prop, p);
            EXPECT_EQ(c->model->chr, c);
            EXPECT_EQ(c->actiontype, ACT_INIT);
            if (s.slot == 0) first = p;
            break;
        }
        case RELEASE_FIRST_ARMED: {
            ChrRecord *c = first->chr;
            PropRecord *right = hang(first), *left = hang(first), *hat = hang(first);
            ASSERT_TRUE(right && left && hat);
            c->weapons_held[0] = right;
            c->weapons_held[1] = left;
            c->handle_positiondata_hat = hat;
            // Gunfire sounds of both hands, one already over.
            ALSoundState *sounds[3] = {sndPlaySfx(nullptr, 1, nullptr), sndPlaySfx(nullptr, 2, nullptr),
                                       sndPlaySfx(nullptr, 3, nullptr)};
            ASSERT_TRUE(sounds[0] && sounds[1] && sounds[2]);
            sndDeactivate(sounds[1]);
            c->field_160[0].ptr_SEbuffer1 = sounds[0];
            c->field_160[0].ptr_SEbuffer2 = sounds[1];
            c->field_160[1].ptr_SEbuffer2 = sounds[2];
            const s32 stopped = g_sndTestLog.stopped;
            chrpropCleanupForRemoval(first);
            EXPECT_EQ(g_sndTestLog.stopped - stopped, 2);
            for (ALSoundState *st : sounds) EXPECT_EQ(sndGetPlayingState(st), 0);
            EXPECT_EQ(c->model, nullptr);
            EXPECT_EQ(c->chrnum, -1);
            EXPECT_EQ(first->child, nullptr);
            EXPECT_EQ(chrGetEquippedWeaponProp(c, 0), nullptr);
            EXPECT_EQ(chrGetEquippedWeaponProp(c, 1), nullptr);
            EXPECT_EQ(chrFindByLiteralId(5000), nullptr);
            EXPECT_EQ(chrFindByLiteralId(-1), nullptr) << "a released slot is never found";
            // The caller disposes of the character's own prop.
            chrpropDelist(first);
            chrpropDisable(first);
            chrpropFree(first);
            break;
        }
        case SPAWN_REFUSED:
            EXPECT_EQ(spawn(), nullptr);
            break;
        case STAGE_END:
            cleanupGuardData();
            for (s32 i = 0; i < g_NumChrSlots; i++) EXPECT_EQ(g_ChrSlots[i].model, nullptr) << i;
            break;
        }
        EXPECT_EQ(chrGetNumFree(), s.freeSlots);
        EXPECT_EQ(props0 - freeProps(), s.propsUsed);
    }
}

// A new record's start values, and a reused slot's action union kept.
TEST_F(ChrSlots, ANewCharacterStartsClean) {
    alloc_init_GUARDdata_entries(2);
    g_GlobalTimer = 777;
    memset(g_ChrSlots[0].act_bytes, 0x5A, sizeof g_ChrSlots[0].act_bytes);
    g_ChrSlots[0].hidden = 0xFFFF;
    animation_rate = 0.5f;
    Model *m = newModel();
    ASSERT_NE(m, nullptr);
    ModelRwData_HeaderRecord *root = modelGetRootRwData(m);
    ASSERT_NE(root, nullptr);
    root->unk24.y = 7.0f;  // the animation's current root height
    root->unk34.y = 3.0f;  // and its previous one
    coord3d at = {{300.0f, 0.0f, 400.0f}};
    PropRecord *p = chrAllocate(m, &at, 1.25f, floor, nullptr);
    ASSERT_NE(p, nullptr);
    ChrRecord *c = p->chr;
    EXPECT_EQ(m->unka0, &chrMoveRootCallback);
    EXPECT_EQ(m->unk00, 10);
    EXPECT_FLOAT_EQ(m->playspeed, 0.5f);
    EXPECT_FLOAT_EQ(getsubroty(m), 1.25f);
    EXPECT_FLOAT_EQ(root->unk34.y, 7.0f) << "the first frame does not jump";
    EXPECT_EQ(c->act_ubytes[0], 0x5A) << "the union keeps what the slot held";
    EXPECT_EQ(c->act_ubytes[119], 0x5A);
    EXPECT_EQ(c->hidden, 0);
    EXPECT_EQ(c->chrflags, 0u) << "the first floor height has been taken";
    EXPECT_EQ(c->flinchcnt, -1);
    EXPECT_EQ(c->fadealpha, 255);
    EXPECT_FLOAT_EQ(c->chrwidth, 20.0f);
    EXPECT_FLOAT_EQ(c->chrheight, 185.0f);
    EXPECT_FLOAT_EQ(c->visionrange, 250.0f);
    EXPECT_FLOAT_EQ(c->hearingscale, 1.0f);
    EXPECT_FLOAT_EQ(c->maxdamage, 4.0f);
    EXPECT_EQ(c->lastmoveok60, 777);
    EXPECT_EQ(c->aireturnlist, -1);
    EXPECT_EQ(c->padpreset1, -1);
    EXPECT_EQ(c->chrpreset1, -1);
    EXPECT_EQ(c->chrseeshot, -1);
    EXPECT_EQ(c->chrseedie, -1);
    EXPECT_EQ(c->beams[0].unk00, -1);
    EXPECT_EQ(c->beams[1].unk00, -1);
    EXPECT_FLOAT_EQ(c->prevpos.x, 300.0f);
    EXPECT_FLOAT_EQ(c->prevpos.z, 400.0f);
    EXPECT_EQ(p->stan, floor);
    EXPECT_EQ(p->rooms[0], 1) << "the rooms are known from the start";
    EXPECT_EQ(p->rooms[1], PROP_ROOM_END);
}

// A full slot array refuses without touching the prop or the model; a full
// prop pool refuses before a slot is looked at.
TEST_F(ChrSlots, RefusalsChangeNothing) {
    alloc_init_GUARDdata_entries(0);
    for (s32 i = 0; i < 10; i++) ASSERT_NE(spawn(), nullptr) << i;
    PropRecord prop = {};
    prop.type = PROP_TYPE_OBJ;
    Model *m = newModel();
    ASSERT_NE(m, nullptr);
    coord3d pos = {{1.0f, 2.0f, 3.0f}};
    EXPECT_EQ(init_GUARDdata_with_set_values(&prop, m, &pos, 0.0f, floor, nullptr), nullptr);
    EXPECT_EQ(prop.type, PROP_TYPE_OBJ);
    EXPECT_EQ(prop.chr, nullptr);
    EXPECT_EQ(m->chr, nullptr);
    EXPECT_EQ(player1_guardID, 5010) << "no number was used";

    cleanupGuardData();
    std::vector<PropRecord *> taken;
    while (PropRecord *p = chrpropAllocate()) taken.push_back(p);
    EXPECT_EQ(spawn(), nullptr);
    EXPECT_EQ(chrGetNumFree(), 10);
    for (PropRecord *p : taken) chrpropFree(p);
}

// Invisible records: one per setup list above 4095, in table order.
TEST_F(ChrSlots, InvisibleRecordsOfTheBackgroundLists) {
    u8 lists[4][2] = {{4, 0}, {4, 0}, {4, 0}, {4, 0}};
    struct Case {
        const char *what;
        s32 ids[4];  // 0 ends
        s32 records;
        s32 first, second;  // indices of the lists the records run
    } const cases[] = {
        {"two of four above 4095", {0x0401, 4097, 4095, 6000}, 2, 1, 3},
        {"4096 is the first", {4096, 0, 0, 0}, 1, 0, -1},
        {"all at or below 4095", {0x0401, 4095, 1024, 0}, 0, -1, -1},
        {"an empty table", {0, 0, 0, 0}, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIListRecord table[5] = {};
        for (s32 i = 0; i < 4 && c.ids[i]; i++) table[i] = {lists[i], c.ids[i]};
        g_CurrentSetup.ailists = table;
        global_action_block_temp_buffer.morale = 0;
        alloc_false_GUARDdata_to_exec_global_action();
        ASSERT_EQ(g_ActiveChrsCount, c.records);
        if (!c.records) {
            EXPECT_EQ(g_ActiveChrs, nullptr);
            continue;
        }
        const s32 runs[2] = {c.first, c.second};
        for (s32 i = 0; i < c.records; i++) {
            const ChrRecord &r = g_ActiveChrs[i];
            EXPECT_EQ(r.chrnum, 254);
            EXPECT_EQ(r.actiontype, ACT_NULL);
            EXPECT_EQ(r.ailist, (AIRecord *)lists[runs[i]]);
            EXPECT_EQ(r.aioffset, 0);
            EXPECT_EQ(r.aireturnlist, -1);
            EXPECT_EQ(r.prop, nullptr);
            EXPECT_EQ(r.model, nullptr);
        }
    }
    g_CurrentSetup.ailists = nullptr;
    alloc_false_GUARDdata_to_exec_global_action();
    EXPECT_EQ(g_ActiveChrs, nullptr);
    EXPECT_EQ(g_ActiveChrsCount, 0);
}

// Lookup by number looks at slots from the first and counts each one.
TEST_F(ChrSlots, LookupByNumberCountsTheSlotsLookedAt) {
    alloc_init_GUARDdata_entries(2);  // 12 slots
    ASSERT_NE(spawn(), nullptr);
    ASSERT_NE(spawn(), nullptr);
    ASSERT_NE(spawn(), nullptr);
    struct Case {
        s32 chrnum;
        s32 slot;  // -1 none
        u32 looked;
    } const cases[] = {{5000, 0, 1}, {5002, 2, 3}, {5003, -1, 12}, {-1, -1, 12}, {254, -1, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chrnum);
        const u32 before = g_PortHwWork[7];
        ChrRecord *found = chrFindByLiteralId(c.chrnum);
        EXPECT_EQ(found, c.slot < 0 ? nullptr : &g_ChrSlots[c.slot]);
        EXPECT_EQ(g_PortHwWork[7] - before, c.looked);
    }
}

// Hearing: alerted when 100 x noise x hearing scale is strictly more than
// the distance to the player.
TEST_F(ChrSlots, HearingIsStrictlyGreater) {
    alloc_init_GUARDdata_entries(0);
    PropRecord *me = testPlayerAt({{500.0f, 0.0f, 300.0f}});
    ASSERT_NE(me, nullptr);
    PropRecord *p = spawn(500.0f, 500.0f);  // 200 units away
    ASSERT_NE(p, nullptr);
    struct Case {
        f32 noise, scale;
        bool alerted;
    } const cases[] = {{0.0f, 1.0f, false}, {2.0f, 1.0f, false}, {2.01f, 1.0f, true},
                       {1.0f, 2.0f, false}, {1.0f, 2.5f, true},  {5.0f, 0.0f, false}};
    g_GlobalTimer = 777;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "noise " << c.noise << " scale " << c.scale);
        p->chr->hearingscale = c.scale;
        p->chr->hidden &= ~(u16)CHRHIDDEN_ALERT_GUARD_RELATED;
        p->chr->lastheartarget60 = 0;
        chrCheckGuardsHeardSound(c.noise);
        EXPECT_EQ((p->chr->hidden & CHRHIDDEN_ALERT_GUARD_RELATED) != 0, c.alerted);
        EXPECT_EQ(p->chr->lastheartarget60, c.alerted ? 777 : 0);
    }
    reset_play_data_ptrs();
}

// Health through the K42 multiplier (1.0 here); more health than damage
// taken leaves armour.
TEST_F(ChrSlots, HealthAndArmour) {
    ChrRecord c = {};
    chrSetMaxDamage(&c, 3.5f);
    EXPECT_FLOAT_EQ(c.maxdamage, 3.5f);
    c.damage = 1.0f;
    chrAddHealth(&c, 0.25f);
    EXPECT_FLOAT_EQ(c.damage, 0.75f);
    chrAddHealth(&c, 2.0f);
    EXPECT_FLOAT_EQ(c.damage, -1.25f);
}

// The K42 sliders reach the guards only while the K42 difficulty is played:
// the getters the characters call, and a guard's health through them.
TEST_F(ChrSlots, K42SlidersReachTheGuardsOnlyAtK42) {
    const s32 before = lvlGetSelectedDifficulty();
    slider_K42_mode_health = 2.5f;
    slider_K42_mode_damage = 0.5f;
    slider_K42_mode_accuracy = 3.0f;
    slider_K42_mode_reaction = 1.0f;
    const struct {
        s32 difficulty;
        f32 health, damage, accuracy, reaction, maxdamage;
    } cases[] = {
        {DIFFICULTY_00, 1.0f, 1.0f, 1.0f, 0.0f, 4.0f},
        {DIFFICULTY_K42, 2.5f, 0.5f, 3.0f, 1.0f, 10.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty);
        lvlSetSelectedDifficulty(c.difficulty);
        EXPECT_FLOAT_EQ(get_k42_health_mod(), c.health);
        EXPECT_FLOAT_EQ(get_k42_damage_mod(), c.damage);
        EXPECT_FLOAT_EQ(get_k42_accuracy_mod(), c.accuracy);
        EXPECT_FLOAT_EQ(get_k42_reaction_speed(), c.reaction);
        ChrRecord chr = {};
        chrSetMaxDamage(&chr, 4.0f);
        EXPECT_FLOAT_EQ(chr.maxdamage, c.maxdamage);
    }
    slider_K42_mode_health = slider_K42_mode_damage = slider_K42_mode_accuracy = 1.0f;
    slider_K42_mode_reaction = 0.0f;
    lvlSetSelectedDifficulty(before);
}

// The moving bit and the firing bits leave every other bit alone.
TEST_F(ChrSlots, StateBitsLeaveTheOthers) {
    ChrRecord c = {};
    c.hidden = CHRHIDDEN_REMOVE | CHRHIDDEN_FREEZE;
    chrSetMoving(&c, 0);
    EXPECT_EQ(c.hidden, CHRHIDDEN_REMOVE | CHRHIDDEN_FREEZE | CHRHIDDEN_MOVING);
    chrSetMoving(&c, 7);
    EXPECT_EQ(c.hidden, CHRHIDDEN_REMOVE | CHRHIDDEN_FREEZE);
    chrlvToggleHiddenRelated(&c, 1, 1);
    chrlvToggleHiddenRelated(&c, 0, 1);
    EXPECT_EQ(c.hidden, CHRHIDDEN_REMOVE | CHRHIDDEN_FREEZE | CHRHIDDEN_FIRE_WEAPON_LEFT |
                            CHRHIDDEN_FIRE_WEAPON_RIGHT);
    chrlvToggleHiddenRelated(&c, 1, 0);
    EXPECT_EQ(c.hidden, CHRHIDDEN_REMOVE | CHRHIDDEN_FREEZE | CHRHIDDEN_FIRE_WEAPON_RIGHT);
}

// The record's layout: the action union's 120 bytes start where the
// console's record had them, and every member overlays them.
TEST(ChrRecordLayout, TheActionUnionOverlays) {
    ChrRecord c = {};
    EXPECT_EQ(sizeof c.act_bytes, 120u);
    EXPECT_EQ((void *)&c.act_stand, (void *)c.act_bytes);
    EXPECT_EQ((void *)&c.act_gopos, (void *)c.act_bytes);
    EXPECT_EQ((void *)&c.act_die.timeextra, (void *)&c.act_bytes[12]);
    EXPECT_EQ((u8 *)&c.act_gopos.speed + 4, (u8 *)c.act_bytes + 120);
    EXPECT_EQ((u8 *)&c.act_patrol.unk80[8] + 4, (u8 *)c.act_bytes + 120);
    EXPECT_EQ((u8 *)&c.act_bytes[0] - (u8 *)&c, 0x2C);
}

}  // namespace
