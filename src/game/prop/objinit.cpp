// Objects in the world: initialisation, placement, shading and drawing.
#include "game/prop/objinit.h"

#include "game/core/frametiming.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/objfade.h"
#include "game/prop/propcoll.h"
#include "memp.h"
#include "port_env.h"
#include "port_settings.h"

#include <math.h>
#include <stdio.h>

// Links an object record to a prop and a model, places it on a floor or wall, tints it from the
// tile beneath and draws it fogged and faded. objInit leaves the prop at the origin without a
// tile, so a placement function has to follow. Each of these works out a target, stores matrix,
// position, tile and shade through objChangeShading, then rebuilds the collision footprint from
// the stored values. chrobjRenderProp reads the stored shade and lays damage, fog and fade over
// it; a hook set here replaces its model drawing.
ObjDrawHook g_ObjDrawHook;

#define OBJ_PI 3.14159265358979323846f
// An aircraft's footprint reaches this far below its model.
#define OBJ_AIRCRAFT_BOTTOM_DROP 200.0f
// Objects placed on a floor float this far above it.
#define OBJ_FLOOR_LIFT 4.0f
// Beyond this distance from the eye nothing is on screen.
#define OBJ_ONSCREEN_MAX_DIST_SQ 1.024e9f
// Regenerating objects fade in over their last ticks.
#define OBJ_REGEN_FADE_TICKS 60
// Render modes and blend kinds handed to the model drawer.
#define OBJ_RENDER_OPAQUE 1
#define OBJ_RENDER_TRANSLUCENT 2
#define OBJ_RENDER_FADING 3
#define OBJ_BLEND_FADING 5
#define OBJ_BLEND_SOLID 9
#define OBJ_DOORFLAG_WINDOWED 0x0002
#define OBJ_GLASSDBG_EVERY 60

// Switches read once.
static s32 objEnvOnce(s32 *cache, const char *name) {
    // A negative cache means the switch has not been read yet; after the first read, changes to
    // the environment go unnoticed until the cache is set back to -1.
    if (*cache < 0) *cache = portEnvOn(name) ? 1 : 0;
    return *cache;
}
static s32 sPropFogLerp = -1, sVorlCull = -1, sGlassDbg = -1;
// The frame whose full-alpha objects print their glass line (none yet).
static bool sGlassDbgPrinted;
static s32 sGlassDbgFrame;

// sGlassDbgFrame can keep its old value, because a false sGlassDbgPrinted makes objGlassDbg
// overwrite it before comparing against it.
void objInitResetSwitchesForTest(void) {
    sPropFogLerp = sVorlCull = sGlassDbg = -1;
    sGlassDbgPrinted = false;
}

// --- Initialisation -----------------------------------------------------------------------

static void objReleaseModel(ObjectRecord *obj, struct Model *model) {
    // The release call has to match how objInit instantiated the model. The model comes as an
    // argument because on the failure path obj->model has not been set yet.
    if (obj->header.type == PROPDEF_AIRCRAFT) {
        clear_aircraft_model_obj(model);
    } else {
        clear_model_obj(model);
    }
}

