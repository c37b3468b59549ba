// The wrist watch in view (the model with its moving hands and the menu's
// page on its face), the gauge bars, the pillar overlay and the FPS counter.
#include "game/player/watchview.h"

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/menu/text.h"
#include "game/menu/watchmenu.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/gamemath.h"
#include "game/player/hud.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/gunfire.h"
#include "game/player/gunmodel.h"
#include "game/player/items.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnlife.h"
#include "game/player/jarnpause.h"
#include "libzorta/gu/gu.h"
#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"
#include "romdata.h"
#include "port_video.h"
#include "port_view.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Builds display-list commands for the wrist watch, the armour and health bars, the black pillars
// and bands, and the FPS counter. jarnviewInitWatchModel makes an instance per player on the left
// hand's model and stores it in the player; jarnviewRenderWatch later draws that instance, turns
// its hands to the game time and puts the menu page on its face. The bars, pillars and counter do
// not depend on that instance. Each drawing function takes the current list position and returns
// the next free one, or the same one when it has nothing to draw.
#define WV_TWO_PI 6.2831855f
#define WV_DEG_TO_RAD 0.017453292f
// Watch states in which the watch is fully open.
#define WV_STATE_OPEN 5
#define WV_STATE_CLOSING 12
// The watch model's animation state: raised.
#define WV_MODEL_RAISED 3
#define WV_MODEL_LOWERED 0

#define WV_CMD_MTX_PROJECTION 0x01030040u
#define WV_CMD_MTX_MODELVIEW 0x01020040u
#define WV_CMD_PERSPNORM 0xBC00000Eu
#define WV_CMD_PIPESYNC 0xE7000000u
#define WV_CMD_CYCLE 0xBA001402u
#define WV_CYCLE_ONE 0x00000000u
#define WV_CYCLE_FILL 0x00300000u
#define WV_CMD_RENDERMODE 0xB900031Du
#define WV_CMD_ALPHACOMPARE 0xB9000002u
#define WV_CMD_FILLCOLOR 0xF7000000u
#define WV_FILL_BLACK 0x00010001u
#define WV_CMD_FILLRECT 0xF6000000u
#define WV_CMD_ASPECT 0x3AFFFF8Fu
// Code that sets an anchor sets it back to 0 when done, so that later drawing is not pinned to a
// screen edge.
#define WV_ANCHOR_LEFT 0x10u
#define WV_ANCHOR_RIGHT 0x20u
#define WV_CMD_CALL 0x06000000u

// Scales the gauge projection in both directions; a larger value covers more space and so makes
// the bars smaller.
f32 D_800364CC = 1.0f;
// Raised by jarnviewRenderWatch once the player, instance and header have passed its checks.
s32 g_portWatchDrawnThisFrame;

// --- The dial ---------------------------------------------------------------------------------

static f32 wvWrap(f32 a) {
    // fmodf keeps the sign of its input, so a negative angle is lifted by a turn: a quarter turn
    // back becomes three quarters forward.
    a = fmodf(a, WV_TWO_PI);
    if (a < 0.0f) a += WV_TWO_PI;
    // fmodf of a value just below a whole turn can round up to it.
    return a >= WV_TWO_PI ? 0.0f : a;
}

// t counts sixtieths of a second, and the angles are negative before wrapping. At t = 5400, which
// is 90 seconds, the second hand stands at half a turn and the minute hand at one and a half of
// its 60 divisions.
void watchHandAngles(s32 t, f32 *hours, f32 *minutes, f32 *seconds) {
    const f32 s = -((f32)(t % 60) / 60.0f + (f32)((t / 60) % 60)) * WV_TWO_PI / 60.0f;
    // Uses the unwrapped second angle; a wrapped, positive one would push the minute hand the
    // wrong way.
    const f32 m = -(f32)((t / 3600) % 60) * WV_TWO_PI / 60.0f + s / 60.0f;
    const f32 h = -(f32)((t / 216000) % 12) * WV_TWO_PI / 12.0f + m / 12.0f + s / 720.0f;
    *seconds = wvWrap(s);
    *minutes = wvWrap(m);
    *hours = wvWrap(h);
}

// --- Switches ---------------------------------------------------------------------------------

static s32 sRestRead;
static f32 sRestFrame = WATCH_REST_FRAME_DEFAULT;

