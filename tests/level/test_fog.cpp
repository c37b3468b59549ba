// Fog and environment tables: the choice of a stage's environment, applying
// and blending it, the fog commands, the list rewrites and prop fog.
#include "level/level_fixture.h"

#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/model/image.h"
#include "game/level/fog.h"
#include "game/level/fog_internal.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_settings.h"
#include "romdata.h"
#include "settings/settings_internal.h"
#include "testcart.h"

#include <float.h>
#include <string.h>
#include <stdio.h>

#include <vector>

namespace {

// Runs the environment loader on chosen stages and reads what it leaves in the fog globals.
// choose() prepares the stage for a player count before it loads the environment. TearDown drops
// the selection pointers and the enable flag before the base fixture ends, so a test that leaves
// fog on does not affect the next one.
class Fog : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        fogResetSwitchesForTest();
    }
    void TearDown() override {
        fogResetSwitchesForTest();
        g_FogSkyIsEnabled = 0;
        g_EnvironmentMainp = g_EnvironmentAltp = nullptr;
        LevelTest::TearDown();
    }
    // The environment of a stage for a player count, as play starts it.
    static void choose(int stage, int players, int cinema) {
        prepareStage(players);
        fogLoadLevelEnvironment(stage, cinema);
    }
    static float zfar(void) {
        f32 z[2];
        viGetZRange(z);
        return z[1];
    }
    // Gives a pointer into the live table, so a test that wants a changed record has to copy it
    // first. An id with no record gives null.
    static EnvironmentRecord *find(u32 id) {
        for (EnvironmentRecord &e : fog_tables)
            if (e.Id == id) return &e;
        return nullptr;
    }
};

// Player count and cinema flag shift the id that is looked for: stage 33 with cinema gives 933,
// stage 9 with two players gives 209. Stage 57 with two or four players lands on 200 and 400, and
// stage 22 with cinema stays on 22. Stage 9 with one player has no fog record and takes the
// fogless default.
TEST_F(Fog, StageAndPlayersChooseTheRecord) {
    struct Row {
        int stage, players, cinema;
        u32 id; // the fog record chosen; 0: the sky-only record skyId
        u32 skyId;
    } rows[] = {
        {33, 1, 0, 33, 0},   {33, 1, 1, 933, 0},  {22, 1, 1, 22, 0}, {9, 2, 0, 209, 0},
        {57, 2, 0, 200, 0},  {57, 4, 0, 400, 0},  {9, 1, 0, 0, ENVIRONMENT_FOGLESS_DEFAULT_ID},
        {26, 1, 0, 0, 26},   {54, 1, 0, 0, 54},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "stage " << r.stage << " players " << r.players << " cinema " << r.cinema);
        choose(r.stage, r.players, r.cinema);
        if (r.id) {
            ASSERT_NE(g_EnvironmentMainp, nullptr);
            EXPECT_EQ(g_EnvironmentMainp->Id, r.id);
            // The blend partner is simply the record after the chosen one, so the order of
            // fog_tables matters.
            EXPECT_EQ(g_EnvironmentAltp, g_EnvironmentMainp + 1);
            EXPECT_EQ(g_FogSkyIsEnabled, 1);
            EXPECT_LT(g_ScaledFarFogIntensity, FLT_MAX);
            continue;
        }
        EXPECT_EQ(g_EnvironmentMainp, nullptr);
        EXPECT_EQ(g_FogSkyIsEnabled, 0);
        EXPECT_EQ(g_NearFogValuesP, nullptr);
        EXPECT_EQ(g_ScaledFarFogIntensity, FLT_MAX);
        f32 z[2];
        viGetZRange(z);
        EXPECT_EQ(z[0], 15.0f);
        EXPECT_EQ(z[1], 10000.0f);
        const EnvironmentFoglessRecord *sky = nullptr;
        for (const EnvironmentFoglessRecord &e : fog_tables2)
            if (e.Id == r.skyId) sky = &e;
        ASSERT_NE(sky, nullptr);
        // Compares raw bytes from Red on, which needs the current record to lay out its sky fields
        // in the same order and sizes as Sky.
        EXPECT_EQ(memcmp(&fogGetCurrentEnvironmentp()->Red, &sky->Sky, sizeof sky->Sky), 0);
    }
}

