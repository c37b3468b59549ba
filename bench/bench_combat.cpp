// Combat, to be read against 1 ms: one tick of 20 attacking guards, each
// updating its aim at the player (sight test, spread draw, twist) and firing
// a rapid pistol (door test of the muzzle, line of fire to the player, the
// shot's ray through the room, the hit chance and a tracer).
#include <benchmark/benchmark.h>

#include "bench_chrcrowd.h"

#include "game/chr/chraim.h"
#include "game/chr/chrfire.h"
#include "game/chr/chrtick.h"
#include "game/player/items.h"
#include "game/player/player.h"

#include <string.h>

namespace bench_combat {

namespace {

#define GUARDS 20

struct Fight {
    ChrBenchCrowd crowd{GUARDS};
    PropRecord jarn{};
    PropRecord guns[GUARDS]{};
    WeaponObjRecord weapons[GUARDS]{};
    weapon_firing_animation_table row{};
    Fight() {
        set_cur_player(0);
        jarn.type = PROP_TYPE_VIEWER;
        jarn.pos = {{1500.0f, 0.0f, 1500.0f}};
        jarn.stan = crowd.grid.at(stanGridIndex(crowd.g, 15, 15));
        g_CurrentPlayer->prop = &jarn;
        g_CurrentPlayer->eyeheight = 160.0f;
        row.max_up = 0.6f;
        row.max_down = -0.6f;
        row.max_left = 0.8f;
        row.max_right = -0.8f;
        row.free_arm_frac_up = row.free_arm_frac_down = 0.5f;
        g_GlobalTimer = 1000;
        for (int i = 0; i < GUARDS; i++) {
            crowd.place(i, 100.0f + 140.0f * (f32)i, 200.0f);
            ChrRecord &c = crowd.chrs[(size_t)i];
            c.chrnum = (s16)i;
            c.chrheight = 185.0f;
            c.chrwidth = 20.0f;
            c.actiontype = ACT_ATTACK;
            c.act_attack.attacktype = ATTACKTYPE_JARN;
            c.act_attack.animfloats = &row;
            weapons[i].weaponnum = ITEM_WPPK;
            weapons[i].base.prop = &guns[i];
            guns[i].type = PROP_TYPE_WEAPON;
            guns[i].weapon = &weapons[i].base;
            c.weapons_held[0] = &guns[i];
        }
    }
};

void BM_TickOf20AttackingGuards(benchmark::State &state) {
    Fight f;
    for (auto _ : state) {
        g_GlobalTimer++;
        for (ChrRecord &c : f.crowd.chrs) {
            c.seen_jarn_time = g_GlobalTimer;
            chrlvUpdateAimendsideback(&c, &f.row, 0, 1, 1.0f);
            c.aimsideback = c.aimendsideback;
            c.aimuprshoulder = c.aimendrshoulder;
            c.hidden |= CHRHIDDEN_FIRE_WEAPON_RIGHT;
            chrlvTriggerFireWeapon(&c);
        }
        benchmark::DoNotOptimize(f.crowd.chrs.data());
    }
}
BENCHMARK(BM_TickOf20AttackingGuards)->Unit(benchmark::kMicrosecond);

} // namespace

#undef GUARDS

} // namespace bench_combat
