// Drawing an object's model: the door's and the plain object's geometry
// modes, the model, its children on screen, and the hand-over of its
// matrices to the display list's fixed-point form once the last pass has
// drawn it; a monitor's screens run and draw first, a staged destructible
// drawn from its own vertex copy shows as damaged, and the bullet-impact
// decals of the pass follow the model.
#include "game/prop/objinit.h"

#include "game/model/modeldraw.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/effects.h"
#include "game/prop/monitor.h"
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
// Screens: the texture mode's switches, and the draw flag that runs them.
#define OBJFLAG2_SCREEN_PLAIN 0x00010000u
#define OBJFLAG_SCREEN_MODE8 0x10000000u
#define OBJFLAG_SCREENS_MODE8 0x30000000u
#define OBJ_RENDER_SCREENS 0x01u
// The damaged display's cull mode and colours.
#define OBJ_CULL_DAMAGED 1
#define OBJ_ENV_BLUE 0x0000FF00u

static void objPut(ModelRenderData *rd, u32 w0, u32 w1) {
    rd->gdl->w0 = w0;
    rd->gdl->w1 = w1;
    rd->gdl++;
}

// Runs and draws a monitor's screens on its model's first switches.
static void objDrawScreens(ObjectRecord *obj, ModelRenderData *rd) {
    Model *model = obj->model;
    ModelFileHeader *file = model->obj;
    if (!(rd->flags & OBJ_RENDER_SCREENS) || !file->Switches) return;
    const s32 first = (obj->flags2 & OBJFLAG2_SCREEN_PLAIN) ? 0 : (obj->flags & OBJFLAG_SCREEN_MODE8) ? 8 : 1;
    if (obj->header.type == PROPDEF_MONITOR) {
        if (file->numSwitches >= 1)
            rd->gdl = process_monitor_animation_microcode(model, file->Switches[0],
                                                          monitorRecordAt(((MonitorObjRecord *)obj)->monitor),
                                                          rd->gdl, first, 0);
        return;
    }
    const s32 others = (obj->flags & OBJFLAG_SCREENS_MODE8) ? 8 : 1;
    MultiMonitorObjRecord *multi = (MultiMonitorObjRecord *)obj;
    for (s32 i = 0; i < 4 && i < file->numSwitches; i++) {
        rd->gdl = process_monitor_animation_microcode(model, file->Switches[i], monitorRecordAt(multi->monitors[i]),
                                                      rd->gdl, i == 0 ? first : others, 0);
    }
}

// A staged destructible drawn from a vertex copy of its own shows damaged.
static bool objShownDamaged(ObjectRecord *obj) {
    if (!(obj->header.state & PROPSTATE_DESTROYED) || ((s32)obj->maxdamage >> 2) == -1) return false;
    ModelNode *n = objModelFindCollisionNode(obj);
    if (!n || !n->Data) return false;
    const u32 *w = modelGetNodeRwData(obj->model, n);
    return w && w[0] != (u32)(uintptr_t)n->Data->DisplayListCollision.Vertices;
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
        if (rd->PropType == OBJ_DRAW_KIND_ALPHA) rd->envcolour &= 0xFFFFFF00u;
    } else {
        const u8 kind = obj->header.type;
        if (kind == PROPDEF_MONITOR || kind == PROPDEF_MULTI_MONITOR) objDrawScreens(obj, rd);
        if (kind != PROPDEF_MONITOR && kind != PROPDEF_MULTI_MONITOR && objShownDamaged(obj)) {
            rd->cullmode = OBJ_CULL_DAMAGED;
            if (rd->PropType == OBJ_DRAW_KIND_ALPHA) {
                const f32 a = obj->maxdamage / 4.0f * 50.0f + 150.0f;
                rd->envcolour = (rd->envcolour & 0xFFFFFF00u) | (u32)(a > 255.0f ? 255 : a < 0.0f ? 0 : (s32)a);
            } else if (obj->maxdamage >= 0.0f) {
                rd->envcolour |= OBJ_ENV_BLUE;
            }
        } else {
            rd->cullmode = 3;
            if (rd->PropType == OBJ_DRAW_KIND_ALPHA) rd->envcolour &= 0xFFFFFF00u;
        }
    }
    subdraw(rd, model);
    // The bullet-impact decals of this pass, when the object carries any.
    if (pass >= 0 && pass < 8 && (obj->header.state & (1u << pass)))
        rd->gdl = explosionRenderBulletImpactOnProp(rd->gdl, prop, pass);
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
