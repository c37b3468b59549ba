// The room and part cache's later life: walks of captured parts with the
// matrices of each generation, texture checks with rebinds and drops, the
// rectangle and per-frame-memory refusals, and the 300-frame report.
#include "gfx/roomcache_fixture.h"

#include "core/memp_fixture.h"
#include "game/core/dyn.h"
#include "game/player/player.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_sorter.h"
#include "port_net.h"

#include <math.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace roomcache_walk_test {

namespace {

using namespace roomcache_test;

// Tests drive the room and part cache through small display lists and compare its counters, log
// lines and entry states with expected values. The usual path is a first call that captures a list
// (state 2), a change to a matrix, texture or command, then another call that should walk, replay
// or drop the entry. Retained draws end up in the fixture's log and live ones in dev.vertices, so
// which of the two fills up shows the path taken. Counters are global and run on between calls, so
// tests reset them or compare against values read beforehand.
constexpr uint32_t kClearGeo = 0xB6000000u, kNoop = 0x00000000u;
constexpr uint32_t kMtxLoad = kMtx | 2u << 16; // modelview, load, no push

// A matrix in the console's fixed-point layout.
struct FixedMtx {
    // The first eight words hold the integer halves and the last eight the fractions, two elements
    // to a word with the even one in the high half.
    uint32_t w[16];
    explicit FixedMtx(const float m[4][4]) {
        memset(w, 0, sizeof w);
        for (int k = 0; k < 16; k++) {
            // Going through int32_t keeps the two's complement bits of negative values. For
            // example, 1.5 becomes 0x00018000, stored as integer 1 and fraction 0x8000, and -1
            // becomes 0xFFFF0000, stored as 0xFFFF and 0. Elements must fit the signed 16.16
            // range.
            uint32_t f = (uint32_t)(int32_t)lrintf(m[k >> 2][k & 3] * 65536.0f);
            int shift = (k & 1) ? 0 : 16;
            w[k >> 1] |= (f >> 16) << shift;
            w[8 + (k >> 1)] |= (f & 0xFFFFu) << shift;
        }
    }
};

class RocWalk : public RoomCache {
  protected:
    void SetUp() override {
        RoomCache::SetUp();
        // Both switches are cleared first so that values from the caller's shell cannot add log
        // lines to the captured stderr.
        unsetenv("QV_ROCPARTDBG");
        unsetenv("QV_ROCSTATS");
        roc_stats_reset_for_test();
        log.install(&api);
        // With the projection at identity, a combined matrix equals the modelview, so tests can
        // compare the logged matrices directly with the ones they loaded.
        identity(rsp.P_matrix);
        identity(rsp.modelview_matrix_stack[0]);
        rsp.modelview_matrix_stack_size = 1;
    }
    void TearDown() override {
        // Clearing here also covers tests that set a switch and then leave early through an
        // ASSERT.
        unsetenv("QV_ROCPARTDBG");
        unsetenv("QV_ROCSTATS");
        roc_stats_reset_for_test();
        RoomCache::TearDown();
    }
    // Copies the 16 floats in row order so that matrices compare with a plain vector ==.
    static std::vector<float> flat(const float m[4][4]) { return std::vector<float>(&m[0][0], &m[0][0] + 16); }
    // Loads the modelview matrix the next call is drawn under.
    void modelview(const FixedMtx &m) { run({Gfx{kMtxLoad, addr(m.w)}}); }
    // A texture entry in the cache, set as the recorded texture of the
    // entry's first draw.
    TextureCacheValue *textureDraw(RocRoom &r) {
        // The bind creates the cache entry, and its key, serial and id are then copied into the
        // draw, as if the capture had recorded them. The entry must already have a draw, so call
        // this only after a capture.
        texKey = TextureCacheKey{};
        texKey.texture_addr = (const void *)(uintptr_t)0x20004000u;
        texKey.line_size_bytes = 8;
        texKey.size_bytes = 64;
        gfx_texcache_bind(0, &texKey);
        TextureCacheValue *e = const_cast<TextureCacheValue *>(gfx_texcache_find(&texKey));
        RocDraw &d = r.draws[0];
        d.tex_key[0] = texKey;
        d.tex_key_valid[0] = true;
        d.tex_serial[0] = e->serial;
        d.state.tex_used[0] = true;
        d.state.tex_id[0] = e->texture_id;
        // No texture generation in these tests reaches this value, so the next walk sees a
        // difference and checks the textures.
        r.tex_gen = 0xFFFFFFFFu;
        return e;
    }

