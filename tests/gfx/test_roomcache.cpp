// The room and part cache: the game's hooks, registration, the refusals and
// log budgets of a capture, invalidation, and the CPU replay against live
// interpretation on a recording device.
#include "gfx/roomcache_fixture.h"

#include <math.h>
#include <string.h>
#include <stdlib.h>

#include <string>

namespace roomcache_file_test {

namespace {

using namespace roomcache_test;

// The write decision is tested through the returned pointer: a refused marker leaves the write
// position where it was, a written one moves it by exactly one command, so a caller can always
// continue from the result.
TEST_F(RoomCache, MarkersAreWrittenOnlyWhereTheModeAndSwitchesAllowThem) {
    struct RoomCase {
        int mode, room;
        // Mode 0 refuses a valid room number, and numbers outside 0 to 1023 are refused in modes
        // that otherwise write. The accepted number sits in the low bits beneath a kind bit: room
        // 1023 becomes 0x103FF.
        bool written;
    } rooms[] = {{1, 1023, true}, {1, 1024, false}, {0, 5, false}, {2, -1, false}, {2, 0, true}};
    for (const RoomCase &c : rooms) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " room " << c.room);
        g_PortRoomCacheMode = c.mode;
        Gfx buf[2] = {};
        Gfx *end = portRoomCacheEmit(buf, c.room);
        ASSERT_EQ(end, buf + (c.written ? 1 : 0));
        if (c.written) {
            EXPECT_EQ(buf[0].w0, 0x4A000000u);
            EXPECT_EQ(buf[0].w1, (uint32_t)c.room | 0x10000u);
        }
    }
    struct PartCase {
        const char *gun, *model;
        int mode, segment;
        // Segment 5 is off unless the gun switch enables it, while segment 4 is on unless the
        // model switch disables it. The "01" row shows that the switch is not read as a number,
        // since 1 would have left segment 4 enabled.
        bool written;
    } parts[] = {
        {nullptr, nullptr, 2, 5, false}, {"1", nullptr, 2, 5, true},  {"10", nullptr, 2, 5, true},
        {nullptr, "0", 2, 4, false},     {nullptr, "01", 2, 4, false}, {nullptr, nullptr, 2, 4, true},
        {nullptr, nullptr, 1, 4, false}, {nullptr, nullptr, 2, 3, true}, {nullptr, nullptr, 2, 16, false},
    };
    for (const PartCase &c : parts) {
        SCOPED_TRACE(testing::Message() << "gun " << (c.gun ? c.gun : "-") << " model " << (c.model ? c.model : "-")
                                        << " mode " << c.mode << " segment " << c.segment);
        if (c.gun) setenv("QV_ROCGUN", c.gun, 1); else unsetenv("QV_ROCGUN");
        if (c.model) setenv("QV_ROCMODEL", c.model, 1); else unsetenv("QV_ROCMODEL");
        // The reset has to follow the environment changes, so that the hooks judge each row by its
        // own switches and not by those of the row before.
        roc_hooks_reset_for_test();
        g_PortRoomCacheMode = c.mode;
        Gfx buf[2] = {};
        Gfx *end = portPartCacheEmit(buf, c.segment);
        ASSERT_EQ(end, buf + (c.written ? 1 : 0));
        if (c.written) {
            EXPECT_EQ(buf[0].w1, (uint32_t)c.segment | 0x20000u);
        }
    }
}

TEST_F(RoomCache, SettingAnyModeClearsTheCacheAndOutOfRangeMeansOff) {
    mode(1);
    callRoom(roomList());
    // The room states checked in these tests are 0 for no entry, 1 for registered but not
    // recorded, 2 for recorded and 3 for refused.
    ASSERT_EQ(roc_rooms[7].state, 2);
    // With async mode on, the mode change is split in two: the game's variable changes at once,
    // while the renderer's copy and its tables wait in the queue. The checks before and after the
    // apply step tell the halves apart.
    gfx_set_async_mode(1);
    portRoomCacheSetMode(7);
    EXPECT_EQ(g_PortRoomCacheMode, 0);
    EXPECT_EQ(roc_rooms[7].state, 2) << "the renderer's tables change only when the queue is applied";
    EXPECT_EQ(gfx_room_cache, 1u);
    // The queue is applied by hand while async mode is still on, so the clearing seen below comes
    // from the queued change.
    gfx_async_apply_pending();
    gfx_set_async_mode(0);
    EXPECT_EQ(gfx_room_cache, 0u);
    EXPECT_EQ(roc_rooms[7].state, 0);
    EXPECT_EQ(roc_room_find(roc_rooms[7].dl), nullptr);
    EXPECT_EQ(roc_total_floats, 0u);
}

