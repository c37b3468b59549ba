// The attack states on a fake clock and scripted draws: bursts by weapons
// and target, the give-up of a burst that misses, replays of the shooting
// part, the aim-only hold, lowering and re-aim, direction sectors and their
// mirror, rolls with their follow-up poses, chains and deferred reactions,
// and walking fire's ends and pace. The authored tables play here on test
// records of the animation list.
#include "chr/chr_fixture.h"

#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrattack.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "random.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <vector>

namespace {

#define RECORD_FRAMES 250
#define TWO_PI 6.2831855f

// One shot request the state made: the hand and the clock.
struct Shot {
    s32 hand, at;
};

class ChrAttack : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(3);
        if (HasFatalFailure()) return;
        savedSeed = g_randomSeed;
        savedReaction = g_AiReactionSpeed;
        g_AiReactionSpeed = 1.0f;
        g_GlobalTimer = 1000;
        unsetenv("QV_NOFRAMENUDGE");
        chrAttackResetSwitches();
        memcpy(savedList, animation_table_ptrs1, sizeof savedList);
        for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
            records[i] = {};
            records[i].unk04 = RECORD_FRAMES;
            animation_table_ptrs1[i] = (u32)(uintptr_t)&records[i];
        }
        // The tables play on the test records: each row's table offset names
        // its place in the list.
        anim_group_info **families[] = {ptr_rifle_firing_animation_groups,          ptr_pistol_firing_animation_groups,
                                        ptr_doubles_firing_animation_groups,        ptr_crouched_rifle_firing_animation_groups,
                                        ptr_crouched_pistol_firing_animation_groups, ptr_crouched_doubles_firing_animation_groups};
        for (anim_group_info **fam : families) {
            for (s32 s = 0; s < ANIM_GROUP_POINTERS; s++) {
                anim_group_info *g = fam[s];
                if (!g || savedGroups.count(g)) continue;
                savedGroups[g] = {*g, rowsOf(g->table)};
                g->len = bindRows(g->table);
            }
        }
        savedWalk.assign(chrWalkFireTable, chrWalkFireTable + CHR_WALKFIRE_ROWS);
        savedRoll.assign(chrRollTable, chrRollTable + CHR_ROLL_ROWS);
        ASSERT_EQ(bindRows(chrWalkFireTable), CHR_WALKFIRE_ROWS);
        ASSERT_EQ(bindRows(chrRollTable), CHR_ROLL_ROWS);
    }
    void TearDown() override {
        for (auto &kv : savedGroups) {
            *kv.first = kv.second.group;
            std::copy(kv.second.rows.begin(), kv.second.rows.end(), kv.first->table);
        }
        std::copy(savedWalk.begin(), savedWalk.end(), chrWalkFireTable);
        std::copy(savedRoll.begin(), savedRoll.end(), chrRollTable);
        memcpy(animation_table_ptrs1, savedList, sizeof savedList);
        g_randomSeed = savedSeed;
        g_AiReactionSpeed = savedReaction;
        unsetenv("QV_NOFRAMENUDGE");
        chrAttackResetSwitches();
        reset_play_data_ptrs();
        ChrStage::TearDown();
    }

    static std::vector<weapon_firing_animation_table> rowsOf(weapon_firing_animation_table *t) {
        std::vector<weapon_firing_animation_table> v;
        for (; t->anim; t++) v.push_back(*t);
        return v;
    }
    // Points each row at its test record; the row count.
    s32 bindRows(weapon_firing_animation_table *t) {
        s32 n = 0;
        for (; t->anim; t++, n++) {
            const uintptr_t v = (uintptr_t)t->anim;
            for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
                if (v == kAnimTableList1[i] || (ptr_animation_table && v == (uintptr_t)ptr_animation_table + kAnimTableList1[i])) {
                    t->anim = &records[i];
                    break;
                }
            }
            EXPECT_GE((uintptr_t)t->anim, (uintptr_t)&records[0]) << "row " << n << " names no place";
        }
        return n;
    }

    ChrRecord *spawn(f32 x = 500.0f, f32 z = 500.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        return p ? p->chr : nullptr;
    }
    PropRecord *hold(ChrRecord *c, s32 hand, s32 item) {
        const s32 rooms[] = {1, -1};
        PropRecord *p = pool->addProp(PROP_TYPE_WEAPON, rooms);
        if (!p) return nullptr;
        WeaponObjRecord &w = weapons[c == chrA ? 0 : 1][hand];
        w = {};
        w.weaponnum = (s8)item;
        w.base.prop = p;
        p->weapon = &w.base;
        c->weapons_held[hand] = p;
        return p;
    }
    // The first fireable item that is (or is not) one-handed and rapid.
    static s32 itemWith(bool oneHanded, bool rapid) {
        for (s32 item = ITEM_KNIFE; item <= ITEM_ROCKETLAUNCH; item++) {
            if (item == ITEM_LASER || item == ITEM_GRENADELAUNCH || item == ITEM_ROCKETLAUNCH) continue;
            if (!jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_FIREABLE)) continue;
            if ((jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_ONE_HANDED) != 0) != oneHanded) continue;
            if (((jarnwalkItemGetAutomaticFiringRate(item) & CHR_ATTACK_RATE_RAPID) != 0) == rapid) return item;
        }
        return -1;
    }
    static std::vector<u32> draws(u64 seed, s32 n) {
        const u64 saved = g_randomSeed;
        g_randomSeed = seed;
        std::vector<u32> d;
        for (s32 i = 0; i < n; i++) d.push_back(randomGetNext());
        g_randomSeed = saved;
        return d;
    }
    // The first seed from start whose draws satisfy ok.
    static u64 seedWhere(u64 start, s32 n, const std::function<bool(const std::vector<u32> &)> &ok) {
        for (u64 s = start; s < start + 10000; s++) {
            if (ok(draws(s, n))) return s;
        }
        ADD_FAILURE() << "no seed";
        return start;
    }
    // The group of a family a row belongs to (-1: none).
    static s32 groupOf(anim_group_info **family, const weapon_firing_animation_table *row) {
        for (s32 s = 0; s < ANIM_GROUP_POINTERS; s++) {
            const anim_group_info *g = family[s];
            if (g && row >= g->table && row < g->table + g->len) return s;
        }
        return -1;
    }
    // Runs the attack states in updates of step clock units until the
    // character leaves them (or max updates), taking each shot request the
    // firing code would: onTarget marks it as having gone at the target.
    std::vector<Shot> run(ChrRecord *c, s32 step, s32 max, bool onTarget,
                          const std::function<void(s32)> &each = nullptr) {
        std::vector<Shot> shots;
        for (s32 i = 0; i < max; i++) {
            if (c->actiontype != ACT_ATTACK && c->actiontype != ACT_ATTACKROLL && c->actiontype != ACT_ATTACKWALK) break;
            g_GlobalTimer += step;
            ticks(step);
            modelTickAnim(c->model, step, 0);
            if (each) each(i);
            switch (c->actiontype) {
            case ACT_ATTACK: chrlvTickAttack(c); break;
            case ACT_ATTACKROLL: chrlvTickAttackRoll(c); break;
            default: chrlvTickAttackWalk(c); break;
            }
            for (s32 h = 0; h < 2; h++) {
                const u16 bit = h ? CHRHIDDEN_FIRE_WEAPON_LEFT : CHRHIDDEN_FIRE_WEAPON_RIGHT;
                if (!(c->hidden & bit)) continue;
                shots.push_back({h, g_GlobalTimer});
                c->hidden &= (u16)~bit;
                if (onTarget && (c->actiontype == ACT_ATTACK || c->actiontype == ACT_ATTACKROLL))
                    c->act_attack.attack_time = g_GlobalTimer;
            }
        }
        return shots;
    }

    ModelAnimation records[ANIMTABLE_LIST1_ENTRIES] = {};
    WeaponObjRecord weapons[2][2] = {};
    ChrRecord *chrA = nullptr;

  private:
    struct SavedGroup {
        anim_group_info group;
        std::vector<weapon_firing_animation_table> rows;
    };
    std::map<anim_group_info *, SavedGroup> savedGroups;
    std::vector<weapon_firing_animation_table> savedWalk, savedRoll;
    u32 savedList[ANIMTABLE_LIST1_ENTRIES + 1] = {};
    u64 savedSeed = 0;
    f32 savedReaction = 1.0f;
};

