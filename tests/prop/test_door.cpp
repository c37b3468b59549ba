// Doors on a fake clock: the state machine's edge cases, blocking of a
// ring, the whole-tick replay of fractional steps, the sound table with its
// two loop slots, ring walks that loop back, clipped vertices, the use test
// and the debug trace's line.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "model/node_fixture.h"
#include "prop/prop_fixture.h"

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/model/vertex.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/proptick.h"
#include "game/prop/objmove.h"
#include "game/prop/propmodels.h"
#include "game/prop/setup.h"
#include "port_hwpace.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>

#include <deque>
#include <string>

namespace {

// The doors' one bound pad: a doorway 100 wide along x centred on x = 50,
// 200 high, its side axis +z (the front).
BoundPadRecord sPad;
BoundPadRecord *fixturePad(s32) { return &sPad; }

class Door : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        stanBindOneRoom(stan);
        doorResetForTest();
        objMoveResetForTest();
        sndTestResetEvents();
        // A stage an earlier test loaded leaves its link lists behind, naming
        // props that are gone: these doors link to nothing.
        g_LevelLoadPropSwitch = nullptr;
        g_LevelLoadPropLockDoor = nullptr;
        g_LevelLoadPropSafeItem = nullptr;
        doorSetPadLookupForTest(fixturePad);
        sPad = {};
        sPad.pad.pos = {{50, 0, 0}};
        sPad.pad.up = {{1, 0, 0}};
        sPad.pad.look = {{0, 1, 0}};
        sPad.xmin = -5, sPad.xmax = 5, sPad.ymin = -50, sPad.ymax = 50, sPad.zmin = 0, sPad.zmax = 200;
        // A model whose root's first child is the door's box: 100 wide, 200
        // high, 10 deep about its centre.
        box = {0, -50, 50, -100, 100, -5, 5};
        boxNode.Opcode = MODELNODE_OPCODE_BBOX;
        boxNode.Data = (ModelRoData *)&box;
        root.Child = &boxNode;
        header.RootNode = &root;
        model.obj = &header;
        g_GlobalTimer = 1;
        g_PortTickSerial = 1;
        savedHwPace = portTickHwPaceFlag;
        g_InteractProp = nullptr;
    }
    void TearDown() override {
        doorResetForTest();
        objMoveResetForTest();
        sndTestResetEvents();
        unsetenv("QV_DOORDBG");
        if (playersMade) reset_play_data_ptrs();
        portTickHwPaceFlag = savedHwPace;
        portTickResetForTest();
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
        g_GlobalTimer = 0;
        g_PortTickSerial = 0;
        g_InteractProp = nullptr;
    }
    // A sliding door with its box centre at (cx, 100, 0) opening along dir
    // (x), registered in room 1.
    DoorRecord *door(f32 cx, f32 dir = 1.0f) {
        doors.emplace_back();
        DoorRecord &d = doors.back();
        d = {};
        footprints.emplace_back();
        d.base.header.type = PROPDEF_DOOR;
        d.base.flags = PROPFLAG_DOOR_INIT;
        d.base.model = &model;
        d.base.ptr_allocated_collisiondata_block = &footprints.back();
        matrix_4x4_set_identity(&d.base.mtx);
        d.base.runtime_pos = {{cx, 100, 0}};
        d.maxFrac = 100, d.perimFrac = 90, d.accel = 1, d.decel = 1, d.maxSpeed = 5;
        d.frac = dir;
        d.portalNumber = -1;
        d.autoCloseFrames = 300;
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_DOOR;
        prop->door = &d.base;
        prop->pos = {{cx, 0, 0}};
        prop->stan = stan.at(0); // the clearance test asks for a floor
        prop->flags |= PROPFLAG_ONSCREEN;
        prop->rooms[0] = 1;
        prop->rooms[1] = PROP_ROOM_END;
        chrpropRegisterRooms(prop);
        chrpropEnable(prop);
        chrpropActivate(prop);
        d.base.prop = prop;
        doorUpdateBbox(&d);
        return &d;
    }
    // One level tick at 60 Hz (or a fractional frame): the owning pass of
    // every door.
    void tick(s32 clock = 1, f32 delta = 1.0f) {
        g_ClockTimer = clock;
        g_GlobalTimerDelta = delta;
        g_GlobalTimer += clock;
        g_PortTickSerial++;
        for (DoorRecord &d : doors) doorTickFrame(d.base.prop);
    }
    // Ticks until the door stops (at most n); the ticks taken.
    s32 runUntilStill(DoorRecord *d, s32 n = 2000) {
        for (s32 i = 1; i <= n; i++) {
            tick();
            if (d->openstate == DOORSTATE_STATIONARY) return i;
        }
        return -1;
    }
    void player(const coord3d &pos, f32 headingDeg) {
        playersMade = true;
        PropRecord *p = testPlayerAt(pos);
        p->rooms[0] = 1;
        p->rooms[1] = PROP_ROOM_END;
        g_CurrentPlayer->vv_theta = 360.0f - headingDeg;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    ModelRoData_BoundingBoxRecord box;
    ModelNode root = {}, boxNode = {};
    ModelFileHeader header = {};
    Model model = {};
    std::deque<DoorRecord> doors;
    std::deque<collision_data> footprints;
    bool playersMade = false;
    s32 savedHwPace = 0;
};

