// Objects in the world: how an object record gets its model and prop, how it
// is placed on a floor, a wall or another object, how its shade follows the
// floor tile under it, and how it is drawn (distance fade, pass choice,
// damage darkening, fog blend, on-screen test).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"

struct StandTile;

// --- The prop model table -----------------------------------------------------------------

// One row per object model number: the model file header (its root is null
// until the file is loaded for the stage), the file's name in the ROM and the
// scale every instance of the model gets.
typedef struct ItemModelFileRecord {
    ModelFileHeader *header;
    const char *filename;
    f32 scale;
} ItemModelFileRecord;

extern ItemModelFileRecord PitemZ_entries[PROP_MODEL_COUNT];

// --- Initialisation -----------------------------------------------------------------------

// Attaches a model and a prop to the object: a new prop and a new model
// instance from the header where none is given. Null (with whatever was taken
// given back) when either cannot be had.
PropRecord *objInit(ObjectRecord *obj, ModelFileHeader *header, PropRecord *prop, struct Model *model);
PropRecord *objInitWithModelDef(ObjectRecord *obj, ModelFileHeader *header);
// The header is the object's row of PitemZ_entries.
PropRecord *objInitWithAutoModel(ObjectRecord *obj);

// The first bounding-box node among the root's children, else among the
// first child's children; null without one.
ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjFile(ModelFileHeader *file);
ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjectRecord(ObjectRecord *obj);
// Recomputes the collision polygon and height range of an object that has a
// collision block, from its matrix, runtime_pos and model box.
void chrobjCollisionRelated(ObjectRecord *obj);

// --- Shading ------------------------------------------------------------------------------

// The shade (r, g, b, a) a prop takes from the floor tile under it.
void set_color_shading_from_tile(PropRecord *prop, u8 *col);
// The target shade: the tile shade with r, g, b halved once more; nothing for
// an object with PROPFLAG_ILLUMINATED.
void objSetShadeFromTile(PropRecord *prop, u8 *col);
// One step of each channel of cur towards target (an eighth, rounded up).
void update_color_shading(u8 *cur, const u8 *target);
// Moves the object to pos with the matrix and tile; its shade jumps to the
// tile's.
void objChangeShading(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile);

// --- Placement ----------------------------------------------------------------------------

#define OBJFLAG_UPSIDEDOWN 0x00000004
#define OBJFLAG_EXACTPOS 0x00000008
#define OBJFLAG_COLLISIONBLOCK 0x00000100
#define PROPFLAG_ILLUMINATED 0x00000400
#define OBJFLAG_OWNPOS 0x00001000
#define OBJFLAG2_NOTILEWALK 0x00000001
#define OBJFLAG2_TRANSLUCENTONLY 0x00010000
#define OBJFLAG2_NOROOMSCISSOR 0x04000000
// runtime_bitflags: the object stands on another object.
#define RUNTIMEBITFLAG_ONOBJECT 0x00008000

// Floor placement from the setup: upside down, exactly at ref, on an object
// below, or on the floor at pos's tile.
void objPlaceOnFloor(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                     const coord3d *ref);
// Against a wall: the back of the model touches ref.
void objPlaceOnWall(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                    const coord3d *ref);
// On the floor of the tile without looking for objects below.
void objPlaceOnFloorSimple(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile);

// --- Drawing ------------------------------------------------------------------------------

// Blends an r, g, b, a colour (0-255 each) with a fog colour (0-1, alpha the
// amount) when enable is 1.
void lerp_rgba_s32_with_rgba_f32(s32 *col, s32 enable, const rgba_f32 *fog);
// Draws an object prop in a pass (0 opaque, 1 translucent).
Gfx *chrobjRenderProp(PropRecord *prop, Gfx *gdl, s32 pass);
// Distance fade of a prop of a size (prop.h declares it): 1 near, 0 beyond
// the visible range.
f32 chrobjFogVisRangeRelated(PropRecord *prop, f32 size);
// 0 when a position of a radius lies beyond the fog's visible range.
s32 posIsWithinFogCullRange(const coord3d *pos, f32 radius);
// 1 when the position is visible through the prop's drawn rooms.
s32 posIsOnScreen(PropRecord *prop, const coord3d *pos, f32 radius, s32 usecull);
// The union of the screen boxes of the prop's rooms drawn this frame; 0
// when none is drawn.
s32 getPropCombinedRoomsBBox2D(PropRecord *prop, bbox2d *box);

// The model drawing of an object (its screens, damage display, decals and
// children), given the render settings chosen above.
void objRenderModelWithScreens(PropRecord *prop, ModelRenderData *rd, s32 pass);
// Tests: when set, chrobjRenderProp hands its settings here instead of
// drawing the model.
typedef void (*ObjDrawHook)(PropRecord *prop, ModelRenderData *rd, s32 pass);
extern ObjDrawHook g_ObjDrawHook;

// The prop carries an object record (an object, door or weapon prop).
bool propHasObject(const PropRecord *prop);

// How far shots have darkened the object: the destruction steps of a
// destroyed object plus 4, else the damage taken in thirds of its threshold.
s32 objGetShotsTaken(const ObjectRecord *obj);

// Tests: the QV_ switches are read again at their next use.
void objInitResetSwitchesForTest(void);
