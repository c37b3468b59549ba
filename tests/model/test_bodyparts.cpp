// The cartridge body's hit volumes and effect nodes, loaded through the real
// conversion and relocation: rays against its box and four spheres, and the
// drawing steps of its tube, flash, shadow and flickering quads reading
// their records, child entries and texture rows from the file.
#include "model/model_fixture.h"
#include "model/node_fixture.h"

#include "game/model/modeldraw.h"
#include "game/model/modelhit.h"
#include "game/model/modelmatrix.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// An instance of the cartridge body with its matrices for a view from
// 500 units in front of the root, looking down -z.
class BodyParts : public ModelCart {
  protected:
    void SetUp() override {
        ModelCart::SetUp();
        if (HasFatalFailure()) return;
        poseBody(&body, &model, words, &base, mtx, &ctx);
    }

    // The parts a ray hits, in the order the resumable walk names them.
    std::vector<s32> partsHit(f32 x, f32 y, f32 z, f32 dz) {
        coord3d start = {{x, y, z}}, dir = {{0.0f, 0.0f, dz}};
        std::vector<s32> parts;
        ModelNode *node = nullptr;
        for (int k = 0; k < 16; k++) {
            const s32 part = modelFindNextProjectileHitCandidate(&model, &start, &dir, &node);
            if (!part) break;
            parts.push_back(part);
        }
        return parts;
    }

    // Draws one node into a fresh buffer; the commands written.
    std::vector<Gfx> drawn(ModelNode *node, u32 flags) {
        memset(buffer, 0, sizeof buffer);
        ctx.gdl = buffer;
        ctx.flags = flags;
        frame.clear();
        modelRenderNode(&ctx, &model, node);
        return std::vector<Gfx>(buffer, ctx.gdl);
    }

    // Whether a command of the stream names the texels of texture row 0.
    bool loadsRow0(const std::vector<Gfx> &s) const {
        for (const Gfx &g : s) {
            if (g.w1 == body.Textures[0].TextureID) return true;
        }
        return false;
    }

    ModelFileHeader body;
    Model model = {};
    u32 words[TC_BODY_RWDATA] = {};
    Mtxf base, mtx[3];
    ModelRenderData ctx = {};
    Gfx buffer[96];
    FrameVertices frame;
};

} // namespace

TEST_F(BodyParts, RaysFindTheBoxAndSpheresInTreeOrder) {
    // The pelvis stands 100 up and the neck 140 up, both 500 in front.
    EXPECT_FLOAT_EQ(mtx[0].m[3][1], 100.0f);
    EXPECT_FLOAT_EQ(mtx[1].m[3][1], 140.0f);
    struct Case {
        const char *what;
        f32 x, y, z, dz;
        std::vector<s32> parts;
    } const cases[] = {
        {"through the pelvis: box, the sphere squashed in y, the one squashed in x", 0, 100, 0, -1, {11, 23, 24}},
        {"at the shoulders: the positioned sphere, and the y-squashed one 30 off", 0, 130, 0, -1, {21, 23}},
        {"between the joints: box, the midpoint sphere, the y-squashed one", 0, 121, 0, -1, {11, 22, 23}},
        {"10 to the side: box and the sphere squashed in x", 10, 100, 0, -1, {11, 24}},
        {"20 to the side: past everything", 20, 100, 0, -1, {}},
        {"from behind the body, facing away", 0, 100, -600, -1, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(partsHit(c.x, c.y, c.z, c.dz), c.parts) << c.what;
    }
}

TEST_F(BodyParts, JointListFindsTheBodysPartsNearestFirst) {
    initModelHitEntryFreeList();
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, &model);
    ASSERT_NE(list, nullptr);
    coord3d start = {{0.0f, 130.0f, 0.0f}}, dir = {{0.0f, 0.0f, -1.0f}};
    ModelHitEntry *entry = list;
    Model *hitModel = nullptr;
    ModelNode *hitNode = nullptr;
    EXPECT_EQ(modelHitEntriesFindRayHit(&entry, &start, &dir, &hitModel, &hitNode), 21);
    EXPECT_EQ(hitModel, &model);
    EXPECT_EQ(hitNode, findKind(&body, MODELNODE_OPCODE_OP17));
    EXPECT_EQ(probably_damage_detail_blood_effect_related(&entry, &start, &dir, &hitModel, &hitNode), 23);
    EXPECT_EQ(probably_damage_detail_blood_effect_related(&entry, &start, &dir, &hitModel, &hitNode), 0);
    EXPECT_EQ(entry, nullptr);
    modelHitEntriesFree(list);
    initModelHitEntryFreeList();
}