TEST_F(Door, EdgeCasesOnAFakeClock) {
    // Auto-close: 300 ticks after it finished opening, unless kept open.
    for (bool keep : {false, true}) {
        doors.clear();
        DoorRecord *d = door(50);
        doorActivateWrapper(d->base.prop);
        ASSERT_EQ(d->openstate, DOORSTATE_OPENING);
        ASSERT_GT(runUntilStill(d), 0);
        EXPECT_EQ(d->openPosition, 100.0f);
        EXPECT_EQ(d->openedTime, g_GlobalTimer);
        if (keep) d->base.flags |= PROPFLAG_DOOR_KEEPOPEN;
        for (s32 i = 0; i < 300; i++) tick();
        EXPECT_EQ(d->openstate, DOORSTATE_STATIONARY) << keep;
        tick();
        EXPECT_EQ(d->openstate, keep ? DOORSTATE_STATIONARY : DOORSTATE_CLOSING) << keep;
        chrpropDisable(d->base.prop);
    }

    // A use reverses a moving door; the closing door reopens with no sound.
    doors.clear();
    DoorRecord *d = door(50);
    d->doorOpenSound = 1;
    doorActivateWrapper(d->base.prop);
    for (s32 i = 0; i < 5; i++) tick();
    doorActivateWrapper(d->base.prop);
    EXPECT_EQ(d->openstate, DOORSTATE_CLOSING);
    const s32 started = g_sndTestLog.started;
    doorActivateWrapper(d->base.prop);
    EXPECT_EQ(d->openstate, DOORSTATE_OPENING);
    EXPECT_EQ(g_sndTestLog.started, started);
    EXPECT_TRUE(d->base.runtime_bitflags & RUNTIMEBITFLAG_ACTIVATED);

    // A resting door half open: 0.5 opens, 0.6 closes.
    const struct {
        f32 pos;
        s32 state;
    } half[] = {{0.5f, DOORSTATE_OPENING}, {0.6f, DOORSTATE_CLOSING}, {0.0f, DOORSTATE_OPENING}};
    for (const auto &c : half) {
        d->openstate = DOORSTATE_STATIONARY;
        d->openPosition = c.pos;
        doorActivateWrapper(d->base.prop);
        EXPECT_EQ(d->openstate, c.state) << c.pos;
    }

    // A closing order leaves a shut stationary door alone; a waiting door
    // with nothing to close becomes stationary.
    const struct {
        s8 from;
        f32 pos;
        s32 want;
    } closing[] = {{DOORSTATE_STATIONARY, 0.0f, DOORSTATE_STATIONARY},
                   {DOORSTATE_WAITING, 0.0f, DOORSTATE_STATIONARY},
                   {DOORSTATE_WAITING, 3.0f, DOORSTATE_CLOSING},
                   {DOORSTATE_OPENING, 3.0f, DOORSTATE_CLOSING}};
    for (const auto &c : closing) {
        d->openstate = c.from;
        d->openPosition = c.pos;
        doorSetOpenState(d, DOORSTATE_CLOSING);
        EXPECT_EQ(d->openstate, c.want) << (int)c.from << " " << c.pos;
    }
}

