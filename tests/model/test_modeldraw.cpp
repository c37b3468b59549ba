// The commands subdraw writes for display-list nodes by model type, prop
// type, z-buffer and pass, and the generated quad of a drop shadow.
#include <gtest/gtest.h>

#include "game/model/modeldraw.h"
#include "game/model/texdl.h"
#include "model/node_fixture.h"
#include "gfx/gfx_pc.h"

#include <string>
#include <vector>

namespace {

// Checks subdraw by the display-list commands it leaves in a buffer. Small node trees are built on
// the NodeTree fixture, the draw context is pointed at a local Gfx array, and after the call the
// commands between the array and the advanced ctx.gdl are compared as text with a hand-written
// stream. Where drawing generates vertices, a FrameVertices object collects them, and the tests
// read positions, texture coordinates or alpha from it. Matrices must be in place before drawing:
// some tests set render_pos by hand, others run instcalcmatrices first.
typedef std::vector<Gfx> Stream;

// Made-up addresses whose high digits tell them apart in a printed stream. The tests put no data
// behind them, so a draw path may copy them into commands but must not read through them.
const u32 kBase = 0x10BA5E00u, kPrimary = 0x10D10000u, kSecondary = 0x10D20000u, kVertices = 0x10E00000u;

Gfx S() { return {0xE7000000u, 0}; }
// C1 and C2 write the same two-bit cycle-type field starting at bit 20: 0 selects one cycle,
// 0x00100000 selects two. The table expects C1 for model type 1 and C2 for types 2 to 4.
Gfx C1() { return {0xBA001402u, 0}; }
Gfx C2() { return {0xBA001402u, 0x00100000u}; }
Gfx F(u32 x) { return {0xF8000000u, x}; }
Gfx E(u32 x) { return {0xFB000000u, x}; }
Gfx P(u32 x) { return {0xFA000000u, x}; }
Gfx M(u32 a, u32 b) { return {a, b}; }
// The first word names a field of 0x1D (29) bits starting at bit 3, so a render mode replaces
// everything above the low three bits of that mode word and leaves those three alone.
Gfx R(u32 x) { return {0xB900031Du, x}; }
// Segment-base writes carry the segment number times four in the middle of the first word: segment
// 4 gives 0x10 here, segment 5 gives 0x14 below, and the segment 3 write checked through buffer[0]
// has 0x0C.
Gfx SEG4(u32 a) { return {0xBC001006u, a}; }
Gfx SEG5() { return {0xBC001406u, kBase}; }
Gfx CALL(u32 dl) { return {0x06000000u, dl}; }
Gfx TEX() { return M(0xFC26A004u, 0x1F1093FFu); }

// Comparing text instead of raw structs makes a failed expectation print both streams one command
// per line, so the first differing command is easy to find. A line needs 18 characters plus the
// terminator, which fits the buffer.
std::string show(const Stream &s) {
    std::string out;
    char buf[32];
    for (const Gfx &g : s) {
        snprintf(buf, sizeof buf, "%08X %08X\n", g.w0, g.w1);
        out += buf;
    }
    return out;
}

// A header over one display-list node (kind 4) or collision list (kind 24).
struct ListTree : NodeTree {
    // The records are members because the nodes are given their addresses; they have to live as
    // long as the tree that is drawn.
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_DisplayListRecord dl = {};
    ModelRoData_DisplayList_CollisionRecord coll = {};
    Gfx buffer[64] = {};
    // Any kind other than MODELNODE_OPCODE_DL is set up as a collision list, so a new kind needs a
    // branch of its own. The model type goes into the record of the node, not into the context,
    // while prop type, colours and pass are left for the test to set on ctx.
    ListTree(int kind, s32 modelType) {
        ModelNode *root = add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        if (kind == MODELNODE_OPCODE_DL) {
            dl = {(Gfx *)kPrimary, (Gfx *)kSecondary, (void *)kBase, nullptr, 4, (s8)modelType, 0};
            add(kind, &dl, root);
        } else {
            coll.Primary = (Gfx *)kPrimary;
            coll.Secondary = (Gfx *)kSecondary;
            coll.Vertices = (Vertex *)kVertices;
            coll.ModelType = (s16)modelType;
            coll.BaseAddr = (void *)kBase;
            add(kind, &coll, root);
        }
        instance(1);
        model.render_pos = matrices;
        ctx.gdl = buffer;
    }
    // The streams as drawn without the part cache, whose marks a room cache
    // mode an earlier test left on would put before each part's call.
    Stream drawn() {
        // The mode is a global shared with other tests, so it is forced to 0 just for this draw
        // and put back before the stream is returned.
        const int cacheMode = g_PortRoomCacheMode;
        g_PortRoomCacheMode = 0;
        subdraw(&ctx, &model);
        g_PortRoomCacheMode = cacheMode;
        // subdraw advances ctx.gdl, which makes it the end of the stream. An empty result
        // therefore means that only the segment 3 command was written. gdl is not rewound, so a
        // second call on the same tree would return both draws.
        return Stream(buffer + 1, ctx.gdl); // after segment 3
    }
};

} // namespace

