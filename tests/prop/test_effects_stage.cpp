// What a stage load does to the effects: the debris pool's size by stage and
// players, the casing and impact-sound slots emptied and the casing models
// loaded where the statistics rows point; and the cartridge's crate, whose
// collision list damage chars and crushes on the loaded model.
#include "level/level_fixture.h"

#include "game/level/lvl.h"
#include "game/level/stanmath.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/model/vtxstore.h"
#include "game/player/gun.h"
#include "game/player/gunfire.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/prop/effects.h"
#include "game/prop/objdamage.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "random.h"
#include "snd.h"

#include "../../tools/testcart_levels.h"

#include <string.h>

#include <string>

namespace {

class EffectsStageLoad : public LevelTest {
  protected:
    void TearDown() override {
        for (CasingRecord &c : g_Casings) c.header = nullptr;
        for (ALSoundState *&s : g_ImpactSfxStates) s = nullptr;
        g_CasingSfxState = nullptr;
        hittype = -1;
        LevelTest::TearDown();
    }
    void quietLoad(int stage, int players) {
        captured(1, [&] { captured(2, [&] { load(stage, players); }); });
    }
};

// 200 debris particles shared among the players, halved on stages 29 and 30
// only; a ring of the last stage's size never carries over.
TEST_F(EffectsStageLoad, DebrisPoolByStageAndPlayers) {
    struct Case {
        int stage, players, want;
    } cases[] = {
        {29, 1, 100}, {30, 1, 100}, {28, 1, 200}, {31, 1, 200}, {29, 4, 25}, {30, 2, 50}, {57, 3, 66},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << ", " << c.players << " players");
        quietLoad(c.stage, c.players);
        EXPECT_EQ(max_particles, c.want);
        // The ring wraps at the stage's size.
        const coord3d at = {{0, 0, 0}};
        for (int i = 0; i < c.want; i++) explosionInitFlyingParticles(&at, 0, 0, 0, 5);
        EXPECT_EQ(g_NumParticleEntries, 0);
        EXPECT_EQ(explosionGetParticleCount(), c.want);
    }
}

// Cases still falling, a landing sound and impact sounds of the last stage
// would hold slots nothing frees any more: the load empties them all.
TEST_F(EffectsStageLoad, LoadEmptiesTheCasingAndImpactSoundSlots) {
    static ModelFileHeader stale;
    static ALSoundState *const busy = (ALSoundState *)&stale; // any non-null slot
    for (CasingRecord &c : g_Casings) c.header = &stale;
    for (ALSoundState *&s : g_ImpactSfxStates) s = busy;
    g_CasingSfxState = busy;
    hittype = 12;
    quietLoad(57, 1);
    for (int i = 0; i < CASING_COUNT; i++) EXPECT_EQ(g_Casings[i].header, nullptr) << i;
    for (ALSoundState *s : g_ImpactSfxStates) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(g_CasingSfxState, nullptr);
    EXPECT_EQ(hittype, -1);
}

// The landing sound has one slot: a sound still playing there when the stage
// ends is forgotten by the load, so the next stage's cases sound again.
TEST_F(EffectsStageLoad, CasesSoundAgainAfterALoad) {
    auto land = [] {
        static ModelFileHeader header;
        Mtxf m;
        matrix_4x4_set_identity(&m);
        CasingRecord *k = casingCreate(&header, &m);
        if (!k) return false;
        k->floor_y_pos = 1;  // already below its floor: it lands at once
        k->vel = {{0, 0, 0}};
        g_sndTestLog.lastSound = -1;
        update_bullet_casings();
        return k->header == nullptr && g_sndTestLog.lastSound == GUN_CASING_LAND_SOUND;
    };
    quietLoad(57, 1);
    EXPECT_TRUE(land());
    ASSERT_NE(g_CasingSfxState, nullptr) << "the sound plays in its slot";
    EXPECT_FALSE(land()) << "one landing sound at a time";
    quietLoad(57, 1);
    EXPECT_EQ(g_CasingSfxState, nullptr);
    EXPECT_TRUE(land());
    portSndKillAllSfx(nullptr);
}