    RetainedLog log;
    GfxRenderingAPI api;
    // Kept after textureDraw so that tests can delete, bind again and look up the same entry.
    TextureCacheKey texKey;
};

// A part that loads a matrix of its own halfway: its first triangle uses the
// caller's matrix (generation 0), the other two the part's (generation 1);
// the last sits under back-face culling and so in a draw of its own.
struct TwoGenerationPart {
    // Scale and translation differ from both caller matrices in the tests, so a mix-up of
    // generations shows. partMtx is built from this member and must stay declared after it.
    float partM[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}};
    FixedMtx partMtx{partM};
    std::vector<Gfx> list;
    TwoGenerationPart(Gfx vtx0, Gfx vtx4) {
        // Triangle commands hold vertex slots times ten, so 40, 50, 60 means slots 4, 5 and 6. The
        // list stores the address of partMtx.w, so a copied object would still point into the one
        // it was copied from.
        list = {vtx0,
                Gfx{kTri1, 0 << 16 | 10 << 8 | 20},
                Gfx{kMtxLoad, (uint32_t)(uintptr_t)partMtx.w},
                vtx4,
                Gfx{kTri1, 40 << 16 | 50 << 8 | 60},
                Gfx{kSetGeo, 0x1000u},
                Gfx{kTri1, 50 << 16 | 70 << 8 | 60},
                Gfx{kClearGeo, 0x1000u},
                Gfx{kEnd, 0}};
    }
};

