// Drawing the first-person guns and the beams (see gundraw.h).
#include "game/player/gundraw.h"

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/model/texdl.h"
#include "game/player/beam.h"
#include "game/player/gunfire.h"
#include "game/player/gunfire_internal.h"
#include "game/player/gunhand.h"
#include "game/player/gunmodel.h"
#include "game/player/gunmodels_table.h"
#include "game/player/items.h"
#include "game/player/jarnlife.h"
#include "game/player/player.h"
#include "game/player/watchitems.h"
#include "game/prop/monitor.h"
#include "game/prop/setupfile.h"
#include "libzorta/gu/gu.h"
#include "deb.h"
#include "port_env.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#define GD_PI 3.1415927f

// Display-list commands the pass writes.
#define GD_CMD_PROJECTION 0x01030040u // load the projection matrix
#define GD_CMD_MODELVIEW 0x01020040u  // load the model-view matrix
#define GD_CMD_PERSPNORM 0xBC00000Eu  // move word: perspective normalisation
#define GD_CMD_NUM_LIGHTS 0xBC000002u // move word: the number of lights
#define GD_ONE_LIGHT 0x80000040u
#define GD_CMD_LIGHT0 0x03860010u
#define GD_CMD_LIGHT1 0x03880010u
#define GD_CMD_LOOKAT_X 0x03840010u
#define GD_CMD_LOOKAT_Y 0x03820010u
#define GD_CMD_CLEARGEOM 0xB6000000u
#define GD_CMD_SETGEOM 0xB7000000u
#define GD_GEOM_CULL_FRONT 0x1000u
#define GD_GEOM_CULL_BACK 0x2000u
#define GD_GEOM_CULL_BOTH 0x3000u
#define GD_CMD_VTX4 0x04300040u
#define GD_CMD_TRI4 0xB1000002u
#define GD_TRI4_QUAD 0x3210u
// The texture set-up of the beams: an effect image at the upper-left texel.
#define GD_TEX_KIND_EFFECT 4
#define GD_TEX_UL 2
// Culling for ModelRenderData: back faces, front faces (the mirrored gun).
#define GD_CULL_BACK 3
#define GD_CULL_FRONT 2

// The depth bias of items with flag 0x400, in normalised depth.
#define GD_DEPTH_BIAS 0.002f

// The guns are drawn in a depth range of their own.
#define GD_GUN_NEAR 0.0f
#define GD_GUN_FAR 300.0f

// Beams: half widths, the far end's taper, the laser glow's widths.
#define GD_BEAM_HALF_LASER 50.0f
#define GD_BEAM_HALF_TRACER 30.0f
#define GD_BEAM_TAPER 0.9f
#define GD_BEAM_GLOW_NEAR_END 1.27278f
#define GD_BEAM_GLOW_FAR_END 1.4142f

// Matrices a moving part may carry along.
#define GD_MOVE_SLOTS_MAX 64
// The gunprobe line: at most once this many frames.
#define GD_PROBE_FRAMES 30

ModelSkeleton skeleton_gun_revolver, skeleton_gun_kf7;

static s32 sDumpJarn = -1;
// The rocket launcher's screen runs an animation of its own.
static MonitorRecord sRocketScreen;
static s32 sProbeFrames, sProbeLast = -GD_PROBE_FRAMES;

void gunDrawTestReset(void) {
    sDumpJarn = -1;
    memset(&sRocketScreen, 0, sizeof sRocketScreen);
    sProbeFrames = 0;
    sProbeLast = -GD_PROBE_FRAMES;
}

static f32 gdRandom01(void) {
    return (f32)((f64)randomGetNext() / 4294967296.0);
}

static bool gdHandOk(s32 hand) {
    return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT);
}

Model *gunHandModel(s32 hand) {
    static_assert(sizeof(((PlayerHand *)nullptr)->gun_model) >= MODEL_PLAIN_BYTES, "a plain instance fits");
    return gdHandOk(hand) ? (Model *)(void *)g_CurrentPlayer->hands[hand].gun_model : nullptr;
}

