// The character models of the test cartridge: a body and a head, authored in
// the cartridge's model-file form (switch table, 12-byte texture rows, 24-byte
// nodes with segment-5 links, 16-byte vertices).
//
// The body: a header node over a pelvis group with a display list using
// compact texture commands on cartridge textures, a LOD, a switch, a BSP, a
// neck group holding the head placeholder, a collision list whose links
// point at itself, a tube whose two child entries carry image, vertex and
// triangle items, a bounding box, four spheres (one per centre and squash
// flag), a gunfire flash and a drop shadow; five texture rows (one cartridge texture,
// then one embedded texture of each texel depth). The head: a group with a
// display list and a switch, and a LOD beside it at the top level.
//
// Self-contained apart from testcart_levels (the writer), so the unit tests
// link it.
#pragma once

#include "testcart_levels.h"
#include "game/model/image_static_data.h"

#define TC_BODY_NAME "CbodytestZ"
#define TC_HEAD_NAME "CheadtestZ"
// The counts the models' header records give.
#define TC_BODY_SWITCHES 1
#define TC_BODY_TEXTURES 5
#define TC_HEAD_SWITCHES 0
#define TC_HEAD_TEXTURES 0
// Rw-data words: header 24, LOD, switch, BSP, tube and flash 1 each, the
// head placeholder and the collision list 2 each.
#define TC_BODY_RWDATA 33
#define TC_HEAD_RWDATA 2
// The cartridge texture the body's first row names; the compact commands of
// its lists name these.
#define TC_BODY_TEXNUM 5
#define TC_BODY_DL_TEXNUMS {6, 7}
// The face the pelvis's lists draw: a square of this half size around the
// joint in x and y, shaded in this colour (red, green, blue, alpha), textured
// with this many texels across in s and t (odd, so the joint sits on a texel's
// centre).
#define TC_BODY_FACE_HALF 10
#define TC_BODY_FACE_RGBA 0xFF8040FFu
#define TC_BODY_FACE_TEXELS 3
// The embedded textures: 4 x 2 texels, rows 1 to 4 with depths 0 to 3.
#define TC_EMBED_W 4
#define TC_EMBED_H 2
// The collision list's three vertices link to it with these vertex indices.
#define TC_BODY_COLL_VERTICES 3
// Quads of the primary display-list node.
#define TC_BODY_QUADS 2
// The tube: child entries (its view table names 0 and 1 in turn) and
// vertices.
#define TC_BODY_TUBE_ENTRIES 2
#define TC_BODY_TUBE_VERTICES 8
// The pelvis's box: its part and x, y, z bounds in the pelvis's space.
#define TC_BODY_BOX_PART 11
#define TC_BODY_BOX_BOUNDS {-15.0f, 15.0f, -10.0f, 25.0f, -10.0f, 10.0f}
// The shadow's half sizes.
#define TC_BODY_SHADOW_HALF_X 12.0f
#define TC_BODY_SHADOW_HALF_Z 18.0f

// A sphere node of the body: its node flags, part, radius, position (read
// with the position flag) and the two squash scales.
struct TcSphere {
    uint32_t flags;
    int32_t part;
    float radius, x, y, z, scale1, scale2;
};
#define TC_SPHERE_AT_POS 0x100u
#define TC_SPHERE_MIDPOINT 0x200u // centred between the pelvis and the neck
#define TC_SPHERE_SQUASH2 0x400u
#define TC_SPHERE_SQUASH_X 0x800u
#define TC_BODY_SPHERES 4
#define TC_BODY_SPHERE_ROWS                                                                                            \
    {                                                                                                                  \
        {TC_SPHERE_AT_POS, 21, 6.0f, 0.0f, 30.0f, 0.0f, 0.0f, 0.0f},                                                   \
            {TC_SPHERE_MIDPOINT, 22, 5.0f, 1.5f, -2.5f, 3.5f, 0.0f, 0.0f},                                             \
            {TC_SPHERE_SQUASH2, 23, 4.0f, 7.0f, 8.0f, 9.0f, 0.0f, -0.9f},                                              \
            {TC_SPHERE_SQUASH_X, 24, 3.0f, -1.0f, -2.0f, -3.0f, -0.75f, 0.5f},                                         \
    }

TcLevelFile tcBodyModel(void);
TcLevelFile tcHeadModel(void);
// The stored bytes of an embedded texture of depth d as the cartridge holds
// them (big-endian texels), and the texel values they stand for.
uint32_t tcEmbedBytes(int depth);
uint32_t tcEmbedTexel(int depth, int i);

void tcBodyModelBytes(std::vector<uint8_t> &out);
void tcHeadModelBytes(std::vector<uint8_t> &out);

