// The first-person guns drawn from the test cartridge's gun files on the
// armed start stage: the files agree with the program's header records, the
// pistol's parts (flash, ejection port, tilting trigger, bolt) move where the
// hand's state puts them, a gun is shown only when it may be, the draw pass's
// depth range and culling; and the beams' bands.
#include "level/level_fixture.h"

#include "game/core/viewport.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/player/beam.h"
#include "game/player/gun.h"
#include "game/player/gundraw.h"
#include "game/player/gunfire.h"
#include "game/player/gunfire_internal.h"
#include "game/player/gunhand.h"
#include "game/player/gunmodel.h"
#include "game/player/gunmodels_table.h"
#include "game/player/items.h"
#include "game/player/player.h"

#include "../../tools/testcart_guns.h"

#include <math.h>
#include <string.h>

#include <vector>

namespace {

class GunDraw : public LevelTest {
  protected:
    void TearDown() override {
        gunDrawTestReset();
        LevelTest::TearDown();
    }
    // Stage 44 with the pistol's model loaded into the right hand, placed
    // straight ahead at its rest point; false without the cartridge's file.
    bool armedWithPistol() {
        captured(1, [&] { captured(2, [&] { load(TC_ARMED_STAGE, 1); }); });
        player *p = g_CurrentPlayer;
        if (!p || !p->ptr_hand_weapon_buffer[GUNRIGHT]) return false;
        hold(GUNRIGHT, ITEM_WPPK);
        return gunHandModelFile(GUNRIGHT) != nullptr;
    }
    static void hold(s32 hand, s32 item) {
        player *p = g_CurrentPlayer;
        PlayerHand &h = p->hands[hand];
        p->hand_item[hand] = ITEM_UNARMED;
        p->lock_hand_model[hand] = 0;
        place_item_in_hand_swap_and_make_visible(hand, item);
        used_to_load_1st_person_model_on_demand(hand);
        h.weaponnum = item;
        h.weaponnum_watchmenu = -1;
        h.weapon_action_state = GUN_ANIM_STATE_IDLE;
        h.weapon_ammo_in_magazine = 7;
        h.weapon_firing_status = 0;
        h.flash_on = 0;
        h.trigger_part_angle = 0.0f;
        h.bolt_offset = 0.0f;
        matrix_4x4_set_identity(&h.gunmtx_camspace);
        h.gunmtx_camspace.m[3][0] = 11.0f;
        h.gunmtx_camspace.m[3][1] = -20.8f;
        h.gunmtx_camspace.m[3][2] = -33.5f;
    }
    static PlayerHand &H(int h) { return g_CurrentPlayer->hands[h]; }
    // Where a model point of the gun lands in camera space with the gun
    // matrix of hold(): a tenth of it, moved to the rest point.
    static coord3d rest(coord3d m) {
        return {{11.0f + m.x * 0.1f, -20.8f + m.y * 0.1f, -33.5f + m.z * 0.1f}};
    }
    static void expectNear(const coord3d &a, const coord3d &b, const char *what) {
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(a.f[k], b.f[k], 1e-3f) << what << " axis " << k;
    }
    static coord3d place(const Mtxf &m, coord3d v) {
        coord3d out;
        matrix_4x4_transform_vector(&m, &v, &out);
        return out;
    }
    static s32 slotOf(s32 part) {
        return modelFindNodeMtxIndex(gunModelPart(gunHandModelFile(GUNRIGHT), part), 0);
    }
};

#define GUN_NEEDS_PISTOL()                                                                                   \
    LEVEL_NEEDS_TEST_CART();                                                                                 \
    ASSERT_TRUE(armedWithPistol()) << "the pistol's model did not load"

TEST_F(GunDraw, CartridgeGunFilesAgreeWithTheHeaderRecords) {
    LEVEL_NEEDS_TEST_CART();
    captured(1, [&] { captured(2, [&] { load(TC_ARMED_STAGE, 1); }); });
    ASSERT_NE(g_CurrentPlayer->ptr_hand_weapon_buffer[GUNRIGHT], nullptr);
    for (const GunModelFileRowTc &row : kGunModelFilesTc) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(tcGunModelFile(row).be.empty());
        ModelFileHeader *record = get_ptr_weapon_model_header_line(row.item);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->numSwitches, row.numSwitches);
        EXPECT_EQ(record->numMatrices, row.numMatrices);
        EXPECT_STREQ(gunGetFilename(row.item), row.name);
        hold(GUNRIGHT, row.item);
        ModelFileHeader *h = gunHandModelFile(GUNRIGHT);
        ASSERT_NE(h, nullptr) << "loads into the hand's buffer";
        // Every piece named by the row is in the file's switch table.
        for (int i = 0; i < row.pieces; i++)
            EXPECT_NE(gunModelPart(h, row.piece[i].part), nullptr) << "part " << row.piece[i].part;
        EXPECT_LE(h->numRecords, (s16)(sizeof H(0).modeldatas / sizeof(u32)));
    }
}

