// Drawing an object's model: the door's and the plain object's geometry
// modes, the model, its children on screen, and the hand-over of its
// matrices to the display list's fixed-point form once the last pass has
// drawn it. Monitor screens, the damaged display and decals wait for their
// subsystems: a model is drawn as its file gives it.
#include "game/prop/objinit.h"

#include "game/model/modeldraw.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"

// The object is drawn in the player's combined projection and camera space.
#define OBJFLAG_PROJECTED 0x00000200u
// Geometry-mode commands around a door: culling off before and after.
#define OBJ_CMD_CLEARGEOM 0xB6000000u
#define OBJ_GEOM_CULL_BOTH 0x00003000u
#define OBJ_CMD_MTX_PROJECTION 0x01030040u
// The draw kind whose environment colour carries the object's alpha.
#define OBJ_DRAW_KIND_ALPHA 9
// Children of children: as deep as the object tick follows them.
#define OBJ_DRAW_CHILD_DEPTH_MAX 16

static void objPut(ModelRenderData *rd, u32 w0, u32 w1) {
    rd->gdl->w0 = w0;
    rd->gdl->w1 = w1;
    rd->gdl++;
}

static void objDrawOne(PropRecord *prop, ModelRenderData *rd, s32 pass, s32 depth) {
    ObjectRecord *obj = prop->obj;
    Model *model = obj ? obj->model : nullptr;
    if (!model || !model->render_pos || !rd->gdl) return;
    player *p = g_CurrentPlayer;
    const bool projected = (obj->flags & OBJFLAG_PROJECTED) && p && p->projworldtocam && p->projmatrix;
    if (projected) objPut(rd, OBJ_CMD_MTX_PROJECTION, (u32)(uintptr_t)p->projworldtocam);
    const bool door = obj->header.type == PROPDEF_DOOR;
    if (door) {
        objPut(rd, OBJ_CMD_CLEARGEOM, OBJ_GEOM_CULL_BOTH);
        rd->cullmode = (((const DoorRecord *)obj)->doorFlags & DOORFLAG_FLIP) ? 2 : 3;
    } else {
        // The damaged display (a staged destructible drawn from its own
        // vertex copy) waits for damage; the plain form culls back faces.
        rd->cullmode = 3;
    }
    if (rd->PropType == OBJ_DRAW_KIND_ALPHA) rd->envcolour &= 0xFFFFFF00u;
    subdraw(rd, model);
    if (door) objPut(rd, OBJ_CMD_CLEARGEOM, OBJ_GEOM_CULL_BOTH);
    if (projected) objPut(rd, OBJ_CMD_MTX_PROJECTION, (u32)(uintptr_t)p->projmatrix);
    // Children on screen, newest first, each drawn the same way.
    if (depth < OBJ_DRAW_CHILD_DEPTH_MAX) {
        s32 budget = PROP_ACTIVE_MAX;
        for (PropRecord *child = prop->child; child && budget-- > 0; child = child->prev) {
            if ((child->flags & PROPFLAG_ONSCREEN) && child->obj) objDrawOne(child, rd, pass, depth + 1);
        }
    }
    // The last pass hands the matrices to the display list: the drawing reads
    // them as fixed-point view matrices once the frame's lists are done.
    if (pass != 0 && model->obj)
        jarnviewTransformManyPosToViewMatrix(model->render_pos, model->obj->numMatrices);
}

void objRenderModelWithScreens(PropRecord *prop, ModelRenderData *rd, s32 pass) {
    objDrawOne(prop, rd, pass, 0);
}
