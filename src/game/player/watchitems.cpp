// The item and pad models on the watch's pages.
#include "game/player/watchitems.h"

#include "game/core/dyn.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/gunhand.h"
#include "game/player/gunmodel.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/watchview.h"
#include "port_console.h"
#include "port_joy.h"

#include <stdio.h>

// Draws an inventory item or the control pad as a 3D model into a display list. Either drawing
// first asks for its model in the right hand's slot and returns the list unchanged until that slot
// reports a loaded model. It then rebuilds a static instance on the slot's header, fills a newly
// allocated matrix list, draws, and finally converts that list in place. The pad can be drawn a
// second time as separate parts seen from above, placed by a button layout and moved by live pad
// input.
#define WI_DEG_TO_RAD 0.017453292f
#define WI_PI 3.1415927f
// Every this many calls the debug lines are printed.
#define WI_DUMP_EVERY 31
// Render modes of the model drawing (prop kinds).
#define WI_MODE_PAD 1
#define WI_MODE_ITEM 4
#define WI_MODE_FADED 5
// Goes to wiDraw as the fog word of the faded mode; the alpha travels separately as the
// environment word.
#define WI_PAD_FADE_ENV 0xFFFFFF00u
// Switches of the held-item drawing.
#define WI_SWITCH_HIDDEN 1
#define WI_SWITCH_SCREEN 16
#define WI_SWITCHES_EXTRA 18

// The initialisers are positional: 19 words left at zero, then the anchors in part order from
// start to z. wiAnchor indexes them in that same order.
const WatchContButtonPositions g_1ContButtonPositions = {
    {0},
    {{-900, 200, -45}},  {{715, 200, 393}},  {{-875, 200, -210}}, {{900, 200, -260}},
    {{900, 200, -160}},  {{850, 200, -210}}, {{950, 200, -210}},  {{900, 200, 128}},
    {{900, 200, -45}},   {{-820, 200, -389}}, {{820, 200, -389}}, {{-830, 200, 78}},
};

// Buttons a two-pad layout leaves unlabelled sit out of view.
#define WI_NO_LABEL {{2000, 0, 2000}}
#define WI_TWO_PAD_WORDS {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2000, 0, 2000}

// Only the stick, A, B and Z have real anchors, stacked at x = -600; the right pad's layout
// mirrors them at x = 600.
const WatchContButtonPositions g_2ContLeftButtonPositions = {
    WI_TWO_PAD_WORDS,
    WI_NO_LABEL,         {{-600, 200, 500}}, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL,
    {{-600, 200, 240}},  {{-600, 200, 110}}, WI_NO_LABEL, WI_NO_LABEL, {{-600, 200, 320}},
};

const WatchContButtonPositions g_2ContRightButtonPositions = {
    WI_TWO_PAD_WORDS,
    WI_NO_LABEL,        {{600, 200, 500}}, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL, WI_NO_LABEL,
    {{600, 200, 240}},  {{600, 200, 110}}, WI_NO_LABEL, WI_NO_LABEL, {{600, 200, 320}},
};

// Each instance is initialised again on every draw by wiStart, so switch settings have to be made
// anew each time.
static Model sItemModel, sPadModel;
static u32 sItemWords[WATCH_ITEM_RWDATA_MAX], sPadWords[WATCH_ITEM_RWDATA_MAX];
// Advances on each item call that gets past the null checks, whether or not dumping is on.
static s32 sItemCalls;

void watchItemsTestReset(void) { sItemCalls = 0; }

s32 watchItemShownAs(s32 item) { return item == ITEM_TRIGGER || item == ITEM_WATCHLASER ? ITEM_WATCHMAGNETATTRACT : item; }

// A missing table, an index out of range or an empty entry is ignored, so callers may name
// switches that a model lacks. The value goes into the instance's own node words, which is why
// wiStart has to run first.
static void wiSetSwitch(Model *model, s32 n, s32 on) {
    ModelFileHeader *h = model->obj;
    if (!h->Switches || n < 0 || n >= h->numSwitches || !h->Switches[n]) return;
    u32 *w = modelGetNodeRwData(model, h->Switches[n]);
    if (w) w[0] = on ? 1u : 0u;
}