TEST(ModelDraw, DisplayListStreamsByTypeAndPass) {
    // The four bytes of env differ so that the expected streams show where each one goes: prop 9
    // puts 0x11 in the environment colour and 0x22 in the primitive colour, prop 7 replaces the
    // last byte with FF, and prop 5 keeps just that byte, giving FFFFFF44. envOpaque and
    // envNoFirst hold the first-byte values 255 and 0, which take separate paths for props 5 and
    // 9.
    const u32 env = 0x11223344u, fog = 0x55667788u, envOpaque = 0xFF0000AAu, envNoFirst = 0x00223344u;
    // The flags are bits and can be combined. Type 3 draws both its lists in the opaque pass and
    // nothing in the translucent one; type 4 draws its primary list in the first and its secondary
    // in the second. With both bits set, type 4 repeats the whole setup before the secondary list.
    const u32 opaque = MODEL_RENDER_OPAQUE, xlu = MODEL_RENDER_TRANSLUCENT;
    struct Case {
        const char *name;
        int kind;
        s32 modelType, propType;
        u32 envw;
        // Changes only the depth bits of the render mode. For type 1, 0x00552078 becomes
        // 0x00552048 without z, losing 0x30, depth compare and depth update. For prop 4, type 3's
        // secondary mode 0xC41049D8 has the compare bit but not the update bit, so that list is
        // tested against depth without writing it.
        bool z;
        // A cull value of 0 adds no command, 1 clears both cull bits (0x3000), 2 sets 0x1000 and 3
        // sets 0x2000; the command follows segment 5. A value of 1 in unk18 suppresses the node's
        // whole stream, segment 5 included.
        u32 flags, cull, unk18;
        Stream expect;
    } cases[] = {
        {"type 1", 4, 1, 0, env, true, opaque, 0, 0,
         {SEG5(), S(), C1(), R(0x00552078u), M(0xFC121824u, 0xFF33FFFFu), CALL(kPrimary)}},
        {"type 1, no z", 4, 1, 0, env, false, opaque, 0, 0,
         {SEG5(), S(), C1(), R(0x00552048u), M(0xFC121824u, 0xFF33FFFFu), CALL(kPrimary)}},
        {"type 2, culling back faces", 4, 2, 0, env, true, opaque, 3, 0,
         {SEG5(), {0xB7000000u, 0x2000}, S(), C2(), R(0x0C192078u), TEX(), CALL(kPrimary)}},
        {"type 2, culling off", 4, 2, 0, env, false, opaque, 1, 0,
         {SEG5(), {0xB6000000u, 0x3000}, S(), C2(), R(0x0C192048u), TEX(), CALL(kPrimary)}},
        {"type 3, prop 4", 4, 3, 4, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(env), TEX(), R(0xC4112078u), CALL(kPrimary), R(0xC41049D8u), CALL(kSecondary)}},
        {"type 3, prop 5", 4, 3, 5, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0xFFFFFF44u), M(0xFC26EA04u, 0x1F10CFFFu), R(0xC41049D8u), CALL(kPrimary),
          M(0xFC269A04u, 0x1F10FFFFu), CALL(kSecondary)}},
        {"type 3, prop 5, first byte 255", 4, 3, 5, envOpaque, false, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), TEX(), R(0xC41041C8u), CALL(kPrimary), TEX(), CALL(kSecondary)}},
        {"type 3, prop 7", 4, 3, 7, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0x112233FFu), M(0xFC159804u, 0x5FFEDBF8u), R(0xC4112078u), CALL(kPrimary),
          R(0xC41049D8u), CALL(kSecondary)}},
        {"type 3, prop 8", 4, 3, 8, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(env), M(0xFC159A04u, 0x5FFEFFF8u), R(0xC41049D8u), CALL(kPrimary),
          CALL(kSecondary)}},
        {"type 3, prop 9", 4, 3, 9, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0x11), M(0xFC26E804u, 0x1FFCFBF8u), R(0xC4113078u), CALL(kPrimary), P(0x22),
          M(0xFC26C204u, 0x1FCCDFF8u), R(0xC4113078u), CALL(kSecondary)}},
        {"type 3, prop 9, first byte 0", 4, 3, 9, envNoFirst, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0xFFFFFFFFu), P(0x22), M(0xFC26A004u, 0x1F1093FBu), R(0xC4112078u),
          CALL(kPrimary), R(0xC41049D8u), CALL(kSecondary)}},
        {"type 3, other prop", 4, 3, 1, env, false, opaque, 0, 0,
         {SEG5(), S(), C2(), TEX(), R(0x0C192048u), CALL(kPrimary), R(0x0C1841C8u), CALL(kSecondary)}},
        {"type 3, translucent pass", 4, 3, 4, env, true, xlu, 0, 0, {}},
        {"type 4, prop 4, opaque", 4, 4, 4, env, true, opaque, 0, 0,
         {SEG5(), S(), C2(), F(env), TEX(), R(0xC4112078u), CALL(kPrimary)}},
        {"type 4, prop 4, translucent", 4, 4, 4, env, true, xlu, 0, 0,
         {SEG5(), S(), C2(), F(env), TEX(), R(0xC41049D8u), CALL(kSecondary)}},
        {"type 4, prop 5, translucent", 4, 4, 5, env, true, xlu, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0xFFFFFF44u), M(0xFC269A04u, 0x1F10FFFFu), R(0xC41049D8u), CALL(kSecondary)}},
        {"type 4, prop 7, opaque", 4, 4, 7, env, false, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0x112233FFu), M(0xFC159804u, 0x5FFEDBF8u), R(0xC4112048u), CALL(kPrimary)}},
        {"type 4, prop 8, translucent", 4, 4, 8, env, true, xlu, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(env), M(0xFC159A04u, 0x5FFEFFF8u), R(0xC41049D8u), CALL(kSecondary)}},
        {"type 4, prop 9, translucent", 4, 4, 9, env, true, xlu, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0x11), P(0x22), M(0xFC26C204u, 0x1FCCDFF8u), R(0xC4113078u),
          CALL(kSecondary)}},
        {"type 4, prop 9, first byte 0, opaque", 4, 4, 9, envNoFirst, false, opaque, 0, 0,
         {SEG5(), S(), C2(), F(fog), E(0xFFFFFFFFu), P(0x22), M(0xFC26A004u, 0x1F1093FBu), R(0xC4112048u),
          CALL(kPrimary)}},
        {"type 4, other prop, translucent", 4, 4, 2, env, false, xlu, 0, 0,
         {SEG5(), S(), C2(), F(0xFFFFFF00u), TEX(), R(0xC41041C8u), CALL(kSecondary)}},
        {"type 4, both passes", 4, 4, 4, env, true, opaque | xlu, 0, 0,
         {SEG5(), S(), C2(), F(env), TEX(), R(0xC4112078u), CALL(kPrimary), SEG5(), S(), C2(), F(env), TEX(),
          R(0xC41049D8u), CALL(kSecondary)}},
        {"type 1, translucent pass", 4, 1, 0, env, true, xlu, 0, 0, {}},
        {"other type: the list alone", 4, 0, 0, env, true, opaque, 0, 0, {SEG5(), CALL(kPrimary)}},
        {"lists skipped", 4, 1, 0, env, true, opaque, 0, 1, {}},
        {"collision list, type 1", 24, 1, 0, env, true, opaque, 2, 0,
         {SEG5(), {0xB7000000u, 0x1000}, S(), C1(), R(0x00552078u), M(0xFC121824u, 0xFF33FFFFu), SEG4(kVertices),
          CALL(kPrimary)}},
        {"collision list, type 4, translucent", 24, 4, 4, env, true, xlu, 0, 0,
         {SEG5(), SEG4(kVertices), S(), C2(), F(env), TEX(), R(0xC41049D8u), CALL(kSecondary)}},
        {"collision list skipped", 24, 1, 0, env, true, opaque, 0, 1, {}},
    };
    for (const Case &c : cases) {
        ListTree t(c.kind, c.modelType);
        t.ctx.PropType = c.propType;
        t.ctx.envcolour = c.envw;
        t.ctx.fogcolour = fog;
        t.ctx.zbufferenabled = c.z;
        t.ctx.flags = c.flags;
        t.ctx.cullmode = c.cull;
        t.ctx.unk18 = c.unk18;
        const Stream got = t.drawn();
        // Checked for the cases with an empty stream too: segment 3 must point at the matrices
        // even when the node itself draws nothing.
        EXPECT_EQ(t.buffer[0].w0, 0xBC000C06u) << c.name;
        EXPECT_EQ(t.buffer[0].w1, (u32)(uintptr_t)t.matrices) << c.name;
        EXPECT_EQ(show(got), show(c.expect)) << c.name;
    }
}

