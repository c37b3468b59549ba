// One tick of twenty guards attacking with pistols, against 1 ms: each
// advances its animation two clock units and runs the attack update (the
// give-up test, bursts and replays, turning, the aim and both hands' fire
// bits); a guard whose attack has ended starts the next one (the hand and
// family choice, the sector's row and the draws).
#include <benchmark/benchmark.h>

#include "bench_chrcrowd.h"
#include "game/chr/animations.h"
#include "game/chr/chrattack.h"
#include "game/chr/chrsight.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/player/items.h"

namespace bench_chrattack {

namespace {

const int kGuards = 20;

ModelAnimation s_Records[ANIMTABLE_LIST1_ENTRIES];

// The tables' rows play on still records of 250 frames at their places.
void bindRows(weapon_firing_animation_table *t) {
    for (; t->anim; t++) {
        for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
            if ((uintptr_t)t->anim == kAnimTableList1[i]) t->anim = &s_Records[i];
        }
    }
}

s32 rapidPistol(void) {
    for (s32 item = ITEM_KNIFE; item <= ITEM_ROCKETLAUNCH; item++) {
        if (jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_FIREABLE) &&
            jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_ONE_HANDED) &&
            (jarnwalkItemGetAutomaticFiringRate(item) & CHR_ATTACK_RATE_RAPID))
            return item;
    }
    return ITEM_WPPK;
}

struct Attackers : ChrBenchCrowd {
    std::vector<WeaponObjRecord> guns;
    Attackers() : ChrBenchCrowd(kGuards), guns((size_t)kGuards) {
        for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
            s_Records[i] = {};
            s_Records[i].unk04 = 250;
            animation_table_ptrs1[i] = (u32)(uintptr_t)&s_Records[i];
        }
        for (s32 s = 0; s < ANIM_GROUP_POINTERS; s++) {
            anim_group_info *g = ptr_pistol_firing_animation_groups[s];
            if (g->len >= 0) continue;
            bindRows(g->table);
            g->len = 0;
            while (g->table[g->len].anim) g->len++;
        }
        const s32 item = rapidPistol();
        for (int i = 0; i < kGuards; i++) {
            ChrRecord &c = chrs[(size_t)i];
            place(i, 100.0f + 120.0f * (f32)(i % 10), 300.0f + 900.0f * (f32)(i / 10));
            c.actiontype = ACT_STAND;
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_WEAPON;
            guns[(size_t)i] = {};
            guns[(size_t)i].weaponnum = (s8)item;
            guns[(size_t)i].base.prop = p;
            p->weapon = &guns[(size_t)i].base;
            c.weapons_held[0] = p;
        }
    }
};

void BM_TwentyAttackingGuards(benchmark::State &state) {
    Attackers a;
    g_ClockTimer = 2;
    g_GlobalTimerDelta = 2.0f;
    s32 turn = 0;
    for (auto _ : state) {
        g_GlobalTimer += 2;
        for (ChrRecord &c : a.chrs) {
            if (c.actiontype != ACT_ATTACK) {
                // Each guard aims somewhere else round the circle.
                actor_aim_at_actor(&c, ATTACKTYPE_DIRECTION, (turn += 7919) & 0xFFFF);
                continue;
            }
            modelTickAnim(c.model, 2, 0);
            chrlvTickAttack(&c);
            // The firing code takes the requests; the shots go at the target.
            if (c.hidden & (CHRHIDDEN_FIRE_WEAPON_LEFT | CHRHIDDEN_FIRE_WEAPON_RIGHT)) {
                c.hidden &= (u16)~(CHRHIDDEN_FIRE_WEAPON_LEFT | CHRHIDDEN_FIRE_WEAPON_RIGHT);
                if (c.actiontype == ACT_ATTACK) c.act_attack.attack_time = g_GlobalTimer;
            }
        }
    }
    benchmark::DoNotOptimize(a.chrs.data());
}
BENCHMARK(BM_TwentyAttackingGuards);

} // namespace

} // namespace bench_chrattack
