// The per-frame visual update and the drawing of characters, on stage 33's
// guards (body and head models with their skeletons and idles): what runs
// on and off screen, the joint callback, the flinch, hats and their bad
// pointers, the animation rate, the auto-aim bounds, the two drawing passes
// through a recording seam and the intro diagnostic's cadence.
#include "level/level_fixture.h"

#include "game/chr/chraction.h"
#include "game/chr/chrbodytable.h"
#include "game/chr/chrtick.h"
#include "game/model/modelfile.h"
#include "prop/box_model.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/propmodels.h"
#include "game/prop/propmodels_table.h"
#include "game/prop/objmove.h"
#include "game/player/items.h"
#include "game/prop/weaponobj.h"
#include "random.h"
#include "settings/settings_internal.h"
#include "game/chr/animations.h"
#include "game/model/animlists.h"
#include "game/model/animtable.h"
#include "romdata.h"
#include "model/cart_tables.h"
#include "game/model/anim.h"

#include "../../tools/testcart.h"
#include "../../tools/testcart_chrmodels.h"
#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

alignas(16) u8 sTable[ROMDATA_ANIM_DATA_BYTES];
alignas(16) u8 sScratchBuffer[ANIM_FRAME_BUFFER_BYTES];
AnimFrameScratch sScratch;

struct Drawn {
    s32 pass;
    u32 mode, kind, env, fog;
    s32 shadow;
};
std::vector<Drawn> sDrawn;
void recordDraw(PropRecord *, const ModelRenderData *rd, s32 shadow, s32 withalpha) {
    sDrawn.push_back({withalpha, rd->flags, (u32)rd->PropType, rd->envcolour, rd->fogcolour, shadow});
}

class ChrTickStage : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        savedFog = g_FogSkyIsEnabled;
        savedNear = g_NearFogValuesP;
        savedDrawn = g_BgNumberOfRoomsDrawn;
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        savedTimer = g_GlobalTimer;
        savedCam = g_CameraMode;
        savedScratch = g_AnimScratch;
        sScratch = {0, sScratchBuffer, sScratchBuffer};
        g_AnimScratch = &sScratch;
        savedFading = s_CfgDistanceFading;
        chrTickResetReports();
        chrDrawResetSwitches();
        sDrawn.clear();
    }
    void TearDown() override {
        g_ChrDrawHook = nullptr;
        g_ModelJointPositionedFunc = nullptr;
        g_CurModelChr = nullptr;
        chrTickResetReports();
        chrDrawResetSwitches();
        for (s32 r = 0; r < BG_MAX_ROOMS; r++) g_BgRoomInfo[r].room_rendered = 0;
        g_FogSkyIsEnabled = savedFog;
        g_NearFogValuesP = savedNear;
        s_CfgDistanceFading = savedFading;
        g_BgNumberOfRoomsDrawn = savedDrawn;
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        g_GlobalTimer = savedTimer;
        g_CameraMode = savedCam;
        g_AnimScratch = savedScratch;
        if (tablesApplied) cartTablesReset();
        animation_rate = 1.0f;
        LevelTest::TearDown();
    }
    // Stage 33 with one player and guard A standing in view of a camera
    // 400 units in front of it; false when there is no cartridge.
    void loadWithGuardInView() {
        captured(1, [&] { captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
        a = chrOf(TC_DAM_GUARD_A);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->model, nullptr);
        g_FogSkyIsEnabled = 0;
        g_NearFogValuesP = nullptr;
        g_BgNumberOfRoomsDrawn = 0;
        player *p = g_CurrentPlayer;
        currentPlayerSetScreenSize(320.0f, 240.0f);
        currentPlayerSetScreenPosition(0.0f, 0.0f);
        currentPlayerSetPerspective(10.0f, 60.0f, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        p->c_lodscalez = 1.0f;
        const coord3d &at = a->prop->pos;
        coord3d eye = {{at.x, at.y + 100.0f, at.z + 400.0f}};
        coord3d look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
        p->collision_info.pos = eye;
        jarnviewUpdateCameraMatrices(&eye, &look, &up);
        a->chrflags &= ~(u32)CHRFLAG_INIT;
        a->sleep = 100;  // its AI list and action state stay out of the way
        a->actiontype = ACT_STAND;
        // The idle from a rebased copy of the cartridge's animation table of
        // the test's own (the animation segment converted as the model tests
        // do it).
        static std::vector<uint8_t> image, cdata;
        if (image.empty()) {
            ASSERT_TRUE(cartTablesRead(QV_TESTCART_PATH, &image, &cdata));
        }
        captured(1, [&] { captured(2, [&] { tablesApplied = cartTablesApply(image, cdata); }); });
        ASSERT_TRUE(tablesApplied);
        memcpy(sTable, _animation_dataSegmentRomStart, sizeof sTable);
        u32 list1[ANIMTABLE_LIST1_ENTRIES + 1];
        memcpy(list1, kAnimTableList1, sizeof list1);
        u8 *savedTable = ptr_animation_table;
        ptr_animation_table = sTable;
        expand_ani_table_entries(list1);
        ptr_animation_table = savedTable;
        ModelAnimation *idle = nullptr;
        for (u32 entry : {list1[ANIM_idle], list1[ANIM_walking]}) {
            if (!idle && entry > ANIMTABLE_NO_ANIMATION) idle = (ModelAnimation *)(uintptr_t)entry;
        }
        ASSERT_NE(idle, nullptr);
        modelSetAnimation(a->model, idle, 0, 0.0f, 0.5f, 0.0f);
        a->model->anim2 = nullptr;
        ticks(1);
        view(true);
    }
    static void ticks(s32 n) {
        g_ClockTimer = n;
        g_GlobalTimerDelta = (f32)n;
    }
    // Whether the guard's rooms are drawn this frame.
    void view(bool on) {
        for (s32 i = 0; i < 8 && a->prop->rooms[i] != PROP_ROOM_END; i++)
            g_BgRoomInfo[a->prop->rooms[i]].room_rendered = on ? 1 : 0;
    }
    static ChrRecord *chrOf(int index) {
        GuardRecord *g = (GuardRecord *)setupGetPtrToCommandByIndex(index);
        return g ? g->Data : nullptr;
    }
    // The head file's hair switch word in guard A's instance, or null.
    u32 *hairWord() const {
        ModelFileHeader *body = a->model->obj;
        if (body->numSwitches <= CHR_BODY_HEAD_SWITCH) return nullptr;
        u32 *hw = modelGetNodeRwData(a->model, body->Switches[CHR_BODY_HEAD_SWITCH]);
        ModelFileHeader *head = hw ? (ModelFileHeader *)(uintptr_t)hw[0] : nullptr;
        return head && head->numSwitches > 1 ? modelGetNodeRwData(a->model, head->Switches[1]) : nullptr;
    }
    std::vector<Mtxf> matrices() const {
        const s32 n = a->model->obj->numMatrices;
        return std::vector<Mtxf>(a->model->render_pos, a->model->render_pos + n);
    }

    ChrRecord *a = nullptr;
    bool tablesApplied = false;

  private:
    AnimFrameScratch *savedScratch = nullptr;
    s32 savedFog = 0, savedFading = 0, savedDrawn = 0, savedClock = 0, savedTimer = 0, savedCam = 0;
    NearFogRecord *savedNear = nullptr;
    f32 savedDelta = 0.0f;
};

bool nearlySame(const Mtxf &x, const Mtxf &y) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (fabsf(x.m[r][c] - y.m[r][c]) > 1e-4f) return false;
    return true;
}