// ---- the prop models of stage 33 ----
// Each a group over a bounding-box node and a one-colour box drawn from its
// eight corners; no switches or textures. The crate's box is a collision
// list (drawn from its instance's vertices, which damage deforms). Bounds in model units (xmin, xmax,
// ymin, ymax, zmin, zmax), colour as red, green, blue, alpha. Objects stand
// on their model's origin; a door's model is centred on it, as the door
// stands at its box's centre.
struct TcPropModel {
    int model;
    float bounds[6];
    uint32_t rgba;
};
#define TC_PROP_MODELS 6
#define TC_PROP_MODEL_ROWS                                                                                             \
    {                                                                                                                  \
        {TC_DAM_MODEL_BOX, {-20, 20, 0, 40, -20, 20}, TC_DAM_RGBA_BOX},                                                \
            {TC_DAM_MODEL_DOOR, {-100, 100, -80, 80, -5, 5}, TC_DAM_RGBA_DOOR},                                        \
            {TC_DAM_MODEL_PANE, {-15, 15, 0, 160, -2, 2}, TC_DAM_RGBA_PANE},                                           \
            {TC_DAM_MODEL_KEY, {-5, 5, 0, 2, -3, 3}, TC_DAM_RGBA_KEY},                                                 \
            {TC_DAM_MODEL_PISTOL, {-50, 50, 0, 30, -100, 100}, TC_DAM_RGBA_PISTOL},                                    \
            {TC_DAM_MODEL_HAT, {-100, 100, 200, 280, -100, 100}, TC_DAM_RGBA_HAT},                                     \
    }
extern const TcPropModel kTcPropModels[TC_PROP_MODELS];
// Stage 32's: four flat boxes of one colour each.
#define TC_PICK_MODELS 4
extern const TcPropModel kTcPickModels[TC_PICK_MODELS];
// The thrown grenade's and the rocket's models (196 and 202; testcart_guns.h).
#define TC_THROWN_MODELS 2
#define TC_THROWN_MODEL_GRENADE 196
#define TC_THROWN_MODEL_ROCKET 202
#define TC_THROWN_RGBA_GRENADE 0x305020FFu
#define TC_THROWN_RGBA_ROCKET 0x808890FFu
extern const TcPropModel kTcThrownModels[TC_THROWN_MODELS];
// The match weapon sets' pickup models other than the sidearm (191) and the
// grenade (196): a box of one colour each, the sidearm's size, so that every
// weapon a set places lies in the arena.
#define TC_MP_WEAPON_MODELS 19
#define TC_MP_WEAPON_MODEL_ROWS                                                                                        \
    {184, 185, 187, 188, 189, 190, 193, 195, 197, 199, 200, 201, 204, 205, 207, 208, 209, 210, 211}
#define TC_MP_WEAPON_RGBA 0xC08030FFu
extern const int kTcMpWeaponModels[TC_MP_WEAPON_MODELS];
// The title screens' flat models: the legal page, the console maker's logo
// and the title logo (prop models 319, 276 and 277).
#define TC_TITLE_MODELS 3
#define TC_TITLE_MODEL_LEGAL 319
#define TC_TITLE_MODEL_PAVROSTA 276
#define TC_TITLE_MODEL_KELDAROTH 277
extern const TcPropModel kTcTitleModels[TC_TITLE_MODELS];
// Stage 34's hats of kinds 3 and 5 (testcart_levels.h).
#define TC_COMBAT_HATS 2
#define TC_COMBAT_RGBA_HAT_KIND3 0xA03070FFu
#define TC_COMBAT_RGBA_HAT_KIND5 0x30A0A0FFu
extern const TcPropModel kTcCombatHats[TC_COMBAT_HATS];
// The sidearm (the pistol, model 191) starts with three switch words:
// switch 0 its gunfire node at the muzzle, switch 2 a toggle over a flash
// box in front of it (both hidden until the holder fires).
#define TC_SIDEARM_SWITCHES 3
#define TC_SIDEARM_GUNFIRE_SWITCH 0
#define TC_SIDEARM_FLASH_SWITCH 2
#define TC_SIDEARM_FLASH_SIZE 60.0f
#define TC_SIDEARM_RGBA_FLASH 0xFFE040FFu
// The hit parts a box reports: a held weapon's, a hat's (hat models
// TC_HAT_MODEL_FIRST to _LAST), otherwise the model's own number.
#define TC_HIT_PART_GUN 100
#define TC_HIT_PART_HAT 110
#define TC_HAT_MODEL_FIRST 212
#define TC_HAT_MODEL_LAST 223
int tcPropHitPart(int model);
const TcPropModel *tcPropModel(int model);
TcLevelFile tcPropModelFile(int model);
void tcPropModelBytes(int model, std::vector<uint8_t> &out);
// The parts of a one-box model: its group and bounding-box records, and its
// list (matrix 0, the eight corners from the given address, twelve faces)
// followed by the corners in one colour; a list may load another of the
// instance's matrices.
void tcBoxGroupRecords(TcLevelWriter &w, int model, const float bounds[6]);
// A model list drawn as type 1 (lit and textured) loads a texture before
// its vertices: the models here are plain colours, so they load a texture
// whose every texel is white (the impacts' first, an intensity picture),
// which leaves the vertex colours as they are.
#define TC_MODEL_WHITE_TEXNUM ((uint32_t)kImgStaticRuns[IMGS_IMPACT].first)
// The box list's bytes: the texture command (when textured), the matrix, the
// vertices, twelve triangles and the end.
#define TC_BOX_LIST_BYTES(textured) (((textured) ? 4 : 3) + 12) * 8
void tcBoxListAndCorners(TcLevelWriter &w, uint32_t vertices, const float bounds[6], uint32_t rgba, int mtx = 0,
                         bool textured = true);