TEST_F(Fog, Record22SetsItsDistancesNearFogAndSky) {
    choose(22, 1, 0);
    f32 z[2];
    viGetZRange(z);
    EXPECT_EQ(z[0], 15.0f);
    EXPECT_EQ(z[1], 3500.0f);
    ASSERT_NE(fogGetNearFogValuesP(), nullptr);
    EXPECT_EQ(fogGetNearFogValuesP()->NearFog, 2000.0f);
    EXPECT_EQ(fogGetNearFogValuesP()->MaxVisRange, 2500.0f);
    const CurrentEnvironmentRecord *e = fogGetCurrentEnvironmentp();
    EXPECT_EQ(e->DifferenceFromFarIntensity, 996);
    EXPECT_EQ(e->FarIntensity, 1000);
    EXPECT_EQ(e->Blue, 8);
    EXPECT_EQ(e->Clouds, 1);
    EXPECT_EQ(e->CloudRepeat, 5000.0f);
    EXPECT_EQ(e->CloudRed, 170.0f);
    EXPECT_EQ(e->WaterConcavity, 30.0f);
    // The visibility scale of the test level divides the far distance.
    const f32 s = bgGetLevelVisibilityScale();
    EXPECT_FLOAT_EQ(g_ScaledFarFogIntensity, 15.0f / s + 1.0f * (3500.0f / s - 15.0f / s));
    // Fog-on words: colour, multiplier 128000 / 4 and offset (-496 << 8) / 4.
    Gfx dl[8] = {};
    Gfx *end = fogSetRenderFogColor(dl, 0);
    ASSERT_EQ(end - dl, 4);
    // The band is 1000 - 996 = 4 wide, which is the divisor in both halves of the second word:
    // 128000 / 4 = 32000 goes in the upper 16 bits, and (500 - 996) * 256 / 4 = -31744 in the
    // lower ones, masked so its sign does not spill into the multiplier. The colour word holds
    // blue 8 and alpha 255.
    const u32 want[4][2] = {{0xF8000000u, 0x000008FFu},
                            {0xBC000008u, 32000u << 16 | ((u32)(-31744) & 0xFFFFu)},
                            {0xB7000000u, 0x00010000u},
                            {0xBA000402u, 0x00000020u}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(dl[i].w0, want[i][0]) << i;
        EXPECT_EQ(dl[i].w1, want[i][1]) << i;
    }
    // Written over dl[0], so this has to follow the loop above. It clears the same bit,
    // 0x00010000, that the third command set.
    EXPECT_EQ(fogRenderClearFogMode(dl) - dl, 1);
    EXPECT_EQ(dl[0].w0, 0xB6000000u);
    EXPECT_EQ(dl[0].w1, 0x00010000u);
}

// The list can stay uninitialised because these calls are judged by the returned pointer alone:
// equal to the argument means no command was written.
TEST_F(Fog, FogOffWritesNothingAndNoFogSwitchLeavesNoNearFog) {
    choose(9, 1, 0);
    Gfx dl[4];
    EXPECT_EQ(fogSetRenderFogColor(dl, 0), dl);
    EXPECT_EQ(fogRenderClearFogMode(dl), dl);
    setEnv("QV_NOFOG", "");
    choose(22, 1, 0);
    EXPECT_EQ(g_FogSkyIsEnabled, 0);
    EXPECT_EQ(fogGetNearFogValuesP(), nullptr);
    EXPECT_EQ(fogSetRenderFogColor(dl, 0), dl);
    // A record whose near fog is 0 has no near-fog record even with fog on.
    fogResetSwitchesForTest();
    unsetenv("QV_NOFOG");
    choose(57, 2, 0);
    EXPECT_EQ(g_FogSkyIsEnabled, 1);
    EXPECT_EQ(fogGetNearFogValuesP(), nullptr);
}