bool sameMatrices(const std::vector<Mtxf> &x, const std::vector<Mtxf> &y) {
    return x.size() == y.size() && memcmp(x.data(), y.data(), x.size() * sizeof(Mtxf)) == 0;
}

// An unseen standing guard keeps its frame and stays off screen; seen, it
// advances, is marked on screen and gets a hit-entry list.
TEST_F(ChrTickStage, UnseenStandingGuardKeepsItsFrame) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    view(false);
    a->hidden &= (u16)~CHRHIDDEN_BACKGROUND_AI;
    const f32 before = a->model->animframe1;
    EXPECT_EQ(chrTick(a->prop), 0);
    EXPECT_EQ(a->model->animframe1, before);
    EXPECT_FALSE(a->prop->flags & PROPFLAG_ONSCREEN);
    EXPECT_EQ(a->field_20, nullptr);
    EXPECT_FALSE(a->hidden & CHRHIDDEN_BACKGROUND_AI) << "a still standing guard is fully updated";
    view(true);
    EXPECT_EQ(chrTick(a->prop), 0);
    EXPECT_NE(a->model->animframe1, before);
    EXPECT_TRUE(a->prop->flags & PROPFLAG_ONSCREEN);
    EXPECT_TRUE(a->chrflags & CHRFLAG_HAS_BEEN_ON_SCREEN);
    EXPECT_NE(a->field_20, nullptr);
    EXPECT_GT(a->prop->zDepth, 0.0f) << "the root's depth, in front of the camera";
    // Any other state marks it a background update.
    a->actiontype = ACT_KNEEL;
    chrTick(a->prop);
    EXPECT_TRUE(a->hidden & CHRHIDDEN_BACKGROUND_AI);
    // Off screen again: the shade snaps to its target.
    a->actiontype = ACT_STAND;
    view(false);
    a->nextcol = {10, 20, 30, 40};
    chrTick(a->prop);
    EXPECT_EQ(a->shadecol.g, 20);
    EXPECT_FALSE(a->prop->flags & PROPFLAG_ONSCREEN);
}