// The environment is read on the first call only, and the result is kept until
// watchTestResetSwitches.
f32 watchRestFrame(void) {
    if (!sRestRead) {
        sRestRead = 1;
        // Restored before parsing, so a read after a reset does not keep an earlier override.
        sRestFrame = WATCH_REST_FRAME_DEFAULT;
        const char *v = portEnvGet("QV_WATCHREST");
        if (v && *v) {
            char *end = nullptr;
            const long tenths = strtol(v, &end, 10);
            // The value is in tenths: 55 gives 5.5 and 200 gives 20, while 201 or text without a
            // leading number is logged and leaves the default. An empty variable counts as unset
            // and is not logged.
            if (end != v && tenths >= 0 && tenths <= 200) sRestFrame = (f32)tenths / 10.0f;
            else portConLogf("qv: watch: QV_WATCHREST=%s is not a frame in tenths (0-200) - using 50\n", v);
        }
    }
    return sRestFrame;
}

// -1 means the environment has not been asked yet.
static s32 sDumpJarn = -1;
// The last model refused as too large, named once: every opening asks again.
static const ModelNode *sTooLargeNamed;

void watchTestResetSwitches(void) {
    sRestRead = 0;
    sDumpJarn = -1;
    sTooLargeNamed = nullptr;
}

s32 watchDumpJarnOn(void) {
    // Only the variable's presence counts, so even a value of 0 turns the dump on.
    if (sDumpJarn < 0) sDumpJarn = portEnvGet("QV_DUMP_JARN") != nullptr;
    return sDumpJarn;
}

s32 watchModelShown(const player *p) {
    if (!p || p->watch_animation_state == 0 || !p->pausing_flag) return 0;
    // With several players the watch shows as soon as it is active, without waiting for the rest
    // frame.
    if (getPlayerCount() > 1) return 1;
    if (p->step_in_view_watch_animation == WV_MODEL_RAISED) return 1;
    if (p->step_in_view_watch_animation == WV_MODEL_LOWERED) return 0;
    // Between lowered and raised, the pause animation decides: with a rest frame of 5, a counter
    // of 4.9 hides the watch and 5.0 shows it.
    return p->pause_animation_counter >= watchRestFrame();
}

// --- The watch model instance -----------------------------------------------------------------

static Model sWatchModels[MAX_PLAYER_COUNT];
// One row per player, so that players sharing the screen do not overwrite each other's node data.
static u32 sWatchWords[MAX_PLAYER_COUNT][WATCH_MODEL_RECORDS_MAX];

static s32 wvPlayerRow(void) {
    const s32 n = get_cur_playernum();
    // The result indexes the static arrays, so a number out of range falls back to row 0.
    return n < 0 || n >= MAX_PLAYER_COUNT ? 0 : n;
}

// Null without a player, and also after jarnviewInitWatchModel turned a model down; the renderer
// then draws no watch.
Model *watchModelInstance(void) {
    return g_CurrentPlayer ? (Model *)g_CurrentPlayer->something_with_watch_object_instance : nullptr;
}

void jarnviewInitWatchModel(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->step_in_view_watch_animation = WV_MODEL_LOWERED;
    // Cleared before the checks, so each early return below leaves no instance from an earlier
    // model behind.
    p->something_with_watch_object_instance = nullptr;
    ModelFileHeader *h = get_ptr_itemheader_in_hand(GUNLEFT);
    if (!h || !h->RootNode) return;
    const s32 records = modelCalculateRwDataLen(h);
    // The limit is the length of a player's word row, so this test must come before animInit is
    // given that row.
    if (records > WATCH_MODEL_RECORDS_MAX) {
        if (sTooLargeNamed == h->RootNode) return;
        sTooLargeNamed = h->RootNode;
        portConLogf("qv: watch: model has %d node records (at most %d) - the watch is not drawn\n", records,
                    WATCH_MODEL_RECORDS_MAX);
        return;
    }
    const s32 row = wvPlayerRow();
    Model *m = &sWatchModels[row];
    animInit(m, h, sWatchWords[row]);
    modelSetScale(m, 0.1f * GUN_MODEL_SCALE);
    // Kept because jarnviewRenderWatch rebuilds the root matrix and has to apply the scale itself.
    p->watch_scale_destination = m->scale;
    const f32 speed = portFastPause() ? 0.85f : 0.5f * watch_transition_time;
    // Only a record the start-up rebased (its streams are addresses) plays;
    // without it the model keeps its rest pose.
    ModelAnimation *anim = ptr_animation_table ? (ModelAnimation *)(ptr_animation_table + WATCH_ANIM_OFFSET) : nullptr;
    // An offset into the animation data is smaller than the data's size, so a stream value at or
    // above that size is taken to be an address.
    if (anim && anim->unk04 > 0 && (uintptr_t)anim->bitDescriptors >= ROMDATA_ANIM_DATA_BYTES &&
        (uintptr_t)anim->bitStream >= ROMDATA_ANIM_DATA_BYTES)
        modelSetAnimation(m, anim, 0, 0.0f, speed, 0.0f);
    // Stored last, when the instance is fully set up.
    p->something_with_watch_object_instance = m;
}

