// The models on the watch's pages: the item (the trigger and the watch
// laser as the magnet, nothing while the hand's slot swaps, nothing for the
// fist), the debug lines, and the pad with its stick, its pressed buttons
// and a model with fewer switches than the pad has parts.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "game/model/animtable.h"
#include "game/player/items.h"
#include "game/player/jarnintro.h"
#include "game/player/player.h"
#include "game/player/watchitems.h"
#include "game/player/watchview.h"
#include "level/level_fixture.h"
#include "model/model_fixture.h"
#include "model/node_fixture.h"
#include "player/gait_table.h"
#include "player/one_player.h"
#include "testcart_anims.h"
#include "testcart_watch.h"

#include "game/model/animlists.h"
#include "game/model/modelfile.h"

#include <functional>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

constexpr f32 kDeg = 0.017453292f;

// A model for the hand's slot: a root joint with a display list, and parts
// (joints 1..parts at x = 10 k) named by switch table entries 1..parts;
// entry 0 and the entry after the parts are switches.
struct SlotModel {
    NodeTree tree;
    ModelRoData_GroupRecord rootRec = {}, partRec[16] = {};
    ModelRoData_SwitchRecord swRec[2] = {};
    ModelRoData_DisplayListRecord dlRec = {};
    Gfx dl[1] = {{0xB8000000u, 0}};
    ModelNode *switches[18] = {};

    explicit SlotModel(int parts, int matrices) {
        rootRec.MatrixID0 = 0;
        rootRec.MatrixID1 = rootRec.MatrixID2 = -1;
        ModelNode *root = tree.add(MODELNODE_OPCODE_GROUP, &rootRec, nullptr);
        dlRec.Primary = dl;
        dlRec.ModelType = 1;
        tree.add(MODELNODE_OPCODE_DL, &dlRec, root);
        switches[0] = tree.add(MODELNODE_OPCODE_SWITCH, &swRec[0], root);
        for (int k = 1; k <= parts; k++) {
            partRec[k - 1].Origin = {{10.0f * k, 1.0f, 2.0f}};
            partRec[k - 1].MatrixID0 = (s16)(k < matrices ? k : 0);
            partRec[k - 1].MatrixID1 = partRec[k - 1].MatrixID2 = -1;
            switches[k] = tree.add(MODELNODE_OPCODE_GROUP, &partRec[k - 1], root);
        }
        switches[parts + 1] = tree.add(MODELNODE_OPCODE_SWITCH, &swRec[1], root);
        tree.header.Switches = switches;
        tree.header.numSwitches = (s16)(parts + 2);
        tree.header.RootNode = &tree.nodes[0];
        tree.header.numMatrices = (s16)matrices;
        modelCalculateRwDataLen(&tree.header);
    }
};

class WatchItems : public ::testing::Test {
  protected:
    void SetUp() override {
        LevelTest::prepareStage(1);
        watchItemsTestReset();
        matrix_4x4_set_identity(&at);
    }
    void TearDown() override {
        unsetenv("QV_DUMP_JARN");
        watchTestResetSwitches();
        watchItemsTestReset();
        g_CurrentPlayer->copy_of_body_obj_header[GUNRIGHT] = nullptr;
        reset_play_data_ptrs();
    }
    // The right hand's slot has loaded model for item.
    void loaded(s32 item, ModelFileHeader *h) {
        player *p = g_CurrentPlayer;
        p->copy_of_body_obj_header[GUNRIGHT] = h;
        p->hand_invisible[GUNRIGHT] = 1;
        p->hand_item[GUNRIGHT] = item;
        p->handmodelitem[GUNRIGHT] = -1;
    }
    static std::string stdoutOf(const std::function<void()> &fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }
    Mtxf at;
    TestBanks banks;
    SavedViews views;
};