TEST_F(GunDraw, ThePistolsPartsFollowTheHand) {
    GUN_NEEDS_PISTOL();
    coord3d node;
    ASSERT_TRUE(gunHandFlashNode(GUNRIGHT, &node));
    expectNear(node, {{0.0f, 10.0f, GUN_TC_WPPK_MUZZLE_Z}}, "flash node");
    ASSERT_TRUE(gunHandEjectionNode(GUNRIGHT, &node));
    expectNear(node, {{GUN_TC_WPPK_EJECT_X, 30.0f, -40.0f}}, "ejection node");

    H(0).trigger_part_angle = 0.1f;
    H(0).bolt_offset = 30.0f;
    H(0).flash_on = 0;
    gunUpdateGunModel(GUNRIGHT);
    ASSERT_EQ(H(0).gun_model_visible, 1);
    Model *model = gunHandModel(GUNRIGHT);
    ModelFileHeader *h = gunHandModelFile(GUNRIGHT);
    ASSERT_NE(model->render_pos, nullptr);
    // The gun's own matrix: the hand's at a tenth.
    expectNear(place(model->render_pos[0], {{0, 0, 0}}), rest({{0, 0, 0}}), "gun origin");
    expectNear(place(model->render_pos[0], {{10, 0, 0}}), rest({{10, 0, 0}}), "gun scale");
    // The bolt slides back (+z) by its offset.
    expectNear(place(model->render_pos[slotOf(GUN_PART_BOLT)], {{0, 0, 0}}), rest({{0, 30, 30}}), "bolt");
    // The trigger turns about y at its pivot.
    coord3d tip = place(model->render_pos[slotOf(GUN_PART_TILT)], {{10, 0, 0}});
    expectNear(tip, rest({{10 * cosf(0.1f), -30, -20 - 10 * sinf(0.1f)}}), "trigger");
    // Hidden flash, then shown on a flash frame, placed at the muzzle.
    u32 *flash = modelGetNodeRwData(model, gunModelPart(h, GUN_PART_FLASH));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(*flash, 0u);
    H(0).flash_on = 1;
    gunUpdateGunModel(GUNRIGHT);
    flash = modelGetNodeRwData(model, gunModelPart(h, GUN_PART_FLASH));
    EXPECT_EQ(*flash, 1u);
    expectNear(place(model->render_pos[slotOf(GUN_PART_FLASH)], {{0, 0, 0}}),
               rest({{0, 10, GUN_TC_WPPK_MUZZLE_Z}}), "flash");
    // The hand's own parts are on.
    u32 *handPart = modelGetNodeRwData(model, gunModelPart(h, GUN_PART_HAND_FIRST));
    ASSERT_NE(handPart, nullptr);
    EXPECT_EQ(*handPart, 1u);
}