// A prop or model passed in is used as it is; a missing one is created here. On failure only what
// was created here is released, the caller's own prop or model stays with the caller, and the
// record has not been written to. With neither a model nor a header the result is null.
PropRecord *objInit(ObjectRecord *obj, ModelFileHeader *header, PropRecord *prop, struct Model *model) {
    PropRecord *newProp = nullptr;
    struct Model *newModel = nullptr;
    if (!prop) prop = newProp = chrpropAllocate();
    if (!model && header) {
        model = newModel = obj->header.type == PROPDEF_AIRCRAFT ? modelmgrInstantiateModelWithAnim(header)
                                                                 : modelmgrInstantiateModel(header);
    }
    if (!prop || !model) {
        if (newModel) objReleaseModel(obj, newModel);
        if (newProp) chrpropFree(newProp);
        return nullptr;
    }
    obj->model = model;
    obj->ptr_allocated_collisiondata_block = nullptr;
    if (obj->flags & OBJFLAG_COLLISIONBLOCK) {
        // Without room in the stage bank (or the permanent one it spills
        // into) the object goes without a footprint rather than stopping the
        // program.
        const u32 bytes = (sizeof(collision_data) + 15u) & ~15u;
        if (mempGetBankSizeLeft(MEMPOOL_STAGE) >= bytes || mempGetBankSizeLeft(MEMPOOL_PERMANENT) >= bytes) {
            obj->ptr_allocated_collisiondata_block = (collision_data *)mempAllocBytesInBank(bytes, MEMPOOL_STAGE);
        }
    }
    if (obj->ptr_allocated_collisiondata_block) {
        *obj->ptr_allocated_collisiondata_block = {};
        obj->header.state |= PROPSTATE_EXT_COLISION_BLOCK;
    } else {
        // The state bit is kept in step with the pointer, also when the allocation was skipped, so
        // a reused record cannot claim a footprint it does not have.
        obj->header.state &= (u8)~PROPSTATE_EXT_COLISION_BLOCK;
    }
    obj->prop = prop;
    obj->projectile = nullptr;
    for (s32 i = 0; i < 4; i++) obj->shadecol[i] = obj->nextcol[i] = 0;
    obj->maxdamage = 0.0f;
    model->unk00 = -1;
    model->chr = nullptr;
    // The model number indexes a fixed table, so one outside it keeps the scale the model already
    // had.
    if (obj->obj >= 0 && obj->obj < PROP_MODEL_COUNT) modelSetScale(model, PitemZ_entries[obj->obj].scale);
    prop->type = PROP_TYPE_OBJ;
    prop->obj = obj;
    prop->pos = {{0.0f, 0.0f, 0.0f}};
    obj->runtime_pos = prop->pos;
    prop->stan = nullptr;
    return prop;
}

PropRecord *objInitWithModelDef(ObjectRecord *obj, ModelFileHeader *header) {
    return objInit(obj, header, nullptr, nullptr);
}

// A model number outside the table gives a null header, which makes objInit fail and return null.
PropRecord *objInitWithAutoModel(ObjectRecord *obj) {
    ModelFileHeader *header = obj->obj >= 0 && obj->obj < PROP_MODEL_COUNT ? PitemZ_entries[obj->obj].header : nullptr;
    return objInitWithModelDef(obj, header);
}

static ModelRoData_BoundingBoxRecord *objFirstBboxAmong(ModelNode *first) {
    for (ModelNode *n = first; n; n = n->Next) {
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_BBOX) return (ModelRoData_BoundingBoxRecord *)n->Data;
    }
    return nullptr;
}

// Looks among the root's children first, then among the children of the root's first child only. A
// box anywhere deeper is not found and the result is null, which the placement functions treat as
// zero extents.
ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjFile(ModelFileHeader *file) {
    if (!file || !file->RootNode) return nullptr;
    ModelNode *root = file->RootNode;
    ModelRoData_BoundingBoxRecord *box = objFirstBboxAmong(root->Child);
    if (!box && root->Child) box = objFirstBboxAmong(root->Child->Child);
    return box;
}

ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjectRecord(ObjectRecord *obj) {
    return obj->model ? chrobjGetBboxFromObjFile(obj->model->obj) : nullptr;
}

// Uses runtime_pos rather than prop->pos, since the two differ when a placement keeps the object's
// own position. It therefore has to run after the matrix and runtime_pos are stored. Without a
// model box the footprint stays as it was.
void chrobjCollisionRelated(ObjectRecord *obj) {
    collision_data *data = obj->ptr_allocated_collisiondata_block;
    if (!(obj->header.state & PROPSTATE_EXT_COLISION_BLOCK) || !data) return;
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    if (!box) return;
    Mtxf m = obj->mtx;
    m.m[3][0] = obj->runtime_pos.x;
    m.m[3][1] = obj->runtime_pos.y;
    m.m[3][2] = obj->runtime_pos.z;
    propBboxFootprint(box, &m, data->polygon, data);
    // chrpropSumMatrixPosY supplies the lower extent here and chrpropSumMatrixNegY the upper one,
    // whatever their names suggest; objPlaceOnFloorSimple relies on the same reading to rest the
    // underside on the floor.
    data->bottom = obj->runtime_pos.y + chrpropSumMatrixPosY(box, &obj->mtx);
    data->top = obj->runtime_pos.y + chrpropSumMatrixNegY(box, &obj->mtx);
    if (obj->header.type == PROPDEF_AIRCRAFT) data->bottom -= OBJ_AIRCRAFT_BOTTOM_DROP;
}

// --- Shading ------------------------------------------------------------------------------

