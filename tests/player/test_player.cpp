// The player records: start values, the front end's record, the tick order
// and its random draws, the queries on the current player, the snapshot
// holes, and the tick of the other players' bodies.
#include <gtest/gtest.h>

#include "deb.h"

#include "game/chr/chr.h"
#include "game/chr/chranim.h"
#include "game/core/viewport.h"
#include "game/menu/menu.h"
#include "game/model/animtable.h"
#include "game/player/player.h"
#include "game/prop/propcoll.h"
#include "level/level_fixture.h"
#include "port_settings.h"
#include "random.h"
#include "game/player/jarnfade.h"
#include "snd.h"

#include <math.h>
#include <stddef.h>
#include <vector>

namespace {

// Googletest builds a new fixture object for each test, so the saved seed, the banks and the views
// are taken before the test body prepares its stage, and are given up after TearDown has run.
class PlayerRecords : public ::testing::Test {
protected:
    // Runs while the members of derived fixtures still exist, so the characters are detached
    // before the prop and chr they were attached with are destroyed. The recording animation ops
    // must go too, or later tests would keep writing into this file's vectors.
    void TearDown() override {
        chrDetachAllForTest();
        playerSetBodyAnimOps(nullptr);
        g_randomSeed = savedSeed;
    }
    // Initialised with the object, before any stage preparation or randomSetSeed can change the
    // generator.
    u64 savedSeed = g_randomSeed;
    TestBanks banks;
    SavedViews views;
};

// Checks the records in two stages: first as prepareStage leaves them, then after the two resets.
// Integer fields are cast to f32 so that one row type and one comparison serve for both kinds.
TEST_F(PlayerRecords, StartValues) {
    LevelTest::prepareStage(1);
    player *p = playerGetRecord(0);
    ASSERT_NE(p, nullptr);
    // The field of view is a port setting, so fovy and zoominfovynew are compared with the current
    // value and not with a constant.
    const f32 fov = portFovForPlayer(0);
    struct Row {
        const char *field;
        f32 actual, expected;
    } rows[] = {
        {"pos2.z", p->pos2.z, 1.0f},
        {"offset.y", p->offset.y, 1.0f},
        {"crouchpos", (f32)p->crouchpos, 2.0f},
        {"autocrouchpos", (f32)p->autocrouchpos, 2.0f},
        {"collisionenabled", (f32)p->collisionenabled, 1.0f},
        {"jarnhealth", p->jarnhealth, 1.0f},
        {"apparenthealth", p->apparenthealth, 1.0f},
        {"actual_armor", p->actual_armor, 1.0f},
        {"jarnarmour", p->jarnarmour, 0.0f},
        {"healthshowtime", (f32)p->healthshowtime, -1.0f},
        {"autoxaimtime60", (f32)p->autoxaimtime60, -1.0f},
        {"curRoomIndex", (f32)p->curRoomIndex, -1.0f},
        {"jarnmesscnt", (f32)p->jarnmesscnt, -1.0f},
        {"last_kill_time[3]", (f32)p->last_kill_time[3], -1.0f},
        {"automovecentre", (f32)p->automovecentre, 1.0f},
        {"vv_cosverta", p->vv_cosverta, 1.0f},
        {"vv_verta", p->vv_verta, -4.0f},
        {"colourfadetimemax60", p->colourfadetimemax60, -1.0f},
        {"jarnfadetime60", p->jarnfadetime60, -1.0f},
        {"colourfadebluenew", (f32)p->colourfadebluenew, 255.0f},
        {"outside_watch_menu", (f32)p->outside_watch_menu, 1.0f},
        {"pause_watch_position", p->pause_watch_position, -25.0f},
        {"headdamp", p->headdamp, 0.93f},
        {"headupsum.y", p->headupsum.y, 14.285714f},
        {"standlook[1].z", p->standlook[1].z, 1.0f},
        {"viewports[1] scale x", (f32)p->viewports[1].vp.vscale[0], 640.0f},
        {"viewports[0] trans z", (f32)p->viewports[0].vp.vtrans[2], 511.0f},
        {"guncrossdamp", p->guncrossdamp, 0.9f},
        {"tileColor alpha", (f32)p->tileColor[3], 0.0f},
        {"c_screenwidth", p->c_screenwidth, 320.0f},
        {"c_halfheight", p->c_halfheight, 120.0f},
        {"c_perspfovy", p->c_perspfovy, 46.0f},
        {"c_lodscalezu32", (f32)p->c_lodscalezu32, 65536.0f},
        {"screensize x1", p->screensize.x1, 320.0f},
        {"aspect", p->aspect, 4.0f / 3.0f},
        {"damagetype", (f32)p->damagetype, 7.0f},
        {"handmodelitem[1]", (f32)p->handmodelitem[1], -1.0f},
        {"eyeheight", p->eyeheight, 1.0f},
        {"viewlagsum.z", p->viewlagsum.z, 9.999998f},
        {"fovy", p->fovy, fov},
        {"zoominfovynew", p->zoominfovynew, fov},
    };
    for (const Row &r : rows) EXPECT_FLOAT_EQ(r.actual, r.expected) << r.field;
    // What the stage load's per-stage and per-life resets add.
    init_player_JARNdata_stats();
    init_player_JARNdata();
    // A Row copies the field's value when the table is built, so this second table has to come
    // after both resets. The pitch appears in two forms: vv_verta of -4 is 356 in vv_verta360,
    // that is 360 - 4.
    Row loaded[] = {
        {"lookdowndrop", p->lookdowndrop, 15.0f},
        {"registeredroom", (f32)p->registeredroom, -1.0f},
        {"vv_verta360", p->vv_verta360, 356.0f},
        {"gunsightmode", (f32)p->gunsightmode, 2.0f},
        {"magnetattracttime", (f32)p->magnetattracttime, -1.0f},
        {"sniper_zoom", p->sniper_zoom, 15.0f},
        {"camera_zoom", p->camera_zoom, 20.0f},
        {"vv_verta", p->vv_verta, -4.0f},
    };
    for (const Row &r : loaded) EXPECT_FLOAT_EQ(r.actual, r.expected) << r.field;
    EXPECT_NE(p->ptr_hand_weapon_buffer[0], nullptr);
    EXPECT_NE(p->ptr_hand_weapon_buffer[1], nullptr) << "solo: a left-hand buffer too";
    EXPECT_EQ(g_VisibleToGuardsFlag, 1);
    EXPECT_EQ(obj_collision_flag, 1);
    // The record lives in the stage bank.
    EXPECT_EQ(g_CurrentPlayer, p);
    EXPECT_EQ(g_playerPerm, &g_playerPlayerData[0]);
}

// The view is set before the stage is prepared because the record takes it at creation. Asking for
// zero players still yields one record, and index 1 then gives null.
TEST_F(PlayerRecords, FrontEndRecordTakesTheVideoView) {
    viSetViewSize(300, 200);
    viSetViewPosition(7, 9);
    LevelTest::prepareStage(0);
    EXPECT_EQ(getPlayerCount(), 1);
    const player *p = playerGetRecord(0);
    EXPECT_EQ(p->viewx, 300);
    EXPECT_EQ(p->viewy, 200);
    EXPECT_EQ(p->viewleft, 7);
    EXPECT_EQ(p->viewtop, 9);
    EXPECT_EQ(playerGetRecord(1), nullptr);
}

TEST_F(PlayerRecords, SpawnRandomIsConsecutiveFromOneDraw) {
    randomSetSeed(1234);
    // The expectation is drawn from a local copy of the state, so working it out costs the real
    // generator nothing and the two states can be compared afterwards.
    u64 state = g_randomSeed;
    s32 first = (s32)(randomGetNextFrom(&state) & 0xFF);
    LevelTest::prepareStage(4);
    ASSERT_EQ(getPlayerCount(), 4);
    // The mask applies to the base alone and n is added after it, so the values may pass 255: a
    // base of 254 would give 254, 255, 256 and 257.
    for (s32 n = 0; n < 4; n++) EXPECT_EQ(playerGetRecord(n)->spawnrandom, first + n) << "player " << n;
    EXPECT_EQ(g_randomSeed, state) << "one draw for the stage";
}

// The order the shuffle must give, computed from the generator.
static std::vector<s32> handShuffle(u64 *state) {
    std::vector<s32> order = {0, 1, 2, 3};
    // Three draws settle four places: the first picks among four entries, the second among three,
    // the third among two, and the last entry is whatever remains.
    for (u32 i = 0; i < 3; i++) {
        // j never falls below i, so places already settled stay put. With draws 6, 4 and 1, j is
        // 2, 2 and 3, and the order goes from 0123 to 2103, 2013 and finally 2031.
        u32 j = i + randomGetNextFrom(state) % (4 - i);
        std::swap(order[i], order[j]);
    }
    return order;
}

// The whole generator state is compared on every tick, so a draw too many or too few shows at
// once, even where the resulting order happens to agree. All four ids are shuffled in solo as
// well, which keeps the random sequence independent of the player count.
TEST_F(PlayerRecords, ShuffleDrawsThreeEveryTickWhateverThePlayerCount) {
    for (s32 players : {1, 4}) {
        SCOPED_TRACE(players);
        LevelTest::prepareStage(players);
        // Seeded after prepareStage, because preparing a stage takes a draw of its own.
        randomSetSeed(0x5EED);
        u64 state = g_randomSeed;
        for (s32 tick = 0; tick < 20; tick++) {
            std::vector<s32> want = handShuffle(&state);
            shuffle_player_ids();
            EXPECT_EQ(g_randomSeed, state) << "tick " << tick;
            for (s32 i = 0; i < 4; i++) EXPECT_EQ(array_PLAYER_IDs[i], want[i]) << "tick " << tick;
            // Ids at or above the player count are skipped, so in solo player 0 is first wherever
            // the shuffle has put it.
            if (players == 1) {
                EXPECT_EQ(get_nth_player_from_shuffled(0), 0);
                EXPECT_EQ(get_player_position_in_shuffled(0), 0);
            }
        }
    }
}

TEST_F(PlayerRecords, TwoPlayersInTheOrder3102) {
    LevelTest::prepareStage(2);
    // With two players the ids 3 and 2 are passed over, which leaves 1 and then 0. Player 1 is
    // therefore at position 0 and player 0 at position 1; a request for a third player falls back
    // to 0.
    const s32 order[4] = {3, 1, 0, 2};
    memcpy(array_PLAYER_IDs, order, sizeof order);
    EXPECT_EQ(get_nth_player_from_shuffled(0), 1);
    EXPECT_EQ(get_nth_player_from_shuffled(1), 0);
    EXPECT_EQ(get_nth_player_from_shuffled(2), 0) << "fewer players than asked for";
    EXPECT_EQ(get_player_position_in_shuffled(0), 1);
    EXPECT_EQ(get_player_position_in_shuffled(1), 0);
}

// An item without a pickup model gives -1. Three of the pairs are neighbours with different
// answers, 1 and 2, 29 and 30, 88 and 89, so a lookup shifted by one item would fail.
TEST_F(PlayerRecords, PickupModelsOfHeldWeapons) {
    const struct {
        s32 item, model;
    } rows[] = {{1, -1}, {2, 186}, {23, -1}, {29, 199}, {30, -1}, {88, 333}, {89, -1}};
    for (const auto &r : rows) EXPECT_EQ(getPropForHeldItem(r.item), r.model) << "item " << r.item;
}

// The position stays within 0 to 2 and the adjusting call returns the clamped result. After the
// second call crouchpos is 2, so with autocrouchpos at 0 both getters must report the smaller one,
// 0.
TEST_F(PlayerRecords, CrouchClampsAndTheLowerOfTheTwo) {
    LevelTest::prepareStage(1);
    player *p = g_CurrentPlayer;
    EXPECT_EQ(currentPlayerAdjustCrouchPos(-5), 0);
    EXPECT_EQ(currentPlayerAdjustCrouchPos(5), 2);
    p->autocrouchpos = 0;
    EXPECT_EQ(currentPlayerGetCrouchPos(), 0);
    EXPECT_EQ(playerGetCrouchPos(0), 0);
}

// The player's height values, and the footprint, size and floor the prop
// queries read from them: a dead player still blocks in solo, not in a match.
TEST_F(PlayerRecords, DeadPlayersHeightValuesInSoloAndMultiplayer) {
    for (s32 players : {1, 2}) {
        SCOPED_TRACE(players);
        LevelTest::prepareStage(players);
        PropRecord prop = {};
        prop.type = PROP_TYPE_VIEWER;
        // The last record is used, so the match pass works on index 1 and a prop lookup that
        // merely answered 0 would be caught.
        player *p = playerGetRecord(players - 1);
        p->prop = &prop;
        p->jarndead = 1;
        // The values are chosen to tell the sums apart. The top is feety + eyeheight, 100 + 160 =
        // 260, without the dip or the ducking offset, while the height further down includes both:
        // 160 - 2 - 8 = 150. The ground height of 96 differs from feety for the same reason.
        p->feety = 100.0f;
        p->stanHeight = 96.0f;
        p->eyeheight = 160.0f;
        p->landdip = -2.0f;
        p->ducking_height_offset = -8.0f;
        p->collision_info.collision_radius = 30.0f;
        p->collision_bounds = {{{130, 50}, {100, 80}, {70, 50}, {100, 20}}};
        rect4f bounds = {};
        // Starting at -1 shows that a 0 in the match pass was written by the query and not left
        // over; count below does the same.
        s32 kind = -1;
        f32 top = 0.0f, bottom = 0.0f;
        jarnviewGetPropHeightRelatedValues(&prop, &bounds, &kind, &top, &bottom);
        coord2d *polygon = nullptr;
        s32 count = -1;
        f32 ptop = 0.0f, pbottom = 0.0f;
        chraiGetCollisionBounds(&prop, &polygon, &count, &ptop, &pbottom);
        if (players == 1) {
            EXPECT_EQ(kind, 4);
            EXPECT_FLOAT_EQ(bottom, 100.0f);
            EXPECT_FLOAT_EQ(top, 260.0f);
            EXPECT_FLOAT_EQ(bounds.points[3].y, 20.0f);
            ASSERT_EQ(count, 4);
            // The polygon is not a copy: it points into the player's record and is good only as
            // long as that record is. The first query fills the caller's own bounds instead.
            EXPECT_EQ(polygon, p->collision_bounds.points);
            EXPECT_FLOAT_EQ(pbottom, 100.0f);
            EXPECT_FLOAT_EQ(ptop, 260.0f);
            // The footprint is a diamond around x 100, z 50, reaching 30 each way. The outside
            // point lies within its bounding square, but is 29 off on both axes, and 29 + 29
            // exceeds 30, so a plain box test would wrongly accept it.
            coord3d inside = {100, 0, 50}, outside = {129, 0, 21};
            EXPECT_EQ(chrpropTestPointInPolygon(&inside, polygon, count), 1);
            EXPECT_EQ(chrpropTestPointInPolygon(&outside, polygon, count), 0);
        } else {
            EXPECT_EQ(kind, 0);
            EXPECT_EQ(count, 0);
        }
        f32 radius = 0.0f, height = 0.0f, step = 0.0f;
        chrpropGetCollisionBounds(&prop, &radius, &height, &step);
        EXPECT_FLOAT_EQ(radius, 30.0f);
        EXPECT_FLOAT_EQ(height, 150.0f);
        EXPECT_FLOAT_EQ(step, 30.0f);
        EXPECT_FLOAT_EQ(propGetGroundHeight(&prop), 96.0f);
        // A prop's own line tests switch its player's collision off and on.
        propSetCollisionEnabled(&prop, 0);
        EXPECT_EQ(p->collisionenabled, 0);
        // The solo pass shows the change here: the count goes from 4 to 0 though nothing but the
        // collision switch has moved.
        chraiGetCollisionBounds(&prop, &polygon, &count, &ptop, &pbottom);
        EXPECT_EQ(count, 0);
        propSetCollisionEnabled(&prop, 1);
        EXPECT_EQ(p->collisionenabled, 1);
        EXPECT_EQ(getPlayerPointerIndex(&prop), players - 1);
        PropRecord other = {};
        EXPECT_EQ(getPlayerPointerIndex(&other), -1);
        // prop is a local of this pass, so the record must let go of it before it goes out of
        // scope.
        p->prop = nullptr;
    }
}

TEST_F(PlayerRecords, OneHoleSpanPerRecord) {
    LevelTest::prepareStage(3);
    // The callback is a lambda without captures, so it can reach the list only if that is static.
    // Static storage also outlives a run of the test, hence the clear.
    static std::vector<std::pair<void *, u32>> holes;
    holes.clear();
    portPlayerRenderHoles([](void *start, u32 size) { holes.push_back({start, size}); });
    ASSERT_EQ(holes.size(), 3u);
    // One unbroken span, from the start of armor_display_values to the end of the watch's static
    // command band. It is computed from the struct's layout, so it follows when fields between the
    // two move.
    const u32 span = (u32)(offsetof(player, buffer_for_watch_static_DL) + sizeof(Gfx) * PLAYER_WATCH_BAND_CMDS -
                           offsetof(player, armor_display_values));
    for (s32 n = 0; n < 3; n++) {
        EXPECT_EQ(holes[n].first, (void *)playerGetRecord(n)->armor_display_values);
        EXPECT_EQ(holes[n].second, span);
    }
}

// --- The other players' bodies --------------------------------------------------------

struct BodyCall {
    ModelAnimation *anim;
    f32 frame, speed;
};
// At namespace scope because the ops are lambdas without captures; SetUp empties both lists.
std::vector<BodyCall> sAnimCalls;
std::vector<f32> sSpeedCalls;

// The initialisers follow the order of the struct's fields. Starting an animation and changing its
// speed are recorded, the other three do nothing, and none of them reads the model it is given.
const PlayerBodyAnimOps sRecordingOps = {
    [](Model *, ModelAnimation *a, s32, f32 frame, f32 speed, f32) { sAnimCalls.push_back({a, frame, speed}); },
    [](Model *, f32, f32) {},
    [](Model *, f32) {},
    [](Model *, f32 speed, f32) { sSpeedCalls.push_back(speed); },
    [](Model *, const coord3d *, f32) {},
};

class PlayerBodies : public PlayerRecords {
protected:
    // The stage comes first, as it creates the record that body points to. Player 0 is current and
    // the prop belongs to player 1, so playerTick treats it as another player's body. The fixed id
    // order and tick count keep the results repeatable.
    void SetUp() override {
        LevelTest::prepareStage(2);
        sAnimCalls.clear();
        sSpeedCalls.clear();
        playerSetBodyAnimOps(&sRecordingOps);
        for (s32 i = 0; i < 4; i++) array_PLAYER_IDs[i] = i;
        set_cur_player(0);
        body = playerGetRecord(1);
        body->prop = &prop;
        // A non-null address is what matters here; the ops ignore their model argument.
        body->bodyModel = (Model *)&modelStandin;
        chrAttachForTest(&prop, &chr);
        g_PlayerTickCount = 5;
    }
    ModelAnimation *pick(const weapon_firing_animation_table *t) { return t[0].anim; }
    // Turns a table offset into the animation's address. With no table loaded the offset itself
    // serves as the address, and is only compared, never read.
    ModelAnimation *at(s32 offset) {
        return ptr_animation_table ? (ModelAnimation *)(ptr_animation_table + offset)
                                   : (ModelAnimation *)(uintptr_t)offset;
    }