// A dead body whose fade ends during the update is released in it: 1, and
// nothing is drawn afterwards.
TEST_F(ChrTickStage, FadeEndingInTheUpdateReleases) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    a->actiontype = ACT_DEAD;
    a->sleep = 0;
    a->act_dead.allowfade = CHR_FADE_UNITS - 1;
    PropRecord *prop = a->prop;
    EXPECT_EQ(chrTick(prop), 1);
    EXPECT_EQ(a->model, nullptr);
    g_ChrDrawHook = recordDraw;
    Gfx dl[8];
    EXPECT_EQ(chrRenderProp(prop, dl, 0), dl);
    EXPECT_EQ(chrRenderProp(prop, dl, 1), dl);
    EXPECT_TRUE(sDrawn.empty());
}

// With no aim, flinch or cheat the joint callback leaves every matrix as the
// animation makes it; a back pitch turns the torso's and what hangs below.
TEST_F(ChrTickStage, JointMatricesAreTheModelsOwnWithoutAim) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    a->actiontype = ACT_STAND;
    a->hidden |= CHRHIDDEN_FREEZE;  // the pose stays for the comparison
    a->flinchcnt = -1;
    chrTick(a->prop);
    const std::vector<Mtxf> posed = matrices();
    ModelRenderData rd = {};
    rd.basemtx = camGetWorldToScreenMtxf();
    std::vector<Mtxf> own(posed.size());
    rd.mtxlist = own.data();
    subcalcmatrices(&rd, a->model);
    EXPECT_TRUE(sameMatrices(posed, own));

    a->aimupback = a->aimendback = 0.5f;
    a->aimendcount = 0;
    chrTick(a->prop);
    const std::vector<Mtxf> bent = matrices();
    EXPECT_TRUE(memcmp(&bent[0], &posed[0], sizeof(Mtxf)) == 0) << "the root does not bend";
    EXPECT_FALSE(sameMatrices(bent, posed));
}

// The joint callback by part: parts above 3 and unbent parts are untouched.
TEST_F(ChrTickStage, JointCallbackByPart) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[3][2] = -300.0f;
    const Mtxf orig = m;
    g_CurModelChr = a;
    a->flinchcnt = -1;
    a->aimuplshoulder = a->aimuprshoulder = a->aimupback = a->aimsideback = 0.0f;
    for (s32 part = 0; part < 6; part++) {
        Mtxf t = orig;
        chrHandleJointPositioned(part, &t);
        EXPECT_EQ(memcmp(&t, &orig, sizeof t), 0) << part;
    }
    a->aimuprshoulder = 0.3f;
    a->model->gunhand = 0;
    struct Case {
        s32 part;
        bool moved;
    } const cases[] = {{CHR_RENDERPART_HEAD, true},     {CHR_RENDERPART_TORSO, false},
                       {CHR_RENDERPART_LEFT_ARM, false}, {CHR_RENDERPART_RIGHT_ARM, true}, {4, false}};
    for (const Case &c : cases) {
        Mtxf t = orig;
        chrHandleJointPositioned(c.part, &t);
        EXPECT_EQ(memcmp(&t, &orig, sizeof t) != 0, c.moved) << c.part;
        // The joint turns about its own place.
        EXPECT_NEAR(t.m[3][2], -300.0f, 0.01f) << c.part;
    }
    // With CHRHIDDEN_0400 a torso pitch within its range is the head's only.
    a->aimuprshoulder = 0.0f;
    a->aimupback = 0.5f;
    a->hidden |= CHRHIDDEN_0400;
    Mtxf torso = orig, head = orig;
    chrHandleJointPositioned(CHR_RENDERPART_TORSO, &torso);
    chrHandleJointPositioned(CHR_RENDERPART_HEAD, &head);
    EXPECT_EQ(memcmp(&torso, &orig, sizeof torso), 0);
    EXPECT_NE(memcmp(&head, &orig, sizeof head), 0);
    g_CurModelChr = nullptr;
}