TEST_F(WatchItems, TheTriggerAndTheWatchLaserShowTheMagnetOnceTheSlotHasIt) {
    SlotModel model(2, 3);
    for (s32 item : {ITEM_WATCHLASER, ITEM_TRIGGER}) {
        SCOPED_TRACE(item);
        LevelTest::prepareStage(1);
        player *p = g_CurrentPlayer;
        Gfx list[64];
        // The first call asks the slot for the magnet: it swaps, nothing shows.
        EXPECT_EQ(set_enviro_fog_for_items_in_solo_watch_menu(list, item, &at, 255, 0x11223300u), list);
        EXPECT_EQ(p->hands[GUNRIGHT].weaponnum_watchmenu, ITEM_WATCHMAGNETATTRACT);
        EXPECT_EQ(p->handmodelitem[GUNRIGHT], ITEM_WATCHMAGNETATTRACT);
        loaded(ITEM_WATCHMAGNETATTRACT, &model.tree.header);
        Gfx *end = set_enviro_fog_for_items_in_solo_watch_menu(list, item, &at, 255, 0x11223300u);
        EXPECT_GT(end - list, 0) << "drawn once loaded";
        EXPECT_EQ(p->hands[GUNRIGHT].weaponnum_watchmenu, ITEM_WATCHMAGNETATTRACT);
        p->copy_of_body_obj_header[GUNRIGHT] = nullptr;
    }
    // The fist (bit 0x4000) shows nothing even when its model is there.
    loaded(ITEM_FIST, &model.tree.header);
    Gfx list[64];
    EXPECT_EQ(set_enviro_fog_for_items_in_solo_watch_menu(list, ITEM_FIST, &at, 255, 0), list);
}

// The knives and the polished handguns (the hunting pistol to the golden
// one) take the gun's reflection light on the watch; the items beside them
// in the table do not.
TEST_F(WatchItems, PolishedItemsTakeTheReflectionLight) {
    const struct Row {
        s32 item;
        bool lit;
    } rows[] = {{ITEM_KNIFE, true},     {ITEM_THROWKNIFE, true}, {ITEM_WPPK, false},
                {ITEM_SNIPERRIFLE, false}, {ITEM_RUGER, true},   {ITEM_GOLDWPPK, true}, {ITEM_LASER, false}};
    SlotModel model(2, 3);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.item);
        loaded(r.item, &model.tree.header);
        Gfx list[64];
        Gfx *end = set_enviro_fog_for_items_in_solo_watch_menu(list, r.item, &at, 255, 0);
        ASSERT_GT(end - list, 0) << "drawn";
        int lights = 0;
        for (Gfx *g = list; g < end; g++) lights += g->w0 == 0x03860010u; // the first light's load
        EXPECT_EQ(lights, r.lit ? 1 : 0);
    }
}

TEST_F(WatchItems, DumpLinesEveryThirtyFirstCall) {
    setenv("QV_DUMP_JARN", "", 1);
    watchTestResetSwitches();
    SlotModel model(2, 3);
    loaded(ITEM_WATCHMAGNETATTRACT, &model.tree.header);
    const std::string out = stdoutOf([&] {
        for (int i = 0; i < 32; i++) {
            Gfx list[64];
            set_enviro_fog_for_items_in_solo_watch_menu(list, ITEM_WATCHLASER, &at, 255, 0);
        }
    });
    size_t first = out.find("watch3d: item=60 handfree=1 itemtype=60 hdrline=1 hideflag=0\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("watch3d: item=60", first + 1), std::string::npos) << "call 32 prints again";
    EXPECT_NE(out.find("watch3d2: item=60 emitted="), std::string::npos) << out;
    int lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 4) << out;
}

TEST_F(WatchItems, PressedButtonsSinkTenAndTheOthersTurnInPlace) {
    const coord3d anchor = {{900, 200, 128}};
    struct Row {
        s32 part;
        u16 button;
        bool sinks;
    } rows[] = {{0, 0x1000, true}, {3, 8, true},       {4, 4, true},       {5, 2, true},
                {6, 1, true},      {7, 0x8000, true},  {8, 0x4000, true},  {2, 0x800, false},
                {9, 0x20, false},  {10, 0x10, false},  {11, 0x2000, false}, {1, 0xFFFF, false}};
    for (const Row &r : rows) {
        Mtxf up, down;
        watchPadPartMatrix(r.part, &anchor, 0, 0, 0, &up);
        watchPadPartMatrix(r.part, &anchor, r.button, 0, 0, &down);
        const f32 dx = down.m[3][0] - up.m[3][0], dy = down.m[3][1] - up.m[3][1], dz = down.m[3][2] - up.m[3][2];
        EXPECT_NEAR(sqrtf(dx * dx + dy * dy + dz * dz), r.sinks ? 10.0f : 0.0f, 1e-3f) << "part " << r.part;
        EXPECT_NEAR(up.m[3][0], anchor.x, 1e-3f);
        // A button of another part leaves this one alone.
        Mtxf other;
        watchPadPartMatrix(r.part, &anchor, (u16)(0xFFFF & ~r.button), 0, 0, &other);
        if (r.part != 2 && r.part != 1) {
            for (int c = 0; c < 3; c++) EXPECT_NEAR(other.m[3][c], up.m[3][c], 1e-3f) << "part " << r.part;
        }
    }
    // A deflection of 50 tilts the stick by 30 degrees about z.
    Mtxf tilt, want;
    watchPadStickTilt(50, 0, &tilt);
    matrix_4x4_set_rotation_around_z(-30.0f * kDeg, &want);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(tilt.m[r][c], want.m[r][c], 1e-5f);
}

