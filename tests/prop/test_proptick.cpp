// The prop walks with scripted handlers, the operations a tick hands back,
// regeneration, the on-screen list, the render passes' streams and the use
// search.
#include <gtest/gtest.h>

#include "prop/prop_fixture.h"

#include "deb.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/chr/chr.h"
#include "game/player/gundraw.h"
#include "game/player/gunmodel.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/objmove.h"
#include "game/prop/proptick.h"
#include "game/prop/setupfile.h"
#include "snd.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// The scripted handler: every visit is recorded by the prop's number; a
// prop's answers are taken in turn, TICKOP_NONE once they run out.
std::vector<int> sVisits;
std::map<PropRecord *, int> sNumber;
std::map<PropRecord *, std::deque<s32>> sAnswers;

s32 scripted(PropRecord *prop) {
    sVisits.push_back(sNumber[prop]);
    std::deque<s32> &a = sAnswers[prop];
    if (a.empty()) return TICKOP_NONE;
    const s32 op = a.front();
    a.pop_front();
    return op;
}

std::vector<PropRecord *> activeFromHead() {
    std::vector<PropRecord *> out;
    for (PropRecord *p = g_ActivePropsHead; p && out.size() < 700; p = p->next) out.push_back(p);
    return out;
}

bool inRoom(s32 room, PropRecord *prop) {
    const s32 rooms[] = {room, -1};
    roomGetProps(rooms);
    for (s32 i = 0; ptr_list_object_lookup_indices[i] >= 0; i++) {
        if (ptr_list_object_lookup_indices[i] == chrpropIndex(prop)) return true;
    }
    return false;
}

class PropTick : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        propTickResetForTest();
        sVisits.clear();
        sNumber.clear();
        sAnswers.clear();
    }
    void TearDown() override {
        propTickResetForTest();
        if (playersMade) reset_play_data_ptrs();
        g_ClockTimer = 0;
        sndTestResetEvents();
        for (s32 r = 0; r < 4; r++) g_BgRoomInfo[r].room_rendered = 0;
        debCallTraceEnd();
    }
    // n active props numbered 0 (head) to n - 1 (tail), each in room 1.
    std::vector<PropRecord *> props(int n, u8 type = PROP_TYPE_CHR) {
        std::vector<PropRecord *> out;
        for (int i = 0; i < n; i++) {
            const s32 rooms[] = {1, -1};
            PropRecord *p = pool.addProp(type, rooms);
            chrpropActivate(p);
            p->flags |= PROPFLAG_ENABLED;
            sNumber[p] = i;
            out.push_back(p);
        }
        return out;
    }
    // A regenerating object (state PROPSTATE_RESPAWN) at pos in room 1.
    PropRecord *regenObject(const coord3d &pos, u8 type = PROPDEF_PROP) {
        armours.emplace_back();
        BodyArmourRecord &a = armours.back();
        a = {};
        a.base.header.type = type;
        a.base.header.state = PROPSTATE_RESPAWN;
        a.initialamount.f = 0.5f;
        const f32 xz[] = {pos.x, pos.z};
        PropRecord *p = pool.addObject(1, xz, 1, 10.0f, 0.0f);
        p->obj = &a.base;
        a.base.prop = p;
        p->pos = a.base.runtime_pos = pos;
        return p;
    }
    // count players, player 0 current; each player's prop at pos.
    void players(s32 count, const coord3d &pos) {
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(count);
        playersMade = true;
        for (s32 i = 0; i < count; i++) {
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_VIEWER;
            p->pos = pos;
            playerGetRecord(i)->prop = p;
        }
        set_cur_player(0);
    }
    ScopedPropPool pool{4};
    std::deque<BodyArmourRecord> armours;
    bool playersMade = false;
};

TEST_F(PropTick, ARetickedPropIsVisitedAgainAfterAllOthers) {
    std::vector<PropRecord *> p = props(6);
    // Every other prop from the tail asks for a second visit.
    for (int i : {5, 3, 1}) sAnswers[p[i]] = {TICKOP_RETICK};
    propsWalk(scripted);
    EXPECT_EQ(sVisits, (std::vector<int>{5, 4, 3, 2, 1, 0, 5, 3, 1}));
    // The reticked props now lead the list, the last reticked first.
    std::vector<PropRecord *> order = activeFromHead();
    EXPECT_EQ(order, (std::vector<PropRecord *>{p[1], p[3], p[5], p[0], p[2], p[4]}));
}