ModelFileHeader *gunHandModelFile(s32 hand) {
    if (!gdHandOk(hand)) return nullptr;
    player *p = g_CurrentPlayer;
    ModelFileHeader *h = (ModelFileHeader *)p->copy_of_body_obj_header[hand];
    if (p->hand_invisible[hand] != 1 || p->hand_item[hand] == ITEM_UNARMED || !h || !h->isLoaded)
        return nullptr;
    if (!modelPtrUsable(h->RootNode) || h->RootNode == &s_portEmptyModelNode || h->numMatrices <= 0)
        return nullptr;
    // The instance's words live in the hand record.
    if (h->numRecords > (s16)(sizeof p->hands[hand].modeldatas / sizeof(u32))) return nullptr;
    return h;
}

ModelNode *gunModelPart(const ModelFileHeader *header, s32 part) {
    if (!header || !header->Switches || part < 0 || part >= header->numSwitches) return nullptr;
    ModelNode *n = header->Switches[part];
    return modelPtrUsable(n) ? n : nullptr;
}

coord3d gunModelPartPos(const ModelNode *node) {
    coord3d pos = {{0.0f, 0.0f, 0.0f}};
    for (s32 steps = 0; node && modelPtrUsable(node) && steps < MODEL_WALK_MAX_STEPS;
         steps++, node = node->Parent) {
        const u32 kind = MODELNODE_KIND(node);
        if (!modelPtrUsable(node->Data)) continue;
        const coord3d *o = kind == MODELNODE_OPCODE_GROUP || kind == MODELNODE_OPCODE_OP03
                               ? &node->Data->Group.Origin
                           : kind == MODELNODE_OPCODE_GROUPSIMPLE ? &node->Data->GroupSimple.Origin
                                                                  : nullptr;
        if (o) {
            pos.x += o->x;
            pos.y += o->y;
            pos.z += o->z;
        }
    }
    return pos;
}

s32 gunHandFlashNode(s32 hand, coord3d *out) {
    ModelNode *n = gunModelPart(gunHandModelFile(hand), GUN_PART_FLASH);
    if (!n) return 0;
    *out = gunModelPartPos(n);
    return 1;
}

s32 gunHandEjectionNode(s32 hand, coord3d *out) {
    ModelNode *n = gunModelPart(gunHandModelFile(hand), GUN_PART_EJECT);
    if (!n) return 0;
    *out = gunModelPartPos(n);
    return 1;
}

// --- The gun model each frame ------------------------------------------------------------

static void gdShow(Model *model, const ModelFileHeader *h, s32 part, s32 on) {
    ModelNode *n = gunModelPart(h, part);
    if (!n || MODELNODE_KIND(n) != MODELNODE_OPCODE_SWITCH) return;
    if (u32 *rw = modelGetNodeRwData(model, n)) rw[0] = on ? 1 : 0;
}

// The matrix slot a part moves (its nearest matrix above), -1 for none or
// the gun's own (slot 0: moving it would move the whole gun).
static s32 gdPartSlot(const ModelFileHeader *h, s32 part) {
    ModelNode *n = gunModelPart(h, part);
    if (!n) return -1;
    s32 slot = modelFindNodeMtxIndex(n, 0);
    return slot > 0 && slot < h->numMatrices ? slot : -1;
}

// Moves a part, and everything the walk placed below it, by local (in the
// part's own space): every matrix of its subtree becomes M local M^-1 times
// itself, M the part's matrix.
static void gdMovePart(Model *model, const ModelFileHeader *h, s32 part, const Mtxf *local) {
    s32 slot = gdPartSlot(h, part);
    if (slot < 0) return;
    Mtxf *list = model->render_pos;
    Mtxf inv, a, delta;
    matrix_4x4_invert_affine(&list[slot], &inv);
    matrix_4x4_multiply(&list[slot], local, &a);
    matrix_4x4_multiply(&a, &inv, &delta);
    ModelNode *top = gunModelPart(h, part);
    // The part's group and the groups below it.
    ModelNode *n = top;
    for (s32 up = 0; n && MODELNODE_KIND(n) != MODELNODE_OPCODE_GROUP &&
                     MODELNODE_KIND(n) != MODELNODE_OPCODE_GROUPSIMPLE;
         up++)
        n = up < MODEL_WALK_MAX_STEPS && modelPtrUsable(n->Parent) ? n->Parent : nullptr;
    if (!n) return;
    bool moved[GD_MOVE_SLOTS_MAX] = {};
    auto move = [&](ModelNode *x) {
        s32 s = modelFindNodeMtxIndex(x, 0);
        if (s < 0 || s >= h->numMatrices || s >= GD_MOVE_SLOTS_MAX || moved[s]) return;
        moved[s] = true;
        Mtxf out;
        matrix_4x4_multiply(&delta, &list[s], &out);
        list[s] = out;
    };
    move(n);
    s32 steps = 0;
    for (ModelNode *x = n->Child; x && modelPtrUsable(x) && ++steps <= MODEL_WALK_MAX_STEPS;
         x = modelTreeNext(x, n, true))
        move(x);
}