TEST_F(WatchItems, APadModelWithFewerSwitchesDrawsThePartsItHas) {
    struct Row {
        int parts, matrices;
    } rows[] = {{12, 13}, {3, 4}, {1, 2}, {12, 5}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.parts << " parts, " << r.matrices << " matrices");
        LevelTest::prepareStage(1);
        SlotModel model(r.parts, r.matrices);
        loaded(ITEM_JOYPAD, &model.tree.header);
        Mtxf base;
        matrix_4x4_set_identity(&base);
        base.m[3][0] = 100.0f;
        Gfx list[256];
        Gfx *end = watchRenderController(list, &base, 255, 1, &g_1ContButtonPositions, 0);
        EXPECT_GT(end - list, 0);
        EXPECT_EQ(g_CurrentPlayer->hands[GUNRIGHT].weaponnum_watchmenu, ITEM_JOYPAD);
        Gfx *faded = watchRenderController(list, &base, 128, 0, &g_1ContButtonPositions, 0);
        EXPECT_GT(faded - list, 0);
        g_CurrentPlayer->copy_of_body_obj_header[GUNRIGHT] = nullptr;
    }
    // While the slot swaps to the pad nothing is drawn.
    LevelTest::prepareStage(1);
    Mtxf base;
    matrix_4x4_set_identity(&base);
    Gfx list[16];
    EXPECT_EQ(watchRenderControllerOpaque(list, &base, 1, &g_1ContButtonPositions, 0), list);
    EXPECT_EQ(g_CurrentPlayer->handmodelitem[GUNRIGHT], ITEM_JOYPAD);
}

// The cartridge's two models load with the item table's counts: the watch
// within the watch's node-record limit with its pivots at switch entries 0-2,
// the pad with thirteen switch entries and its parts at entries 1-12.
TEST(WatchCartridgeModels, LoadWithTheItemTablesCounts) {
    struct Row {
        const char *name;
        TcLevelFile file;
        s32 item;
    } rows[] = {{TC_WATCH_HAND_NAME, tcWatchHandModel(), ITEM_SUIT_LF_HAND},
                {TC_WATCH_PAD_NAME, tcWatchPadModel(), ITEM_JOYPAD}};
    for (Row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.file.be.empty()) << "the layout adds up";
        ASSERT_STREQ(gitem_structs[r.item].item_file_name, r.name);
        ModelFileHeader h = *get_ptr_weapon_model_header_line(r.item);
        u8 *buf = (u8 *)malloc(r.file.be.size());
        memcpy(buf, r.file.be.data(), r.file.be.size());
        ::testing::internal::CaptureStderr();
        const bool ok = modelFileLoadServedBytes(&h, r.name, buf, (u32)r.file.be.size());
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << log;
        EXPECT_LE(modelCalculateRwDataLen(&h), WATCH_MODEL_RECORDS_MAX);
        Model m = {};
        u32 words[WATCH_ITEM_RWDATA_MAX] = {};
        modelInit(&m, &h, words);
        if (r.item == ITEM_SUIT_LF_HAND) {
            ASSERT_EQ(h.numSwitches, 4);
            const f32 pivots[3][3] = TC_WATCH_PIVOTS;
            for (int i = 0; i < 3; i++) {
                coord3d pos;
                getpartoffset(&m, h.Switches[i], &pos);
                EXPECT_FLOAT_EQ(pos.y, pivots[i][1]) << i;
            }
            EXPECT_EQ(MODELNODE_KIND(h.Switches[3]), MODELNODE_OPCODE_SWITCH);
        } else {
            ASSERT_EQ(h.numSwitches, 13);
            EXPECT_EQ(MODELNODE_KIND(h.Switches[0]), MODELNODE_OPCODE_SWITCH);
            for (int k = 1; k <= 12; k++) {
                coord3d pos;
                getpartoffset(&m, h.Switches[k], &pos);
                EXPECT_FLOAT_EQ(pos.x, TC_PAD_PART_X(k)) << k;
            }
        }
        free(buf);
    }
    // The watch's raise is named by the game's direct list.
    bool listed = false;
    for (const uint32_t *e = kAnimDirectOffsets; *e; e++) listed |= *e == WATCH_ANIM_OFFSET;
    EXPECT_TRUE(listed);
    EXPECT_EQ(TC_ANIM_WATCH_AT, (uint32_t)WATCH_ANIM_OFFSET);
    EXPECT_GE(TC_ANIM_WATCH_FRAMES, 21);
}

} // namespace