TEST_F(Door, AnAirlockWaitsForItsPartnerToShut) {
    DoorRecord *a = door(50);
    DoorRecord *b = door(-51, -1.0f);
    a->linkedDoor = b;
    b->linkedDoor = a;
    a->base.flags2 |= PROPFLAG2_DOOR_AIRLOCK;
    b->openPosition = 100;
    doorUpdateBbox(b);
    doorActivateWrapper(a->base.prop);
    EXPECT_EQ(a->openstate, DOORSTATE_WAITING);
    EXPECT_EQ(b->openstate, DOORSTATE_CLOSING);
    s32 ticks = 0;
    while (b->openstate != DOORSTATE_STATIONARY && ticks < 1000) {
        tick();
        ticks++;
        if (b->openstate != DOORSTATE_STATIONARY) EXPECT_EQ(a->openPosition, 0.0f);
    }
    EXPECT_EQ(b->openPosition, 0.0f);
    tick();
    EXPECT_EQ(a->openstate, DOORSTATE_OPENING);
    EXPECT_TRUE(a->base.runtime_bitflags & RUNTIMEBITFLAG_BEENOPENED);
}

TEST_F(Door, LocksKeysAndOneSidedDoors) {
    DoorRecord *d = door(50);
    d->keyflags = 1; // the test's empty inventory holds no keys
    const struct {
        u32 side;     // flags2 bits 27-28
        f32 z;        // the player's side: front is +z
        f32 pos;      // open position
        u32 flags2;   // extra flags2
        bool opens;   // the use starts it opening
        bool message; // the locked message shows
    } cases[] = {
        {0, 100, 0, 0, false, true},   {0, -100, 0, 0, false, true},
        {1, -100, 0, 0, true, false},  {1, 100, 0, 0, false, true},
        {2, 100, 0, 0, true, false},   {0, 100, 0.6f, 0, false, false},
        {0, 100, 0, PROPFLAG2_DOOR_NOLOCKEDMSG, false, false},
    };
    for (const auto &c : cases) {
        player({{50, 0, c.z}}, c.z > 0 ? 180.0f : 0.0f);
        d->openstate = DOORSTATE_STATIONARY;
        d->openPosition = c.pos;
        d->base.flags2 = (c.side << PROPFLAG2_DOOR_ONESIDED_SHIFT) | c.flags2;
        d->base.runtime_bitflags = 0;
        const s32 shown = g_HudMsgBottomShown;
        propdoorInteract(d->base.prop);
        EXPECT_EQ(d->openstate == DOORSTATE_OPENING, c.opens) << c.side << " " << c.z << " " << c.pos;
        EXPECT_EQ(g_HudMsgBottomShown - shown, c.message ? 1 : 0) << c.side << " " << c.z << " " << c.pos;
        const bool tried = c.pos < 0.5f && !c.opens;
        EXPECT_EQ((d->base.flags2 & PROPFLAG2_DOOR_TRIEDLOCKED) != 0, tried) << c.side << " " << c.z;
    }
}

TEST_F(Door, APropInTheDoorwayHoldsTheRingUntilItLeaves) {
    DoorRecord *a = door(50);
    DoorRecord *b = door(-51, -1.0f);
    a->linkedDoor = b;
    b->linkedDoor = a;
    for (DoorRecord *d : {a, b}) {
        d->openPosition = 100;
        doorUpdateBbox(d);
    }
    const f32 guard[] = {40, -10, 60, -10, 60, 10, 40, 10};
    PropRecord *blocker = pool.addObject(1, guard, 4, 180, 0);
    doorActivateWrapper(a->base.prop);
    ASSERT_EQ(b->openstate, DOORSTATE_CLOSING);
    for (s32 i = 0; i < 200; i++) tick();
    // The door stopped short of the guard's side, and its partner with it.
    EXPECT_EQ(a->openstate, DOORSTATE_CLOSING);
    EXPECT_GE(a->openPosition, 60.0f);
    EXPECT_LT(a->openPosition, 90.0f);
    EXPECT_EQ(b->openPosition, a->openPosition);
    EXPECT_EQ(a->speed, 0.0f);
    // He steps away: both shut.
    for (coord2d &p : blocker->obj->ptr_allocated_collisiondata_block->polygon) p.x += 1000;
    for (s32 i = 0; i < 200; i++) tick();
    EXPECT_EQ(a->openPosition, 0.0f);
    EXPECT_EQ(b->openPosition, 0.0f);
    EXPECT_EQ(a->openstate, DOORSTATE_STATIONARY);
}

