// The stage start from a setup's intro section: start pads accepted or
// excluded, starting items and ammo, the watch time, the choice of an
// overview camera, the test spawn point, and damaged sections (no pads, too
// many start pads, a pad number past the table, no end record).
#include "player/items_fixture.h"

#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnmove.h"
#include "game/player/tank.h"
#include "game/prop/setup.h"
#include "level/stan_fixture.h"
#include "random.h"

#include "../../tools/testcart_levels.h"

#include <stdlib.h>

#include <functional>
#include <vector>

namespace {

struct Pad {
    float x, z;
    float lookx, lookz;
};

// A setup of pads (named "p<i>", on the one-room grid when inside it) and
// an intro section that intro writes; end adds the END record.
std::vector<uint8_t> introFile(const std::vector<Pad> &pads, const std::function<void(TcLevelWriter &)> &intro,
                               bool end = true) {
    TcLevelWriter w;
    uint32_t hdr[10];
    for (uint32_t &h : hdr) h = w.reserve32();
    for (int i : {0, 1, 3, 4, 5, 7, 9}) w.patch32(hdr[i], 0);
    std::vector<uint32_t> names;
    for (size_t i = 0; i < pads.size(); i++) {
        names.push_back(w.pos());
        char name[16];
        snprintf(name, sizeof name, "p%u", (unsigned)i);
        w.keepBytes((const uint8_t *)name, strlen(name) + 1);
    }
    w.align(4);
    w.patch32(hdr[8], pads.empty() ? 0 : w.pos());
    for (uint32_t n : names) w.u32(n);
    if (!pads.empty()) w.u32(0);
    w.patch32(hdr[6], pads.empty() ? 0 : w.pos());
    for (size_t i = 0; i < pads.size(); i++) {
        const float v[9] = {pads[i].x, 0, pads[i].z, 0, 1, 0, pads[i].lookx, 0, pads[i].lookz};
        for (float f : v) w.f32(f);
        w.u32(names[i]);
        w.u32(0);
    }
    if (!pads.empty()) w.zeros(44);
    w.patch32(hdr[2], w.pos());
    intro(w);
    if (end) {
        w.u16(0);
        w.u8(0);
        w.u8(INTROTYPE_END);
    }
    return w.finish().native;
}

// A record's kind word: the kind is its last byte in file order.
void kind(TcLevelWriter &w, int k) {
    w.u16(0);
    w.u8(0);
    w.u8((uint32_t)k);
}

class IntroSection : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // Pads are in world units at a world scale of 1 (an earlier stage
        // may have left another).
        bgSetStageScales(1.0f, 1.0f);
        stanBindOneRoom(stan);
        jarncameraTestReset();
        jarnintroTestReset();
        unsetenv("QV_SPAWNXYZ");
        unsetenv("QV_SPAWNLOOK");
    }
    void TearDown() override {
        unsetenv("QV_SPAWNXYZ");
        unsetenv("QV_SPAWNLOOK");
        setupLoadFromMemory(57, nullptr, 0);
        jarncameraTestReset();
        jarnintroTestReset();
        stanUnbindForTest();
        ItemsTest::TearDown();
    }
    // Loads the file and sets the player up from it, with between the two
    // what between does; the log.
    std::string start(std::vector<uint8_t> bytes, const std::function<void()> &between = [] {}) {
        file = std::move(bytes);
        return stderrOf([&] {
            setupLoadFromMemory(57, file.data(), (u32)file.size());
            between();
            jarnviewLoadSetupIntroSection();
        });
    }
    StanFile stan;
    std::vector<uint8_t> file;
};

void spawn(TcLevelWriter &w, int pad, int slot = 0) {
    kind(w, INTROTYPE_SPAWN);
    w.s32(pad);
    w.s32(slot);
}

// A stage without an intro section: the fist, the default start on the
// nearest free tile point, heading 0, no overview camera or swirl.
TEST_F(IntroSection, NoIntroSection) {
    // The watch's speed factor, grown by earlier openings, starts afresh.
    const f32 grown = watch_transition_time;
    watch_transition_time = 1.7f;
    std::string err = start({});
    EXPECT_FLOAT_EQ(watch_transition_time, 0.9090909f);
    watch_transition_time = grown;
    EXPECT_TRUE(jarninvHasInvItem(ITEM_FIST));
    EXPECT_EQ(starting_weapon[0], ITEM_FIST);
    EXPECT_EQ(startpadcount, 0);
    EXPECT_EQ(g_CurrentPlayer->vv_theta, 0.0f);
    EXPECT_EQ(g_CurrentPlayer->collision_info.current_tile_ptr, stan.at(0));
    EXPECT_EQ(ptr_random06cam_entry, nullptr);
    EXPECT_EQ(g_IntroSwirl, nullptr);
    EXPECT_EQ(g_CameraMode, CAMERAMODE_FP) << "intro and swirl skipped at once";
}