// The revolver's cylinder and hammer.
static void gdRevolver(Model *model, const ModelFileHeader *h, s32 item, const PlayerHand *hd) {
    const bool press = hd->weapon_action_state == GUN_ANIM_STATE_TRIGGER_PRESS;
    f32 cyl;
    if (item == ITEM_RUGER) {
        cyl = press ? (f32)(hd->state_ticks - 6 * hd->weapon_ammo_in_magazine + 30) * 2.0f * GD_PI / 36.0f
                    : (f32)(6 - hd->weapon_ammo_in_magazine) * 2.0f * GD_PI / 6.0f;
    } else {
        cyl = press && hd->state_ticks <= 5 ? (f32)hd->state_ticks * 2.0f * GD_PI / 36.0f : 0.0f;
    }
    Mtxf r;
    matrix_4x4_set_rotation_around_z(cyl, &r);
    gdMovePart(model, h, GUN_PART_CYLINDER, &r);
    if (press) {
        f32 a = hd->state_ticks <= 2 ? -(f32)hd->state_ticks * GD_PI / 18.0f
                                     : -(f32)(6 - hd->state_ticks) * GD_PI / 18.0f;
        matrix_4x4_set_rotation_around_x(a, &r);
        gdMovePart(model, h, GUN_PART_HAMMER, &r);
    }
}

// A flash plane facing the camera at the muzzle, with a random roll.
static void gdFlashPlane(Model *model, const ModelFileHeader *h, s32 part, const coord3d *camPos, f32 scale) {
    s32 slot = gdPartSlot(h, part);
    if (slot < 0) return;
    Mtxf m;
    matrix_4x4_set_rotation_around_z(gdRandom01() * 2.0f * GD_PI, &m);
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++)
            m.m[r][c] *= scale * GUN_MODEL_SCALE;
    m.m[3][0] = camPos->x;
    m.m[3][1] = camPos->y;
    m.m[3][2] = camPos->z;
    model->render_pos[slot] = m;
}

// The muzzle flash: hidden unless flash_on, placed at the flash node, turned
// and scaled at random and stretched along z.
static void gdFlash(Model *model, const ModelFileHeader *h, s32 item, const PlayerHand *hd) {
    ModelNode *n = gunModelPart(h, GUN_PART_FLASH);
    if (!n) return;
    const WeaponStats *ws = get_ptr_item_statistics(item);
    coord3d pos = gunModelPartPos(n);
    Mtxf m, t;
    matrix_4x4_set_identity_and_position(&pos, &m);
    if (jarnwalkItemCheckBitflags(item, 0x1)) {
        Mtxf r;
        matrix_4x4_set_rotation_around_z(gdRandom01() * 2.0f * GD_PI, &r);
        matrix_4x4_multiply(&m, &r, &t);
        m = t;
    }
    f32 s = 1.0f + 0.25f * gdRandom01();
    for (s32 c = 0; c < 3; c++) {
        m.m[0][c] *= s;
        m.m[1][c] *= s;
        m.m[2][c] *= s * ws->MuzzleFlashExtension;
    }
    s32 slot = gdPartSlot(h, GUN_PART_FLASH);
    if (slot >= 0) matrix_4x4_multiply(&model->render_pos[0], &m, &model->render_pos[slot]);
    if (!hd->flash_on) return;
    coord3d cam;
    matrix_4x4_transform_vector(&model->render_pos[0], &pos, &cam);
    gdFlashPlane(model, h, GUN_PART_FLASH2, &cam, s);
    if (h->Skeleton == &skeleton_gun_kf7) gdFlashPlane(model, h, GUN_PART_FLASH3, &cam, s);
}

