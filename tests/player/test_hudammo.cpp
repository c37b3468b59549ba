// The bottom HUD's ammo counters, gadget name, mission timer and player
// label, the hide masks and the options' bits, and the sight.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/text.h"
#include "game/model/image.h"
#include "game/player/gunhand.h"
#include "game/player/hud.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "level/level_fixture.h"
#include "level/stan_fixture.h"
#include "menu/text_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern s32 s_CfgCrosshairColor, s_CfgAlwaysCrosshair, s_CfgMissionTimer, s_CfgMpShowNames;

namespace {

class HudAmmo : public ::testing::Test {
protected:
    // Counters and labels are placed by their measured widths: eight pixels a
    // character, as the placements below are worked out.
    FixedWidthFonts fonts;
    void SetUp() override {
        for (s32 i = 0; i < 14; i++) {
            savedIcons[i] = ammoimages[i];
            ammoimages[i] = nullptr;  // no icon: 5 pixels of spacing
        }
        savedColour = s_CfgCrosshairColor;
        savedAlways = s_CfgAlwaysCrosshair;
        savedTimer = s_CfgMissionTimer;
        savedShowNames = s_CfgMpShowNames;
        savedMission = mission_timer;
        unsetenv("QV_XHAIRQUANT");
        hudTestReset();
        banks.stagePlayers(1);
        set_cur_player(0);
        p = g_CurrentPlayer;
        p->viewleft = 0;
        p->viewtop = 0;
        p->viewx = 320;
        p->viewy = 240;
        p->c_screenleft = 0.0f;
        p->c_screenwidth = 320.0f;
        textDrawLogClear();
    }
    void TearDown() override {
        for (s32 i = 0; i < 14; i++) ammoimages[i] = savedIcons[i];
        s_CfgCrosshairColor = savedColour;
        s_CfgAlwaysCrosshair = savedAlways;
        s_CfgMissionTimer = savedTimer;
        s_CfgMpShowNames = savedShowNames;
        mission_timer = savedMission;
        unsetenv("QV_XHAIRQUANT");
        hudTestReset();
        textDrawLogClear();
    }
    void hold(s32 hand, s32 item, s32 magazine) {
        p->hands[hand].weaponnum = item;
        p->hands[hand].weapon_ammo_in_magazine = magazine;
        p->hands[hand].weapon_action_state = 0;
    }
    // The outlined texts drawn (white), as "text@left".
    static std::vector<std::string> texts(u32 rgba = 0xFFFFFFFFu) {
        std::vector<std::string> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind != 'T' || c->rgba != rgba) continue;
            std::string t = c->text;
            if (!t.empty() && t.back() == '\n') t.pop_back();
            out.push_back(t + "@" + std::to_string(c->x));
        }
        return out;
    }
    // The boxes drawn in a colour.
    static std::vector<TextDrawCall> boxesOf(u32 rgba) {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'R' && c->rgba == rgba) out.push_back(*c);
        }
        return out;
    }
    TestBanks banks;
    player *p = nullptr;
    sImageTableEntry *savedIcons[14];
    s32 savedColour = 0, savedAlways = 0, savedTimer = 0, savedShowNames = 0, savedMission = 0;
    Gfx buf[1024] = {};
};