// A flinch's weight rises over 10 units and falls over 20; it runs 29 units
// of on-screen updates, and a second hit during it does not restart it.
TEST_F(ChrTickStage, FlinchRunsTwentyNineUnitsOnce) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    struct W {
        s8 k;
        f32 weight;
    } const weights[] = {{0, 0.0f}, {5, 0.70710677f}, {10, 1.0f}, {20, 0.29289323f}, {29, 0.0030826926f}};
    for (const W &w : weights) {
        a->flinchcnt = w.k;
        EXPECT_NEAR(chrGetFlinchAmount(a), w.weight, 1e-5f) << (int)w.k;
    }
    a->flinchcnt = -1;
    u64 seed = g_randomSeed;
    chrSetHiddenToRandom(a);
    u64 copy = seed;
    const u32 yaw = randomGetNextFrom(&copy) % 3, roll = randomGetNextFrom(&copy) % 3;
    EXPECT_EQ(a->flinchcnt, 1);
    EXPECT_EQ((a->hidden & CHRHIDDEN_RAND_FLINCH_1) != 0, yaw == 0);
    EXPECT_EQ((a->hidden & CHRHIDDEN_RAND_FLINCH_2) != 0, yaw == 1);
    EXPECT_EQ((a->hidden & CHRHIDDEN_RAND_FLINCH_4) != 0, roll == 0);
    EXPECT_EQ((a->hidden & CHRHIDDEN_RAND_FLINCH_8) != 0, roll == 1);
    // Unseen, the flinch waits.
    ticks(10);
    view(false);
    chrTick(a->prop);
    EXPECT_EQ(a->flinchcnt, 1);
    view(true);
    chrTick(a->prop);
    EXPECT_EQ(a->flinchcnt, 11);
    seed = g_randomSeed;
    chrSetHiddenToRandom(a);
    EXPECT_EQ(a->flinchcnt, 11) << "a second hit does not restart it";
    EXPECT_EQ(g_randomSeed, seed) << "nor draws";
    chrTick(a->prop);
    EXPECT_EQ(a->flinchcnt, 21);
    ticks(8);
    chrTick(a->prop);
    EXPECT_EQ(a->flinchcnt, 29);
    ticks(1);
    chrTick(a->prop);
    EXPECT_EQ(a->flinchcnt, -1);
}

// Head 42's rows; heads and kinds outside the table have none (a hat of
// another model is kind -1).
TEST(ChrHats, HeadRowsAndKindsOutsideTheTable) {
    const headHat *beret = chrHatRow(42, 0);
    ASSERT_NE(beret, nullptr);
    EXPECT_FLOAT_EQ(beret->xoffset, -0.0763f);
    EXPECT_FLOAT_EQ(beret->yoffset, 0.78f);
    EXPECT_FLOAT_EQ(beret->zoffset, -1.2696f);
    EXPECT_FLOAT_EQ(beret->xsize, 1.1694f);
    EXPECT_FLOAT_EQ(beret->ysize, 1.1207f);
    EXPECT_FLOAT_EQ(beret->zsize, 1.0596f);
    const headHat *peaked = chrHatRow(42, 2);
    ASSERT_NE(peaked, nullptr);
    EXPECT_EQ(peaked->xoffset, 0.0f);
    EXPECT_EQ(peaked->yoffset, 0.0f);
    EXPECT_EQ(peaked->zoffset, 0.0f);
    EXPECT_EQ(peaked->xsize, 1.0f);
    EXPECT_EQ(peaked->zsize, 1.0f);
    EXPECT_EQ(chrHatRow(69, 5), &g_HeadHatOffsets[167]);
    for (auto hk : {std::pair<s32, s32>{42, -1}, {42, 6}, {41, 0}, {70, 0}}) {
        EXPECT_EQ(chrHatRow(hk.first, hk.second), nullptr) << hk.first << " " << hk.second;
    }
}

// Code data holding the hat table at `at` among other words: every row as
// modelled but head 42's telling rows and the rows given.
static std::vector<u8> hatCodeData(u32 size, u32 at, const std::vector<std::pair<s32, headHat>> &rows) {
    std::vector<u8> cd(size);
    for (u32 i = 0; i < size; i++) cd[i] = (u8)(i * 37u + 11u);
    auto put = [&](s32 row, const float *v) {
        for (s32 k = 0; k < CHR_HAT_ROW_FLOATS; k++) {
            u32 bits;
            memcpy(&bits, &v[k], 4);
            u8 *p = &cd[at + (u32)row * CHR_HAT_ROW_BYTES + 4u * (u32)k];
            p[0] = (u8)(bits >> 24), p[1] = (u8)(bits >> 16), p[2] = (u8)(bits >> 8), p[3] = (u8)bits;
        }
    };
    for (s32 r = 0; r < CHR_HAT_ROWS; r++) put(r, kChrHatAsModelled);
    put(CHR_HAT_TELLING_BERET_ROW, kChrHatTellingBeret);
    for (const auto &r : rows) put(r.first, &r.second.xoffset);
    return cd;
}

static void expectHatRow(const headHat *got, const float *want) {
    ASSERT_NE(got, nullptr);
    const f32 *g = &got->xoffset;
    for (s32 k = 0; k < CHR_HAT_ROW_FLOATS; k++) EXPECT_EQ(g[k], want[k]) << "field " << k;
}