// The statistics rows name their casing by a header the load fills: each
// row's header holds the model of its own name.
TEST_F(EffectsStageLoad, CasingModelsLoadWhereTheStatisticsRowsPoint) {
    LEVEL_NEEDS_TEST_CART();
    quietLoad(TC_REF_STAGE, 1);
    for (int kind = 0; kind < CASING_MODEL_COUNT; kind++) {
        SCOPED_TRACE(kind);
        ModelFileHeader *h = ejectedCartridgeHeader(kind);
        ASSERT_EQ(h, &g_CasingHeaders[kind]);
        EXPECT_NE(h->RootNode, nullptr);
        EXPECT_NE(h->RootNode, &s_portEmptyModelNode);
    }
    struct Row {
        s32 item;
        int kind;
    } rows[] = {{ITEM_WPPK, CASING_MODEL_CARTRIDGE},
                {ITEM_SNIPERRIFLE, CASING_MODEL_CARTBLUE},
                {ITEM_SHOTGUN, CASING_MODEL_CARTSHELL}};
    for (const Row &r : rows) {
        const WeaponStats *s = get_ptr_item_statistics(r.item);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ptr_cartridge_struct, ejectedCartridgeHeader(r.kind)) << r.item;
    }
    EXPECT_EQ(ejectedCartridgeHeader(CASING_MODEL_COUNT), nullptr);
    EXPECT_EQ(ejectedCartridgeHeader(-1), nullptr);
}

// The crate of stage 31 as loaded: its collision list is charred and
// crushed, the instance draws (and is hit on) the private copy, and the
// file's own vertices stay as they were for the other crates.
TEST_F(EffectsStageLoad, TheCartridgeCrateDeforms) {
    LEVEL_NEEDS_TEST_CART();
    quietLoad(TC_REF_STAGE, 1);
    ObjectRecord *crate = setupCommandGetObject(TC_REF_STAGE, TC_REF_CRATE);
    ObjectRecord *other = setupCommandGetObject(TC_REF_STAGE, TC_REF_CRATE_INVINCIBLE);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(crate->model, nullptr);
    ModelNode *node = vtxstoreObjectNode(crate->model);
    ASSERT_NE(node, nullptr) << "the crate has a collision list";
    const ModelRoData_DisplayList_CollisionRecord &dl = node->Data->DisplayListCollision;
    ASSERT_EQ(dl.numVertices, 8);
    Vertex file[8];
    memcpy(file, dl.Vertices, sizeof file);
    u32 *rw = modelGetNodeRwData(crate->model, node);
    ASSERT_NE(rw, nullptr);
    ASSERT_EQ((Vertex *)(uintptr_t)rw[0], dl.Vertices);

    // A ray straight down onto the crate's middle meets the file's vertices.
    Mtxf identity;
    matrix_4x4_set_identity(&identity);
    crate->model->render_pos = &identity;
    coord3d from = {{0, 500, 0}}, down = {{0, -1, 0}};
    HitThing hit = {};
    ASSERT_TRUE(propobjFindHit(crate->model, crate->model->obj->RootNode, &from, &down, &hit, nullptr, nullptr));
    EXPECT_TRUE(hit.vtx0 >= dl.Vertices && hit.vtx0 < dl.Vertices + 8);

    randomSetSeed(5);
    objDeform(crate, 1);
    Vertex *copy = (Vertex *)(uintptr_t)rw[0];
    ASSERT_NE(copy, dl.Vertices);
    EXPECT_EQ(memcmp(dl.Vertices, file, sizeof file), 0) << "the file's vertices are shared";
    const u32 *otherRw = modelGetNodeRwData(other->model, vtxstoreObjectNode(other->model));
    ASSERT_NE(otherRw, nullptr);
    EXPECT_EQ((Vertex *)(uintptr_t)otherRw[0], dl.Vertices);
    int moved = 0, charred = 0;
    for (int i = 0; i < 8; i++) {
        EXPECT_GE(copy[i].coord[1], 0) << i; // the crate's bottom
        moved += memcmp(copy[i].coord, file[i].coord, sizeof file[i].coord) != 0;
        const bool black = copy[i].rgba[0] == 0 && copy[i].rgba[1] == 0 && copy[i].rgba[2] == 0 && copy[i].rgba[3] == 255;
        charred += black;
        if (!black) {
            EXPECT_EQ(copy[i].rgba[3], 0) << i; // level 1 fades the rest
        }
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(charred, 0);

    // The list now reads the copy: a ray along z through the middle of the
    // first triangle (corners 0, 2 and 3) as crushed meets it, from one side
    // or the other.
    coord3d mid = {{0, 0, 0}};
    for (int i : {0, 2, 3}) {
        for (int a = 0; a < 3; a++) mid.f[a] += copy[i].coord[a] / 3.0f;
    }
    bool met = false;
    for (f32 side : {-1.0f, 1.0f}) {
        hit = {};
        from = {{mid.x, mid.y, mid.z + side * 500.0f}};
        coord3d dir = {{0, 0, -side}};
        if (!propobjFindHit(crate->model, crate->model->obj->RootNode, &from, &dir, &hit, nullptr, nullptr)) continue;
        met = true;
        EXPECT_TRUE(hit.vtx0 >= copy && hit.vtx0 < copy + 8);
    }
    EXPECT_TRUE(met);
    crate->model->render_pos = nullptr;
}

} // namespace
