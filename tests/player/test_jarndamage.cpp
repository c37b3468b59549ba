// Health, armour, damage and death: the damage intake by its rules (armour
// first, handicap, the tank's share, every hit kills, flash gating in solo
// and in a match, hits from behind), the flash and health display rows, the
// kill with the watch open, armour picked up, the crediting of deaths whose
// attacker is no player with the lives limit, the death sequence and the
// explosion ring.
#include "player/items_fixture.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/player/jarncamera.h"
#include "game/player/jarndamage.h"
#include "game/player/jarnwatch.h"
#include "game/player/player_input.h"
#include "game/player/stats.h"
#include "game/player/items.h"
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"
#include "game/prop/explosion.h"
#include "port_joy.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <math.h>

namespace {

class PlayerDamage : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        portVideoOptionGet("armor_hud", &savedArmorHud);
        portVideoOptionGet("mp_friendly_fire", &savedFriendlyFire);
        portVideoOptionSet("armor_hud", 0);
        savedLives = port_mp_lim[2];
        savedScenario = scenario;
        savedSeed = g_randomSeed;
        // No save folder is written back when a kill closes the watch.
        savedFolder = selected_folder_num;
        selected_folder_num = -1;
        memcpy(savedCont, g_ContData, sizeof savedCont);
        savedConnected = g_ConnectedControllers;
        players(1);
        g_ClockTimer = 1;
        speedgraphframes = 1;
    }
    void TearDown() override {
        portVideoOptionSet("armor_hud", savedArmorHud);
        portVideoOptionSet("mp_friendly_fire", savedFriendlyFire);
        port_mp_lim[2] = savedLives;
        scenario = savedScenario;
        g_randomSeed = savedSeed;
        g_PlayerIsInTank = 0;
        g_PlayerInvincible = 0;
        g_isJarnKIA = 0;
        g_SurroundJarnWithExplosionsFlag = 0;
        lvlSetControlsLockedFlag(0);
        selected_folder_num = savedFolder;
        memcpy(g_ContData, savedCont, sizeof savedCont);
        g_ConnectedControllers = savedConnected;
        stanUnbindForTest();
        ItemsTest::TearDown();
    }
    // count players at full health with handicap 1.
    void players(int count) {
        ItemsTest::players(count);
        for (s32 n = 0; n < MAX_PLAYER_COUNT; n++) {
            g_playerPlayerData[n].handicap = 1.0f;
            g_playerPlayerData[n].shortest_inning = 0x7FFFFFFF;
        }
        for (s32 n = 0; n < count; n++) playerGetRecord(n)->prop = &props[n];
        set_cur_player(0);
    }
    player *p() { return g_CurrentPlayer; }
    int savedArmorHud = 0, savedFriendlyFire = 1, savedLives = 0, savedScenario = 0, savedFolder = 0;
    contdata savedCont[2];
    u8 savedConnected = 0;
    u64 savedSeed = 0;
    PropRecord props[MAX_PLAYER_COUNT] = {};
};