// Bursts: one at a single target, otherwise 2 to 5 per hand pair and 2 to 5
// more with two weapons; every burst is one shot request of a rapid weapon,
// alternating hands, and the attack ends standing. A weapon that is not
// rapid fires through its shooting window once and ends.
TEST_F(ChrAttack, BurstsByWeaponsAndTarget) {
    const s32 pistol = itemWith(true, true), slow = itemWith(true, false);
    ASSERT_GE(pistol, 0);
    struct Case {
        const char *what;
        s32 right, left;
        s32 type;
        s32 pick; // the two-weapon draw's remainder by 3 wanted (-1 one weapon)
    } const cases[] = {
        {"one pistol at a target", pistol, -1, ATTACKTYPE_DIRECTION | ATTACKTYPE_TARGET, -1},
        {"one pistol", pistol, -1, ATTACKTYPE_DIRECTION, -1},
        {"left pistol", -1, pistol, ATTACKTYPE_DIRECTION, -1},
        {"two pistols, both fire", pistol, pistol, ATTACKTYPE_DIRECTION, 1},
        {"two pistols, one fires", pistol, pistol, ATTACKTYPE_DIRECTION, 0},
        {"a slow pistol", slow, -1, ATTACKTYPE_DIRECTION, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.right < 0 && k.left < 0) continue; // no such item
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        if (k.right >= 0) hold(c, 0, k.right);
        if (k.left >= 0) hold(c, 1, k.left);
        const bool two = k.right >= 0 && k.left >= 0;
        const u64 seed = seedWhere(40, 8, [&](const std::vector<u32> &d) { return !two || (s32)(d[1] % 3) == k.pick; });
        const std::vector<u32> d = draws(seed, 8);
        // The draws in program order: the two-weapon choice, the row, the
        // first hand, then the bursts.
        s32 at = two ? 2 : 0;
        const bool both = two && k.pick != 0;
        const s32 mirror = two ? (s32)(d[0] & 1) : k.left >= 0;
        anim_group_info **family = both ? ptr_doubles_firing_animation_groups : ptr_pistol_firing_animation_groups;
        const anim_group_info *g = family[0];
        const s32 row = (s32)(d[at++] % (u32)g->len);
        const u8 first = (u8)(d[at++] & 1);
        s32 bursts = (k.type & ATTACKTYPE_TARGET) ? 1 : 2 + (s32)(d[at++] % 4);
        if (both) bursts += 2 + (s32)(d[at++] % 4);

        g_randomSeed = seed;
        ASSERT_EQ(actor_aim_at_actor(c, k.type, 0), 1);
        ASSERT_EQ(c->actiontype, ACT_ATTACK);
        const ActAttack &a = c->act_attack;
        EXPECT_EQ(a.animfloats, &g->table[row]);
        EXPECT_EQ(objecthandlerGetModelGunhand(c->model), mirror);
        EXPECT_EQ(a.unk32, first);
        EXPECT_EQ(a.unk34, bursts);
        if (k.type & ATTACKTYPE_TARGET) EXPECT_EQ(a.unk34, 1);
        else if (both) EXPECT_TRUE(a.unk34 >= 4 && a.unk34 <= 10);
        else EXPECT_TRUE(a.unk34 >= 2 && a.unk34 <= 5);
        EXPECT_EQ(a.unk38[0] + a.unk38[1], both ? 2 : 1);
        EXPECT_EQ(modelGetAnimFrame(c->model), g->table[row].start_frame);

        const bool rapid = k.right != slow;
        const std::vector<Shot> shots = run(c, 2, 2000, true);
        EXPECT_EQ(c->actiontype, ACT_STAND);
        EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
        if (rapid) {
            EXPECT_EQ((s32)shots.size(), bursts);
            for (size_t i = 1; both && i < shots.size(); i++) EXPECT_NE(shots[i].hand, shots[i - 1].hand) << i;
        } else {
            // Every update inside the shooting window asks for a shot.
            EXPECT_GT((s32)shots.size(), 1);
        }
        const s32 single = two ? (s32)(d[0] & 1) : k.left >= 0;
        for (const Shot &s : shots) {
            if (!both) {
                EXPECT_EQ(s.hand, single);
            }
        }
    }
}