// A multiplier of 2 turns the 3500 of record 22 into 7000, while 0.5, text that is no number and
// an unset variable leave it alone.
TEST_F(Fog, FarMultiplierOnlyAboveOne) {
    const struct {
        const char *value;
        float far;
    } rows[] = {{"2", 7000.0f}, {"0.5", 3500.0f}, {"", 3500.0f}, {"x", 3500.0f}, {nullptr, 3500.0f}};
    for (const auto &r : rows) {
        fogResetSwitchesForTest();
        if (r.value)
            setEnv("QV_FARX", r.value);
        else
            unsetenv("QV_FARX");
        choose(22, 1, 0);
        EXPECT_EQ(zfar(), r.far) << (r.value ? r.value : "(unset)");
    }
}

// The argument is the share of the alternate record: 0 gives the main record's values and 1 the
// alternate's. Far distance, fog band and sky colour move; cloud repeat and near fog stay with the
// main record.
TEST_F(Fog, BlendsTowardTheFollowingRecord) {
    choose(22, 1, 0);
    const EnvironmentRecord *m = g_EnvironmentMainp, *a = g_EnvironmentAltp;
    ASSERT_EQ(a->Id, 23u);
    fogSwitchToSolosky2(0.0f);
    EXPECT_EQ(zfar(), m->Visibility.FarFog);
    EXPECT_EQ(fogGetCurrentEnvironmentp()->Blue, 8);
    // Since the selection is untouched, the next call starts from the same two records and not
    // from the blended result.
    EXPECT_EQ(g_EnvironmentMainp, m) << "the blend keeps the selection";
    fogSwitchToSolosky2(1.0f);
    EXPECT_EQ(zfar(), a->Visibility.FarFog);
    const CurrentEnvironmentRecord *e = fogGetCurrentEnvironmentp();
    EXPECT_EQ(e->DifferenceFromFarIntensity, a->Fog.DifferenceFromFarIntensity);
    EXPECT_EQ(e->FarIntensity, a->Fog.FarIntensity);
    // The low three bits are dropped from a blended colour channel, so a 13 would come out as 8.
    EXPECT_EQ(e->Red, a->Sky.Red & ~7);
    EXPECT_EQ(e->Green, a->Sky.Green & ~7);
    EXPECT_EQ(e->CloudRepeat, m->Sky.CloudRepeat) << "other sky fields stay the main record's";
    ASSERT_NE(fogGetNearFogValuesP(), nullptr);
    EXPECT_EQ(fogGetNearFogValuesP()->NearFog, m->Visibility.Nfd.NearFog);
}

// Neither an empty fog band nor a blend before any fog record may divide
// by zero; both leave the picture fogless.
TEST_F(Fog, EmptyBandAndEarlyBlendStayFogless) {
    g_EnvironmentMainp = g_EnvironmentAltp = nullptr;
    choose(9, 1, 0);
    // A copy by value, because the getter returns a pointer and comparing the live record with
    // itself would prove nothing.
    const CurrentEnvironmentRecord before = *fogGetCurrentEnvironmentp();
    fogSwitchToSolosky2(0.5f);
    EXPECT_EQ(memcmp(&before, fogGetCurrentEnvironmentp(), sizeof before), 0);
    EXPECT_EQ(g_FogSkyIsEnabled, 0);

    EnvironmentRecord flat = *find(22);
    // Equal ends make the band 0 wide, and its width is what the fog multiplier and offset are
    // divided by.
    flat.Fog.DifferenceFromFarIntensity = flat.Fog.FarIntensity = 1000;
    std::string log = captured(2, [&] { fogLoadCurrentEnvironment(&flat); });
    EXPECT_NE(log.find("qv: fog: environment 22 has an empty fog band (1000..1000) - drawn without fog"),
              std::string::npos)
        << log;
    EXPECT_EQ(g_FogSkyIsEnabled, 0);
    EXPECT_EQ(g_ScaledFarFogIntensity, FLT_MAX);
    EXPECT_EQ(g_PropFogRegA, -1.0f);
    Gfx dl[4];
    EXPECT_EQ(fogSetRenderFogColor(dl, 0), dl);
    // Even with the flag forced on, no fog command divides by the empty band.
    g_FogSkyIsEnabled = 1;
    // The flag now says fog is on, so the band test has to happen in the command writer too, not
    // just in the loader.
    EXPECT_EQ(fogSetRenderFogColor(dl, 0), dl);
}