TEST_F(Door, FractionalStepsTakeAsManyTicksWithTheWholeTickFixOnAndOff) {
    portTickSetHz(120); // smoothing on: the animation step is the fraction
    s32 frames[2];
    for (s32 fix = 0; fix < 2; fix++) {
        doors.clear();
        portTickHwPaceFlag = fix ? 0 : 1;
        DoorRecord *d = door(50);
        doorActivateWrapper(d->base.prop);
        s32 n = 0;
        while (d->openstate != DOORSTATE_STATIONARY && n < 2000) {
            tick(n & 1, 0.5f);
            n++;
        }
        EXPECT_EQ(d->openPosition, 100.0f);
        frames[fix] = n;
        chrpropDisable(d->base.prop);
    }
    EXPECT_GT(frames[0], 0);
    EXPECT_EQ(frames[0], frames[1]);

    // Closing on a guard: with the replay the door never ends nearer him
    // than without it, and neither ends inside him.
    const f32 guard[] = {40, -10, 61.3f, -10, 61.3f, 10, 40, 10};
    pool.addObject(1, guard, 4, 180, 0);
    f32 held[2];
    for (s32 fix = 0; fix < 2; fix++) {
        doors.clear();
        portTickHwPaceFlag = fix ? 0 : 1;
        DoorRecord *d = door(50);
        d->openPosition = 100;
        doorUpdateBbox(d);
        doorActivateWrapper(d->base.prop);
        ASSERT_EQ(d->openstate, DOORSTATE_CLOSING);
        for (s32 n = 0; n < 400; n++) tick(n & 1, 0.5f);
        EXPECT_EQ(d->openstate, DOORSTATE_CLOSING) << fix;
        held[fix] = d->openPosition;
        chrpropDisable(d->base.prop);
    }
    EXPECT_GE(held[0], 61.3f);
    EXPECT_GE(held[1], held[0]);
}

TEST_F(Door, SoundRowsWithBothSlotsHeld) {
    const struct {
        u32 kind;
        s32 started; // sounds started by an open start with both slots held
        s32 last;
        s32 free;    // the same with both slots free (the loop included)
    } rows[] = {{1, 1, 210, 2}, {5, 1, 188, 1}, {17, 2, 202, 3}, {40, 0, -1, 0}};
    DoorRecord *d = door(50);
    for (const auto &r : rows) {
        d->doorOpenSound = r.kind;
        portSndKillAllSfx(nullptr);
        ALSoundState *held[2] = {sndPlaySfx(nullptr, 1, nullptr), sndPlaySfx(nullptr, 2, nullptr)};
        ASSERT_TRUE(sndGetPlayingState(held[0]) && sndGetPlayingState(held[1]));
        d->openSoundState = held[0];
        d->closeSoundState = held[1];
        g_sndTestLog.lastSound = -1;
        s32 before = g_sndTestLog.started;
        const s32 stoppedBefore = g_sndTestLog.stopped;
        doorPlayOpenSound0(d);
        EXPECT_EQ(g_sndTestLog.started - before, r.started) << r.kind;
        EXPECT_EQ(g_sndTestLog.lastSound, r.last) << r.kind;
        EXPECT_EQ(g_sndTestLog.stopped - stoppedBefore, 2) << "both loops stop first";
        // The stopped slots are let go of; the next start takes slot one.
        EXPECT_EQ(d->openSoundState, nullptr);
        EXPECT_EQ(d->closeSoundState, nullptr);
        before = g_sndTestLog.started;
        doorPlayOpenSound0(d);
        EXPECT_EQ(g_sndTestLog.started - before, r.free) << r.kind;
        EXPECT_EQ(d->openSoundState != nullptr, r.free > r.started) << r.kind;
        doorStopSounds(d);
        doorUpdateSounds(d->base.prop);
    }
    // Kind 40 (beyond the table) plays nothing at any edge.
    d->doorOpenSound = 40;
    const s32 before = g_sndTestLog.started;
    doorPlayCloseSound0(d);
    doorPlayOpenSound1(d);
    doorPlayCloseSound1(d);
    EXPECT_EQ(g_sndTestLog.started, before);
    EXPECT_EQ(doorSoundRow(18)->openLoop, 0);
    EXPECT_EQ(doorSoundRow(19), nullptr);
}