TEST_F(PlayerDamage, ArmourHandicapAndTheTankShareTheHit) {
    struct Case {
        const char *what;
        f32 armour, handicap;
        s32 tank, affects;
        f32 damage, wantArmour, wantHealth;
    } cases[] = {
        {"armour covers it", 0.5f, 1.0f, 0, 1, 0.3f, 0.2f, 1.0f},
        {"armour used up, the rest from health", 0.5f, 1.0f, 0, 1, 0.7f, 0.0f, 0.8f},
        {"armour untouched by gas", 0.5f, 1.0f, 0, 0, 0.3f, 0.5f, 0.7f},
        {"the tank takes a quarter", 0.0f, 1.0f, 1, 1, 0.4f, 0.0f, 0.9f},
        {"handicap one half", 0.0f, 0.5f, 0, 1, 0.4f, 0.0f, 0.8f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        players(1);
        p()->jarnarmour = c.armour;
        g_playerPerm->handicap = c.handicap;
        g_PlayerIsInTank = c.tank;
        g_sndTestLog.lastSound = 0;
        record_damage_kills(c.damage, 0.6f, -0.8f, -1, c.affects);
        EXPECT_NEAR(p()->jarnarmour, c.wantArmour, 1e-6);
        EXPECT_NEAR(p()->jarnhealth, c.wantHealth, 1e-6);
        EXPECT_FLOAT_EQ(p()->oldhealth, 1.0f);
        EXPECT_FLOAT_EQ(p()->oldarmour, c.armour);
        EXPECT_EQ(p()->damageshowtime, 0);
        EXPECT_FLOAT_EQ(p()->jarnshotspeed.x, 1.2f);
        EXPECT_FLOAT_EQ(p()->jarnshotspeed.z, -1.6f);
        EXPECT_EQ(g_sndTestLog.lastSound, DAMAGE_HIT_SFX);
        EXPECT_EQ(p()->jarndead, 0);
    }
    // Armour used up brings its cheat divisor back to 1.
    players(1);
    p()->jarnarmour = 0.5f;
    p()->actual_armor = 2.0f;
    record_damage_kills(0.3f, 0, 0, -1, 1);
    EXPECT_FLOAT_EQ(p()->jarnarmour, 0.35f);
    record_damage_kills(5.0f, 0, 0, -1, 1);  // dropped: the flash runs
    EXPECT_FLOAT_EQ(p()->jarnarmour, 0.35f);
    p()->damageshowtime = -1;
    record_damage_kills(1.0f, 0, 0, -1, 1);
    EXPECT_FLOAT_EQ(p()->jarnarmour, 0.0f);
    EXPECT_FLOAT_EQ(p()->actual_armor, 1.0f);
    EXPECT_NEAR(p()->jarnhealth, 0.7f, 1e-6);
}

TEST_F(PlayerDamage, InTheHarrunScenarioEveryHitKills) {
    players(2);
    scenario = SCENARIO_HARRUN;
    p()->jarnarmour = 1.0f;
    record_damage_kills(0.01f, 0, 1, 1, 1);
    EXPECT_EQ(p()->jarndead, 1);
    EXPECT_LE(p()->jarnhealth, 0.0f);
    EXPECT_EQ(g_playerPlayerData[1].kill_counts[0], 1);
    EXPECT_EQ(g_isJarnKIA, 1);
}

TEST_F(PlayerDamage, ARunningFlashDropsHitsInSoloAndTakesThemOnlyAtTickZeroInAMatch) {
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        players(count);
        record_damage_kills(0.1f, 1, 0, -1, 1);
        record_damage_kills(0.1f, 1, 0, -1, 1);  // the same tick
        EXPECT_NEAR(p()->jarnhealth, count == 1 ? 0.9f : 0.8f, 1e-6);
        // The second hit in a match pushes no more: the flash was running.
        EXPECT_FLOAT_EQ(p()->jarnshotspeed.x, 2.0f);
        jarnviewPlayerTickDamageAndHealth();
        EXPECT_EQ(p()->damageshowtime, 1);
        record_damage_kills(0.1f, 1, 0, -1, 1);
        EXPECT_NEAR(p()->jarnhealth, count == 1 ? 0.9f : 0.8f, 1e-6);
    }
    // The open watch takes no hit.
    players(1);
    for (s32 state : {WATCH_STATE_OPEN, WATCH_STATE_CLOSE_REQUESTED}) {
        p()->watch_animation_state = state;
        record_damage_kills(0.5f, 0, 0, -1, 1);
        EXPECT_FLOAT_EQ(p()->jarnhealth, 1.0f);
    }
    p()->watch_animation_state = 0;
    // Nor the invincible player; a hit of nothing still flashes.
    g_PlayerInvincible = 1;
    record_damage_kills(0.5f, 0, 0, -1, 1);
    EXPECT_FLOAT_EQ(p()->jarnhealth, 1.0f);
    EXPECT_EQ(p()->damageshowtime, -1);
    g_PlayerInvincible = 0;
    record_damage_kills(0.0f, 0, 0, -1, 1);
    EXPECT_EQ(p()->damageshowtime, 0);
}

TEST_F(PlayerDamage, AHitFromBehindCountsForTheAttackerAndFriendlyFireIsDropped) {
    players(2);
    p()->vv_theta = 0.0f;
    // Shot along the player's own facing (from behind), then from the front.
    record_damage_kills(0.1f, 0.0f, 1.0f, 1, 1);
    EXPECT_EQ(g_playerPlayerData[1].damage_to_backside, 1);
    p()->damageshowtime = -1;
    record_damage_kills(0.1f, 0.0f, -1.0f, 1, 1);
    EXPECT_EQ(g_playerPlayerData[1].damage_to_backside, 1);
    // No attacker, nothing counted.
    p()->damageshowtime = -1;
    record_damage_kills(0.1f, 0.0f, 1.0f, -1, 1);
    EXPECT_EQ(g_playerPlayerData[1].damage_to_backside, 1);
    EXPECT_NEAR(p()->jarnhealth, 0.7f, 1e-6);
    // Friendly fire off: without colour sides a teammate's hit still counts.
    portVideoOptionSet("mp_friendly_fire", 0);
    p()->damageshowtime = -1;
    record_damage_kills(0.1f, 0.0f, 1.0f, 1, 1);
    EXPECT_NEAR(p()->jarnhealth, 0.6f, 1e-6);
}

