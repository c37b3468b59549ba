// Light fixtures: a synthetic fixture in room 2 of the test level, broken,
// spread, shot again and re-darkened after a reload; and the fixture the
// texture rewriter registers from the cartridge's own room 2 list.
#include "level/level_fixture.h"
#include "model/texture_fixture.h"

#include "game/level/bg.h"
#include "game/level/glass.h"
#include "game/level/light.h"
#include "game/model/texdl.h"

#include "../../tools/testcart_envrooms.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

namespace light_test {

namespace {

constexpr int kRoom = 2;
constexpr u8 kLit = 200;

// Room 2 with vertices and a primary list of our own: a vertex load, the
// fixture (a one-triangle command, a far triangle, a four-triangle command
// whose first triangle lies near the hit and the others far), then the end.
class Light : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        load(57, 1);
        table = std::make_unique<ScopedRoomTable>(4);
        lightFixtureInitTables();
        saved = g_BgRoomInfo[kRoom];
        // 0-2 the hit triangle, 3-5 near it, 6-8 far, 9-15 the four-triangle
        // command's (9-11 near, 12-15 far).
        const s16 at[16][3] = {{0, 0, 0},      {40, 0, 0},     {0, 40, 0},     {45, 0, 0},     {80, 0, 0},
                               {45, 40, 0},    {900, 0, 0},    {940, 0, 0},    {900, 40, 0},   {0, 0, 20},
                               {40, 0, 20},    {0, 40, 20},    {900, 0, 20},   {940, 0, 20},   {900, 40, 20},
                               {940, 40, 20}};
        for (int i = 0; i < 16; i++) {
            vtx[i] = {};
            memcpy(vtx[i].coord, at[i], sizeof at[i]);
            memset(vtx[i].rgba, kLit, 4);
        }
        const Gfx cmds[] = {
            {0x04F00100u, 0x0E000000u},
            {0xFD100000u, 0x10000000u}, // the light's texture set-up (start of the run)
            {0xBF000000u, 0x00000A14u}, // 0, 1, 2
            {0xBF000000u, 0x001E2832u}, // 3, 4, 5
            {0xBF000000u, 0x003C4650u}, // 6, 7, 8
            // Triangle 0: 9, 10, 11; 1: 12, 13, 14; 2: 13, 14, 15; 3: 12, 14, 15.
            {0xB100FFEBu, 0xECEDDCA9u},
            {0xB8000000u, 0},
        };
        memcpy(list, cmds, sizeof cmds);
        s_room_info *ri = &g_BgRoomInfo[kRoom];
        ri->vertices = vtx;
        ri->usize_point_index_binary = (s32)sizeof vtx;
        ri->ptr_expanded_mapping_info = list;
        ri->usize_primary_DL_binary = (s32)sizeof cmds;
        ri->ptr_secondary_expanded_mapping_info = nullptr;
        ri->usize_secondary_DL_binary = 0;
        clear_light_fixturetable_in_room(kRoom);
        lightFixtureEntryBegin(&list[2]);
        lightFixtureEntryEnd(&list[6]);
    }
    void TearDown() override {
        g_BgRoomInfo[kRoom] = saved;
        lightFixtureInitTables();
        table.reset();
        LevelTest::TearDown();
    }
    bool dark(int i) const { return vtx[i].rgba[0] == kLit / 4 && vtx[i].rgba[3] == kLit / 4; }
    bool lit(int i) const { return vtx[i].rgba[0] == kLit; }
    static int activeShards(void) {
        int n = 0;
        for (int i = 0; i < SHATTERED_WINDOW_PIECES_BUFFER_LEN; i++) n += ptr_shattered_window_pieces[i].active != 0;
        return n;
    }

    std::unique_ptr<ScopedRoomTable> table;
    Vertex vtx[16];
    Gfx list[8];
    s_room_info saved;
};

TEST_F(Light, LightTexturesAreTheListedOnes) {
    for (int id : {201, 203, 205, 252, 256, 428, 982, 1383}) EXPECT_EQ(check_if_imageID_is_light(id), 1) << id;
    for (int id : {200, 202, 204, 206, 257, 0, -1}) EXPECT_EQ(check_if_imageID_is_light(id), 0) << id;
}

TEST_F(Light, QuadIndicesFollowTheFourTriangleLayout) {
    const int want[4][3] = {{9, 10, 11}, {12, 13, 14}, {13, 14, 15}, {12, 14, 15}};
    for (int k = 1; k <= 4; k++) {
        s32 idx[3];
        extract_vertex_indices_from_triangle(&list[5], k, idx);
        for (int i = 0; i < 3; i++) EXPECT_EQ(idx[i], want[k - 1][i]) << "triangle " << k << " vertex " << i;
    }
}