// The position of a switch table entry's node in its parent's space.
static void wvSwitchPos(Model *model, s32 n, coord3d *out) {
    // A missing switch leaves the offset at zero, which puts the part at its parent's origin. n
    // must not be negative, as only the upper bound is checked.
    out->x = out->y = out->z = 0.0f;
    const ModelFileHeader *h = model->obj;
    if (!h || !h->Switches || n >= h->numSwitches || !h->Switches[n]) return;
    getpartoffset(model, h->Switches[n], out);
}

// Writes one two-word command and returns the slot after it; callers must carry on from the
// returned pointer or they overwrite the command.
static Gfx *wvPut(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}

static u32 wvAddr(const void *p) { return (u32)(uintptr_t)p; }

// The model's placement in view space: at the body, turned with the view,
// seen from the camera.
static void wvPlacement(const player *p, Mtxf *out) {
    const coord3d &cp = p->collision_info.collision_position;
    const coord3d &fw = p->collision_info.theta_transform;
    const coord3d &o = p->headbodyoffset;
    const f32 fwd = o.z - 12.0f;
    // The offset is split along the facing direction and the sideways one, (-fw.z, fw.x). Facing
    // (0, 0, 1) with an offset of (2, 0, 20), the watch moves by -2 in x and +8 in z. Height comes
    // from o.y alone, so fw.y has no effect.
    coord3d pos = {{cp.x + o.x * -fw.z + fwd * fw.x, cp.y + o.y, cp.z + o.x * fw.x + fwd * fw.z}};
    Mtxf local;
    matrix_4x4_set_position_and_rotation_around_y(&pos, (360.0f - p->vv_theta) * WV_DEG_TO_RAD, &local);
    Mtxf *w2s = camGetWorldToScreenMtxf();
    // World-to-screen goes on the left because it applies after the local placement; without a
    // camera matrix the placement stays in world space.
    if (w2s) matrix_4x4_multiply(w2s, &local, out);
    else *out = local;
}