void set_color_shading_from_tile(PropRecord *prop, u8 *col) {
    u8 rgb[3];
    copy_tile_RGB_as_24bit(prop->stan, prop->pos.x, prop->pos.z, rgb);
    // Darker floors cast a stronger shade.
    const s32 luma = (79 * rgb[0] + 156 * rgb[1] + 21 * rgb[2]) >> 8;
    // The weights above add up to 256, so a white floor has luma 255 and gives alpha 0, while a
    // black one gives 191.
    col[3] = (u8)(s32)((f32)(255 - luma) * 0.75f);
    s32 c[3] = {rgb[0], rgb[1], rgb[2]};
    // The smallest channel (the later one on a tie), then the largest of the
    // other two; the remaining one is the middle.
    s32 lo = 0;
    for (s32 i = 1; i < 3; i++) {
        if (c[i] <= c[lo]) lo = i;
    }
    const s32 a = (lo + 1) % 3, b = (lo + 2) % 3;
    const s32 hi = c[a] >= c[b] ? a : b, mid = hi == a ? b : a;
    const s32 M = c[hi], m = c[lo], k = c[mid];
    // Removes the grey part and keeps the hue: (200, 150, 100) becomes (100, 75, 0), and the
    // halving below makes it (50, 37, 0). A grey floor ends up black. A black floor skips this, as
    // M would be a zero divisor.
    if (M != 0) {
        c[lo] = 0;
        c[hi] = M - m;
        c[mid] = k * (M - m) / M;
    }
    for (s32 i = 0; i < 3; i++) col[i] = (u8)(c[i] >> 1);
}

// Halves the colour once more but leaves alpha alone, so (50, 37, 0) becomes (25, 18, 0). An
// illuminated object keeps the colour it has.
void objSetShadeFromTile(PropRecord *prop, u8 *col) {
    if (prop->obj && (prop->obj->flags & PROPFLAG_ILLUMINATED)) return;
    set_color_shading_from_tile(prop, col);
    for (s32 i = 0; i < 3; i++) col[i] >>= 1;
}

void update_color_shading(u8 *cur, const u8 *target) {
    // Moves an eighth of the way per call. Adding 7 rounds the step up, so a rising channel
    // reaches its target: 100 towards 180 goes to 110. A falling channel stops moving once it is
    // within 7 of the target.
    for (s32 i = 0; i < 4; i++) cur[i] = (u8)(cur[i] + ((target[i] - cur[i] + 7) >> 3));
}

void objChangeShading(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile) {
    PropRecord *prop = obj->prop;
    obj->mtx = *mtx;
    // Position and tile have to be stored before the shading below, which reads the floor colour
    // through prop->stan and prop->pos.
    prop->pos = *pos;
    obj->runtime_pos = *pos;
    prop->stan = tile;
    if (!(obj->flags & PROPFLAG_ILLUMINATED)) {
        set_color_shading_from_tile(prop, obj->nextcol);
        for (s32 i = 0; i < 3; i++) obj->nextcol[i] >>= 1;
    }
    // The current shade jumps straight to the target, so a newly placed object does not drift in
    // from its previous colour.
    for (s32 i = 0; i < 4; i++) obj->shadecol[i] = obj->nextcol[i];
}

// --- Placement ----------------------------------------------------------------------------

static coord3d objOffsetAlong(const coord3d *ref, const f32 *axis, f32 amount) {
    // Subtracting puts the chosen face of the box on ref: with an upright axis and a ymin of -10,
    // the origin lands 10 above ref.
    return {{ref->x - axis[0] * amount, ref->y - axis[1] * amount, ref->z - axis[2] * amount}};
}

// Moves the object to target when a tile walk from pos reaches it (or the
// walk is skipped); otherwise leaves it at pos on its tile, keeping target as
// its own position where keepOwn says so.
static void objMoveWalked(ObjectRecord *obj, const coord3d *pos, const Mtxf *m, struct StandTile *tile,
                          const coord3d *target, bool keepOwn) {
    if (!(obj->flags2 & OBJFLAG2_NOTILEWALK)) {
        StandTile *cursor = tile;
        if (cursor && walkTilesBetweenPoints_NoCallback(&cursor, pos->x, pos->z, target->x, target->z)) {
            // The walk has moved cursor to the tile under target, so that tile is stored, not the
            // starting one.
            objChangeShading(obj, target, m, cursor);
            return;
        }
    }
    objChangeShading(obj, pos, m, tile);
    // Only runtime_pos moves to target; prop->pos stays at pos, where the tile is known to fit.
    // With OBJFLAG2_NOTILEWALK the walk is not tried, so this is the path taken.
    if (keepOwn) obj->runtime_pos = *target;
}