// With the fixed-width test font a glyph is 8 pixels wide and a counter's
// closing newline adds nothing, so "5\n" is 8 wide. R = 320, margins 59, no icon (w = 5): the
// right magazine ends at 255, the right carried count starts at 267; the left
// magazine starts at 64, the left carried count ends at 52.
TEST_F(HudAmmo, CounterTable) {
    struct Row {
        const char *what;
        s32 right, rmag, left, lmag, carried9mm, laser, rstate;
        std::vector<std::string> want;
    } rows[] = {
        {"pistol 5/0", ITEM_WPPK, 5, 0, 0, 0, 0, 0, {"5@247"}},
        {"pistol 5/20", ITEM_WPPK, 5, 0, 0, 20, 0, 0, {"5@247", "20@267"}},
        {"watch laser: one number", ITEM_WATCHLASER, 40, 0, 0, 0, 7, 0, {"47@267"}},
        {"two pistols", ITEM_WPPK, 5, ITEM_WPPK, 7, 10, 0, 0, {"5@247", "10@267", "7@64", "10@36"}},
        {"two watch lasers: each side the sum", ITEM_WATCHLASER, 40, ITEM_WATCHLASER, 30, 0, 100, 0,
         {"170@267", "170@28"}},
        {"the token", ITEM_TOKEN, 1, 0, 0, 0, 0, 0, {}},
        {"switching", ITEM_WPPK, 5, 0, 0, 20, 0, GUN_ANIM_STATE_SWITCH_SWAP, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        hold(GUNRIGHT, r.right, r.rmag);
        hold(GUNLEFT, r.left, r.lmag);
        p->hands[GUNRIGHT].weapon_action_state = r.rstate;
        memset(p->ammoheldarr, 0, sizeof p->ammoheldarr);
        p->ammoheldarr[AMMO_9MM] = r.carried9mm;
        p->ammoheldarr[AMMO_WATCH_LASER] = r.laser;
        textDrawLogClear();
        generate_ammo_total_microcode(buf);
        EXPECT_EQ(texts(), r.want);
    }
    // A hidden counter draws nothing of it; the open match menu nothing at all.
    hold(GUNRIGHT, ITEM_WPPK, 5);
    hold(GUNLEFT, 0, 0);
    gunSetGunAmmoVisible(GUNAMMO_HIDE_SCRIPT, 0);
    EXPECT_EQ(p->gunammooff, GUNAMMO_HIDE_SCRIPT);
    textDrawLogClear();
    generate_ammo_total_microcode(buf);
    EXPECT_TRUE(texts().empty());
    gunSetGunAmmoVisible(GUNAMMO_HIDE_SCRIPT, 1);
    EXPECT_EQ(p->gunammooff, 0);
    p->mpmenuon = 1;
    textDrawLogClear();
    EXPECT_EQ(generate_ammo_total_microcode(buf), buf);
    EXPECT_EQ(textDrawLogCount(), 0);
    p->mpmenuon = 0;
}

TEST_F(HudAmmo, WatchAmmoIsPlain) {
    hold(GUNRIGHT, ITEM_WPPK, 5);
    p->ammoheldarr[AMMO_9MM] = 20;
    gunDrawWatchAmmoDisplay(buf);
    const std::vector<std::string> want = {"5@186", "20@206"};
    EXPECT_EQ(texts(0x00FF00B0u), want);
}

TEST_F(HudAmmo, MissionTimerText) {
    struct Row {
        s32 ticks;
        const char *text;
    } rows[] = {{3725, "01:02:08"}, {0, "00:00:00"}, {59, "00:00:98"}, {3600 * 100, "100:00:00"}};
    for (const Row &r : rows) {
        char buf[32];
        hudMissionTimerText(buf, sizeof buf, r.ticks);
        EXPECT_STREQ(buf, r.text);
    }
}

TEST_F(HudAmmo, MissionTimerShowsWithTheCounterOffByOptionOnly) {
    s_CfgMissionTimer = 1;
    mission_timer = 3725;
    p->gunammooff = GUNAMMO_HIDE_OPTION;
    EXPECT_TRUE(portMissionTimerShown());
    EXPECT_TRUE(hudGadgetNameOrTimerShown());
    generate_ammo_total_microcode(buf);
    std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 8u);
    // Each digit centred in a 9-pixel cell from L + 74; the colon's cell is 9 too.
    EXPECT_EQ(t[0], "0@74");
    EXPECT_EQ(t[1], "1@83");
    EXPECT_EQ(t[2], ":@92");
    EXPECT_EQ(t[7], "8@137");
    p->gunammooff = GUNAMMO_HIDE_SCRIPT;
    EXPECT_FALSE(portMissionTimerShown());
    p->gunammooff = 0;
    s_CfgMissionTimer = 0;
    EXPECT_FALSE(portMissionTimerShown());
}