TEST_F(RoomCache, ForgettingAPrimaryRoomForgetsItsSecondaryListOnly) {
    mode(1);
    // The lists have the same content but separate addresses, and lookup goes by address, so each
    // room can be found or missed independently.
    static const Gfx a[1] = {{kEnd, 0}}, b[1] = {{kEnd, 0}};
    struct Case {
        int freed;
        // Room 515 is the secondary of room 3, 512 higher. Freeing 3 drops both, freeing 515
        // leaves 3 registered, and 1024 lies outside the room range and drops neither.
        bool keeps3, keeps515;
    } cases[] = {{515, true, false}, {3, false, false}, {1024, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.freed);
        portRoomCacheRegister(3, a);
        portRoomCacheRegister(515, b);
        portRoomCacheRoomFreed(c.freed);
        EXPECT_EQ(roc_room_find(a) != nullptr, c.keeps3);
        EXPECT_EQ(roc_room_find(b) != nullptr, c.keeps515);
        // Entries that survive a row must go, or the next row could find a list that its own
        // registration did not put there.
        portRoomCacheClear();
    }
}

TEST_F(RoomCache, PartsRegisterOnlyInPartModeOffTheFrontEnd) {
    static const Gfx list[1] = {{kEnd, 0}};
    struct Case {
        int mode, stage;
        bool registered;
    } cases[] = {{2, 5, true}, {2, 90, false}, {1, 5, false}, {0, 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stage " << c.stage);
        mode(c.mode);
        // Only the game's variable is overwritten here. The rows for modes 1 and 0 still expect a
        // refusal while it reads 2, so that refusal must come from the mode set through the
        // fixture.
        g_PortRoomCacheMode = 2; // the stage announcement needs a cache that is on
        portPartCacheStageLoaded(c.stage);
        portPartCacheRegister(list, (uintptr_t)verts);
        EXPECT_EQ(roc_part_find(list, (uintptr_t)verts) != nullptr, c.registered);
    }
    // Freeing the vertex buffer drops the part.
    mode(2);
    portPartCacheRegister(list, (uintptr_t)verts);
    ASSERT_NE(roc_part_find(list, (uintptr_t)verts), nullptr);
    portPartCacheVerticesFreed(verts);
    EXPECT_EQ(roc_part_find(list, (uintptr_t)verts), nullptr);
}

TEST_F(RoomCache, PartsWhoseFoldedKeysCollideStaySeparate) {
    mode(2);
    // The 64-byte alignment guarantees that adding 0x20 sets a single address bit without a carry,
    // which the constructed collision depends on.
    alignas(0x40) static const Gfx lists[0x40 / sizeof(Gfx)] = {};
    const Gfx *dl1 = lists, *dl2 = (const Gfx *)((uintptr_t)lists + 0x20);
    // Flipping bit 25 of the vertex address cancels the list's 0x20 difference in the folded key:
    // 0x30000000 pairs with the first list and 0x32000000 with the second. These are bare numbers
    // with no buffer behind them.
    uintptr_t vtx1 = 0x30000000u, vtx2 = vtx1 ^ (1u << 25);
    // This is the precondition of the whole test: if the key folding changes and the pairs no
    // longer collide, the checks below would pass without proving anything.
    ASSERT_EQ(roc_part_key(dl1, (const void *)vtx1), roc_part_key(dl2, (const void *)vtx2));
    portPartCacheRegister(dl1, vtx1);
    portPartCacheRegister(dl2, vtx2);
    // Both lookups run after both registrations, so a second part that overwrote the first would
    // show up as a shared entry or a wrong list pointer.
    RocRoom *p1 = roc_part_find(dl1, vtx1), *p2 = roc_part_find(dl2, vtx2);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p1->dl, dl1);
    EXPECT_EQ(p2->dl, dl2);
    EXPECT_EQ(p1->key, p2->key) << "the logged value is the folded one";
}