TEST_F(GunDraw, AGunIsShownOnlyWhenItMay) {
    GUN_NEEDS_PISTOL();
    struct Case {
        const char *what;
        s32 state;
        s32 invisible;
        bool shown;
    } cases[] = {
        {"idle", GUN_ANIM_STATE_IDLE, 1, true},
        {"swapping", GUN_ANIM_STATE_SWITCH_SWAP, 1, false},
        {"holding for a switch", GUN_ANIM_STATE_SWITCH_HOLD, 1, false},
        {"model slot waiting", GUN_ANIM_STATE_IDLE, -2, false},
    };
    for (const Case &c : cases) {
        H(0).weapon_action_state = c.state;
        g_CurrentPlayer->hand_invisible[GUNRIGHT] = c.invisible;
        gunUpdateGunModel(GUNRIGHT);
        EXPECT_EQ(H(0).gun_model_visible, c.shown ? 1 : 0) << c.what;
    }
    // A gun whose file the cartridge lacks shows nothing.
    hold(GUNRIGHT, ITEM_TT33);
    gunUpdateGunModel(GUNRIGHT);
    EXPECT_EQ(H(0).gun_model_visible, 0);
}

TEST_F(GunDraw, AFileLargerThanItsShareShowsNothing) {
    GUN_NEEDS_PISTOL();
    // The hand's load gives a file only its share of the buffer: a share
    // smaller than the file refuses it without writing past the share.
    std::vector<u8> share(256);
    ModelFileHeader copy = *get_ptr_weapon_model_header_line(ITEM_WPPK);
    captured(1, [&] {
        captured(2,
                 [&] { load_object_fill_header(&copy, "GwppkZ", share.data(), (u32)share.size(), nullptr); });
    });
    EXPECT_EQ(copy.RootNode, &s_portEmptyModelNode);
    *(ModelFileHeader *)g_CurrentPlayer->copy_of_body_obj_header[GUNRIGHT] = copy;
    EXPECT_EQ(gunHandModelFile(GUNRIGHT), nullptr);
    gunUpdateGunModel(GUNRIGHT);
    EXPECT_EQ(H(0).gun_model_visible, 0);
}

TEST_F(GunDraw, TheGunIsDrawnInItsOwnDepthRangeAndCulled) {
    GUN_NEEDS_PISTOL();
    gunUpdateGunModel(GUNRIGHT);
    ASSERT_EQ(H(0).gun_model_visible, 1);
    const u32 matrices = (u32)(uintptr_t)gunHandModel(GUNRIGHT)->render_pos;
    std::vector<Gfx> buf(4096);
    Gfx *end = gunRenderFirstPersonGunModels(buf.data());
    ASSERT_GT(end, buf.data());
    int ownRange = -1, matrixList = -1, restored = -1, cullOff = -1;
    for (int i = 0; i < end - buf.data(); i++) {
        const Gfx &g = buf[(size_t)i];
        if (g.w0 == 0xBC00000Eu && g.w1 == gunDrawPerspNorm() && ownRange < 0) ownRange = i;
        if (g.w0 == 0xBC000C06u && g.w1 == matrices) matrixList = i;
        if (g.w0 == 0xBC00000Eu && g.w1 == (u32)viGetPerspNorm() && matrixList >= 0) restored = i;
        if (g.w0 == 0xB6000000u && (g.w1 & 0x3000u) == 0x3000u && matrixList >= 0) cullOff = i;
    }
    EXPECT_EQ(gunDrawPerspNorm(), 131072 / 300) << "near 0, far 300";
    EXPECT_GE(ownRange, 0);
    EXPECT_GT(matrixList, ownRange) << "the gun's matrices are drawn in its depth range";
    EXPECT_GT(restored, matrixList) << "the view's range comes back";
    EXPECT_GT(cullOff, matrixList) << "the pistol (flag 0x400) clears its culling";
    // A hand showing nothing draws nothing.
    H(0).gun_model_visible = 0;
    EXPECT_EQ(gunRenderFirstPersonGunModels(buf.data()), buf.data());
}