TEST_F(Door, ARingLoopingBackToAnotherDoorEnds) {
    DoorRecord *d1 = door(50), *d2 = door(300), *d3 = door(600);
    d1->linkedDoor = d2;
    d2->linkedDoor = d3;
    d3->linkedDoor = d2;
    DoorRecord *ring[DOOR_RING_MAX];
    ASSERT_EQ(doorGetRing(d1, ring, DOOR_RING_MAX), 3);
    EXPECT_EQ(ring[2], d3);
    doorActivate(d1, DOORSTATE_OPENING);
    for (DoorRecord *d : {d1, d2, d3}) EXPECT_EQ(d->openstate, DOORSTATE_OPENING);
    tick();
    EXPECT_GT(d3->openPosition, 0.0f);
    // A door linking to itself is a ring of one.
    d1->linkedDoor = d1;
    EXPECT_EQ(doorGetRing(d1, ring, DOOR_RING_MAX), 1);
}

TEST_F(Door, ClippedVerticesOnAQuad) {
    auto vtx = [](s16 x, s16 y, s16 s, s16 t) {
        Vertex v = {};
        v.coord[0] = x;
        v.coord[1] = y;
        v.s = s;
        v.t = t;
        return v;
    };
    // A quad 100 square, s following x and t following y; then a tail of
    // three vertices that stays.
    Vertex v[7] = {vtx(0, 0, 0, 0),       vtx(100, 0, 200, 0),  vtx(100, 100, 200, 100),
                   vtx(0, 100, 0, 100),   vtx(-50, 0, 0, 0),    vtx(-50, 5, 0, 0), vtx(-50, 9, 0, 0)};
    Vertex side[7];
    memcpy(side, v, sizeof v);
    doorClipVertices(v, 7, 40, 0);
    const s16 want[4][3] = {{40, 0, 80}, {100, 0, 200}, {100, 100, 200}, {40, 100, 80}};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].coord[0], want[i][0]) << i;
        EXPECT_EQ(v[i].coord[1], want[i][1]) << i;
        EXPECT_EQ(v[i].s, want[i][2]) << i;
    }
    EXPECT_EQ(v[4].coord[0], -50);
    // A vertical door clips from the top: y >= 25 comes down, t follows.
    doorClipVertices(side, 4, 25, 1);
    EXPECT_EQ(side[2].coord[1], 25);
    EXPECT_EQ(side[2].t, 25);
    EXPECT_EQ(side[3].coord[1], 25);
    EXPECT_EQ(side[0].coord[1], 0);
}