static ModelNode *wiSwitch(const ModelFileHeader *h, s32 n) {
    return h->Switches && n >= 0 && n < h->numSwitches ? h->Switches[n] : nullptr;
}

// The right hand's slot holds a loaded model for the item asked.
static ModelFileHeader *wiSettledHeader(void) {
    if (!Gun_hand_without_item(GUNRIGHT) || get_itemtype_in_hand(GUNRIGHT) == ITEM_UNARMED) return nullptr;
    ModelFileHeader *h = get_ptr_itemheader_in_hand(GUNRIGHT);
    // Callers write list[0] without a check of their own, so a header with no matrices counts as
    // not loaded.
    return h && h->RootNode && h->numMatrices > 0 ? h : nullptr;
}

// A fresh instance on the slot's header with a matrix list of identities;
// null when the model needs more words than an instance here has.
static Mtxf *wiStart(Model *model, u32 *words, ModelFileHeader *h) {
    // This test must stay ahead of modelInit, which is handed a words array of exactly this limit:
    // 256 records pass, 257 are refused.
    const s32 records = modelCalculateRwDataLen(h);
    if (records > WATCH_ITEM_RWDATA_MAX) {
        // Remembers only the last refused root, so the same model drawn every frame is logged
        // once.
        static const ModelNode *sLogged;
        if (sLogged != h->RootNode) {
            sLogged = h->RootNode;
            portConLogf("qv: watch: item model has %d node records (at most %d) - not drawn\n", records,
                        WATCH_ITEM_RWDATA_MAX);
        }
        return nullptr;
    }
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)h->numMatrices);
    if (!list) return nullptr;
    // Callers fill in only the entries they know, and the others must still hold a valid matrix.
    for (s32 i = 0; i < h->numMatrices; i++) matrix_4x4_set_identity(&list[i]);
    modelInit(model, h, words);
    // The instance and the caller share this one list, so entries written after the return are the
    // ones drawn.
    model->render_pos = list;
    return list;
}

// With base on the left, the node's offset is carried through base's rotation and scale before
// base's own position is added.
static void wiTranslateTo(Model *model, ModelNode *node, const Mtxf *base, Mtxf *out) {
    coord3d pos;
    getpartoffset(model, node, &pos);
    Mtxf t;
    matrix_4x4_set_identity_and_position(&pos, &t);
    matrix_4x4_multiply(base, &t, out);
}

// The colour a caller gives goes where the drawing's render mode blends it:
// mode 4 takes it as its environment word, mode 5 as its fog word with the
// alpha as the environment word.
static Gfx *wiDraw(Gfx *gdl, Model *model, s32 mode, u32 envcolour, u32 fogcolour) {
    ModelRenderData rd = {};
    rd.gdl = gdl;
    rd.zbufferenabled = 1;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    rd.PropType = mode;
    rd.envcolour = envcolour;
    rd.fogcolour = fogcolour;
    subdraw(&rd, model);
    return rd.gdl;
}

// A missing root prints as dead in the dump instead of being dereferenced.
static u32 wiRootWord(const ModelNode *root) { return root ? root->Opcode : 0xDEADu; }

