// Drawing a character in the frame's two passes: its alpha from the fade
// and the fog distance, the pass and render mode, the scissor to its rooms'
// screen box, the shadow, shade and blood colours, the joints of the
// hit-entry list the visual update built, the decals on its weapons and hat,
// and at the end of the alpha pass the matrices handed over in fixed point.
// QV_INTRODBG says why a character is or is not drawn during the intro. Also
// the on-screen bounds auto-aim reads from the matrices drawn.
#include "game/chr/chrtick.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "deb.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/prop/effects.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"
#include "game/prop/propshot.h"
#include "port_console.h"
#include "port_env.h"
#include "port_video.h"

const u8 gBloodColour[3] = {90, 0, 0};
ChrDrawHook g_ChrDrawHook;

// The render modes (ModelRenderData.flags) and the blend kinds (PropType).
enum {
    CHR_MODE_OPAQUE = 1,
    CHR_MODE_OPAQUE_ALPHAPASS = 2,
    CHR_MODE_TRANSLUCENT = 3,
};
enum {
    CHR_BLEND_SOLID = 7,
    CHR_BLEND_FADING = 8,
};
// A weapon object whose matrices are kept as they are in the alpha pass.
static const u32 kWeaponKeepsMatrices = 0x800;
// The intro log's period in clock units, and the rooms it lists.
static const s32 kIntroDbgPeriod = 60;
static const s32 kIntroDbgRooms = 8;

// -1 until first read, then whether QV_INTRODBG is present.
static s32 sIntroDbg = -1;

void chrDrawResetSwitches(void) { sIntroDbg = -1; }

static void chrIntroDbg(PropRecord *prop, ChrRecord *chr) {
    if (sIntroDbg < 0) sIntroDbg = portEnvGet("QV_INTRODBG") != nullptr;
    if (!sIntroDbg) return;
    const s32 cam = jarnviewGetCameraMode();
    if (cam != CAMERAMODE_INTRO && cam != CAMERAMODE_FADESWIRL) return;
    if (g_GlobalTimer % kIntroDbgPeriod != 0) return;
    char rooms[kIntroDbgRooms * 8 + 1] = "";
    size_t used = 0;
    for (s32 i = 0; i < kIntroDbgRooms && prop->rooms[i] != PROP_ROOM_END; i++) {
        const s32 room = prop->rooms[i];
        const bool drawn = room >= 0 && room < BG_MAX_ROOMS && g_BgRoomInfo[room].room_rendered;
        used += (size_t)snprintf(rooms + used, sizeof rooms - used, " %d%s", room, drawn ? "R" : "-");
        if (used >= sizeof rooms) break;
    }
    portConLogf("introdbg: cam=%u chr=%d pos=(%.0f,%.0f,%.0f) zdepth=%.0f fade=%d hidden=%d rooms:%s wf=%.2f fullh=%d\n",
                (unsigned)cam, chr->chrnum, (double)prop->pos.x, (double)prop->pos.y, (double)prop->pos.z,
                (double)prop->zDepth, chr->fadealpha, (chr->chrflags & CHRFLAG_HIDDEN) ? 1 : 0, rooms,
                (double)portWideFactor(), portFullHeightActive());
    Model *model = chr->model;
    const f32 size = getinstsize(model);
    const f32 lodz = getPlayer_c_lodscalez();
    const NearFogRecord *nfd = fogGetNearFogValuesP();
    const f32 nearfog = nfd ? nfd->NearFog : 0.0f, maxvis = nfd ? nfd->MaxVisRange : 0.0f;
    const f32 r = nfd ? nfd->MaxObfuscationRange : 0.0f;
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    const coord3d cam3 = eye ? *eye : coord3d{{0.0f, 0.0f, 0.0f}};
    const Mtxf *w2c = camGetWorldToScreenMtxf();
    f32 fwd = 0.0f;
    if (w2c) {
        fwd = (prop->pos.x - cam3.x) * w2c->m[0][0] + (prop->pos.y - cam3.y) * w2c->m[0][1] +
              (prop->pos.z - cam3.z) * w2c->m[0][2];
    }
    f32 cullz = -1.0f, fadez = -1.0f;
    if (size > 0.0f) {
        if (fwd > r) cullz = (100.0f * (fwd - r) / size + r) * lodz;
        if (prop->zDepth > r) fadez = (100.0f * (prop->zDepth - r) / size + r) * lodz;
    }
    portConLogf("introdbg:   size=%.1f scale=%.4f lodz=%.3f nfd=%.0f/%.0f/%.0f campos=(%.0f,%.0f,%.0f) fwd=%.0f "
                "cullz=%.0f fadez=%.0f (vanilla culls if cullz>=MaxVis, fades out as fadez->MaxVis)\n",
                (double)size, (double)(model ? model->scale : 0.0f), (double)lodz, (double)nearfog, (double)maxvis,
                (double)r, (double)cam3.x, (double)cam3.y, (double)cam3.z, (double)fwd, (double)cullz,
                (double)fadez);
}