// A rotation by angle about a unit axis (the same turn as about y for
// (0, 1, 0)).
static void gdAxisRotation(const coord3d *a, f32 angle, Mtxf *m) {
    const f32 c = cosf(angle), s = sinf(angle), t = 1.0f - c;
    const f32 x = a->x, y = a->y, z = a->z;
    matrix_4x4_set_identity(m);
    // Row r is where axis r of the part goes.
    m->m[0][0] = t * x * x + c;
    m->m[0][1] = t * x * y + s * z;
    m->m[0][2] = t * x * z - s * y;
    m->m[1][0] = t * x * y - s * z;
    m->m[1][1] = t * y * y + c;
    m->m[1][2] = t * y * z + s * x;
    m->m[2][0] = t * x * z + s * y;
    m->m[2][1] = t * y * z - s * x;
    m->m[2][2] = t * z * z + c;
}

// The tilting part turns by the trigger's angle: about the axis to node 28
// when the file has it, else about y.
static void gdTilt(Model *model, const ModelFileHeader *h, const PlayerHand *hd) {
    if (!gunModelPart(h, GUN_PART_TILT)) return;
    Mtxf r;
    ModelNode *axisNode = gunModelPart(h, GUN_PART_TILT_AXIS);
    coord3d axis = {{0.0f, 1.0f, 0.0f}};
    if (axisNode) {
        coord3d a = gunModelPartPos(axisNode), b = gunModelPartPos(gunModelPart(h, GUN_PART_TILT));
        coord3d d = {{a.x - b.x, a.y - b.y, a.z - b.z}};
        f32 len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 0.0f) axis = {{d.x / len, d.y / len, d.z / len}};
    }
    gdAxisRotation(&axis, hd->trigger_part_angle, &r);
    gdMovePart(model, h, GUN_PART_TILT, &r);
}

static bool gdDumpJarn(void) {
    if (sDumpJarn < 0) sDumpJarn = portEnvGet("QV_DUMP_JARN") != nullptr;
    return sDumpJarn != 0;
}

static void gdProbe(const ModelFileHeader *h, s32 item, const PlayerHand *hd) {
    if (!gdDumpJarn() || (item != ITEM_RUGER && item != ITEM_ZALVENGUN && item != ITEM_GRENADELAUNCH)) return;
    if (sProbeFrames - sProbeLast < GD_PROBE_FRAMES) return;
    sProbeLast = sProbeFrames;
    fprintf(stderr, "gunprobe: item=%d skel=%p want=%p sw4=%p sw5=%p state=%d f890=%d recoilback=%f\n", item,
            (void *)h->Skeleton, (void *)&skeleton_gun_revolver, (void *)gunModelPart(h, GUN_PART_CYLINDER),
            (void *)gunModelPart(h, GUN_PART_HAMMER), hd->weapon_action_state, hd->state_ticks,
            (f64)get_ptr_item_statistics(item)->RecoilBack);
}

// Whether the hand's gun is shown this frame.
static bool gdGunShown(s32 hand, s32 item, const ModelFileHeader *h) {
    const PlayerHand *hd = &g_CurrentPlayer->hands[hand];
    if (!h || !get_ptr_weapon_model_header_line(item)) return false;
    if (!jarnwalkItemCheckBitflags(item, 0x800) || jarnwalkItemCheckBitflags(item, 0x2000)) return false;
    if (hd->weapon_action_state == GUN_ANIM_STATE_SWITCH_SWAP ||
        hd->weapon_action_state == GUN_ANIM_STATE_SWITCH_HOLD)
        return false;
    if (jarnwalkItemCheckBitflags(item, 0x2) && hd->weapon_ammo_in_magazine <= 0) return false;
    return true;
}