Gfx *jarnviewRenderWatch(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!gdl || !watchModelShown(p)) return gdl;
    Model *model = watchModelInstance();
    ModelFileHeader *h = get_ptr_itemheader_in_hand(GUNLEFT);
    // A refused model, or a hand that holds another model than the one the
    // instance was made on, shows no watch.
    if (!model || !h || model->obj != h || h->numMatrices < 1) return gdl;
    g_portWatchDrawnThisFrame = 1;
    // 2. The projection.
    Mtx *proj = dynAllocateMatrix();
    u16 persp = 0;
    // guPerspective also fills persp, which must be sent with its own command to match this
    // projection.
    guPerspective(proj, &persp, gunWeaponFovY(p->zoominfovy), WATCH_ASPECT * g_jarnviewSceneWideFactor, WATCH_NEAR,
                  WATCH_FAR, 1.0f);
    gdl = wvPut(gdl, WV_CMD_MTX_PROJECTION, wvAddr(proj));
    gdl = wvPut(gdl, WV_CMD_PERSPNORM, persp);
    // 3. The menu's parts follow the flag.
    if (h->Switches && h->numSwitches > WATCH_SWITCH_MENU && h->Switches[WATCH_SWITCH_MENU]) {
        u32 *w = modelGetNodeRwData(model, h->Switches[WATCH_SWITCH_MENU]);
        if (w) w[0] = (u32)p->outside_watch_menu;
    }
    // 4. Placement and the node matrices.
    Mtxf place;
    wvPlacement(p, &place);
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)h->numMatrices);
    if (!list) return gdl;
    jarnviewSelectCuff(model, h, 4);
    ModelRenderData rd = {};
    rd.basemtx = &place;
    rd.mtxlist = list;
    // Computes the node matrices from place. The steps below read and adjust them through
    // model->render_pos, so this has to run first.
    subcalcmatrices(&rd, model);
    Mtxf *root = &model->render_pos[0];
    coord3d ang, at = {{root->m[3][0], root->m[3][1], root->m[3][2]}};
    matrix_4x4_get_rotation_around_xyz(root, &ang);
    // Rebuilding the root from its position and angles drops whatever scale it carried, so the
    // next line applies the watch's scale exactly once.
    matrix_4x4_set_position_and_rotation_around_xyz(&at, &ang, root);
    matrix_scalar_multiply(p->watch_scale_destination, root);
    // 5. The hands.
    f32 turn[3];
    watchHandAngles(watch_time_0, &turn[0], &turn[1], &turn[2]);
    // The order hours, minutes, seconds matches switch entries 0 to 2 and matrices 1 to 3. The
    // bound skips hands for which the model has no matrix.
    for (s32 i = 0; i < 3 && i + 1 < h->numMatrices; i++) {
        coord3d pivot;
        wvSwitchPos(model, WATCH_SWITCH_HOURS + i, &pivot);
        Mtxf local;
        matrix_4x4_set_position_and_rotation_around_y(&pivot, turn[i], &local);
        // Uses the root after its scaling, so hands and body share one size; each hand turns
        // around its own pivot.
        matrix_4x4_multiply(root, &local, &model->render_pos[1 + i]);
    }
    // 6. The model, without the depth buffer.
    const bool open = p->watch_animation_state == WV_STATE_OPEN || p->watch_animation_state == WV_STATE_CLOSING;
    rd.gdl = gdl;
    rd.zbufferenabled = 0;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    rd.PropType = 4;
    // A fully open watch has a fixed colour; otherwise the player's tile colour is packed with
    // byte 0 lowest, so bytes 0x10, 0x20, 0x30, 0x40 give 0x40302010.
    rd.envcolour = open ? WATCH_OPEN_COLOUR
                        : ((u32)p->tileColor[3] << 24 | (u32)p->tileColor[2] << 16 | (u32)p->tileColor[1] << 8 |
                           p->tileColor[0]);
    subdraw(&rd, model);
    gdl = rd.gdl;
    // 7. The face: the menu's page, and where the mouse pointer finds it.
    coord3d facepos;
    // The face sits at the second hand's pivot but takes only its position, so the page does not
    // turn with the hand.
    wvSwitchPos(model, WATCH_SWITCH_SECONDS, &facepos);
    Mtxf toface, face;
    matrix_4x4_set_identity_and_position(&facepos, &toface);
    matrix_4x4_multiply(root, &toface, &face);
    // The pointer code gets the same matrix the page is drawn with, which keeps the pointer in
    // line with what is on the face.
    portWatchSetHandMatrix(&face, p->zoominfovy, WATCH_ASPECT);
    Mtx *facemtx = dynAllocateMatrix();
    // Sets a unit scale for this conversion only; each push needs its pop, or later conversions
    // would use the wrong scale.
    matrix_4x4_push_unit_fixed_scale();
    matrix_4x4_f32_to_s32(&face, facemtx);
    matrix_4x4_pop_fixed_scale();
    gdl = draw_watch_current_page(gdl, facemtx, open);
    // 8. The node matrices for the display list.
    matrix_4x4_push_unit_fixed_scale();
    // Converts in place, so it must follow the hands and the face, which still need the float
    // root.
    jarnviewTransformManyPosToViewMatrix(model->render_pos, h->numMatrices);
    matrix_4x4_pop_fixed_scale();
    return gdl;
}

// --- Gauge bars -------------------------------------------------------------------------------

static Gfx *wvOrtho(Gfx *gdl, f32 l, f32 r, f32 k) {
    Mtx *m = dynAllocateMatrix();
    guOrtho(m, l, r, -WATCH_GAUGE_HALF_HEIGHT * k, WATCH_GAUGE_HALF_HEIGHT * k, -100.0f, 1000.0f, 1.0f);
    return wvPut(gdl, WV_CMD_MTX_PROJECTION, wvAddr(m));
}

// A single player gets split bars whenever they are anchored, two players never do, and three or
// more only with the wide setting.
s32 watchGaugesSplit(s32 anchored, s32 players, s32 wide) {
    return anchored && players != 2 && !(players > 2 && !wide);
}