// A ride on the last stage's tank is over at the next stage's start: the
// player is on foot, no tank is known, and the turret, gun and hull angles,
// the turn inputs and the loop handles all start from nothing.
TEST_F(IntroSection, TheLastStagesTankIsForgotten) {
    PropRecord tank = {};
    ALSoundState *const loop = (ALSoundState *)&tank;
    g_PlayerIsInTank = 1;
    g_WorldTankProp = g_PlayerTankProp = &tank;
    g_PlayerTankYOffset = 40.0f;
    g_TankSfxState[0] = g_TankSfxState[1] = loop;
    g_ExplodeTankOnDeathFlag = 1;
    g_JarnCanEnterTank = 1;
    f32 *const angles[] = {&g_TankTurretTurn,
                           &g_TankTurretAngle,
                           &tank_turret_turn_speed,
                           &g_TankTurretOrientationAngleDeg,
                           &g_TankTurretOrientationAngleRad,
                           &g_TankTurretVerticalAngleRelated,
                           &g_TankTurretVerticalAngle,
                           &tank_turret_unused_angle,
                           &g_TankOrientationAngle,
                           &g_TankTurnSpeed};
    for (f32 *a : angles) *a = 1.5f;
    start({});
    EXPECT_EQ(isJarnInTank(), 0);
    EXPECT_EQ(g_WorldTankProp, nullptr);
    EXPECT_EQ(g_PlayerTankProp, nullptr);
    EXPECT_EQ(g_PlayerTankYOffset, 0.0f);
    EXPECT_EQ(g_TankSfxState[0], nullptr);
    EXPECT_EQ(g_TankSfxState[1], nullptr);
    EXPECT_EQ(g_ExplodeTankOnDeathFlag, 0);
    EXPECT_EQ(g_JarnCanEnterTank, 0);
    for (f32 *a : angles) EXPECT_EQ(*a, 0.0f);
}