// The table is found in code data by its telling rows wherever it lies, and
// taken whole; code data whose candidate breaks a telling row or holds a
// row no hat could have is not taken, and the rows known without it return.
TEST(ChrHats, TableFoundInCodeDataByItsTellingRows) {
    const headHat h43 = {0.25f, 1.5f, -0.5f, 0.75f, 1.25f, 1.5f};
    const s32 row43 = (43 - CHR_HAT_HEAD_FIRST) * CHR_HAT_KINDS + 1;
    struct Case {
        const char *name;
        std::vector<std::pair<s32, headHat>> rows;
        s32 found;
    } cases[] = {
        {"whole table", {{row43, h43}}, 0x1404},
        {"cap row not as modelled", {{row43, h43}, {CHR_HAT_TELLING_CAP_ROW, {0, 0, 0, 1, 2, 1}}}, -1},
        {"beret row off by a thousandth", {{CHR_HAT_TELLING_BERET_ROW, {-0.0773f, 0.78f, -1.2696f, 1.1694f, 1.1207f, 1.0596f}}}, -1},
        {"a row with no size", {{row43, {0, 0, 0, 1, 0, 1}}}, -1},
        {"a row far off the head", {{167, {0, 400.0f, 0, 1, 1, 1}}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> cd = hatCodeData(0x3000, 0x1404, c.rows);
        EXPECT_EQ(chrHatTableFind(cd.data(), (u32)cd.size()), c.found);
        EXPECT_EQ(chrHatTableServe(cd.data(), (u32)cd.size()), c.found >= 0);
        expectHatRow(&g_HeadHatOffsets[CHR_HAT_TELLING_BERET_ROW], kChrHatTellingBeret);
        expectHatRow(&g_HeadHatOffsets[row43], c.found >= 0 ? &h43.xoffset : kChrHatAsModelled);
    }
    // Too short to hold it, or cut inside it.
    std::vector<u8> cd = hatCodeData(0x3000, 0x1404, {});
    EXPECT_EQ(chrHatTableFind(cd.data(), 0x1404 + CHR_HAT_TABLE_BYTES - 4), -1);
    EXPECT_EQ(chrHatTableFind(cd.data(), 16), -1);
    EXPECT_EQ(chrHatTableFind(nullptr, 0x3000), -1);
}

// On the test cartridge the rows are the cartridge's own: two rows no
// built-in table has, served when the image's tables were applied.
TEST_F(ChrTickStage, HatRowsComeFromTheCartridge) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    u32 size = 0;
    const u8 *cdata = romdataCdata(&size);
    ASSERT_NE(cdata, nullptr);
    EXPECT_EQ(chrHatTableFind(cdata, size), (s32)TC_CDATA_HATS);
    for (const TcHatRow &h : kTcHatRows) {
        SCOPED_TRACE(h.head);
        expectHatRow(chrHatRow(h.head, h.kind), h.v);
    }
    expectHatRow(chrHatRow(42, 0), kChrHatTellingBeret);
    expectHatRow(chrHatRow(42, 2), kChrHatAsModelled);
}

// A hat whose object was freed under the character is skipped with one
// audit line however many frames pass, and the head keeps its hair.
TEST_F(ChrTickStage, FreedHatObjectReportedOnce) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    PropRecord hat = {};
    hat.type = PROP_TYPE_OBJ;
    hat.obj = nullptr;
    a->handle_positiondata_hat = &hat;
    u32 *hair = hairWord();
    ASSERT_NE(hair, nullptr);
    *hair = 7;
    const std::string out = captured(1, [&] {
        for (int i = 0; i < 3; i++) chrTick(a->prop);
    });
    size_t count = 0;
    for (size_t at = out.find("chrTick:hat-obj"); at != std::string::npos; at = out.find("chrTick:hat-obj", at + 1))
        count++;
    EXPECT_EQ(count, 1u) << out;
    EXPECT_FALSE(hat.flags & PROPFLAG_ONSCREEN);
    EXPECT_TRUE(a->prop->flags & PROPFLAG_ONSCREEN) << "the character is still drawn";
    EXPECT_EQ(*hair, 1u) << "the head keeps its hair";
    a->handle_positiondata_hat = nullptr;
}