// A burst whose shots have not gone at the target for 30 clock units cuts
// short and the attack ends; shots that hit keep the replays going.
TEST_F(ChrAttack, GiveUpAndReplays) {
    const s32 pistol = itemWith(true, true);
    ASSERT_GE(pistol, 0);
    struct Case {
        bool onTarget;
    } const cases[] = {{true}, {false}};
    s32 lasted[2] = {};
    size_t fired[2] = {};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.onTarget);
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        hold(c, 0, pistol);
        // Five bursts wanted.
        g_randomSeed = seedWhere(7, 3, [](const std::vector<u32> &d) { return d[2] % 4 == 3; });
        ASSERT_EQ(actor_aim_at_actor(c, ATTACKTYPE_DIRECTION, 0), 1);
        ASSERT_EQ(c->act_attack.unk34, 5);
        const s32 start = g_GlobalTimer;
        const std::vector<Shot> shots = run(c, 2, 2000, k.onTarget);
        EXPECT_EQ(c->actiontype, ACT_STAND);
        lasted[k.onTarget] = g_GlobalTimer - start;
        fired[k.onTarget] = shots.size();
    }
    EXPECT_EQ(fired[1], 5u);
    EXPECT_EQ(fired[0], 2u) << "the first shot and the first replay's, then it gives up";
    EXPECT_LT(lasted[0], lasted[1]);
}