Gfx *set_enviro_fog_for_items_in_solo_watch_menu(Gfx *gdl, s32 item, const Mtxf *mtx, s32 alpha, u32 envcolour) {
    if (!gdl || !mtx || !g_CurrentPlayer) return gdl;
    // Mapped before anything else, so the slot request, the header lookup, the flags and the light
    // all use the id that is really shown.
    item = watchItemShownAs(item);
    gunShowItemInHand(GUNRIGHT, item);
    // The count is tested before it advances, so calls 0, 31, 62 and so on print.
    const bool dump = watchDumpJarnOn() && sItemCalls % WI_DUMP_EVERY == 0;
    sItemCalls++;
    const bool hasHeader = get_ptr_weapon_model_header_line(item) != nullptr;
    const bool hidden = jarnwalkItemCheckBitflags(item, WEAPONSTATBITFLAG_WATCHDISPLAY) != 0;
    if (dump) {
        printf("watch3d: item=%d handfree=%d itemtype=%d hdrline=%d hideflag=%d\n", item,
               Gun_hand_without_item(GUNRIGHT), get_itemtype_in_hand(GUNRIGHT), hasHeader ? 1 : 0, hidden ? 1 : 0);
        fflush(stdout);
    }
    // The dump above comes before this exit, so an item whose model does not settle still leaves a
    // line.
    ModelFileHeader *h = wiSettledHeader();
    if (!h || !hasHeader || hidden) return gdl;
    Model *model = &sItemModel;
    Mtxf *list = wiStart(model, sItemWords, h);
    if (!list) return gdl;
    gunSetHandOnlyParts(model, 0);
    gunSetHeldItemParts(model, 1);
    wiSetSwitch(model, WI_SWITCH_HIDDEN, 0);
    list[0] = *mtx;
    // Revolvers need their moving parts placed by hand. Switches 4 and 5 use the fixed matrices 3
    // and 4, while 6 and 7 look up their matrix index; a missing node yields -1 and is skipped.
    if (h->Skeleton == &skeleton_gun_revolver) {
        for (s32 n = 4; n <= 5; n++) {
            ModelNode *node = wiSwitch(h, n);
            if (node && n - 1 < h->numMatrices) wiTranslateTo(model, node, mtx, &list[n - 1]);
        }
        for (s32 n = 6; n <= 7; n++) {
            ModelNode *node = wiSwitch(h, n);
            const s32 at = node ? modelFindNodeMtxIndex(node, 0) : -1;
            if (at >= 0 && at < h->numMatrices) wiTranslateTo(model, node, mtx, &list[at]);
        }
    }
    if (h->numSwitches > WI_SWITCHES_EXTRA) {
        // The loop may run past the table because wiSetSwitch checks each index: with 20 entries,
        // 18 and 19 are turned on and 20 to 27 do nothing.
        for (s32 n = 18; n <= 27; n++) wiSetSwitch(model, n, 1);
    }
    modelUpdateNodeRelations(model);
    // The range test relies on the ids from ITEM_RUGER to ITEM_GOLDWPPK being consecutive. The
    // light's commands must precede the model's in the list.
    if (item == ITEM_KNIFE || item == ITEM_THROWKNIFE || (item >= ITEM_RUGER && item <= ITEM_GOLDWPPK))
        gdl = gunWatchItemEnvmapLight(gdl, item);
    if (h->numSwitches > WI_SWITCH_SCREEN) wiSetSwitch(model, WI_SWITCH_SCREEN, 0);
    // Taken after the light, so the dump's emitted count covers the model's commands alone.
    Gfx *before = gdl;
    gdl = alpha < 255 ? wiDraw(gdl, model, WI_MODE_FADED, (u32)alpha, envcolour)
                      : wiDraw(gdl, model, WI_MODE_ITEM, envcolour, 0);
    if (dump) {
        printf("watch3d2: item=%d emitted=%d numMtx=%d root=%08x obj=%08x rootop=%04x\n", item, (int)(gdl - before),
               h->numMatrices, (unsigned)(uintptr_t)h->RootNode, (unsigned)(uintptr_t)h, wiRootWord(h->RootNode));
        fflush(stdout);
    }
    // Comes last because it converts the matrices in place; the list must not be used as float
    // matrices afterwards.
    jarnviewTransformManyPosToViewMatrix(list, h->numMatrices);
    return gdl;
}

// --- The pad ----------------------------------------------------------------------------------

void watchPadStickTilt(s32 stickx, s32 sticky, Mtxf *out) {
    // Sideways deflection turns around z and the other axis around x. At 0.6 degrees per unit, a
    // stickx of 50 gives -30 degrees.
    Mtxf rz, rx;
    matrix_4x4_set_rotation_around_z((f32)stickx * -WATCHPAD_STICK_DEG * WI_DEG_TO_RAD, &rz);
    matrix_4x4_set_rotation_around_x((f32)sticky * -WATCHPAD_STICK_DEG * WI_DEG_TO_RAD, &rx);
    matrix_4x4_multiply(&rz, &rx, out);
}

