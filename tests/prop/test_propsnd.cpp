// Positioned sounds: the falloff's four ranges from the nearest player, the
// pan from the only player's camera (none with two players, none with
// panning off), the per-tick re-pan with its bound, and the thrown knife's
// whoosh on a fake clock.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"

#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/projectile.h"
#include "port_settings.h"
#include "random.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "test_env.h"

#include <math.h>

#include <vector>

namespace {

class PropSound : public testing::Test {
protected:
    TestBanks banks;
    PropRecord props[4] = {};
    s32 savedPan = s_CfgStereoPan;
    ScopedEnv noSwitch{"QV_STEREOPAN", nullptr};

    void SetUp() override {
        s_CfgStereoPan = 1;
        portGettersResetForTest();
        portSndListenerResetForTest();
        sndTestResetEvents();
        portSndKillAllSfx(nullptr);
        players(1);
    }
    void TearDown() override {
        s_CfgStereoPan = savedPan;
        portGettersResetForTest();
        portSndListenerResetForTest();
        sndTestResetEvents();
        portSndKillAllSfx(nullptr);
        lvlSetControlsLockedFlag(0);
        reset_play_data_ptrs();
    }
    // n players, player i's prop at (i * 1000, 0, 0).
    void players(s32 n) {
        banks.stagePlayers(n);
        for (s32 i = 0; i < n; i++) {
            props[i] = {};
            props[i].pos = {{(f32)i * 1000, 0, 0}};
            playerGetRecord(i)->prop = &props[i];
        }
    }
    // The camera at the origin looking along +z with its right axis +x.
    static s32 listen() {
        Mtxf m;
        matrix_4x4_set_identity(&m);
        return portSndSetListener(&m);
    }
    static std::vector<std::pair<int, int>> events() {
        std::vector<std::pair<int, int>> v;
        for (s32 i = 0; i < g_sndTestLog.eventCount && i < SND_TEST_EVENTS; i++)
            v.push_back({g_sndTestLog.events[i].event, g_sndTestLog.events[i].value});
        return v;
    }
};

TEST_F(PropSound, FalloffRanges) {
    const struct {
        f32 d, low, high;
        s32 volume;
    } cases[] = {
        {0, 5000, 6000, 32767},    {100, 5000, 6000, 32767}, {200, 5000, 6000, 32767},
        {5000, 5000, 6000, 10000}, {5500, 5000, 6000, 5000}, {5999, 5000, 6000, 10},
        {6000, 5000, 6000, 0},     {9000, 5000, 6000, 0},    {2000, 2000, 3000, 10000},
        // The square-root part: 32767 - trunc(sqrt(d - 200) x 22767 / sqrt(low - 200)).
        {2700, 5000, 6000, 32767 - (s32)(sqrtf(2500.0f) * 22767.0f / sqrtf(4800.0f))},
        {201, 5000, 6000, 32767 - (s32)(1.0f * 22767.0f / sqrtf(4800.0f))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(objSndVolumeForDistanceRange(c.d, c.low, c.high), c.volume) << c.d << " in " << c.low << ".." << c.high;
    EXPECT_EQ(objSndVolumeForDistance(5500), 5000);
}

TEST_F(PropSound, VolumeFromTheNearestPlayer) {
    coord3d door = {{0, 0, 2000}};
    EXPECT_EQ(objSndVolumeAtPosRange(&door, 2000, 3000), 10000);
    coord3d far = {{0, 0, 7000}};
    EXPECT_EQ(objSndVolumeAtPos(&far), 0);
    // With two players the second one, 100 units away, counts.
    players(2);
    coord3d nearSecond = {{1000, 0, 100}};
    EXPECT_EQ(objSndVolumeAtPos(&nearSecond), 32767);
    // No player nearer than the range's end: silent.
    players(1);
    props[0].pos = {{0, 0, 100000}};
    EXPECT_EQ(objSndVolumeAtPos(&door), 0);
}

TEST_F(PropSound, PanFromTheOnlyPlayersCamera) {
    EXPECT_EQ(portSndPanForXYZ(1000, 0, 0), 64) << "no listener yet";
    ASSERT_EQ(listen(), 1);
    const struct {
        f32 x, y, z;
        s32 pan;
    } cases[] = {
        {1000, 0, 0, 112}, {100, 0, 0, 88},   {-1000, 0, 0, 16}, {0, 0, 1000, 64},
        {0.5f, 0, 0, 64},  {707, 0, 707, 97}, {-100, 0, 0, 40},
    };
    for (const auto &c : cases) EXPECT_EQ(portSndPanForXYZ(c.x, c.y, c.z), c.pan) << c.x << "," << c.z;
    EXPECT_EQ(portSndPanForPos(nullptr), 64);
    // A listener elsewhere, turned: the right axis is the matrix's first row.
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[0][0] = 0;
    m.m[0][2] = -1;
    m.m[3][0] = 500;
    coord3d p = {{500, 0, -1000}};
    portSndSetListener(&m);
    EXPECT_EQ(portSndPanForPos(&p), 112);
    EXPECT_EQ(portSndSetListener(nullptr), 0);
    EXPECT_EQ(portSndPanForPos(&p), 64);
}

TEST_F(PropSound, PostEventsPanOnlyWithOnePlayerAndPanningOn) {
    ALSoundState *s = sndPlaySfx(g_sfxBankPtr, 1, nullptr);
    ASSERT_NE(s, nullptr);
    coord3d right = {{1000, 0, 200}};
    listen();
    chrobjSndCreatePostEventDefault(s, &right);
    const s32 volRight = objSndVolumeForDistance(sqrtf(1000.0f * 1000.0f + 200.0f * 200.0f));
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{8, volRight}, {4, 111}}));
    EXPECT_EQ(s->pan, 111);
    EXPECT_EQ(s->portPanTracked, 1);
    EXPECT_EQ(s->portPanPos[0], 1000);
    // The same pan again posts no second pan event.
    sndTestResetEvents();
    portSndApplyPan(s, &right);
    EXPECT_EQ(events().size(), 0u);

