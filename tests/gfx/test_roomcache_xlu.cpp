// Translucent triangles of a cached room and the translucency sorter: drawn
// from the retained buffer, what the cache hands the sorter (distances,
// boxes, coplanar runs grouped as one unit) and the indexed draws the sorter
// asks for back; replayed on the CPU, their vertex floats.
#include "gfx/roomcache_fixture.h"

#include "gfx/gfx_sorter.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

namespace roomcache_xlu_test {

namespace {

using namespace roomcache_test;

constexpr uint32_t kModeL = 0xB9000000u | 32u; // the whole low word of the other modes
constexpr uint32_t kXlu = 0x00100000u | 0x10u | 0x800u, kDecal = 0x00100000u | 0x10u | 0xC00u;

typedef std::vector<std::array<int16_t, 3>> Corners;

class RocXlu : public RoomCache {
  protected:
    void SetUp() override {
        RoomCache::SetUp();
        for (const char *v : kSwitches) unsetenv(v);
        log.install(&api);
        // Eye space is clip space but for z: w is the depth.
        const float p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 1}, {0, 0, 0, 0}};
        memcpy(rsp.P_matrix, p, sizeof p);
        memcpy(rsp.MP_matrix, p, sizeof p);
        identity(rsp.modelview_matrix_stack[0]);
        rsp.modelview_matrix_stack_size = 1;
        rsp_p_gen++;
        rsp.geometry_mode = G_ZBUFFER;
        rdp.combine_mode = 0xFFFFFFull << 32 | 0xFFFE793Cu; // colour and alpha = shade
        saveRetained = gfx_kvex_xlu_retained;
        savePlanar = gfx_kvex_xlu_planar_units;
        gfx_kvex_xlu_retained = 1;
        gfx_kvex_xlu_planar_units = 1;
    }
    void TearDown() override {
        for (const char *v : kSwitches) unsetenv(v);
        gfx_kvex_xlu_retained = saveRetained;
        gfx_kvex_xlu_planar_units = savePlanar;
        RoomCache::TearDown();
    }
    // An empty cache in retained mode, an open sorter and a clean log.
    void fresh(void) {
        gfx_roc_reset_for_test();
        mode(2);
        openSorter();
        log.draws.clear();
        log.indexed.clear();
    }
    static void openSorter(void) {
        gfx_dxlu_reset_for_test();
        dxlu_closed = false;
    }
    // The list of a room: its depth mode, the vertices, the triangles.
    std::vector<Gfx> xluRoom(const Corners &corners, const std::vector<std::array<int, 3>> &tris,
                             uint32_t modeL = kXlu) {
        for (size_t i = 0; i < corners.size() && i < 8; i++)
            verts[i] = GfxVtx{{corners[i][0], corners[i][1], corners[i][2]}, 0, {0, 0}, {0, 0, 255, 128}};
        std::vector<Gfx> l = {Gfx{kModeL, modeL}, vtx((int)corners.size())};
        for (const auto &t : tris) l.push_back(tri(t[0], t[1], t[2]));
        l.push_back(Gfx{kEnd, 0});
        return l;
    }
    // The indices of every indexed draw, in order.
    std::vector<int> drawnIndices(void) const {
        std::vector<int> out;
        for (const RetainedDraw &d : log.indexed) out.insert(out.end(), d.indices.begin(), d.indices.end());
        return out;
    }

    static constexpr const char *kSwitches[] = {"QV_NOXLUSORT", "QV_XLU_NOPIN", "QV_XLU_NOPLANE", "QV_XLU_DEPTHKEY"};
    RetainedLog log;
    GfxRenderingAPI api;
    int saveRetained = 1, savePlanar = 1;
};