// Alpha grows with depth as a = regA - regB / (s z). The results are 2 when there is no fog alpha,
// 1 when the colour in c applies, and 0 for a prop past full fog while distance fading is on.
TEST_F(Fog, PropFogAlphaAndResults) {
    choose(22, 1, 0);
    ASSERT_GT(g_PropFogRegA, 0.0f);
    const f32 s = bgGetLevelVisibilityScale();
    // The depth at which the alpha is exactly a: z = regB / (s (regA - a)).
    auto depthFor = [&](f32 a) { return g_PropFogRegB / (s * (g_PropFogRegA - a)); };
    PropRecord prop = {};
    rgba_f32 c;
    prop.zDepth = 0.0f;
    EXPECT_EQ(fogGetPropDistColor(&prop, &c), 2) << "no alpha at depth 0";
    prop.zDepth = -5.0f;
    EXPECT_EQ(fogGetPropDistColor(&prop, &c), 2) << "behind the eye";
    prop.zDepth = depthFor(0.5f);
    EXPECT_EQ(fogGetPropDistColor(&prop, &c), 1);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    EXPECT_EQ(c.b, 8.0f / 255.0f);
    // An alpha of 1.5 is past full fog. With fading on the result is 0 and alpha keeps its value
    // above 1; with fading off alpha is clamped to 1 and the result is 1.
    prop.zDepth = depthFor(1.5f);
    // Saved here and put back at the end. The checks in between are EXPECTs, which do not return
    // early and skip the restore.
    const int fadingWas = portDistanceFadingEnabled();
    for (int fading : {1, 0}) {
        s_CfgDistanceFading = fading;
        const s32 r = fogGetPropDistColor(&prop, &c);
        EXPECT_EQ(r, fading ? 0 : 1) << fading;
        if (fading)
            EXPECT_GT(c.a, 1.0f);
        else
            EXPECT_EQ(c.a, 1.0f);
    }
    s_CfgDistanceFading = fadingWas;
}

TEST_F(Fog, RewriteStopsAtTheEndAndIsIdempotent) {
    std::vector<Gfx> dl = {{0xFC26A004u, 0x1F1093FFu}, {0xFC121824u, 0xFF33FFFFu}, {0x04300040u, 0x0E000000u},
                           {0xFCFFFFFFu, 0xFFFE793Cu}, {0xB900031Du, 0x0C192078u}, {0xB8000000u, 0},
                           {0xFC26A004u, 0x1F1093FFu}};
    std::vector<Gfx> once = dl;
    // A null end lets the walk run to the 0xB8 end command at index 5, so the copy of the first
    // command at index 6 must stay as it is.
    bgApplyDynamicCCRMLUT(once.data(), nullptr, CCRMLUT_PRIMARY);
    EXPECT_EQ(once[0].w1, 0x1F1493FFu);
    EXPECT_EQ(once[1].w0, 0xFC121A24u);
    EXPECT_EQ(once[1].w1, 0xFF37FFFFu);
    EXPECT_EQ(once[2].w1, dl[2].w1) << "not a combiner";
    EXPECT_EQ(once[3].w1, 0xFFFE7B3Du);
    EXPECT_EQ(once[4].w1, dl[4].w1) << "not in the fogless table";
    EXPECT_EQ(once[5].w0, 0xB8000000u);
    EXPECT_EQ(once[6].w1, dl[6].w1) << "past the end of the list";
    // A rewritten command no longer matches an entry, so a second pass over the same list changes
    // nothing.
    std::vector<Gfx> twice = once;
    bgApplyDynamicCCRMLUT(twice.data(), nullptr, CCRMLUT_PRIMARY);
    EXPECT_EQ(memcmp(twice.data(), once.data(), once.size() * sizeof(Gfx)), 0);
    // With an end the walk stops before it, list end or not.
    std::vector<Gfx> part = dl;
    // The end pointer is exclusive: with data() + 4 the command at index 4 is left, with data() +
    // 5 it is rewritten.
    bgApplyDynamicCCRMLUT(part.data(), part.data() + 4, CCRMLUT_PRIMARY_ADDFOG);
    EXPECT_EQ(part[4].w1, dl[4].w1);
    bgApplyDynamicCCRMLUT(part.data(), part.data() + 5, CCRMLUT_PRIMARY_ADDFOG);
    EXPECT_EQ(part[4].w1, 0xC8112078u);
}