// A hat on the head: placed with the character (on screen, its entries in
// the list), stretched by its head's row, and a peaked hat (kind 2) hides
// the hair while a beret keeps it.
TEST_F(ChrTickStage, HatSitsByItsRowAndThePeakedHatHidesTheHair) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    ModelFileHeader *body = a->model->obj;
    u32 *hair = hairWord();
    ASSERT_NE(hair, nullptr);
    // A one-matrix hat hung on the body's root.
    BoxModel hatBox(-5.0f, 5.0f, 0.0f, 5.0f, -5.0f, 5.0f, 10.0f, 1);
    ModelRoData_GroupRecord hatGroup = {};
    hatGroup.MatrixID0 = 0;
    hatGroup.MatrixID1 = hatGroup.MatrixID2 = -1;
    hatBox.group.Data = (ModelRoData *)&hatGroup;
    modelCalculateRwDataLen(&hatBox.header);
    Model *hatModel = modelmgrInstantiateModel(&hatBox.header);
    ASSERT_NE(hatModel, nullptr);
    hatModel->attachedto = a->model;
    hatModel->attachedto_objinst = body->RootNode;
    ObjectRecord hatObj = {};
    hatObj.model = hatModel;
    PropRecord hat = {};
    hat.type = PROP_TYPE_OBJ;
    hat.obj = &hatObj;
    a->handle_positiondata_hat = &hat;
    // Heads 42 to 69 take their row for the hat's kind; a hat as modelled
    // (head 57's rows, the peaked hat's row, a model that is no hat) sits
    // where the attach node puts it.
    struct Case {
        s16 model;
        s8 head;
        u32 hair;
        bool moved;  // away from where the hat sits as modelled
    } const cases[] = {{220, 57, 1, false}, {223, 42, 0, false}, {220, 42, 1, true}, {100, 42, 1, false}};
    Mtxf modelled = {};
    a->hidden |= CHRHIDDEN_FREEZE;  // the head stays where it is
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        hatObj.obj = c.model;
        a->headnum = c.head;
        *hair = 7;
        hat.flags = 0;
        chrTick(a->prop);
        EXPECT_TRUE(hat.flags & PROPFLAG_ONSCREEN);
        EXPECT_EQ(*hair, c.hair);
        ASSERT_NE(hatModel->render_pos, nullptr);
        if (&c == &cases[0]) modelled = *hatModel->render_pos;
        EXPECT_EQ(!nearlySame(*hatModel->render_pos, modelled), c.moved);
        bool listed = false;
        for (ModelHitEntry *e = a->field_20; e; e = e->next) listed |= e->model == hatModel;
        EXPECT_TRUE(listed);
    }
    a->handle_positiondata_hat = nullptr;
}

// Stage 33's beret: the setup puts it on guard A's head (its prop a child of
// the guard's, its model hung on the body's hat switch at its own scale) and
// on no one else's; each frame it sits where guard A's head row for a beret
// puts it, the hair kept. Dropped, it leaves the head.
TEST_F(ChrTickStage, SetupBeretSitsOnGuardAByItsRow) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    ObjectRecord *hatObj = (ObjectRecord *)setupGetPtrToCommandByIndex(TC_DAM_HAT_A);
    ASSERT_NE(hatObj, nullptr);
    ASSERT_EQ(hatObj->header.type, PROPDEF_HAT);
    PropRecord *hat = a->handle_positiondata_hat;
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat, hatObj->prop);
    EXPECT_EQ(hat->obj, hatObj);
    EXPECT_EQ(get_hat_model(hat), 0) << "a beret";
    EXPECT_EQ(hat->parent, a->prop);
    EXPECT_FLOAT_EQ(hatObj->damage, 1.0f);
    Model *hatModel = hatObj->model;
    ASSERT_NE(hatModel, nullptr);
    ModelFileHeader *body = a->model->obj;
    ASSERT_GT(body->numSwitches, CHR_BODY_HAT_SWITCH);
    EXPECT_EQ(hatModel->attachedto, a->model);
    EXPECT_EQ(hatModel->attachedto_objinst, body->Switches[CHR_BODY_HAT_SWITCH]);
    ASSERT_NE(hatModel->attachedto_objinst, nullptr);
    EXPECT_FLOAT_EQ(hatModel->scale, PitemZ_entries[TC_DAM_MODEL_HAT].scale * hatObj->header.extrascale / 256.0f);
    for (int g : {TC_DAM_GUARD_B, TC_DAM_GUARD_E}) {
        ChrRecord *other = chrOf(g);
        if (other) {
            EXPECT_EQ(other->handle_positiondata_hat, nullptr) << g;
        }
    }

    u32 *hair = hairWord();
    ASSERT_NE(hair, nullptr);
    a->hidden |= CHRHIDDEN_FREEZE;  // the head stays where it is
    // Head 57 wears it as modelled, head 42 by its beret row: the hat's root
    // matrix is the hat switch's node matrix times the row's offset (in head
    // units) and stretch.
    for (s8 head : {(s8)kTcDamGuards[0].head, (s8)42}) {
        SCOPED_TRACE(head);
        a->headnum = head;
        *hair = 7;
        hat->flags = 0;
        chrTick(a->prop);
        EXPECT_TRUE(hat->flags & PROPFLAG_ONSCREEN);
        EXPECT_EQ(*hair, 1u) << "a beret keeps the hair";
        const headHat *row = chrHatRow(head, 0);
        ASSERT_NE(row, nullptr);
        Mtxf *node = modelFindNodeMtx(a->model, hatModel->attachedto_objinst, 0);
        ASSERT_NE(node, nullptr);
        // Each axis of the node stretched by the row's size; the origin at
        // the row's offset point taken through the node.
        const f32 at[3] = {row->xoffset * CHR_HAT_OFFSET_SCALE, row->yoffset * CHR_HAT_OFFSET_SCALE,
                           row->zoffset * CHR_HAT_OFFSET_SCALE};
        const f32 size[3] = {row->xsize, row->ysize, row->zsize};
        Mtxf want = {};
        for (int r = 0; r < 4; r++) {
            want.m[3][r] = node->m[3][r];
            for (int c = 0; c < 3; c++) {
                want.m[c][r] = node->m[c][r] * size[c];
                want.m[3][r] += node->m[c][r] * at[c];
            }
        }
        ASSERT_NE(hatModel->render_pos, nullptr);
        EXPECT_TRUE(nearlySame(*hatModel->render_pos, want));
        if (head == 42) {
            EXPECT_FALSE(nearlySame(*hatModel->render_pos, *node)) << "the beret row moves it";
        }
        bool listed = false;
        for (ModelHitEntry *e = a->field_20; e; e = e->next) listed |= e->model == hatModel;
        EXPECT_TRUE(listed);
    }
    chrForgetHat(a, hat);
    EXPECT_EQ(a->handle_positiondata_hat, nullptr);
}