    PropRecord prop = {};
    ChrRecord chr = {};
    player *body = nullptr;
    u32 modelStandin[64] = {};
    PropRecord weaponProps[2] = {};
    WeaponObjRecord weapons[2] = {};
};

TEST_F(PlayerBodies, HoldClassMotionSpeedAndTurn) {
    // Each row gives the inputs of one tick and the animation, speed and turn they must lead to. A
    // sideways step turns the body to 90 or -90 degrees, opposite in sign to speedsideways. The
    // turn moves by up to 15 a call and stops at its target: 30 becomes 15, while 80 stops at 90
    // and -10 at 0.
    struct Row {
        const char *name;
        s32 right, left;  // items held, 0 none
        s32 crouch;
        f32 sideways, theta, forwards;
        s32 headanim;
        f32 turnBefore;
        ModelAnimation *anim;
        f32 speed, turn;
    } rows[] = {
        {"pistol standing", 4, 0, 2, 0, 0, 0.02f, 0, 30, pick(pistol_firing_animation_group1), 0.1f, 15},
        {"rifle walking", 8, 0, 2, 0, 0, 0.3f, 0, 0, pick(rifle_walking_firing_animation_group), 0.3f, 0},
        {"rifle running", 8, 0, 2, 0, 0.1f, 0.6f, 1, -10, pick(rifle_running_firing_animation_group), 0.5f, 0},
        {"pistol backwards", 4, 0, 2, 0, -0.2f, -0.3f, 0, 0, pick(pistol_walking_firing_animation_group), -0.3f,
         0},
        {"two weapons, left step", 8, 4, 2, -1, 0, 0, 0, 80, pick(sideways_right_firing_animation_group), 0.5f, 90},
        {"rifle, right step", 8, 0, 2, 1, 0, 0, 0, -80, pick(sideways_right_firing_animation_group), 0.5f, -90},
        {"rifle crouching", 8, 0, 1, 0, 0, 0.5f, 0, 0, pick(crouched_rifle_firing_animation_groupA), 0.1f, 0},
        {"unarmed standing", 0, 0, 2, 0, 0, 0, 0, 0, at(0x8194), 0.25f, 0},
        {"knife walks unarmed", 2, 0, 2, 0, 0, 0.5f, 0, 0, at(0x8204), 0.5f, 0},
        {"unarmed running", 0, 0, 2, 0, 0, 0.9f, 1, 0, at(0x777C), 0.5f, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        weapons[0].weaponnum = (s8)r.right;
        weapons[1].weaponnum = (s8)r.left;
        for (s32 h = 0; h < 2; h++) {
            weaponProps[h].type = PROP_TYPE_WEAPON;
            weaponProps[h].weapon = &weapons[h].base;
            // Empty hands are told by the null pointer; the weapon record behind it is filled in
            // either way.
            chr.weapons_held[h] = (h ? r.left : r.right) ? &weaponProps[h] : nullptr;
        }
        body->crouchpos = r.crouch;
        body->speedsideways = r.sideways;
        body->speedtheta = r.theta;
        body->speedforwards = r.forwards;
        body->headanim = r.headanim;
        body->bodyturnangle = r.turnBefore;
        // Forgets the last row's animation. The two side-step rows expect the same one, and
        // without this the second would count as already playing and start nothing.
        body->players_cur_animation = 0;
        sAnimCalls.clear();
        const u32 ticks = g_PortHwChrsTicked;
        playerTick(&prop);
        ASSERT_EQ(sAnimCalls.size(), 1u);
        EXPECT_EQ(sAnimCalls[0].anim, r.anim);
        EXPECT_FLOAT_EQ(sAnimCalls[0].speed, r.speed);
        EXPECT_FLOAT_EQ(body->bodyanimspeed, r.speed);
        EXPECT_FLOAT_EQ(body->bodyturnangle, r.turn);
        EXPECT_EQ(g_PortHwChrsTicked, ticks + 1);
        EXPECT_TRUE(chr.hidden & CHRHIDDEN_FREEZE);
        EXPECT_EQ(chr.actiontype, 25);
    }
    // The same animation at another speed only changes the speed.
    body->speedforwards = 0.45f;
    // The body is still in the last row's state, running unarmed with 0.9 held to 0.5. A forward
    // speed of 0.45 is below that limit and goes through unchanged.
    sAnimCalls.clear();
    playerTick(&prop);
    EXPECT_TRUE(sAnimCalls.empty());
    ASSERT_FALSE(sSpeedCalls.empty());
    EXPECT_FLOAT_EQ(sSpeedCalls.back(), 0.45f);
}

TEST_F(PlayerBodies, ADeadBodyKeepsItsDeathAnimation) {
    body->jarndead = 1;
    playerTick(&prop);
    ASSERT_EQ(sAnimCalls.size(), 1u);
    const s32 chosen = body->players_cur_animation;
    bool listed = false;
    // The list ends with a zero offset. The record keeps its animation as 32 bits, so the address
    // is cut down the same way before the two are compared.
    for (const s32 *d = g_jarnviewJarnDeathAnimations; *d; d++) listed |= (s32)(uintptr_t)at(*d) == chosen;
    EXPECT_TRUE(listed);
    EXPECT_FLOAT_EQ(sAnimCalls[0].speed, 0.5f);
    // Taken after the first dead tick, so that only a draw made while keeping the animation would
    // show.
    const u64 seed = g_randomSeed;
    playerTick(&prop);
    EXPECT_EQ(sAnimCalls.size(), 1u) << "kept";
    EXPECT_EQ(body->players_cur_animation, chosen);
    EXPECT_EQ(g_randomSeed, seed) << "no draw for a kept animation";
    // Alive again, the body walks.
    body->jarndead = 0;
    playerTick(&prop);
    EXPECT_EQ(sAnimCalls.size(), 2u);
}

TEST_F(PlayerBodies, OwnBodyAndSoloAreNotAnimated) {
    set_cur_player(1);
    // Set beforehand so that its clearing can be seen.
    prop.flags = 0x02;
    playerTick(&prop);
    EXPECT_TRUE(sAnimCalls.empty());
    EXPECT_EQ(prop.flags & 0x02, 0) << "the own body is not on screen";
    // A prop that no player record owns: the tick returns 0 and still clears the flag.
    PropRecord bare = {};
    bare.flags = 0x02;
    EXPECT_EQ(playerTick(&bare), 0);
    EXPECT_EQ(bare.flags & 0x02, 0);
}

} // namespace

namespace {

class PlayerInterface : public PlayerRecords {
protected:
    void SetUp() override {
        // Earlier tests may leave the sound module's voice states all playing;
        // the hands' loops need free ones.
        portSndKillAllSfx(nullptr);
        PlayerRecords::SetUp();
    }
    // The variable is removed before the switches are reset, so a value read during this test
    // cannot carry over to the next. Ending the trace here covers a test that stopped before its
    // own end call.
    void TearDown() override {
        unsetenv("QV_HUDGAUGE");
        playerTestResetSwitches();
        debCallTraceEnd();
        PlayerRecords::TearDown();
    }
};

// The gauges by the switch, the watch and a health change being shown (the
// multiplayer menus ask for none here).
TEST_F(PlayerInterface, GaugesFollowTheSwitchTheWatchAndTheShowTime) {
    // An open watch hides the gauges even when the switch is "1". Otherwise "1" draws them at all
    // times, and the unset switch only while healthshowtime is not negative. The shown health
    // jumps to the true one in a single case: switch "1", no watch and no change being shown.
    struct Row {
        const char *hudgauge;
        s32 watch, showtime;
        s32 drawn;
        bool synced;  // the shown values took the true ones
    } rows[] = {
        {nullptr, 0, 5, 1, false}, {nullptr, 0, -1, 0, false}, {nullptr, 3, 5, 0, false},
        {"1", 0, 5, 1, false},     {"1", 0, -1, 1, true},      {"1", 3, -1, 0, false},
        {"0", 0, -1, 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.hudgauge ? r.hudgauge : "unset") << " watch " << r.watch << " show "
                                        << r.showtime);
        LevelTest::prepareStage(1);
        if (r.hudgauge) setenv("QV_HUDGAUGE", r.hudgauge, 1);
        else unsetenv("QV_HUDGAUGE");
        playerTestResetSwitches();
        player *p = g_CurrentPlayer;
        p->watch_animation_state = r.watch;
        p->healthshowtime = r.showtime;
        p->jarnhealth = 0.25f;
        p->apparenthealth = 0.75f;
        debCallTraceBegin();
        // Room for everything the HUD may draw (arcs, counters, texts): a
        // player an earlier test armed draws far more than the gauges.
        static Gfx list[4096];
        Gfx *end = maybe_mp_interface(list);
        // The gauge bars' own combiner marks them.
        s32 gauges = 0;
        // Only commands up to the returned end are scanned, since the static list still holds
        // those of earlier rows. Both words must match for a command to count.
        for (Gfx *g = list; g < end; g++) gauges += g->w0 == 0xFCFFFFFFu && g->w1 == 0xFFFE793Cu;
        EXPECT_EQ(gauges, r.drawn);
        EXPECT_FLOAT_EQ(p->apparenthealth, r.synced ? 0.25f : 0.75f);
        // The hands are updated once a frame whether or not the gauges are drawn.
        EXPECT_EQ(debCallCount("gunUpdateAndFireBothHands"), 1);
        debCallTraceEnd();
    }
    // A detached camera draws texts and the fade only (no texts here: earlier
    // tests may leave message boxes up).
    hudmsgBottomReset();
    jarnviewResetUpperTextDisplay();
    g_CurrentPlayer->cameramode = 1;
    // A full fraction makes the fade emit its commands, so the list must grow by exactly their
    // number and any other drawing would show.
    g_CurrentPlayer->colourscreenfrac = 1.0f;
    debCallTraceBegin();
    static Gfx list[4096];
    EXPECT_EQ(maybe_mp_interface(list), list + FADE_TINT_COMMANDS);
    EXPECT_EQ(debCallCount("gunUpdateAndFireBothHands"), 0);
    debCallTraceEnd();
}

// The two loops sit on different hands of different players, so stopping both takes a pass over
// every player and both hands. Player 1 is made current because a cleanup that simply left player
// 0 current would otherwise go unnoticed.
TEST_F(PlayerInterface, StageEndStopsEveryHandsLoopingSound) {
    LevelTest::prepareStage(2);
    const s32 stopped = g_sndTestLog.stopped;
    playerGetRecord(0)->hands[1].audioHandle = sndPlaySfx(nullptr, 62, nullptr);
    playerGetRecord(1)->hands[0].audioHandle = sndPlaySfx(nullptr, 65, nullptr);
    set_cur_player(1);
    cleanupplayersoundrelated();
    EXPECT_EQ(g_sndTestLog.stopped - stopped, 2);
    EXPECT_EQ(get_cur_playernum(), 1) << "the current player is put back";
}

} // namespace