static void chrReleaseHitEntries(ChrRecord *chr) {
    modelHitEntriesFree(chr->field_20);
    chr->field_20 = nullptr;
}

// The model's float matrices in the fixed-point form the display list reads.
static void chrHandOverMatrices(Model *model) {
    if (model && model->render_pos && model->obj && model->obj->numMatrices > 0)
        jarnviewTransformManyPosToViewMatrix(model->render_pos, model->obj->numMatrices);
}

static ObjectRecord *chrCarriedObject(PropRecord *p) {
    return p && !portPtrLooksBad(p) ? p->obj : nullptr;
}

// Placed by this frame's visual update (so its matrices are still floats).
static ObjectRecord *chrDrawnObject(PropRecord *p) {
    ObjectRecord *obj = chrCarriedObject(p);
    return obj && (p->flags & PROPFLAG_ONSCREEN) ? obj : nullptr;
}

Gfx *chrRenderProp(PropRecord *prop, Gfx *gdl, s32 withalpha) {
    // The prop walks' tests read the renderer's calls from the call log.
    debCallNote("chrRenderProp");
    ChrRecord *chr = prop ? chrFromProp(prop) : nullptr;
    if (!chr || !chr->model) return gdl;
    Model *model = chr->model;
    // 1.
    chrIntroDbg(prop, chr);
    // 2.
    s32 a = chr->fadealpha;
    if (!(chr->chrflags & CHRFLAG_04000000))
        a = (s32)((f32)chr->fadealpha * chrobjFogVisRangeRelated(prop, getinstsize(model)));
    // 3.
    rgba_f32 fog = {0.0f, 0.0f, 0.0f, 0.0f};
    const s32 fogKind = fogGetPropDistColor(prop, &fog);
    const bool fading = a <= 254;
    u32 mode;
    if (fading || (chr->chrflags & CHRFLAG_00020000)) {
        if (!withalpha) return gdl;
        if (a <= 0 || fogKind == 0) {
            chrReleaseHitEntries(chr);
            return gdl;
        }
        mode = CHR_MODE_TRANSLUCENT;
    } else if (!withalpha) {
        if (fogKind == 0) return gdl;
        mode = CHR_MODE_OPAQUE;
    } else {
        if (fogKind == 0) {
            chrReleaseHitEntries(chr);
            return gdl;
        }
        mode = CHR_MODE_OPAQUE_ALPHAPASS;
    }
    // 4.
    bbox2d box;
    if (getPropCombinedRoomsBBox2D(prop, &box) && !(chr->chrflags & CHRFLAG_CULL_USING_HITBOX))
        gdl = bgScissorCurrentPlayerViewF(gdl, box.x0, box.y0, box.x1, box.y1);
    else
        gdl = bgScissorCurrentPlayerViewDefault(gdl);
    ModelRenderData rd = {};
    rd.basemtx = camGetWorldToScreenMtxf();
    rd.zbufferenabled = 1;
    rd.flags = mode;
    rd.gdl = gdl;
    // 5.
    s32 shadow = CHR_SHADOW_STRENGTH;
    if (chr->chrflags & CHRFLAG_NO_SHADOW)
        shadow = 0;
    else if (fogKind == 1)
        shadow = (s32)((1.0f - fog.a) * (f32)CHR_SHADOW_STRENGTH);
    modelSetShadowIntensity(shadow);
    // 6.
    s32 col[4] = {chr->shadecol.r, chr->shadecol.g, chr->shadecol.b, chr->shadecol.a};
    lerp_rgba_s32_with_rgba_f32(col, fogKind == 1 ? 1 : 0, &fog);
    u32 packed = 0;
    for (s32 i = 0; i < 4; i++) packed = packed << 8 | (u32)(col[i] < 0 ? 0 : col[i] > 255 ? 255 : col[i]);
    rd.fogcolour = packed;
    rd.PropType = fading ? CHR_BLEND_FADING : CHR_BLEND_SOLID;
    rd.envcolour = (u32)gBloodColour[0] << 24 | (u32)gBloodColour[1] << 16 | (u32)gBloodColour[2] << 8 |
                   (fading ? (u32)a : 0u);
    // 7.
    if (g_playerPerm) g_playerPerm->time_other_players_on_screen++;
    if (g_ChrDrawHook)
        g_ChrDrawHook(prop, &rd, shadow, withalpha);
    else
        drawjointlist(&rd, chr->field_20);
    gdl = rd.gdl;
    // 8.
    PropRecord *decalProps[3] = {chr->weapons_held[0], chr->weapons_held[1], chr->handle_positiondata_hat};
    for (PropRecord *p : decalProps) {
        ObjectRecord *obj = chrCarriedObject(p);
        if (obj && (obj->header.state & (1u << (withalpha ? 1 : 0))))
            gdl = explosionRenderBulletImpactOnProp(gdl, p, withalpha);
    }
    // 9. and 10.
    if (!withalpha) return gdl;
    chrHandOverMatrices(model);
    for (s32 h = 0; h < 2; h++) {
        ObjectRecord *obj = chrDrawnObject(chr->weapons_held[h]);
        if (obj && !(obj->runtime_bitflags & kWeaponKeepsMatrices)) chrHandOverMatrices(obj->model);
    }
    if (ObjectRecord *hat = chrDrawnObject(chr->handle_positiondata_hat)) chrHandOverMatrices(hat->model);
    chrReleaseHitEntries(chr);
    return gdl;
}

