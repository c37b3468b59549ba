// The translucency sorter against a recording device: triangles tagged by
// their z (which the sorter never reads) are recorded through the triangle
// stage and the order of the device's draws is read back.
#include "gfx/dl_fixture.h"

#include "tri_fake_device.h"
#include "game/model/image.h"
#include "gfx/gfx_tex.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

const uint32_t kXluModeL = 0x00100000u | 0x10u | 0x800u; // blend, compare, no update, translucent

// One step of a script: a triangle (three eye-space corners, drawn at depth
// mode zmode) or a group command.
struct Step {
    int tag;          // 0: a group command
    float v[3][3];    // x, y, w of each corner
    uint32_t zmode;   // 0x800 translucent, 0xC00 decal
    uint32_t group;   // the group command's mode
};

Step tri(int tag, float w, float x = 0.0f, float y = 0.0f, float half = 1.0f, uint32_t zmode = 0x800u) {
    return Step{tag, {{x - half, y - half, w}, {x + half, y - half, w}, {x, y + half, w}}, zmode, 0};
}
Step group(uint32_t mode) { return Step{0, {}, 0, mode}; }

class Sorter : public DlFixture {
  protected:
    void SetUp() override {
        DlFixture::SetUp();
        for (const char *v : kSwitches) unsetenv(v);
        dev.install();
        // The eye space is clip space: x and y pass through, w is the depth.
        const float p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
        memcpy(rsp.P_matrix, p, sizeof p);
        rsp_p_gen++;
        rsp.geometry_mode = G_ZBUFFER;
        rdp.combine_mode = 0xFFFFFFull << 32 | 0xFFFE793Cu; // colour and alpha = shade
        saveBatch = gfx_kvex_xlu_batch;
        saveVisits = gfx_kvex_xlu_visits_max;
        dxlu_closed = false;
    }
    void TearDown() override {
        for (const char *v : kSwitches) unsetenv(v);
        gfx_kvex_xlu_batch = saveBatch;
        gfx_kvex_xlu_visits_max = saveVisits;
        DlFixture::TearDown();
    }
    // Sets the environment, forgets the sorter's switches and opens it.
    void fresh(const std::vector<std::pair<const char *, const char *>> &env = {}) {
        for (const char *v : kSwitches) unsetenv(v);
        for (const auto &e : env) setenv(e.first, e.second, 1);
        gfx_dxlu_reset_for_test();
        dxlu_closed = false;
        dev.vertices.clear();
        dev.drawTris.clear();
        dev.calls.clear();
    }
    void submit(const Step &s, uint32_t extraModeL = 0) {
        if (s.tag == 0) {
            gfx_dxlu_group(s.group);
            return;
        }
        for (int k = 0; k < 3; k++)
            rsp.loaded_vertices[k] =
                LoadedVertex{s.v[k][0], s.v[k][1], (float)s.tag, s.v[k][2], 0, 0, {255, 255, 255, 128}, 0, 0};
        uint32_t oml = (kXluModeL & ~0xC00u) | s.zmode | extraModeL;
        if (oml != rdp.other_mode_l) {
            rdp.other_mode_l = oml;
            qv_state_serial++;
        }
        gfx_sp_tri1(0, 1, 2, false);
    }
    // Runs the script, draws, and gives the tags in draw order.
    std::vector<int> order(const std::vector<Step> &script) {
        for (const Step &s : script) submit(s);
        gfx_dxlu_draw();
        return drawn();
    }
    std::vector<int> drawn(void) const {
        std::vector<int> tags;
        for (size_t i = 0; i + 2 < dev.vertices.size(); i += 3) tags.push_back((int)dev.vertices[i][2]);
        return tags;
    }