void objPlaceOnFloor(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                     const coord3d *ref) {
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    const f32 ymin = box ? box->ymin : 0.0f, ymax = box ? box->ymax : 0.0f;
    Mtxf m = *mtx;
    coord3d target;
    if (obj->flags & OBJFLAG_UPSIDEDOWN) {
        Mtxf turn;
        matrix_4x4_set_rotation_around_z(OBJ_PI, &turn);
        matrix_4x4_multiply(mtx, &turn, &m);
        // After the half turn the model's y axis points down, so offsetting by ymax rests the
        // model's top on ref.
        target = objOffsetAlong(ref, m.m[1], ymax);
    } else if (obj->flags & OBJFLAG_EXACTPOS) {
        target = objOffsetAlong(ref, m.m[1], ymin);
    } else {
        const f32 *u = m.m[1];
        target = objOffsetAlong(ref, u, ymin);
        const f32 floor = tile ? stanGetPositionYValue(tile, pos->x, pos->z) : pos->y;
        // Only the height comes from the floor; x and z keep the offset from ref. With floor 100,
        // ymin -10 and an upright axis, y becomes 114.
        target.y = floor - u[1] * ymin + OBJ_FLOOR_LIFT;
        ObjectRecord *below = tile ? objFindByPointInRoom(pos, getTileRoom(tile)) : nullptr;
        if (below && below->prop) {
            coord2d *poly;
            s32 count;
            f32 top = 0.0f, bottom = 0.0f;
            objGetCollisionBounds(below->prop, &poly, &count, &top, &bottom);
            // The object below counts only if it overlaps the height this one would fill. With
            // floor 100 and a box 40 high the span is 100 to 144: a table from 90 to 150
            // qualifies, a shelf starting at 200 does not. On the table the origin goes to 160,
            // without the floor lift.
            if (count > 0 && top > floor && bottom < floor + (ymax - ymin) * u[1] + OBJ_FLOOR_LIFT) {
                target.y = top - u[1] * ymin;
                obj->runtime_bitflags |= RUNTIMEBITFLAG_ONOBJECT;
            }
        }
    }
    objMoveWalked(obj, pos, &m, tile, &target,
                  (obj->flags2 & OBJFLAG2_NOTILEWALK) || (obj->flags & OBJFLAG_OWNPOS));
    chrobjCollisionRelated(obj);
}

void objPlaceOnWall(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                    const coord3d *ref) {
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    Mtxf ry, rx, turn, m;
    matrix_4x4_set_rotation_around_y(OBJ_PI, &ry);
    matrix_4x4_set_rotation_around_x(1.5f * OBJ_PI, &rx);
    matrix_4x4_multiply(&ry, &rx, &turn);
    matrix_4x4_multiply(mtx, &turn, &m);
    // The turn makes the model's z axis the one leading away from its mounting face, so offsetting
    // by zmin brings that face onto ref.
    const coord3d target = objOffsetAlong(ref, m.m[2], box ? box->zmin : 0.0f);
    // Own position is kept in every case, so even when the tile walk fails the object's runtime
    // position is on the wall while its prop stays at pos.
    objMoveWalked(obj, pos, &m, tile, &target, true);
    chrobjCollisionRelated(obj);
}

void objPlaceOnFloorSimple(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile) {
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    const f32 floor = tile ? stanGetPositionYValue(tile, pos->x, pos->z) : pos->y;
    const coord3d target = {{pos->x, floor + OBJ_FLOOR_LIFT - (box ? chrpropSumMatrixPosY(box, mtx) : 0.0f), pos->z}};
    objChangeShading(obj, &target, mtx, tile);
    chrobjCollisionRelated(obj);
}

// --- Fog, fade and visibility --------------------------------------------------------------

