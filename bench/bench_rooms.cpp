// Rooms against the 16.7 ms tick: one view's visibility pass over a
// generated level of 150 room records and 200 portals, and one load (and
// free) of a room of 2,000 vertices from the test cartridge's bg file.
#include <benchmark/benchmark.h>

#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "mema.h"

#include "testcart_bgx.h"

#include <string.h>

#include <vector>

namespace bench_rooms {

namespace {

#define GRID_X 10
#define GRID_Z 15
#define ROOM_SIZE 100.0f

// Rooms 1..149 on a 10 x 15 grid running away from the camera (-z), with a
// portal between each room and its neighbours, up to 200 portals.
struct GridLevel {
    std::vector<bg_portal_data_entry> portals;
    std::vector<std::vector<u8>> polys;
    Mtxf cam;
    player view;

    static s32 roomAt(int i, int j) { return 1 + j * GRID_X + i; }

    void wall(s32 a, s32 b, const coord3d (&pts)[4]) {
        std::vector<u8> poly(4 + sizeof pts, 0);
        poly[0] = 4;
        memcpy(poly.data() + 4, pts, sizeof pts);
        polys.push_back(poly);
        portals.push_back({nullptr, (u8)a, (u8)b, 0, 0});
    }

    GridLevel() {
        memset(g_BgRoomInfo, 0, sizeof g_BgRoomInfo);
        g_MaxNumRooms = BG_MAX_ROOMS;
        for (int j = 0; j < GRID_Z; j++) {
            for (int i = 0; i < GRID_X; i++) {
                s32 r = roomAt(i, j);
                if (r >= BG_MAX_ROOMS) continue;
                g_BgRoomInfo[r].minbounds = {{i * ROOM_SIZE, -50.0f, -(j + 1) * ROOM_SIZE}};
                g_BgRoomInfo[r].maxbounds = {{(i + 1) * ROOM_SIZE, 50.0f, -j * ROOM_SIZE}};
                f32 x0 = i * ROOM_SIZE + 30, x1 = x0 + 40, z0 = -j * ROOM_SIZE - 30, z1 = z0 - 40;
                if (j + 1 < GRID_Z && roomAt(i, j + 1) < BG_MAX_ROOMS && portals.size() < BG_MAX_PORTALS) {
                    f32 z = -(j + 1) * ROOM_SIZE;
                    wall(r, roomAt(i, j + 1), {{{x0, -40, z}}, {{x1, -40, z}}, {{x1, 40, z}}, {{x0, 40, z}}});
                }
                if (i + 1 < GRID_X && roomAt(i + 1, j) < BG_MAX_ROOMS && portals.size() < BG_MAX_PORTALS) {
                    f32 x = (i + 1) * ROOM_SIZE;
                    wall(r, roomAt(i + 1, j), {{{x, -40, z0}}, {{x, -40, z1}}, {{x, 40, z1}}, {{x, 40, z0}}});
                }
            }
        }
        for (size_t p = 0; p < portals.size(); p++) portals[p].offset_portal = (bg_portal_entry *)polys[p].data();
        portals.push_back({nullptr, 0, 0, 0, 0});
        g_BgPortals = portals.data();
        g_BgGlobalVisCommands = nullptr;
        bgSetLevelScale(1.0f);
        // The camera at the front middle, looking down -z.
        matrix_4x4_set_identity(&cam);
        cam.m[3][0] = -5.0f * ROOM_SIZE;
        memset(&view, 0, sizeof view);
        view.viewx = 320;
        view.viewy = 240;
        view.c_screenwidth = 320;
        view.c_screenheight = 240;
        view.c_halfwidth = 160;
        view.c_halfheight = 120;
        view.c_recipscalex = 160;
        view.c_recipscaley = 160;
        view.worldtocamf = &cam;
        view.collision_info.pos = {{5.0f * ROOM_SIZE, 0.0f, -10.0f}};
        g_CurrentPlayer = &view;
        g_BgCurrentRoom = roomAt(5, 0);
    }
};

void BM_VisibilityPass(benchmark::State &state) {
    static GridLevel level;
    for (auto _ : state) {
        bgDetermineVisibleRooms();
        benchmark::DoNotOptimize(g_BgNumberOfRoomsDrawn);
    }
    state.counters["drawn"] = g_BgNumberOfRoomsDrawn;
}
BENCHMARK(BM_VisibilityPass);

void BM_LoadBigRoom(benchmark::State &state) {
    static std::vector<uint8_t> file = tcLevelBgx(TC_BGX_BIG_ROOM).native;
    static std::vector<u8> heap(1 << 20);
    s32 row = file_entry_max < FILE_TABLE_ROWS ? file_entry_max++ : FILE_TABLE_ROWS - 1;
    file_resource_table[row] = {row, levelinfotable[0].bg_seg_filename, file.data()};
    memaReset(heap.data(), (u32)heap.size());
    // The stage table's row 0 names the file; its rooms are then loaded once
    // each for their boxes, which fixes every room's block size.
    load_bg_file(-1);
    for (auto _ : state) {
        bgLoadRoomModelData(1);
        benchmark::DoNotOptimize(g_BgRoomInfo[1].vertices);
        delete_room_data(1);
    }
    state.counters["vertices"] = g_BgRoomInfo[1].usize_point_index_binary / 16;
}
BENCHMARK(BM_LoadBigRoom);

} // namespace

#undef GRID_X
#undef GRID_Z
#undef ROOM_SIZE

} // namespace bench_rooms