// A clipped door opening to half its width: while it moves it draws a
// clamped copy from the frame's vertex memory, once at rest the same copy
// from its own store; the model file's vertices stay whole.
TEST_F(Door, AClippedDoorHalfOpenDrawsItsClampedVertices) {
    FrameVertices frame;
    NodeTree t;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelNode *top = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    ModelNode *boxed = t.add(MODELNODE_OPCODE_BBOX, &box, top);
    // One quad over the box's face: s follows x (0 to 200), t follows y.
    auto vtx = [](s16 x, s16 y, s16 s, s16 tt) {
        Vertex v = {};
        v.coord[0] = x, v.coord[1] = y, v.s = s, v.t = tt;
        return v;
    };
    Vertex quad[4] = {vtx(-50, -100, 0, 0), vtx(50, -100, 200, 0), vtx(50, 100, 200, 400), vtx(-50, 100, 0, 400)};
    Vertex file[4];
    memcpy(file, quad, sizeof quad);
    static const Gfx list[1] = {};
    ModelRoData_DisplayList_CollisionRecord coll = {};
    coll.Primary = (Gfx *)list;
    coll.Vertices = quad;
    coll.numVertices = 4;
    ModelNode *group = t.add(MODELNODE_OPCODE_DLCOLLISION, &coll, boxed);
    t.instance(1);
    t.model.render_pos = t.matrices;

    DoorRecord *d = door(50);
    Vertex store[4] = {};
    d->base.model = &t.model;
    d->vertices = store;
    d->doorFlags = DOORFLAG_CLIP_TO_BBOX;
    d->maxFrac = 0.5f, d->perimFrac = 0.9f, d->accel = 0.01f, d->decel = 0.01f, d->maxSpeed = 0.05f;
    doorUpdateBbox(d);
    u32 *drawn = t.rw(group);
    ASSERT_NE(drawn, nullptr);
    auto drawnVertices = [&] { return (const Vertex *)(uintptr_t)drawn[0]; };
    // Each half of the quad's edge at x = 0 (the box's left half is gone).
    auto expectClamped = [&](const Vertex *v) {
        const s16 want[4][3] = {{0, -100, 100}, {50, -100, 200}, {50, 100, 200}, {0, 100, 100}};
        for (s32 i = 0; i < 4; i++) {
            EXPECT_EQ(v[i].coord[0], want[i][0]) << i;
            EXPECT_EQ(v[i].coord[1], want[i][1]) << i;
            EXPECT_EQ(v[i].s, want[i][2]) << i;
        }
    };
    auto drawsFrom = [&](const Vertex *v) {
        Gfx buf[64] = {};
        t.ctx.gdl = buf;
        t.ctx.flags = MODEL_RENDER_OPAQUE;
        subdraw(&t.ctx, &t.model);
        for (Gfx *g = buf; g < t.ctx.gdl; g++)
            if (g->w0 == 0xBC001006u) return g->w1 == (u32)(uintptr_t)v; // SEG4: the vertices drawn
        return false;
    };

    doorActivateWrapper(d->base.prop);
    s32 ticks = 0;
    while (d->openstate != DOORSTATE_STATIONARY && ticks < 200) {
        frame.clear(); // each tick a new frame
        tick();
        ticks++;
        if (d->openstate == DOORSTATE_STATIONARY) break;
        // Moving: a copy in the frame's memory, nothing left of the limit.
        const Vertex *v = drawnVertices();
        ASSERT_GE(v, frame.data());
        ASSERT_LT(v, frame.data() + FrameVertices::kCapacity);
        const s32 limit = (s32)(((const ModelRoData_BoundingBoxRecord *)d->bbox)->xmin + 0.5f);
        for (s32 i = 0; i < 4; i++) EXPECT_GE(v[i].coord[0], limit) << ticks << " " << i;
        EXPECT_TRUE(drawsFrom(v));
    }
    ASSERT_EQ(d->openstate, DOORSTATE_STATIONARY);
    EXPECT_EQ(d->openPosition, 0.5f);
    expectClamped(drawnVertices());
    // The next tick at rest moves it into the door's store.
    frame.clear();
    tick();
    EXPECT_EQ(drawnVertices(), store);
    expectClamped(store);
    EXPECT_TRUE(drawsFrom(store));
    tick();
    EXPECT_EQ(drawnVertices(), store);
    EXPECT_EQ(0, memcmp(quad, file, sizeof quad)) << "the file's vertices are untouched";
}