// Model type 0 adds no render state, which leaves just the addresses to compare. The node's first
// two read-write words take the place of the record's vertices and primary list, so kVertices and
// kPrimary must not appear.
TEST(ModelDraw, DeformedCollisionListDrawsItsOwnVertices) {
    ListTree t(MODELNODE_OPCODE_DLCOLLISION, 0);
    t.ctx.flags = MODEL_RENDER_OPAQUE;
    u32 *w = t.rw(&t.nodes[1]);
    w[0] = 0x10F00000u;
    w[1] = 0x10F10000u;
    EXPECT_EQ(show(t.drawn()), show({SEG5(), SEG4(0x10F00000u), CALL(0x10F10000u)}));
}

TEST(ModelDraw, UnloadedModelAndMissingListAreReported) {
    ListTree t(MODELNODE_OPCODE_DL, 1);
    t.header.isLoaded = 0;
    testing::internal::CaptureStdout();
    subdraw(&t.ctx, &t.model);
    // isLoaded is still 0 here, yet the expected output has a single line for this call, so the
    // missing list has to be noticed before the unloaded model. The calls go to subdraw directly
    // because drawn() would build a stream from the null pointer.
    t.ctx.gdl = nullptr;
    subdraw(&t.ctx, &t.model);
    char expect[96];
    snprintf(expect, sizeof expect, "subdraw: object not initialised! (0x%X)\nsubdraw: no gfxlist!\n",
             (u32)(uintptr_t)&t.header);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expect);
    // The buffer starts zeroed, so this also shows that not even the segment 3 command went out.
    EXPECT_EQ(t.buffer[0].w0, 0u); // nothing written
}

