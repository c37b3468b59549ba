// The look-ahead of the player's view: a line 300 units along the facing;
// where a wall blocks it, the floor is read where the line meets the wall.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "level/stan_fixture.h"

#include <math.h>

namespace {

// One room 1000 x 1000 whose floor rises 0.1 a unit northward (+z).
TEST(JarnLookAhead, BlockedLineReadsTheFloorWhereItMeetsTheWall) {
    TestBanks banks;
    banks.stagePlayers(1);
    StanFile f;
    f.add({0x1, 1, 0, {{0, 0, 0, -1}, {0, 100, 1000, -1}, {1000, 100, 1000, -1}, {1000, 0, 0, -1}}});
    f.bind();
    player *p = g_CurrentPlayer;
    p->lookaheadcentreenabled = 1;
    p->collision_info.collision_position = {{900, 50, 500}};
    p->collision_info.theta_transform = {{0.8f, 0, 0.6f}};
    p->collision_info.current_tile_ptr = f.at(0);
    p->stanHeight = 50;
    // The wall x = 1000 stops the line 125 along it, at z = 575 (floor 57.5).
    const f32 want = atan2f(7.5f, 125.0f) / (3.1415927f / 180.0f) - 4.0f;
    EXPECT_NEAR(jarnviewLookAheadTarget(), want, 0.01f);
    stanUnbindForTest();
}

} // namespace
