// The current player's camera: scale factors of the view, the matrices built
// once per player per render frame, the frustum planes and the screen
// transforms. Rooms are not loaded yet, so the view's room lies at the
// world origin.
#include "game/core/dyn.h"
#include "game/level/bg.h"
#include "game/player/player.h"

#include <math.h>

#define JARNVIEW_PI 3.14159265f
// c_scaley of a 60-degree view 240 pixels high: tan(30 degrees) / 120.
#define JARNVIEW_SCALELOD60 0.0048112525f
#define JARNVIEW_LODSCALE_U32_LIMIT 4294967296.0f
// projworldtocam's elements stay within s15.16 range.
#define JARNVIEW_PROJ_CLAMP 32000.0f
#define JARNVIEW_FAR_Z -1e20f

// The level's eye scale.
static f32 sEyeScale = 1.0f;

// The five planes of the camera built last.
static coord3d sFrustumNormal[5];
static f32 sFrustumOffset[5];

void jarnviewSetVisibilityScale(f32 scale) { sEyeScale = scale; }

static s32 sCameraModeNoPlayer;

s32 jarnviewGetCameraMode(void) { return g_CurrentPlayer ? g_CurrentPlayer->cameramode : sCameraModeNoPlayer; }
void jarnviewSetCameraMode(s32 mode) {
    if (g_CurrentPlayer) g_CurrentPlayer->cameramode = mode;
    else sCameraModeNoPlayer = mode;
}

void currentPlayerSetCameraScale(void) {
    player *p = g_CurrentPlayer;
    // Until the view has a size there is nothing to scale.
    if (!p || !(p->screenheighthalf > 0.0f) || !(p->screenwidthhalf > 0.0f)) return;
    f32 h2 = p->screenheighthalf, w2 = p->screenwidthhalf;
    f32 a = JARNVIEW_PI * p->perspfovy / 360.0f;
    f32 s = sinf(a) / (cosf(a) * h2);
    p->c_scaley = s;
    p->c_scalelod = s;
    p->c_scalex = p->perspaspect * s * h2 / w2;
    p->c_recipscalex = 1.0f / p->c_scalex;
    p->c_recipscaley = 1.0f / s;
    p->c_scalelod60 = JARNVIEW_SCALELOD60;
    p->c_lodscalez = p->c_scalelod / p->c_scalelod60;
    f32 lod = p->c_lodscalez * 65536.0f;
    p->c_lodscalezu32 = lod > JARNVIEW_LODSCALE_U32_LIMIT ? 0xFFFFFFFFu : (u32)(s64)lod;
    f32 t = h2 * p->c_scaley;
    f32 k = sqrtf(t * t + 1.0f);
    p->c_cameratopnorm = {{0.0f, 1.0f / k, t / k}};
    f32 v = -w2 * p->c_scalex;
    k = sqrtf(v * v + 1.0f);
    p->c_cameraleftnorm = {{-1.0f / k, 0.0f, -v / k}};
}

f32 getPlayer_c_lodscalez(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_lodscalez : 1.0f; }

// n = a x r + b x u: a plane normal from two of the camera's axes.
static coord3d jvCombine(f32 a, const f32 *r, f32 b, const f32 *u) {
    return {{a * r[0] + b * u[0], a * r[1] + b * u[1], a * r[2] + b * u[2]}};
}

static f32 jvDot(const coord3d *n, const f32 *p) { return n->x * p[0] + n->y * p[1] + n->z * p[2]; }

// The five planes from viewtoworldmtxf (rows: right, up, back, position).
static void jarnviewUpdateFrustumPlanes(void) {
    player *p = g_CurrentPlayer;
    const f32 *r = p->viewtoworldmtxf->m[0], *u = p->viewtoworldmtxf->m[1], *b = p->viewtoworldmtxf->m[2];
    const f32 *pos = p->viewtoworldmtxf->m[3];
    f32 a = p->screenheighthalf * p->c_scaley;
    f32 l = 1.0f / sqrtf(a * a + 1.0f);
    sFrustumNormal[0] = jvCombine(l, u, a * l, b);   // top
    sFrustumNormal[1] = jvCombine(-l, u, a * l, b);  // bottom
    f32 w = -p->screenwidthhalf * p->c_scalex;
    f32 f = 1.0f / sqrtf(w * w + 1.0f);
    sFrustumNormal[2] = jvCombine(-f, r, -w * f, b);  // left
    sFrustumNormal[3] = jvCombine(f, r, -w * f, b);   // right
    sFrustumNormal[4] = {{b[0], b[1], b[2]}};         // near: through the eye
    for (int i = 0; i < 5; i++) sFrustumOffset[i] = jvDot(&sFrustumNormal[i], pos);
}

s32 camIsPosInScreen(const coord3d *pos, f32 margin) {
    for (int i = 0; i < 5; i++) {
        if (jvDot(&sFrustumNormal[i], pos->f) > sFrustumOffset[i] + margin) return 0;
    }
    return 1;
}