    // Two players: the listener is off and nothing is panned.
    players(2);
    sndTestResetEvents();
    EXPECT_EQ(listen(), 0);
    coord3d left = {{-1000, 0, 0}};
    chrobjSndCreatePostEvent(s, &left, 5000, 6000);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{8, objSndVolumeForDistance(1000)}}));
    EXPECT_EQ(s->pan, 111);
    EXPECT_EQ(s->portPanPos[0], -1000) << "the position is still kept";

    // Panning off: positions are kept, no pan event.
    players(1);
    listen();
    s_CfgStereoPan = 0;
    portGettersResetForTest();
    sndTestResetEvents();
    portSndApplyPan(s, &right);
    EXPECT_EQ(events().size(), 0u);
    EXPECT_EQ(s->portPanPos[0], 1000);
    portSndPanTick();
    EXPECT_EQ(events().size(), 0u);
    // The environment switch wins over the setting.
    ScopedEnv on("QV_STEREOPAN", "1");
    portGettersResetForTest();
    portSndApplyPan(s, &left);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{4, 16}}));
    // Nothing without a state or a position.
    portSndApplyPan(nullptr, &left);
    portSndApplyPan(s, nullptr);
    chrobjSndCreatePostEventDefault(nullptr, &left);
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(PropSound, PanTickRepansTrackedSoundsUpToItsBound) {
    std::vector<ALSoundState> states(600);
    for (size_t i = 0; i < states.size(); i++) {
        // Each a one-sound chain that waits for its voice: a pan acts at once.
        states[i] = {};
        states[i].link.next = i + 1 < states.size() ? &states[i + 1].link : nullptr;
        states[i].sound = sndBankSound(g_sfxBankPtr, 1);
        states[i].playingState = SOUND_STATE_INIT;
        states[i].unk3e = SOUND_FLAG_FINAL_IN_SEQUENCE;
        states[i].pan = 64;
        states[i].portPanPos[0] = 1000;
        states[i].portPanTracked = i != 1;
    }
    sndTestSetAllocatedList(&states[0]);
    portSndPanTick();
    EXPECT_EQ(g_sndTestLog.eventCount, 0) << "no listener";
    listen();
    portSndPanTick();
    // 512 states visited, one of them untracked.
    EXPECT_EQ(g_sndTestLog.eventCount, 511);
    EXPECT_EQ(states[0].pan, 112);
    EXPECT_EQ(states[1].pan, 64);
    EXPECT_EQ(states[511].pan, 112);
    EXPECT_EQ(states[512].pan, 64);
    // A second tick with nothing moved posts nothing.
    sndTestResetEvents();
    sndTestSetAllocatedList(&states[0]);
    portSndPanTick();
    EXPECT_EQ(g_sndTestLog.eventCount, 0);
    // The listener turns round: everything re-pans to the other side.
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[0][0] = -1;
    portSndSetListener(&m);
    portSndPanTick();
    EXPECT_EQ(states[0].pan, 16);
    sndTestResetEvents();
    sndTestShutdown(); // the test's states leave the allocated list
}