TEST_F(BodyParts, TubeEntriesDrawTheirItemsFromTheFile) {
    ModelNode *tube = findKind(&body, MODELNODE_OPCODE_OP07);
    const ModelRoData_Op07Record &r = tube->Data->Op07;
    ASSERT_EQ(r.NumChildren, TC_BODY_TUBE_ENTRIES);
    struct Case {
        u32 entry;
        bool image;
        s32 first, count, triangles;
    } const cases[] = {{0, true, 0, 4, 2}, {1, false, 4, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        modelGetNodeRwData(&model, tube)[0] = c.entry;
        const std::vector<Gfx> s = drawn(tube, MODEL_RENDER_OPAQUE);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].w1, (u32)(uintptr_t)r.BaseAddr); // segment 5: the loaded file
        EXPECT_EQ(loadsRow0(s), c.image);
        ASSERT_EQ(frame.used(), 2);
        EXPECT_EQ(frame[0].s, r.Vertices[c.first].s);
        EXPECT_EQ(frame[1].t, r.Vertices[c.first + 1].t);
        // The seam's far edge comes from entry 0's first vertex item.
        EXPECT_EQ(frame[0].coord[0], r.Vertices[0].coord[0]);
        EXPECT_EQ(frame[1].coord[1], r.Vertices[1].coord[1]);
        int rest = 0, triangles = 0;
        for (const Gfx &g : s) {
            if ((g.w0 & 0xFF0F0000u) == 0x04020000u) {
                rest++;
                EXPECT_EQ(g.w1, (u32)(uintptr_t)&r.Vertices[c.first + 2]);
                EXPECT_EQ(g.w0 & 0xFFFFu, (u32)(c.count - 2) * 16);
            }
            if (g.w0 == 0xBF000000u) triangles++;
        }
        EXPECT_EQ(rest, 1);
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(BodyParts, FlashShadowAndQuadsUseTheirFileRecords) {
    const s32 W = body.Textures[0].Width, H = body.Textures[0].Height;

    ModelNode *flash = findKind(&body, MODELNODE_OPCODE_GUNFIRE);
    ASSERT_EQ(flash->Data->Gunfire.Image, (void *)&body.Textures[0]);
    modelGetNodeRwData(&model, flash)[0] = 1; // visible
    std::vector<Gfx> s = drawn(flash, MODEL_RENDER_TRANSLUCENT);
    EXPECT_TRUE(loadsRow0(s));
    ASSERT_EQ(frame.used(), 4);
    EXPECT_EQ(frame[0].s + frame[2].s, 32 * W); // turned about the image's centre
    EXPECT_EQ(frame[1].t + frame[3].t, 32 * W);

    ModelNode *shadow = findKind(&body, MODELNODE_OPCODE_SHADOW);
    EXPECT_EQ(shadow->Data->Shadow.Header, body.RootNode);
    const s32 savedAlpha = g_ShadowAlpha;
    g_ShadowAlpha = 200;
    modelGetRootRwData(&model)->pos.y = 100.0f; // 100 above the ground: full size
    modelGetRootRwData(&model)->ground = 0.0f;
    s = drawn(shadow, MODEL_RENDER_TRANSLUCENT);
    g_ShadowAlpha = savedAlpha;
    EXPECT_TRUE(loadsRow0(s));
    ASSERT_EQ(frame.used(), 4);
    const s16 st[4][2] = {{0, 0}, {(s16)(32 * W - 1), 0}, {(s16)(32 * W - 1), (s16)(32 * H - 1)}, {0, (s16)(32 * H - 1)}};
    const s16 xz[4][2] = {{-12, -18}, {-12, 18}, {12, 18}, {12, -18}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(frame[k].s, st[k][0]) << k;
        EXPECT_EQ(frame[k].t, st[k][1]) << k;
        EXPECT_EQ(frame[k].coord[0], xz[k][0]) << k;
        EXPECT_EQ(frame[k].coord[2], xz[k][1]) << k;
        EXPECT_EQ(frame[k].coord[1], -100) << k;
    }

    ModelNode *quads = findKind(&body, MODELNODE_OPCODE_DLPRIMARY);
    const ModelRoData_DisplayListPrimaryRecord &q = quads->Data->DisplayListPrimary;
    ASSERT_EQ(q.numVertices, TC_BODY_QUADS);
    s = drawn(quads, MODEL_RENDER_TRANSLUCENT);
    ASSERT_EQ(frame.used(), 4 * TC_BODY_QUADS);
    for (int k = 0; k < 4 * TC_BODY_QUADS; k++) {
        // A quad's corners share their height in the file; drawn, they are
        // pulled towards the origin by at most a quarter (the pull is drawn
        // from the generator: a full quarter, cut to whole units, lands on
        // three quarters exactly).
        const s16 fileY = q.Vertices[k].coord[1];
        EXPECT_LE(frame[k].coord[1], fileY) << k;
        EXPECT_GE(frame[k].coord[1], fileY * 3 / 4) << k;
    }
}

// The diagnostic dump names the shadow's texture row and the pool holding
// its record. The dump switch is read once per process, so the drawing runs
// in a child started with the switch on.
TEST_F(BodyParts, ShadowDumpNamesTheRowAndItsPool) {
    ModelNode *shadow = findKind(&body, MODELNODE_OPCODE_SHADOW);
    const char *was = getenv("QV_DUMP_JARN");
    const std::string saved = was ? was : "";
    setenv("QV_DUMP_JARN", "1", 1);
    EXPECT_EXIT(
        {
            g_ShadowAlpha = 200;
            drawn(shadow, MODEL_RENDER_TRANSLUCENT);
            fflush(stderr);
            fflush(stdout);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "qv: shadowimg idx/w/h/fmt/depth/lvl 5.00 32.00 32.00 0.00 2.00 1.00\n"
        "qv: shadowpool num/global/model 5.00 0.00 1.00\n"
        "qv: shadowrec-model at ");
    if (was) {
        setenv("QV_DUMP_JARN", saved.c_str(), 1);
    } else {
        unsetenv("QV_DUMP_JARN");
    }
}
