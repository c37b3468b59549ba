// Monitor screens: the command interpreter across frames (pauses, timed
// changes, list changes, random choices, turns, and the lists that never
// stop), the built-in list selection, and one screen's display-list words.
#include <gtest/gtest.h>

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/prop/monitor.h"
#include "model/node_fixture.h"
#include "random.h"

#include <math.h>
#include <string.h>

#include <functional>
#include <vector>

namespace {

// Feeds short word lists to the monitor interpreter and checks the record they leave, then draws a
// screen node and checks the words written. running() registers a list and points a new record at
// its start; after that one monitorRunCommands call, or one draw of a screen node, stands for one
// frame. The length of that frame comes from two globals set by tick(), so it has to be called
// before a frame whose length differs. The lists, the clock and the random seed are global too,
// which is why the fixture resets or restores them around each test.
class Monitor : public ::testing::Test {
  protected:
    // The generator's state is shared by the whole process, so it is put back afterwards and the
    // seeds used here do not leak into other tests.
    u64 savedSeed = 0;
    void SetUp() override {
        savedSeed = g_randomSeed;
        monitorResetForTest();
        // Tests that set no frame length of their own run at one tick a frame.
        tick(1);
    }
    void TearDown() override {
        monitorResetForTest();
        g_randomSeed = savedSeed;
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
    }
    // The integer count and its float twin have to agree, or pauses and timed changes could run at
    // different speeds. 0 stands for a paused frame.
    static void tick(s32 ticks) {
        g_ClockTimer = ticks;
        g_GlobalTimerDelta = (f32)ticks;
    }
    // A record running the words from their start.
    static MonitorRecord running(const std::vector<u32> &words) {
        // The words are kept for the life of the process because the record goes on pointing at a
        // list after this call. When the outer vector grows it moves the inner ones, so their word
        // addresses stay the same.
        static std::vector<std::vector<u32>> kept;
        kept.push_back(words);
        MonitorRecord r;
        monitorRecordInit(&r);
        const s32 id = monitorListAdd(kept.back().data(), (s32)kept.back().size());
        EXPECT_GE(id, 0);
        r.cmdlist = monitorListWords(id, nullptr);
        return r;
    }
};

TEST_F(Monitor, InitialRecordAndListSelection) {
    MonitorRecord r;
    monitorRecordInit(&r);
    EXPECT_EQ(monitorListIdOf(r.cmdlist), MONITOR_LIST_DEFAULT);
    // A negative count means that no pause is running; 0 would still be the last tick of one.
    EXPECT_EQ(r.pause60, -1);
    EXPECT_EQ(r.xscale, 1.0f);
    EXPECT_EQ(r.ymid, 0.5f);
    EXPECT_EQ(r.alpha, 255);
    EXPECT_EQ(r.colfrac, 1.0f);
    // Numbers 1 to 51 are the valid range, with both ends tried. 0, 52 and -3 lie outside it and
    // fall back to the default list.
    const struct {
        s32 num, list;
    } cases[] = {{0, MONITOR_LIST_DEFAULT}, {52, MONITOR_LIST_DEFAULT}, {-3, MONITOR_LIST_DEFAULT},
                 {1, 1},                    {33, MONITOR_LIST_BLACK_SOLID}, {51, 51}};
    for (const auto &c : cases) {
        // A non-zero start makes it visible that choosing an image also rewinds the list.
        r.offset = 7;
        monitorSetImageByNum(&r, c.num);
        EXPECT_EQ(monitorListIdOf(r.cmdlist), c.list) << c.num;
        EXPECT_EQ(r.offset, 0) << c.num;
    }
    // Every built-in list holds only known opcodes, whole commands and list
    // ids that exist.
    for (s32 id = 0; id < MONITOR_LIST_COUNT; id++) {
        s32 n = 0;
        const u32 *w = monitorListWords(id, &n);
        for (s32 at = 0; at < n;) {
            // The opcode is checked before it indexes the length table, and with ASSERT, since an
            // unknown one would give no length to step by.
            ASSERT_LT(w[at], (u32)TVCMD_COUNT) << "list " << id << " word " << at;
            if (w[at] == TVCMD_SETCMDLIST || w[at] == TVCMD_RANDSETCMDLIST) {
                EXPECT_LT(w[at + 1], (u32)MONITOR_LIST_COUNT) << "list " << id;
            }
            at += kTvcmdWords[w[at]];
            // Landing beyond n means that the last command lacks some of its operands.
            ASSERT_LE(at, n) << "list " << id;
        }
    }
}

// Frames of the interpreter: the Part's cases and the lists that must stop.
TEST_F(Monitor, InterpreterCases) {
    struct Case {
        const char *what;
        std::vector<u32> words;
        std::vector<s32> frames; // ticks of each frame
        // Called once, after the last of the frames.
        std::function<void(const MonitorRecord &)> check;
    };
    const std::vector<Case> cases = {
        {"a pause restarts and waits again with no frame between",
         {TVCMD_PAUSE, 20, TVCMD_RESTART},
         std::vector<s32>(22, 1),
         [](const MonitorRecord &r) {
             // Frame 1 sets the count to 20, frames 2 to 21 bring it down to 0, and frame 22 takes
             // it below 0. The restart and the new pause then run in that same frame, so the count
             // reads 20 again.
             EXPECT_EQ(r.pause60, 20);
             EXPECT_EQ(r.offset, 0);
         }},
        {"the pause's last tick",
         {TVCMD_PAUSE, 20, TVCMD_RESTART},
         std::vector<s32>(21, 1),
         [](const MonitorRecord &r) { EXPECT_EQ(r.pause60, 0); }},
        {"a long frame ends a pause and goes on in the same run",
         {TVCMD_PAUSE, 5, TVCMD_SETTEXTURE, 9, TVCMD_YIELD},
         {1, 8},
         [](const MonitorRecord &r) {
             // Frame 1 sets 5 and frame 2 takes off 8, which leaves -3: the pause is over and the
             // texture is set without waiting for another frame.
             EXPECT_EQ(r.tconfig, 9u);
             // The pause and the texture command take two words each, so 4 is the yield. A yield
             // does not step past itself.
             EXPECT_EQ(r.offset, 4);
             EXPECT_LT(r.pause60, 0);
         }},
        {"a colour change of 0 ticks is set at once",
         {TVCMD_SETCOLOUR, 0x11223344u, 0, TVCMD_YIELD},
         {1},
         [](const MonitorRecord &r) {
             // The colour word holds red in its top byte, then green, blue and alpha.
             EXPECT_EQ(r.red, 0x11);
             EXPECT_EQ(r.green, 0x22);
             EXPECT_EQ(r.blue, 0x33);
             EXPECT_EQ(r.alpha, 0x44);
             EXPECT_EQ(r.colinc, 0.0f);
         }},
        {"a zero-tick change completes in a paused frame without NaN",
         {TVCMD_SCALEABSX, 2048, 0, TVCMD_SETCOLOUR, 0x00000000u, 0, TVCMD_YIELD},
         {0},
         [](const MonitorRecord &r) {
             // Scales are in 1/1024, so 2048 is 2.0.
             EXPECT_EQ(r.xscale, 2.0f);
             EXPECT_EQ(r.xscalefrac, 1.0f);
             EXPECT_EQ(r.alpha, 0);
             // With 0 ticks gone out of a length of 0, a plain division would be 0/0.
             EXPECT_FALSE(isnan(r.colfrac));
         }},
        {"a scroll moves by its share of the ticks",
         {TVCMD_SCROLLRELX, 512, 4, TVCMD_YIELD},
         {1},
         [](const MonitorRecord &r) { EXPECT_FLOAT_EQ(r.xmid, 0.5f + 0.5f * 0.25f); }},
        {"a colour fade truncates the channels",
         {TVCMD_SETCOLOUR, 0x000000FFu, 4, TVCMD_YIELD},
         {1},
         [](const MonitorRecord &r) { EXPECT_EQ(r.red, 191); }},
        {"an opcode above 15 stops the list on it",
         {TVCMD_SETTEXTURE, 5, 16, TVCMD_SETTEXTURE, 6},
         {1, 1, 1},
         [](const MonitorRecord &r) {
             EXPECT_EQ(r.tconfig, 5u);
             // The offset stays on the bad opcode through all three frames, so the texture command
             // behind it is never reached.
             EXPECT_EQ(r.offset, 2);
         }},
        {"a list that runs off its end stops",
         {TVCMD_SETTEXTURE, 4, TVCMD_PAUSE},
         {1, 1},
         [](const MonitorRecord &r) {
             EXPECT_EQ(r.tconfig, 4u);
             // The pause at word 2 has no operand word left in the list, so it is not carried out
             // and the offset stays on it.
             EXPECT_EQ(r.offset, 2);
         }},
        {"a cycle without a pause stops for good after 256 commands",
         {TVCMD_SETTEXTURE, 3, TVCMD_RESTART},
         {1, 1},
         [](const MonitorRecord &r) {
             EXPECT_EQ(r.tconfig, 3u);
             // The record has been moved off its own list onto words that belong to no registered
             // list, so the next frame does not start the cycle again.
             EXPECT_EQ(monitorListIdOf(r.cmdlist), -1);
             EXPECT_EQ(r.cmdlist[r.offset], (u32)TVCMD_YIELD);
         }},
        {"a list id that does not exist stops the list",
         {TVCMD_SETCMDLIST, 999},
         {1},
         [](const MonitorRecord &r) { EXPECT_EQ(r.cmdlist[r.offset], (u32)TVCMD_YIELD); }},
        {"a list change starts the other list in the same run",
         {TVCMD_SETCMDLIST, MONITOR_LIST_RED_SOLID},
         {1},
         [](const MonitorRecord &r) {
             EXPECT_EQ(monitorListIdOf(r.cmdlist), MONITOR_LIST_RED_SOLID);
             // The red fill's own colour command has already run, which shows that the change did
             // not wait for the next frame.
             EXPECT_EQ(r.red, 255);
             EXPECT_EQ(r.green, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh set of lists, whatever the case before it registered.
        monitorResetForTest();
        MonitorRecord r = running(c.words);
        for (s32 t : c.frames) {
            tick(t);
            monitorRunCommands(&r);
        }
        c.check(r);
    }
}

// Chance 0xFFFF switches unless the draw's top half is 0xFFFF; each
// execution draws one value.
TEST_F(Monitor, RandomListChoiceFollowsTheGenerator) {
    for (u32 seed = 1; seed <= 40; seed++) {
        for (u32 chance : {0x0u, 0x1999u, 0x8000u, 0xFFFFu}) {
            randomSetSeed(seed);
            const u64 before = g_randomSeed;
            const u32 r = randomGetNext();
            // The draw is only a peek: with the state put back, the interpreter draws this same
            // value and the outcome can be predicted.
            g_randomSeed = before;
            MonitorRecord rec = running({TVCMD_RANDSETCMDLIST, MONITOR_LIST_GREY_SOLID, chance, TVCMD_YIELD});
            monitorRunCommands(&rec);
            const bool switched = monitorListIdOf(rec.cmdlist) == MONITOR_LIST_GREY_SOLID;
            // Chance 0 can never switch, as no value is below 0. 0x8000 switches on the lower half
            // of the draws.
            EXPECT_EQ(switched, (r >> 16) < chance) << "seed " << seed << " chance " << chance;
            monitorResetForTest();
        }
    }
}

TEST_F(Monitor, RelativeTurnStaysWithinOneTurnBothWays) {
    // A full turn is 65536, so 65535 is just short of one turn forwards and -65536 exactly one
    // turn back in a single step.
    for (s32 speed : {3000, -3000, 65535, -65536}) {
        // Negative speeds travel as two's complement in an unsigned word. The pause of 0 ends each
        // run but is over by the next, so every call makes one turn step.
        MonitorRecord r = running({TVCMD_ROTATEREL, (u32)speed, TVCMD_PAUSE, 0, TVCMD_RESTART});
        // At 3000 a step, 200 steps come to about nine turns, so the angle has to wrap several
        // times.
        for (s32 i = 0; i < 200; i++) {
            monitorRunCommands(&r);
            ASSERT_GE(r.rot, 0.0f) << speed;
            ASSERT_LT(r.rot, 6.2831855f) << speed;
        }
        monitorResetForTest();
    }
    MonitorRecord r = running({TVCMD_ROTATEABS, 16384, TVCMD_YIELD});
    monitorRunCommands(&r);
    // 16384 is a quarter of 65536.
    EXPECT_FLOAT_EQ(r.rot, 6.2831855f / 4.0f);
}

// One screen: a collision node of four vertices under a header.
struct Screen {
    // The tree and the collision record hold pointers to members of this struct, so a Screen must
    // stay where it was built and not be copied.
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_DisplayList_CollisionRecord coll = {};
    Vertex quad[4] = {};
    ModelNode *node;
    FrameVertices frame;
    sImageTableEntry picture = {};
    static inline u8 texels[8 + 32 * 16] = {};
    Screen() {
        // Different x values let the test tell which source vertex each drawn one came from.
        for (s32 i = 0; i < 4; i++) quad[i].coord[0] = (s16)(i * 10);
        coll.Vertices = quad;
        coll.numVertices = 4;
        ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        node = tree.add(MODELNODE_OPCODE_DLCOLLISION, &coll, root);
        tree.instance(1);
        // The matrix load in the finished list names this address, which is what the word test
        // compares with.
        tree.model.render_pos = tree.matrices;
        // A loaded 32 x 16 picture: its word is the address of its texels,
        // after the loader's eight-byte record head.
        picture.texturenum = (u32)(uintptr_t)(texels + 8);
        picture.width = 32;
        picture.height = 16;
    }
    std::vector<Gfx> draw(MonitorRecord *r, s32 mode, Gfx *list) {
        // The commands are written to the caller's buffer, which must be large enough, and the
        // result is a copy. Addresses inside the commands refer to the buffer, not to the copy.
        Gfx *end = process_monitor_animation_microcode(&tree.model, node, r, list, mode, 0);
        return std::vector<Gfx>(list, end);
    }
};

TEST_F(Monitor, ScreenWordStream) {
    Screen s;
    MonitorRecord r = running({TVCMD_SCALEABSX, 2048, 0, TVCMD_SETCOLOUR, 0x10203040u, 0, TVCMD_YIELD});
    r.tconfig = (u32)(uintptr_t)&s.picture;
    static Gfx list[64];
    const std::vector<Gfx> l = s.draw(&r, 1, list);
    // The checks below index from both ends, so a shorter list has to stop the test here.
    ASSERT_GE(l.size(), 8u);
    // The head branches over the screen's commands to the end of the list.
    EXPECT_EQ(l[0].w0, 0x06010000u);
    EXPECT_EQ(l[0].w1, (u32)(uintptr_t)(list + l.size()));
    EXPECT_EQ(l[1].w0, 0xB7000000u);
    EXPECT_EQ(l[1].w1, 0x00002000u);
    // The closing commands are counted from the end, so these checks do not depend on how many
    // commands the texture set-up takes.
    const size_t n = l.size();
    EXPECT_EQ(l[n - 5].w0, 0x01020040u);
    EXPECT_EQ(l[n - 5].w1, (u32)(uintptr_t)s.tree.matrices);
    EXPECT_EQ(l[n - 4].w0, 0xBC001006u);
    EXPECT_EQ(l[n - 4].w1, (u32)(uintptr_t)s.frame.data());
    EXPECT_EQ(l[n - 3].w0, 0x04300040u);
    EXPECT_EQ(l[n - 3].w1, 0x04000000u);
    EXPECT_EQ(l[n - 2].w0, 0xB1000032u);
    EXPECT_EQ(l[n - 2].w1, 0x00002010u);
    EXPECT_EQ(l[n - 1].w0, 0xB8000000u);
    // The node's words name the new vertices and the screen's commands.
    EXPECT_EQ(s.tree.rw(s.node)[0], (u32)(uintptr_t)s.frame.data());
    // The main list jumps over these commands, and this word is how the node finds them: they
    // begin right after the branch at list[0].
    EXPECT_EQ(s.tree.rw(s.node)[1], (u32)(uintptr_t)(list + 1));
    // Vertices: the node's positions, the texture window (zoom 2 about the
    // centre: s from -0.5 to 1.5 of 32 texels, t from 0 to 1 of 16, in
    // 1/32 texels) and the screen colour.
    const s16 ws[4] = {1536, -512, -512, 1536}, wt[4] = {512, 512, 0, 0};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(s.frame[i].coord[0], i * 10);
        EXPECT_EQ(s.frame[i].s, ws[i]) << i;
        EXPECT_EQ(s.frame[i].t, wt[i]) << i;
        EXPECT_EQ(s.frame[i].rgba[0], 0x10);
        EXPECT_EQ(s.frame[i].rgba[3], 0x40);
    }
    // A node that is not a screen draws nothing and runs nothing.
    ModelNode plain = {};
    plain.Opcode = MODELNODE_OPCODE_DL;
    MonitorRecord other = running({TVCMD_SETTEXTURE, 8, TVCMD_YIELD});
    EXPECT_EQ(process_monitor_animation_microcode(&s.tree.model, &plain, &other, list, 1, 0), list);
    EXPECT_NE(other.tconfig, 8u);
}

// The texture set-up is the translucent one only once the current alpha has
// left 255, not when a fade towards it has merely started.
TEST_F(Monitor, TranslucentFromTheFrameAlphaLeaves255) {
    Screen s;
    static Gfx a[64], b[64];
    MonitorRecord opaque = running({TVCMD_YIELD});
    opaque.tconfig = (u32)(uintptr_t)&s.picture;
    auto textureWords = [&](MonitorRecord *r, s32 mode, Gfx *list) {
        std::vector<Gfx> l = s.draw(r, mode, list);
        // Each draw adds its vertices to the frame, so they are dropped before the next one.
        s.frame.clear();
        // Between the geometry command and the matrix load.
        std::vector<u64> w;
        // The words left out hold addresses of the list and the vertices, which differ between
        // draws; what remains can be compared. Writing i + 5 avoids an unsigned underflow on a
        // short list.
        for (size_t i = 2; i + 5 < l.size(); i++) w.push_back((u64)l[i].w0 << 32 | l[i].w1);
        return w;
    };
    const std::vector<u64> plain = textureWords(&opaque, 1, a);
    const std::vector<u64> translucent = textureWords(&opaque, 2, b);
    // If the two set-ups were equal, the comparisons below would prove nothing.
    ASSERT_NE(plain, translucent);
    // White stays white and only alpha falls, from 255 to 0 over 100 ticks.
    MonitorRecord fading = running({TVCMD_SETCOLOUR, 0xFFFFFF00u, 100, TVCMD_YIELD});
    fading.tconfig = opaque.tconfig;
    tick(0); // a paused frame: the fade has started but alpha is still 255
    EXPECT_EQ(textureWords(&fading, 1, a), plain);
    EXPECT_EQ(fading.alpha, 255);
    tick(1);
    // One tick takes alpha to about 252, and the set-up turns translucent although the mode passed
    // is still 1.
    EXPECT_EQ(textureWords(&fading, 1, a), translucent);
    EXPECT_LT(fading.alpha, 255);
}

TEST_F(Monitor, ScreenNodesOfTheConsoleSkeletons) {
    ModelNode nodes[5] = {};
    ModelNode *switches[5] = {&nodes[0], &nodes[1], &nodes[2], &nodes[3], &nodes[4]};
    ModelFileHeader file = {};
    file.Switches = switches;
    file.numSwitches = 5;
    const struct {
        ModelSkeleton *skeleton;
        s32 screens;
    } cases[] = {{&skeleton_console_one_screen, 1}, {&skeleton_console_four_screen, 4}, {nullptr, 0}};
    // The screens are the first switch nodes: node 0 for the single console, nodes 0 to 3 for the
    // four-screen one, none without a skeleton. The function answers 1 for a node that is not a
    // screen.
    for (const auto &c : cases) {
        file.Skeleton = c.skeleton;
        for (s32 i = 0; i < 5; i++) EXPECT_EQ(modelNodeIsNotScreen(&file, &nodes[i]), i >= c.screens ? 1 : 0) << i;
    }
}

} // namespace
