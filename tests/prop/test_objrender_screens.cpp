// Drawing objects with screens and damage: a monitor runs and draws its
// screens before its model in the opaque draw only, with the texture mode its
// flags choose; a staged destructible drawn from its own vertex copy shows
// damaged (cull mode, blue or alpha), an intact one plainly.
#include <gtest/gtest.h>

#include "game/prop/monitor.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "model/node_fixture.h"

#include <string.h>

#include <vector>

namespace {

// An object whose model is a header over one or four four-vertex collision
// lists, which its switch words name.
struct ScreenObject {
    // The records below point into one another (Switches, Vertices, prop.obj, render_pos), so a
    // ScreenObject must stay where it was built. A copy would still point at the first one's
    // members.
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_DisplayList_CollisionRecord coll[4] = {};
    Vertex quad[4][4] = {};
    ModelNode *screens[4] = {};
    // The constructor writes the type and model through base whichever kind is wanted, and the
    // tests then reach the screens through single or multi. This works because the three records
    // share storage.
    union {
        MultiMonitorObjRecord multi;
        MonitorObjRecord single;
        ObjectRecord base;
    } rec;
    PropRecord prop = {};
    ScreenObject(u8 kind, s32 count) {
        // Clears the whole union, not just base, so the monitor records start at zero too. It has
        // to come before the base fields are filled in.
        memset(&rec, 0, sizeof rec);
        ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        for (s32 i = 0; i < count; i++) {
            coll[i].Vertices = quad[i];
            coll[i].numVertices = 4;
            screens[i] = tree.add(MODELNODE_OPCODE_DLCOLLISION, &coll[i], root);
        }
        tree.header.Switches = screens;
        tree.header.numSwitches = (s16)count;
        tree.instance(1);
        tree.model.render_pos = tree.matrices;
        rec.base.header.type = kind;
        rec.base.model = &tree.model;
        prop.type = PROP_TYPE_OBJ;
        prop.obj = &rec.base;
        prop.flags = PROPFLAG_ONSCREEN;
    }
};

// Runs pass 0 only and returns the commands between the start of the list and where the draw left
// rd->gdl. The result is a copy, so the next call may reuse the static list.
std::vector<Gfx> draw(ScreenObject &o, u32 flags, ModelRenderData *rd) {
    static Gfx list[256];
    memset(list, 0, sizeof list);
    rd->gdl = list;
    rd->flags = flags;
    objRenderModelWithScreens(&o.prop, rd, 0);
    return std::vector<Gfx>(list, rd->gdl);
}

// Counts the commands whose first word is exactly 0x06010000. The monitor test expects one for
// each screen drawn.
s32 branches(const std::vector<Gfx> &l) {
    s32 n = 0;
    for (const Gfx &g : l) n += g.w0 == 0x06010000u;
    return n;
}

TEST(ObjRenderScreens, MonitorsDrawTheirScreensInTheOpaqueDraw) {
    FrameVertices frame;
    const struct {
        u8 kind;
        s32 screens;
    } cases[] = {{PROPDEF_MONITOR, 1}, {PROPDEF_MULTI_MONITOR, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screens);
        ScreenObject o(c.kind, c.screens);
        for (s32 i = 0; i < c.screens; i++) {
            MonitorRecord *r = c.kind == PROPDEF_MONITOR ? monitorRecordAt(o.rec.single.monitor)
                                                         : monitorRecordAt(o.rec.multi.monitors[i]);
            // The record is initialised before its image is chosen, and the green and red checked
            // below come from running that image.
            monitorRecordInit(r);
            monitorSetImageByNum(r, MONITOR_LIST_GREEN_SOLID);
        }
        ModelRenderData rd = {};
        EXPECT_EQ(branches(draw(o, MODEL_RENDER_TRANSLUCENT, &rd)), 0);
        // Cleared between the two draws so that used() counts the opaque one alone: 4 vertices for
        // the single monitor, 4 x 4 = 16 for the four.
        frame.clear();
        EXPECT_EQ(branches(draw(o, MODEL_RENDER_OPAQUE, &rd)), c.screens);
        EXPECT_EQ(frame.used(), 4 * c.screens);
        // Checks the last screen, number 3 of a multi monitor, so a loop that stopped early would
        // show here.
        const MonitorRecord *last = c.kind == PROPDEF_MONITOR ? monitorRecordAt(o.rec.single.monitor)
                                                              : monitorRecordAt(o.rec.multi.monitors[3]);
        EXPECT_EQ(last->green, 255);
        EXPECT_EQ(last->red, 0);
        EXPECT_EQ(rd.cullmode, 3u);
    }
}

TEST(ObjRenderScreens, StagedDestructibleFromItsOwnCopyShowsDamaged) {
    Vertex copy[4] = {};
    // envcolour starts as 0x11223344, with blue in the third byte and alpha in the last. The
    // opaque rows expect blue raised to FF, while the alpha rows replace the last byte: 8 / 4 x 50
    // + 150 = 250 = 0xFA, and 40 / 4 x 50 + 150 = 650 is held at 0xFF.
    const struct {
        const char *what;
        bool destroyed, ownCopy;
        f32 maxdamage;
        s32 drawKind;
        u32 cull, env;
    } cases[] = {
        {"intact", false, true, 8.0f, 0, 3, 0x11223344u},
        {"destroyed, file vertices", true, false, 8.0f, 0, 3, 0x11223344u},
        {"destroyed, own copy: blue", true, true, 8.0f, 0, 1, 0x1122FF44u},
        {"counter -4 to -1 shows plain", true, true, -2.0f, 0, 3, 0x11223344u},
        {"alpha draw: 8 / 4 x 50 + 150", true, true, 8.0f, 9, 1, 0x112233FAu},
        {"alpha draw: capped at 255", true, true, 40.0f, 9, 1, 0x112233FFu},
        {"alpha draw, intact: alpha 0", false, true, 8.0f, 9, 3, 0x11223300u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenObject o(PROPDEF_PROP, 1);
        // The object is no monitor, so its header names no switches. The collision node stays in
        // the tree and is still reached through screens[0].
        o.tree.header.numSwitches = 0;
        if (c.destroyed) o.rec.base.header.state |= PROPSTATE_DESTROYED;
        o.rec.base.maxdamage = c.maxdamage;
        // Word 0 of the node's writable data holds the address of the vertices to draw, here
        // pointed at the test's own copy.
        if (c.ownCopy) o.tree.rw(o.screens[0])[0] = (u32)(uintptr_t)copy;
        ModelRenderData rd = {};
        rd.PropType = c.drawKind;
        rd.envcolour = 0x11223344u;
        draw(o, MODEL_RENDER_OPAQUE, &rd);
        // rd was zeroed, so either expected mode, 1 or 3, must have been written by the draw.
        EXPECT_EQ(rd.cullmode, c.cull);
        EXPECT_EQ(rd.envcolour, c.env);
    }
}

} // namespace