// A 80 x 60 quad at depth z, and one tilted so its depth runs z0..z1 left to right.
Corners quadAt(int16_t z) { return {{-40, -30, z}, {40, -30, z}, {40, 30, z}, {-40, 30, z}}; }
Corners tiltedQuad(int16_t z0, int16_t z1) { return {{-40, -30, z0}, {40, -30, z1}, {40, 30, z1}, {-40, 30, z0}}; }
Corners plus(Corners a, const Corners &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RocXlu, CoplanarRunsBecomeOneUnitAndTheSorterGetsTheLiveDistances) {
    const std::vector<std::array<int, 3>> quad = {{0, 1, 2}, {0, 2, 3}}, quadAndTri = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
    struct Case {
        const char *what;
        Corners corners;
        std::vector<std::array<int, 3>> tris;
        uint32_t modeL;
        int planar;               // kvex_xlu_planar_units
        std::vector<int> grouped; // per triangle: in a planar unit
        std::vector<int> order;   // the indices drawn
    } cases[] = {
        {"a flat quad", quadAt(100), quad, kXlu, 1, {1, 1}, {0, 1, 2, 3, 4, 5}},
        {"a tilted quad", tiltedQuad(80, 120), quad, kXlu, 1, {1, 1}, {0, 1, 2, 3, 4, 5}},
        {"two depths stay apart, the farther first",
         {{-40, -30, 100}, {40, -30, 100}, {0, 30, 100}, {-40, -30, 150}, {40, -30, 150}, {0, 30, 150}},
         {{0, 1, 2}, {3, 4, 5}},
         kXlu,
         1,
         {0, 0},
         {3, 4, 5, 0, 1, 2}},
        {"a coplanar run, then a farther triangle", plus(quadAt(100), {{-40, -30, 150}, {40, -30, 150}, {0, 30, 150}}),
         quadAndTri, kXlu, 1, {1, 1, 0}, {6, 7, 8, 0, 1, 2, 3, 4, 5}},
        // Its second triangle leaves the first one's plane, away from the eye.
        {"a bent quad splits", {{-40, -30, 80}, {40, -30, 120}, {40, 30, 120}, {-40, 30, 200}}, quad, kXlu, 1, {0, 0},
         {3, 4, 5, 0, 1, 2}},
        {"grouping switched off", quadAt(100), quad, kXlu, 0, {0, 0}, {0, 1, 2, 3, 4, 5}},
        {"a decal quad is pinned", quadAt(100), quad, kDecal, 1, {1, 1}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        gfx_kvex_xlu_planar_units = c.planar;
        const std::vector<Gfx> l = xluRoom(c.corners, c.tris, c.modeL);
        const uint32_t n = (uint32_t)c.tris.size();

        // The capture draws the room live: its triangles reach the sorter
        // through the triangle stage.
        callRoom(l);
        ASSERT_EQ(roc_rooms[7].state, 2);
        ASSERT_GE(roc_rooms[7].gpu_buffer, 0);
        ASSERT_EQ(roc_rooms[7].draws.size(), 1u);
        ASSERT_EQ(dxlu_num_tris, n);
        const std::vector<DXluTri> live(dxlu_tris, dxlu_tris + n);
        gfx_dxlu_draw();

        // The replay hands over the same triangles from the retained draw.
        openSorter();
        roc_stat_xlu_planar_units = 0;
        callRoom(l);
        EXPECT_TRUE(log.draws.empty()) << "nothing drawn at once";
        ASSERT_EQ(dxlu_num_tris, n);
        ASSERT_EQ(dxlu_num_ret_units, 1u);
        EXPECT_EQ(dxlu_ret_units[0].desc, roc_rooms[7].draws[0].gpu_desc);
        EXPECT_EQ(std::vector<float>(dxlu_ret_units[0].mvp, dxlu_ret_units[0].mvp + 16),
                  std::vector<float>(&rsp.MP_matrix[0][0], &rsp.MP_matrix[0][0] + 16));
        float groupKey = 0;
        for (uint32_t i = 0; i < n; i++)
            if (c.grouped[i]) groupKey = std::max(groupKey, live[i].key);
        for (uint32_t i = 0; i < n; i++) {
            SCOPED_TRACE(testing::Message() << "triangle " << i);
            const DXluTri &t = dxlu_tris[i], &w = live[i];
            EXPECT_EQ(t.ret, 0);
            EXPECT_EQ(t.ret_first, 3 * i);
            EXPECT_TRUE(t.eye_ok);
            EXPECT_NEAR(t.key, w.key, 1e-3f);
            EXPECT_NEAR(t.mind, w.mind, 1e-3f);
            EXPECT_NEAR(t.maxd, w.maxd, 1e-3f);
            for (int k = 0; k < 4; k++) EXPECT_NEAR(t.bb[k], w.bb[k], 1e-5f) << "box " << k;
            for (int k = 0; k < 9; k++) EXPECT_NEAR(t.e[k], w.e[k], 1e-3f) << "eye " << k;
            EXPECT_EQ(t.grp != 0, c.grouped[i] != 0);
            if (c.grouped[i]) {
                EXPECT_EQ(t.grp, dxlu_tris[0].grp) << "one unit";
                EXPECT_EQ(t.gmode, DXLU_MODE_PLANAR);
                EXPECT_FLOAT_EQ(t.gkey, c.modeL == kDecal ? DXLU_PIN_KEY : groupKey);
            } else {
                EXPECT_FLOAT_EQ(t.gkey, w.gkey);
            }
        }
        const bool anyGroup = std::any_of(c.grouped.begin(), c.grouped.end(), [](int g) { return g != 0; });
        EXPECT_EQ(roc_stat_xlu_planar_units, anyGroup ? 1u : 0u);

        // The sorter draws them back as indices into the retained draw.
        gfx_dxlu_draw();
        EXPECT_EQ(drawnIndices(), c.order);
        for (const RetainedDraw &d : log.indexed) EXPECT_EQ(d.desc, roc_rooms[7].draws[0].gpu_desc);
        EXPECT_EQ(dxlu_num_tris, 0u);
    }
}

// A translucent retained draw the sorter cannot take is drawn at once, whole.
TEST_F(RocXlu, ADrawTheSorterCannotTakeIsDrawnAtOnce) {
    struct Case {
        const char *what;
        const char *noSort; // QV_NOXLUSORT
        bool closed;        // the sorter closed
        uint32_t firstVertex; // where the draw lies in its buffer (0: as built)
    } cases[] = {
        {"the sorter off", "1", false, 0},
        {"the sorter closed", nullptr, true, 0},
        // Indices are 16-bit: a draw lying past them cannot be drawn by index.
        {"past the 16-bit indices", nullptr, false, 65532},
        {"just inside the 16-bit indices", nullptr, false, 65530},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::vector<Gfx> l = xluRoom(quadAt(100), {{0, 1, 2}, {0, 2, 3}});
        callRoom(l);
        ASSERT_EQ(roc_rooms[7].state, 2);
        gfx_dxlu_draw();
        if (c.firstVertex) roc_rooms[7].draws[0].gpu_first = c.firstVertex;
        if (c.noSort) setenv("QV_NOXLUSORT", c.noSort, 1);
        openSorter();
        dxlu_closed = c.closed;
        callRoom(l);
        const bool sorted = !c.noSort && !c.closed && c.firstVertex + 6 <= 65536;
        EXPECT_EQ(dxlu_num_tris, sorted ? 2u : 0u);
        EXPECT_EQ(log.draws.size(), sorted ? 0u : 1u);
        gfx_dxlu_draw();
        if (sorted) {
            EXPECT_EQ(drawnIndices(), (std::vector<int>{65530, 65531, 65532, 65533, 65534, 65535}));
        } else {
            EXPECT_TRUE(log.indexed.empty());
        }
        unsetenv("QV_NOXLUSORT");
    }
}

// Replayed on the CPU, a room's translucent triangles reach the sorter as
// interpreted ones do: nothing is drawn before the sorter draws them, far to
// near.
TEST_F(RocXlu, CpuReplayedTranslucentTrianglesGoToTheSorter) {
    const std::vector<Gfx> l =
        xluRoom({{-40, -30, 100}, {40, -30, 100}, {0, 30, 100}, {-40, -30, 150}, {40, -30, 150}, {0, 30, 150}},
                {{0, 1, 2}, {3, 4, 5}});
    for (int cache : {0, 1}) {
        fresh();
        mode(cache);
        // Mode 1: the first call captures the room, the second replays it.
        for (int call = 0; call < 2; call++) {
            SCOPED_TRACE(testing::Message() << "mode " << cache << " call " << call);
            openSorter();
            dev.vertices.clear();
            const uint32_t replayed = roc_stat_replayed;
            callRoom(l);
            EXPECT_EQ(roc_stat_replayed, replayed + (cache == 1 && call == 1 ? 1u : 0u));
            EXPECT_TRUE(dev.vertices.empty()) << "nothing drawn before the sorter draws";
            EXPECT_EQ(dxlu_num_tris, 2u);
            gfx_dxlu_draw();
            ASSERT_EQ(dev.vertices.size(), 6u);
            EXPECT_FLOAT_EQ(dev.vertices[0][3], 150.0f) << "the farther first";
            EXPECT_FLOAT_EQ(dev.vertices[3][3], 100.0f);
        }
        EXPECT_EQ(roc_rooms[7].state, cache == 1 ? 2 : 0);
    }
}

} // namespace

} // namespace roomcache_xlu_test