void gunUpdateGunModel(s32 hand) {
    if (!gdHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    PlayerHand *hd = &p->hands[hand];
    if (hand == GUNRIGHT) sProbeFrames++;
    hd->gun_model_visible = 0;
    s32 item = get_item_in_hand_or_watch_menu(hand);
    ModelFileHeader *h = gunHandModelFile(hand);
    if (!gdGunShown(hand, item, h)) return;
    // 1. The instance and its matrices from the frame's memory.
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)h->numMatrices);
    if (!list) return;
    for (s32 i = 0; i < h->numMatrices; i++)
        matrix_4x4_set_identity(&list[i]);
    Model *model = gunHandModel(hand);
    memset(model, 0, MODEL_PLAIN_BYTES);
    modelInit(model, h, hd->modeldatas);
    model->render_pos = list;
    // The parts shown: the hand's own, the held item, the flash, the cuffs,
    // the shells and the screen.
    gunSetHandOnlyParts(model, 1);
    gunSetHeldItemParts(model, hd->held_item_visible);
    gdShow(model, h, GUN_PART_FLASH, hd->flash_on);
    gdShow(model, h, GUN_PART_FLASH2, hd->flash_on);
    gdShow(model, h, GUN_PART_FLASH3, hd->flash_on && h->Skeleton == &skeleton_gun_kf7);
    jarnviewSelectCuff(model, h, GUN_PART_CUFF);
    if (h->numSwitches > GUN_PART_SHELLS_A) {
        for (s32 i = 0; i < 5; i++) {
            gdShow(model, h, GUN_PART_SHELLS_A + i, i < hd->numvisibleshells);
            gdShow(model, h, GUN_PART_SHELLS_B + i, i < hd->numvisibleshells);
        }
    }
    if (h->numSwitches > GUN_PART_SCREEN) gdShow(model, h, GUN_PART_SCREEN, 1);
    // The gun's matrix at a tenth scale; a mirrored left gun for items with
    // flag 0x400.
    Mtxf base = hd->gunmtx_camspace;
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++)
            base.m[r][c] *= GUN_MODEL_SCALE;
    if (hand == GUNLEFT && jarnwalkItemCheckBitflags(item, 0x400))
        for (s32 c = 0; c < 3; c++)
            base.m[0][c] = -base.m[0][c];
    ModelRenderData rd = {};
    rd.basemtx = &base;
    rd.mtxlist = list;
    instcalcmatrices(&rd, model);
    // 2. to 4. The moving parts.
    if (h->Skeleton == &skeleton_gun_revolver) gdRevolver(model, h, item, hd);
    gdFlash(model, h, item, hd);
    gdTilt(model, h, hd);
    Mtxf bolt;
    coord3d back = {{0.0f, 0.0f, hd->bolt_offset}};
    matrix_4x4_set_identity_and_position(&back, &bolt);
    gdMovePart(model, h, GUN_PART_BOLT, &bolt);
    // 5.
    gdProbe(h, item, hd);
    hd->gun_model_visible = 1;
    // 6. The beam of the shot.
    if (get_hands_firing_status(hand)) {
        if (item == ITEM_LASER || item == ITEM_WATCHLASER) {
            gunCreateBeamForHand(hand);
        } else if ((item >= ITEM_WPPK && item <= ITEM_FNP90) ||
                   (item >= ITEM_SNIPERRIFLE && item <= ITEM_GOLDWPPK)) {
            gunCreateBeamForHand(hand);
            hd->beam_shot_count++;
        }
    }
}

// --- Beams --------------------------------------------------------------------------------

static coord3d gdCross(const coord3d &a, const coord3d &b) {
    return {{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}};
}

static coord3d gdUnitTimes(coord3d v, f32 len) {
    f32 l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0.0f)) return {{0.0f, 0.0f, 0.0f}};
    return {{v.x / l * len, v.y / l * len, v.z / l * len}};
}