TEST_F(Light, BreakDarkensTheHitAndWhatLiesNearOnce) {
    lightFixtureBreak(&list[2], 0, kRoom);
    for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 11}) EXPECT_TRUE(dark(i)) << i;
    for (int i : {6, 7, 8, 12, 13, 14, 15}) EXPECT_TRUE(lit(i)) << i;
    EXPECT_EQ(cur_entry_darkened_light_table, 9);
    const int shards = activeShards(), next = g_NextShardNum;
    EXPECT_GT(shards, 3);

    // A second shot of the same fixture sheds and darkens nothing more.
    lightFixtureBreak(&list[2], 0, kRoom);
    lightFixtureBreak(&list[3], 0, kRoom);
    EXPECT_EQ(cur_entry_darkened_light_table, 9);
    EXPECT_EQ(g_NextShardNum, next);
    EXPECT_TRUE(dark(0));
    EXPECT_EQ(vtx[0].rgba[0], kLit / 4) << "darkened once only";
}

TEST_F(Light, ShardsLieTenWorldUnitsApartAlongTheFirstEdge) {
    g_NextShardNum = 0;
    lightFixtureBreak(&list[2], 0, kRoom);
    // The first edge runs from the second vertex (40, 0, 0) to the first:
    // 40 room units, 40 / levelscale world units, a shard every 10.
    const f32 inv = get_room_data_float2();
    const coord3d *room = getRoomPositionByIndex(kRoom);
    const int along = (int)ceilf(40.0f * inv / 10.0f);
    for (int i = 0; i < along; i++) {
        const coord3d &p = ptr_shattered_window_pieces[i].pos;
        EXPECT_NEAR(p.x, (room->x + 40.0f) * inv - 10.0f * (f32)i, 1e-3f) << i;
        EXPECT_NEAR(p.z, room->z * inv, 1e-3f) << i;
    }
    EXPECT_NEAR(ptr_shattered_window_pieces[along].pos.y, (room->y + 40.0f) * inv, 1e-3f) << "the second edge starts";
}

TEST_F(Light, ReloadedRoomIsDarkAgain) {
    lightFixtureBreak(&list[2], 0, kRoom);
    for (Vertex &v : vtx) memset(v.rgba, kLit, 4); // the room's vertices as a reload brings them
    redarken_lights_in_room(kRoom);
    for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 11}) EXPECT_TRUE(dark(i)) << i;
    for (int i : {6, 7, 8, 12, 13, 14, 15}) EXPECT_TRUE(lit(i)) << i;
    redarken_lights_in_room(3);
    EXPECT_TRUE(lit(6)) << "another room's reload leaves this one alone";
}

TEST_F(Light, HitsOutsideAFixtureOrItsVerticesDoNothing) {
    lightFixtureBreak(&list[0], 0, kRoom);  // before the run
    lightFixtureBreak(&list[2], 0, 3);      // another room
    EXPECT_EQ(cur_entry_darkened_light_table, 0);
    // A vertex load past the room's vertices must not darken elsewhere.
    list[0].w1 = 0x0E000000u | 4096;
    lightFixtureBreak(&list[2], 0, kRoom);
    EXPECT_EQ(cur_entry_darkened_light_table, 0);
    for (int i = 0; i < 16; i++) EXPECT_TRUE(lit(i)) << i;
}

TEST_F(Light, FullFixtureTableRecordsNoMore) {
    lightFixtureInitTables();
    clear_light_fixturetable_in_room(kRoom);
    for (int i = 0; i < LIGHT_FIXTURE_MAX; i++) {
        lightFixtureEntryBegin(&list[1]);
        lightFixtureEntryEnd(&list[2]);
    }
    lightFixtureEntryBegin(&list[2]);
    EXPECT_EQ(current_light_fixture_slot, LIGHT_FIXTURE_NONE);
    lightFixtureEntryEnd(&list[6]);
    // The last run could not be recorded, so its triangles do not break.
    lightFixtureBreak(&list[3], 0, kRoom);
    EXPECT_EQ(cur_entry_darkened_light_table, 0);
    // Freeing the room's fixtures makes room again.
    clear_light_fixturetable_in_room(kRoom);
    lightFixtureEntryBegin(&list[2]);
    EXPECT_EQ(current_light_fixture_slot, 0);
}