// Each part's button bits (none for the stick).
static const u16 kPartButtons[WATCHPAD_PARTS] = {0x1000, 0, 0, 8, 4, 2, 1, 0x8000, 0x4000, 0x20, 0x10, 0x2000};
// Part numbers count from 0 and are one below the model's switch numbers: the stick is part 1 but
// switch 2.
#define WI_PART_START 0
#define WI_PART_STICK 1
#define WI_PART_DPAD 2
#define WI_PART_L 9
#define WI_PART_R 10
#define WI_PART_Z 11

// The part's tilt in the exploded view.
static void wiPartTilt(s32 k, s32 stickx, s32 sticky, Mtxf *out) {
    switch (k) {
    case WI_PART_STICK: watchPadStickTilt(stickx, sticky, out); break;
    case WI_PART_DPAD: matrix_4x4_set_rotation_around_x(-51.43f * WI_DEG_TO_RAD, out); break;
    case WI_PART_L:
    case WI_PART_R: matrix_4x4_set_rotation_around_x(60.0f * WI_DEG_TO_RAD, out); break;
    case WI_PART_Z: matrix_4x4_set_rotation_around_z(WI_PI, out); break;
    default: matrix_4x4_set_rotation_around_x(-60.0f * WI_DEG_TO_RAD, out); break;
    }
}

// The part's movement for the buttons held.
static void wiPartPress(s32 k, u16 buttons, Mtxf *out) {
    // Identity stands for a part at rest, so the cases below write only when a button is held.
    matrix_4x4_set_identity(out);
    const f32 turn = WATCHPAD_PRESS_TURN * WI_DEG_TO_RAD;
    switch (k) {
    // The stick's motion is already in wiPartTilt.
    case WI_PART_STICK: break;
    case WI_PART_DPAD: {
        // Directions add up, so opposite ones cancel: 0x800 with 0x200 gives -10 degrees around x
        // and +10 around z, while 0x800 with 0x400 gives 0.
        f32 ax = 0.0f, az = 0.0f;
        if (buttons & 0x800) ax -= turn;
        if (buttons & 0x400) ax += turn;
        if (buttons & 0x200) az += turn;
        if (buttons & 0x100) az -= turn;
        Mtxf rx, rz;
        matrix_4x4_set_rotation_around_x(ax, &rx);
        matrix_4x4_set_rotation_around_z(az, &rz);
        matrix_4x4_multiply(&rx, &rz, out);
        break;
    }
    case WI_PART_L:
        if (buttons & kPartButtons[k]) matrix_4x4_set_rotation_around_y(turn, out);
        break;
    case WI_PART_R:
        if (buttons & kPartButtons[k]) matrix_4x4_set_rotation_around_y(-turn, out);
        break;
    case WI_PART_Z:
        if (buttons & kPartButtons[k]) matrix_4x4_set_rotation_around_x(-turn, out);
        break;
    default:
        // Writes the translation row of the identity. As the press is applied before the tilt, the
        // button sinks along its own tilted axis, not the view's.
        if (buttons & kPartButtons[k]) out->m[3][1] = -WATCHPAD_PRESS_SINK;
        break;
    }
}

void watchPadPartMatrix(s32 k, const coord3d *anchor, u16 buttons, s32 stickx, s32 sticky, Mtxf *out) {
    Mtxf at, tilt, press, a, b;
    matrix_4x4_set_identity_and_position(anchor, &at);
    wiPartTilt(k, stickx, sticky, &tilt);
    wiPartPress(k, buttons, &press);
    // The product is anchor, tilt, press, so a point is pressed in the part's own frame, then
    // tilted, then moved to the anchor. Changing the order would swing parts around the wrong
    // origin.
    matrix_4x4_multiply(&at, &tilt, &a);
    matrix_4x4_multiply(&a, &press, &b);
    // The part's own offset from its anchor is 0.
    *out = b;
}

// Treats the named anchors as an array, so they must stay adjacent and in part order: k = 7 gives
// a, k = 11 gives z.
static const coord3d *wiAnchor(const WatchContButtonPositions *l, s32 k) { return &(&l->start)[k]; }