TEST(ModelDraw, ShadowShrinksWithHeightAndFadesWithTheProp) {
    struct Case {
        f32 height;
        bool z;
        s32 propType;
        u32 env;
        // Expected half extents of the quad and its height relative to the root. For a size of 40
        // by 80, height 100 gives exactly 40 and 80, height 40 gives 50 and 100, and at 301 the
        // quad collapses to a point but still uses four vertices. The fourth row, with z on and
        // prop type 3, lies 2 units higher and has half the alpha.
        s16 halfX, halfZ, y;
        u8 alpha;
    } cases[] = {
        {40.0f, false, 0, 0, 50, 100, -40, 200},  {100.0f, false, 0, 0, 40, 80, -100, 200},
        {301.0f, false, 0, 0, 0, 0, -301, 200},   {100.0f, true, 3, 0x80000000u, 40, 80, -98, 100},
        {100.0f, false, 8, 0xFF000000u, 40, 80, -100, 200},
    };
    FrameVertices frame;
    const s32 savedAlpha = g_ShadowAlpha;
    for (const Case &c : cases) {
        NodeTree t;
        ModelRoData_HeaderRecord hdr = headerRecord(0);
        ModelRoData_ShadowRecord shadow = {};
        shadow.size = {40.0f, 80.0f};
        shadow.BaseAddr = (void *)kBase;
        ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        shadow.Header = root;
        t.add(MODELNODE_OPCODE_SHADOW, &shadow, root);
        t.instance(1);
        t.model.render_pos = t.matrices;
        // Both values are offset by 7 so that the distance to the ground is c.height while pos.y
        // is not: in the first row pos.y is 47 and the quad must still lie at -40.
        t.root()->pos.y = c.height + 7.0f;
        t.root()->ground = 7.0f;
        Gfx buffer[48] = {};
        t.ctx.gdl = buffer;
        t.ctx.flags = MODEL_RENDER_TRANSLUCENT;
        t.ctx.zbufferenabled = c.z;
        t.ctx.PropType = c.propType;
        t.ctx.envcolour = c.env;
        g_ShadowAlpha = 200;
        // The vertex store is shared by the cases, and the count of 4 and the indices below assume
        // that it starts empty.
        frame.clear();
        subdraw(&t.ctx, &t.model);
        ASSERT_EQ(frame.used(), 4);
        const s16 corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(frame[k].coord[0], corners[k][0] * c.halfX) << c.height << " vertex " << k;
            EXPECT_EQ(frame[k].coord[1], c.y) << c.height;
            EXPECT_EQ(frame[k].coord[2], corners[k][1] * c.halfZ) << c.height;
            EXPECT_EQ(frame[k].rgba[3], c.alpha) << c.height;
        }
        const Stream tail(t.ctx.gdl - 4, t.ctx.gdl);
        // The vertex load packs the count minus one from bit 20, the first slot from bit 16 and
        // the byte size in the low half: four 16-byte vertices into slot 0 give 0x04300040.
        EXPECT_EQ(show(tail), show({{0xB7000000u, 0x2000}, {0x01020040u, (u32)(uintptr_t)&t.matrices[0]},
                                    {0x04300040u, (u32)(uintptr_t)frame.data()}, {0xB1000002u, 0x3210}}));
    }
    g_ShadowAlpha = savedAlpha;
}