// A gun of a pair (flag 0x400, the pistol) is drawn through the projection
// moved a little nearer in depth, and the player's comes back after it.
TEST_F(GunDraw, APairedGunIsDrawnWithADepthBias) {
    GUN_NEEDS_PISTOL();
    player *p = g_CurrentPlayer;
    f32 saved[4][4] = {};
    Mtxf projF;
    matrix_4x4_set_identity(&projF);
    projF.m[2][2] = -1.0f;
    projF.m[2][3] = -1.0f;
    projF.m[3][2] = -2.0f;
    projF.m[3][3] = 0.0f;
    static Mtx projL;
    guMtxF2L(projF.m, &projL);
    f32 (*oldF)[4] = p->projmatrixf;
    Mtx *oldL = p->projmatrix;
    memcpy(saved, projF.m, sizeof saved);
    p->projmatrixf = saved;
    p->projmatrix = &projL;
    gunUpdateGunModel(GUNRIGHT);
    ASSERT_EQ(H(0).gun_model_visible, 1);
    const u32 matrices = (u32)(uintptr_t)gunHandModel(GUNRIGHT)->render_pos;
    std::vector<Gfx> buf(4096);
    Gfx *end = gunRenderFirstPersonGunModels(buf.data());
    int biased = -1, matrixList = -1, restored = -1;
    for (int i = 0; i < end - buf.data(); i++) {
        const Gfx &g = buf[(size_t)i];
        if (g.w0 == 0x01030040u && g.w1 != (u32)(uintptr_t)&projL && biased < 0) biased = i;
        if (g.w0 == 0xBC000C06u && g.w1 == matrices) matrixList = i;
        if (g.w0 == 0x01030040u && g.w1 == (u32)(uintptr_t)&projL && matrixList >= 0) restored = i;
    }
    ASSERT_GE(biased, 0);
    EXPECT_LT(biased, matrixList);
    EXPECT_GT(restored, matrixList);
    Mtxf got;
    guMtxL2F(got.m, (const Mtx *)(uintptr_t)buf[(size_t)biased].w1);
    EXPECT_NEAR(got.m[2][2], -1.0f + 0.002f, 1e-4f);
    EXPECT_NEAR(got.m[3][2], -2.0f, 1e-4f);
    EXPECT_NEAR(got.m[2][3], -1.0f, 1e-4f);
    p->projmatrixf = oldF;
    p->projmatrix = oldL;
}

