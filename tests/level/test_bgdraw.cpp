// Drawing a view's rooms: the command words bgLevelRender writes for a view
// of stage 57 (lights and segments, the opaque pass by key, the wall decals,
// the translucent pass far to near, scissors and groups), the room matrix
// slots over three ticks and between two players, and a raised watch.
#include "level/bg_fixture.h"

#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/player/player.h"
#include "gfx/gfx_pc.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// A word the test cannot name (an address private to the drawing code).
#define ANY_WORD 0xA5A5A5A5u

#define W_FLUSH 0x46000000u
#define W_GROUP 0x49000000u
#define W_NUM_LIGHTS 0xBC000002u
#define W_LIGHT0 0x03860010u
#define W_LIGHT1 0x03880010u
#define W_LOOKAT_X 0x03840010u
#define W_LOOKAT_Y 0x03820010u
#define W_SEGMENT_15 0xBC003C06u
#define W_SEGMENT_14 0xBC003806u
#define W_CALL 0x06000000u
#define W_PROJECTION 0x01030040u
#define W_MODELVIEW 0x01020040u
#define W_ROOM_TAG 0x4A000000u

struct Word {
    u32 w0, w1;
    bool operator==(const Word &o) const {
        return w0 == o.w0 && (w1 == o.w1 || w1 == ANY_WORD || o.w1 == ANY_WORD);
    }
};

std::ostream &operator<<(std::ostream &os, const Word &w) {
    char t[32];
    snprintf(t, sizeof t, "%08x %08x", w.w0, w.w1);
    return os << t;
}

using Stream = std::vector<Word>;

u32 addr(const void *p) {
    return (u32)(uintptr_t)p;
}

// One player's view matrices, as the frame set-up leaves them.
struct ViewMatrices {
    Mtx projection, combined, camera;
    LookAt lookat[2];
};

class BgDrawTest : public BgTest {
  protected:
    void SetUp() override {
        BgTest::SetUp();
        savedCacheMode = g_PortRoomCacheMode;
        g_PortRoomCacheMode = 1; // room lists carry their cache tags
        savedProjection = g_viProjectionMatrix;
        g_viProjectionMatrix = &viewProjection;
    }
    void TearDown() override {
        g_viProjectionMatrix = savedProjection;
        g_PortRoomCacheMode = savedCacheMode;
        lvlSetDrawWorldFlag(1);
        BgTest::TearDown();
    }
    // Stage 57 with the given players, each with its view's matrices and
    // standing in room 1.
    void loadView(s32 players) {
        loadBgx(TC_BGX_LEVEL, players);
        for (s32 i = 0; i < players; i++) {
            player *p = playerGetRecord(i);
            ASSERT_NE(p, nullptr);
            p->projmatrix = &views[i].projection;
            p->projworldtocam = &views[i].combined;
            p->mtxworldtocam = &views[i].camera;
            p->reflectlookat = views[i].lookat;
            p->watch_animation_state = 0;
            p->prop = nullptr;
            p->curRoomIndex = 1;
        }
        set_cur_player(0);
    }
    struct Entry {
        s32 room, key;
        bbox2d box;
    };
    static void setList(const std::vector<Entry> &entries) {
        g_BgNumberOfRoomsDrawn = 0;
        for (const Entry &e : entries)
            g_BgDrawnRooms[g_BgNumberOfRoomsDrawn++] = {e.room, e.key, e.box, 0};
    }
    static Stream render(void) {
        static Gfx buf[1024];
        g_RoomLoadBudget = BG_ROOM_LOAD_BUDGET;
        Gfx *end = bgLevelRender(buf);
        Stream out;
        for (Gfx *g = buf; g < end; g++)
            out.push_back({g->w0, g->w1});
        return out;
    }