TEST_F(PlayerDamage, TheFlashAndHealthRowsFollowTheHealthLeft) {
    struct Case {
        f32 health;
        s32 row;
        f32 alphaAtOne;
        s32 endsAfter;
    } cases[] = {{0.95f, 7, 0.4f / 5, 31}, {0.9f, 7, 0.4f / 5, 31}, {0.1f, 0, 1.0f / 5, 61}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.health);
        players(1);
        p()->jarnhealth = c.health + 0.01f;
        record_damage_kills(0.01f, 0, 0, -1, 0);
        jarnviewPlayerTickDamageAndHealth();  // t = 0: the items hide
        EXPECT_EQ(p()->damagetype, c.row);
        EXPECT_EQ(p()->gunammooff & 8, 8);
        EXPECT_FLOAT_EQ(p()->colourscreenfrac, 0.0f);
        jarnviewPlayerTickDamageAndHealth();
        EXPECT_NEAR(p()->colourscreenfrac, c.alphaAtOne, 1e-6);
        EXPECT_EQ(p()->colourscreenred, 255);
        s32 ticks = 2;
        while (p()->damageshowtime >= 0 && ticks < 200) {
            jarnviewPlayerTickDamageAndHealth();
            ticks++;
        }
        EXPECT_EQ(ticks, c.endsAfter + 1);
        EXPECT_FLOAT_EQ(p()->colourscreenfrac, 0.0f);
        EXPECT_EQ(p()->gunammooff & 8, 0);
    }
    EXPECT_EQ(jarnviewDamageRow(-0.5f), 0);
    EXPECT_EQ(jarnviewDamageRow(1.0f), 7);
    EXPECT_EQ(jarnviewDamageRow(NAN), 0);
}

TEST_F(PlayerDamage, TheHealthDisplayShowsTheOldValuesThenTheRealOnes) {
    portVideoOptionSet("armor_hud", 1);
    players(1);
    p()->healthshowtime = -1;
    record_damage_kills(0.25f, 0, 0, -1, 1);
    EXPECT_EQ(p()->healthshowtime, 0);
    // Row 6 at 0.75: old values up to tick 20, the real ones up to 50.
    s32 t = 0;
    for (; p()->healthshowtime >= 0 && t < 200; t++) {
        jarnviewPlayerTickDamageAndHealth();
        if (t <= 20) {
            EXPECT_FLOAT_EQ(p()->apparenthealth, 1.0f) << t;
        } else if (p()->healthshowtime >= 0) {
            EXPECT_FLOAT_EQ(p()->apparenthealth, 0.75f) << t;
        }
    }
    EXPECT_EQ(p()->healthdamagetype, 6);
    EXPECT_EQ(t, 52);
    // Armour picked up shows at once, but not over a display in its first phase.
    jarnviewAddCurrentPlayerArmor(0.5f);
    EXPECT_EQ(p()->healthshowtime, 1);
    EXPECT_FLOAT_EQ(p()->apparentarmour, 0.5f);
    EXPECT_FLOAT_EQ(g_playerPerm->body_armor_pickups, 0.5f);
    p()->apparentarmour = 0.0f;
    jarnviewAddCurrentPlayerArmor(0.25f);
    EXPECT_FLOAT_EQ(p()->jarnarmour, 0.25f);  // the amount, not added
    EXPECT_FLOAT_EQ(p()->apparentarmour, 0.0f);
    EXPECT_FLOAT_EQ(g_playerPerm->body_armor_pickups, 0.75f);
}