TEST_F(HudAmmo, PlayerLabelCapitalsAndQuestionMarks) {
    struct Row {
        const char *name;
        s32 player;
        const char *want;
    } rows[] = {
        {nullptr, 1, "PLAYER 2\n"},
        {"bob\xC3\xA9 the 2nd", 0, "BOB?? THE 2ND\n"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghij", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE\n"},
    };
    for (const Row &r : rows) {
        char out[64];
        hudPlayerLabelFrom(out, sizeof out, r.name, r.player);
        EXPECT_STREQ(out, r.want);
    }
}

// The player's name in a match with mp_show_names on: outlined, in a box
// whose right edge is 6 pixels inside the view's and whose bottom is 1 pixel
// above it. "PLAYER 1" is 64 pixels wide.
TEST_F(HudAmmo, PlayerNameOnlyInAMatchWithTheSettingOn) {
    struct Row {
        const char *what;
        s32 players, showNames;
        std::vector<std::string> want;
    } rows[] = {
        {"match, on", 2, 1, {"PLAYER 1@250"}},
        {"match, off", 2, 0, {}},
        {"solo, on", 1, 1, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        banks.stagePlayers(r.players);
        set_cur_player(0);
        p = g_CurrentPlayer;
        p->viewleft = p->viewtop = 0;
        p->viewx = 320;
        p->viewy = 240;
        s_CfgMpShowNames = r.showNames;
        textDrawLogClear();
        generate_ammo_total_microcode(buf);
        EXPECT_EQ(texts(), r.want);
        const std::vector<TextDrawCall> box = boxesOf(0);
        if (r.want.empty()) {
            EXPECT_TRUE(box.empty());
            continue;
        }
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].x, 250);
        EXPECT_EQ(box[0].x2, 320 - 6);
        EXPECT_EQ(box[0].y2, 240 - 1);
    }
}

// --- Sight -----------------------------------------------------------------------------

// The words of the 2D state the small crosshair sets before its rectangles
// and puts back after them.
s32 emitted(Gfx *(*emit)(Gfx *)) {
    Gfx scratch[64];
    return (s32)(emit(scratch) - scratch);
}

u32 fnv(const Gfx *from, const Gfx *to) {
    u32 h = 2166136261u;
    for (const Gfx *g = from; g < to; g++) {
        for (u32 w : {g->w0, g->w1}) {
            h = (h ^ w) * 16777619u;
        }
    }
    return h;
}

TEST_F(HudAmmo, SmallCrosshairGoldenWords) {
    s_CfgAlwaysCrosshair = 1;
    p->gunsightmode = GUNSIGHT_HIDE_INPUT;
    p->crosshair_angle = {160.5f, 120.0625f};
    struct Row {
        s32 colour;
        u32 firstColour;  // pixel (-1, -7)
        u32 pixelColour;  // pixel (0, -3)
        u32 hash;         // FNV-1a of every word drawn
    } rows[] = {
        {-1, 0xEB000058u, 0xC01F1F68u, 0x69822844u},
        {0x00FF00, 0x00EB0058u, 0x1FC01F68u, 0x3E8F2844u},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.colour);
        s_CfgCrosshairColor = r.colour;
        Gfx *end = buf;
        gunDrawSight(&end);
        // The 2D state, pipe sync, shade combine, then 48 pixels of colour, tag
        // and rectangle, and the state put back.
        const s32 pre = emitted(microcode_constructor), post = emitted(combiner_bayer_lod_perspective);
        ASSERT_EQ(end - buf, pre + 2 + 48 * 3 + post);
        const Gfx *sight = buf + pre;
        EXPECT_EQ(sight[0].w0, 0xE7000000u);
        const Gfx *px = sight + 2;
        EXPECT_EQ(px[0].w0, 0xFA000000u);
        EXPECT_EQ(px[0].w1, r.firstColour);
        // x 159.5 to 160.5, row 120.0625 + 7 - 1: quarter pixels 638..642 and
        // 504.25..508.25, the quarters' fractions in the tag.
        EXPECT_EQ(px[1].w0, 0xC0000000u);
        EXPECT_EQ(px[1].w1, 0x59000000u | 16u << 12 | 16u);
        EXPECT_EQ(px[2].w0, 0xF6000000u | 642u << 12 | 508u);
        EXPECT_EQ(px[2].w1, 638u << 12 | 504u);
        const Gfx *pixel = px + 3 * (11 - 2);  // kTargetTexels[11]: (0, -3)
        EXPECT_EQ(pixel[0].w1, r.pixelColour);
        EXPECT_EQ(fnv(sight, end - post), r.hash) << "the sight's own words, as first drawn";
    }
}