TEST_F(RocWalk, AWalkDrawsEachGenerationUnderItsOwnMatrixUploadedOncePerWalk) {
    mode(2);
    rsp.geometry_mode = G_LIGHTING;
    // Light 0 is red and shines along x; light 1 is the ambient one, and its 51, 102, 153 over 255
    // give the 0.2, 0.4, 0.6 checked below.
    rsp.current_lights[0] = Light_t{{255, 0, 0}, 0, {255, 0, 0}, 0, {127, 0, 0}, 0};
    rsp.current_lights[1] = Light_t{{51, 102, 153}, 0, {51, 102, 153}, 0, {0, 0, 0}, 0};
    TwoGenerationPart part(vtx(4), vtx(4, 4));
    // This first call captures the part; the calls in the loop walk it.
    callPart(part.list, verts);
    RocRoom *r = roc_part_find(part.list.data(), (uintptr_t)verts);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->state, 2);
    ASSERT_EQ(r->draws.size(), 2u);
    // Bit n stands for generation n. The first draw holds one triangle of each generation, 1 | 2 =
    // 3, and the culled one only generation 1, hence 2.
    EXPECT_EQ(r->draws[0].gen_mask, 3u);
    EXPECT_EQ(r->draws[1].gen_mask, 2u);

    // The caller's matrix turns a quarter about z: the light of the first
    // draw (generation 0) turns with it, though the part's own matrix is on
    // top when the draw is issued.
    struct Case {
        const char *what;
        float m[4][4];
        // The light's direction taken into the model's space: each component is a matrix row
        // dotted with (1, 0, 0). The quarter turn's rows give 0, -1, 0, while a translation
        // changes nothing.
        float lightDir[3];
    } cases[] = {
        {"moved", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}, {1, 0, 0}},
        {"turned", {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, {0, -1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FixedMtx caller(c.m);
        modelview(caller);
        log.draws.clear();
        log.matrices.clear();
        dev.vertices.clear();
        // The counters are not reset between the cases, so each walk is measured by its growth.
        uint32_t walks = roc_stat_parts_replayed, issued = roc_stat_part_draws;
        callPart(part.list, verts);
        EXPECT_TRUE(dev.vertices.empty()) << "a walk draws nothing through the batch";
        EXPECT_EQ(roc_stat_parts_replayed, walks + 1);
        EXPECT_EQ(roc_stat_part_draws, issued + 2);
        EXPECT_EQ(roc_stat_part_misses, 0u);
        // A walk must not stay open after its part ends, or later commands would be taken as part
        // of it.
        EXPECT_EQ(roc_walk, nullptr);
        ASSERT_EQ(log.draws.size(), 2u);
        // Whole numbers survive the fixed-point round trip exactly, so the matrices can be
        // compared without a tolerance.
        for (const RetainedDraw &d : log.draws) EXPECT_EQ(d.mvp, flat(c.m)) << "generation 0's matrix";
        // Generation 0 arrives with each draw as its mvp, so only generation 1 is uploaded, once
        // even though both draws use it.
        ASSERT_EQ(log.matrices.size(), 1u) << "generation 1 once per walk";
        EXPECT_EQ(log.matrices[0].first, 1);
        EXPECT_EQ(log.matrices[0].second, flat(part.partM));
        ASSERT_EQ(log.draws[0].lights.size(), 20u);
        // The values checked here are the ambient colour from 0, the first light's direction from
        // 4 and its colour from 8; index 12 is where a second light would begin.
        const std::vector<float> &l = log.draws[0].lights;
        EXPECT_NEAR(l[0], 0.2f, 1e-6f);
        EXPECT_NEAR(l[1], 0.4f, 1e-6f);
        EXPECT_NEAR(l[2], 0.6f, 1e-6f);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(l[4 + k], c.lightDir[k], 1e-6f) << k;
        EXPECT_NEAR(l[8], 1.0f, 1e-6f);
        EXPECT_EQ(l[12], 0.0f) << "one directional light only";
    }
}

TEST_F(RocWalk, AWalkThatMissesADrawCountsItAndLogsOncePerSecond) {
    setenv("QV_ROCPARTDBG", "1", 1);
    mode(2);
    TwoGenerationPart part(vtx(4), vtx(4, 4));
    callPart(part.list, verts);
    RocRoom *r = roc_part_find(part.list.data(), (uintptr_t)verts);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->state, 2);
    // The list takes another path: the last draw's command is gone.
    part.list[6] = Gfx{kNoop, 0};
    // The command was replaced in place, so the list's address, which is half of the lookup key,
    // stays the same and the calls still find the old entry.
    testing::internal::CaptureStderr();
    for (int k = 0; k < 2; k++) callPart(part.list, verts);
    std::string err = testing::internal::GetCapturedStderr();
    // Both walks count as replayed and as missed, but they run back to back, so only the first one
    // logs its line.
    EXPECT_EQ(roc_stat_part_misses, 2u);
    EXPECT_EQ(roc_stat_parts_replayed, 2u);
    EXPECT_EQ(r->state, 2) << "a miss keeps the entry";
    EXPECT_EQ(countOf(err, "qv: roc: part MISS dl="), 1) << err;
    EXPECT_NE(err.find(" issued 1 of 2 draws (next waits for cmd "), std::string::npos) << err;
    EXPECT_NE(err.find(", 1 tris, xlu 0)\n"), std::string::npos) << err;
}