// Fills x with the armour's left and right, then the health's left and right. Unsplit, both pairs
// are equal.
void watchGaugeRanges(f32 k, f32 w, f32 d, f32 s, s32 split, f32 x[4]) {
    if (!split) {
        x[0] = x[2] = -800.0f * k * w * d;
        x[1] = x[3] = 800.0f * k * w * d;
        return;
    }
    // Sliding s from 0 to 1 shifts each range without resizing it. With k = 1 and w = 1.5, T is
    // 1200 and F is 1600: both ranges start at -1200 to 1200, and end at -800 to 1600 for armour
    // and -1600 to 800 for health. The armour bar thus moves left and the health bar right.
    const f32 T = 800.0f * k * w, F = (2.0f * w - 1.0f) * 800.0f * k;
    x[0] = (T - 800.0f * k) * s - T;
    x[1] = (F - T) * s + T;
    x[2] = (T - F) * s - T;
    x[3] = (800.0f * k - T) * s + T;
}

Gfx *jarnviewRenderGaugeBars(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p || !gdl) return gdl;
    // The vertices must be written before the bar's display list is built on them; both live in
    // the player's own buffers.
    hudMakeDamageSegments(p->armor_display_values[0].vtx, HUD_ARC_VERTICES, HUD_ARC_SIDE_ARMOUR, p->apparentarmour);
    buildGaugeBarDL(p->watch_body_armor_bar_gdl, p->armor_display_values[0].vtx, HUD_ARC_VERTICES);
    hudMakeDamageSegments(p->health_display_values[0].vtx, HUD_ARC_VERTICES, HUD_ARC_SIDE_HEALTH, p->apparenthealth);
    buildGaugeBarDL(p->watch_health_bar_gdl, p->health_display_values[0].vtx, HUD_ARC_VERTICES);
    const f32 k = D_800364CC, w = portFrameWideFactor();
    const s32 players = getPlayerCount();
    f32 d = 1.0f;
    if (players > 1) {
        const f32 f = portViewLayoutPlayers() > 2 ? 159.0f : cameraBufferToggle ? 440.0f : 320.0f;
        // Keeps the division below from meeting a view height of 0.
        const f32 vh = (f32)(p->viewy > 0 ? p->viewy : 1);
        d = (1.3333334f / (portHealthIsWide() ? 2.3333333f : 1.7777778f)) * (f / vh / WATCH_ASPECT);
        // d may only widen the range, so the bars are never stretched beyond their normal width.
        if (d < 1.0f) d = 1.0f;
    }
    const bool one = !watchGaugesSplit(healthAnchorsToEdges(), players, portHealthIsWide());
    f32 x[4];
    watchGaugeRanges(k, w, d, one ? 0.0f : portHealthSlide(), !one, x);
    const f32 armourL = x[0], armourR = x[1], healthL = x[2], healthR = x[3];
    gdl = wvOrtho(gdl, armourL, armourR, k);
    Mtx *look = dynAllocateMatrix();
    // Looks straight down the y axis, so up is -z.
    guLookAt(look, 0.0f, 500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    gdl = wvPut(gdl, WV_CMD_MTX_MODELVIEW, wvAddr(look));
    gdl = wvPut(gdl, WV_CMD_PIPESYNC, 0);
    gdl = wvPut(gdl, WV_CMD_CYCLE, WV_CYCLE_ONE);
    gdl = wvPut(gdl, WV_CMD_RENDERMODE, 0x005041C8u);
    gdl = wvPut(gdl, WV_CMD_ALPHACOMPARE, 0);
    gdl = wvPut(gdl, 0xFCFFFFFFu, 0xFFFE793Cu);
    gdl = wvPut(gdl, 0xFA000000u, 0xE6E6E600u);
    gdl = wvPut(gdl, 0xB6000000u, 0x00003000u);
    gdl = wvPut(gdl, WV_CMD_CALL, wvAddr(p->watch_body_armor_bar_gdl));
    // Unsplit bars have equal ranges, so the armour's projection still serves the health bar.
    if (!one) gdl = wvOrtho(gdl, healthL, healthR, k);
    gdl = wvPut(gdl, WV_CMD_CALL, wvAddr(p->watch_health_bar_gdl));
    // Puts the player's projection back for whatever is drawn next.
    return wvPut(gdl, WV_CMD_MTX_PROJECTION, wvAddr(currentPlayerGetProjectionMatrix()));
}

// --- Pillars and bands ------------------------------------------------------------------------