TEST_F(HudAmmo, SmallCrosshairQuantisedAndHidden) {
    s_CfgAlwaysCrosshair = 1;
    s_CfgCrosshairColor = -1;
    p->gunsightmode = GUNSIGHT_HIDE_INPUT;
    p->crosshair_angle = {160.3f, 120.0f};
    setenv("QV_XHAIRQUANT", "1", 1);
    hudTestReset();
    Gfx *end = buf;
    gunDrawSight(&end);
    const s32 pre = emitted(microcode_constructor), post = emitted(combiner_bayer_lod_perspective);
    ASSERT_EQ(end - buf, pre + 2 + 48 * 2 + post);
    EXPECT_EQ(buf[pre + 3].w1 >> 12, 637u);  // (160.3 - 1) x 4 = 637.2
    // Always-crosshair off: with only the input's bit nothing is drawn.
    s_CfgAlwaysCrosshair = 0;
    end = buf;
    gunDrawSight(&end);
    EXPECT_EQ(end, buf);
    // Dead: nothing either.
    s_CfgAlwaysCrosshair = 1;
    p->jarndead = 1;
    gunDrawSight(&end);
    EXPECT_EQ(end, buf);
    p->jarndead = 0;
    gunSetSightVisible(GUNSIGHT_HIDE_WATCH, 0);
    EXPECT_EQ(p->gunsightmode, GUNSIGHT_HIDE_INPUT | GUNSIGHT_HIDE_WATCH);
    gunDrawSight(&end);
    EXPECT_EQ(end, buf);
}

}  // namespace

// A gadget in the right hand with the left empty: its name at (L + 30),
// outlined, and the bottom message box moves up for it.
TEST_F(HudAmmo, GadgetNameBesideAnEmptyLeftHand) {
    alloc_additional_item_slots(0);
    ASSERT_TRUE(jarninvAddInvItem(ITEM_CAMERA));
    hold(GUNRIGHT, ITEM_CAMERA, 0);
    hold(GUNLEFT, 0, 0);
    ASSERT_TRUE(portGadgetHudNameShown());
    EXPECT_TRUE(hudGadgetNameOrTimerShown());
    generate_ammo_total_microcode(buf);
    std::vector<std::string> t = texts();
    ASSERT_FALSE(t.empty());
    const std::string &name = t.back();
    EXPECT_EQ(name.substr(name.find('@')), "@30") << name;
    // Not while switching, nor with something in the left hand.
    p->hands[GUNRIGHT].weapon_action_state = GUN_ANIM_STATE_SWITCH_HOLD;
    EXPECT_FALSE(portGadgetHudNameShown());
    hold(GUNRIGHT, ITEM_CAMERA, 0);
    hold(GUNLEFT, ITEM_WPPK, 1);
    EXPECT_FALSE(portGadgetHudNameShown());
}