void lerp_rgba_s32_with_rgba_f32(s32 *col, s32 enable, const rgba_f32 *fog) {
    if (enable != 1) return;
    const f32 fc[3] = {fog->r, fog->g, fog->b};
    if (objEnvOnce(&sPropFogLerp, "QV_PROPFOG_LERP")) {
        // This variant moves each channel, alpha included, straight towards the fog by its amount,
        // regardless of how strong the shade was.
        for (s32 i = 0; i < 3; i++) col[i] += (s32)((255.0f * fc[i] - (f32)col[i]) * fog->a);
        col[3] += (s32)((255.0f - (f32)col[3]) * fog->a);
        return;
    }
    const f32 f = fog->a < 0.0f ? 0.0f : fog->a > 1.0f ? 1.0f : fog->a;
    const f32 g = (f32)col[3] / 255.0f;
    // Lays the fog over the shade as two translucent layers and divides by their joint alpha. With
    // shade alpha 0 and fog 0.5, the joint alpha is 0.5, so the result is the pure fog colour at
    // alpha 128. The threshold below avoids dividing by zero when both layers are empty.
    const f32 A = (1.0f - f) * g + f;
    for (s32 i = 0; i < 3; i++) {
        col[i] = A > 0.0005f ? (s32)((f32)col[i] * (1.0f - f) * g / A + 255.0f * fc[i] * f / A)
                             : (s32)(255.0f * fc[i]);
    }
    const s32 alpha = (s32)(A * 255.0f + 0.5f);
    col[3] = alpha > 255 ? 255 : alpha;
}

f32 chrobjFogVisRangeRelated(PropRecord *prop, f32 size) {
    const NearFogRecord *nf = fogGetNearFogValuesP();
    if (!portDistanceFadingEnabled() || !nf || prop->zDepth <= nf->MaxObfuscationRange) return 1.0f;
    const f32 r = ((prop->zDepth - nf->MaxObfuscationRange) * 100.0f / size + nf->MaxObfuscationRange) *
                  getPlayer_c_lodscalez();
    if (r >= nf->MaxVisRange) return 0.0f;
    if (r > nf->NearFog) return (nf->MaxVisRange - r) / (nf->MaxVisRange - nf->NearFog);
    return 1.0f;
}

// Uses the same range formula as chrobjFogVisRangeRelated, but works out the depth from a
// position, so it needs no zDepth from a prop. It answers 1 whenever fading is off or there is no
// fog record, player or camera matrix to judge by.
s32 posIsWithinFogCullRange(const coord3d *pos, f32 radius) {
    const NearFogRecord *nf = fogGetNearFogValuesP();
    if (!portDistanceFadingEnabled() || !nf) return 1;
    const Mtxf *m = g_CurrentPlayer ? camGetWorldToScreenMtxf() : nullptr;
    if (!m) return 1;
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    const f32 dx = pos->x - eye->x, dy = pos->y - eye->y, dz = pos->z - eye->z;
    const f32 depth = objEnvOnce(&sVorlCull, "QV_VORLCULL")
                          ? dx * m->m[0][0] + dy * m->m[0][1] + dz * m->m[0][2]
                          : -(dx * m->m[0][2] + dy * m->m[1][2] + dz * m->m[2][2]);
    if (depth <= nf->MaxObfuscationRange) return 1;
    const f32 r = ((depth - nf->MaxObfuscationRange) * 100.0f / radius + nf->MaxObfuscationRange) *
                  getPlayer_c_lodscalez();
    return r >= nf->MaxVisRange ? 0 : 1;
}

bool propHasObject(const PropRecord *prop) {
    return (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR || prop->type == PROP_TYPE_WEAPON) &&
           prop->obj;
}

// Rooms without a screen box are skipped. When none has one the result is 0 and box is left
// unwritten, so callers must test the result before using it.
s32 getPropCombinedRoomsBBox2D(PropRecord *prop, bbox2d *box) {
    s32 found = 0;
    for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END; i++) {
        bbox2d room;
        if (!bgGet2dBboxByRoomId(prop->rooms[i], &room)) continue;
        if (!found) {
            *box = room;
        } else {
            box->x0 = fminf(box->x0, room.x0);
            box->y0 = fminf(box->y0, room.y0);
            box->x1 = fmaxf(box->x1, room.x1);
            box->y1 = fmaxf(box->y1, room.y1);
        }
        found = 1;
    }
    return found;
}