// A hit and the health display by the armor_hud setting: on, a running
// display restarts at 1 on the row of the health left and a stopped one
// starts at 0; off, the hit stops it, and armour picked up does not start it.
TEST_F(PlayerDamage, TheArmourSettingDecidesWhatAHitDoesToTheHealthDisplay) {
    struct Case {
        const char *what;
        int armorHud;
        s32 before, after, row;
    } cases[] = {
        {"on, running: restarts on the row of 0.75", 1, 30, 1, 6},
        {"on, stopped: starts", 1, -1, 0, 2},
        {"off, running: stops", 0, 30, 0, 2},
        {"off, stopped", 0, -1, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portVideoOptionSet("armor_hud", c.armorHud);
        players(1);
        p()->healthshowtime = c.before;
        p()->healthdamagetype = 2;
        record_damage_kills(0.25f, 0, 0, -1, 1);
        EXPECT_FLOAT_EQ(p()->jarnhealth, 0.75f);
        EXPECT_EQ(p()->healthshowtime, c.after);
        EXPECT_EQ(p()->healthdamagetype, c.row);
    }
    players(1);
    p()->healthshowtime = -1;
    p()->apparentarmour = 0.25f;
    jarnviewAddCurrentPlayerArmor(0.5f);
    EXPECT_FLOAT_EQ(p()->jarnarmour, 0.5f);
    EXPECT_EQ(p()->healthshowtime, -1);
    EXPECT_FLOAT_EQ(p()->apparentarmour, 0.25f);
}

TEST_F(PlayerDamage, AKillClosesTheOpenWatchAndDropsTheWeapons) {
    players(1);
    mission_timer = 500;
    p()->lifestarttime60 = 200;
    p()->vv_theta = 33.0f;
    p()->vv_verta = -12.0f;
    p()->watch_animation_state = WATCH_STATE_OPEN;
    p()->hands[0].weaponnum = ITEM_TT33;
    jarnviewKillCurrentPlayer();
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_CLOSE_REQUESTED);
    EXPECT_EQ(p()->jarndead, 1);
    EXPECT_FLOAT_EQ(p()->thetadie, 33.0f);
    EXPECT_FLOAT_EQ(p()->vertadie, -12.0f);
    EXPECT_EQ(g_playerPerm->shortest_inning, 300);
    EXPECT_EQ(p()->lifestarttime60, 500);
    for (const hand &h : p()->hands) {
        EXPECT_EQ(h.weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER);
        EXPECT_EQ(h.weapon_next_weapon, ITEM_UNARMED);
    }
    // Dead already: nothing more.
    p()->lifestarttime60 = 7;
    jarnviewKillCurrentPlayer();
    EXPECT_EQ(p()->lifestarttime60, 7);
    mission_timer = 0;
}

// Gas, guards and autoguns pass -1, and a player number may name no record:
// such a death counts as the victim's own, and the lives limit sees it.
TEST_F(PlayerDamage, ADeathWithoutAPlayerAttackerIsTheVictimsOwnAndReachesTheLivesLimit) {
    StanFile stan;
    stanBindOneRoom(stan);
    players(2);
    port_mp_lim[2] = 2;
    for (s32 attacker : {-1, 3}) {
        SCOPED_TRACE(attacker);
        p()->jarndead = 0;
        p()->jarnhealth = 0.05f;
        p()->damageshowtime = -1;
        stderrOf([&] { record_damage_kills(0.5f, 0, 1, attacker, 1); });
        EXPECT_EQ(p()->jarndead, 1);
    }
    EXPECT_EQ(get_curplayer_numsuicides(), 2);
    EXPECT_EQ(get_curplayer_numdeaths(), 0);
    EXPECT_EQ(g_playerPlayerData[0].kill_counts[0], 2);
    EXPECT_EQ(g_playerPlayerData[1].kill_counts[0], 0);
    // Faded out with A held: the limit of two lives is reached, no respawn.
    p()->jarndead = 2;
    p()->redbloodfinished = p()->deathanimfinished = 1;
    p()->colourfadetimemax60 = -1.0f;
    g_ContDataPtr->playbackcontcount = -1;
    g_ConnectedControllers |= 1;
    portJoyInjectHeld(0, 0x8000);
    ASSERT_NE(joyGetButtons(0, 0x8000), 0);
    jarnviewDeathSequence(nullptr);
    EXPECT_NE(p()->jarndead, 0);
    // Under the limit the same press respawns.
    g_playerPlayerData[0].kill_counts[0] = 1;
    stderrOf([&] { jarnviewDeathSequence(nullptr); });
    EXPECT_EQ(p()->jarndead, 0);
}

