// Crosshair aiming: the auto-aim hold timer, manual aim from the stick, the
// mouse's edge turning at 72, 86 and 100% of the range, the wide-screen reach,
// the vertical aspect correction, aim lock, and auto-aim holding the swivel.
#include "player/jarninput_fixture.h"

#include "game/core/viewport.h"
#include "game/player/items.h"
#include "port_input.h"
#include "port_settings.h"

#include <math.h>

extern s32 s_CfgAimLock;
extern f32 g_jarnviewSceneWideFactor;

namespace {

class JarnAim : public JarnInputTest {
protected:
    void SetUp() override {
        JarnInputTest::SetUp();
        savedAimLock = s_CfgAimLock;
        savedWide = g_jarnviewSceneWideFactor;
        s_CfgAimLock = 0;
    }
    void TearDown() override {
        s_CfgAimLock = savedAimLock;
        g_jarnviewSceneWideFactor = savedWide;
        JarnInputTest::TearDown();
    }
    // An item whose statistics carry the auto-aim bit.
    static int autoAimItem() {
        for (int i = 1; i < ITEM_IDS_MAX; i++)
            if (jarnwalkItemCheckBitflags(i, 8)) return i;
        return 0;
    }
    s32 savedAimLock = 0;
    f32 savedWide = 1;
};

TEST_F(JarnAim, HoldTimerKeepsATargetForThirtyTicks) {
    PropRecord a = {}, b = {};
    player *p = g_CurrentPlayer;
    p->autoaim_target_y = &a;
    p->autoaimy = 0.1f;
    p->autoyaimtime60 = 5;
    g_ClockTimer = 1;
    jarnviewUpdateYAutoAimTime(&b, 0.4f);
    EXPECT_EQ(p->autoaim_target_y, &a);
    EXPECT_FLOAT_EQ(p->autoaimy, 0.1f);
    EXPECT_EQ(p->autoyaimtime60, 4);
    jarnviewUpdateYAutoAimTime(&a, 0.2f);  // the held target updates its value
    EXPECT_FLOAT_EQ(p->autoaimy, 0.2f);
    p->autoyaimtime60 = 0;
    jarnviewUpdateYAutoAimTime(&b, 0.4f);  // now below 0: the new target is taken
    EXPECT_EQ(p->autoaim_target_y, &b);
    EXPECT_FLOAT_EQ(p->autoaimy, 0.4f);
    EXPECT_EQ(p->autoyaimtime60, 30);
    // The x timer is the same on its own fields.
    p->autoxaimtime60 = -1;
    jarnviewUpdateXAutoAimTime(&a, -0.3f);
    EXPECT_EQ(p->autoaim_target_x, &a);
    EXPECT_FLOAT_EQ(p->autoaimx, -0.3f);
}

// The stick sets the target; the crosshair eases toward it through the
// weapon's damping d: after n frames from the centre it has gone 1 - d^n of
// the way, so never all of it in one frame.
TEST_F(JarnAim, StickAtEightyAimsAtTheEdgeAndTheCrosshairEasesThere) {
    player *p = g_CurrentPlayer;
    auto shownX = [p] { return p->crosshair_x_pos * (1.0f - p->guncrossdamp); };
    step(80, 0, BTN_R, 0);
    EXPECT_EQ(p->controldef, 2);
    EXPECT_FLOAT_EQ(sPortMouseAim[0].posX, 0.65f);
    const f32 d = p->guncrossdamp;
    ASSERT_GT(d, 0.0f);
    ASSERT_LT(d, 1.0f);
    EXPECT_NEAR(shownX(), 0.65f * (1.0f - d), 1e-5);
    EXPECT_LT(shownX(), 0.65f) << "not there in one frame";
    // Frame by frame until within 1% of the target: as many frames as the
    // damping gives, each where the damping puts it.
    const int want = (int)ceilf(logf(0.01f) / logf(d));
    int frames = 1;
    f32 left = d;
    while (left > 0.01f) {
        step(80, 0, BTN_R, BTN_R);
        frames++;
        left *= d;
        EXPECT_NEAR(shownX(), 0.65f * (1.0f - left), 1e-4) << frames;
    }
    EXPECT_EQ(frames, want);
    EXPECT_GT(frames, 1);
    // The other edge: -120 is held to -0.65, and the crosshair turns back
    // gradually.
    step(-120, 40, BTN_R, BTN_R);
    EXPECT_FLOAT_EQ(sPortMouseAim[0].posX, -0.65f);
    EXPECT_FLOAT_EQ(sPortMouseAim[0].posY, 40 * 0.65f / 80);
    EXPECT_GT(shownX(), 0.0f) << "one frame does not cross the whole range";
    // Aim lock keeps the target centred.
    s_CfgAimLock = 1;
    step(80, 0, BTN_R, BTN_R);
    EXPECT_FLOAT_EQ(sPortMouseAim[0].posX, 0.0f);
}

TEST_F(JarnAim, MouseEdgeTurningStartsPastSeventyTwoPercent) {
    player *p = g_CurrentPlayer;
    p->controldef = 2;
    p->insightaimmode = 1;
    const struct {
        f32 frac;
        f32 right, left, down;
    } rows[] = {
        {0.72f, 0, 0, 0}, {0.86f, 0.5f, 0, 0.5f}, {1.0f, 1, 0, 1}, {-0.86f, 0, 0.5f, 0}, {0.5f, 0, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.frac);
        PortMouseAim &a = sPortMouseAim[0];
        a = {};
        a.mouseMoved = 1;
        a.swivelX = a.swivelY = 0.1f;
        a.posX = a.posY = r.frac * 0.65f;
        MoveData md = {};
        md.canManualAim = 1;
        jarnaimMouseEdgeTurn(&md);
        EXPECT_NEAR(md.aimTurnRightSpeed, r.right, 1e-4);
        EXPECT_NEAR(md.aimTurnLeftSpeed, r.left, 1e-4);
        EXPECT_NEAR(md.speedVertaDown, r.down, 1e-4);
    }
    // Not before the mouse has moved in this stretch of manual aim.
    sPortMouseAim[0].mouseMoved = 0;
    MoveData md = {};
    md.canManualAim = 1;
    jarnaimMouseEdgeTurn(&md);
    EXPECT_EQ(md.aimTurnRightSpeed, 0.0f);
}

TEST_F(JarnAim, WideScreenWidensTheMouseReachOnlyInSoloPastOnePointZeroZeroOne) {
    g_portMouseDirect = 1;
    g_jarnviewSceneWideFactor = 1.5f;
    EXPECT_FLOAT_EQ(portAimReachX(), 1.5f);
    g_jarnviewSceneWideFactor = 1.001f;
    EXPECT_FLOAT_EQ(portAimReachX(), 1.0f);
    g_jarnviewSceneWideFactor = 1.5f;
    g_portMouseDirect = 0;
    EXPECT_FLOAT_EQ(portAimReachX(), 1.0f);
}

TEST_F(JarnAim, VerticalMouseAimFollowsTheViewportAspect) {
    player *p = g_CurrentPlayer;
    auto swivelAfterOneDegree = [&](f32 w, f32 h) {
        jarnaimTestReset();
        p->controldef = 2;
        p->c_screenwidth = w;
        p->c_screenheight = h;
        g_portMouseDirect = 1;
        g_portMousePitchDeg = 1.0f;
        MoveData md = {};
        md.canManualAim = 1;
        jarnaimUpdate(&md);
        g_portMousePitchDeg = 0;
        return sPortMouseAim[0].swivelY;
    };
    const f32 square = swivelAfterOneDegree(240, 240);
    const f32 wide = swivelAfterOneDegree(480, 240);
    EXPECT_LT(square, 0.0f);
    EXPECT_NEAR(wide, 2 * square, 1e-6);
    EXPECT_NEAR(square, -0.0173f * portInputMouseAimScale(), 1e-6);
}

TEST_F(JarnAim, AutoAimHoldsTheSwivelTargetUnclampedAndMouseYawLeavesIt) {
    const int item = autoAimItem();
    ASSERT_NE(item, 0);
    player *p = g_CurrentPlayer;
    PropRecord target = {};
    p->hands[0].weaponnum = item;
    p->autoxaimenabled = p->autoyaimenabled = 1;
    p->autoaim_target_x = p->autoaim_target_y = &target;
    p->autoaimx = 0.5f;
    p->autoaimy = -0.4f;
    p->controldef = 0;
    g_portMouseDirect = 1;
    g_portMouseYawDeg = 3.0f;
    MoveData md = {};
    md.canAutoAim = 1;
    // From the centre, one frame of the filter leaves the crosshair value at
    // the target itself (the shown place is a part of the way there).
    p->crosshair_x_pos = p->crosshair_y_pos = 0;
    jarnaimUpdate(&md);
    if (!portMouseBlocksAutoAim(0)) {
        EXPECT_FLOAT_EQ(p->crosshair_x_pos, 0.5f);
        EXPECT_FLOAT_EQ(p->crosshair_y_pos, -0.4f);
        EXPECT_FLOAT_EQ(p->guncrossdamp, 0.86f) << "the swivel's own damping";
    }
    // Without auto-aim the turn speed steers it, clamped to 0.3 x the zoom ratio.
    p->autoaim_target_x = p->autoaim_target_y = nullptr;
    g_portMouseYawDeg = 0;
    p->speedtheta = 5.0f;
    p->speedverta = 0;
    p->crosshair_x_pos = p->crosshair_y_pos = 0;
    jarnaimUpdate(&md);
    const f32 r = viGetFovY() / portFovDefault();
    EXPECT_NEAR(p->crosshair_x_pos, 0.3f * r, 1e-5);
    // A second frame toward the same target goes on easing: the value
    // grows by the damping's share.
    jarnaimUpdate(&md);
    EXPECT_NEAR(p->crosshair_x_pos, 0.3f * r * (1.0f + 0.86f), 1e-5);
    g_portMouseDirect = 0;
}

}  // namespace