// A new rate ramps every character's play speed over 600 units.
TEST_F(ChrTickStage, AnimationRateRampsEveryModel) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    setAnimationRate(2.0f);
    EXPECT_EQ(getAnimationRate(), 2.0f);
    s32 models = 0;
    for (s32 i = 0; i < g_NumChrSlots; i++) {
        Model *m = g_ChrSlots[i].model;
        if (!m) continue;
        models++;
        EXPECT_EQ(m->animrate, 2.0f) << i;
        EXPECT_EQ(m->unkb0, 600.0f) << i;
    }
    EXPECT_GE(models, 3);
}

// The auto-aim bounds of an on-screen living guard, and none when dying,
// dead, refusing auto-aim or off screen.
TEST_F(ChrTickStage, OnscreenBoundsOnlyForLivingAimableGuards) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    a->actiontype = ACT_STAND;
    chrTick(a->prop);
    coord3d depth;
    coord2d tl, br;
    ASSERT_EQ(chrGetOnscreenRenderBounds(a->prop, &depth, &tl, &br), 1);
    // A quarter of the way from the second matrix toward the root.
    const Mtxf *m = a->model->render_pos;
    EXPECT_FLOAT_EQ(depth.z, m[1].m[3][2] + (m[0].m[3][2] - m[1].m[3][2]) * 0.25f);
    EXPECT_LT(depth.z, 0.0f);
    EXPECT_LE(tl.x, br.x);
    EXPECT_LE(tl.y, br.y);
    struct Case {
        u8 act;
        u32 flags;
    } const refused[] = {{ACT_DIE, 0}, {ACT_DEAD, 0}, {ACT_STAND, CHRFLAG_NO_AUTOAIM}};
    for (const Case &c : refused) {
        a->actiontype = c.act;
        a->chrflags |= c.flags;
        EXPECT_EQ(chrGetOnscreenRenderBounds(a->prop, &depth, &tl, &br), 0) << (int)c.act;
        a->chrflags &= ~c.flags;
    }
    a->actiontype = ACT_STAND;
    a->prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    EXPECT_EQ(chrGetOnscreenRenderBounds(a->prop, &depth, &tl, &br), 0);
}

// The two passes: which pass draws, its mode, blend kind, blood colour with
// the alpha, and the shadow strength.
TEST_F(ChrTickStage, DrawingPassesByAlphaAndFlags) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    a->actiontype = ACT_STAND;
    g_ChrDrawHook = recordDraw;
    struct Case {
        const char *what;
        u8 fade;
        u32 flags;
        bool farAway;
        std::vector<Drawn> want;  // shadow -1: not checked
    } const cases[] = {
        {"full alpha, no fog", 255, 0, false, {{0, 1, 7, 0x5A000000u, 0, 80}, {1, 2, 7, 0x5A000000u, 0, 80}}},
        {"fading body", 200, 0, false, {{1, 3, 8, 0x5A0000C8u, 0, 80}}},
        {"translucent flag only", 255, CHRFLAG_00020000, false, {{1, 3, 7, 0x5A000000u, 0, 80}}},
        {"no shadow", 255, CHRFLAG_NO_SHADOW, false, {{0, 1, 7, 0x5A000000u, 0, 0}, {1, 2, 7, 0x5A000000u, 0, 0}}},
        {"faded by distance", 255, 0, true, {}},
    };
    NearFogRecord nf = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        a->fadealpha = c.fade;
        a->chrflags = (a->chrflags & ~(u32)(CHRFLAG_00020000 | CHRFLAG_NO_SHADOW)) | c.flags;
        // A near-fog record whose range ends short of the guard fades it out.
        nf.NearFog = 10.0f;
        nf.MaxVisRange = 20.0f;
        nf.MaxObfuscationRange = 20.0f;
        g_NearFogValuesP = nullptr;
        chrTick(a->prop);
        ASSERT_NE(a->field_20, nullptr);
        g_NearFogValuesP = c.farAway ? &nf : nullptr;
        s_CfgDistanceFading = 1;
        sDrawn.clear();
        Gfx dl[64];
        chrRenderProp(a->prop, dl, 0);
        chrRenderProp(a->prop, dl, 1);
        ASSERT_EQ(sDrawn.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); i++) {
            EXPECT_EQ(sDrawn[i].pass, c.want[i].pass);
            EXPECT_EQ(sDrawn[i].mode, c.want[i].mode);
            EXPECT_EQ(sDrawn[i].kind, c.want[i].kind);
            EXPECT_EQ(sDrawn[i].env, c.want[i].env);
            EXPECT_EQ(sDrawn[i].shadow, c.want[i].shadow);
        }
        EXPECT_EQ(a->field_20, nullptr) << "the alpha pass gives the list back";
    }
    g_NearFogValuesP = nullptr;
}