TEST_F(PropSound, KnifeWhooshOnAFakeClock) {
    ObjectRecord obj = {};
    Projectile proj = {};
    PropRecord prop = {};
    prop.pos = {{0, 0, 100}};
    obj.prop = &prop;
    obj.projectile = &proj;
    obj.runtime_bitflags = RUNTIMEBITFLAG_HASPROJECTILE | RUNTIMEBITFLAG_THROWING_KNIFE_RELATED;
    proj.flags = PROJECTILEFLAG_AIRBORNE;
    proj.lastSfxTimer = (u32)-1;
    const s32 savedTimer = g_GlobalTimer;
    const u64 savedSeed = g_randomSeed;
    u64 expect = g_randomSeed;
    auto nextId = [&] { return KNIFE_THROW1_SFX + (s32)(randomGetNextFrom(&expect) % 3); };

    g_GlobalTimer = 100;
    objUpdateThrowKnifeSound(&obj);
    ASSERT_NE(proj.sounds[0], nullptr);
    EXPECT_EQ(sndTestSoundNumber(proj.sounds[0]), nextId());
    EXPECT_EQ(proj.lastSfxTimer, 100u);
    EXPECT_EQ(proj.soundSlot, 1u);
    EXPECT_EQ(g_sndTestLog.events[0].event, 8) << "the whoosh gets its distance volume";
    // Slot 1 is empty: the next frame starts its whoosh.
    g_GlobalTimer = 103;
    objUpdateThrowKnifeSound(&obj);
    ASSERT_NE(proj.sounds[1], nullptr);
    EXPECT_EQ(sndTestSoundNumber(proj.sounds[1]), nextId());
    EXPECT_EQ(proj.soundSlot, 0u);
    // Slot 0 still plays and only 6 ticks have passed: nothing.
    ALSoundState *first = proj.sounds[0];
    int started = g_sndTestLog.started, stopped = g_sndTestLog.stopped;
    g_GlobalTimer = 109;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_EQ(g_sndTestLog.started, started);
    EXPECT_EQ(proj.sounds[0], first);
    // More than 6 ticks: the old whoosh stops first, then a new one starts.
    g_GlobalTimer = 110;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_EQ(g_sndTestLog.stopped, stopped + 1);
    EXPECT_EQ(g_sndTestLog.started, started + 1);
    EXPECT_TRUE(sndGetPlayingState(proj.sounds[0]));
    EXPECT_EQ(sndTestSoundNumber(proj.sounds[0]), nextId());
    EXPECT_EQ(proj.lastSfxTimer, 110u);
    // Controls locked: an old whoosh stops, no new one starts.
    lvlSetControlsLockedFlag(1);
    g_GlobalTimer = 130;
    started = g_sndTestLog.started;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_EQ(g_sndTestLog.started, started);
    EXPECT_FALSE(sndGetPlayingState(proj.sounds[1]));
    lvlSetControlsLockedFlag(0);
    // The knife lands: both whooshes stop and the mark goes.
    proj.flags = 0;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_FALSE(sndGetPlayingState(proj.sounds[0]));
    EXPECT_FALSE(sndGetPlayingState(proj.sounds[1]));
    EXPECT_EQ(obj.runtime_bitflags & RUNTIMEBITFLAG_THROWING_KNIFE_RELATED, 0u);
    started = g_sndTestLog.started;
    proj.flags = PROJECTILEFLAG_AIRBORNE;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_EQ(g_sndTestLog.started, started) << "without the mark nothing starts again";
    // Without a projectile: nothing at all.
    obj.runtime_bitflags = RUNTIMEBITFLAG_THROWING_KNIFE_RELATED;
    objUpdateThrowKnifeSound(&obj);
    EXPECT_EQ(obj.runtime_bitflags, (u32)RUNTIMEBITFLAG_THROWING_KNIFE_RELATED);
    EXPECT_EQ(g_randomSeed, expect) << "three draws, one per whoosh started";
    g_GlobalTimer = savedTimer;
    g_randomSeed = savedSeed;
}

} // namespace
