// Collision queries on generated data: the tile below a position and the
// line test over a mesh of 3,000 tiles in 40 rooms, each against a
// brute-force reference that scans every tile; a shot through a room of
// 2,000 triangles.
#include <benchmark/benchmark.h>

#include "game/level/bgquery.h"
#include "game/level/stan.h"
#include "game/level/stanmath.h"

// The tests' file builder, shared so both build the same meshes.
#include "../tests/level/stan_fixture.h"

#include <vector>

namespace bench_stan {

namespace {

constexpr int kCols = 60, kRows = 50, kSize = 100, kRooms = 40;

// Integer division puts five rows into four rooms: rows 0 and 1 give room 1, row 2 gives room 2
// and row 49 gives room 40.
int bandRoom(int, int row) { return row * kRooms / kRows + 1; }
// The values stay within 0 to 39, below the y of 100 that positions() gives its points.
int gentleSlope(int col, int row) { return (col * 7 + row * 3) % 40; }

u32 s_seed = 12345;
// Returns a value from 0 up to but not including range, from 16 bits of the seed. The seed is
// shared and never reset, so each caller's points depend on what was drawn before it.
f32 nextf(f32 range) {
    s_seed = s_seed * 1103515245u + 12345u;
    return (f32)((s_seed >> 8) & 0xFFFF) / 65536.0f * range;
}

struct Mesh {
    StanFile file;
    StanGrid grid = {kCols, kRows, kSize, bandRoom, gentleSlope};
    Mesh() {
        stanAddGrid(file, grid);
        // Walls on every seventh column's east edge in odd rows.
        for (int row = 1; row < kRows; row += 2) {
            for (int col = 6; col < kCols - 1; col += 7) {
                // The link is cut on both tiles that share the edge, so the wall is closed from
                // either side. The last wall column is 55, so col + 1 stays inside the grid.
                file.tile(stanGridIndex(grid, col, row)).pts[2].link = -1;
                file.tile(stanGridIndex(grid, col + 1, row)).pts[0].link = -1;
            }
        }
        file.bind();
    }
    // Needs x from 0 to below 6000 and z from 0 to below 5000. For example, x = 250.7 becomes 250,
    // then column 2.
    StandTile *tileAt(f32 x, f32 z) { return file.at(stanGridIndex(grid, (int)x / kSize, (int)z / kSize)); }
};

Mesh &mesh() {
    static Mesh m;
    return m;
}

// Positions in the upper-left half of their square, where the tile's
// triple covers them.
std::vector<coord3d> positions(int n) {
    std::vector<coord3d> v;
    for (int i = 0; i < n; i++) {
        f32 x = nextf(kCols * kSize - 1), z = nextf(kRows * kSize - 1);
        f32 fx = x - (int)(x / kSize) * kSize, fz = z - (int)(z / kSize) * kSize;
        // Slides the point along x onto the square's diagonal. With x = 370 and z = 220 the
        // offsets are 70 and 20, so x becomes 320 and stays in the same square.
        if (fx > fz) x -= fx - fz;
        v.push_back({{x, 100, z}});
    }
    return v;
}

// Returns the highest tile at or below p.y whose outline holds the point, or null if there is
// none. A point exactly on an edge counts as inside, which the points moved onto the diagonal rely
// on. On equal heights the earlier tile wins.
StandTile *bruteTileBelow(const coord3d &p) {
    StandTile *best = nullptr;
    f32 bestH = -STAN_FLT_MAX;
    for (int i = 0; i < mesh().file.count(); i++) {
        StandTile *t = mesh().file.at(i);
        bool inside = true;
        for (int k = 0; k < t->tail.pointCount && inside; k++)
            inside = getShortest2dDispToInfTileEdge(t, k, p.x, p.z) >= 0.0f;
        if (!inside) continue;
        f32 h = stanGetPositionYValue(t, p.x, p.z);
        if (h <= p.y && h > bestH) {
            bestH = h;
            best = t;
        }
    }
    return best;
}

void BM_TileBelow(benchmark::State &state) {
    mesh();
    std::vector<coord3d> ps = positions(256);
    int differ = 0;
    // The comparison runs before the timed loop, so the reference scan adds nothing to the
    // measured time.
    for (const coord3d &p : ps) differ += stanFindTileBelowPos(&p, nullptr, nullptr) != bruteTileBelow(p);
    state.counters["differ_from_reference"] = differ;
    size_t i = 0;
    // The mask wraps the index at 256, so it must match the number of positions.
    for (auto _ : state) benchmark::DoNotOptimize(stanFindTileBelowPos(&ps[i++ & 255], nullptr, nullptr));
}
BENCHMARK(BM_TileBelow);

void BM_TileBelowBruteForce(benchmark::State &state) {
    mesh();
    std::vector<coord3d> ps = positions(256);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bruteTileBelow(ps[i++ & 255]));
}
BENCHMARK(BM_TileBelowBruteForce);

struct Segment {
    f32 sx, sz, tx, tz;
};

std::vector<Segment> segments(int n) {
    std::vector<Segment> v;
    while ((int)v.size() < n) {
        f32 sx = nextf(kCols * kSize), sz = nextf(kRows * kSize);
        f32 tx = sx + nextf(600) - 300, tz = sz + nextf(600) - 300;
        // Targets outside the mesh or within one unit of its border are drawn again, so the loop
        // runs until n segments are accepted.
        if (tx <= 1 || tz <= 1 || tx >= kCols * kSize - 1 || tz >= kRows * kSize - 1) continue;
        v.push_back({sx, sz, tx, tz});
    }
    return v;
}

// An edge without a linked tile is a wall, the mesh's outer border included. The line is free when
// it crosses none of them, wherever it starts.
bool bruteLineFree(const Segment &s) {
    for (int i = 0; i < mesh().file.count(); i++) {
        StandTile *t = mesh().file.at(i);
        for (int k = 0; k < t->tail.pointCount; k++) {
            if (stanGetLinkedTile(t, k)) continue;
            const StandTilePoint &p = t->points[k], &q = t->points[(k + 1) % t->tail.pointCount];
            if (stanSegmentCrossesEdge(s.sx, s.sz, s.tx, s.tz, p.x, p.z, q.x, q.z, 0)) return false;
        }
    }
    return true;
}

void BM_LineUnobstructed(benchmark::State &state) {
    mesh();
    std::vector<Segment> ss = segments(256);
    int differ = 0;
    for (const Segment &s : ss) {
        StandTile *cursor = mesh().tileAt(s.sx, s.sz);
        // Agreement needs a result of exactly 0 or 1, since it is compared with a bool turned into
        // an integer.
        differ += stanTestLineUnobstructed(&cursor, s.sx, s.sz, s.tx, s.tz, 0, 0, 1, 0, 1) != (s32)bruteLineFree(s);
    }
    state.counters["differ_from_reference"] = differ;
    size_t i = 0;
    for (auto _ : state) {
        const Segment &s = ss[i++ & 255];
        // The cursor is passed by address, so it is looked up afresh from the start point for each
        // call. That small lookup is part of the measured time.
        StandTile *cursor = mesh().tileAt(s.sx, s.sz);
        benchmark::DoNotOptimize(stanTestLineUnobstructed(&cursor, s.sx, s.sz, s.tx, s.tz, 0, 0, 1, 0, 1));
    }
}
BENCHMARK(BM_LineUnobstructed);

void BM_LineBruteForce(benchmark::State &state) {
    mesh();
    std::vector<Segment> ss = segments(256);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bruteLineFree(ss[i++ & 255]));
}
BENCHMARK(BM_LineBruteForce);

