// Glass shards and bullet sparks on the test level.
#include "level/level_fixture.h"

#include "game/core/dyn.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "snd.h"

#include <string.h>

#include <vector>

namespace glass_test {

namespace {

using Glass = LevelTest;

// A pool of 200 is shared out by player count with the fraction dropped, so three players get 66.
// Stages 29 and 30 start from half of that: 100 for one player, 33 for three, 25 for four. Loading
// also puts the next shard number back to 0.
TEST_F(Glass, PoolShrinksWithPlayersAndOnTwoStages) {
    const struct {
        int stage, players, slots;
    } rows[] = {{57, 1, 200}, {57, 2, 100}, {57, 3, 66}, {57, 4, 50}, {29, 1, 100}, {30, 3, 33}, {30, 4, 25}};
    for (const auto &r : rows) {
        load(r.stage, r.players);
        EXPECT_EQ(glassShardPoolSize(), r.slots) << "stage " << r.stage << " players " << r.players;
        EXPECT_EQ(g_NextShardNum, 0);
    }
}

TEST_F(Glass, ALongTickMovesAShardAsFifteen) {
    load(57, 1);
    const coord3d at = {{0.0f, 100.0f, 0.0f}};
    glassCreateShard(&at, 0.0f, 10.0f);
    glassCreateShard(&at, 0.0f, 10.0f);
    // Makes both shards identical, since two creations need not give the same one.
    ptr_shattered_window_pieces[1] = ptr_shattered_window_pieces[0];
    s_shattered_window_piece *a = &ptr_shattered_window_pieces[0], *b = &ptr_shattered_window_pieces[1];
    // The state before the tick is kept, then put back in slot 0 with slot 1 cleared, so the 20
    // and 15 tick runs start from the same bytes in the same slot.
    const s_shattered_window_piece bWas = *b;
    g_ClockTimer = 20;
    update_broken_windows();
    const s_shattered_window_piece after20 = *a;
    *a = bWas;
    *b = {};
    g_ClockTimer = 15;
    update_broken_windows();
    EXPECT_EQ(memcmp(&after20, a, sizeof *a), 0);
    // A new shard starts with active at 1, and the step is cut to 15, which gives 16 and not 21.
    EXPECT_EQ(a->active, 16);
    g_ClockTimer = 1;
}

TEST_F(Glass, ShardsLiveOneHundredAndFortyNineTicks) {
    load(57, 1);
    const coord3d at = {{0.0f, 100.0f, 0.0f}};
    glassCreateShard(&at, 0.0f, 10.0f);
    g_ClockTimer = 1;
    for (int t = 0; t < 148; t++) update_broken_windows();
    // active starts at 1 and goes up by one a tick: 149 after 148 ticks, then the next tick frees
    // the slot by setting it to 0.
    EXPECT_EQ(ptr_shattered_window_pieces[0].active, 149);
    update_broken_windows();
    EXPECT_EQ(ptr_shattered_window_pieces[0].active, 0);
}

// The cell side is the square root of the area over 100, cut to a whole number, and both sides of
// the window are divided by it with the remainder dropped. For 1000 x 2 that is sqrt(20) = 4, and
// 2 / 4 gives no row. The sound plays whether or not a shard is made.
TEST_F(Glass, WindowsBreakIntoCellsOrOnlySound) {
    load(57, 1);
    const coord3d c = {{0.0f, 50.0f, 0.0f}}, x = {{1.0f, 0.0f, 0.0f}}, y = {{0.0f, 1.0f, 0.0f}},
                  z = {{0.0f, 0.0f, 1.0f}};
    const struct {
        const char *what;
        float x0, x1, y0, y1;
        int shards;
    } rows[] = {
        // 100 x 100 with 100 cells to fill: cells of 10, 10 x 10 shards.
        {"a window", -50.0f, 50.0f, -50.0f, 50.0f, 100},
        // A long window: cells of 14 (sqrt(20000 / 100)), one row of 71.
        {"a long window", -500.0f, 500.0f, -10.0f, 10.0f, 71},
        // Thinner than its cell of 4: no row.
        {"too small for one cell", -500.0f, 500.0f, -1.0f, 1.0f, 0},
        // A cell under one unit: nothing to divide the window by.
        {"a cell under one unit", -0.5f, 0.5f, -0.5f, 0.5f, 0},
        {"no area", 0.0f, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const auto &r : rows) {
        // Starts numbering from 0 again, so g_NextShardNum afterwards is the count for this window
        // alone, wrapped by the pool size.
        cleanup_window_pieces();
        const int started = g_sndTestLog.started;
        glassShatterWindow(&c, &x, &y, &z, r.x0, r.x1, r.y0, r.y1);
        EXPECT_EQ(g_sndTestLog.started, started + 1) << r.what;
        EXPECT_EQ(g_sndTestLog.lastSound, 71) << r.what;
        EXPECT_EQ(g_NextShardNum, r.shards % glassShardPoolSize()) << r.what;
    }
    // The first shard of the first window sits half a cell in from its corner.
    cleanup_window_pieces();
    glassShatterWindow(&c, &x, &y, &z, -50.0f, 50.0f, -50.0f, 50.0f);
    // Cells are 10 wide, so the centre lies 5 in from the corner: -50 + 5 = -45 in x, and 50 - 50
    // + 5 = 5 in y with the window's centre at y 50. Shard 11 is one cell further along both axes.
    EXPECT_EQ(ptr_shattered_window_pieces[0].pos.x, -45.0f);
    EXPECT_EQ(ptr_shattered_window_pieces[0].pos.y, 5.0f);
    EXPECT_EQ(ptr_shattered_window_pieces[11].pos.x, -35.0f);
    EXPECT_EQ(ptr_shattered_window_pieces[11].pos.y, 15.0f);
}

int countWord(const Gfx *from, const Gfx *to, u32 w0) {
    int n = 0;
    for (const Gfx *g = from; g < to; g++) n += g->w0 == w0;
    return n;
}

// The copy keeps the commands of this pass, whatever a later pass writes to the list memory.
std::vector<Gfx> render(void) {
    Gfx *start = dynGetMasterDisplayList();
    Gfx *end = lvlRender(start);
    return std::vector<Gfx>(start, end);
}

TEST_F(Glass, TwentySparksAtMostAndAFlashIsDrawnOnce) {
    load(57, 1);
    ScopedRoomTable table(4);
    bullet_sparks_reset_all();
    const coord3d far = {{0.0f, -100000.0f, 0.0f}};
    // Nineteen sparks far below the view fill the pool but for one slot, which the flash takes.
    for (int i = 0; i < BULLET_SPARK_MAX - 1; i++) ASSERT_NE(bullet_spark_create(&far, 1, 26.0f, 2), nullptr) << i;

    // A flash in front of the spawn (the player looks along +z from room 2).
    render();
    const coord3d eye = *jarnviewGetCurrentPlayersPosition();
    const coord3d front = {{eye.x, eye.y + 20.0f, eye.z + 150.0f}};
    s_bullet_spark *flash = bullet_spark_create(&front, 4, 26.0f, 2);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->lifetime, 1);
    EXPECT_EQ(flash->colour[3], 255);
    EXPECT_EQ(bullet_spark_create(&front, 1, 26.0f, 2), nullptr) << "the 21st spark";

    std::vector<Gfx> dl = render();
    EXPECT_EQ(countWord(dl.data(), dl.data() + dl.size(), 0xB1000032u), 1) << "only the flash is on screen";
    g_ClockTimer = 1;
    bullet_sparks_update_all();
    EXPECT_EQ(flash->lifetime, 0) << "freed at the next tick";
    dl = render();
    EXPECT_EQ(countWord(dl.data(), dl.data() + dl.size(), 0xB1000032u), 0);
    EXPECT_NE(bullet_spark_create(&front, 1, 26.0f, 2), nullptr) << "its slot is free again";
}

TEST_F(Glass, ShardsDrawOneTriangleEach) {
    load(57, 1);
    const coord3d at = {{0.0f, 100.0f, 0.0f}};
    for (int i = 0; i < 3; i++) glassCreateShard(&at, 0.0f, 10.0f);
    std::vector<Gfx> dl = render();
    const Gfx *b = dl.data(), *e = b + dl.size();
    EXPECT_EQ(countWord(b, e, 0x04200030u), 3);
    // One texture command at the shards' scale for all of them (the sky
    // sets textures of its own).
    int shardTextures = 0;
    for (const Gfx *g = b; g < e; g++) shardTextures += g->w0 == 0xBB001001u && g->w1 == 0x0D800D80u;
    EXPECT_EQ(shardTextures, 1);
    // Lighting on before the shards, off after them.
    int on = -1, off = -1;
    // -1 stands for not found: the ASSERT catches it for on, and the comparison after it fails
    // when off is missing.
    for (int i = 0; i < (int)dl.size(); i++) {
        if (dl[i].w0 == 0xB7000000u && dl[i].w1 == 0x00060000u) on = i;
        if (dl[i].w0 == 0xB6000000u && dl[i].w1 == 0x00060000u) off = i;
    }
    ASSERT_GE(on, 0);
    EXPECT_GT(off, on);
}

} // namespace

} // namespace glass_test