namespace {

// The cartridge's watch on the left hand with the cartridge's animation
// table installed.
class WatchCart : public ModelCart {
  protected:
    void SetUp() override {
        ModelCart::SetUp();
        if (HasFatalFailure()) return;
        gaitTable.install();
        onePlayer.install(&sWatchPlayer);
        savedSpeed = watch_transition_time;
    }
    void TearDown() override {
        onePlayer.restore();
        watch_transition_time = savedSpeed;
        gaitTable.restore();
        ModelCart::TearDown();
    }
    static inline player sWatchPlayer;
    GaitTable gaitTable;
    OnePlayer onePlayer;
    f32 savedSpeed = 0;
};

// The hands' loader takes a model's counts from the item's header record:
// the bare hand's and the pad's files carry none, so the item table's static
// records hold them from the start, and the look-up hands out those records.
TEST(WatchModelHeaders, TheItemTableHoldsTheHandsAndThePadsCounts) {
    const struct {
        s32 item, switches, matrices;
    } rows[] = {{ITEM_SUIT_LF_HAND, WATCH_HAND_MODEL_SWITCHES, WATCH_HAND_MODEL_MATRICES},
                {ITEM_JOYPAD, WATCH_PAD_MODEL_SWITCHES, WATCH_PAD_MODEL_MATRICES}};
    for (const auto &r : rows) {
        const ModelFileHeader *h = gitem_structs[r.item].item_header;
        ASSERT_NE(h, nullptr) << r.item;
        EXPECT_EQ(h->numSwitches, r.switches) << r.item;
        EXPECT_EQ(h->numMatrices, r.matrices) << r.item;
        EXPECT_FLOAT_EQ(h->BoundingVolumeRadius, WATCH_MODELS_RADIUS) << r.item;
        EXPECT_EQ(get_ptr_weapon_model_header_line(r.item), h) << r.item;
    }
}

TEST_F(WatchCart, TheWatchTakesItsRaiseAtHalfTheTransitionSpeed) {
    ModelFileHeader h = *get_ptr_weapon_model_header_line(ITEM_SUIT_LF_HAND);
    load(&h, TC_WATCH_HAND_NAME);
    ASSERT_EQ(MODELNODE_KIND(h.RootNode), MODELNODE_OPCODE_GROUP);
    sWatchPlayer.copy_of_body_obj_header[GUNLEFT] = &h;
    watch_transition_time = 1.2f;
    jarnviewInitWatchModel();
    Model *m = watchModelInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->anim, (ModelAnimation *)(ptr_animation_table + WATCH_ANIM_OFFSET));
    EXPECT_EQ(m->anim->unk04, TC_ANIM_WATCH_FRAMES);
    EXPECT_FLOAT_EQ(m->speed, 0.6f);
    EXPECT_FLOAT_EQ(m->scale, 0.01f);
    EXPECT_FLOAT_EQ(sWatchPlayer.watch_scale_destination, 0.01f);
    EXPECT_EQ(sWatchPlayer.step_in_view_watch_animation, 0);
}

} // namespace