Gfx *watchRenderController(Gfx *gdl, const Mtxf *basemtx, s32 alpha, s32 animatebuttons,
                           const WatchContButtonPositions *buttonpositions, s32 pad) {
    if (!gdl || !basemtx || !g_CurrentPlayer) return gdl;
    gunShowItemInHand(GUNRIGHT, ITEM_JOYPAD);
    ModelFileHeader *h = wiSettledHeader();
    if (!h) return gdl;
    Model *model = &sPadModel;
    Mtxf *list = wiStart(model, sPadWords, h);
    if (!list) return gdl;
    // Read once, so both views show the same deflection.
    const s32 sx = joyGetStickX(pad), sy = joyGetStickY(pad);
    list[0] = *basemtx;
    // Parts the model lacks (a switch or a matrix beyond its counts) are
    // left out.
    for (s32 i = 1; i <= WATCHPAD_PARTS; i++) {
        ModelNode *node = wiSwitch(h, i);
        if (!node || i >= h->numMatrices) continue;
        wiTranslateTo(model, node, basemtx, &list[i]);
        if (i == WATCHPAD_SWITCH_STICK) {
            // The multiply writes to list[i], so its input is a copy. With the tilt on the right,
            // the stick turns around its own pivot.
            Mtxf tilt, placed = list[i];
            watchPadStickTilt(sx, sy, &tilt);
            matrix_4x4_multiply(&placed, &tilt, &list[i]);
        }
    }
    const bool faded = alpha < 255;
    gdl = faded ? wiDraw(gdl, model, WI_MODE_FADED, (u32)alpha, WI_PAD_FADE_ENV)
                : wiDraw(gdl, model, WI_MODE_PAD, 0, 0);
    jarnviewTransformManyPosToViewMatrix(list, h->numMatrices);
    if (!animatebuttons || !buttonpositions) return gdl;
    // The exploded view from above: each part at its anchor.
    wiSetSwitch(model, WATCHPAD_SWITCH_BODY, 0);
    // The first list belongs to the view already drawn and has been converted, so this view needs
    // its own. If the allocation fails, the assembled pad is still returned.
    Mtxf *exploded = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)h->numMatrices);
    if (!exploded) return gdl;
    Mtxf look;
    // The view looks straight down the y axis, so up has to be a different axis; -z points to the
    // top of the picture.
    const coord3d eye = {{-5.0f, 2000.0f, -168.0f}}, target = {{-5.0f, 0.0f, -168.0f}}, up = {{0.0f, 0.0f, -1.0f}};
    matrix_4x4_set_lookat_target(&look, &eye, &target, &up);
    // The root and skipped parts keep the plain view matrix.
    for (s32 i = 0; i < h->numMatrices; i++) exploded[i] = look;
    const u16 buttons = joyGetButtons(pad, 0xFFFF);
    for (s32 k = 0; k < WATCHPAD_PARTS; k++) {
        // Part k uses switch and matrix k + 1, since matrix 0 is the root's.
        const s32 i = k + 1;
        if (!wiSwitch(h, i) || i >= h->numMatrices) continue;
        Mtxf part;
        watchPadPartMatrix(k, wiAnchor(buttonpositions, k), buttons, sx, sy, &part);
        matrix_4x4_multiply(&look, &part, &exploded[i]);
    }
    // The same instance is drawn again, so it must be pointed at the new list before the draw.
    model->render_pos = exploded;
    modelUpdateNodeRelations(model);
    gdl = faded ? wiDraw(gdl, model, WI_MODE_FADED, (u32)alpha, WI_PAD_FADE_ENV)
                : wiDraw(gdl, model, WI_MODE_PAD, 0, 0);
    jarnviewTransformManyPosToViewMatrix(exploded, h->numMatrices);
    return gdl;
}

Gfx *watchRenderControllerOpaque(Gfx *gdl, const Mtxf *basemtx, s32 animatebuttons,
                                 const WatchContButtonPositions *buttonpositions, s32 pad) {
    // An alpha of 255 is the lowest value that takes the unfaded path.
    return watchRenderController(gdl, basemtx, 255, animatebuttons, buttonpositions, pad);
}