void jarnviewUpdateCameraMatrices(const coord3d *eye, const coord3d *look, const coord3d *up) {
    player *p = g_CurrentPlayer;
    // 1. The view's room: no rooms yet, so its model space is the world's.
    p->current_model_pos = {{0.0f, 0.0f, 0.0f}};
    p->current_room_pos = {{0.0f, 0.0f, 0.0f}};

    // 2. This frame's matrices and look-at record.
    Mtx *worldtocam = dynAllocateMatrix();
    Mtx *worldtocamwords = dynAllocateMatrix();
    Mtxf *worldtocamf = (Mtxf *)dynAllocateMatrix();
    Mtxf *camtoworldf = (Mtxf *)dynAllocateMatrix();
    Mtx *projworldtocam = dynAllocateMatrix();
    LookAt *lookat = (LookAt *)dynAllocateLights(2);

    // 3. The look-at relative to the room, at the level's eye scale.
    coord3d local = {{(eye->x - p->current_model_pos.x) * sEyeScale, (eye->y - p->current_model_pos.y) * sEyeScale,
                      (eye->z - p->current_model_pos.z) * sEyeScale}};
    Mtxf lookLocal;
    matrix_4x4_set_lookat(&lookLocal, &local, look, up);
    MtxF reflect;
    guLookAtReflectF(reflect, lookat, local.x, local.y, local.z, local.x + look->x, local.y + look->y,
                     local.z + look->z, up->x, up->y, up->z);

    // 4. World to camera and back.
    matrix_4x4_set_lookat(worldtocamf, eye, look, up);
    matrix_4x4_set_basis_and_position(camtoworldf, eye, look, up);

    // 5. Projection x camera, clamped into s15.16 range.
    if (p->projectionmtxf) {
        Mtxf proj, product;
        for (int i = 0; i < 16; i++) proj.m[i / 4][i % 4] = p->projectionmtxf[i / 4][i % 4];
        matrix_4x4_multiply(&proj, &lookLocal, &product);
        for (int i = 0; i < 16; i++) {
            f32 &e = product.m[i / 4][i % 4];
            if (e > JARNVIEW_PROJ_CLAMP) e = JARNVIEW_PROJ_CLAMP;
            if (e < -JARNVIEW_PROJ_CLAMP) e = -JARNVIEW_PROJ_CLAMP;
        }
        guMtxF2L(product.m, projworldtocam);
    } else {
        guMtxIdent(projworldtocam);
    }

    // 6. The local look-at at the level's visibility scale, in fixed point.
    matrix_scalar_multiply(bgGetLevelVisibilityScale(), &lookLocal);
    matrix_4x4_f32_to_s32(&lookLocal, worldtocam);
    s32 words[16];
    matrix_4x4_unpack_s32(worldtocam, words);
    for (int i = 0; i < 16; i++) worldtocamwords->m[i / 4][i % 4] = words[i];

    // 7. This frame's matrices replace the last frame's.
    p->mtxworldtocam = worldtocam;
    p->mtxworldtocamwords = worldtocamwords;
    p->projworldtocam = projworldtocam;
    p->prevworldtocamf = p->worldtocamf;
    p->worldtocamf = worldtocamf;
    p->prevviewtoworldmtxf = p->viewtoworldmtxf;
    p->viewtoworldmtxf = camtoworldf;
    p->reflectlookat = lookat;
    jarnviewUpdateFrustumPlanes();

    // 8. The room origin in the camera's orientation.
    matrix_4x4_rotate_vector(worldtocamf, &p->current_model_pos, &p->previous_model_pos);
}

Gfx *jarnviewRenderDebugJarnView(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p) return gdl;
    jarnviewUpdateCameraMatrices(&p->collision_info.pos, &p->collision_info.applied_view,
                                 &p->collision_info.applied_view2);
    return gdl;
}

void transform3Dto2DCoords(const coord3d *in, coord2d *out) {
    player *p = g_CurrentPlayer;
    out->x = p->screenleft + p->screenwidthhalf - in->x / in->z * p->c_recipscalex;
    out->y = in->y / in->z * p->c_recipscaley + p->screentop + p->screenheighthalf;
}

void transform3Dto2DWithZScaling(const coord3d *in, coord2d *out) {
    coord3d q = *in;
    // A point in the eye's plane projects as if infinitely far behind.
    if (q.z == 0.0f) q.z = JARNVIEW_FAR_Z;
    transform3Dto2DCoords(&q, out);
}

void transformAndNormalizeByLength2Dto3D(const coord2d *in, coord3d *out, f32 length) {
    player *p = g_CurrentPlayer;
    f32 a = (in->x - p->screenleft - p->screenwidthhalf) * p->c_scalex;
    f32 b = (p->screenheighthalf - (in->y - p->screentop)) * p->c_scaley;
    f32 k = length / sqrtf(a * a + b * b + 1.0f);
    *out = {{a * k, b * k, -k}};
}

Mtxf *camGetWorldToScreenMtxf(void) { return g_CurrentPlayer->worldtocamf; }
coord3d *jarnviewGetCurrentPlayersPosition(void) { return &g_CurrentPlayer->collision_info.pos; }
Mtxf *currentPlayerGetViewToWorldMtxf(void) { return g_CurrentPlayer->viewtoworldmtxf; }
Mtxf *currentPlayerGetProjectionMatrixF(void) { return (Mtxf *)g_CurrentPlayer->projectionmtxf; }
Mtx *currentPlayerGetMatrix10C8(void) { return g_CurrentPlayer->mtxworldtocam; }
Mtx *get_JARNdata_field_10E0(void) { return g_CurrentPlayer->projworldtocam; }