TEST_F(RocWalk, WalkTextureChecksRebindOrDrop) {
    struct Case {
        const char *what;
        bool gone, remade, deleteRequest, otherId;
        bool walked;
        // Expected counter values; id counts drops caused by a device id that differs from the
        // recorded one.
        uint32_t rebinds, missing, deleted, id;
    } cases[] = {
        {"unchanged", false, false, false, false, true, 0, 0, 0, 0},
        {"re-made without a delete request", true, true, false, false, true, 1, 0, 0, 0},
        {"re-made after a delete request", true, true, true, false, false, 0, 0, 1, 0},
        {"gone", true, false, true, false, false, 0, 1, 0, 0},
        {"same entry, another device id", false, false, false, true, false, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting for each case lets the counters below be compared with absolute values.
        gfx_roc_reset_for_test();
        gfx_dl_reset_for_test();
        mode(2);
        std::vector<Gfx> l = roomList();
        callPart(l, verts);
        RocRoom *r = roc_part_find(l.data(), (uintptr_t)verts);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->state, 2);
        TextureCacheValue *e = textureDraw(*r);
        callPart(l, verts); // the first walk checks and pins
        ASSERT_EQ(r->state, 2);
        EXPECT_EQ(e->pins, 1u);

        if (c.gone) {
            // The delete request is told apart by this counter. Putting the old value back makes
            // the removal look like an eviction, after which a re-made texture is rebound instead
            // of dropping the part.
            uint32_t deletes = qv_texcache_delete_gen;
            gfx_texture_cache_delete_now(texKey.texture_addr);
            // Without a request the entry left as the least recently used.
            if (!c.deleteRequest) qv_texcache_delete_gen = deletes;
            if (c.remade) gfx_texcache_bind(0, &texKey);
        }
        if (c.otherId) r->draws[0].state.tex_id[0] = e->texture_id + 7;
        // Cases that leave the cache itself alone need this step, since the walk checks textures
        // again only when the generation has moved.
        qv_texcache_gen++;
        log.draws.clear();
        dev.vertices.clear();
        testing::internal::CaptureStderr();
        callPart(l, verts);
        std::string err = testing::internal::GetCapturedStderr();
        // A walk gives one retained draw and no batch vertices; a drop gives the reverse and puts
        // the entry back to state 1, from which it can be captured again.
        EXPECT_EQ(log.draws.size(), c.walked ? 1u : 0u);
        EXPECT_EQ(dev.vertices.empty(), c.walked) << "a dropped part is drawn live";
        EXPECT_EQ(r->state, c.walked ? 2 : 1);
        EXPECT_EQ(roc_stat_fallback, c.walked ? 0u : 1u);
        EXPECT_EQ(roc_stat_rebinds, c.rebinds);
        EXPECT_EQ(roc_stat_fb_missing, c.missing);
        EXPECT_EQ(roc_stat_fb_deleted, c.deleted);
        EXPECT_EQ(roc_stat_fb_id, c.id);
        EXPECT_EQ(err.find("texture evicted"), std::string::npos) << "walks drop without a line";
        // Looked up afresh because the entry e pointed to may have been deleted or replaced. In
        // the "gone" case there is none, and neither branch below applies.
        const TextureCacheValue *now = gfx_texcache_find(&texKey);
        if (c.walked) {
            ASSERT_NE(now, nullptr);
            // After a rebind the draw must carry the new entry's serial and id, or the next check
            // would find a mismatch again.
            EXPECT_EQ(r->draws[0].tex_serial[0], now->serial);
            EXPECT_EQ(r->draws[0].state.tex_id[0], now->texture_id);
            EXPECT_EQ(now->pins, 1u) << "checked twice, pinned once";
        } else if (now) {
            EXPECT_EQ(now->pins, 0u) << "a dropped entry lets its textures go";
        }
    }
}