// The eyelid door's lids at 30 degrees turn about x at their own switch
// nodes, the two opposite ways; the iris's blades turn about z, the inner
// angle starting at 30 % of the travel; a door of another skeleton gets no
// part matrices. The door model rows name these skeletons.
TEST_F(Door, EyelidAndIrisPartsTurnByTheirSkeleton) {
    player({{0, 0, 0}}, 0);
    Mtxf cam; // the view at the world's origin, unturned
    matrix_4x4_set_identity(&cam);
    g_CurrentPlayer->worldtocamf = &cam;
    ModelNode sw[13] = {};
    ModelRoData groups[13] = {};
    ModelNode *table[13];
    for (int i = 0; i < 13; i++) {
        groups[i].Group.Origin = {{3.0f * i, 10.0f * i, 5.0f * i}};
        sw[i].Opcode = MODELNODE_OPCODE_GROUP;
        sw[i].Data = &groups[i];
        table[i] = &sw[i];
    }
    header.Switches = table;
    auto at = [](const Mtxf &m, const coord3d &p) {
        coord3d out;
        matrix_4x4_transform_vector(&m, &p, &out);
        return out;
    };
    const f32 deg = 6.2831855f / 360.0f;

    header.Skeleton = &skeleton_eyelid_door;
    header.numSwitches = 3;
    header.numMatrices = 3;
    DoorRecord *eye = door(50);
    eye->doorType = DOORTYPE_EYE;
    eye->openPosition = 30;
    Mtxf m[13];
    doorSetRenderMatrices(eye->base.prop, m);
    // Matrix 0: the door at its centre (an eyelid door never slides).
    EXPECT_NEAR(m[0].m[3][0], 50.0f, 1e-4f);
    EXPECT_NEAR(m[0].m[3][1], 100.0f, 1e-4f);
    // A point 10 out along z from each lid's node: turned 30 degrees each,
    // one up and one down.
    const coord3d out = {{0, 0, 10}};
    const coord3d a = at(m[1], out), b = at(m[2], out);
    EXPECT_NEAR(a.x, 50.0f + 3.0f, 1e-3f);
    EXPECT_NEAR(a.z - 5.0f, 10.0f * cosf(30 * deg), 1e-3f);
    EXPECT_NEAR(b.z - 10.0f, 10.0f * cosf(30 * deg), 1e-3f);
    EXPECT_NEAR(fabsf(a.y - 110.0f), 5.0f, 1e-3f);
    EXPECT_NEAR(a.y - 110.0f, -(b.y - 120.0f), 1e-3f);

    // Iris at 65 of 100: outer angle 65 degrees, inner (65 - 30) * 100 / 70 = 50.
    header.Skeleton = &skeleton_iris_door;
    header.numSwitches = 13;
    header.numMatrices = 13;
    DoorRecord *iris = door(50);
    iris->doorType = DOORTYPE_IRIS;
    iris->maxFrac = 100;
    iris->openPosition = 65;
    doorSetRenderMatrices(iris->base.prop, m);
    auto turnZ = [](f32 angle, const coord3d &p) {
        Mtxf r;
        matrix_4x4_set_rotation_around_z(angle, &r);
        coord3d q;
        matrix_4x4_rotate_vector(&r, &p, &q);
        return q;
    };
    const coord3d tip = {{10, 0, 0}};
    for (int blade = 0; blade < 6; blade++) {
        SCOPED_TRACE(blade);
        const coord3d n1 = groups[2 * blade + 1].Group.Origin, n2 = groups[2 * blade + 2].Group.Origin;
        const coord3d inner = turnZ(50 * deg, tip);
        const coord3d got1 = at(m[2 * blade + 1], tip);
        EXPECT_NEAR(got1.x, 50.0f + n1.x + inner.x, 1e-3f);
        EXPECT_NEAR(got1.y, 100.0f + n1.y + inner.y, 1e-3f);
        coord3d outer = turnZ(65 * deg, tip);
        for (int k = 0; k < 3; k++) outer.f[k] += n2.f[k];
        const coord3d both = turnZ(50 * deg, outer);
        const coord3d got2 = at(m[2 * blade + 2], tip);
        EXPECT_NEAR(got2.x, 50.0f + n1.x + both.x, 1e-3f);
        EXPECT_NEAR(got2.y, 100.0f + n1.y + both.y, 1e-3f);
        EXPECT_NEAR(got2.z, n1.z + both.z, 1e-3f);
    }
    // Below 30 % the inner blades rest: only the outer angle turns them.
    iris->openPosition = 20;
    doorSetRenderMatrices(iris->base.prop, m);
    EXPECT_NEAR(at(m[1], tip).x, 50.0f + 3.0f + 10.0f, 1e-3f);

    // The standard door's skeleton moves no parts.
    header.Skeleton = &skeleton_door;
    Mtxf untouched[13];
    memset(untouched, 0x7f, sizeof untouched);
    memcpy(m, untouched, sizeof m);
    doorSetRenderMatrices(iris->base.prop, m);
    EXPECT_EQ(0, memcmp(&m[1], &untouched[1], sizeof(Mtxf) * 12));

    // The door models' headers name their skeletons.
    setupPropModelsForget();
    const struct {
        int model;
        ModelSkeleton *skeleton;
        s16 matrices;
    } rows[] = {{PROP_MODEL_SLIDEDOOR, &skeleton_door, 1},
                {PROP_MODEL_EYELIDDOOR, &skeleton_eyelid_door, 3},
                {PROP_MODEL_IRISDOOR, &skeleton_iris_door, 13}};
    for (const auto &r : rows) {
        EXPECT_EQ(PitemZ_entries[r.model].header->Skeleton, r.skeleton) << r.model;
        EXPECT_EQ(PitemZ_entries[r.model].header->numMatrices, r.matrices) << r.model;
    }
}

