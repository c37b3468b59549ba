// The player's hit-scan against the 16.7 ms tick: one shot across a
// generated level of 150 rooms (a 10 x 15 grid of 100-unit floor tiles, one
// room each, room boxes and a portal between neighbours) with the
// shoot-through fix off and on, and the shotgun's five scans. The rooms
// carry boxes but no triangles, so each search walks every room it would
// test and the tile walk crosses the whole grid.
#include <benchmark/benchmark.h>

#include "game/core/frametiming.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/propshot.h"
#include "level/stan_fixture.h"

#include <string.h>

#include <vector>

extern s32 s_CfgFixShootThrough;

namespace bench_shots {

namespace {

#define GRID_X 10
#define GRID_Z 15
#define TILE 100

struct ShotLevel {
    StanFile stan;
    std::vector<bg_portal_data_entry> portals;
    std::vector<std::vector<u8>> polys;
    Mtxf v2w, w2c;
    player view;
    PropRecord me;

    static int room(int col, int row) { return 1 + row * GRID_X + col; }

    void portal(s32 a, s32 b, const coord3d (&pts)[4]) {
        std::vector<u8> poly(4 + sizeof pts, 0);
        poly[0] = 4;
        memcpy(poly.data() + 4, pts, sizeof pts);
        polys.push_back(poly);
        portals.push_back({nullptr, (u8)a, (u8)b, 0, 0});
    }

    ShotLevel() {
        StanGrid g = {GRID_X, GRID_Z, TILE, room, nullptr};
        stanAddGrid(stan, g);
        stan.bind();
        memset(g_BgRoomInfo, 0, sizeof g_BgRoomInfo);
        g_MaxNumRooms = 1 + GRID_X * GRID_Z < BG_MAX_ROOMS ? 1 + GRID_X * GRID_Z : BG_MAX_ROOMS;
        for (int row = 0; row < GRID_Z; row++) {
            for (int col = 0; col < GRID_X; col++) {
                s32 r = room(col, row);
                if (r >= g_MaxNumRooms) continue;
                g_BgRoomInfo[r].minbounds = {{(f32)col * TILE, -50.0f, (f32)row * TILE}};
                g_BgRoomInfo[r].maxbounds = {{(f32)(col + 1) * TILE, 250.0f, (f32)(row + 1) * TILE}};
                f32 a = col * TILE + 30.0f, b = a + 40.0f, c = row * TILE + 30.0f, d = c + 40.0f;
                if (row + 1 < GRID_Z && room(col, row + 1) < g_MaxNumRooms && portals.size() < BG_MAX_PORTALS) {
                    f32 z = (row + 1) * TILE;
                    portal(r, room(col, row + 1), {{{a, 0, z}}, {{b, 0, z}}, {{b, 80, z}}, {{a, 80, z}}});
                }
                if (col + 1 < GRID_X && room(col + 1, row) < g_MaxNumRooms && portals.size() < BG_MAX_PORTALS) {
                    f32 x = (col + 1) * TILE;
                    portal(r, room(col + 1, row), {{{x, 0, c}}, {{x, 0, d}}, {{x, 80, d}}, {{x, 80, c}}});
                }
            }
        }
        for (size_t p = 0; p < portals.size(); p++) portals[p].offset_portal = (bg_portal_entry *)polys[p].data();
        portals.push_back({nullptr, 0, 0, 0, 0});
        g_BgPortals = portals.data();
        g_BgGlobalVisCommands = nullptr;
        bgSetLevelScale(1.0f);
        // The player at the grid's near middle, looking down +z (the camera
        // looks along -z: turned half round about y).
        memset(&view, 0, sizeof view);
        memset(&me, 0, sizeof me);
        coord3d eye = {{GRID_X * TILE / 2.0f + 5.0f, 160.0f, 50.0f}};
        me.type = PROP_TYPE_VIEWER;
        me.pos = {{eye.x, 0.0f, eye.z}};
        me.stan = stan.at(GRID_X / 2);
        view.prop = &me;
        view.collision_info.pos = eye;
        view.collision_info.current_tile_ptr = me.stan;
        matrix_4x4_set_identity(&v2w);
        matrix_4x4_set_rotation_around_y(3.14159265f, &v2w);
        v2w.m[3][0] = eye.x;
        v2w.m[3][1] = eye.y;
        v2w.m[3][2] = eye.z;
        matrix_4x4_invert(&v2w, &w2c);
        view.viewtoworldmtxf = &v2w;
        view.worldtocamf = &w2c;
        view.c_screenwidth = 320;
        view.c_screenheight = 240;
        view.c_halfwidth = 160;
        view.c_halfheight = 120;
        view.c_perspfovy = 60;
        view.c_perspaspect = 4.0f / 3.0f;
        view.crosshair_angle = {160.0f, 120.0f};
        g_CurrentPlayer = &view;
        currentPlayerSetCameraScale();
        g_BgCurrentRoom = room(GRID_X / 2, 0);
    }
};

ShotLevel &level() {
    static ShotLevel l;
    return l;
}

void shoot(benchmark::State &state, s32 item, s32 fix, s32 scans) {
    ShotLevel &l = level();
    s_CfgFixShootThrough = fix;
    l.view.hands[0].weaponnum = item;
    for (auto _ : state) {
        for (s32 i = 0; i < scans; i++) chraiDefaultWeaponFireHandler(0);
        benchmark::DoNotOptimize(&g_LastShot);
        benchmark::ClobberMemory();
    }
    // The depth the shot ended at: the far wall of the grid when the walks ran.
    state.counters["maxdist"] = g_LastShot.maxdist;
}

void BM_HitScanFixOff(benchmark::State &state) { shoot(state, ITEM_WPPK, 0, 1); }
void BM_HitScanFixOn(benchmark::State &state) { shoot(state, ITEM_WPPK, 1, 1); }
void BM_ShotgunFiveScans(benchmark::State &state) { shoot(state, ITEM_SHOTGUN, 0, 5); }
BENCHMARK(BM_HitScanFixOff);
BENCHMARK(BM_HitScanFixOn);
BENCHMARK(BM_ShotgunFiveScans);

}  // namespace

#undef GRID_X
#undef GRID_Z
#undef TILE

} // namespace bench_shots