TEST_F(RoomCache, RefusedCapturesNameTheirReason) {
    static const uint8_t mtx[64] = {};
    std::vector<Gfx> sixteenLoads;
    // The matrix in force when the list starts counts as the first generation, so sixteen loads
    // make seventeen, one over the limit. A part may load matrices up to that limit, whereas a
    // single load already refuses a room.
    for (int i = 0; i < 16; i++) sixteenLoads.push_back(Gfx{kMtx, addr(mtx)});
    struct Case {
        const char *name;
        bool part, preload;
        std::vector<Gfx> head;
        const char *line;
    } cases[] = {
        {"matrix load", false, false, {Gfx{kMtx, addr(mtx)}}, "qv: roc: room 7 UNCACHEABLE (matrix load in a room list)"},
        {"texture generation", false, false, {Gfx{kSetGeo, 0x00040000u}},
         "qv: roc: room 7 UNCACHEABLE (matrix load / rect / deferred-XLU inside its list)"},
        {"foreign slot", true, true, {}, "UNCACHEABLE (vertex not loaded by the list)"},
        {"17 matrix generations", true, false, sixteenLoads, "UNCACHEABLE (more than 16 matrix loads)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gfx_roc_reset_for_test();
        mode(c.part ? 2 : 1);
        // The texture generation row changes the geometry mode from inside its list, and that
        // state would otherwise leak into the rows after it.
        rsp.geometry_mode = 0;
        std::vector<Gfx> inner;
        if (c.preload) {
            // The triangles read slots the list itself never loads.
            inner = {tri(0, 1, 2), Gfx{kEnd, 0}};
            // The vertices are loaded before the part begins, so the slots hold valid data, yet
            // the recording has no source for them.
            run({vtx(4)});
        } else {
            inner = roomList(c.head);
        }
        testing::internal::CaptureStderr();
        if (c.part)
            callPart(inner, verts);
        else
            callRoom(inner);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        const RocRoom *r = c.part ? roc_part_find(inner.data(), (uintptr_t)verts) : &roc_rooms[7];
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->state, 3);
        EXPECT_TRUE(r->floats.empty());
        // The triangle reads three foreign slots, but the counter rises by one.
        EXPECT_EQ(roc_stat_foreign_slots, c.preload ? 1u : 0u);
        EXPECT_EQ(roc_total_floats, 0u);
    }
}

// A list that loads vertices but draws no triangle is neither recorded nor refused. It falls back
// to the registered state, so a later call may try again; the second pass checks that this
// repeats.
TEST_F(RoomCache, AnEmptyCaptureRegistersAgain) {
    mode(1);
    std::vector<Gfx> empty = {vtx(4), Gfx{kEnd, 0}};
    for (int pass = 0; pass < 2; pass++) {
        callRoom(empty);
        EXPECT_EQ(roc_rooms[7].state, 1);
    }
    EXPECT_EQ(roc_stat_captured, 0u);
}

TEST_F(RoomCache, TheCacheFullLineIsPrintedOncePerRun) {
    mode(1);
    // Only ten floats are left, too few for either room. The printed 4194294 is this preset total,
    // ten below the budget of 4194304.
    roc_total_floats = ROC_FLOAT_BUDGET - 10;
    std::vector<Gfx> a = roomList(), b = roomList();
    testing::internal::CaptureStderr();
    callRoom(a, 7);
    callRoom(b, 8);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(err, "qv: roc: cache full (4194294 floats), room 7 and later stay on the interpreter\n"), 1) << err;
    EXPECT_EQ(countOf(err, "cache full"), 1);
    // Running out of space is not a refusal: the rooms stay at state 1, and the total is not
    // charged for the failed recordings.
    EXPECT_EQ(roc_rooms[7].state, 1);
    EXPECT_EQ(roc_rooms[8].state, 1);
    EXPECT_EQ(roc_total_floats, ROC_FLOAT_BUDGET - 10);
}