// A room of 125 batches, each a vertex load of 16 vertices and four
// four-triangle commands: 2,000 small triangles scattered in a 1,000-unit box.
struct ShotRoom {
    std::vector<Vertex> verts;
    std::vector<Gfx> gdl;
    std::vector<RoomVtxBatchBounds> batches;
    ShotRoom() {
        gdl.push_back({0xE7000000u, 0});
        for (int b = 0; b < 125; b++) {
            // The first field is the index of the batch's first command, read before that command
            // is added: 1, 6, 11 and so on, five commands per batch. The bounds start inverted so
            // that the first vertex sets both ends.
            RoomVtxBatchBounds box = {(s16)gdl.size(), 0, 99999, 99999, 99999, -99999, -99999, -99999};
            // The second word is a byte offset at 16 bytes per vertex, taken before this batch's
            // vertices are added: batch 2 starts at 32 * 16 = 512.
            gdl.push_back({0x04000000u, (u32)(verts.size() * 16)});
            for (int v = 0; v < 16; v++) {
                f32 cx = nextf(1000), cy = nextf(1000), cz = nextf(1000);
                Vertex vx = {{(s16)cx, (s16)(cy + (v % 3) * 20), (s16)(cz + (v % 2) * 20)}, 0, 0, 0, {0, 0, 0, 0}};
                verts.push_back(vx);
                // Indexing from xmin and xmax relies on the x, y and z bounds lying next to each
                // other in the struct.
                s32 *mn = &box.xmin, *mx = &box.xmax;
                for (int a = 0; a < 3; a++) {
                    if (vx.coord[a] < mn[a]) mn[a] = vx.coord[a];
                    if (vx.coord[a] > mx[a]) mx[a] = vx.coord[a];
                }
            }
            for (int c = 0; c < 4; c++) {
                u32 w0 = 0xB1000000u, w1 = 0;
                // Triangle t uses vertices t, t + 1 and t + 2, modulo 16. The first two share a
                // byte of w1 and the third takes four bits of w0. For c = 0 this gives w1 =
                // 0x43322110 and w0 = 0xB1005432; at t = 15 the vertices wrap to 15, 0 and 1.
                for (u32 k = 0; k < 4; k++) {
                    u32 t = (u32)c * 4 + k;
                    w1 |= ((((t + 1) % 16) << 4) | t) << (8 * k);
                    w0 |= ((t + 2) % 16) << (4 * k);
                }
                gdl.push_back({w0, w1});
            }
            batches.push_back(box);
        }
        gdl.push_back({0xB8000000u, 0});
        // The pointers are taken after the last push_back, since growth could move the arrays. The
        // room entry keeps pointing into this object, so it must outlive the shots; the benchmark
        // holds it as a static.
        s_room_info &r = g_BgRoomInfo[1];
        r.vertices = verts.data();
        r.usize_point_index_binary = (s32)(verts.size() * 16);
        r.ptr_expanded_mapping_info = gdl.data();
        r.vtx_batch_bounds = batches.data();
        r.num_vtx_batch_bounds = (s16)batches.size();
    }
};

void BM_BulletHitBackground(benchmark::State &state) {
    static ShotRoom room;
    std::vector<coord3d> ends;
    for (int i = 0; i < 512; i++) ends.push_back({{nextf(1000), nextf(1000), nextf(1000)}});
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        HitThing hit;
        hits += bgTestBulletHitBackground(&ends[i & 511], &ends[(i + 1) & 511], 1, &hit);
        // Each shot uses its own pair of points, giving 256 different segments before the index
        // wraps.
        i += 2;
    }
    state.counters["hit_rate"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_BulletHitBackground);

} // namespace

} // namespace bench_stan