TEST(ModelDraw, TubeItemsJoinTheTwoJoints) {
    NodeTree t;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_GroupRecord joint = groupRecord({{0.0f, 10.0f, 0.0f}}, 1, 1, -1, 2);
    static ModelRoData_Op07Record tube;
    memset(&tube, 0, sizeof tube);
    static Vertex vertices[4];
    // Distinct x values from 100 to 103 let the checks at the end tell which source vertex was
    // copied.
    for (int i = 0; i < 4; i++) vertices[i].coord[0] = (s16)(100 + i);
    // Entry 0: no image, four vertices from 0, one triangle.
    static u8 items[] = {2, 255, 1, 4, 0, 0, 3, 0, 1, 2};
    static ModelRoData_Child children[16];
    // All 16 children share one item list, so the expected stream is the same whichever child
    // subdraw picks.
    for (ModelRoData_Child &c : children) c = {3, 0, 0, items};
    tube.NumChildren = 16;
    tube.Children = children;
    tube.Vertices = vertices;
    tube.BaseAddr = (void *)kBase;
    ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    ModelNode *g = t.add(MODELNODE_OPCODE_GROUP | MODELGROUP_MTX_HAS_MATRIX2, &joint, root);
    tube.unk04 = g;
    t.add(MODELNODE_OPCODE_OP07, &tube, g);
    t.instance(3);
    instcalcmatrices(&t.ctx, &t.model);
    Gfx buffer[64] = {};
    t.ctx.gdl = buffer;
    t.ctx.flags = MODEL_RENDER_OPAQUE;
    FrameVertices frame;
    subdraw(&t.ctx, &t.model);

    Gfx plain[16] = {}, *end = plain;
    // The texture setup is produced by calling texSelect itself, so the test pins where those
    // commands stand in the stream and not what they contain.
    texSelect(&end, nullptr, 1, 0, 2);
    Stream expect = {SEG5()};
    expect.insert(expect.end(), plain, end);
    // The triangle spans two matrices. Slots 0 and 1 come from the generated seam vertices under
    // matrix 2, then slots 2 and 3 from the tube's own array, starting at its third vertex, under
    // matrix 1. Triangle indices are stored times ten, so 0, 1, 2 become 0, 10, 20.
    const Stream rest = {{0x01020040u, (u32)(uintptr_t)&t.matrices[2]},
                         {0x04100020u, (u32)(uintptr_t)frame.data()},
                         {0x01020040u, (u32)(uintptr_t)&t.matrices[1]},
                         {0x04020000u | 1u << 20 | 2u * 16, (u32)(uintptr_t)&vertices[2]},
                         {0xBF000000u, 0 << 16 | 10 << 8 | 20}};
    expect.insert(expect.end(), rest.begin(), rest.end());
    EXPECT_EQ(show(Stream(buffer + 1, t.ctx.gdl)), show(expect));
    ASSERT_EQ(frame.used(), 2);
    EXPECT_EQ(frame[0].coord[0], 100); // the seam's edge from the tube's own first vertex item
    EXPECT_EQ(frame[1].coord[0], 101);

    // Without an allocator the tube says so.
    t.ctx.gdl = buffer;
    // Takes away the allocator that served the draw above; the tube needs one for its seam
    // vertices.
    set_vtxallocator(nullptr);
    testing::internal::CaptureStdout();
    subdraw(&t.ctx, &t.model);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dotube: no vtx allocator!\n");
}

