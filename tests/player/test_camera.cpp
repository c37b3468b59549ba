// The current player's camera scale factors, frustum test and screen
// transforms.
#include <gtest/gtest.h>

#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/menu/menu_frontend.h"
#include "game/player/player.h"
#include "level/level_fixture.h"

#include <math.h>
#include <string.h>

// Exercises the camera and viewport code for one to four players and compares it with hand-worked
// numbers. The camera tests start from the same 320 by 240 view with a 60 degree field of view,
// and most then call jarnviewUpdateCameraMatrices with an eye, a look direction and an up vector
// before they query frustum, transforms or matrices, since those results belong to the latest
// update. The layout test feeds a table of settings through jarnviewMovePlayerUpdateViewport
// instead. The tests write globals and player fields directly, so several put values back before
// they end. The four symbols bound the memory spans that the last test expects the float matrices
// to lie in.
extern "C" char gsDataBegin[], gsDataEnd[], gsBssBegin[], gsBssEnd[];

namespace {

class Camera : public ::testing::Test {
protected:
    // The order matters: prepareStage comes before g_CurrentPlayer is read and before the setters
    // that act on the current player. currentPlayerSetCameraScale comes last because it derives
    // its factors from the screen size and perspective set just above it. A test that changes
    // either has to call it again.
    void SetUp() override {
        // A stage loaded by an earlier test may have left its world and
        // visibility scales (stage 33 has 0.2).
        bgSetStageScales(1.0f, 1.0f);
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
    // Half the view's height at unit depth, divided by half its height in pixels: tan(30°) / 120 =
    // 0.57735 / 120 = 0.0048113.
    EXPECT_NEAR(p->c_scaley, 0.0048112525f, 1e-8f);
    EXPECT_NEAR(p->c_lodscalez, 1.0f, 1e-5f);
    EXPECT_NEAR(p->c_recipscaley * p->c_scaley, 1.0f, 1e-6f);
    // The normal of the top plane has no sideways part, so y and z alone must give unit length.
    EXPECT_NEAR(p->c_cameratopnorm.y * p->c_cameratopnorm.y + p->c_cameratopnorm.z * p->c_cameratopnorm.z, 1.0f,
                1e-6f);
    // A view so narrow that the factor overflows 32 bits saturates.
    currentPlayerSetPerspective(10.0f, 179.9999f, 4.0f / 3.0f);
    // With a half height of 0.001 pixels and a half angle just short of 90 degrees, the scale is
    // about 1.1e9 instead of 0.0048, far more than the integer factor can hold.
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
    // The point lies 4 units behind the eye, so the near plane passes through the eye itself and
    // not 10 units ahead, where the perspective's near distance would put it. The comparison is
    // inclusive: a margin of 4.0 accepts the point, 3.9 rejects it.
    EXPECT_EQ(camIsPosInScreen(&near, 4.0f), 1);
    EXPECT_EQ(camIsPosInScreen(&near, 3.9f), 0);

    // The centre of the view maps to the camera axis and back.
    coord2d centre = {160.0f, 120.0f}, back;
    coord3d dir;
    // The third argument is the length of the resulting vector, so the centre pixel gives (0, 0,
    // -5) for a camera looking down negative z.
    transformAndNormalizeByLength2Dto3D(&centre, &dir, 5.0f);
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.z, -5.0f, 1e-5f);
    transform3Dto2DCoords(&dir, &back);
    EXPECT_NEAR(back.x, 160.0f, 1e-3f);
    EXPECT_NEAR(back.y, 120.0f, 1e-3f);
    // Depth 0 would make a perspective division divide by zero, so only a finite result is
    // required here, not a particular one.
    coord3d inPlane = {{3.0f, 1.0f, 0.0f}};
    transform3Dto2DWithZScaling(&inPlane, &back);
    EXPECT_TRUE(isfinite(back.x) && isfinite(back.y));
    // projworldtocam and the camera matrices belong to this frame.
    EXPECT_NE(get_JARNdata_field_10E0(), nullptr);
    EXPECT_EQ(camGetWorldToScreenMtxf(), p->worldtocamf);
}

TEST_F(Camera, TransformRoundTrips) {
    coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    // The last point lies outside the 320 by 240 view. It must survive the round trip too, because
    // the transforms do not clip.
    const coord2d points[] = {{10.0f, 20.0f}, {300.0f, 230.0f}, {160.0f, 5.0f}, {-40.0f, 250.0f}};
    for (const coord2d &pt : points) {
        coord3d dir, viaAngle;
        coord2d back, backAngle;
        transformAndNormalizeByLength2Dto3D(&pt, &dir, 7.0f);
        EXPECT_NEAR(sqrtf(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), 7.0f, 1e-4f);
        transform3Dto2DCoords(&dir, &back);
        EXPECT_NEAR(back.x, pt.x, 1e-2f);
        EXPECT_NEAR(back.y, pt.y, 1e-2f);
        // The same view given by its field of view and aspect.
        transform3DCoordinatesWithAngle(&pt, &viaAngle, 7.0f, 60.0f, 4.0f / 3.0f);
        EXPECT_NEAR(viaAngle.x, dir.x, 1e-3f);
        EXPECT_NEAR(viaAngle.y, dir.y, 1e-3f);
        transform3DCoordinatesWithAngleAndValue(&viaAngle, &backAngle, 60.0f, 4.0f / 3.0f);
        EXPECT_NEAR(backAngle.y, pt.y, 1e-2f);
        // scale and divide undo each other.
        coord2d scaled, divided;
        scale3DCoordinates(&dir, &scaled, 3.0f);
        // scale3DCoordinates returns only x and y, so z is filled with 0 to form the input of the
        // inverse. Both calls need the same factor, 3.
        coord3d s3 = {{scaled.x, scaled.y, 0.0f}};
        divide3DCoordinates(&s3, &divided, 3.0f);
        EXPECT_NEAR(divided.x, dir.x, 1e-3f);
        EXPECT_NEAR(divided.y, dir.y, 1e-3f);
    }
    // Pin and unpin: nothing at a factor of 1, inverse of each other at 1.5.
    for (f32 wide : {1.0f, 1.5f}) {
        g_jarnviewSceneWideFactor = wide;
        for (f32 x : {0.0f, 100.0f, 250.0f}) {
            EXPECT_NEAR(jarnviewAimUnpinX(jarnviewAimPinX(x)), x, 1e-3f);
            if (wide == 1.0f) {
                EXPECT_FLOAT_EQ(jarnviewAimPinX(x), x);
            }
        }
    }
    // The factor is a global that outlives this test, so it goes back to 1 before the last check
    // and for whatever runs next.
    g_jarnviewSceneWideFactor = 1.0f;
    EXPECT_FLOAT_EQ(jarnviewAimPinX(60.0f), 60.0f);
}

TEST_F(Camera, BoxOfTheWholeViewAgreesWithTheFrustum) {
    coord3d eye = {{50.0f, 20.0f, -30.0f}}, look = {{0.6f, -0.1f, -0.79f}}, up = {{0.0f, 1.0f, 0.0f}};
    // The look vector is about 0.997 long. The factor is worked out before the loop because the
    // loop overwrites the components it depends on.
    f32 k = 1.0f / sqrtf(look.x * look.x + look.y * look.y + look.z * look.z);
    for (f32 &c : look.f) c *= k;
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    const bbox2d whole = {0.0f, 0.0f, 320.0f, 240.0f}, left = {0.0f, 0.0f, 160.0f, 240.0f};
    s32 inside = 0, agree = 0, total = 0, narrower = 0;
    // The grid surrounds the eye with 21 * 21 * 3 points at two margins, 2646 comparisons in
    // total, so it covers points behind the camera and beyond each side as well as visible ones.
    for (f32 x = -400.0f; x <= 400.0f; x += 40.0f) {
        for (f32 z = -400.0f; z <= 400.0f; z += 40.0f) {
            for (f32 y : {-60.0f, 20.0f, 150.0f}) {
                coord3d pt = {{x, y, z}};
                for (f32 margin : {0.0f, 10.0f}) {
                    s32 a = camIsPosInScreen(&pt, margin), b = camIsPosInScreenBox(&pt, margin, &whole);
                    agree += a == b;
                    inside += a;
                    // Results are added up as 0 or 1, so a mismatch shows up as one failed total
                    // after the loops and not as a message for each point.
                    total++;
                    // A smaller box never holds a point the whole view lacks.
                    narrower += camIsPosInScreenBox(&pt, margin, &left) > a;
                }
            }
        }
    }
    EXPECT_EQ(agree, total);
    // Without this, two tests that both rejected every point would count as full agreement.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(narrower, 0);
    // The plane getters give the planes the test used.
    coord3d n;
    f32 o;
    jarnviewGetFrustumNearPlane(&n, &o);
    // A plane is held as a normal and an offset, and a point on it satisfies normal · point =
    // offset. The eye satisfies it for the near plane.
    EXPECT_NEAR(n.x * eye.x + n.y * eye.y + n.z * eye.z, o, 1e-3f);
    jarnviewGetFrustumLeftPlane(&n, &o);
    EXPECT_EQ(o, g_CamFrustumLeftOffset);
}

TEST_F(Camera, TheViewsRoomIsTheOriginOfItsModelSpace) {
    ScopedRoomTable rooms(3);
    g_BgRoomTable[2].pos = {{1000.0f, 50.0f, -2000.0f}};
    StandTile tile = {};
    tile.room = 2;
    // The player now points at a local variable, so the pointer has to be cleared before the test
    // returns. The same goes for cameratile below.
    p->collision_info.current_tile_ptr_for_portals = &tile;
    coord3d eye = {{1100.0f, 100.0f, -2000.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    coord3d room;
    getRoomPositionScaledByIndex(2, &room);
    const f32 inv = get_room_data_float1();
    for (s32 a = 0; a < 3; a++) {
        EXPECT_FLOAT_EQ(p->current_model_pos.f[a], room.f[a]);
        EXPECT_NEAR(p->current_room_pos.f[a], room.f[a] * inv, 1e-3f);
    }
    EXPECT_EQ(p->curRoomIndex, 2);
    EXPECT_EQ(jarnviewGetCurrentPlayersRoom(), 2);
    // The fixed-point camera holds the eye relative to the room.
    s32 words[16];
    matrix_4x4_unpack_s32(p->mtxworldtocam, words);
    const f32 vis = bgGetLevelVisibilityScale();
    // Looking down negative z with y up leaves the camera axes parallel to the world's, so the
    // translation is just the negated offset from the room. If the room's origin stays at x = 1000
    // and the visibility scale is 1, an eye at 1100 gives -100. Dividing by 65536 turns the 16.16
    // fixed-point word back into units.
    EXPECT_NEAR((f32)words[12] / 65536.0f, -(eye.x - room.x) * vis, 0.05f);
    EXPECT_NEAR((f32)words[13] / 65536.0f, -(eye.y - room.y) * vis, 0.05f);
    // The float camera stays in world space; the room origin in its axes.
    coord3d c;
    matrix_4x4_transform_vector(p->worldtocamf, &eye, &c);
    EXPECT_NEAR(c.x, 0.0f, 1e-3f);
    coord3d rotated;
    // Only the rotation is applied, not the translation, so the expected value is the room
    // origin's direction and length along the camera's axes, not its position relative to the eye.
    matrix_4x4_rotate_vector(p->worldtocamf, &p->current_model_pos, &rotated);
    for (s32 a = 0; a < 3; a++) EXPECT_FLOAT_EQ(p->previous_model_pos.f[a], rotated.f[a]);
    // A detached camera takes its own tile's room.
    StandTile camTile = {};
    camTile.room = 1;
    // The player's own tile still names room 2, so a result of 1 shows that cameratile was used in
    // this mode.
    p->cameramode = 1;
    p->cameratile = &camTile;
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    EXPECT_EQ(p->curRoomIndex, 1);
    p->cameramode = 0;
    p->cameratile = nullptr;
    p->collision_info.current_tile_ptr_for_portals = nullptr;
}

TEST_F(Camera, PreviousFrameMatricesAndTheWatchFace) {
    coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    Mtxf *first = p->worldtocamf, *firstInv = p->viewtoworldmtxf;
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    // Both updates use the same eye, so the matrices hold equal values, and only comparing
    // addresses can tell the previous frame's from the current one.
    EXPECT_EQ(currentPlayerGetMatrix10E8(), first);
    EXPECT_EQ(currentPlayerGetMatrix10EC(), firstInv);
    // The watch face's centre, straight ahead of the eye, is the view's centre.
    Mtxf hand;
    matrix_4x4_set_identity(&hand);
    // Moves the hand 100 units along negative z, in front of the eye.
    hand.m[3][2] = -100.0f;
    portWatchSetHandMatrix(&hand, 60.0f, 4.0f / 3.0f);
    // These place the view's middle row at 0 + 240 / 2 = 120, the y expected below.
    p->viewy = 240;
    p->viewtop = 0;
    f32 x, y;
    portWatchProjectFace(0.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 160.0f, 1e-3f);
    EXPECT_NEAR(y, 120.0f, 1e-3f);
    // A face point in the eye's plane stays finite.
    hand.m[3][2] = 0.0f;
    portWatchSetHandMatrix(&hand, 60.0f, 4.0f / 3.0f);
    portWatchProjectFace(4.0f, 4.0f, &x, &y);
    EXPECT_TRUE(isfinite(x) && isfinite(y));
}

TEST_F(Camera, RescaledPositionKeepsTheWorldPlace) {
    p->collision_info.collision_position = {{100.0f, 7.0f, -40.0f}};
    jarnviewRescalePlayerPosition(2.0f);
    EXPECT_FLOAT_EQ(p->collision_info.collision_position.x, 50.0f);
    EXPECT_FLOAT_EQ(p->collision_info.collision_position.y, 7.0f);
    EXPECT_FLOAT_EQ(jarnviewGetPositionScaleRecip(), 0.5f);
    // The new scale replaces the old one and does not multiply it: z went from -40 to -20 at scale
    // 2 and returns to -40 at scale 1. It also leaves the scale at 1 for later tests. Height is
    // not rescaled, as y stays 7.
    jarnviewRescalePlayerPosition(1.0f);
    EXPECT_FLOAT_EQ(p->collision_info.collision_position.z, -40.0f);
}

class Layout : public ::testing::Test {
protected:
    // The environment variable and the toggle belong to the whole process, so leaving them set
    // would change the layout in later tests.
    void TearDown() override {
        unsetenv("QV_FULLHEIGHT");
        jarnviewTestResetSwitches();
        cameraBufferToggle = 0;
        cur_player_set_screen_setting(0);
    }
    TestBanks banks;
    SavedViews views;
};

TEST_F(Layout, ViewsByPlayersResolutionScreenSizeAndWatch) {
    // The first six columns are inputs, then comes the player whose view is measured, then the
    // expected rectangle. Single views are centred: height 180 of 240 gives top 30. The two rows
    // with a running watch counter fit growth towards 220 by counter / 20: 180 + 40 * 10 / 20 =
    // 200 and 136 + 84 * 5 / 20 = 157. Split views leave a gap of two pixels, 119 + 2 = 121 and
    // 159 + 2 = 161, and three players use the four-player quarters.
    struct Row {
        s32 players, hires, screen, fullheight, watchstep;
        f32 counter;
        s32 player, width, height, left, top;
    } rows[] = {
        {1, 0, 0, 1, 0, 0, 0, 320, 240, 0, 0},     {1, 0, 0, 0, 0, 0, 0, 320, 220, 0, 10},
        {1, 1, 0, 1, 0, 0, 0, 440, 304, 0, 13},    {1, 1, 1, 1, 0, 0, 0, 440, 248, 0, 41},
        {1, 1, 2, 1, 0, 0, 0, 440, 190, 0, 70},    {1, 0, 1, 1, 0, 0, 0, 320, 180, 0, 30},
        {1, 0, 1, 1, 1, 10, 0, 320, 200, 0, 20},   {1, 0, 1, 1, 3, 0, 0, 320, 220, 0, 10},
        {1, 0, 2, 1, 0, 0, 0, 320, 136, 0, 52},    {1, 0, 2, 1, 2, 5, 0, 320, 157, 0, 42},
        {1, 0, 2, 1, 3, 0, 0, 320, 220, 0, 10},    {2, 0, 0, 1, 0, 0, 0, 320, 119, 0, 0},
        {2, 0, 0, 1, 0, 0, 1, 320, 119, 0, 121},   {2, 0, 0, 0, 0, 0, 0, 320, 109, 0, 10},
        {4, 0, 0, 1, 0, 0, 0, 159, 119, 0, 0},     {4, 0, 0, 1, 0, 0, 1, 159, 119, 161, 0},
        {4, 0, 0, 1, 0, 0, 2, 159, 119, 0, 121},   {4, 0, 0, 1, 0, 0, 3, 159, 119, 161, 121},
        {4, 0, 0, 0, 0, 0, 1, 159, 109, 161, 10},  {3, 0, 0, 0, 0, 0, 2, 159, 109, 0, 121},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.players << " views, hires " << r.hires << ", screen " << r.screen
                                        << ", FH " << r.fullheight << ", watch " << r.watchstep << ", player "
                                        << r.player);
        LevelTest::prepareStage(r.players);
        // Has to precede the writes through g_CurrentPlayer below, so that the watch state lands
        // on the player whose view is measured.
        set_cur_player(r.player);
        // Full height is what an unset variable gives. Only the value "0" in these rows selects
        // the shorter views, which lose 10 lines at the outer edges: an upper view starts at 10,
        // and a lower one ends at 121 + 109 = 230.
        if (r.fullheight) unsetenv("QV_FULLHEIGHT");
        else setenv("QV_FULLHEIGHT", "0", 1);
        jarnviewTestResetSwitches();
        cameraBufferToggle = r.hires;
        cur_player_set_screen_setting(r.screen);
        g_CurrentPlayer->step_in_view_watch_animation = r.watchstep;
        g_CurrentPlayer->pause_animation_counter = r.counter;
        jarnviewMovePlayerUpdateViewport(0, 0, 0);
        EXPECT_EQ(g_CurrentPlayer->viewx, r.width);
        EXPECT_EQ(g_CurrentPlayer->viewy, r.height);
        EXPECT_EQ(g_CurrentPlayer->viewleft, r.left);
        EXPECT_EQ(g_CurrentPlayer->viewtop, r.top);
        EXPECT_EQ(getWidth320or440(), r.hires ? 440 : 320);
        EXPECT_EQ(getHeight330or240(), r.hires ? 330 : 240);
    }
}

// The next tick's simulation reads the float camera matrices of the tick
// before (sight, shots, on-screen tests): they are game state, which a
// rollback saves and restores, never frame memory a later frame reuses.
TEST_F(Camera, FloatCameraMatricesAreGameStateKeptForTheNextTick) {
    // The whole matrix must fit inside one span, so its end is checked as well as its start.
    auto inSpans = [](const void *m) {
        const char *c = (const char *)m;
        return (c >= gsDataBegin && c + sizeof(Mtxf) <= gsDataEnd) || (c >= gsBssBegin && c + sizeof(Mtxf) <= gsBssEnd);
    };
    coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    Mtxf *first = camGetWorldToScreenMtxf();
    // A copy by value, since the pointer alone could not show whether the contents change later.
    const Mtxf firstCopy = *first;
    EXPECT_TRUE(inSpans(first));
    EXPECT_TRUE(inSpans(currentPlayerGetViewToWorldMtxf()));

    // The next tick's views fill the other pair and keep this one as the
    // tick before's.
    coord3d eye2 = {{50.0f, 0.0f, 0.0f}};
    jarnviewUpdateCameraMatrices(&eye2, &look, &up);
    EXPECT_NE(camGetWorldToScreenMtxf(), first);
    EXPECT_EQ(currentPlayerGetMatrix10E8(), first);
    EXPECT_EQ(memcmp(first, &firstCopy, sizeof firstCopy), 0) << "the tick before's matrix was overwritten";
    EXPECT_TRUE(inSpans(currentPlayerGetMatrix10EC()));

    // A third tick reuses the first pair.
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    // Two pairs alternate, so a matrix pointer stays good for one further update and is refilled
    // by the one after that.
    EXPECT_EQ(camGetWorldToScreenMtxf(), first);
}

} // namespace