    static constexpr const char *kSwitches[] = {"QV_NOXLUSORT",  "QV_XLU_NOPIN",   "QV_XLU_ROOMUNITS",
                                                "QV_XLU_ROOMMEAN", "QV_XLU_NOSCOPE", "QV_XLU_DEPTHKEY",
                                                "QV_XLU_NOPLANE", "QV_DXLU_GROUPLOG", "QV_DXLU_TRACE",
                                                "QV_TRACE_DL_FRAME"};
    TriFakeDevice dev;
    int saveBatch = 1, saveVisits = 8000;
};

TEST_F(Sorter, DrawsFarToNearAndKeepsEqualKeysInRecordingOrder) {
    struct Case {
        const char *what;
        std::vector<Step> script;
        std::vector<int> want;
    } cases[] = {
        {"far to near", {tri(1, 5), tri(2, 20), tri(3, 10)}, {2, 3, 1}},
        {"equal keys keep their order", {tri(1, 5), tri(2, 10), tri(3, 5), tri(4, 10)}, {2, 4, 1, 3}},
        // The same largest depth, but one corner farther off the axis.
        {"largest vertex distance first", {tri(1, 10, 0, 0, 1), tri(2, 10, 0, 0, 3)}, {2, 1}},
        {"one triangle", {tri(1, 7)}, {1}},
    };
    for (const Case &c : cases) {
        fresh();
        EXPECT_EQ(order(c.script), c.want) << c.what;
        EXPECT_TRUE(dxlu_closed) << c.what;
        EXPECT_EQ(dxlu_num_tris, 0u) << c.what;
    }
}

// The texture-number trace names a triangle by the pool record of its first
// texture, and QV_TRACE_DL_FRAME limits it to one frame as it does the
// trace of every triangle.
TEST_F(Sorter, TheTextureNumberTraceKeepsToTheTracedFrame) {
    alignas(8) static u8 poolMem[4096];
    const texpool savedPool = g_PortGlobalTexPool;
    texInitPool(&g_PortGlobalTexPool, poolMem, sizeof poolMem);
    g_PortGlobalTexPool.leftpos = poolMem + 64;
    g_PortGlobalTexPool.rightpos = (tex *)g_PortGlobalTexPool.end - 1;
    *g_PortGlobalTexPool.rightpos = tex{};
    g_PortGlobalTexPool.rightpos->texturenum = 5;
    g_PortGlobalTexPool.rightpos->data = poolMem + 8;
    TextureCacheKey key{};
    key.texture_addr = poolMem + 8;
    TextureCacheValue val{};
    val.key = &key;
    const uint32_t savedFrame = num_dls;
    num_dls = 40;
    struct Case {
        const char *frame; // QV_TRACE_DL_FRAME, null: unset
        bool traced;
    } cases[] = {{nullptr, true}, {"40", true}, {"41", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame ? c.frame : "unset");
        if (c.frame) fresh({{"QV_DXLU_TRACE", "5"}, {"QV_TRACE_DL_FRAME", c.frame}});
        else fresh({{"QV_DXLU_TRACE", "5"}});
        rendering_state.textures[0] = &val;
        const float v[12] = {-1, -1, 0, 5, 1, -1, 0, 5, 0, 1, 0, 5};
        memcpy(buf_vbo, v, sizeof v);
        buf_vbo_len = 12;
        DXluState st{};
        st.zmode = 0x800;
        st.tex_used[0] = true;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(gfx_dxlu_capture_state(&st, 0, 12));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("dxlutrace: cap tri=0 tex=5 ") != std::string::npos, c.traced) << err;
        rendering_state.textures[0] = nullptr;
        buf_vbo_len = 0;
        gfx_dxlu_reset_for_test();
    }
    unsetenv("QV_TRACE_DL_FRAME");
    num_dls = savedFrame;
    g_PortGlobalTexPool = savedPool;
}