// A prop with an empty room list is never on screen, whatever its position. The room test comes
// first, then fog, then the view test and distance; the two fog rejections are noted for fade
// debugging.
s32 posIsOnScreen(PropRecord *prop, const coord3d *pos, f32 radius, s32 usecull) {
    bool drawn = false;
    for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END && !drawn; i++) {
        drawn = getROOMID_isRendered(prop->rooms[i]) != 0;
    }
    if (!drawn) return 0;
    if (!fogPositionIsVisibleThroughFog(pos, radius)) {
        if (g_PortFadeDbg && propHasObject(prop)) portFadeNote(prop, FADE_STATE_FARFOG, 0, 0.0f);
        return 0;
    }
    if (usecull && !posIsWithinFogCullRange(pos, radius)) {
        if (g_PortFadeDbg && propHasObject(prop)) portFadeNote(prop, FADE_STATE_CULL, 0, 0.0f);
        return 0;
    }
    bbox2d box;
    // Tests against the joined box of the prop's rooms, so an object hidden behind a doorway's
    // edge is dropped; without such a box the whole screen is used.
    const s32 inView = getPropCombinedRoomsBBox2D(prop, &box) ? camIsPosInScreenBox(pos, radius, &box)
                                                              : camIsPosInScreen(pos, radius);
    if (!inView) return 0;
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    const f32 dx = pos->x - eye->x, dy = pos->y - eye->y, dz = pos->z - eye->z;
    return dx * dx + dy * dy + dz * dz <= OBJ_ONSCREEN_MAX_DIST_SQ ? 1 : 0;
}

// --- Drawing ------------------------------------------------------------------------------

s32 objGetShotsTaken(const ObjectRecord *obj) {
    // A destroyed object counts its level plus 4, which keeps it above the 3 that an intact one
    // reaches when maxdamage equals damage. Below that the count goes in thirds: maxdamage 50
    // against damage 100 gives 1.
    if (obj->header.state & PROPSTATE_DESTROYED) return (s32)obj->maxdamage + 4;
    if (!(obj->damage > 0.0f)) return 0;
    return (s32)(obj->maxdamage * 3.0f / obj->damage);
}

static u32 objClampByte(s32 v) { return v < 0 ? 0u : v > 255 ? 255u : (u32)v; }

static void objGlassDbg(PropRecord *prop, const ObjectRecord *obj, s32 alpha, u32 env) {
    if (!objEnvOnce(&sGlassDbg, "QV_GLASSDBG")) return;
    // Every object drawn in full in the frame that prints, then none for 60.
    const s32 frame = currentFrameCounter;
    // Picks a new printing frame on first use, after 60 frames, or when the frame counter has gone
    // backwards, which would otherwise silence the output until it caught up.
    if (!sGlassDbgPrinted || frame < sGlassDbgFrame || frame - sGlassDbgFrame >= OBJ_GLASSDBG_EVERY) {
        sGlassDbgPrinted = true;
        sGlassDbgFrame = frame;
    }
    if (frame != sGlassDbgFrame) return;
    s32 opac = -1, tint = -1;
    if (obj->header.type == PROPDEF_TINTED_GLASS) {
        opac = ((const TintedGlassRecord *)obj)->calculatedopacity;
        tint = ((const TintedGlassRecord *)obj)->TintDist;
    } else if (obj->header.type == PROPDEF_DOOR) {
        opac = ((const DoorRecord *)obj)->calculatedopacity;
        tint = ((const DoorRecord *)obj)->TintDist;
    }
    f32 dist = 0.0f;
    if (g_CurrentPlayer) {
        const coord3d *eye = jarnviewGetCurrentPlayersPosition();
        const f32 dx = prop->pos.x - eye->x, dy = prop->pos.y - eye->y, dz = prop->pos.z - eye->z;
        dist = sqrtf(dx * dx + dy * dy + dz * dz);
    }
    fprintf(stderr, "glassdbg: type=%d pad=%d opac=%d tint=%d opa=%d dist=%.0f pos=(%.0f %.0f %.0f) env=%08x\n",
            obj->header.type, obj->pad, opac, tint, alpha, dist, prop->pos.x, prop->pos.y, prop->pos.z, env);
}