    // The expected stream, from the command table and the passes' order.
    static Word scissor(s32 l, s32 t, s32 r, s32 b) {
        const player *p = g_CurrentPlayer;
        s32 ulx = std::max<s32>(l, p->viewleft), uly = std::max<s32>(t, p->viewtop);
        s32 lrx = std::min<s32>(r, p->viewleft + p->viewx), lry = std::min<s32>(b, p->viewtop + p->viewy);
        return {0xED000000u | ((u32)(ulx * 4) & 0xFFF) << 12 | ((u32)(uly * 4) & 0xFFF),
                ((u32)(lrx * 4) & 0xFFF) << 12 | ((u32)(lry * 4) & 0xFFF)};
    }
    static Word wholeView(void) {
        const player *p = g_CurrentPlayer;
        return scissor(p->viewleft, p->viewtop, p->viewleft + p->viewx, p->viewtop + p->viewy);
    }
    static Word boxScissor(const bbox2d &b) {
        return scissor((s32)b.x0, (s32)b.y0, (s32)ceilf(b.x1), (s32)ceilf(b.y1));
    }
    static Stream head(void) {
        const player *p = g_CurrentPlayer;
        return {{W_FLUSH, 0},
                {W_NUM_LIGHTS, 0x80000040u},
                {W_LIGHT0, ANY_WORD},
                {W_LIGHT1, ANY_WORD},
                {W_LOOKAT_X, addr(p->reflectlookat)},
                {W_LOOKAT_Y, addr(p->reflectlookat) + 16},
                {W_SEGMENT_15, addr(g_BgFileData)}};
    }
    static Stream tail(void) {
        return {{W_PROJECTION, addr(g_viProjectionMatrix)},
                {W_MODELVIEW, addr(g_CurrentPlayer->mtxworldtocam)}};
    }
    // One room list under the room's matrix slot for the current player.
    static void roomList(Stream &s, s32 room, bool secondary) {
        const s_room_info *ri = &g_BgRoomInfo[room];
        const Gfx *list = secondary ? ri->ptr_secondary_expanded_mapping_info : ri->ptr_expanded_mapping_info;
        if (!list) return;
        const s32 slot = bgRoomMtxSlot(get_cur_playernum(), room);
        s.push_back({W_MODELVIEW, addr(bgRoomMtxAt(slot))});
        s.push_back({W_SEGMENT_14, addr(ri->vertices)});
        s.push_back({W_ROOM_TAG, (u32)(room + (secondary ? 512 : 0)) | 0x10000u});
        s.push_back({W_CALL, addr(list)});
    }
    // The rooms part of a view: the entries in opaque and translucent order.
    static Stream rooms(const std::vector<s32> &opaque, const std::vector<s32> &translucent, bool world) {
        const player *p = g_CurrentPlayer;
        const Word projection = {W_PROJECTION, addr(p->projmatrix)};
        const Word combined = {W_PROJECTION, addr(p->projworldtocam)};
        Stream s;
        // Each prop pass (drawn with the world) ends with the whole view's
        // scissor.
        const Stream props = world ? Stream{wholeView()} : Stream{};
        for (s32 i : opaque) {
            const s_bound_info &e = g_BgDrawnRooms[i];
            s.push_back(projection);
            s.insert(s.end(), props.begin(), props.end());
            s.insert(s.end(), {combined, boxScissor(e.bbox)});
            if (world) roomList(s, e.roomid, false);
            s.push_back(projection);
            s.insert(s.end(), props.begin(), props.end());
        }
        s.insert(s.end(), {wholeView(), combined});
        if (world) s.insert(s.end(), {{W_GROUP, 4}, {W_GROUP, 0}});
        for (s32 i : translucent) {
            const s_bound_info &e = g_BgDrawnRooms[i];
            s.insert(s.end(), {combined, boxScissor(e.bbox), {W_GROUP, 5}});
            if (world) {
                s.push_back({W_GROUP, 3});
                roomList(s, e.roomid, true);
                s.push_back({W_GROUP, 0});
            }
            s.push_back(projection);
            s.insert(s.end(), props.begin(), props.end());
            s.push_back({W_GROUP, 6});
        }
        s.insert(s.end(), {wholeView(), wholeView()});
        return s;
    }
    static Stream view(const std::vector<s32> &opaque, const std::vector<s32> &translucent,
                       bool world = true) {
        Stream s = head(), r = rooms(opaque, translucent, world), t = tail();
        s.insert(s.end(), r.begin(), r.end());
        s.insert(s.end(), t.begin(), t.end());
        return s;
    }