TEST_F(Sorter, OnlyAnOpenSorterRecords) {
    struct Case {
        const char *what;
        const char *noSort; // QV_NOXLUSORT, null: unset
        bool reopen;        // the list sends G_XLU_DRAW_REOPEN first
        std::vector<int> want;
    } cases[] = {
        {"reopened", nullptr, true, {2, 1}},
        {"never reopened: submission order", nullptr, false, {1, 2}},
        {"QV_NOXLUSORT=0 is still off", "0", true, {1, 2}},
        {"QV_NOXLUSORT=1", "1", true, {1, 2}},
    };
    for (const Case &c : cases) {
        if (c.noSort) fresh({{"QV_NOXLUSORT", c.noSort}}); else fresh();
        gfx_dxlu_frame_reset(); // as at a frame start: empty and closed
        if (c.reopen) run({{0x46000000u, 0}});
        submit(tri(1, 5));
        submit(tri(2, 20));
        gfx_flush();
        gfx_dxlu_draw();
        EXPECT_EQ(drawn(), c.want) << c.what;
    }
    // G_XLU_DRAW_CLOSE draws what is pending and records nothing more.
    fresh();
    submit(tri(1, 5));
    submit(tri(2, 20));
    run({{0x47000000u, 0}});
    EXPECT_EQ(drawn(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(dxlu_closed);
    submit(tri(3, 30));
    EXPECT_EQ(dxlu_num_tris, 0u);
}

TEST_F(Sorter, PinsGroupsAndScopes) {
    const uint32_t dec = 0xC00u;
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> env;
        std::vector<Step> script;
        std::vector<int> want;
        uint32_t groups; // closed groups counted
    } cases[] = {
        {"a decal draws first", {}, {tri(1, 20), tri(2, 5, 0, 0, 1, dec), tri(3, 10)}, {2, 1, 3}, 0},
        {"without pinning a decal sorts by distance",
         {{"QV_XLU_NOPIN", "1"}},
         {tri(1, 20), tri(2, 5, 0, 0, 1, dec), tri(3, 10)},
         {1, 3, 2},
         0},
        {"mode 2 draws last and keeps its order",
         {},
         {group(2), tri(1, 30), tri(2, 40), group(0), tri(3, 5), tri(4, 10)},
         {4, 3, 1, 2},
         1},
        {"mode 4 draws first", {}, {tri(1, 30), group(4), tri(2, 5), tri(3, 2), group(0)}, {2, 3, 1}, 1},
        {"mode 4 is ignored without pinning",
         {{"QV_XLU_NOPIN", "1"}},
         {tri(1, 30), group(4), tri(2, 5), tri(3, 20), group(0)},
         {1, 3, 2},
         0},
        // A surface group sorts as one by the mean of its keys (20 + 4) / 2 = 12.
        {"a surface group sorts by its mean key",
         {},
         {tri(1, 15), group(1), tri(2, 20), tri(3, 4), group(0), tri(4, 10)},
         {1, 2, 3, 4},
         1},
        {"nested opens close once", {}, {group(1), group(2), tri(1, 5), group(0), tri(2, 50), group(0)}, {1, 2}, 1},
        {"an empty group counts none", {}, {group(1), group(0), tri(1, 5), tri(2, 9)}, {2, 1}, 0},
        {"a close with no group does nothing", {}, {group(0), tri(1, 5), tri(2, 9)}, {2, 1}, 0},
        {"mode 3 is ignored without room units", {}, {group(3), tri(1, 5), tri(2, 9), group(0)}, {2, 1}, 0},
        // A room group's key is its largest, and its own triangles sort far to near.
        {"a room group",
         {{"QV_XLU_ROOMUNITS", "1"}},
         {tri(1, 15), group(3), tri(2, 5), tri(3, 20), group(0)},
         {3, 2, 1},
         1},
        // A surface of no single plane and a unit of its scope: recording order.
        {"an authored pair draws in recording order",
         {},
         {group(5), group(1), tri(1, 20), tri(2, 4), group(0), tri(3, 30), group(6)},
         {1, 2, 3},
         1},
        {"no authored pairs with QV_XLU_NOSCOPE",
         {{"QV_XLU_NOSCOPE", "1"}},
         {group(5), group(1), tri(1, 20), tri(2, 4), group(0), tri(3, 30), group(6)},
         {3, 1, 2},
         1},
        {"no authored pairs outside a scope",
         {},
         {group(1), tri(1, 20), tri(2, 4), group(0), tri(3, 30)},
         {3, 1, 2},
         1},
    };
    for (const Case &c : cases) {
        fresh(c.env);
        for (const Step &s : c.script) submit(s);
        EXPECT_EQ(dxlu_group_count, c.groups) << c.what;
        gfx_dxlu_draw();
        EXPECT_EQ(drawn(), c.want) << c.what;
    }
}

// Triangles facing the eye: a wide near one whose far corners make its key
// the larger, and a small one behind it. The wide one lies in front of the
// small one's plane, so the small one must draw first.
TEST_F(Sorter, PlanePassMovesOnlyWhatMustDrawFirst) {
    const Step wideNear = Step{1, {{-8, -1, 8}, {8, -1, 8}, {0, 1, 8}}, 0x800u, 0};
    const Step smallBehind = tri(2, 10);
    const Step smallBehindApart = Step{2, {{-1, 2, 10}, {1, 2, 10}, {0, 4, 10}}, 0x800u, 0}; // boxes disjoint
    // Far off to the side, with a near corner: it visits both before moving nothing.
    const Step aside = Step{3, {{-1, 5, 11.5f}, {1, 5, 11.5f}, {0, 7, 6}}, 0x800u, 0};
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> env;
        int visitsMax;
        std::vector<Step> script;
        std::vector<int> want;
        uint32_t moves, cut;
    } cases[] = {
        {"moved ahead", {}, 8000, {wideNear, smallBehind}, {2, 1}, 1, 0},
        {"no plane pass", {{"QV_XLU_NOPLANE", "1"}}, 8000, {wideNear, smallBehind}, {1, 2}, 0, 0},
        {"never across disjoint boxes", {}, 8000, {wideNear, smallBehindApart}, {1, 2}, 0, 0},
        {"no budget", {}, 0, {aside, wideNear, smallBehind}, {3, 2, 1}, 1, 0},
        {"over the budget the pass stops", {}, 1, {aside, wideNear, smallBehind}, {3, 1, 2}, 0, 1},
        // The units between keep their order behind the one moved.
        {"the units between keep their order",
         {},
         8000,
         {wideNear, Step{4, {{3, 3, 9}, {5, 3, 9}, {4, 5, 9}}, 0x800u, 0}, smallBehind},
         {2, 1, 4},
         1,
         0},
    };
    for (const Case &c : cases) {
        fresh(c.env);
        gfx_kvex_xlu_visits_max = c.visitsMax;
        dxlu_stat_moves = dxlu_stat_cut = 0;
        EXPECT_EQ(order(c.script), c.want) << c.what;
        EXPECT_EQ(dxlu_stat_moves, c.moves) << c.what;
        EXPECT_EQ(dxlu_stat_cut, c.cut) << c.what;
    }
}