TEST_F(RoomCache, PartLinesStopWhenTheBudgetIsSpentRoomLinesGoOn) {
    for (bool logAll : {false, true}) {
        SCOPED_TRACE(logAll ? "QV_ROCLOGALL=1" : "default");
        if (logAll) setenv("QV_ROCLOGALL", "1", 1); else unsetenv("QV_ROCLOGALL");
        gfx_roc_reset_for_test();
        mode(2);
        std::vector<Gfx> part = roomList();
        testing::internal::CaptureStderr();
        // Each buffer makes another part; none can be walked without a
        // retained buffer, so each is refused with a line.
        static GfxVtx buffers[121];
        // One list is shared by all the calls; the differing vertex address alone makes each a new
        // part. The 121st is one more than the default limit of 120 part lines.
        for (int i = 0; i < 121; i++) callPart(part, &buffers[i]);
        static const uint8_t mtx[64] = {};
        // The matrix load gets the room refused after the part lines have run out, which shows
        // that room lines do not draw on the same budget.
        std::vector<Gfx> room = roomList({Gfx{kMtx, addr(mtx)}});
        callRoom(room);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "qv: roc: part "), logAll ? 121 : 120);
        EXPECT_EQ(countOf(err, "qv: roc: room 7 UNCACHEABLE"), 1);
    }
}

TEST_F(RoomCache, ALightCountChangeOpensANewDraw) {
    mode(1);
    struct Case {
        uint32_t lights; // the count set between the two triangles (0: unchanged)
        size_t draws;
    } cases[] = {{0, 1}, {3, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lights);
        portRoomCacheClear();
        // Both rows start from two lights, so setting three between the triangles is a real
        // change.
        rsp.current_num_lights = 2;
        std::vector<Gfx> l = {vtx(4), tri(0, 1, 2)};
        // The count is encoded as 32 per light above 0x80000000, so three lights are sent as
        // 0x80000060.
        if (c.lights) l.push_back(Gfx{kMoveWord | 2u, c.lights * 32u + 0x80000000u});
        l.push_back(tri(1, 3, 2));
        l.push_back(Gfx{kEnd, 0});
        callRoom(l);
        ASSERT_EQ(roc_rooms[7].state, 2);
        EXPECT_EQ(roc_rooms[7].draws.size(), c.draws);
        EXPECT_EQ(roc_rooms[7].tris, 2u);
    }
}