TEST(ModelDraw, GunfireOnlyWhileVisibleAndQuadsFlickerAroundTheirCentre) {
    NodeTree t;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_GunfireRecord flash = {};
    flash.Size = {{20.0f, 20.0f, 20.0f}};
    flash.BaseAddr = (void *)kBase;
    static Vertex quad[4];
    const s16 corners[4][2] = {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}};
    for (int i = 0; i < 4; i++) {
        quad[i].coord[0] = corners[i][0];
        quad[i].coord[2] = corners[i][1];
    }
    static Gfx quadList[1] = {{0xB8000000u, 0}};
    ModelRoData_DisplayListPrimaryRecord rot = {1, quad, quadList, (void *)kBase};
    ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    ModelNode *gun = t.add(MODELNODE_OPCODE_GUNFIRE, &flash, root);
    t.add(MODELNODE_OPCODE_DLPRIMARY, &rot, root);
    t.instance(1);
    t.viewFrom(0.0f, 0.0f, 200.0f);
    instcalcmatrices(&t.ctx, &t.model);
    FrameVertices frame;
    for (s16 visible : {0, 1}) {
        Gfx buffer[64] = {};
        t.ctx.gdl = buffer;
        t.ctx.flags = MODEL_RENDER_TRANSLUCENT;
        // Visibility is the first 16-bit value of the gunfire node's read-write data, so only two
        // bytes are written.
        memcpy(t.rw(gun), &visible, 2);
        frame.clear();
        subdraw(&t.ctx, &t.model);
        // The quads come after the flash: four vertices more.
        ASSERT_EQ(frame.used(), visible ? 8 : 4) << visible;
        // The gun was added before the quad node and is drawn first, so a visible flash occupies
        // vertices 0 to 3 and moves the quad to 4.
        const Vertex *q = &frame[visible ? 4 : 0];
        // The flicker varies from draw to draw, so the test uses what stays fixed: opposite
        // corners are mirrored about the texture centre at 512, and their coordinates add up to
        // 1024.
        EXPECT_EQ(q[0].s + q[2].s, 1024);
        EXPECT_EQ(q[1].t + q[3].t, 1024);
        for (int i = 0; i < 4; i++) {
            EXPECT_LE(abs(q[i].coord[0]), 100);
            // A quarter off 100 is 75; the bound is one lower to leave room for conversion to
            // whole units.
            EXPECT_GE(abs(q[i].coord[0]), 74); // shrunk by at most a quarter
        }
        if (visible) {
            const Stream tail(t.ctx.gdl - 8, t.ctx.gdl - 4); // before the quads' four commands
            EXPECT_EQ(show(tail), show({{0xB7000000u, 0x2000}, {0x01020040u, (u32)(uintptr_t)&t.matrices[0]},
                                        {0x04300040u, (u32)(uintptr_t)frame.data()}, {0xB1000002u, 0x3210}}));
        }
        const Stream quads(t.ctx.gdl - 4, t.ctx.gdl);
        // Segment 4 must point at the generated vertices, not at the static quad array, so that
        // the record's own list draws the flickering copy.
        EXPECT_EQ(show(quads), show({SEG4((u32)(uintptr_t)q), SEG5(), F(0), CALL((u32)(uintptr_t)quadList)}));
    }
}