    ViewMatrices views[MAX_PLAYER_COUNT] = {};
    Mtx viewProjection = {};
    Mtx *savedProjection = nullptr;
    int savedCacheMode = 0;
};

const bbox2d kBoxA = {10.5f, 20.25f, 100.5f, 120.75f};
const bbox2d kBoxB = {40.0f, 30.0f, 80.2f, 90.0f};

TEST_F(BgDrawTest, TwoRoomViewWordStreams) {
    struct Case {
        const char *what;
        std::vector<Entry> list;
        bool eyeInRoom2;         // the player's prop stands at room 2's centre
        bool world;              // lvlGetDrawWorldFlag
        std::vector<s32> opaque; // list indices in drawing order
        std::vector<s32> translucent;
    };
    // clang-format off
    const Case cases[] = {
        {"camera room first, the deeper room drawn last opaque and first translucent",
         {{1, 0, kBoxA}, {2, 1, kBoxB}}, false, true, {0, 1}, {1, 0}},
        {"opaque by key whatever the list order", {{2, 1, kBoxB}, {1, 0, kBoxA}}, false, true, {1, 0}, {0, 1}},
        {"equal keys: farther from the prop first", {{1, 1, kBoxA}, {2, 1, kBoxB}}, false, true, {0, 1}, {1, 0}},
        {"equal keys, eye in room 2: room 1 is farther", {{1, 1, kBoxA}, {2, 1, kBoxB}}, true, true, {0, 1}, {0, 1}},
        {"world not drawn: scissors and groups only", {{1, 0, kBoxA}, {2, 1, kBoxB}}, false, false, {0, 1}, {1, 0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        loadView(1);
        PropRecord prop = {};
        if (c.eyeInRoom2) {
            bgGetRoomCenter(2, &prop.pos);
            g_CurrentPlayer->prop = &prop;
        }
        lvlSetDrawWorldFlag(c.world);
        setList(c.list);
        Stream got = render();
        EXPECT_EQ(got, view(c.opaque, c.translucent, c.world)) << c.what;
        // The lights: the directional light follows the ambient one.
        ASSERT_GT(got.size(), 3u);
        EXPECT_EQ(got[2].w1, got[3].w1 + 16) << c.what;
        // Rooms load on demand for the opaque pass; a fresh pool gives the
        // rooms the first slots in drawing order.
        if (c.world) {
            EXPECT_EQ(bgRoomMtxSlot(0, c.list[c.opaque[0]].room), 0) << c.what;
            EXPECT_EQ(bgRoomMtxSlot(0, c.list[c.opaque[1]].room), 1) << c.what;
        } else {
            EXPECT_EQ(g_BgRoomInfo[1].model_bin_loaded, 0) << c.what;
        }
        g_CurrentPlayer->prop = nullptr;
        lvlSetDrawWorldFlag(1);
        cleanup_rooms();
    }
}

TEST_F(BgDrawTest, WholeLevelFormCallsItsOneList) {
    loadBgx(TC_BGX_WHOLE_LEVEL);
    player *p = g_CurrentPlayer;
    p->projmatrix = &views[0].projection;
    p->projworldtocam = &views[0].combined;
    p->mtxworldtocam = &views[0].camera;
    p->reflectlookat = views[0].lookat;
    p->watch_animation_state = 0;
    Stream want = head();
    want.push_back({W_CALL, g_BgSingleDisplayList});
    Stream t = tail();
    want.insert(want.end(), t.begin(), t.end());
    EXPECT_EQ(render(), want);
}

TEST_F(BgDrawTest, RaisedWatchDrawsNoBackground) {
    loadView(1);
    setList({{1, 0, kBoxA}, {2, 1, kBoxB}});
    g_CurrentPlayer->watch_animation_state = 5;
    EXPECT_TRUE(render().empty());
    EXPECT_EQ(bgRoomMtxSlot(0, 1), -1);
    EXPECT_EQ(g_BgRoomInfo[1].model_bin_loaded, 0);
    // Raising and lowering (other states) still draws.
    g_CurrentPlayer->watch_animation_state = 4;
    EXPECT_FALSE(render().empty());
}

// A room's slot over ticks T to T+2: kept through the update after the tick
// it was drawn in, freed by the next one unless drawn again in between.
TEST_F(BgDrawTest, MatrixSlotsAgeOverTwoTicks) {
    struct Step {
        bool update; // the tick's slot update runs
        bool draw;   // then the tick's view draws room 1
        s32 slot;    // room 1's slot for player 0 afterwards
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"drawn in T only", {{false, true, 0}, {true, false, 0}, {true, false, -1}}},
        {"drawn in T and T+1", {{false, true, 0}, {true, true, 0}, {true, false, 0}, {true, false, -1}}},
        {"freed, then drawn again takes the first free slot",
         {{false, true, 0}, {true, false, 0}, {true, false, -1}, {false, true, 0}}},
    };
    for (const Case &c : cases) {
        loadView(1);
        setList({{1, 0, kBoxA}});
        s32 n = 0;
        for (const Step &s : c.steps) {
            if (s.update) updateRoomStatusFlags();
            if (s.draw) {
                Stream got = render();
                EXPECT_EQ(got, view({0}, {0})) << c.what << " step " << n;
            }
            EXPECT_EQ(bgRoomMtxSlot(0, 1), s.slot) << c.what << " step " << n;
            n++;
        }
        cleanup_rooms();
    }
}

// A new anchor room rebinds the room: the old slot is left to age out and
// the matrix goes into the next free slot.
TEST_F(BgDrawTest, NewAnchorTakesAnotherSlot) {
    loadView(1);
    EXPECT_EQ(setupRoomTransformationMatrix(1), 0);
    EXPECT_EQ(setupRoomTransformationMatrix(1), 0);
    g_CurrentPlayer->curRoomIndex = 2;
    EXPECT_EQ(setupRoomTransformationMatrix(1), 1);
    EXPECT_EQ(bgRoomMtxSlot(0, 1), 1);
    updateRoomStatusFlags();
    updateRoomStatusFlags();
    // Slot 0 is free again; slot 1 went unused for two updates as well.
    EXPECT_EQ(bgRoomMtxSlot(0, 1), -1);
    EXPECT_EQ(setupRoomTransformationMatrix(2), 0);
}

TEST_F(BgDrawTest, TwoPlayersDrawTheSameRoomsOnSeparateSlots) {
    loadView(2);
    // Two players on this stage get a fog environment; its commands are the
    // fog tests' business, the slots and scissors this test's.
    g_FogSkyIsEnabled = 0;
    for (s32 pn = 0; pn < 2; pn++) {
        set_cur_player(pn);
        setList({{1, 0, kBoxA}, {2, 1, kBoxB}});
        Stream got = render();
        // Each view names its own matrices and is clipped to its own view.
        EXPECT_EQ(got, view({0, 1}, {1, 0})) << "player " << pn;
    }
    EXPECT_EQ(bgRoomMtxSlot(0, 1), 0);
    EXPECT_EQ(bgRoomMtxSlot(0, 2), 1);
    EXPECT_EQ(bgRoomMtxSlot(1, 1), 2);
    EXPECT_EQ(bgRoomMtxSlot(1, 2), 3);
    // The split views differ, so the whole-view scissors do too.
    set_cur_player(0);
    Word w0 = wholeView();
    set_cur_player(1);
    const Word w1 = wholeView();
    EXPECT_TRUE(w1.w0 != w0.w0 || w1.w1 != w0.w1);
    // One update later both players still hold their slots; after a second
    // one without drawing, none do.
    updateRoomStatusFlags();
    EXPECT_EQ(bgRoomMtxSlot(1, 2), 3);
    updateRoomStatusFlags();
    for (s32 pn = 0; pn < 2; pn++)
        for (s32 room = 1; room <= 2; room++)
            EXPECT_EQ(bgRoomMtxSlot(pn, room), -1) << pn << " " << room;
}

} // namespace

#undef ANY_WORD
#undef W_FLUSH
#undef W_GROUP
#undef W_NUM_LIGHTS
#undef W_LIGHT0
#undef W_LIGHT1
#undef W_LOOKAT_X
#undef W_LOOKAT_Y
#undef W_SEGMENT_15
#undef W_SEGMENT_14
#undef W_CALL
#undef W_PROJECTION
#undef W_MODELVIEW
#undef W_ROOM_TAG