// An aim-only attack raises the weapon to the shooting's start and holds
// while the target stays within the row's limits, never asking for a shot;
// once the target leaves them it lowers and aims again.
TEST_F(ChrAttack, AimOnlyHoldLowerAndReaim) {
    const s32 pistol = itemWith(true, true);
    ChrRecord *c = chrA = spawn(500.0f, 500.0f);
    ChrRecord *t = spawn(500.0f, 1500.0f); // straight ahead
    ASSERT_NE(c, nullptr);
    ASSERT_NE(t, nullptr);
    hold(c, 0, pistol);
    g_randomSeed = 3;
    ASSERT_EQ(actor_aim_at_actor(c, ATTACKTYPE_CHR | ATTACKTYPE_AIMONLY, t->chrnum), 1);
    const weapon_firing_animation_table *row = c->act_attack.animfloats;
    const f32 raised = row->recoil_start_frame < row->shoot_start_frame ? row->recoil_start_frame : row->shoot_start_frame;
    EXPECT_EQ(modelGetAnimEndFrame(c->model), raised);

    s32 phase = 0; // 0 raising, 1 holding, 2 lowering, 3 aiming again
    s32 heldFor = 0;
    anim_group_info *reaimGroup = nullptr;
    std::vector<Shot> shots = run(c, 2, 600, false, [&](s32) {
        const ActAttack &a = c->act_attack;
        if (phase == 0 && (a.attacktype & ATTACKTYPE_DONTTURN)) phase = 1;
        if (phase == 1 && a.type_of_motion == 0 && ++heldFor == 40) {
            // The target steps far to the side.
            t->prop->pos.x = 2500.0f;
            t->prop->pos.z = 500.0f;
        }
        if (phase == 1 && a.type_of_motion == 2) phase = 2;
        if (phase == 2 && a.type_of_motion == 0) {
            phase = 3;
            const s32 g = groupOf(ptr_pistol_firing_animation_groups, a.animfloats);
            reaimGroup = g >= 0 ? ptr_pistol_firing_animation_groups[g] : nullptr;
        }
    });
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(phase, 3);
    EXPECT_GE(heldFor, 40);
    EXPECT_EQ(c->actiontype, ACT_ATTACK);
    EXPECT_TRUE(c->act_attack.attacktype & ATTACKTYPE_AIMONLY);
    // Aiming again at the target now 90 degrees to the left picks sector 8's group.
    EXPECT_EQ(reaimGroup, ptr_pistol_firing_animation_groups[8]);

    // Updating the target re-applies the end rule; the interpolation frames
    // are nudged apart unless QV_NOFRAMENUDGE is set.
    for (const bool noNudge : {false, true}) {
        SCOPED_TRACE(noNudge);
        if (noNudge) setenv("QV_NOFRAMENUDGE", "1", 1);
        chrAttackResetSwitches();
        c->model->framea = c->model->frameb = 30;
        ASSERT_EQ(actor_fire_or_aim_at_target_update(c, ATTACKTYPE_CHR | ATTACKTYPE_AIMONLY, t->chrnum), 1);
        EXPECT_EQ(c->model->frameb, noNudge ? 30 : 31);
    }
    c->act_attack.attacktype = ATTACKTYPE_CHR;
    EXPECT_EQ(actor_fire_or_aim_at_target_update(c, ATTACKTYPE_CHR, t->chrnum), 0) << "only aim-only or held attacks";

    // Lowered without the weapon (dropped meanwhile): it stands instead of aiming again.
    c->act_attack.type_of_motion = 2;
    c->weapons_held[0] = nullptr;
    modelSetAnimFrame(c->model, modelGetAnimEndFrame(c->model));
    chrlvTickAttack(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
}

// The target's direction picks the group: sector i covers i x 2 pi / 32,
// rounded; a left hand alone mirrors it; just short of a full turn is
// sector 0. CHRSTART_FORCENOBLOOD never plays the hip shot.
TEST_F(ChrAttack, SectorsMirrorAndNoBlood) {
    const s32 pistol = itemWith(true, true), rifle = itemWith(false, true);
    ASSERT_GE(rifle, 0);
    struct Case {
        s32 hand;
        f32 degrees;
        s32 pistolGroup; // the first sector of the expected group
    } const cases[] = {
        {0, 0.0f, 0},   {0, 90.0f, 5},  {1, 90.0f, 22}, {0, 359.0f, 0}, {1, 1.0f, 0},
        {0, 180.0f, 16}, {0, 270.0f, 22}, {1, 270.0f, 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.degrees);
        SCOPED_TRACE(k.hand);
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        hold(c, k.hand, pistol);
        const s32 id = (s32)(k.degrees / 360.0f * 65536.0f);
        ASSERT_EQ(actor_aim_at_actor(c, ATTACKTYPE_DIRECTION, id), 1);
        const s32 s = groupOf(ptr_pistol_firing_animation_groups, c->act_attack.animfloats);
        ASSERT_GE(s, 0);
        EXPECT_EQ(ptr_pistol_firing_animation_groups[s], ptr_pistol_firing_animation_groups[k.pistolGroup]);
        EXPECT_EQ(objecthandlerGetModelGunhand(c->model), k.hand);
    }
    // Rifle sectors 1-9: the standing shot or the hip shot, by the row draw.
    for (const bool noBlood : {false, true}) {
        SCOPED_TRACE(noBlood);
        ChrRecord *c = chrA = spawn();
        hold(c, 0, rifle);
        if (noBlood) c->chrflags |= CHRSTART_FORCENOBLOOD;
        const anim_group_info *g = ptr_rifle_firing_animation_groups[4];
        s32 hip = -1;
        for (s32 i = 0; i < g->len; i++)
            if (g->table[i].anim == &records[ANIM_fire_hip]) hip = i;
        ASSERT_GE(hip, 0);
        g_randomSeed = seedWhere(1, 1, [&](const std::vector<u32> &d) { return (s32)(d[0] % (u32)g->len) == hip; });
        ASSERT_EQ(actor_aim_at_actor(c, ATTACKTYPE_DIRECTION, (s32)(45.0f / 360.0f * 65536.0f)), 1);
        EXPECT_EQ(c->act_attack.animfloats, &g->table[noBlood ? (hip + 1) % g->len : hip]);
    }
}

// Entries are refused while dying, dead, about to react, reacting (unless
// the character may act then) and without a fireable weapon; walking fire
// also rests 180 units after a walk and keeps 1000 units from the player;
// the roll keeps 200.
TEST_F(ChrAttack, EntryRefusals) {
    const s32 pistol = itemWith(true, true);
    testPlayerAt({{500.0f, 0.0f, 2000.0f}});
    struct Case {
        const char *what;
        u8 state;
        u32 flags;
        bool armed;
        s32 walkedAgo;
        f32 playerZ;
        s32 aim, walk, roll;
    } const cases[] = {
        {"standing", ACT_STAND, 0, true, 1000, 2000.0f, 1, 1, -1},
        {"dying", ACT_DIE, 0, true, 1000, 2000.0f, 0, 0, 0},
        {"dead", ACT_DEAD, 0, true, 1000, 2000.0f, 0, 0, 0},
        {"pre-argh", ACT_PREARGH, 0, true, 1000, 2000.0f, 0, 0, 0},
        {"argh", ACT_ARGH, 0, true, 1000, 2000.0f, 0, 0, 0},
        {"argh, may act", ACT_ARGH, CHRFLAG_00000200, true, 1000, 2000.0f, 1, 1, -1},
        {"unarmed", ACT_STAND, 0, false, 1000, 2000.0f, 0, 0, 0},
        {"walked lately", ACT_STAND, 0, true, 150, 2000.0f, 1, 0, -1},
        {"player near", ACT_STAND, 0, true, 1000, 1300.0f, 1, 0, -1},
        {"player close", ACT_STAND, 0, true, 1000, 650.0f, 1, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        if (k.armed) hold(c, 0, pistol);
        g_CurrentPlayer->prop->pos.z = k.playerZ;
        c->lastwalk60 = g_GlobalTimer - k.walkedAgo;
        auto reset = [&] {
            c->actiontype = k.state;
            c->chrflags = k.flags;
        };
        reset();
        EXPECT_EQ(actor_aim_at_actor(c, ATTACKTYPE_DIRECTION, 0), k.aim);
        EXPECT_EQ(c->actiontype, k.aim ? (u8)ACT_ATTACK : k.state);
        reset();
        EXPECT_EQ(actor_kneel_aim_at_actor(c, ATTACKTYPE_DIRECTION, 0), k.aim);
        if (k.aim) {
            EXPECT_EQ(c->act_attack.unk54, 0);
        }
        reset();
        EXPECT_EQ(actor_walks_and_fires(c), k.walk);
        EXPECT_EQ(c->actiontype, k.walk ? (u8)ACT_ATTACKWALK : k.state);
        if (k.roll == 0) {
            reset();
            EXPECT_EQ(actor_rolls_fires_crouched(c), 0);
            EXPECT_EQ(c->actiontype, k.state);
        }
    }
}

// Rolls: the row by side, mirror and whether a firing pose follows; a cut
// roll hands over to its pose (the body turning into the pose's twist over
// the blend), a whole fast roll chains into another; a hit waits for the
// roll's end.
TEST_F(ChrAttack, RollsFollowUpsChainsAndDeferral) {
    const s32 pistol = itemWith(true, true), rifle = itemWith(false, true);
    ASSERT_GE(rifle, 0);
    struct Case {
        const char *what;
        s32 right, left, side;
    } const cases[] = {
        {"pistol, side 0", pistol, -1, 0},
        {"pistol, side 1", pistol, -1, 1},
        {"left pistol, side 1", -1, pistol, 1},
        {"rifle, side 0", rifle, -1, 0},
        {"rifle, side 1", rifle, -1, 1},
    };
    s32 chains = 0, followUps = 0;
    for (const Case &k : cases) {
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        if (k.right >= 0) hold(c, 0, k.right);
        if (k.left >= 0) hold(c, 1, k.left);
        for (const u64 seed : {11ull, 12ull, 13ull, 14ull}) {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(seed);
            c->actiontype = ACT_STAND;
            const std::vector<u32> d = draws(seed, 4);
            const bool separate = k.right == pistol || k.left == pistol;
            const s32 mirror = k.left >= 0;
            s32 row = ((k.side != 0) == (mirror != 0)) ? ((d[0] & 1) ? 3 : 1) : ((d[0] & 1) ? 2 : 0);
            if (separate) row += 4;
            g_randomSeed = seed;
            chrlvInitActAttackRoll(c, k.side);
            ASSERT_EQ(c->actiontype, ACT_ATTACKROLL);
            const ActAttack &a = c->act_attackroll;
            ASSERT_EQ(a.animfloats, &chrRollTable[row]);
            EXPECT_EQ(a.unk35, separate ? 1 : 0);
            EXPECT_EQ(a.unk32, d[1] & 1);
            EXPECT_EQ(a.unk34, 2 + (s32)(d[2] % 4));
            EXPECT_EQ(a.attacktype, (u32)ATTACKTYPE_JARN);
            EXPECT_EQ(objecthandlerGetModelGunhand(c->model), mirror);

            // Deferral: until the roll's end (cut rolls) or 8 frames before it.
            const weapon_firing_animation_table &r = chrRollTable[row];
            f32 until = -2.0f;
            ASSERT_EQ(chrlvDeferHitReaction(c, &until), 1);
            EXPECT_EQ(until, separate ? (r.unk04 > r.end_frame ? r.end_frame : r.unk04 - 8.0f) : r.unk04 - 8.0f);

            bool sawFollowUp = false, sawChain = false;
            run(c, 2, 3000, true, [&](s32) {
                const s32 i = (s32)(c->act_attackroll.animfloats - chrRollTable);
                if (c->actiontype != ACT_ATTACKROLL) return;
                if (i >= 8 && !sawFollowUp) {
                    sawFollowUp = true;
                    EXPECT_EQ(i % 4, row % 4);
                    EXPECT_EQ(c->act_attackroll.unk30, 2);
                    f32 f = 0;
                    EXPECT_EQ(chrlvDeferHitReaction(c, &f), 0) << "no waiting once the pose plays";
                    const weapon_firing_animation_table &n = chrRollTable[i];
                    ModelRwData_HeaderRecord *root = modelGetRootRwData(c->model);
                    if (n.angle_offset != 0.0f && root) {
                        EXPECT_GT(root->unk5c, 0.0f);
                        EXPECT_LE(root->unk5c, (f32)chrlvRollFollowupBlend(i));
                        EXPECT_FLOAT_EQ(root->unk58, (mirror ? n.angle_offset : -n.angle_offset) / chrlvRollFollowupBlend(i));
                    }
                }
                if (i == 1 && (row == 2 || row == 3)) sawChain = true;
            });
            EXPECT_EQ(c->actiontype, ACT_STAND);
            EXPECT_EQ(sawFollowUp, separate);
            EXPECT_EQ(sawChain, row == 2 || row == 3);
            chains += sawChain;
            followUps += sawFollowUp;
        }
    }
    EXPECT_GT(chains, 0);
    EXPECT_GT(followUps, 0);
    // Not rolling: only a reaction already waiting makes the next wait.
    ChrRecord *c = chrA = spawn();
    c->actiontype = ACT_PREARGH;
    EXPECT_EQ(chrlvDeferHitReaction(c, nullptr), 1);
    c->actiontype = ACT_ATTACK;
    EXPECT_EQ(chrlvDeferHitReaction(c, nullptr), 0);
    // Blends into the poses after a roll.
    const s32 blends[] = {24, 24, 32, 44, 24, 34, 32, 44, 24, 34, 32, 44};
    for (s32 i = 8; i < 20; i++) EXPECT_EQ(chrlvRollFollowupBlend(i), blends[i - 8]) << i;
    EXPECT_EQ(chrlvRollFollowupBlend(4), 16);
}

// Walking fire: the duration from the draw, the ends (a blocked or stale
// move, the time, the player within 300 units in both x and z), and the pace
// of rapid weapons: every 40 units with one, every 20 alternating with two.
TEST_F(ChrAttack, WalkingEndsAndPace) {
    const s32 pistol = itemWith(true, true);
    testPlayerAt({{500.0f, 0.0f, 2500.0f}});
    struct End {
        const char *what;
        std::function<void(ChrRecord *)> make;
    } const ends[] = {
        {"blocked", [](ChrRecord *c) { c->invalidmove = 1; }},
        {"stale move", [](ChrRecord *c) { c->lastmoveok60 = g_GlobalTimer - 61; }},
        {"time up", [](ChrRecord *c) { c->act_attackwalk.clock_timer30 = c->act_attackwalk.clock_timer34; }},
        {"player close", [](ChrRecord *) { g_CurrentPlayer->prop->pos = {{780.0f, 0.0f, 220.0f}}; }},
    };
    for (const End &e : ends) {
        SCOPED_TRACE(e.what);
        g_CurrentPlayer->prop->pos = {{500.0f, 0.0f, 2500.0f}};
        ChrRecord *c = chrA = spawn();
        ASSERT_NE(c, nullptr);
        hold(c, 0, pistol);
        c->lastwalk60 = g_GlobalTimer - 500;
        c->invalidmove = 0; // spawned onto the last one
        const u64 seed = 21;
        const std::vector<u32> d = draws(seed, 2);
        g_randomSeed = seed;
        ASSERT_EQ(actor_walks_and_fires(c), 1);
        EXPECT_EQ(c->act_attackwalk.clock_timer34, 120 + (s32)(d[0] % 400));
        EXPECT_EQ(c->act_attackwalk.animfloats, &chrWalkFireTable[2]) << "one pistol walks with rows 2/3";
        c->lastmoveok60 = g_GlobalTimer;
        run(c, 2, 5, false, [&](s32) { c->lastmoveok60 = g_GlobalTimer; });
        ASSERT_EQ(c->actiontype, ACT_ATTACKWALK);
        e.make(c);
        const s32 now = g_GlobalTimer + 2;
        run(c, 2, 1, false);
        EXPECT_EQ(c->actiontype, ACT_STAND);
        EXPECT_EQ(c->lastseetarget60, now);
    }
    struct Pace {
        s32 left;
        s32 every;
    } const paces[] = {{-1, 40}, {0, 20}};
    for (const Pace &p : paces) {
        SCOPED_TRACE(p.every);
        g_CurrentPlayer->prop->pos = {{500.0f, 0.0f, 2500.0f}};
        ChrRecord *c = chrA = spawn();
        hold(c, 0, pistol);
        if (p.left >= 0) hold(c, 1, pistol);
        c->lastwalk60 = g_GlobalTimer - 500;
        c->invalidmove = 0;
        // Two pistols: both fire (the hand draw's remainder by 3 not 0).
        g_randomSeed = seedWhere(5, 2, [&](const std::vector<u32> &d) { return p.left < 0 || d[1] % 3 != 0; });
        ASSERT_EQ(actor_runs_and_fires(c), 1);
        c->act_attackwalk.clock_timer34 = 100000;
        const s32 start = g_GlobalTimer;
        const std::vector<Shot> shots = run(c, 2, 200, false, [&](s32) { c->lastmoveok60 = g_GlobalTimer; });
        ASSERT_GE(shots.size(), 4u);
        EXPECT_GT(shots[0].at - start, CHR_ATTACKWALK_FIRE_UNITS);
        for (size_t i = 1; i < shots.size(); i++) {
            const s32 gap = shots[i].at - shots[i - 1].at;
            EXPECT_GT(gap, p.every) << i;
            EXPECT_LE(gap, p.every + 2) << i;
            if (p.left >= 0) {
                EXPECT_NE(shots[i].hand, shots[i - 1].hand) << i;
            }
        }
    }
    // A reaction speed that rounds to nothing keeps the shortest walk.
    g_AiReactionSpeed = 0.0f;
    ChrRecord *c = chrA = spawn();
    hold(c, 0, pistol);
    c->lastwalk60 = g_GlobalTimer - 500;
    ASSERT_EQ(actor_walks_and_fires(c), 1);
    EXPECT_EQ(c->act_attackwalk.clock_timer34, 120);
}

// The idle and spotting animations by the weapons held, and the ratings
// every attack animation's speed comes from.
TEST_F(ChrAttack, IdleSpottingAndRatings) {
    const s32 pistol = itemWith(true, true), rifle = itemWith(false, true);
    ASSERT_GE(rifle, 0);
    struct Case {
        const char *what;
        s32 right, left;
        ANIMATIONS idle;
        s32 idleMirror, spotMirror; // -1: the draw's bit
    } const cases[] = {
        {"rifle right", rifle, -1, ANIM_idle, 0, 0},
        {"rifle left", -1, rifle, ANIM_idle, 1, 1},
        {"pistol right", pistol, -1, ANIM_idle_unarmed, -1, 0},
        {"pistol left", -1, pistol, ANIM_idle_unarmed, -1, 1},
        {"two", pistol, rifle, ANIM_idle_unarmed, -1, -1},
        {"none", -1, -1, ANIM_idle_unarmed, -1, -1},
    };
    ChrRecord *c = chrA = spawn();
    ASSERT_NE(c, nullptr);
    c->speedrating = 50;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c->weapons_held[0] = k.right >= 0 ? hold(c, 0, k.right) : nullptr;
        c->weapons_held[1] = k.left >= 0 ? hold(c, 1, k.left) : nullptr;
        const u64 seed = 31;
        const s32 bit = (s32)(draws(seed, 1)[0] & 1);
        g_randomSeed = seed;
        chrlvIdleAnimationRelated(c, 8);
        EXPECT_EQ(objecthandlerGetModelAnim(c->model), &records[k.idle]);
        EXPECT_EQ(objecthandlerGetModelGunhand(c->model), k.idleMirror < 0 ? bit : k.idleMirror);
        EXPECT_EQ(modelGetAnimSpeed(c->model), 0.25f);
        EXPECT_TRUE(c->model->animlooping);
        EXPECT_EQ(modelGetAnimEndFrame(c->model), k.idle == ANIM_idle ? 120.0f : RECORD_FRAMES - 1.0f);
        g_randomSeed = seed;
        chrlvSpotJarnAnimationRelated(c, 8);
        EXPECT_EQ(objecthandlerGetModelAnim(c->model), &records[ANIM_spotting_jarn]);
        EXPECT_EQ(objecthandlerGetModelGunhand(c->model), k.spotMirror < 0 ? bit : k.spotMirror);
        EXPECT_EQ(modelGetAnimFrame(c->model), 10.0f);
        EXPECT_EQ(modelGetAnimEndFrame(c->model), 52.0f);
        EXPECT_FLOAT_EQ(modelGetAnimSpeed(c->model), 0.6f + 0.36f * 0.5f);
    }
    // B = the speed rating as a fraction (no K42 reaction here).
    struct Rating {
        s8 r;
        f32 speed; // 0.5 + 0.3 B
        s32 n200;  // 200 x (100 - r) / 100
    } const ratings[] = {{0, 0.5f, 200}, {50, 0.65f, 100}, {100, 0.8f, 0}, {-50, 0.35f, 300}};
    for (const Rating &k : ratings) {
        SCOPED_TRACE((int)k.r);
        c->speedrating = k.r;
        c->arghrating = k.r;
        EXPECT_FLOAT_EQ(chrlvGetGuardK42SpeedRating(c, 0.5f, 0.8f), k.speed);
        EXPECT_FLOAT_EQ(chrlvGetGuardK42ArghRating(c, 0.5f, 0.8f), k.speed);
        EXPECT_EQ(chrlvGetGuardK42SpeedRatingInt(c, 200), k.n200);
    }
}

} // namespace

#undef RECORD_FRAMES
#undef TWO_PI
