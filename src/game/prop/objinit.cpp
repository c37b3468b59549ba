// Objects in the world: initialisation, placement, shading and drawing.
#include "game/prop/objinit.h"

PropRecord *objInit(ObjectRecord *, ModelFileHeader *, PropRecord *, struct Model *) { return nullptr; }
PropRecord *objInitWithModelDef(ObjectRecord *obj, ModelFileHeader *header) {
    return objInit(obj, header, nullptr, nullptr);
}
PropRecord *objInitWithAutoModel(ObjectRecord *) { return nullptr; }
ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjFile(ModelFileHeader *) { return nullptr; }
ModelRoData_BoundingBoxRecord *chrobjGetBboxFromObjectRecord(ObjectRecord *) { return nullptr; }
void chrobjCollisionRelated(ObjectRecord *) {}
void set_color_shading_from_tile(PropRecord *, u8 *) {}
void objSetShadeFromTile(PropRecord *, u8 *) {}
void update_color_shading(u8 *, const u8 *) {}
void objChangeShading(ObjectRecord *, const coord3d *, const Mtxf *, struct StandTile *) {}
void objPlaceOnFloor(ObjectRecord *, const coord3d *, const Mtxf *, struct StandTile *, const coord3d *) {}
void objPlaceOnWall(ObjectRecord *, const coord3d *, const Mtxf *, struct StandTile *, const coord3d *) {}
void objPlaceOnFloorSimple(ObjectRecord *, const coord3d *, const Mtxf *, struct StandTile *) {}
void lerp_rgba_s32_with_rgba_f32(s32 *, s32, const rgba_f32 *) {}
Gfx *chrobjRenderProp(PropRecord *, Gfx *gdl, s32) { return gdl; }
s32 posIsWithinFogCullRange(const coord3d *, f32) { return 1; }
s32 posIsOnScreen(PropRecord *, const coord3d *, f32, s32) { return 0; }
s32 getPropCombinedRoomsBBox2D(PropRecord *, bbox2d *) { return 0; }
void objRenderModelWithScreens(PropRecord *, ModelRenderData *, s32) {}