// In mode 1 the room is replayed through the batch, so vertices appear whether it is replayed or
// dropped; the counters, the log line and the state tell the two apart.
TEST_F(RocWalk, CpuReplayDropsARoomWhoseTextureLeftOrChangedId) {
    struct Case {
        const char *what;
        bool remake;
        bool replayed;
    } cases[] = {{"still cached", false, true}, {"evicted", false, false}, {"re-made under a new id", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_roc_reset_for_test();
        gfx_dl_reset_for_test();
        mode(1);
        std::vector<Gfx> l = roomList();
        callRoom(l);
        RocRoom &r = roc_rooms[7];
        ASSERT_EQ(r.state, 2);
        TextureCacheValue *e = textureDraw(r);
        // Copied out now because e may not be read once its entry is deleted.
        uint32_t id = e->texture_id;
        if (!c.replayed) {
            gfx_texture_cache_delete_now(texKey.texture_addr);
            if (c.remake) {
                gfx_texcache_bind(0, &texKey);
                ASSERT_NE(gfx_texcache_find(&texKey), nullptr);
                // Without a different id the case would not test what its name says, so this is
                // asserted before going on.
                ASSERT_NE(gfx_texcache_find(&texKey)->texture_id, id);
            }
        }
        dev.vertices.clear();
        testing::internal::CaptureStderr();
        callRoom(l);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(roc_stat_replayed, c.replayed ? 1u : 0u);
        EXPECT_FALSE(dev.vertices.empty()) << "drawn either way";
        EXPECT_EQ(countOf(err, "qv: roc: room 7 texture evicted - recapturing\n"), c.replayed ? 0 : 1) << err;
        EXPECT_EQ(r.state, c.replayed ? 2 : 1);
        if (c.replayed) continue;
        // Met again, the list is captured again.
        callRoom(l);
        EXPECT_EQ(r.state, 2);
        // The first capture and the one after the drop make two.
        EXPECT_EQ(roc_stat_captured, 2u);
    }
}

TEST_F(RocWalk, ARectangleInARoomListRefusesTheCapture) {
    mode(1);
    // A textured rectangle takes three commands, the last two carrying its texture coordinates and
    // steps. Its corners are in quarter pixels, so 400 is pixel 100 and 100 is pixel 25.
    std::vector<Gfx> l = roomList({Gfx{0xE4000000u | 400u << 12 | 400u, 100u << 12 | 100u},
                                   Gfx{0xB4000000u, 0}, Gfx{0xB3000000u, 0x04000400u}});
    testing::internal::CaptureStderr();
    callRoom(l);
    // The second call meets the room already in state 3, so the refusal is not logged again.
    callRoom(l);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(err, "qv: roc: room 7 UNCACHEABLE (rect in the list)\n"), 1) << err;
    EXPECT_EQ(roc_rooms[7].state, 3);
    EXPECT_EQ(roc_stat_tri_origin[2], 2u) << "drawn live under the room3 label";
}

// Vertex buffers in per-frame memory change every frame: a part over them is
// never registered, and inside a walk its triangles count as per-frame ones.
class RocFrameMemory : public RocWalk {
  protected:
    // The order matters: the arena is split into banks and the player data set up before
    // dynInitMemory prepares the per-frame memory that the test allocates from.
    void SetUp() override {
        RocWalk::SetUp();
        portNetSetMatchActive(0);
        TestBanks::splitArena("-ml0 -me0 -mgfx80 -mvtx20 -mt646 -ma001");
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        dynInitMemory();
    }
    // As a member it is destroyed only after TearDown has run.
    TestBanks banks;
};

TEST_F(RocFrameMemory, PartsOverPerFrameVerticesAreNeverCached) {
    mode(2);
    GfxVtx *frameVerts = (GfxVtx *)dynAllocateVertices(8);
    // The test proves nothing unless the vertices really lie in per-frame memory, so that is
    // checked first.
    ASSERT_TRUE(portIsDynVertexPointer(frameVerts));
    memcpy(frameVerts, verts, sizeof verts);
    std::vector<Gfx> l = {Gfx{kVtx | 4u << 4, addr(frameVerts)}, tri(0, 1, 2), Gfx{kEnd, 0}};
    callPart(l, frameVerts);
    // The part is looked up by list and vertex address together, the same pair a capture would
    // have registered.
    EXPECT_EQ(roc_part_find(l.data(), (uintptr_t)frameVerts), nullptr);
    EXPECT_EQ(roc_stat_tri_origin[7], 1u) << "counted under the per-frame label";
    EXPECT_EQ(roc_stat_captured, 0u);
}

