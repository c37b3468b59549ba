// The test cartridge's consoles: their switch words name their screens,
// which the monitor code recognises and draws its pictures on.
#include <gtest/gtest.h>

#include "level/level_fixture.h"
#include "model/node_fixture.h"

#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/prop/monitor.h"
#include "game/prop/propmodels.h"

#include <vector>

namespace {

// Loads the test cartridge's one-screen and four-screen consoles and checks that their switches
// are four-vertex collision lists accepted as screens, while the root node is refused. Each
// console then gets a model instance, and a monitor record set to solid red is drawn on each
// screen in turn. Every call has to lengthen the display list, and the frame must end up with four
// vertices per screen.
class MonitorModels : public LevelTest {};

TEST_F(MonitorModels, ConsolesCarryTheirScreensOnTheirFirstSwitches) {
    LEVEL_NEEDS_TEST_CART();
    load(57, 1);
    const struct {
        s32 model, screens;
        ModelSkeleton *skeleton;
    } cases[] = {{PROP_MODEL_CONSOLE_ONE, 1, &skeleton_console_one_screen},
                 {PROP_MODEL_CONSOLE_FOUR, 4, &skeleton_console_four_screen}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        modelLoad(c.model);
        ModelFileHeader *h = propModelHeader(c.model);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->Skeleton, c.skeleton);
        ASSERT_EQ(h->numSwitches, c.screens);
        for (s32 i = 0; i < c.screens; i++) {
            ModelNode *n = h->Switches[i];
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(MODELNODE_KIND(n), MODELNODE_OPCODE_DLCOLLISION) << i;
            EXPECT_EQ(n->Data->DisplayListCollision.numVertices, 4) << i;
            // The answer is inverted: 0 means the node is a screen, 1 that it is not, as for the
            // root below.
            EXPECT_EQ(modelNodeIsNotScreen(h, n), 0) << i;
        }
        EXPECT_EQ(modelNodeIsNotScreen(h, h->RootNode), 1);

        // Each screen draws a quad of its own.
        FrameVertices frame;
        std::vector<u32> words(64);
        Model inst = {};
        Mtxf mtx;
        animInit(&inst, h, words.data());
        inst.render_pos = &mtx;
        static Gfx list[256];
        Gfx *gdl = list;
        for (s32 i = 0; i < c.screens; i++) {
            MonitorRecord rec;
            monitorRecordInit(&rec);
            monitorSetImageByNum(&rec, MONITOR_LIST_RED_SOLID);
            Gfx *before = gdl;
            // The returned pointer is the next free command, so passing it on keeps one screen
            // from overwriting another's commands.
            gdl = process_monitor_animation_microcode(&inst, h->Switches[i], &rec, gdl, 1, 0);
            EXPECT_GT(gdl, before) << i;
            EXPECT_EQ(rec.red, 255);
            EXPECT_EQ(rec.green, 0);
        }
        EXPECT_EQ(frame.used(), 4 * c.screens);
    }
}

} // namespace