TEST_F(PropTick, TheHeadAskingForASecondVisitGetsItAtOnce) {
    std::vector<PropRecord *> p = props(2);
    sAnswers[p[0]] = {TICKOP_RETICK, TICKOP_RETICK};
    propsWalk(scripted);
    EXPECT_EQ(sVisits, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(PropTick, AHandlerMovingItsPropOnlyMovesTheWalkOn) {
    std::vector<PropRecord *> p = props(3);
    sAnswers[p[1]] = {TICKOP_CHANGEDLIST};
    propsWalk(scripted);
    EXPECT_EQ(sVisits, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(activeFromHead().size(), 3u);
}

TEST_F(PropTick, EachOperationLeavesTheListsAndRoomsAsItSays) {
    players(1, {{0.0f, 0.0f, 0.0f}});
    struct Case {
        const char *name;
        s32 op;
        bool active, freed, enabled, inRoom, child;
    };
    const Case cases[] = {
        {"none", TICKOP_NONE, true, false, true, true, false},
        {"free", TICKOP_FREE, false, true, false, false, false},
        {"disable", TICKOP_DISABLE, false, false, false, false, false},
        {"give to player", TICKOP_GIVETOPLAYER, false, false, false, false, true},
        {"retick (the walk's own)", TICKOP_RETICK, true, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const f32 xz[] = {10.0f, 10.0f};
        PropRecord *prop = pool.addObject(1, xz, 1, 10.0f, 0.0f);
        PropRecord *host = getCurrentPlayerProp();
        propExecuteTickOperation(prop, c.op);
        std::vector<PropRecord *> active = activeFromHead();
        EXPECT_EQ(std::find(active.begin(), active.end(), prop) != active.end(), c.active);
        EXPECT_EQ(g_FreeProps == prop, c.freed);
        EXPECT_EQ((prop->flags & PROPFLAG_ENABLED) != 0, c.enabled);
        EXPECT_EQ(inRoom(1, prop), c.inRoom);
        EXPECT_EQ(host->child == prop && prop->parent == host, c.child);
        if (c.child) chrpropDetach(prop);
        if (c.active) {
            chrpropDeregisterRooms(prop);
            chrpropDelist(prop);
        }
    }
}

TEST_F(PropTick, ATakenRegeneratingObjectWaitsOutOfItsRooms) {
    players(1, {{5000.0f, 0.0f, 0.0f}});
    PropRecord *prop = regenObject({{0.0f, 0.0f, 0.0f}});
    prop->obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
    prop->obj->header.state |= PROPSTATE_DESTROYED;
    prop->obj->maxdamage = 3.0f;
    propExecuteTickOperation(prop, TICKOP_FREE);
    EXPECT_EQ(prop->timetoregen, PROP_REGEN_TICKS);
    EXPECT_EQ(prop->obj->runtime_bitflags, (u32)RUNTIMEBITFLAG_REGENWAIT);
    EXPECT_EQ(prop->obj->header.state, PROPSTATE_RESPAWN);
    EXPECT_EQ(prop->obj->maxdamage, 0.0f);
    EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_FALSE(inRoom(1, prop));
    std::vector<PropRecord *> active = activeFromHead();
    EXPECT_NE(std::find(active.begin(), active.end(), prop), active.end());
}

// Two ticks a frame, as at the usual frame rate: the object comes back once
// its countdown falls under 60 (1142 ticks after it was taken: 60 left after
// 1140 is not yet under) and the countdown ends at 1200.
TEST_F(PropTick, ARegeneratingObjectComesBackAndItsCountdownEnds) {
    players(1, {{5000.0f, 0.0f, 0.0f}});
    PropRecord *prop = regenObject({{0.0f, 0.0f, 0.0f}}, PROPDEF_ARMOUR);
    BodyArmourRecord *armour = (BodyArmourRecord *)prop->obj;
    armour->amount = 0.0f;
    prop->obj->header.state |= 0x10;
    propExecuteTickOperation(prop, TICKOP_FREE);
    g_ClockTimer = 2;
    s32 ticks = 0;
    while (ticks < 1140) {
        chrpropTick();
        ticks += 2;
    }
    EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(prop->timetoregen, 60);
    const s32 started = g_sndTestLog.started;
    chrpropTick();
    ticks += 2;
    EXPECT_TRUE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(prop->timetoregen, 58);
    EXPECT_FALSE(prop->obj->runtime_bitflags & RUNTIMEBITFLAG_REGENWAIT);
    EXPECT_EQ(armour->amount, 0.5f);
    EXPECT_EQ(g_sndTestLog.started, started + 1);
    EXPECT_EQ(g_sndTestLog.lastSound, PROP_REGEN_SOUND);
    while (ticks < 1198) {
        chrpropTick();
        ticks += 2;
    }
    EXPECT_EQ(prop->timetoregen, 2);
    EXPECT_FALSE(prop->obj->runtime_bitflags & RUNTIMEBITFLAG_REGENSTATE10);
    chrpropTick();
    EXPECT_EQ(prop->timetoregen, 0);
    EXPECT_TRUE(prop->obj->runtime_bitflags & RUNTIMEBITFLAG_REGENSTATE10);
}

TEST_F(PropTick, APlayerNearbyKeepsARegeneratingObjectAway) {
    players(1, {{399.0f, 0.0f, 0.0f}});
    PropRecord *prop = regenObject({{0.0f, 0.0f, 0.0f}});
    EXPECT_EQ(chrpropIsFarFromPlayers(prop), 0);
    propExecuteTickOperation(prop, TICKOP_FREE);
    g_ClockTimer = 2;
    for (s32 i = 0; i < 571; i++) chrpropTick();
    EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(prop->timetoregen, 118);
    // Still near at the next crossing: another 60.
    for (s32 i = 0; i < 30; i++) chrpropTick();
    EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(prop->timetoregen, 118);
    // The player walks off to 400 units: the object comes back at the
    // crossing.
    getCurrentPlayerProp()->pos.x = 400.0f;
    EXPECT_EQ(chrpropIsFarFromPlayers(prop), 1);
    for (s32 i = 0; i < 29; i++) chrpropTick();
    EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
    chrpropTick();
    EXPECT_TRUE(prop->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(prop->timetoregen, 58);
}

TEST_F(PropTick, TheOnScreenListSortsFarthestFirstKeepingWalkOrderForTies) {
    std::vector<PropRecord *> p = props(6);
    const f32 depth[] = {100.0f, 300.0f, 100.0f, 200.0f, 300.0f, 50.0f};
    for (int i = 0; i < 6; i++) {
        p[i]->zDepth = depth[i];
        p[i]->flags |= PROPFLAG_ONSCREEN;
    }
    // On screen but disabled, and enabled but off screen: both left out.
    p[5]->flags &= (u8)~PROPFLAG_ENABLED;
    p[0]->flags &= (u8)~PROPFLAG_ONSCREEN;
    chraiUpdateOnscreenPropCount();
    ASSERT_EQ(g_OnScreenPropCount, 4);
    // The walk goes from the tail: 4 before 1 at 300.
    EXPECT_EQ(g_OnScreenPropList[0], p[4]);
    EXPECT_EQ(g_OnScreenPropList[1], p[1]);
    EXPECT_EQ(g_OnScreenPropList[2], p[3]);
    EXPECT_EQ(g_OnScreenPropList[3], p[2]);
    EXPECT_EQ(g_OnScreenPropList[4], nullptr);
    EXPECT_EQ(g_LastOnScreenProp, &g_OnScreenPropList[4]);
}

TEST_F(PropTick, AnEmptyStageHasOnlyTheTerminator) {
    g_OnScreenPropList[0] = (PropRecord *)&g_Props[3];
    chraiUpdateOnscreenPropCount();
    EXPECT_EQ(g_OnScreenPropCount, 0);
    EXPECT_EQ(g_OnScreenPropList[0], nullptr);
    EXPECT_EQ(g_LastOnScreenProp, g_OnScreenPropList);
}

TEST_F(PropTick, SixHundredPropsOnScreenFillTheListAndLogOnce) {
    std::vector<PropRecord *> p = props(PROP_POOL_SIZE);
    ASSERT_EQ(p.size(), (size_t)PROP_POOL_SIZE);
    for (int i = 0; i < PROP_POOL_SIZE; i++) {
        p[i]->flags |= PROPFLAG_ONSCREEN;
        p[i]->zDepth = (f32)i;
    }
    testing::internal::CaptureStderr();
    chraiUpdateOnscreenPropCount();
    chraiUpdateOnscreenPropCount();
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_OnScreenPropCount, ONSCREEN_PROP_LIST_SIZE - 1);
    EXPECT_EQ(g_OnScreenPropList[ONSCREEN_PROP_LIST_SIZE - 1], nullptr);
    EXPECT_EQ(g_OnScreenPropList[0], p[PROP_POOL_SIZE - 1]);
    size_t lines = 0;
    for (size_t at = text.find("more than 499 props on screen"); at != std::string::npos;
         at = text.find("more than 499 props on screen", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u);
    // The next stage may log it again.
    propTickStageReset();
    testing::internal::CaptureStderr();
    chraiUpdateOnscreenPropCount();
    text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("qv: props: more than 499 props on screen; the rest are left out\n"), std::string::npos);
}

// One character prop in room 1 with the flags; what each pass writes (the
// translucency group words and the closing scissor) and draws.
TEST_F(PropTick, RenderPassesDrawByFlagsAndStage) {
    init_player_data_ptrs_construct_viewports(1);
    playersMade = true;
    set_cur_player(0);
    g_BgRoomInfo[1].room_rendered = 1;
    struct Case {
        u8 flags;
        s32 stage;
        s32 pass;
        int opaque, alpha;
    };
    const u8 POST = PROPFLAG_RENDERPOSTBG, F20 = PROPFLAG_20;
    const Case cases[] = {
        {0, 1, 0, 1, 0},        {0, 1, 2, 0, 0},          {0, 1, 1, 0, 1},
        {POST, 1, 0, 0, 0},     {POST, 1, 2, 1, 0},       {POST, 1, 1, 0, 1},
        {F20, 1, 0, 0, 0},      {F20, 1, 2, 0, 0},        {F20, 1, 1, 1, 1},
        {F20 | POST, 1, 0, 0, 0}, {F20 | POST, 1, 2, 0, 0}, {F20 | POST, 1, 1, 1, 1},
        {0, 54, 0, 0, 0},       {0, 54, 2, 1, 0},         {0, 54, 1, 0, 1},
        {POST, 54, 0, 0, 0},    {POST, 54, 2, 0, 0},      {POST, 54, 1, 0, 1},
    };
    std::vector<PropRecord *> p = props(1);
    p[0]->flags |= PROPFLAG_ONSCREEN;
    chraiUpdateOnscreenPropCount();
    ASSERT_EQ(g_OnScreenPropCount, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << (int)c.flags << " stage " << c.stage << " pass " << c.pass);
        p[0]->flags = (u8)(PROPFLAG_ENABLED | PROPFLAG_ONSCREEN | c.flags);
        propTickSetStageForTest(c.stage);
        Gfx dl[16] = {};
        debCallTraceBegin();
        Gfx *end = chrpropsRenderPass(dl, 1, c.pass);
        std::vector<std::pair<u32, u32>> words;
        for (Gfx *g = dl; g < end; g++) words.push_back({g->w0, g->w1});
        EXPECT_EQ(debCallCount("chrRenderProp"), c.opaque + c.alpha);
        std::vector<std::pair<u32, u32>> want;
        if (c.alpha) {
            want.push_back({G_XLU_GROUP_WORD, 1});
            want.push_back({G_XLU_GROUP_WORD, 0});
        }
        ASSERT_EQ(words.size(), want.size() + 1);
        for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(words[i], want[i]);
        EXPECT_EQ(words.back().first, 0xED000000u) << "the pass ends with the view's scissor";
        // Another room's pass draws nothing of it.
        debCallTraceBegin();
        end = chrpropsRenderPass(dl, 2, c.pass);
        EXPECT_EQ(end, dl + 1);
        EXPECT_EQ(debCallCount("chrRenderProp"), 0);
    }
}

// The opaque passes go nearest first, the translucent pass farthest first;
// explosions are drawn without the group words.
TEST_F(PropTick, PassesWalkTheListInOppositeOrders) {
    init_player_data_ptrs_construct_viewports(1);
    playersMade = true;
    set_cur_player(0);
    g_BgRoomInfo[1].room_rendered = 1;
    g_BgRoomInfo[2].room_rendered = 1;
    std::vector<PropRecord *> chr = props(1);
    std::vector<PropRecord *> boom = props(1, PROP_TYPE_EXPLOSION);
    chr[0]->zDepth = 100.0f;
    boom[0]->zDepth = 500.0f;
    // The explosion's first room is not drawn: it is drawn in room 1.
    boom[0]->rooms[0] = 3;
    boom[0]->rooms[1] = 1;
    boom[0]->rooms[2] = PROP_ROOM_END;
    for (PropRecord *p : {chr[0], boom[0]}) p->flags |= PROPFLAG_ONSCREEN;
    chraiUpdateOnscreenPropCount();
    Gfx dl[16];
    for (s32 pass : {0, 1}) {
        debCallTraceBegin();
        Gfx *end = chrpropsRenderPass(dl, 1, pass);
        std::vector<std::string> drawn;
        for (s32 i = 0; i < debCallTraceCount(); i++) {
            std::string name = debCallTraceAt(i);
            if (name == "chrRenderProp" || name == "explosionRender") drawn.push_back(name);
        }
        if (pass == 0) {
            EXPECT_EQ(drawn, (std::vector<std::string>{"chrRenderProp", "explosionRender"}));
            EXPECT_EQ(end - dl, 1);
        } else {
            EXPECT_EQ(drawn, (std::vector<std::string>{"explosionRender", "chrRenderProp"}));
            EXPECT_EQ(end - dl, 3);
        }
    }
}

// The use search starts from the nearest prop and stops at the first test
// that answers 0; with nothing usable the action reports 1.
TEST_F(PropTick, TheUseSearchStartsFromTheNearest) {
    init_player_data_ptrs_construct_viewports(1);
    playersMade = true;
    set_cur_player(0);
    std::vector<PropRecord *> p = props(3, PROP_TYPE_DOOR);
    for (int i = 0; i < 3; i++) {
        p[i]->zDepth = (f32)(100 * (i + 1));
        p[i]->flags |= PROPFLAG_ONSCREEN;
    }
    chraiUpdateOnscreenPropCount();
    debCallTraceBegin();
    EXPECT_EQ(propFindForInteract(), nullptr);
    EXPECT_EQ(jarn_interact_object(), 1);
}

TEST_F(PropTick, RoomListsIntersect) {
    const s32 empty[] = {-1}, a[] = {1, 4, 7, -1}, b[] = {3, 7, -1}, c[] = {2, 5, -1};
    EXPECT_EQ(roomListsIntersect(empty, a), 0);
    EXPECT_EQ(roomListsIntersect(a, empty), 0);
    EXPECT_EQ(roomListsIntersect(a, b), 1);
    EXPECT_EQ(roomListsIntersect(a, c), 0);
}

// The first player in the order runs the frame's housekeeping, the others
// only their walk.
// The ticks a started tracer lives: its head advances by its speed each tick
// (one tick a frame) from its random start until it passes its length.
static s32 beamTicks(const BeamRecord &b) {
    f32 head = b.unk28;
    s32 n = 0;
    while (head < b.unk1c && n < 10000) {
        head += b.unk20 * 1.0f;
        n++;
    }
    return n;
}

// A guard's tracer and a hand's tracer fade through the tick walk, each once
// a tick, and are not drawn once finished.
TEST_F(PropTick, TracersOfCharactersAndHandsRunOutThroughTheTick) {
    players(1, {{0.0f, 0.0f, 0.0f}});
    PropRecord *viewer = playerGetRecord(0)->prop;
    chrpropActivate(viewer);
    PropRecord *guardProp = props(1, PROP_TYPE_CHR)[0];
    ChrRecord guard = {};
    guardProp->chr = &guard;
    const f32 savedDelta = g_GlobalTimerDelta;
    g_ClockTimer = 1;
    g_GlobalTimerDelta = 1.0f;
    const coord3d from = {{0.0f, 0.0f, 0.0f}}, to = {{0.0f, 0.0f, 3000.0f}};
    BeamRecord *beams[] = {&guard.beams[1], &playerGetRecord(0)->hands[0].weapon_beam};
    s32 ticks[2];
    for (s32 i = 0; i < 2; i++) {
        *beams[i] = {};
        // A laser at 3000 units: 750 a tick from a start behind the gun.
        CapBeamLengthAndDecideIfRendered(beams[i], ITEM_LASER, &from, &to);
        ASSERT_EQ(beams[i]->unk00, 0);
        ticks[i] = beamTicks(*beams[i]);
        ASSERT_GT(ticks[i], 1);
    }
    for (s32 t = 1; t <= ticks[0] || t <= ticks[1]; t++) {
        chrpropTick();
        for (s32 i = 0; i < 2; i++) EXPECT_EQ(beams[i]->unk00 == -1, t >= ticks[i]) << "beam " << i << " tick " << t;
    }
    Gfx buf[8];
    for (BeamRecord *b : beams) EXPECT_EQ(gunRenderBeam(buf, b, 1), buf);
    g_GlobalTimerDelta = savedDelta;
    guardProp->chr = nullptr;
}

TEST_F(PropTick, OnlyTheFirstPlayerRunsTheFramesHousekeeping) {
    players(2, {{0.0f, 0.0f, 0.0f}});
    for (s32 n = 0; n < 2; n++) {
        set_cur_player(n);
        debCallTraceBegin();
        // The alarm, gas and clock step ends by clearing the remote-mine
        // trigger bits.
        g_RemoteMineOwnerTriggerFlag = 1;
        propsTick();
        const int first = get_player_position_in_shuffled(n) == 0;
        EXPECT_EQ(g_RemoteMineOwnerTriggerFlag == 0, first == 1) << "player " << n;
        EXPECT_EQ(debCallCount("loop_set_sound_effect_all_slots"), first) << "player " << n;
    }
}

} // namespace