// The report every 300 frames.
TEST_F(RocWalk, TheReportPrintsEvery300FramesAndZeroesWhatItShows) {
    setenv("QV_ROCSTATS", "1", 1);
    mode(1);
    std::vector<Gfx> l = roomList();
    testing::internal::CaptureStderr();
    for (uint32_t f = 1; f < 300; f++) {
        // Frame 150 is the busiest: three more draws than the others.
        roc_stat_draw_origin[0] += f == 150 ? 4 : 1;
        // Frame 150 adds 4 + 1 = 5 draws and each other frame 1, so the period's totals are 298 +
        // 4 = 302 and 1.
        roc_stat_draw_origin[1] += f == 150 ? 1 : 0;
        roc_dbg_ops[0x04] += 2;
        roc_dbg_ops[0xBF] += 2;
        roc_dbg_ops[0x01] += 1;
        // Called for each frame, since the counters add up over the whole period and the busiest
        // frame shows only in their growth from one call to the next.
        roc_frame_stats(f);
    }
    std::string quiet = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quiet, "") << "frames 1 to 299 print nothing";

    // Adds one draw and two triangles under the capture label. It also makes this a period with
    // cache activity, so the cache's lines are printed.
    callRoom(l); // a capture in the period
    testing::internal::CaptureStderr();
    roc_frame_stats(300);
    std::string err = testing::internal::GetCapturedStderr();
    const char *lines[] = {
        "qv: roc: parts replayed 0 draws 0 misses 0 foreign-slot refusals 0 rebinds 0 fallbacks: missing 0 deleted 0 "
        "id 0 (per 300 frames)\n",
        "qv: roc: part entry-state misses 0 | interp tris: other 0 rect 0 room3 0 part3 0 sigmiss 0 capture 2 "
        "walkpass 0 dynlist 0 (per 300 frames)\n",
        "qv: roc: interp draws: other 302 rect 1 room3 0 part3 0 sigmiss 0 capture 1 walkpass 0 dynlist 0 (per 300 "
        "frames)\n",
        "qv: roc: xlu deferred 0 retained 0 draws 0 merged 0 planar 0 | xlu sorter passes 0 units 0 tests 0 visits 0 "
        "cut 0 moves 0 (per 300 frames)\n",
        "qv: roc: worst frame 150: interp draws 5 (rect 1 dyn 0 other 4 capture 0 refused 0) interp tris 0 | xlu "
        "float tris 0 retained 0 units 0 draws 0 | parts 0 rooms 0\n",
        "qv: roc: rooms replayed 0 captured 1 fallback 0 tris 0 culled 0 (per 300 frames) cache 0 KB\n",
        "qv: dl: ",
        "qv: roc: per frame: gfx_run ",
    };
    // Each search starts at the previous hit, which checks the order as well. A missing line
    // leaves the position alone, so the lines after it are still checked.
    size_t at = 0;
    for (const char *line : lines) {
        size_t found = err.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << err;
        if (found != std::string::npos) at = found;
    }
    // 2 x 299 of 04 and BF, 299 of 01, and the seven commands of the call.
    EXPECT_NE(err.find("qv: dl: 1502 cmds (per 300 frames) top: bf=600 04=599 01=299 b8=2 06=1 4a=1\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(roc_stat_captured, 0u);
    EXPECT_EQ(roc_stat_draw_origin[0], 0u);
    EXPECT_EQ(roc_dbg_ops[0x04], 0u);

    // A period without captures, replays or drops keeps the cache's counters.
    roc_stat_draw_origin[0] = 9;
    testing::internal::CaptureStderr();
    // Only frame 600 is a multiple of 300, so the report comes once, at the end.
    for (uint32_t f = 301; f <= 600; f++) roc_frame_stats(f);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("qv: roc: rooms replayed"), std::string::npos) << err;
    EXPECT_EQ(countOf(err, "qv: dl: 0 cmds (per 300 frames) top:\n"), 1) << err;
    EXPECT_EQ(countOf(err, "qv: roc: per frame: "), 1);
    // The draw counters are zeroed together with the cache's lines, so 9 carries over, while the
    // command line is printed even with nothing to count.
    EXPECT_EQ(roc_stat_draw_origin[0], 9u);
}

TEST_F(RocWalk, TheReportStaysQuietWithoutTheSwitchButStillZeroes) {
    // The unset case must come first, because the loop never removes the variable once it is set.
    for (const char *value : {(const char *)nullptr, "0"}) {
        SCOPED_TRACE(value ? value : "unset");
        if (value) setenv("QV_ROCSTATS", value, 1);
        roc_stats_reset_for_test();
        // A nonzero replay count makes this a period with activity, the kind in which the counters
        // are zeroed.
        roc_stat_replayed = 4;
        testing::internal::CaptureStderr();
        roc_frame_stats(300);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(roc_stat_replayed, 0u);
    }
}

} // namespace

} // namespace roomcache_walk_test