Gfx *chrobjRenderProp(PropRecord *prop, Gfx *gdl, s32 pass) {
    ObjectRecord *obj = prop->obj;
    if (!obj || !obj->model) return gdl;
    rgba_f32 fog = {0.0f, 0.0f, 0.0f, 0.0f};
    const s32 fogKind = fogGetPropDistColor(prop, &fog);
    const f32 fogAmount = fogKind == 1 ? fog.a : 0.0f;
    // Fog kind 0 means the prop is not drawn at all; kind 1 blends the fog colour in, and other
    // kinds draw without fog.
    if (fogKind == 0) {
        portFadeNote(prop, FADE_STATE_FOGSAT, 0, fog.a);
        return gdl;
    }
    const bool glass = obj->header.type == PROPDEF_TINTED_GLASS;
    s32 alpha = 255;
    // Tinted glass skips both the distance and the regeneration fade and stays at alpha 255.
    if (!glass) {
        alpha = (s32)(chrobjFogVisRangeRelated(prop, getinstsize(obj->model)) * 255.0f);
        if (prop->timetoregen > 0 && prop->timetoregen < OBJ_REGEN_FADE_TICKS) {
            // With 15 ticks left, full alpha becomes 255 * 45 / 60 = 191.
            alpha = alpha * (OBJ_REGEN_FADE_TICKS - prop->timetoregen) / OBJ_REGEN_FADE_TICKS;
        }
    }
    if (alpha <= 0) {
        portFadeNote(prop, FADE_STATE_FADED, alpha, fogAmount);
        return gdl;
    }
    u32 mode;
    if (alpha < 255) {
        portFadeNote(prop, FADE_STATE_FADING, alpha, fogAmount);
        // A partly faded object is drawn in pass 1 only, so it appears once and not in both
        // passes.
        if (pass != 1) return gdl;
        mode = OBJ_RENDER_FADING;
    } else {
        portFadeNote(prop, FADE_STATE_SOLID, alpha, fogAmount);
        if (obj->flags2 & OBJFLAG2_TRANSLUCENTONLY) {
            if (pass != 1) return gdl;
            mode = OBJ_RENDER_FADING;
        } else {
            mode = pass == 0 ? OBJ_RENDER_OPAQUE : OBJ_RENDER_TRANSLUCENT;
        }
    }

    bbox2d box;
    if (!(obj->flags2 & OBJFLAG2_NOROOMSCISSOR) && getPropCombinedRoomsBBox2D(prop, &box)) {
        gdl = bgScissorCurrentPlayerViewF(gdl, box.x0, box.y0, box.x1, box.y1);
    } else {
        gdl = bgScissorCurrentPlayerViewDefault(gdl);
    }

    ModelRenderData rd = {};
    rd.zbufferenabled = 1;
    rd.flags = mode;
    // The list pointer is handed over after the scissor commands were added, so the drawing that
    // follows is clipped by them.
    rd.gdl = gdl;
    if (alpha == 255) {
        rd.PropType = OBJ_BLEND_SOLID;
        if (glass) {
            // Opacity goes into the second byte, so 128 becomes 0x8000, whereas the fading branch
            // puts alpha in the lowest byte.
            rd.envcolour = (u32)((const TintedGlassRecord *)obj)->calculatedopacity * 256u;
        } else if (obj->header.type == PROPDEF_DOOR &&
                   (((const DoorRecord *)obj)->doorFlags & OBJ_DOORFLAG_WINDOWED)) {
            rd.envcolour = (u32)((const DoorRecord *)obj)->calculatedopacity * 256u;
        }
        objGlassDbg(prop, obj, alpha, rd.envcolour);
    } else {
        rd.PropType = OBJ_BLEND_FADING;
        rd.envcolour = (u32)alpha;
    }

    // Shots taken darken the object and thicken its shade.
    const s32 shots = objGetShotsTaken(obj);
    // Three shots leave 192 of 256 and add 45 to the shade's alpha; from 13 shots on the colour is
    // black.
    const s32 keep = 255 - 21 * shots > 0 ? 255 - 21 * shots : 0;
    s32 col[4];
    for (s32 i = 0; i < 3; i++) col[i] = obj->shadecol[i] * keep / 256;
    col[3] = obj->shadecol[3] + 15 * shots;
    if (col[3] > 255) col[3] = 255;
    lerp_rgba_s32_with_rgba_f32(col, fogKind == 1 ? 1 : 0, &fog);
    // Clamping comes before packing, because a value outside 0 to 255 would spill into the
    // neighbouring channels.
    rd.fogcolour = objClampByte(col[0]) << 24 | objClampByte(col[1]) << 16 | objClampByte(col[2]) << 8 |
                   objClampByte(col[3]);

    if (prop->flags & PROPFLAG_ONSCREEN) {
        if (g_ObjDrawHook) {
            g_ObjDrawHook(prop, &rd, pass);
        } else {
            objRenderModelWithScreens(prop, &rd, pass);
        }
        // The list continues from rd.gdl, so a hook has to leave its advanced pointer there or its
        // commands are overwritten.
        gdl = rd.gdl;
    }
    return gdl;
}