s32 gunBeamCorners(const BeamRecord *beam, const coord3d *viewer, coord3d *start, coord3d corners[8]) {
    if (!beam || beam->unk00 == -1) return 0;
    f32 s0 = beam->unk28 > 0.0f ? beam->unk28 : 0.0f;
    f32 s1 = s0 + beam->unk24;
    if (s1 > beam->unk1c) s1 = beam->unk1c;
    if (s1 <= s0) return 0;
    const coord3d &d = beam->delta;
    *start = {{beam->pos.x + d.x * s0, beam->pos.y + d.y * s0, beam->pos.z + d.z * s0}};
    coord3d end = {{beam->pos.x + d.x * s1, beam->pos.y + d.y * s1, beam->pos.z + d.z * s1}};
    coord3d far = {{end.x - start->x, end.y - start->y, end.z - start->z}};
    coord3d toViewer = {{viewer->x - end.x, viewer->y - end.y, viewer->z - end.z}};
    const bool laser = beam->item_id == ITEM_LASER;
    const f32 half = laser ? GD_BEAM_HALF_LASER : GD_BEAM_HALF_TRACER;
    coord3d side = gdUnitTimes(gdCross(d, toViewer), half);
    auto band = [&](coord3d *c, const coord3d &sv) {
        c[0] = {{-sv.x, -sv.y, -sv.z}};
        c[1] = sv;
        c[2] = {{far.x + sv.x * GD_BEAM_TAPER, far.y + sv.y * GD_BEAM_TAPER, far.z + sv.z * GD_BEAM_TAPER}};
        c[3] = {{far.x - sv.x * GD_BEAM_TAPER, far.y - sv.y * GD_BEAM_TAPER, far.z - sv.z * GD_BEAM_TAPER}};
    };
    band(corners, side);
    if (!laser) return 4;
    // The glow: a second band across the first, wider when the viewer is
    // nearer the start.
    coord3d toStart = {{viewer->x - start->x, viewer->y - start->y, viewer->z - start->z}};
    f32 dEnd = toViewer.x * toViewer.x + toViewer.y * toViewer.y + toViewer.z * toViewer.z;
    f32 dStart = toStart.x * toStart.x + toStart.y * toStart.y + toStart.z * toStart.z;
    f32 k = dEnd < dStart ? GD_BEAM_GLOW_NEAR_END : GD_BEAM_GLOW_FAR_END;
    band(corners + 4, gdUnitTimes(gdCross(d, side), half * k));
    return 8;
}

static void gdPut(Gfx **gdl, u32 w0, u32 w1) {
    (*gdl)->w0 = w0;
    (*gdl)->w1 = w1;
    (*gdl)++;
}

static u32 gdAddr(const void *p) {
    return (u32)(uintptr_t)p;
}

// --- The polished guns' light ------------------------------------------------------------

// The ambient and the one directional light of the polished guns, whose
// reflection map the player's look-at places.
typedef struct GunEnvmapLights {
    Light a;
    Light l;
} GunEnvmapLights;
static GunEnvmapLights g_WeaponEnvmapLight = {{{{96, 96, 96}, 0, {96, 96, 96}, 0, {0, 0, 0}, 0}},
                                              {{{255, 255, 255}, 0, {255, 255, 255}, 0, {0, 127, 0}, 0}}};

static bool gdEnvmapItem(s32 item) {
    return item == ITEM_KNIFE || item == ITEM_THROWKNIFE || (item >= ITEM_RUGER && item <= ITEM_GOLDWPPK);
}

Gfx *gunWatchItemEnvmapLight(Gfx *gdl, s32) {
    if (!gdl) return gdl;
    gdPut(&gdl, GD_CMD_NUM_LIGHTS, GD_ONE_LIGHT);
    gdPut(&gdl, GD_CMD_LIGHT0, gdAddr(&g_WeaponEnvmapLight.l));
    gdPut(&gdl, GD_CMD_LIGHT1, gdAddr(&g_WeaponEnvmapLight.a));
    if (const LookAt *look = g_CurrentPlayer ? g_CurrentPlayer->reflectlookat : nullptr) {
        gdPut(&gdl, GD_CMD_LOOKAT_X, gdAddr(&look->l[0]));
        gdPut(&gdl, GD_CMD_LOOKAT_Y, gdAddr(&look->l[1]));
    }
    return gdl;
}