// The walk skips every command but render-mode and combiner ones; no table
// may hold another kind, nor rewrite a command twice.
TEST_F(Fog, TablesHoldOnlyRenderModeAndCombinerCommands) {
    for (int t = 0; t < CCRMLUT_COUNT; t++) {
        // A zero match0 ends a table, so no real entry may have one.
        for (const CcrmEntry *e = ptrDynamic_CC_RM_LUT[t]; e->match0; e++) {
            const u32 op = e->match0 >> 24;
            EXPECT_TRUE(op == 0xB9 || op == 0xBA || op == 0xFC) << t;
            // Checks the later entries for one that matches this entry's replacement in both
            // words; with such a pair the second entry would rewrite what the first produced.
            for (const CcrmEntry *l = e + 1; l->match0; l++)
                EXPECT_FALSE(l->match0 == e->repl0 && l->match1 == e->repl1) << "table " << t;
        }
    }
}

TEST_F(Fog, AuditLinePrintsTheCurve) {
    setEnv("QV_FOG_AUDIT", "1");
    std::string out = captured(1, [] { choose(22, 1, 0); });
    EXPECT_EQ(out.rfind("fogaudit: n=15.0 f=3500.0 mn=996 mx=1000 ", 0), 0u) << out;
    EXPECT_NE(out.find("nfd=2000/2500/2000\n"), std::string::npos) << out;
}

TEST_F(Fog, TestCartridgeServesBothTables) {
    ScopedTestCartridge cart;
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    ASSERT_TRUE(cart.loaded()) << cart.log;
    const std::string &log = cart.log;
    EXPECT_NE(log.find("qv: romdata: fog_tables served from the ROM (47 environments)\n"), std::string::npos) << log;
    const EnvironmentRecord *e33 = find(33);
    ASSERT_NE(e33, nullptr);
    EXPECT_EQ(e33->Visibility.FarFog, TC_ENV_33_FAR);
    EXPECT_EQ(e33->Fog.DifferenceFromFarIntensity, 970);
    EXPECT_EQ(e33->Sky.Red, 96);
    EXPECT_EQ(fog_tables[0].Id, 22u);
    EXPECT_EQ(fog_tables[46].Id, 132u);
    EXPECT_EQ(fog_tables[47].Id, 0u) << "the terminator stays";
    EXPECT_EQ(fog_tables2[0].Id, ENVIRONMENT_FOGLESS_DEFAULT_ID);
    EXPECT_EQ(fog_tables2[0].Sky.Clouds, 1);
    EXPECT_EQ(fog_tables2[0].Sky.IsWater, 1);
    EXPECT_EQ(fog_tables2[0].Sky.WaterImageId, 1);
    EXPECT_EQ(fog_tables2[2].Id, 54u);
    EXPECT_EQ(fog_tables2[2].Sky.WaterConcavity, 10.0f);
}

} // namespace