// A weapon that leaves the hand at the guard's tick (marked by the AI, or a
// grenade that went off in it) is freed with its prop and the hand lets go:
// the next tick and both drawing passes find the hand empty (under the
// sanitizers they touch no freed prop).
TEST_F(ChrTickStage, AWeaponFreedInTheHandLeavesItEmpty) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        const char *what;
        s32 item;
        bool explodes;
    } const cases[] = {
        {"taken away by the AI", ITEM_WPPK, false},
        {"a grenade going off in the hand", ITEM_GRENADE, true},
    };
    loadWithGuardInView();
    a->weapons_held[0] = a->weapons_held[1] = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PropRecord *gun = nullptr;
        captured(1, [&] { gun = chrGiveWeapon(a, PROP_MODEL_SIDEARM, c.item, 0); });
        ASSERT_NE(gun, nullptr);
        WeaponObjRecord *w = (WeaponObjRecord *)gun->weapon;
        ASSERT_EQ(a->weapons_held[0], gun);
        if (c.explodes) {
            w->timer = 0;
            captured(1, [&] { chrobjWeaponTick(gun); });
        } else {
            chrSetWeaponFlag4(a, 0);
        }
        ASSERT_TRUE(w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
        chrTick(a->prop);
        EXPECT_EQ(a->weapons_held[0], nullptr);
        EXPECT_EQ(w->base.prop, nullptr);
        for (PropRecord *child = a->prop->child; child; child = child->prev) EXPECT_NE(child, gun);
        g_ChrDrawHook = recordDraw;
        sDrawn.clear();
        chrTick(a->prop);
        Gfx dl[64];
        chrRenderProp(a->prop, dl, 0);
        chrRenderProp(a->prop, dl, 1);
        EXPECT_FALSE(sDrawn.empty()) << "the guard is still drawn";
        g_ChrDrawHook = nullptr;
    }
}

// The intro log: two lines per drawn character on a multiple of 60 units,
// only under the intro and fade-swirl cameras.
TEST_F(ChrTickStage, IntroDiagnosticCadence) {
    LEVEL_NEEDS_TEST_CART();
    loadWithGuardInView();
    setEnv("QV_INTRODBG", "1");
    chrDrawResetSwitches();
    a->actiontype = ACT_STAND;
    g_ChrDrawHook = recordDraw;
    struct Case {
        s32 cam;
        s32 timer;
        size_t lines;
    } const cases[] = {
        {CAMERAMODE_INTRO, 120, 2}, {CAMERAMODE_INTRO, 121, 0}, {CAMERAMODE_FADESWIRL, 180, 2},
        {CAMERAMODE_NONE, 240, 0},
    };
    for (const Case &c : cases) {
        g_CameraMode = c.cam;
        g_GlobalTimer = c.timer;
        Gfx dl[64];
        const std::string out = captured(2, [&] { chrRenderProp(a->prop, dl, 0); });
        size_t lines = 0;
        for (size_t at = out.find("introdbg: "); at != std::string::npos; at = out.find("introdbg: ", at + 1))
            lines++;
        EXPECT_EQ(lines, c.lines) << c.cam << " " << c.timer << "\n" << out;
        if (c.lines) {
            EXPECT_NE(out.find("introdbg: cam=" + std::to_string(c.cam) + " chr=" + std::to_string(a->chrnum)),
                      std::string::npos);
            EXPECT_NE(out.find("(vanilla culls if cullz>=MaxVis, fades out as fadez->MaxVis)"), std::string::npos);
        }
    }
}

}  // namespace