TEST_F(Sorter, ScreenBoxOfATriangleAtTheEyeCoversTheScreen) {
    struct Case {
        float w[3];
        bool whole;
    } cases[] = {{{2, 4, 8}, false}, {{2, 1e-6f, 8}, true}, {{0, 4, 8}, true}, {{2, 4, -1}, true}};
    for (const Case &c : cases) {
        fresh();
        Step s = tri(1, 1);
        for (int k = 0; k < 3; k++) s.v[k][2] = c.w[k];
        submit(s);
        ASSERT_EQ(dxlu_num_tris, 1u);
        const float *bb = dxlu_tris[0].bb;
        EXPECT_EQ(bb[0] == -1e30f && bb[1] == 1e30f && bb[2] == -1e30f && bb[3] == 1e30f, c.whole) << c.w[1];
    }
}

TEST_F(Sorter, BatchingJoinsRunsOfOneStateWhereNothingOverlaps) {
    // Alternating depth modes (the source of depth differs), far to near.
    const uint32_t prim = 0x4u;
    struct Case {
        const char *what;
        int batch;
        float spacing; // between the triangles' centres: 0 overlaps them all
        std::vector<int> want;
        size_t draws;
    } cases[] = {
        {"apart: joined", 1, 4.0f, {1, 3, 2, 4}, 2},
        {"overlapping: kept", 1, 0.0f, {1, 2, 3, 4}, 4},
        {"batching off: the sorted order", 0, 4.0f, {1, 2, 3, 4}, 4},
    };
    for (const Case &c : cases) {
        fresh();
        gfx_kvex_xlu_batch = c.batch;
        // Recorded state by state (a state is shared only with the one
        // recorded just before), drawn alternating.
        for (int i : {0, 2, 1, 3})
            submit(tri(i + 1, 40.0f - 10.0f * (float)i, c.spacing * (float)i * (40.0f - 10.0f * (float)i) / 10.0f),
                   i % 2 ? prim : 0);
        gfx_dxlu_draw();
        EXPECT_EQ(drawn(), c.want) << c.what;
        EXPECT_EQ(dev.drawTris.size(), c.draws) << c.what;
    }
}