// The room is recorded once under the fixture's matrix, then drawn live and replayed under each
// new one. Equal vertices prove that the replay transforms with the current matrix and keeps no
// results from capture time.
TEST_F(RoomCache, CpuReplayMatchesLiveInterpretationAfterTheMatrixChanges) {
    mode(1);
    rsp.geometry_mode = 0x10000u; // fog
    rsp.fog_mul = 1200;
    rsp.fog_offset = -900;
    rdp.fog_color = RGBA{10, 20, 30, 200};
    rdp.other_mode_l = 0xC0000000u;
    std::vector<Gfx> l = roomList();
    callRoom(l);
    ASSERT_EQ(roc_rooms[7].state, 2);
    struct Case {
        const char *name;
        // Translation is in the last row, so the fourth column yields w: a constant 1 for the
        // moved case, 100 - z for perspective and 60 - z for turned. The replay is thus checked
        // with and without a varying w.
        float m[4][4];
    } cases[] = {
        {"moved", {{0.02f, 0, 0, 0}, {0, 0.02f, 0, 0}, {0, 0, 0.01f, 0}, {0.1f, -0.05f, 0, 1}}},
        {"perspective", {{0.02f, 0, 0, 0}, {0, 0.025f, 0, 0}, {0, 0, -1.01f, -1}, {0, 0, 90, 100}}},
        {"turned", {{0, 0.02f, 0, 0}, {-0.02f, 0, 0, 0}, {0, 0, -1.0f, -1}, {1, 2, 40, 60}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memcpy(rsp.MP_matrix, c.m, sizeof c.m);
        // The renderer's switch is flipped directly because setting the mode through the game's
        // hook clears the cache, and the recording must survive for the replay below.
        gfx_room_cache = 0; // live
        dev.vertices.clear();
        callRoom(l);
        std::vector<std::vector<float>> live = dev.vertices;
        gfx_room_cache = 1;
        dev.vertices.clear();
        uint32_t replayed = roc_stat_replayed;
        callRoom(l);
        // Without this count the test could compare two live runs and pass with the replay never
        // used.
        EXPECT_EQ(roc_stat_replayed, replayed + 1);
        ASSERT_EQ(dev.vertices.size(), live.size());
        ASSERT_FALSE(live.empty());
        for (size_t v = 0; v < live.size(); v++) {
            ASSERT_EQ(dev.vertices[v].size(), live[v].size());
            for (size_t f = 0; f < live[v].size(); f++)
                EXPECT_NEAR(dev.vertices[v][f], live[v][f], 1e-5f) << "vertex " << v << " float " << f;
        }
    }
}

TEST_F(RoomCache, TheCpuReplayFlushesBeforeATriangleThatWouldNotFit) {
    mode(1);
    std::vector<Gfx> l = roomList();
    callRoom(l);
    ASSERT_EQ(roc_rooms[7].state, 2);
    uint32_t nf = 3 * roc_rooms[7].draws[0].stride;
    // The batch is full but for less than one triangle.
    buf_vbo_len = GFX_VBO_FLOATS - nf + 1;
    buf_vbo_num_tris = 1;
    size_t draws = dev.drawLens.size();
    callRoom(l);
    ASSERT_GT(dev.drawLens.size(), draws);
    // The first new draw has exactly the prefilled length, so the flush came before any float of
    // the new triangle was added.
    EXPECT_EQ(dev.drawLens[draws], GFX_VBO_FLOATS - nf + 1);
}

// A room whose translucent triangle goes past the recording to the
// interpreter must not be replayed from its recording alone, or the
// triangle vanishes: without a retained buffer the room stays live.
TEST_F(RoomCache, ARoomWithATranslucentTriangleDrawsWhole) {
    constexpr uint32_t kModeL = 0xB9000000u | 32u; // the whole low word of the other modes
    constexpr uint32_t kOpaque = 0x10u | 0x20u, kXlu = 0x00100000u | 0x10u | 0x800u;
    const int saveRetained = gfx_kvex_xlu_retained;
    const float m[4][4] = {{0.02f, 0, 0, 0}, {0, 0.02f, 0, 0}, {0, 0, 0.01f, 0}, {0.1f, -0.05f, 0, 1}};
    // The list opens by setting the opaque mode again because the previous call ended in the
    // translucent one.
    std::vector<Gfx> l = {Gfx{kModeL, kOpaque}, vtx(4), tri(0, 1, 2), Gfx{kModeL, kXlu}, tri(1, 3, 2), Gfx{kEnd, 0}};
    struct Case {
        int retained; // kvex_xlu_retained
        int state;    // the room's state after its capture
    } cases[] = {{0, 3}, {1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kvex_xlu_retained " << c.retained);
        gfx_kvex_xlu_retained = c.retained;
        mode(1);
        memcpy(rsp.MP_matrix, m, sizeof m);
        rsp.geometry_mode = G_ZBUFFER;
        rdp.combine_mode = 0xFFFFFFull << 32 | 0xFFFE793Cu; // colour and alpha = shade
        // The first call makes the capture and the later ones run on its outcome, so a triangle
        // lost only on replay would show up from the second call on.
        for (int call = 0; call < 3; call++) {
            SCOPED_TRACE(call);
            gfx_dxlu_reset_for_test();
            dxlu_closed = false;
            dev.vertices.clear();
            callRoom(l);
            // The deferred translucent triangles are drawn here, so this must come before the
            // vertices are counted.
            gfx_dxlu_draw();
            EXPECT_EQ(dev.vertices.size(), 6u) << "both triangles";
        }
        EXPECT_EQ(roc_rooms[7].state, c.state);
    }
    // The flag is global and outlives the test. The loop uses only EXPECT checks, so this line is
    // reached even after a failure; an ASSERT would return early and skip it.
    gfx_kvex_xlu_retained = saveRetained;
}

} // namespace

} // namespace roomcache_file_test
