// The current player's camera scale factors, frustum test and screen
// transforms.
#include <gtest/gtest.h>

#include "game/player/player.h"
#include "level/level_fixture.h"

#include <math.h>

namespace {

class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        LevelTest::prepareStage(1);
        p = g_CurrentPlayer;
        currentPlayerSetScreenSize(320.0f, 240.0f);
        currentPlayerSetScreenPosition(0.0f, 0.0f);
        currentPlayerSetPerspective(10.0f, 60.0f, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
    }
    player *p = nullptr;
    TestBanks banks;
    SavedViews views;
};

TEST_F(Camera, ScaleOfASixtyDegreeView) {
    EXPECT_NEAR(p->c_scaley, 0.0048112525f, 1e-8f);
    EXPECT_NEAR(p->c_lodscalez, 1.0f, 1e-5f);
    EXPECT_NEAR(p->c_recipscaley * p->c_scaley, 1.0f, 1e-6f);
    EXPECT_NEAR(p->c_cameratopnorm.y * p->c_cameratopnorm.y + p->c_cameratopnorm.z * p->c_cameratopnorm.z, 1.0f,
                1e-6f);
    // A view so narrow that the factor overflows 32 bits saturates.
    currentPlayerSetPerspective(10.0f, 179.9999f, 4.0f / 3.0f);
    currentPlayerSetScreenSize(2.0f, 0.002f);
    currentPlayerSetCameraScale();
    EXPECT_EQ(p->c_lodscalezu32, 0xFFFFFFFFu);
}

TEST_F(Camera, FrustumAndTransforms) {
    coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    coord3d ahead = {{0.0f, 0.0f, -100.0f}}, behind = {{0.0f, 0.0f, 100.0f}};
    EXPECT_EQ(camIsPosInScreen(&ahead, 0.0f), 1);
    EXPECT_EQ(camIsPosInScreen(&behind, 0.0f), 0) << "behind the eye";
    // A point exactly margin beyond the near plane is still on screen.
    coord3d near = {{0.0f, 0.0f, 4.0f}};
    EXPECT_EQ(camIsPosInScreen(&near, 4.0f), 1);
    EXPECT_EQ(camIsPosInScreen(&near, 3.9f), 0);

    // The centre of the view maps to the camera axis and back.
    coord2d centre = {160.0f, 120.0f}, back;
    coord3d dir;
    transformAndNormalizeByLength2Dto3D(&centre, &dir, 5.0f);
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.z, -5.0f, 1e-5f);
    transform3Dto2DCoords(&dir, &back);
    EXPECT_NEAR(back.x, 160.0f, 1e-3f);
    EXPECT_NEAR(back.y, 120.0f, 1e-3f);
    coord3d inPlane = {{3.0f, 1.0f, 0.0f}};
    transform3Dto2DWithZScaling(&inPlane, &back);
    EXPECT_TRUE(isfinite(back.x) && isfinite(back.y));
    // projworldtocam and the camera matrices belong to this frame.
    EXPECT_NE(get_JARNdata_field_10E0(), nullptr);
    EXPECT_EQ(camGetWorldToScreenMtxf(), p->worldtocamf);
}

} // namespace