// While aiming the crosshair image is drawn at 16 x 16 half size about the aim
// point from a 32 x 32 image with alpha 110, with the precise tag; with
// QV_XHAIRDBG the image is logged once and the sprite when it changes.
TEST_F(HudAmmo, CrosshairImageWhileAimingAndItsDebugLines) {
    sImageTableEntry *savedImage = crosshairimage;
    sImageTableEntry img = {};
    img.texturenum = 7;
    img.width = img.height = 32;
    crosshairimage = &img;
    s_CfgCrosshairColor = -1;
    setenv("QV_XHAIRDBG", "1", 1);
    hudTestReset();
    p->gunsightmode = 0;
    p->crosshair_angle = {160.0f, 120.0f};
    ::testing::internal::CaptureStderr();
    Gfx *end = buf;
    gunDrawSight(&end);
    Gfx *end2 = end;
    gunDrawSight(&end2);
    const std::string out = ::testing::internal::GetCapturedStderr();
    unsetenv("QV_XHAIRDBG");
    crosshairimage = savedImage;
    const Gfx *rect = nullptr;
    for (Gfx *g = buf; g < end; g++)
        if ((g->w0 >> 24) == 0xE4) rect = g;
    ASSERT_NE(rect, nullptr);
    // Quarter pixels (144, 104) to (176, 136); flipped vertically: t from the bottom.
    EXPECT_EQ(rect->w0, 0xE4000000u | 176u * 4 << 12 | 136u * 4);
    EXPECT_EQ(rect->w1, 144u * 4 << 12 | 104u * 4);
    EXPECT_EQ(rect[1].w1, 32u * 32);
    EXPECT_EQ(rect[-1].w1, 0x59000000u) << "the precise tag before it";
    bool white110 = false;
    for (Gfx *g = buf; g < rect; g++) white110 |= g->w0 == 0xFB000000u && g->w1 == 0xFFFFFF6Eu;
    EXPECT_TRUE(white110);
    EXPECT_EQ(g_portRectPrecise, 0) << "the flag is only on during the draw";
    EXPECT_NE(out.find("qv: xhairdbg: IMAGE index=7 w=32 h=32 level=0 fmt=0 depth=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("qv: xhairdbg: SPRITE mip=0 halfw=16 halfh=16 alpha=110\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("xhairdbg: IMAGE"), out.rfind("xhairdbg: IMAGE")) << "once";
    EXPECT_EQ(out.find("xhairdbg: SPRITE"), out.rfind("xhairdbg: SPRITE")) << "only on a change";
}

// --- The options' hide bits from the view step ---------------------------------------------

class HudOptions : public ::testing::Test {
protected:
    void SetUp() override {
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        g_GlobalTimerDelta = 1.0f;
        g_ClockTimer = 1;
        stanBindOneRoom(stan);
        LevelTest::prepareStage(1);
        p = g_CurrentPlayer;
        coord3d at = {{500.0f, 0.0f, 500.0f}};
        change_player_pos_to_target(&p->collision_info, &at, stan.at(0));
        jarncameraTestReset();
    }
    void TearDown() override {
        cur_player_set_ammo_onscreen_setting(1);
        cur_player_set_sight_onscreen_control(1);
        jarncameraTestReset();
        stanUnbindForTest();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
    }
    f32 savedDelta = 1;
    s32 savedClock = 1;
    StanFile stan;
    TestBanks banks;
    SavedViews views;
    player *p = nullptr;
};

TEST_F(HudOptions, ViewStepSetsAndClearsTheOptionBits) {
    struct Row {
        s32 ammo, sight;
        s32 ammoBits, sightBits;
    } rows[] = {{0, 0, 1, 1 | 2}, {1, 1, 0, 2}, {0, 1, 1, 2}};
    p->gunsightmode = GUNSIGHT_HIDE_INPUT;
    for (const Row &r : rows) {
        cur_player_set_ammo_onscreen_setting(r.ammo);
        cur_player_set_sight_onscreen_control(r.sight);
        jarnviewMovePlayerUpdateViewport(0, 0, 0);
        EXPECT_EQ(p->gunammooff & GUNAMMO_HIDE_OPTION, r.ammoBits) << r.ammo;
        EXPECT_EQ(p->gunsightmode & (GUNSIGHT_HIDE_OPTION | GUNSIGHT_HIDE_INPUT), r.sightBits) << r.sight;
    }
}