// The revolver's cylinder turns with the rounds fired and its hammer on the
// trigger; the kf7 places its third flash plane on a flash frame.
TEST_F(GunDraw, TheRevolverAndTheKf7MoveTheirOwnParts) {
    GUN_NEEDS_PISTOL();
    EXPECT_EQ(get_ptr_weapon_model_header_line(ITEM_RUGER)->Skeleton, &skeleton_gun_revolver);
    EXPECT_EQ(get_ptr_weapon_model_header_line(ITEM_AK47)->Skeleton, &skeleton_gun_kf7);
    hold(GUNRIGHT, ITEM_RUGER);
    ModelFileHeader *h = gunHandModelFile(GUNRIGHT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(slotOf(GUN_PART_CYLINDER), GUN_TC_REVOLVER_CYLINDER_MTX);
    EXPECT_EQ(slotOf(GUN_PART_HAMMER), GUN_TC_REVOLVER_HAMMER_MTX);
    H(0).weapon_ammo_in_magazine = 6;
    gunUpdateGunModel(GUNRIGHT);
    ASSERT_EQ(H(0).gun_model_visible, 1);
    const Mtxf full = gunHandModel(GUNRIGHT)->render_pos[GUN_TC_REVOLVER_CYLINDER_MTX];
    // Two rounds gone: a third of a turn about z.
    H(0).weapon_ammo_in_magazine = 4;
    gunUpdateGunModel(GUNRIGHT);
    const Mtxf &two = gunHandModel(GUNRIGHT)->render_pos[GUN_TC_REVOLVER_CYLINDER_MTX];
    const coord3d a = place(full, {{10, 0, 0}}), b = place(two, {{10, 0, 0}});
    const f32 ang = 2.0f * 3.1415927f / 3.0f;
    const coord3d c0 = rest({{0, 10, -40}});
    EXPECT_NEAR(b.x - c0.x, 10 * cosf(ang) * 0.1f, 1e-3f);
    EXPECT_NEAR(fabsf(b.y - c0.y), 10 * sinf(ang) * 0.1f, 1e-3f);
    EXPECT_NEAR(b.z, c0.z, 1e-3f);
    EXPECT_GT(fabsf(a.y - b.y), 0.1f);
    // The hammer turns about x two ticks into the trigger press.
    const Mtxf rest0 = gunHandModel(GUNRIGHT)->render_pos[GUN_TC_REVOLVER_HAMMER_MTX];
    H(0).weapon_action_state = GUN_ANIM_STATE_TRIGGER_PRESS;
    H(0).state_ticks = 2;
    gunUpdateGunModel(GUNRIGHT);
    const coord3d top0 = place(rest0, {{0, 10, 0}});
    const coord3d top1 = place(gunHandModel(GUNRIGHT)->render_pos[GUN_TC_REVOLVER_HAMMER_MTX], {{0, 10, 0}});
    EXPECT_GT(fabsf(top1.z - top0.z), 0.05f);

    hold(GUNRIGHT, ITEM_AK47);
    h = gunHandModelFile(GUNRIGHT);
    ASSERT_NE(h, nullptr);
    H(0).flash_on = 1;
    gunUpdateGunModel(GUNRIGHT);
    ASSERT_EQ(H(0).gun_model_visible, 1);
    u32 *third = modelGetNodeRwData(gunHandModel(GUNRIGHT), gunModelPart(h, GUN_PART_FLASH3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(*third, 1u);
    // Both planes sit at the muzzle, facing the camera.
    const Mtxf *list = gunHandModel(GUNRIGHT)->render_pos;
    const coord3d p2 = place(list[slotOf(GUN_PART_FLASH2)], {{0, 0, 0}});
    const coord3d p3 = place(list[slotOf(GUN_PART_FLASH3)], {{0, 0, 0}});
    expectNear(p2, rest({{0, 10, -310}}), "second plane");
    expectNear(p3, rest({{0, 10, -310}}), "third plane");
}

// The polished guns (2, 3, 18-21) are lit with the environment-map light and
// the player's reflection look-at before their model; the others keep the
// frame's light.
TEST_F(GunDraw, PolishedGunsTakeTheEnvironmentMapLight) {
    GUN_NEEDS_PISTOL();
    static LookAt look;
    g_CurrentPlayer->reflectlookat = &look;
    std::vector<Gfx> buf(4096);
    for (s32 item : {ITEM_WPPK, ITEM_SILVERWPPK, ITEM_KNIFE}) {
        SCOPED_TRACE(item);
        H(0).weaponnum = item;
        gunUpdateGunModel(GUNRIGHT);
        ASSERT_EQ(H(0).gun_model_visible, 1);
        Gfx *end = gunRenderFirstPersonGunModels(buf.data());
        int lights = -1, lookX = -1, lookY = -1, ownRange = -1;
        for (int i = 0; i < end - buf.data(); i++) {
            const Gfx &g = buf[(size_t)i];
            if (g.w0 == 0xBC000002u && g.w1 == 0x80000040u) lights = i;
            if (g.w0 == 0x03840010u && g.w1 == (u32)(uintptr_t)&look.l[0]) lookX = i;
            if (g.w0 == 0x03820010u && g.w1 == (u32)(uintptr_t)&look.l[1]) lookY = i;
            if (g.w0 == 0xBC00000Eu && g.w1 == gunDrawPerspNorm() && ownRange < 0) ownRange = i;
        }
        if (item == ITEM_WPPK) {
            EXPECT_EQ(lights, -1);
            EXPECT_EQ(lookX, -1);
            continue;
        }
        EXPECT_GE(lights, 0);
        EXPECT_GT(lookX, lights);
        EXPECT_EQ(lookY, lookX + 1);
        EXPECT_LT(lookY, ownRange) << "lit before the model is drawn";
    }
    g_CurrentPlayer->reflectlookat = nullptr;
}

TEST_F(GunDraw, TheAuditListsTheSixFilesAndThePistolsTexture) {
    LEVEL_NEEDS_TEST_CART();
    captured(1, [&] { captured(2, [&] { load(TC_ARMED_STAGE, 1); }); });
    const std::string err = captured(2, [&] { portGunTexAudit(); });
    // Titles in their order; files the cartridge lacks list nothing more.
    const char *titles[] = {
        "gunaudit: ==== Gak47Z numtextures=0 ====\n",          "gunaudit: ==== GlaserZ numtextures=0 ====\n",
        "gunaudit: ==== GgrenadelaunchZ numtextures=0 ====\n", "gunaudit: ==== GwppkZ numtextures=1 ====\n",
        "gunaudit: ==== Gm16Z numtextures=0 ====\n",           "gunaudit: ==== Gfnp90Z numtextures=0 ====\n"};
    size_t from = 0;
    for (const char *t : titles) {
        const size_t at = err.find(t, from);
        ASSERT_NE(at, std::string::npos) << t << err;
        from = at;
    }
    // The pistol's one row, loaded (the unit tests' image bank holds no
    // textures, so it gets the blank one).
    const size_t row = err.find("gunaudit:   tex[00] id=");
    ASSERT_NE(row, std::string::npos) << err;
    EXPECT_NE(err.find(" 32x32 tiles=1 depth=2 -> ", row), std::string::npos) << err;
    EXPECT_EQ(err.find("UNCONVERTED"), std::string::npos) << err;
    EXPECT_EQ(err.find("m16 dl"), std::string::npos) << "no m16 file on the cartridge";
}

// --- Beams ------------------------------------------------------------------------------------

TEST(GunBeam, TheBandFacesTheViewerAndTapers) {
    BeamRecord b = {};
    b.item_id = ITEM_WPPK;
    b.pos = {{0, 0, 0}};
    b.delta = {{0, 0, -1}};
    b.unk1c = 1000.0f;
    b.unk24 = 200.0f;
    b.unk28 = -50.0f; // not yet out of the muzzle: drawn from the start
    coord3d viewer = {{0, 500, 0}}, start, c[8];
    ASSERT_EQ(gunBeamCorners(&b, &viewer, &start, c), 4);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(start.f[k], 0.0f);
    // Across the beam, square to the line to the viewer: along x, 30 wide.
    EXPECT_NEAR(fabsf(c[0].x), 30.0f, 1e-3f);
    EXPECT_NEAR(c[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR(c[1].x, -c[0].x, 1e-3f);
    // The far end: 200 on, 0.9 of the width.
    EXPECT_NEAR(c[2].z, -200.0f, 1e-3f);
    EXPECT_NEAR(fabsf(c[2].x), 27.0f, 1e-3f);
    // Near its end the segment is cut at the beam's length.
    b.unk28 = 900.0f;
    ASSERT_EQ(gunBeamCorners(&b, &viewer, &start, c), 4);
    EXPECT_NEAR(start.z, -900.0f, 1e-3f);
    EXPECT_NEAR(c[2].z, -100.0f, 1e-3f);
    // The laser: 50 wide with a glow band across it.
    b.item_id = ITEM_LASER;
    b.unk28 = 0.0f;
    ASSERT_EQ(gunBeamCorners(&b, &viewer, &start, c), 8);
    EXPECT_NEAR(fabsf(c[0].x), 50.0f, 1e-3f);
    const f32 glow = sqrtf(c[4].x * c[4].x + c[4].y * c[4].y + c[4].z * c[4].z);
    EXPECT_NEAR(glow, 50.0f * 1.4142f, 1e-2f) << "viewer nearer the start";
    viewer = {{0, 50, -200}};
    ASSERT_EQ(gunBeamCorners(&b, &viewer, &start, c), 8);
    EXPECT_NEAR(sqrtf(c[4].x * c[4].x + c[4].y * c[4].y + c[4].z * c[4].z), 50.0f * 1.27278f, 1e-2f);
    // A finished beam, or one whose segment starts at its end, draws nothing.
    b.unk00 = -1;
    EXPECT_EQ(gunBeamCorners(&b, &viewer, &start, c), 0);
    b.unk00 = 0;
    b.unk28 = 1000.0f;
    EXPECT_EQ(gunBeamCorners(&b, &viewer, &start, c), 0);
}

} // namespace

#undef GUN_NEEDS_PISTOL