TEST_F(PlayerDamage, AKillByAnotherPlayerCreditsBoth) {
    players(2);
    p()->jarnhealth = 0.1f;
    stderrOf([&] { record_damage_kills(0.5f, 0, 1, 1, 1); });
    EXPECT_EQ(get_curplayer_numdeaths(), 1);
    EXPECT_EQ(get_cur_playernum(), 0);
    EXPECT_EQ(g_playerPlayerData[1].kill_count, 1);
    EXPECT_EQ(g_playerPlayerData[1].kill_counts[0], 1);
    // Once the match is over nothing more is taken.
    EXPECT_EQ(p()->jarndead, 1);
}

TEST_F(PlayerDamage, TheDeathSequenceHoldsTheRedThenFadesToTheDeathCamera) {
    players(1);
    dynInitMemory();
    dynSwapBuffers();
    static Gfx buf[256];
    jarnviewKillCurrentPlayer();
    set_missionstate(3);
    debCallTraceBegin();
    Gfx *end = jarnviewDeathSequence(buf);
    EXPECT_EQ(p()->jarndead, 2);
    // The death code stops track 1, then the watch state's move to state 0
    // stops all three tracks.
    EXPECT_EQ(debCallCount("musicTrack1Stop"), 2);
    EXPECT_EQ(debCallCount("musicTrack3Stop"), 1);
    EXPECT_EQ(debCallCount("musicTrack1Play"), 1);
    EXPECT_EQ(get_mission_state(), 0);
    EXPECT_GT(end, buf) << "the blood is drawn";
    debCallTraceEnd();
    // The blood finished: the red holds at 180/255; the head still falls.
    p()->redbloodfinished = 1;
    p()->colourfadetimemax60 = -1.0f;
    EXPECT_EQ(jarnviewDeathSequence(buf), buf);
    EXPECT_EQ(p()->colourscreenred, 150);
    EXPECT_EQ(p()->colourscreengreen, 0);
    EXPECT_FLOAT_EQ(p()->colourscreenfrac, DEATH_RED_FRAC);
}

// The ring in a prop pool of its own with the explosion pools emptied.
class ExplosionRing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        explosionResetForTest();
        player = testPlayerAt({{100.0f, 0.0f, 200.0f}});
        player->rooms[0] = 1;
        player->rooms[1] = PROP_ROOM_END;
        explosionPoolsReset();
        savedTimer = g_GlobalTimer;
        savedSeed = g_randomSeed;
    }
    void TearDown() override {
        g_SurroundJarnWithExplosionsFlag = 0;
        g_PlayerInvincible = 0;
        g_GlobalTimer = savedTimer;
        g_randomSeed = savedSeed;
        explosionResetForTest();
        reset_play_data_ptrs();
        explosionPoolsReset();
    }
    ScopedPropPool pool{4};
    PropRecord *player = nullptr;
    s32 savedTimer = 0;
    u64 savedSeed = 0;
};

TEST_F(ExplosionRing, ExplosionsGoOffRoundThePlayerOnTheirSide) {
    g_GlobalTimer = 100;
    SurroundWithExplosions(10);
    EXPECT_EQ(g_SurroundJarnWithExplosionsTicks, 110);
    const u64 seed = g_randomSeed;
    jarnviewPlayerTickExplode();
    EXPECT_EQ(g_randomSeed, seed);  // not yet due: no draw
    g_GlobalTimer = 111;
    u64 s = g_randomSeed;
    const f32 u1 = (f32)randomGetNextFrom(&s) * (1.0f / 4294967296.0f);
    const f32 u2 = (f32)randomGetNextFrom(&s) * (1.0f / 4294967296.0f);
    PropRecord *before = g_ActivePropsHead;
    jarnviewPlayerTickExplode();
    // The second tick of the count: along +z.
    EXPECT_EQ(g_PlayerTickExplodeCreatePosition, 2);
    ASSERT_NE(g_ActivePropsHead, before);
    const coord3d &at = g_ActivePropsHead->pos;
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.z, 200.0f + 250.0f + 150.0f * u1);
    EXPECT_FLOAT_EQ(at.y, 200.0f * u2 - 100.0f);
    EXPECT_GE(g_SurroundJarnWithExplosionsTicks, 111 + 15);
    EXPECT_LT(g_SurroundJarnWithExplosionsTicks, 111 + 30);
    // Nothing while the player is invincible.
    g_GlobalTimer = 1000;
    g_PlayerInvincible = 1;
    before = g_ActivePropsHead;
    jarnviewPlayerTickExplode();
    EXPECT_EQ(g_ActivePropsHead, before);
}

} // namespace