// --- The on-screen bounds auto-aim uses -----------------------------------------------------------

s32 chrGetOnscreenRenderBounds(PropRecord *prop, coord3d *depthpoint, coord2d *topleft, coord2d *bottomright) {
    ChrRecord *chr = prop ? chrFromProp(prop) : nullptr;
    if (!chr || !(prop->flags & PROPFLAG_ONSCREEN)) return 0;
    if (chr->actiontype == ACT_DIE || chr->actiontype == ACT_DEAD || (chr->chrflags & CHRFLAG_NO_AUTOAIM)) return 0;
    Model *model = chr->model;
    if (!model || !model->render_pos || !model->obj || model->obj->numMatrices < 2) return 0;
    const Mtxf *m = model->render_pos;
    for (s32 i = 0; i < 3; i++) {
        const f32 second = m[1].m[3][i];
        depthpoint->f[i] = second + (m[0].m[3][i] - second) * 0.25f;
    }
    if (depthpoint->z >= 0.0f) return 0;
    *topleft = {0.0f, 0.0f};
    *bottomright = {0.0f, 0.0f};
    modelGetXYExtents(model, &bottomright->x, &topleft->x, &bottomright->y, &topleft->y);
    return 1;
}

// Auto-aim reads the bounds as ranges (minimum, maximum) per axis.
s32 chrGetOnscreenAimBounds(PropRecord *prop, coord3d *aim, f32 *xrange, f32 *yrange) {
    coord2d tl, br;
    if (!chrGetOnscreenRenderBounds(prop, aim, &tl, &br)) return 0;
    xrange[0] = tl.x;
    xrange[1] = br.x;
    yrange[0] = tl.y;
    yrange[1] = br.y;
    return 1;
}