Gfx *gunRenderBeam(Gfx *gdl, BeamRecord *beam, s32 flag) {
    (void)flag;
    player *p = g_CurrentPlayer;
    Mtxf *w2c = p ? camGetWorldToScreenMtxf() : nullptr;
    if (!gdl || !beam || beam->unk00 == -1 || !w2c || !p->viewtoworldmtxf || !vtxallocator) return gdl;
    coord3d viewer = {
        {p->viewtoworldmtxf->m[3][0], p->viewtoworldmtxf->m[3][1], p->viewtoworldmtxf->m[3][2]}};
    coord3d start, c[8];
    s32 n = gunBeamCorners(beam, &viewer, &start, c);
    if (n == 0) return gdl;
    const bool laser = beam->item_id == ITEM_LASER, watch = beam->item_id == ITEM_WATCHLASER;
    // White and opaque; the watch laser flickers.
    u8 rgba[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (watch) {
        rgba[3] = (u8)(150 + randomGetNext() % 50);
        if (randomGetNext() % 5 == 0) rgba[0] = rgba[1] = (u8)(156 + randomGetNext() % 100);
    }
    // The translation to the start, every element at a tenth, then the camera.
    Mtxf t, m;
    matrix_4x4_set_identity_and_position(&start, &t);
    for (s32 r = 0; r < 4; r++)
        for (s32 k = 0; k < 4; k++)
            t.m[r][k] *= 0.1f;
    matrix_4x4_multiply(w2c, &t, &m);
    Mtx *mtx = dynAllocateMatrix();
    if (!mtx) return gdl;
    matrix_4x4_f32_to_s32(&m, mtx);
    gdPut(&gdl, GD_CMD_CLEARGEOM, GD_GEOM_CULL_BOTH);
    gdPut(&gdl, GD_CMD_MODELVIEW, gdAddr(mtx));
    for (s32 band = 0; band * 4 < n; band++) {
        sImageTableEntry *img = laser || watch ? (band == 0 ? flareimage4 : flareimage5) : flareimage3;
        Vertex *v = vtxallocator(4);
        if (!v) return gdl;
        const s32 W = img ? img->width * 32 : 0, H = img ? img->height * 32 : 0;
        const s32 st[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        for (s32 k = 0; k < 4; k++) {
            const coord3d &q = c[band * 4 + k];
            v[k] = g_GunfireVertexTemplate;
            v[k].coord[0] = (s16)q.x;
            v[k].coord[1] = (s16)q.y;
            v[k].coord[2] = (s16)q.z;
            v[k].s = (s16)st[k][0];
            v[k].t = (s16)st[k][1];
            memcpy(v[k].rgba, rgba, 4);
        }
        texSelect(&gdl, img, GD_TEX_KIND_EFFECT, 1, GD_TEX_UL);
        gdPut(&gdl, GD_CMD_VTX4, gdAddr(v));
        gdPut(&gdl, GD_CMD_TRI4, GD_TRI4_QUAD);
    }
    return gdl;
}

// --- Drawing both guns --------------------------------------------------------------------

u16 gunDrawPerspNorm(void) {
    return matrix_4x4_calc_depth_scale(GD_GUN_NEAR, GD_GUN_FAR);
}

// The projection that draws the gun as if the view had the weapon field of
// view; null when no correction applies.
static Mtx *gdWfovProjection(s32 hand) {
    player *p = g_CurrentPlayer;
    f32 scale = gunWeaponFovScale();
    if (scale == 0.0f || !p->projmatrixf || !p->projmatrix) return nullptr;
    Mtxf fix, proj, out;
    gunWeaponFovAimFix(hand, &fix, scale);
    for (s32 r = 0; r < 4; r++) {
        fix.m[r][0] *= scale;
        fix.m[r][1] *= scale;
    }
    memcpy(proj.m, p->projmatrixf, sizeof proj.m);
    matrix_4x4_multiply(&proj, &fix, &out);
    Mtx *mtx = dynAllocateMatrix();
    if (mtx) guMtxF2L(out.m, mtx);
    return mtx;
}

// The projection in use (the weapon field of view's, else the player's) with
// every clip depth moved GD_DEPTH_BIAS of w nearer: a constant bias in
// normalised depth. Null without a projection.
static Mtx *gdBiasedProjection(const Mtx *wfov) {
    player *p = g_CurrentPlayer;
    if (!p->projmatrixf && !wfov) return nullptr;
    Mtxf proj;
    if (wfov) {
        guMtxL2F(proj.m, wfov);
    } else {
        memcpy(proj.m, p->projmatrixf, sizeof proj.m);
    }
    for (s32 r = 0; r < 4; r++) proj.m[r][2] -= GD_DEPTH_BIAS * proj.m[r][3];
    Mtx *mtx = dynAllocateMatrix();
    if (mtx) guMtxF2L(proj.m, mtx);
    return mtx;
}

static Gfx *gdDrawHand(Gfx *gdl, s32 hand) {
    player *p = g_CurrentPlayer;
    PlayerHand *hd = &p->hands[hand];
    if (!hd->gun_model_visible) return gdl;
    Model *model = gunHandModel(hand);
    ModelFileHeader *h = model ? model->obj : nullptr;
    if (!h || !model->render_pos) return gdl;
    s32 item = get_item_in_hand_or_watch_menu(hand);
    // 1. The beam first: the gun covers it.
    if (item != ITEM_WATCHLASER) gdl = gunRenderBeam(gdl, &hd->weapon_beam, 1);
    // 2.
    Mtx *wfov = gdWfovProjection(hand);
    if (wfov) gdPut(&gdl, GD_CMD_PROJECTION, gdAddr(wfov));
    // 3. The polished guns reflect; the others keep the frame's light.
    if (gdEnvmapItem(item)) gdl = gunWatchItemEnvmapLight(gdl, item);
    // 4. The guns' own depth range.
    gdPut(&gdl, GD_CMD_PERSPNORM, gunDrawPerspNorm());
    // 5. An animated screen (switch 16): shown, its picture run by the
    // monitor animation (the rocket launcher's by a record of its own).
    if (h->numSwitches > GUN_PART_SCREEN) {
        if (ModelNode *sw = gunModelPart(h, GUN_PART_SCREEN)) {
            gdShow(model, h, GUN_PART_SCREEN, 1);
            ModelNode *screen = MODELNODE_KIND(sw) == MODELNODE_OPCODE_SWITCH && modelPtrUsable(sw->Data) &&
                                        modelPtrUsable(sw->Data->Switch.Controls)
                                    ? sw->Data->Switch.Controls
                                    : sw;
            MonitorRecord *rec = &g_MonitorAnimController;
            if (item == ITEM_ROCKETLAUNCH) {
                if (!sRocketScreen.cmdlist) monitorRecordInit(&sRocketScreen);
                rec = &sRocketScreen;
            }
            gdl = process_monitor_animation_microcode(model, screen, rec, gdl, 0, 0);
        }
    }
    // 6.
    const bool mirrored = jarnwalkItemCheckBitflags(item, 0x400) != 0;
    // 7. Items with flag 0x400 sit a little nearer in depth than the
    // projection puts them, so the mirrored halves never fight.
    Mtx *biased = mirrored ? gdBiasedProjection(wfov) : nullptr;
    if (biased) gdPut(&gdl, GD_CMD_PROJECTION, gdAddr(biased));
    ModelRenderData rd = {};
    rd.zbufferenabled = 1;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    rd.gdl = gdl;
    rd.envcolour = ((u32)p->tileColor[0] << 24) | ((u32)p->tileColor[1] << 16) | ((u32)p->tileColor[2] << 8) |
                   p->tileColor[3];
    // 7. Items with flag 0x400 cull the side matching the hand.
    rd.cullmode = mirrored ? (hand == GUNLEFT ? GD_CULL_FRONT : GD_CULL_BACK) : 0;
    subdraw(&rd, model);
    gdl = rd.gdl;
    if (item == ITEM_ROCKETLAUNCH && hd->rocket) {
        Model *rm = hd->rocket->model;
        if (rm && rm->render_pos && rm->obj && rm->obj->isLoaded) {
            rd.gdl = gdl;
            subdraw(&rd, rm);
            gdl = rd.gdl;
        }
        if (hd->firedrocket) {
            hd->rocket = nullptr;
            hd->firedrocket = 0;
        }
    }
    if (mirrored) gdPut(&gdl, GD_CMD_CLEARGEOM, GD_GEOM_CULL_BOTH);
    // The drawing reads the matrices in their fixed-point form.
    jarnviewTransformManyPosToViewMatrix(model->render_pos, h->numMatrices);
    // 8.
    gdPut(&gdl, GD_CMD_PERSPNORM, (u32)viGetPerspNorm());
    if (wfov || biased) gdPut(&gdl, GD_CMD_PROJECTION, gdAddr(p->projmatrix));
    if (item == ITEM_WATCHLASER) gdl = gunRenderBeam(gdl, &hd->weapon_beam, 1);
    return gdl;
}

Gfx *gunRenderFirstPersonGunModels(Gfx *gdl) {
    if (!g_CurrentPlayer || !gdl) return gdl;
    gdl = gdDrawHand(gdl, GUNRIGHT);
    return gdDrawHand(gdl, GUNLEFT);
}