TEST_F(Sorter, ReplaysEachStateAndLeavesTheDeviceStateKnown) {
    fresh();
    submit(tri(1, 20));
    submit(tri(2, 10), 0x4u);
    uint8_t depthAfter = rendering_state.depth_mode;
    // Other drawing changes the device state before the sorter draws.
    ShaderProgram other{};
    rendering_state.shader_program = &other;
    rendering_state.depth_mode = 0;
    rdp.viewport_or_scissor_changed = false;
    unsigned serial = qv_state_serial;
    dev.calls.clear();
    gfx_dxlu_draw();
    EXPECT_EQ(drawn(), (std::vector<int>{1, 2}));
    EXPECT_EQ(dev.count("load_shader"), 1u) << "one program for both";
    EXPECT_EQ(dev.count("set_depth_mode"), 2u);
    EXPECT_EQ(rendering_state.depth_mode, depthAfter);
    EXPECT_NE(rendering_state.shader_program, &other);
    EXPECT_TRUE(rdp.viewport_or_scissor_changed) << "the list's own viewport is sent again";
    EXPECT_GT(qv_state_serial, serial);
    // State calls come before the draw they belong to.
    std::vector<std::string> want = {"unload_shader", "load_shader", "set_depth_mode", "draw_triangles",
                                     "set_depth_mode", "draw_triangles"};
    std::vector<std::string> got;
    for (const std::string &s : dev.calls)
        if (s != "set_use_alpha" && s != "set_viewport" && s != "set_scissor") got.push_back(s);
    EXPECT_EQ(got, want);
}

TEST_F(Sorter, FullTablesLeaveTrianglesInTheBatch) {
    fresh();
    submit(tri(1, 5));
    dxlu_num_states = DXLU_MAX_STATES; // every state slot taken
    submit(tri(2, 9), 0x4u);
    EXPECT_EQ(dxlu_num_tris, 1u);
    EXPECT_EQ(buf_vbo_num_tris, 1u);
    // No room for its floats (the depth mode changes back, flushing the batch).
    dxlu_num_states = 1;
    dxlu_vbo_len = DXLU_VBO_FLOATS - 3;
    submit(tri(3, 9));
    EXPECT_EQ(dxlu_num_tris, 1u);
    EXPECT_EQ(buf_vbo_num_tris, 1u);
    EXPECT_EQ(buf_vbo[2], 3.0f) << "the third triangle is in the batch";
}

} // namespace