// Pads 0 and 2 lie on the tile; pad 1 lies outside the tile it names (the
// loader moves a pad without a tile onto one, so it is moved off after the
// load) and is logged as excluded and never used; the first accepted pad
// is the start, facing along its look direction.
TEST_F(IntroSection, StartPadsAcceptedAndExcluded) {
    std::vector<uint8_t> bytes = introFile({{200, 300, 1, 0}, {700, 700, 0, 1}, {800, 800, 0, 1}}, [](TcLevelWriter &w) {
        spawn(w, 1);
        spawn(w, 0);
        spawn(w, 2);
    });
    std::string err = start(bytes, [] {
        PadRecord *pad = setupGetPad(1);
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(pad->stan, nullptr);
        pad->pos.x = pad->pos.z = 5000.0f;
    });
    EXPECT_EQ(startpadcount, 2);
    EXPECT_NE(err.find("qv: startpad 0 = pad 1 (p1) stanroom=1 pos=(5000 0 5000) - EXCLUDED (no sound tile under pad)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("qv: startpad 0 = pad 0 (p0) stanroom=1 pos=(200 0 300)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: startpad 1 = pad 2 (p2) stanroom=1 pos=(800 0 800)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: mp spawn p0 startpad=0 (p0) stanroom=1 pos=(200 ? 300)\n"), std::string::npos) << err;
    player *p = g_CurrentPlayer;
    EXPECT_EQ(p->collision_info.collision_position.x, 200.0f);
    EXPECT_EQ(p->collision_info.collision_position.z, 300.0f);
    // Looking along +x: the view's yaw is 270 and the facing +x.
    EXPECT_NEAR(p->vv_theta, 270.0f, 1e-3f);
    EXPECT_NEAR(p->collision_info.theta_transform.x, 1.0f, 1e-5f);
    EXPECT_EQ(p->prop->stan, stan.at(0));
}

// Items, ammo, watch time and a record of another demo slot.
TEST_F(IntroSection, ItemsAmmoAndWatch) {
    start(introFile({{500, 500, 0, 1}}, [](TcLevelWriter &w) {
        spawn(w, 0);
        kind(w, INTROTYPE_ITEM); // a dual pair
        w.s32(ITEM_WPPK);
        w.s32(ITEM_WPPK);
        w.s32(0);
        kind(w, INTROTYPE_ITEM); // demo slot 1: not in normal play
        w.s32(ITEM_AK47);
        w.s32(-1);
        w.s32(1);
        kind(w, INTROTYPE_AMMO);
        w.s32(1);
        w.s32(21);
        w.s32(0);
        kind(w, INTROTYPE_AMMO); // demo slot 2
        w.s32(1);
        w.s32(500);
        w.s32(2);
        kind(w, INTROTYPE_WATCH);
        w.s32(14);
        w.s32(75);
    }));
    EXPECT_TRUE(jarninvHasDualWeapon(ITEM_WPPK, ITEM_WPPK));
    EXPECT_FALSE(jarninvHasInvItem(ITEM_AK47));
    EXPECT_EQ(starting_weapon[0], ITEM_WPPK);
    EXPECT_EQ(starting_weapon[1], ITEM_WPPK);
    EXPECT_EQ(currentPlayerGetAmmoCount(1), 21);
    EXPECT_EQ(watch_time_0, 2 * 216000 + 15 * 3600);
}

// Two overview cameras: each is chosen about half the time; captions are
// the texts of their ids.
TEST_F(IntroSection, TwoCamerasDrawnAboutEqually) {
    auto camera = [](TcLevelWriter &w, int x, int text) {
        kind(w, INTROTYPE_CAMERA);
        w.s32(x * 100);
        w.s32(5000);
        w.s32(0);
        w.s32(0);
        w.s32(0);
        w.s32(-1);
        w.s32(text);
        w.s32(0);
        w.s32(0);
    };
    std::vector<uint8_t> bytes = introFile({{500, 500, 0, 1}}, [&](TcLevelWriter &w) {
        spawn(w, 0);
        camera(w, 100, 0x2C01);
        camera(w, 300, 0x2C02);
    });
    int first = 0;
    const int runs = 200;
    for (int i = 0; i < runs; i++) {
        jarncameraTestReset();
        jarnintroTestReset();
        start(bytes);
        ASSERT_NE(ptr_random06cam_entry, nullptr);
        EXPECT_EQ(g_SetupIntroCameraCount, 2);
        if (ptr_random06cam_entry->coords.x == 100.0f) first++;
        else EXPECT_EQ(ptr_random06cam_entry->coords.x, 300.0f);
    }
    EXPECT_GT(first, runs * 35 / 100);
    EXPECT_LT(first, runs * 65 / 100);
    EXPECT_STREQ(ptr_random06cam_entry->lang20, nullptr);
    EXPECT_EQ(g_CameraMode, CAMERAMODE_INTRO);
}

// A test spawn point asked for 30 units beside the tile: the nearest probe
// on the tile wins; off every tile, the point itself.
TEST_F(IntroSection, SpawnProbe) {
    coord3d at;
    StandTile *tile = nullptr;
    f32 floor = -1;
    ASSERT_TRUE(jarnintroSpawnProbe(-30.0f, 0.0f, 500.0f, 175.0f, &at, &tile, &floor));
    EXPECT_EQ(at.x, 20.0f) << "x offset +50 is the nearest that lies on the tile";
    EXPECT_EQ(at.z, 500.0f);
    EXPECT_EQ(tile, stan.at(0));
    EXPECT_EQ(floor, 0.0f);
    EXPECT_FALSE(jarnintroSpawnProbe(-5000.0f, 0.0f, -5000.0f, 175.0f, &at, &tile, &floor));

    setenv("QV_SPAWNXYZ", "400,0,600,90,-10", 1);
    setenv("QV_SPAWNLOOK", "180", 1);
    std::string err = start({});
    EXPECT_NE(err.find("qv: spawnxyz (400 0 600) floor=0 askedY=0 dy=0 hdg=90 pitch=-10 stan="), std::string::npos)
        << err;
    EXPECT_NE(err.find("qv: spawnlook hdg=180 pitch=- (pad spawn kept)\n"), std::string::npos) << err;
    EXPECT_EQ(g_CurrentPlayer->collision_info.collision_position.x, 400.0f);
    EXPECT_NEAR(g_CurrentPlayer->vv_theta, 180.0f, 1e-4f);
}

// Damaged sections (also run under the sanitizers): no pads (SPAWN records
// ignored), more start pads than the table holds, a pad number past the
// file's pads, an ANIM row out of range, and no END record: the walk stops
// at the file's end.
using IntroSectionBounds = IntroSection;
TEST_F(IntroSectionBounds, DamagedSections) {
    std::string err = start(introFile({}, [](TcLevelWriter &w) { spawn(w, 0); }));
    EXPECT_EQ(startpadcount, 0);

    std::vector<Pad> pads(3, Pad{500, 500, 0, 1});
    err = start(introFile(pads, [](TcLevelWriter &w) {
        for (int i = 0; i < 70; i++) spawn(w, i % 3);
        spawn(w, 3);
        kind(w, INTROTYPE_ANIM);
        w.s32(9);
    }));
    EXPECT_EQ(startpadcount, INTRO_MAX_STARTPADS);
    EXPECT_NE(err.find("qv: startpad: more than 64 start pads - pad 1 refused\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: startpad 64: pad 3 is not a pad of the setup (3 pads) - refused\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("qv: intro: ANIM row 9 is outside 0-8 - ignored\n"), std::string::npos) << err;
    EXPECT_EQ(g_IntroAnimationIndex, 0);

    // No END record: a CUFF record cut by the file's end is not read.
    std::vector<uint8_t> cut = introFile(pads, [](TcLevelWriter &w) { kind(w, INTROTYPE_CUFF); }, false);
    err = start(cut);
    EXPECT_NE(err.find("qv: intro: record of kind 5 runs past the setup file's end - the walk stops\n"),
              std::string::npos)
        << err;
}

} // namespace

namespace {

// The cartridge's armed start and intro stage, walked on the one-room grid
// (the loader moves pads 0 and 2 onto it; pad 1 lies beyond its reach): two
// start pads, the pistol with its 9 mm rounds, the watch, the cuff; the armed
// start plays in first person at once, the intro stage opens on its
// overview camera with a swirl of five points to follow.
TEST_F(IntroSection, CartridgeArmedStartAndIntroStage) {
    struct Row {
        TcLevelFile (*file)(void);
        s32 mode;
        s32 swirlPoints;
    };
    const Row rows[] = {{tcLevelArmedSetup, CAMERAMODE_FP, 0}, {tcLevelIntroSetup, CAMERAMODE_INTRO, 5}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        jarncameraTestReset();
        jarnintroTestReset();
        std::string err = start(r.file().native);
        EXPECT_EQ(startpadcount, 2) << err;
        EXPECT_NE(err.find("qv: startpad 1 = pad 1 (p9z) stanroom=-1 pos=(100000 -60 100000) - EXCLUDED (no sound "
                           "tile under pad)\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(starting_weapon[0], TC_START_ITEM);
        EXPECT_EQ(currentPlayerGetAmmoCount(TC_START_AMMO_TYPE), TC_START_AMMO);
        EXPECT_EQ(watch_time_0, (TC_START_WATCH_HOURS % 12) * 216000 + (TC_START_WATCH_MINUTES % 60) * 3600);
        EXPECT_EQ(g_CurrentPlayer->jarntype, TC_START_CUFF);
        EXPECT_EQ(g_CameraMode, r.mode);
        EXPECT_EQ(jarnviewSwirlPointCount(), r.swirlPoints);
        if (r.swirlPoints) {
            ASSERT_NE(ptr_random06cam_entry, nullptr);
            EXPECT_NEAR(ptr_random06cam_entry->coords.x, TC_INTRO_CAM_X, 0.01f);
            EXPECT_NEAR(ptr_random06cam_entry->unk10, TC_INTRO_CAM_YAW, 1e-4f);
            EXPECT_STREQ(ptr_random06cam_entry->lang1c, langGet(TC_INTRO_CAPTION));
            EXPECT_EQ(g_IntroSwirl[1].duration, (f32)TC_INTRO_SWIRL_SEGMENT);
            EXPECT_EQ(g_IntroSwirl[1].offsetfromJarn.x, (f32)kTcIntroSwirl[1].x);
        }
    }
}

} // namespace