// The darkened vertices are a ring of 1024: the 1025th overwrites the first,
// whose vertex then comes back lit when its room reloads.
TEST_F(Light, TheDarkenedRingWrapsAt1024) {
    std::vector<Vertex> many(LIGHT_DARKENED_MAX + 8);
    for (size_t i = 0; i < many.size(); i++) {
        many[i] = {};
        many[i].coord[0] = (s16)i;
        memset(many[i].rgba, kLit, 4);
    }
    s_room_info *ri = &g_BgRoomInfo[kRoom];
    ri->vertices = many.data();
    ri->usize_point_index_binary = (s32)(many.size() * sizeof(Vertex));
    for (int i = 0; i <= LIGHT_DARKENED_MAX; i++) darken_vertex_in_room(&many[(size_t)i], kRoom);
    EXPECT_EQ(cur_entry_darkened_light_table, 1);
    EXPECT_EQ(darkened_light_table[0].vtx_index, LIGHT_DARKENED_MAX);
    EXPECT_EQ(darkened_light_table[LIGHT_DARKENED_MAX - 1].vtx_index, LIGHT_DARKENED_MAX - 1);
    for (Vertex &v : many) memset(v.rgba, kLit, 4); // the reload
    redarken_lights_in_room(kRoom);
    EXPECT_EQ(many[0].rgba[0], kLit) << "overwritten: lit again";
    for (int i : {1, 500, LIGHT_DARKENED_MAX - 1, LIGHT_DARKENED_MAX})
        EXPECT_EQ(many[(size_t)i].rgba[0], kLit / 4) << i;
    EXPECT_EQ(many[LIGHT_DARKENED_MAX + 1].rgba[0], kLit);
    ri->vertices = vtx;
    ri->usize_point_index_binary = (s32)sizeof vtx;
}

// A vertex is near a darkened one when its summed axis distances stay below
// the stage's scale times 100 (stage 57: 0.9428571, so below 94).
TEST_F(Light, NearMeansBelowTheScaledSpreadDistance) {
    ASSERT_NEAR(get_room_data_float1(), 0.9428571f, 1e-6f);
    darken_vertex_in_room(&vtx[0], kRoom); // at the origin
    struct {
        s16 x, y, z;
        s32 near;
    } cases[] = {
        {93, 0, 0, 1}, {94, 0, 0, 0}, {99, 0, 0, 0}, {0, -50, 43, 1}, {-50, 0, -44, 0}, {31, 31, 31, 1},
        {31, 31, 32, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(lightIsCoordNearDarkenedVertex(c.x, c.y, c.z, kRoom), c.near);
    }
    EXPECT_EQ(lightIsCoordNearDarkenedVertex(1, 0, 0, 3), 0) << "another room's darkened vertices";
}

// The lamp and puddle of the cartridge's room 2 through the texture
// rewriter, with the cartridge's textures: the run after texture 201 up to
// the water texture becomes the room's one fixture, and each water texture
// calls its set-up list.
using LightRewrite = TextureTest;
static_assert(TC_ENV_WATER_ROOM == TC_ENV_LIGHT_ROOM, "the lamp's run ends at the water texture");

TEST_F(LightRewrite, CartridgeRoomListRegistersItsLamp) {
    std::vector<TcEnvVertex> vtx;
    std::vector<uint32_t> words;
    tcEnvRoomPieces(TC_ENV_LIGHT_ROOM, vtx, words);
    words.insert(words.end(), {0xB8000000u, 0});
    std::vector<Gfx> src;
    for (size_t i = 0; i + 1 < words.size(); i += 2) src.push_back({words[i], words[i + 1]});
    Gfx dst[256];
    lightFixtureInitTables();
    clear_light_fixturetable_in_room(TC_ENV_LIGHT_ROOM);
    const s32 n = texLoadFromGdl(src.data(), (s32)(src.size() * sizeof(Gfx)), dst, (s32)sizeof dst, nullptr) / 8;
    ASSERT_GT(n, 0);

    const s_lightfixture &f = light_fixture_table[0];
    EXPECT_EQ(f.room_index, TC_ENV_LIGHT_ROOM);
    EXPECT_EQ(light_fixture_table[1].room_index, 0) << "one light run";
    ASSERT_TRUE(f.ptr_start_pertinent_DL > dst && f.ptr_end_pertinent_DL < dst + n);
    std::vector<u32> ops;
    for (const Gfx *c = f.ptr_start_pertinent_DL; c < f.ptr_end_pertinent_DL; c++) ops.push_back(c->w0 >> 24);
    EXPECT_EQ(ops, (std::vector<u32>{0xFC, 0x04, 0xBF, 0xBF, 0xE7})) << "the panel drawn with texture 201";
    EXPECT_EQ(f.ptr_start_pertinent_DL[-1].w0 >> 24, 0xF2u) << "opened after the texture's commands";

    std::vector<u32> calls;
    for (s32 i = 0; i < n; i++)
        if (dst[i].w0 == 0x06000000u) calls.push_back(dst[i].w1);
    EXPECT_EQ(calls, (std::vector<u32>{(u32)(uintptr_t)MipMap2C_Something_Setup,
                                       (u32)(uintptr_t)MipMap2C_Something2_Setup}));
    lightFixtureInitTables();
}

} // namespace

} // namespace light_test