static Gfx *wvFill(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    // Coordinates are in quarter pixels, 12 bits each, with the lower right corner in the first
    // word. A negative value would wrap to a large one, so callers rule that out.
    return wvPut(gdl, WV_CMD_FILLRECT | (u32)(lrx & 0xFFF) << 12 | (u32)(lry & 0xFFF),
                 (u32)(ulx & 0xFFF) << 12 | (u32)(uly & 0xFFF));
}

Gfx *portPillarOverlayDraw(Gfx *gdl) {
    if (!gdl || getPlayerCount() != 1) return gdl;
    const f32 pillars = g_portClassicPillarsEased, box = g_portPauseBoxEased;
    if (!(pillars > 0.0f || box > 0.0f)) return gdl;
    // With pause pillars on, the stronger of the two eased amounts wins, so the pillars do not
    // jump when one takes over from the other.
    const f32 p = portPausePillars() ? (pillars > box ? pillars : box) : pillars;
    // A fully eased box gives 40 quarter pixels, a band of 10 pixels; the added 0.5 rounds.
    const s32 b = (s32)(box * 10.0f * 4.0f + 0.5f);
    const s32 W = viGetX(), H = viGetY();
    const f32 factor = portFrameWideFactor();
    s32 d = 0;
    bool bands;
    if (factor > 1.001f) {
        // Each side covers half of the extra width. With a factor of 1.3333, W = 320 and p = 1
        // this is 213 quarter pixels, about 53 pixels.
        d = (s32)((factor - 1.0f) * 0.5f * (f32)W * p * 4.0f + 0.5f);
        bands = portFullHeightActive() && b > 3;
    } else {
        if (!portFullHeightActive()) return gdl;
        bands = b > 3;
    }
    // Keeps the right pillar's left edge, 4 * W - d, from going below 0.
    if (d > 4 * W) d = 4 * W;
    // Less than one whole pixel is not drawn, as d - 4 would be negative; the bands have the same
    // limit on b.
    const bool pillarsDue = d > 3;
    if (!pillarsDue && !bands) return gdl;
    gdl = wvPut(gdl, WV_CMD_PIPESYNC, 0);
    gdl = wvPut(gdl, WV_CMD_CYCLE, WV_CYCLE_FILL);
    gdl = wvPut(gdl, WV_CMD_RENDERMODE, 0);
    gdl = wvPut(gdl, WV_CMD_FILLCOLOR, WV_FILL_BLACK);
    // Fill rectangles include their last pixel, so the far edges lie one pixel, or 4 units, inside
    // the size.
    const s32 right = 4 * W - 4, bottom = 4 * H - 4;
    if (pillarsDue) {
        gdl = wvPut(gdl, WV_CMD_ASPECT, WV_ANCHOR_LEFT);
        gdl = wvFill(gdl, 0, 0, d - 4, bottom);
        gdl = wvPut(gdl, WV_CMD_ASPECT, WV_ANCHOR_RIGHT);
        gdl = wvFill(gdl, 4 * W - d, 0, right, bottom);
        gdl = wvPut(gdl, WV_CMD_ASPECT, 0);
    }
    if (bands) {
        gdl = wvFill(gdl, 0, 0, right, b - 4);
        gdl = wvFill(gdl, 0, 4 * H - b, right, bottom);
    }
    // Fill mode would spoil ordinary drawing, so the list is handed on in one-cycle mode, after a
    // sync.
    gdl = wvPut(gdl, WV_CMD_PIPESYNC, 0);
    return wvPut(gdl, WV_CMD_CYCLE, WV_CYCLE_ONE);
}

// --- The FPS counter --------------------------------------------------------------------------

Gfx *portDrawFpsCounter(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!gdl || !p || !portVideoShowFps()) return gdl;
    const s32 players = getPlayerCount();
    // With several players only player 0 draws the counter.
    if (players > 1 && get_cur_playernum() != 0) return gdl;
    char text[16];
    snprintf(text, sizeof text, "%d", (int)g_PortStatFps);
    s32 x = p->viewleft + 3;
    // In full-height mode the text ignores the view's top offset and sits 3 pixels from the top of
    // the screen.
    s32 y = players == 1 && portFullHeightActive() ? 3 : p->viewtop + 3;
    gdl = wvPut(gdl, WV_CMD_ASPECT, WV_ANCHOR_LEFT);
    gdl = textRenderOutlined(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, 0xFFFFFFFFu, 0x646464FFu);
    return wvPut(gdl, WV_CMD_ASPECT, 0);
}
