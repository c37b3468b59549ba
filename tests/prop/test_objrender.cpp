// Drawing an object's model: a door's geometry commands around it and its
// cull mode, children on screen drawn after it, and the matrices handed over
// in fixed point only once the last pass has drawn them.
#include <gtest/gtest.h>

#include "game/model/gamemath.h"
#include "game/prop/door.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "prop/box_model.h"

#include <string.h>

#include <vector>

namespace {

// One drawable object: a loaded box model with one matrix.
struct DrawnObject {
    BoxModel box{-5.0f, 5.0f, 0.0f, 10.0f, -5.0f, 5.0f, 10.0f, 1};
    Model model = {};
    Mtxf mtx = {};
    DoorRecord rec = {};
    PropRecord prop = {};
    DrawnObject(u32 type, f32 x) {
        box.header.isLoaded = 1;
        model.obj = &box.header;
        matrix_4x4_set_identity(&mtx);
        mtx.m[3][0] = x;
        model.render_pos = &mtx;
        rec.base.header.type = (u8)type;
        rec.base.model = &model;
        prop.type = type == PROPDEF_DOOR ? PROP_TYPE_DOOR : PROP_TYPE_OBJ;
        prop.obj = &rec.base;
        prop.flags = PROPFLAG_ONSCREEN;
    }
};

std::vector<Gfx> draw(PropRecord *prop, s32 pass, ModelRenderData *rd) {
    static Gfx list[64];
    memset(list, 0, sizeof list);
    rd->gdl = list;
    objRenderModelWithScreens(prop, rd, pass);
    return std::vector<Gfx>(list, rd->gdl);
}

bool hasWords(const std::vector<Gfx> &l, u32 w0, u32 w1) {
    for (const Gfx &g : l)
        if (g.w0 == w0 && g.w1 == w1) return true;
    return false;
}

TEST(ObjRender, DoorCommandsAndCullModes) {
    const struct {
        u32 type;
        u16 doorFlags;
        u32 cull;
        bool geometryAround;
    } cases[] = {
        {PROPDEF_DOOR, 0, 3, true},
        {PROPDEF_DOOR, DOORFLAG_FLIP, 2, true},
        {PROPDEF_PROP, 0, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.doorFlags);
        DrawnObject o(c.type, 0.0f);
        o.rec.doorFlags = c.doorFlags;
        ModelRenderData rd = {};
        const std::vector<Gfx> l = draw(&o.prop, 0, &rd);
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(rd.cullmode, c.cull);
        // The model's matrices are segment 3.
        EXPECT_TRUE(hasWords(l, 0xBC000C06u, (u32)(uintptr_t)&o.mtx));
        EXPECT_EQ(l.front().w0 == 0xB6000000u && l.front().w1 == 0x3000u, c.geometryAround);
        EXPECT_EQ(l.back().w0 == 0xB6000000u && l.back().w1 == 0x3000u, c.geometryAround);
    }
}

// The first pass leaves the float matrices for later passes; the last hands
// them over as fixed point, children's too; a child off screen is not drawn.
TEST(ObjRender, ChildrenAndTheFixedPointHandOver) {
    DrawnObject host(PROPDEF_PROP, 30.0f), shown(PROPDEF_PROP, 40.0f), hidden(PROPDEF_PROP, 50.0f);
    host.prop.child = &shown.prop;
    shown.prop.prev = &hidden.prop;
    hidden.prop.flags = 0;
    const Mtxf hostFloat = host.mtx, shownFloat = shown.mtx, hiddenFloat = hidden.mtx;
    ModelRenderData rd = {};
    std::vector<Gfx> l = draw(&host.prop, 0, &rd);
    EXPECT_TRUE(hasWords(l, 0xBC000C06u, (u32)(uintptr_t)&shown.mtx));
    EXPECT_FALSE(hasWords(l, 0xBC000C06u, (u32)(uintptr_t)&hidden.mtx));
    EXPECT_EQ(memcmp(&host.mtx, &hostFloat, sizeof(Mtxf)), 0);
    EXPECT_EQ(memcmp(&shown.mtx, &shownFloat, sizeof(Mtxf)), 0);

    l = draw(&host.prop, 1, &rd);
    Mtx want;
    matrix_4x4_f32_to_s32(&hostFloat, &want);
    EXPECT_EQ(memcmp(&host.mtx, &want, sizeof want), 0);
    matrix_4x4_f32_to_s32(&shownFloat, &want);
    EXPECT_EQ(memcmp(&shown.mtx, &want, sizeof want), 0);
    EXPECT_EQ(memcmp(&hidden.mtx, &hiddenFloat, sizeof(Mtxf)), 0);
}

} // namespace