TEST_F(Door, TheUseTestNeedsReachAndTheDoorAcrossTheView) {
    DoorRecord *d = door(50);
    const struct {
        coord3d at;
        f32 heading;
        bool used;
    } cases[] = {
        {{{50, 0, -100}}, 0, true},     // in front, looking at it
        {{{50, 0, -100}}, 180, false},  // looking away
        {{{50, 0, -400}}, 0, false},    // out of reach
        {{{50, 0, -100}}, 90, false},   // looking along it
        {{{-40, 0, -150}}, 0, false},   // beside, the door off to the right
    };
    for (const auto &c : cases) {
        player(c.at, c.heading);
        g_InteractProp = nullptr;
        const s32 r = doorTestForInteract(d->base.prop);
        EXPECT_EQ(r == 0, c.used) << c.at.x << " " << c.at.z << " " << c.heading;
        EXPECT_EQ(g_InteractProp == d->base.prop, c.used);
    }
    // Another prop answered first; a door that cannot be used.
    player({{50, 0, -100}}, 0);
    g_InteractProp = pool.addObject(1, nullptr, 0, 0, 0);
    EXPECT_EQ(doorTestForInteract(d->base.prop), 1);
    g_InteractProp = nullptr;
    d->base.flags |= PROPFLAG_CANNOT_ACTIVATE;
    EXPECT_EQ(doorTestForInteract(d->base.prop), 1);
}

TEST_F(Door, TheIrisSoundsItsInnerBladesOnceEachWay) {
    const struct {
        f32 prev, now;
        s32 sound;
    } cases[] = {{0, 35, 202}, {29, 30, 0}, {30, 31, 202}, {35, 20, 203}, {31, 30, 203}, {10, 20, 0}, {50, 60, 0}};
    for (const auto &c : cases) EXPECT_EQ(doorIrisCrossSound(c.prev, c.now, 100), c.sound) << c.prev << " " << c.now;
}

TEST_F(Door, TheTraceLineExpectsTheTicksItCounted) {
    setenv("QV_DOORDBG", "1", 1);
    doorResetForTest();
    doorSetPadLookupForTest(fixturePad);
    DoorRecord *d = door(50);
    d->base.pad = 7;
    doorActivateWrapper(d->base.prop);
    testing::internal::CaptureStderr();
    const s32 ticks = runUntilStill(d);
    const std::string err = testing::internal::GetCapturedStderr();
    const s32 expect = doorDbgExpectTicks(100, 1, 1, 5);
    ASSERT_GT(expect, 0);
    EXPECT_EQ(ticks, expect);
    const std::string want = "expect=" + std::to_string(expect) + " ticks=" + std::to_string(expect) + " ";
    EXPECT_NE(err.find("doordbg: "), std::string::npos) << err;
    EXPECT_NE(err.find(" pad=7 type=0 OPEN  travel=100.000"), std::string::npos) << err;
    EXPECT_NE(err.find(want), std::string::npos) << err;
    EXPECT_EQ(doorDbgExpectTicks(0, 1, 1, 5), 0);
    EXPECT_EQ(doorDbgExpectTicks(10, 1, 0, 5), 0);
}

} // namespace
