// The player statistics: hit registers by weapon, kill timing and streaks,
// deaths and suicides with their bounded multiplayer messages, and the
// favourite weapons at stage end.
#include "player/items_fixture.h"

#include "game/menu/menu_frontend.h"

#include <string.h>

namespace {

// Runs the statistics calls on the items fixture and puts back the mission clock, which the kill
// and death tests move by hand.
class Stats : public ItemsTest {
protected:
    void TearDown() override {
        // The clock is a global, so a time left at 400 or 10 would carry over into whichever test
        // runs next.
        mission_timer = 0;
        ItemsTest::TearDown();
    }
};

TEST_F(Stats, OnlyWeaponsWhoseHitsCountFillTheRegisters) {
    memset(g_playerPerm->shot_count, 0, sizeof g_playerPerm->shot_count);
    inc_curplayer_hitcount_with_weapon(ITEM_GRENADE, SHOT_REGISTER_HEAD);  // no 0x10000
    inc_curplayer_hitcount_with_weapon(ITEM_WPPK, SHOT_REGISTER_HEAD);
    inc_curplayer_hitcount_with_weapon(ITEM_WPPK, SHOT_REGISTER_COUNT);  // no such register
    inc_curplayer_hitcount_with_weapon(120, SHOT_REGISTER_TOTAL);        // the default row
    // Of the four calls only the second counts: a weapon whose hits register, with a register that
    // exists.
    EXPECT_EQ(get_curplayer_shot_register(SHOT_REGISTER_HEAD), 1);
    EXPECT_EQ(get_curplayer_shot_register(SHOT_REGISTER_TOTAL), 0);
    EXPECT_EQ(get_curplayer_shot_register(-1), 0);
}

// Each step sets the clock and then kills once. Gaps of 50 and 50 carry the streak to 3; the gap
// of 200 starts it again at 1.
TEST_F(Stats, KillsCloseTogetherMakeStreaks) {
    players(2);
    playerResetStageData(2);
    langSetTextForTest(39130, "KILLS");
    player_data *pd = g_playerPerm;
    struct Step {
        int time, streak;
    } steps[] = {{100, 1}, {150, 2}, {200, 3}, {400, 1}};
    for (const Step &s : steps) {
        mission_timer = s.time;
        EXPECT_EQ(increment_num_kills_display_text_in_MP(), s.streak) << s.time;
        if (s.time == 100) {
            EXPECT_EQ(pd->max_time_between_kills, 0) << "the first kill times nothing";
            // The minimum starts at the largest s32, so the first real gap, 150 - 100 = 50, is
            // sure to replace it.
            EXPECT_EQ(pd->min_time_between_kills, 0x7FFFFFFF);
        }
    }
    EXPECT_EQ(pd->most_killed_one_time, 3);
    EXPECT_EQ(pd->min_time_between_kills, 50);
    EXPECT_EQ(pd->max_time_between_kills, 200);
    // Kill times are kept newest first, each kill moving the older ones down a place.
    EXPECT_EQ(std::vector<int>(g_CurrentPlayer->last_kill_time, g_CurrentPlayer->last_kill_time + 4),
              (std::vector<int>{400, 200, 150, 100}));
    EXPECT_EQ(get_curplay_killcount(), 4);
    EXPECT_STREQ(g_HudMsgBottomText, "KILLS: 4\n");
}

TEST_F(Stats, SoloKillsAndDeathsCountWithoutMessages) {
    int shown = g_HudMsgBottomShown;
    increment_num_kills_display_text_in_MP();
    increment_num_deaths();
    increment_num_suicides_display_MP();
    EXPECT_EQ(get_curplay_killcount(), 1);
    EXPECT_EQ(get_curplayer_numdeaths(), 1);
    EXPECT_EQ(get_curplayer_numsuicides(), 1);
    // Outside multiplayer a kill is counted but not timed, so the slot stays at -1.
    EXPECT_EQ(g_CurrentPlayer->last_kill_time[0], -1);
    EXPECT_EQ(g_HudMsgBottomShown, shown);
}

TEST_F(Stats, DeathMessagesAreBounded) {
    players(2);
    langSetTextForTest(39131, "FIRST\n");
    // Far longer than a message may be: the second death must cut it to 99 characters and still be
    // counted, as the 3 in the next message shows.
    langSetTextForTest(39132, std::string(300, 'x').c_str());
    langSetTextForTest(39133, "DEATHS\n");
    increment_num_deaths();
    EXPECT_STREQ(g_HudMsgBottomText, "FIRST\n");
    increment_num_deaths();
    EXPECT_EQ(strlen(g_HudMsgBottomText), 99u);
    langSetTextForTest(39132, "YOU DIED");
    increment_num_deaths();
    // One newline comes from the text of 39133, the other from the message's own format.
    EXPECT_STREQ(g_HudMsgBottomText, "YOU DIED 3 DEATHS\n\n");
    mission_timer = 10;
    langSetTextForTest(39134, "SUICIDES");
    EXPECT_EQ(increment_num_suicides_display_MP(), 1);
    EXPECT_STREQ(g_HudMsgBottomText, "SUICIDES: 1\n");
}

TEST_F(Stats, FavouriteWeaponsAtStageEnd) {
    players(2);
    g_ClockTimer = 5;
    set_cur_player(1);
    jarninvIncrementHeldTime(ITEM_WPPK, ITEM_WPPK);
    set_cur_player(0);
    jarninvIncrementHeldTime(ITEM_AK47, 0);
    set_favorite_weapon_for_every_player();
    g_ClockTimer = 0;
    // The pass over all players must leave the current player as it found it.
    EXPECT_EQ(get_cur_playernum(), 0);
    EXPECT_EQ(array_favweapon[0][0], ITEM_AK47);
    // Player 0 held nothing in the second hand, so that column stays 0.
    EXPECT_EQ(array_favweapon[0][1], 0);
    EXPECT_EQ(array_favweapon[1][0], ITEM_WPPK);
    EXPECT_EQ(array_favweapon[1][1], ITEM_WPPK);
    // The table is global and TearDown does not clear it.
    memset(array_favweapon, 0, sizeof array_favweapon);
}

}  // namespace
