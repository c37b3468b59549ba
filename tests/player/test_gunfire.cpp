// Firing: the crosshair filter and its clamps, the damping change that keeps
// the crosshair in place, the shot ray's spread (the steadied first shot and
// the field-of-view normalisation), the cartridge cases (their slots, launch
// speeds and landing sound), and the thrown items' timers.
#include "player/items_fixture.h"

#include "game/core/viewport.h"
#include "game/model/modeltypes.h"
#include "game/player/gun.h"
#include "game/player/gunfire.h"
#include "game/player/gunfire_internal.h"
#include "game/player/movedata.h"
#include "random.h"
#include "snd.h"

#include <math.h>

#include <cmath>
#include <stdlib.h>

// Declared at file scope because inside the unnamed namespace below it would name a different
// function with internal linkage, and the calls would not link.
s32 gunThrowTimer(s32 item);

namespace {

// The origin is off zero so that a lost view offset shows up in the results: the centre of the
// view is 320 / 2 + 10 = 170 across and 240 / 2 + 20 = 140 down.
constexpr f32 kW = 320, kH = 240, kLeft = 10, kTop = 20;

// Gives every test the same 60 Hz clock, view and field of view, with smoothing on and no
// cartridge cases in flight. The settings it changes are globals shared with other tests, so they
// are saved and put back.
class GunFire : public ItemsTest {
protected:
    // The base set-up runs first, so the values saved are the ones it leaves; TearDown restores
    // them before the base tears down.
    void SetUp() override {
        ItemsTest::SetUp();
        savedHz = portTickHz();
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        savedSnap = g_portAimCrosshairSnap;
        savedDirect = g_portMouseDirect;
        savedFov = viGetFovY();
        portTickSetHz(60);
        g_portAimCrosshairSnap = 0;
        g_portMouseDirect = 0;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1;
        currentPlayerSetScreenSize(kW, kH);
        currentPlayerSetScreenPosition(kLeft, kTop);
        // The camera scale is set after the size and the perspective; a test that changes the
        // field of view must set the scale again in the same order.
        currentPlayerSetPerspective(10, 60, kW / kH);
        currentPlayerSetCameraScale();
        viSetFovY(60);
        gunResetCasings();
        gunfireTestResetSwitches();
    }
    void TearDown() override {
        gunResetCasings();
        portTickSetHz(savedHz);
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        g_portAimCrosshairSnap = savedSnap;
        g_portMouseDirect = savedDirect;
        viSetFovY(savedFov);
        ItemsTest::TearDown();
    }
    // Feeds the same input to the filter for a number of frames. The stored position tends to
    // input / (1 - damp), so 0.5 at a damping of 0.9 tends to 5.
    static void settle(f32 x, f32 y, f32 damp, int steps) {
        for (int i = 0; i < steps; i++) caclulate_gun_crosshair_position_rotation(x, y, damp, damp);
    }
    // The camera-space slope of the shot ray (x / -z, y / -z) of the hand.
    static void slope(s32 hand, f32 *sx, f32 *sy) {
        coord3d o, d;
        // The camera looks down -z, so dividing by -z gives a slope that does not depend on the
        // ray's length and can be compared between shots.
        bullet_path_from_screen_center(&o, &d, hand);
        *sx = d.x / -d.z;
        *sy = d.y / -d.z;
    }
    s32 savedHz = 0, savedClock = 0, savedSnap = 0, savedDirect = 0;
    f32 savedDelta = 0, savedFov = 60;
};

TEST_F(GunFire, CrosshairSettlesAtItsDampedTargetAndKeepsItsPlaceWhenTheDampingChanges) {
    player *p = g_CurrentPlayer;
    // After 400 steps the remainder, 0.9 to the 400th, is far below the tolerance. The stored 5
    // times (1 - 0.9) gives back 0.5, which is half of the half-width: 80 pixels right of 170, or
    // 250.
    settle(0.5f, 0, 0.9f, 400);
    EXPECT_NEAR(p->crosshair_x_pos, 5.0f, 1e-3f);
    EXPECT_NEAR(p->crosshair_angle.x, kW / 2 + 0.25f * kW + kLeft, 0.01f);
    EXPECT_NEAR(p->crosshair_angle.y, kH / 2 + kTop, 0.01f);
    // A frame without ticks at a new damping leaves the crosshair where it is.
    f32 before = p->crosshair_angle.x;
    // With no ticks the filter takes no step, so only the change of damping acts. The stored
    // position is rescaled from 5 to 5 x 0.1 / 0.2 = 2.5, which keeps its product with (1 - damp),
    // and so the place on screen, the same.
    g_ClockTimer = 0;
    caclulate_gun_crosshair_position_rotation(0.5f, 0, 0.8f, 0.8f);
    EXPECT_NEAR(p->crosshair_angle.x, before, 0.01f);
    EXPECT_FLOAT_EQ(p->guncrossdamp, 0.8f);
    EXPECT_NEAR(p->crosshair_x_pos, 2.5f, 1e-3f);
    // The gun aim follows the same filter.
    EXPECT_NEAR(p->gun_aim_screen_pos.x, before, 0.05f);
}

TEST_F(GunFire, CrosshairStaysThreePixelsInsideTheView) {
    player *p = g_CurrentPlayer;
    // The far edges use 4 because the last pixel is at left + width - 1: 329 across, and three
    // inside it is 326. The near edge is 10 + 3 = 13.
    struct Case {
        f32 x, y, wantX, wantY;
    } cases[] = {
        {-5, 0, kLeft + 3, kTop + kH / 2},
        {5, 0, kLeft + kW - 4, kTop + kH / 2},
        {0, -5, kLeft + kW / 2, kTop + 3},
        {0, 5, kLeft + kW / 2, kTop + kH - 4},
    };
    for (const Case &c : cases) {
        // Clears the filter's memory, or the push of the case before would carry into this one.
        p->crosshair_x_pos = p->crosshair_y_pos = 0;
        settle(c.x, c.y, 0.9f, 100);
        EXPECT_FLOAT_EQ(p->crosshair_angle.x, c.wantX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p->crosshair_angle.y, c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(GunFire, OtherTickRatesReachTheSameEndPointAndTheMouseSnapsThere) {
    player *p = g_CurrentPlayer;
    // Each frame now stands for two ticks of a sixtieth. The path to the end point may differ, but
    // the end point may not: -0.25 / (1 - 0.9) is still -2.5.
    portTickSetHz(30);
    g_GlobalTimerDelta = 2;
    settle(0.5f, -0.25f, 0.9f, 200);
    EXPECT_NEAR(p->crosshair_x_pos, 5.0f, 1e-3f);
    EXPECT_NEAR(p->crosshair_y_pos, -2.5f, 1e-3f);
    // The mouse puts the crosshair at its end point at once.
    p->crosshair_x_pos = p->crosshair_y_pos = 0;
    g_portAimCrosshairSnap = 1;
    // One call from zero must reach 0.3 / 0.1 = 3 and 0.1 / 0.1 = 1; a smoothed step would stop
    // well short of both.
    caclulate_gun_crosshair_position_rotation(0.3f, 0.1f, 0.9f, 0.9f);
    EXPECT_NEAR(p->crosshair_x_pos, 3.0f, 1e-4f);
    EXPECT_NEAR(p->crosshair_y_pos, 1.0f, 1e-4f);
}

TEST_F(GunFire, TheSteadiedFirstShotHasAQuarterOfTheSpread) {
    player *p = g_CurrentPlayer;
    settle(0, 0, 0.9f, 1);
    p->hands[0].weaponnum = ITEM_M16;
    // The quarter spread depends on this item bit, so the comparison means nothing if the item
    // table lacks it.
    ASSERT_TRUE(jarnwalkItemCheckBitflags(ITEM_M16, 0x1000));
    f32 cx, cy;
    get_bullet_angle(&cx, &cy);
    coord3d centre;
    gunGetCrosshairRay(&centre);
    // The slope through the crosshair without spread. Taking it away from a shot's slope leaves
    // the random offset alone.
    f32 base = centre.x / -centre.z, baseY = centre.y / -centre.z;
    for (u32 seed : {1u, 77u, 4242u}) {
        f32 x1, y1, x2, y2;
        // Seeding again before each shot draws the same random numbers, so the two rays differ by
        // the volley count alone: 1 is the first shot, 2 a later one.
        randomSetSeed(seed);
        p->hands[0].volley = 1;
        slope(0, &x1, &y1);
        randomSetSeed(seed);
        p->hands[0].volley = 2;
        slope(0, &x2, &y2);
        EXPECT_NEAR((x1 - base) * 4, x2 - base, 1e-5f) << seed;
        EXPECT_NEAR((y1 - baseY) * 4, y2 - baseY, 1e-5f) << seed;
    }
    // A weapon without the bit keeps its whole spread on the first shot.
    p->hands[0].weaponnum = ITEM_AK47;
    // Checked only while the item table leaves the bit off for this gun.
    if (!jarnwalkItemCheckBitflags(ITEM_AK47, 0x1000)) {
        f32 x1, y1, x2, y2;
        randomSetSeed(9);
        p->hands[0].volley = 1;
        slope(0, &x1, &y1);
        randomSetSeed(9);
        p->hands[0].volley = 2;
        slope(0, &x2, &y2);
        EXPECT_FLOAT_EQ(x1, x2);
    }
}

TEST_F(GunFire, SpreadInPixelsShrinksAsTheFieldOfViewWidens) {
    // The screen offset is spread x 120 / fovy, so pixels times the degrees
    // a pixel spans (fovy / H) stay the same at every field of view.
    player *p = g_CurrentPlayer;
    settle(0, 0, 0.9f, 1);
    p->hands[0].weaponnum = ITEM_AK47;
    f32 angle[2];
    const f32 fovs[2] = {60, 90};
    for (int i = 0; i < 2; i++) {
        viSetFovY(fovs[i]);
        currentPlayerSetPerspective(10, fovs[i], kW / kH);
        // The scale must follow the new perspective, since the slope is turned back into pixels
        // with it below.
        currentPlayerSetCameraScale();
        coord3d centre;
        gunGetCrosshairRay(&centre);
        f32 x, y;
        randomSetSeed(31);
        slope(0, &x, &y);
        f32 pixels = (y - centre.y / -centre.z) / p->c_scaley;
        // At 60 degrees the offset is spread x 2, and 2 x 60 / 240 = 0.5; at 90 it is spread x
        // 1.333, and 1.333 x 90 / 240 is again 0.5.
        angle[i] = pixels * fovs[i] / kH;
    }
    // A seed that drew no vertical offset would make the ratio below a division by zero.
    ASSERT_NE(angle[0], 0.0f);
    EXPECT_NEAR(angle[1] / angle[0], 1.0f, 1e-3f);
}

TEST_F(GunFire, TwentyCasesFitAndTheTwentyFirstIsRefused) {
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[3][0] = 5;
    m.m[3][1] = 6;
    m.m[3][2] = 7;
    ModelFileHeader header = {};
    for (int i = 0; i < CASING_COUNT; i++) ASSERT_NE(casingCreate(&header, &m), nullptr) << i;
    EXPECT_EQ(casingCreate(&header, &m), nullptr);
    // The matrix is split on creation: its translation goes to the position and is cleared from
    // the stored rotation.
    EXPECT_FLOAT_EQ(g_Casings[3].pos.x, 5);
    EXPECT_FLOAT_EQ(g_Casings[3].rot_mtx.m[3][2], 0);
    // A landed case frees its slot for the next.
    g_Casings[3].floor_y_pos = 100;
    update_bullet_casings();
    EXPECT_NE(casingCreate(&header, &m), nullptr);
}

TEST_F(GunFire, EjectedCasesLeavePistolsSlowerAndHigherThanRifles) {
    player *p = g_CurrentPlayer;
    matrix_4x4_set_identity(&p->hands[0].throw_item_pos_related);
    // Equal current and previous matrices mean the hand has not moved, so the speeds measured are
    // those of the launch alone.
    p->hands[0].throw_item_pos_related_prev = p->hands[0].throw_item_pos_related;
    // The random part only adds to the base speed, up to a sixteenth for the pistol and an eighth
    // for the rifle: sideways 0.5333 to 0.5667, and 1.4167 to 1.5938.
    struct Case {
        s32 item;
        f32 xlo, xhi, ymax;
    } cases[] = {
        {ITEM_WPPK, -0.5333333f * 1.0625f, -0.5333333f, 2.5f * 1.0625f},
        {ITEM_AK47, -1.4166666f * 1.125f, -1.4166666f, 1.6666666f * 1.125f},
    };
    for (const Case &c : cases) {
        if (!get_ptr_item_statistics(c.item)->ptr_cartridge_struct) continue;
        gunResetCasings();
        p->hands[0].weaponnum = c.item;
        // There are 39 ejections for fewer slots; those past the last free slot are refused, so
        // the count below must equal the number of slots.
        for (u32 seed = 1; seed < 40; seed++) {
            randomSetSeed(seed);
            gunEjectCasing(0);
        }
        int made = 0;
        for (const CasingRecord &k : g_Casings) {
            if (!k.header) continue;
            made++;
            EXPECT_GE(k.vel.x, c.xlo - 1e-5f) << c.item;
            EXPECT_LE(k.vel.x, c.xhi + 1e-5f) << c.item;
            // The head start (at most about 2.27 ticks) has already pulled it down.
            EXPECT_LE(k.vel.y, c.ymax + 1e-5f) << c.item;
            // Dividing by the random factor gives back the base speed, and gravity takes 0.2777778
            // a tick: for the pistol at least 2.5 - 0.633, about 1.87.
            EXPECT_GE(k.vel.y, c.ymax / (c.item == ITEM_WPPK ? 1.0625f : 1.125f) - 0.2777778f * 2.28f) << c.item;
        }
        EXPECT_EQ(made, CASING_COUNT) << c.item;
    }
}

TEST_F(GunFire, ALandingCasePlaysItsSoundUnlessAHandIsFiring) {
    player *p = g_CurrentPlayer;
    Mtxf m;
    matrix_4x4_set_identity(&m);
    ModelFileHeader header = {};
    struct Case {
        s32 state;
        bool sound;
    } cases[] = {{GUN_ANIM_STATE_FIRE, false}, {GUN_ANIM_STATE_IDLE, true}};
    for (const Case &c : cases) {
        gunResetCasings();
        portSndKillAllSfx(nullptr);
        // Only the second hand's state is set, so a shot from either hand must be enough to
        // silence the case.
        p->hands[1].weapon_action_state = c.state;
        CasingRecord *k = casingCreate(&header, &m);
        ASSERT_NE(k, nullptr);
        k->floor_y_pos = -1;
        k->vel = {{0, 1, 0}};
        g_sndTestLog.lastSound = -1;
        update_bullet_casings();  // up by 1 - 0.139
        EXPECT_NE(k->header, nullptr);
        // Height after t updates is t - 0.1389 t squared: -0.89 after eight and -2.25 after nine,
        // so the floor at -1 is passed on the ninth. The bound of 20 only stops an endless loop.
        for (int i = 0; i < 20 && k->header; i++) update_bullet_casings();
        EXPECT_EQ(k->header, nullptr);
        EXPECT_EQ(g_sndTestLog.lastSound == GUN_CASING_LAND_SOUND, c.sound) << c.state;
    }
    p->hands[1].weapon_action_state = 0;
    portSndKillAllSfx(nullptr);
}

TEST_F(GunFire, ThrownTimersFollowTheTriggerHoldAndThePlayerCount) {
    // Ticks the trigger was held come off the grenade's 240: 100 held leaves 140, and 500 held
    // gives 0, not a negative time.
    struct Case {
        s32 item, held, want;
    } cases[] = {
        {ITEM_GRENADE, 0, 240},   {ITEM_GRENADE, 100, 140}, {ITEM_GRENADE, 240, 0},
        {ITEM_GRENADE, 500, 0},   {ITEM_TIMEDMINE, 0, 300}, {ITEM_REMOTEMINE, 0, 300},
        {ITEM_PLASTIQUE, 0, 1},   {ITEM_BUG, 0, 1},
    };
    for (const Case &c : cases) {
        g_CurrentPlayer->last_z_trigger_timer = c.held;
        EXPECT_EQ(gunThrowTimer(c.item), c.want) << c.item << " held " << c.held;
    }
    // The proximity mine and the bomb case are checked with two players, where both expect 180.
    players(2);
    EXPECT_EQ(gunThrowTimer(ITEM_PROXIMITYMINE), 180);
    EXPECT_EQ(gunThrowTimer(ITEM_BOMBCASE), 180);
}

TEST_F(GunFire, TheDualSlideMovesEachGunOutwardOverTwoHundredFortyTicks) {
    player *p = g_CurrentPlayer;
    p->hands[0].weaponnum = ITEM_WPPK;
    p->hands[1].weaponnum = ITEM_WPPK;
    if (!jarnwalkItemCheckBitflags(ITEM_WPPK, 0x800)) GTEST_SKIP() << "the pistol shows no gun model";
    g_GlobalTimerDelta = 1;
    // The slide covers 2 units in 240 ticks, 1/120 a tick, so 120 updates bring each gun to 1, the
    // second hand with the sign reversed.
    for (int i = 0; i < 120; i++) gunUpdateAndFireBothHands();
    EXPECT_NEAR(p->hands[0].dual_slide_x, 1.0f, 1e-4f);
    EXPECT_NEAR(p->hands[1].dual_slide_x, -1.0f, 1e-4f);
    // This makes 320 updates in all, past the 240 needed, so the slide must stop at its limit.
    for (int i = 0; i < 200; i++) gunUpdateAndFireBothHands();
    EXPECT_FLOAT_EQ(p->hands[0].dual_slide_x, 2.0f);
    EXPECT_FLOAT_EQ(p->hands[1].dual_slide_x, -2.0f);
    // One gun put away: the other slides back, never past the middle.
    p->hands[1].weaponnum = 0;
    for (int i = 0; i < 400; i++) gunUpdateAndFireBothHands();
    EXPECT_FLOAT_EQ(p->hands[0].dual_slide_x, 0.0f);
}

TEST_F(GunFire, TheGunRestsAtItsWeaponsPlaceMirroredAndLoweredByTheCrouch) {
    player *p = g_CurrentPlayer;
    p->gun_aim_screen_pos = {kLeft + kW / 2, kTop + kH / 2};  // no play
    // k1 and k2 are the drop in y and z for each 100 of duck. At 40 the pistol moves by 2 and 6,
    // the taser by half that, and the watch laser by 0.4 and 1.2.
    struct Case {
        s32 item, hand;
        f32 duck, k1, k2;
    } cases[] = {
        {ITEM_WPPK, 0, 0, 5, 15},   {ITEM_WPPK, 1, 0, 5, 15},        {ITEM_WPPK, 0, 40, 5, 15},
        {ITEM_TASER, 0, 40, 2.5f, 7.5f}, {ITEM_WATCHLASER, 0, 40, 1, 3},
    };
    for (const Case &c : cases) {
        PlayerHand *h = &p->hands[c.hand];
        *h = g_DefaultHandStateTemplate;
        h->weaponnum = c.item;
        h->aim_point_x = 30;
        h->aim_point_y = -10;
        h->aim_point_z = -1000;
        p->ducking_height_offset = c.duck;
        p->gunposamplitude = 1;
        gunPlaceHandGun(c.hand);
        const WeaponStats *ws = get_ptr_item_statistics(c.item);
        const Mtxf &m = h->gunmtx_camspace;
        // The second hand mirrors x only; the height and depth are shared by both hands.
        f32 x = c.hand ? -ws->PosX : ws->PosX, y = ws->PosY - c.k1 * c.duck / 100, z = ws->PosZ - c.k2 * c.duck / 100;
        EXPECT_NEAR(m.m[3][0], x, 1e-4f) << c.item << " hand " << c.hand;
        EXPECT_NEAR(m.m[3][1], y, 1e-4f) << c.item << " duck " << c.duck;
        EXPECT_NEAR(m.m[3][2], z, 1e-4f) << c.item << " duck " << c.duck;
        EXPECT_NEAR(h->muzzle_depth, -z, 1e-4f);
        // The model's forward (-z) points at the aim point.
        if (c.item == ITEM_WPPK) {
            // The direction runs from the gun's place, not from the eye, to the aim point. Row 2
            // of the matrix holds the model's +z axis, hence the minus signs below.
            coord3d d = {{30 - x, -10 - y, -1000 - z}};
            f32 len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_NEAR(-m.m[2][0], d.x / len, 1e-4f);
            EXPECT_NEAR(-m.m[2][1], d.y / len, 1e-4f);
            EXPECT_NEAR(-m.m[2][2], d.z / len, 1e-4f);
        }
        // Nothing is NaN without a sway set up.
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) EXPECT_TRUE(std::isfinite(m.m[r][k]));
    }
    // The duck belongs to the player, not to the hand, so resetting the hand does not clear it.
    p->ducking_height_offset = 0;
}

TEST_F(GunFire, TheFireAndAimTracesPrintOncePerSecondAndPerShot) {
    player *p = g_CurrentPlayer;
    p->hands[0].weaponnum = ITEM_WPPK;
    p->hands[0].state_ticks = 3;
    setenv("QV_FIREDBG", "1", 1);
    setenv("QV_AIMDBG", "1", 1);
    // The trace switches are reset after each change to the environment, here and again once the
    // variables are removed, so that the change takes effect.
    gunfireTestResetSwitches();
    s32 savedTimer = g_GlobalTimer;
    ::testing::internal::CaptureStdout();
    g_GlobalTimer = 30;  // the same second as the start: counted, not printed
    gunReleaseHand(0);
    // Tick 61 falls in the next second, so this shot prints the line with both shots counted; the
    // one at 70 is in the same second and prints nothing.
    g_GlobalTimer = 61;
    gunReleaseHand(0);
    g_GlobalTimer = 70;
    gunReleaseHand(0);
    coord3d o, d;
    bullet_path_from_screen_center(&o, &d, 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    g_GlobalTimer = savedTimer;
    unsetenv("QV_FIREDBG");
    unsetenv("QV_AIMDBG");
    gunfireTestResetSwitches();
    EXPECT_NE(out.find("firedbg: hand=0 item=4 shots/s=2 f890=3.0\n"), std::string::npos) << out;
    // Searching from one past the first match finds any second line, so this holds the trace to
    // one line for the three shots.
    EXPECT_EQ(out.find("firedbg:", out.find("firedbg:") + 1), std::string::npos) << out;
    EXPECT_NE(out.find("qv: shot: cross=("), std::string::npos) << out;
    EXPECT_NE(out.find(" widefactor="), std::string::npos) << out;
}

}  // namespace
