// The current player's view: the screen rectangle and perspective the video
// layer sets, the camera scale factors, the matrices built once per player
// per render frame in the view's room, the frustum planes and on-screen
// tests, the screen transforms, the split-screen layout, and the matrix
// operations the model code draws with.
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/menu/menu_frontend.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/prop/propsnd.h"
#include "port_env.h"
#include "port_view.h"

#include <math.h>
#include <string.h>

#define JARNVIEW_PI 3.14159265f
#define JARNVIEW_TWO_PI 6.2831855f
// c_scaley of a 60-degree view 240 pixels high: tan(30 degrees) / 120.
#define JARNVIEW_SCALELOD60 0.0048112525f
#define JARNVIEW_LODSCALE_U32_LIMIT 4294967296.0f
// projworldtocam's elements stay within s15.16 range.
#define JARNVIEW_PROJ_CLAMP 32000.0f
// The camera looks along negative z, so points ahead have a negative depth.
#define JARNVIEW_FAR_Z -1e20f
#define JARNVIEW_WATCH_FACE_SCALE 0.25f
#define JARNVIEW_WATCH_NEAR_Z 1e-9f
#define JARNVIEW_WATCH_SCREEN_WIDTH 320.0f
// A matrix-load command of the model-view matrix.
#define JARNVIEW_CMD_MODELVIEW 0x01020040u

// The level's eye scale; the player position scale and its reciprocal.
static f32 sEyeScale = 1.0f;
// The two are written together by jarnviewRescalePlayerPosition and must stay reciprocals of each
// other.
static f32 sPositionScale = 1.0f, sPositionScaleRecip = 1.0f;

f32 g_jarnviewSceneWideFactor = 1.0f;
s32 cameraBufferToggle;

// The five planes of the camera built last.
coord3d g_CamFrustumTopNormal, g_CamFrustumBottomNormal, g_CamFrustumLeftNormal, g_CamFrustumRightNormal;
// Each offset is the plane's outward normal dotted with the camera position. A point whose own dot
// product is larger lies outside.
f32 g_CamFrustumTopOffset, g_CamFrustumBottomOffset, g_CamFrustumLeftOffset, g_CamFrustumRightOffset;
f32 g_CamFrustumNearOffset;

// The watch hand's placement, stored when the watch is drawn.
static Mtxf sWatchHand;
static f32 sWatchFovY = 60.0f, sWatchAspect = 4.0f / 3.0f;

void jarnviewSetVisibilityScale(f32 scale) { sEyeScale = scale; }


// --- What the video layer sets -------------------------------------------------------

// The video layer also sets its view before any record exists.
void currentPlayerSetScreenSize(f32 width, f32 height) {
    // Stores the size and its halves only. The scale factors go stale until
    // currentPlayerSetCameraScale runs, so that call belongs after both the size and the
    // perspective are set.
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->c_screenwidth = width;
    p->c_screenheight = height;
    p->c_halfwidth = width * 0.5f;
    p->c_halfheight = height * 0.5f;
}

void currentPlayerSetScreenPosition(f32 left, f32 top) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->c_screenleft = left;
    p->c_screentop = top;
}

void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->c_perspnear = near;
    p->c_perspfovy = fovy;
    p->c_perspaspect = aspect;
}

// Works out the factors that turn a pixel's distance from the view's centre into a slope at unit
// depth, their reciprocals, the level-of-detail scale and two edge planes in camera space.
void currentPlayerSetCameraScale(void) {
    player *p = g_CurrentPlayer;
    // Until the view has a size there is nothing to scale.
    if (!p || !(p->c_halfheight > 0.0f) || !(p->c_halfwidth > 0.0f)) return;
    f32 h2 = p->c_halfheight, w2 = p->c_halfwidth;
    f32 a = JARNVIEW_PI * p->c_perspfovy / 360.0f;
    // The tangent of half the field of view spread over half the height: 60 degrees at 240 pixels
    // gives 0.57735 / 120 = 0.00481.
    f32 s = sinf(a) / (cosf(a) * h2);
    p->c_scaley = s;
    p->c_scalelod = s;
    // At 320 by 240 with an aspect of 4:3 this equals c_scaley, meaning square pixels.
    p->c_scalex = p->c_perspaspect * s * h2 / w2;
    p->c_recipscalex = 1.0f / p->c_scalex;
    p->c_recipscaley = 1.0f / s;
    p->c_scalelod60 = JARNVIEW_SCALELOD60;
    // A 60-degree view 240 high gives 1, and zooming to 30 degrees gives about 0.46.
    p->c_lodscalez = p->c_scalelod / p->c_scalelod60;
    f32 lod = p->c_lodscalez * 65536.0f;
    // A 16.16 fixed-point copy in which 1 becomes 65536. Results above the limit are held at the
    // top value because the cast would keep only the low 32 bits.
    p->c_lodscalezu32 = lod > JARNVIEW_LODSCALE_U32_LIMIT ? 0xFFFFFFFFu : (u32)(s64)lod;
    f32 t = h2 * p->c_scaley;
    f32 k = sqrtf(t * t + 1.0f);
    // The outward unit normal of the top edge, with y up and z backward. For 60 degrees it is (0,
    // 0.866, 0.5), which gives zero for a point on the edge such as (0, 0.577, -1).
    p->c_cameratopnorm = {{0.0f, 1.0f / k, t / k}};
    f32 v = -w2 * p->c_scalex;
    k = sqrtf(v * v + 1.0f);
    p->c_cameraleftnorm = {{-1.0f / k, 0.0f, -v / k}};
}

// --- Getters and setters --------------------------------------------------------------

f32 getPlayer_c_screenleft(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_screenleft : 0.0f; }
f32 getPlayer_c_screentop(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_screentop : 0.0f; }
f32 getPlayer_c_screenwidth(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_screenwidth : 0.0f; }
f32 getPlayer_c_screenheight(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_screenheight : 0.0f; }
// These getters read the record directly, so a current player must exist; the screen getters above
// answer zero without one.
f32 getPlayer_c_perspnear(void) { return g_CurrentPlayer->c_perspnear; }
f32 getPlayer_c_perspfovy(void) { return g_CurrentPlayer->c_perspfovy; }
f32 getPlayer_c_perspaspect(void) { return g_CurrentPlayer->c_perspaspect; }
f32 getPlayer_c_lodscalez(void) { return g_CurrentPlayer ? g_CurrentPlayer->c_lodscalez : 1.0f; }
u32 getPlayer_c_lodscalezu32(void) { return g_CurrentPlayer->c_lodscalezu32; }
void getPlayer_c_cameratopnorm(coord3d *out) { *out = g_CurrentPlayer->c_cameratopnorm; }
void getPlayer_c_cameraleftnorm(coord3d *out) { *out = g_CurrentPlayer->c_cameraleftnorm; }

// The view is symmetric about its centre, so mirroring the top plane's normal gives the bottom
// one. The next getter gets the right plane from the left in the same way.
void getPlayer_c_cameratopnorm_inverted_y(coord3d *out) {
    *out = g_CurrentPlayer->c_cameratopnorm;
    out->y = -out->y;
}

void getPlayer_c_cameraleftnorm_inverted_x(coord3d *out) {
    *out = g_CurrentPlayer->c_cameraleftnorm;
    out->x = -out->x;
}

void currentPlayerSetMatrix10C4(Mtx *m) { g_CurrentPlayer->worldtocamwords = m; }
Mtx *currentPlayerGetMatrix10C4(void) { return g_CurrentPlayer->worldtocamwords; }
void currentPlayerSetMatrix10C8(Mtx *m) { g_CurrentPlayer->worldtocam = m; }
Mtx *currentPlayerGetMatrix10C8(void) { return g_CurrentPlayer->worldtocam; }

// Moves the current pointer to the previous slot before replacing it. A second call in the same
// frame would lose the last frame's matrix.
void currentPlayerSetMatrix10CC(Mtxf *m) {
    g_CurrentPlayer->prevworldtocamf = g_CurrentPlayer->worldtocamf;
    g_CurrentPlayer->worldtocamf = m;
}

Mtxf *camGetWorldToScreenMtxf(void) { return g_CurrentPlayer->worldtocamf; }
Mtxf *currentPlayerGetMatrix10E8(void) { return g_CurrentPlayer->prevworldtocamf; }

// Keeps the last frame's matrix as the setter above does, and also hands the new one to the sound
// code as its listener.
void currentPlayerSetViewToWorldMtxf(Mtxf *m) {
    g_CurrentPlayer->prevviewtoworldmtxf = g_CurrentPlayer->viewtoworldmtxf;
    g_CurrentPlayer->viewtoworldmtxf = m;
    portSndSetListener(m);
}

Mtxf *currentPlayerGetViewToWorldMtxf(void) { return g_CurrentPlayer->viewtoworldmtxf; }
Mtxf *currentPlayerGetMatrix10EC(void) { return g_CurrentPlayer->prevviewtoworldmtxf; }

// The video layer sets the projection before any record exists too.
void currentPlayerSetProjectionMatrix(Mtx *m) {
    if (g_CurrentPlayer) g_CurrentPlayer->projmatrix = m;
}
Mtx *currentPlayerGetProjectionMatrix(void) { return g_CurrentPlayer->projmatrix; }
void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]) {
    if (g_CurrentPlayer) g_CurrentPlayer->projmatrixf = mf;
}
Mtxf *currentPlayerGetProjectionMatrixF(void) { return (Mtxf *)g_CurrentPlayer->projmatrixf; }
void set_JARNdata_field_10E0(Mtx *m) { g_CurrentPlayer->projworldtocam = m; }
Mtx *get_JARNdata_field_10E0(void) { return g_CurrentPlayer->projworldtocam; }
void currentPlayerSetReflectLookAt(LookAt *l) { g_CurrentPlayer->reflectlookat = l; }
LookAt *currentPlayerGetReflectLookAt(void) { return g_CurrentPlayer->reflectlookat; }
void currentPlayerSetSpareMatrix(void *m) { g_CurrentPlayer->sparematrix = m; }
void *currentPlayerGetSpareMatrix(void) { return g_CurrentPlayer->sparematrix; }

// --- Frustum planes and on-screen tests -------------------------------------------------

// n = a x r + b x u: a plane normal from two of the camera's axes.
static coord3d jvCombine(f32 a, const f32 *r, f32 b, const f32 *u) {
    return {{a * r[0] + b * u[0], a * r[1] + b * u[1], a * r[2] + b * u[2]}};
}

static f32 jvDot(const coord3d *n, const f32 *p) { return n->x * p[0] + n->y * p[1] + n->z * p[2]; }

// A positive margin loosens the test: a point up to that far beyond the plane still counts as
// inside, so an object's radius can be passed.
static bool jvOutside(const coord3d *n, f32 offset, const coord3d *pos, f32 margin) {
    return jvDot(n, pos->f) > offset + margin;
}

// Builds the planes in world space from the rows of viewtoworldmtxf: right, up, backward and
// position. That matrix and the camera scales must be current beforehand.
void jarnviewUpdateFrustumPlanes(void) {
    player *p = g_CurrentPlayer;
    const f32 *r = p->viewtoworldmtxf->m[0], *u = p->viewtoworldmtxf->m[1], *b = p->viewtoworldmtxf->m[2];
    const f32 *pos = p->viewtoworldmtxf->m[3];
    f32 a = p->c_halfheight * p->c_scaley;
    f32 l = 1.0f / sqrtf(a * a + 1.0f);
    // Up and backward mixed by the half angle: at 60 degrees the normal is 0.866 up plus 0.5
    // backward, which points out of the view. The other three planes follow the same pattern.
    g_CamFrustumTopNormal = jvCombine(l, u, a * l, b);
    g_CamFrustumBottomNormal = jvCombine(-l, u, a * l, b);
    f32 w = -p->c_halfwidth * p->c_scalex;
    f32 f = 1.0f / sqrtf(w * w + 1.0f);
    g_CamFrustumLeftNormal = jvCombine(-f, r, -w * f, b);
    g_CamFrustumRightNormal = jvCombine(f, r, -w * f, b);
    g_CamFrustumTopOffset = jvDot(&g_CamFrustumTopNormal, pos);
    g_CamFrustumBottomOffset = jvDot(&g_CamFrustumBottomNormal, pos);
    g_CamFrustumLeftOffset = jvDot(&g_CamFrustumLeftNormal, pos);
    g_CamFrustumRightOffset = jvDot(&g_CamFrustumRightNormal, pos);
    // This plane passes through the eye itself, so it rejects what lies behind the camera and
    // takes no account of c_perspnear.
    coord3d back = {{b[0], b[1], b[2]}};
    g_CamFrustumNearOffset = jvDot(&back, pos);
}

void jarnviewGetFrustumTopPlane(coord3d *n, f32 *offset) {
    *n = g_CamFrustumTopNormal;
    *offset = g_CamFrustumTopOffset;
}
void jarnviewGetFrustumBottomPlane(coord3d *n, f32 *offset) {
    *n = g_CamFrustumBottomNormal;
    *offset = g_CamFrustumBottomOffset;
}
void jarnviewGetFrustumLeftPlane(coord3d *n, f32 *offset) {
    *n = g_CamFrustumLeftNormal;
    *offset = g_CamFrustumLeftOffset;
}
void jarnviewGetFrustumRightPlane(coord3d *n, f32 *offset) {
    *n = g_CamFrustumRightNormal;
    *offset = g_CamFrustumRightOffset;
}
// Only the offset is stored; the normal comes straight from the current matrix. The two agree once
// jarnviewUpdateFrustumPlanes has run for that matrix.
void jarnviewGetFrustumNearPlane(coord3d *n, f32 *offset) {
    const f32 *b = g_CurrentPlayer->viewtoworldmtxf->m[2];
    *n = {{b[0], b[1], b[2]}};
    *offset = g_CamFrustumNearOffset;
}

// Returns 1 only when the point is within the margin of all five planes. It uses the planes of the
// camera built last, whichever player that was.
s32 camIsPosInScreen(const coord3d *pos, f32 margin) {
    coord3d nearN;
    f32 nearO;
    jarnviewGetFrustumNearPlane(&nearN, &nearO);
    const struct {
        const coord3d *n;
        f32 offset;
    } planes[5] = {{&g_CamFrustumTopNormal, g_CamFrustumTopOffset},
                   {&g_CamFrustumBottomNormal, g_CamFrustumBottomOffset},
                   {&g_CamFrustumLeftNormal, g_CamFrustumLeftOffset},
                   {&g_CamFrustumRightNormal, g_CamFrustumRightOffset},
                   {&nearN, nearO}};
    for (const auto &pl : planes) {
        if (jvOutside(pl.n, pl.offset, pos, margin)) return 0;
    }
    return 1;
}

// The same test against a rectangle in screen pixels, with the four side planes built on each
// call. A box covering the whole view gives the frustum's own planes.
s32 camIsPosInScreenBox(const coord3d *pos, f32 margin, const bbox2d *box) {
    const player *p = g_CurrentPlayer;
    const f32 *r = p->viewtoworldmtxf->m[0], *u = p->viewtoworldmtxf->m[1], *b = p->viewtoworldmtxf->m[2];
    const f32 *at = p->viewtoworldmtxf->m[3];
    coord3d n;
    f32 o;
    jarnviewGetFrustumNearPlane(&n, &o);
    if (jvOutside(&n, o, pos, margin)) return 0;
    f32 L = p->c_screenleft, T = p->c_screentop, W2 = p->c_halfwidth, H2 = p->c_halfheight;
    // Left and right edges.
    f32 bx = (box->x0 - L - W2) * p->c_scalex, d = 1.0f / sqrtf(bx * bx + 1.0f);
    // For a 320-wide view starting at 0 with the scale at 0.00481, a left edge at 0 gives a slope
    // of -0.77, the view's own left edge. The right edge below mirrors the signs.
    n = jvCombine(-d, r, -bx * d, b);
    if (jvOutside(&n, jvDot(&n, at), pos, margin)) return 0;
    f32 g = -(box->x1 - L - W2) * p->c_scalex, e = 1.0f / sqrtf(g * g + 1.0f);
    n = jvCombine(e, r, -g * e, b);
    if (jvOutside(&n, jvDot(&n, at), pos, margin)) return 0;
    // Top and bottom edges.
    f32 t = (H2 - (box->y0 - T)) * p->c_scaley, k = 1.0f / sqrtf(t * t + 1.0f);
    // Screen y grows downward, so the edge is taken from the half height to give a slope that is
    // positive above the centre.
    n = jvCombine(k, u, t * k, b);
    if (jvOutside(&n, jvDot(&n, at), pos, margin)) return 0;
    f32 w = -(H2 - (box->y1 - T)) * p->c_scaley, m = 1.0f / sqrtf(w * w + 1.0f);
    n = jvCombine(-m, u, w * m, b);
    if (jvOutside(&n, jvDot(&n, at), pos, margin)) return 0;
    return 1;
}

// --- The camera ------------------------------------------------------------------------

void jarnviewUpdateCurrentRoomPosition(s32 room) {
    player *p = g_CurrentPlayer;
    getRoomPositionScaledByIndex(room, &p->current_model_pos);
    f32 inv = get_room_data_float1();
    for (s32 a = 0; a < 3; a++) p->current_room_pos.f[a] = p->current_model_pos.f[a] * inv;
    setPlayerRoomField(room);
}

void store_JARNdata_curpos_to_previous(void) {
    // Despite its name, previous_model_pos holds this frame's room origin turned into camera axes.
    // It needs the new worldtocamf and room position, so the camera update calls it last.
    player *p = g_CurrentPlayer;
    matrix_4x4_rotate_vector(p->worldtocamf, &p->current_model_pos, &p->previous_model_pos);
}

// The float camera matrices are read by the next tick's simulation (sight,
// shots, on-screen tests) before that tick's views replace them, so they are
// game state rather than frame memory: a rollback's restore brings them back
// and a re-run's drawing never overwrites them. Each player alternates
// between two pairs: this tick's and the tick before's.
static Mtxf sCamMtxf[MAX_PLAYER_COUNT][2][2];

// look is a direction, not a point to look at. The float matrices are built from the world eye,
// while the fixed-point ones use an eye relative to the room, which keeps their values small.
void jarnviewUpdateCameraMatrices(const coord3d *eye, const coord3d *look, const coord3d *up) {
    player *p = g_CurrentPlayer;
    Mtxf(*pairs)[2] = sCamMtxf[get_cur_playernum() & 3];
    // 1. The view's room: its origin is the origin of the view's model space.
    StandTile *tile = jarnviewGetCurrentPlayersRoomTile();
    // Without a tile the last room's origin stays in use.
    if (tile) jarnviewUpdateCurrentRoomPosition(getTileRoom(tile));

    // 2. This frame's matrices and look-at record.
    Mtx *worldtocam = dynAllocateMatrix();
    Mtx *worldtocamwords = dynAllocateMatrix();
    // Takes the pair the last frame did not use, so the previous-matrix pointers set in step 7
    // still refer to intact data. A pointer that matches neither pair selects the first.
    Mtxf *pair = pairs[p->mtxworldtocamf == &pairs[0][0] ? 1 : 0];
    Mtxf *worldtocamf = &pair[0];
    Mtxf *camtoworldf = &pair[1];
    Mtx *projworldtocam = dynAllocateMatrix();
    LookAt *lookat = (LookAt *)dynAllocateLights(2);
    p->mtxworldtocam = worldtocam;
    p->mtxworldtocamwords = worldtocamwords;
    p->mtxworldtocamf = worldtocamf;
    p->mtxcamtoworldf = camtoworldf;

    // 3. The look-at relative to the room, at the level's eye scale.
    coord3d local;
    for (s32 a = 0; a < 3; a++) local.f[a] = (eye->f[a] - p->current_model_pos.f[a]) * sEyeScale;
    Mtxf lookLocal;
    matrix_4x4_set_lookat(&lookLocal, &local, look, up);
    MtxF reflect;
    // This function wants a target point, hence the direction added to the eye. Only the look-at
    // record is kept; the matrix it also writes is dropped.
    guLookAtReflectF(reflect, lookat, local.x, local.y, local.z, local.x + look->x, local.y + look->y,
                     local.z + look->z, up->x, up->y, up->z);

    // 4. World to camera and back.
    matrix_4x4_set_lookat(worldtocamf, eye, look, up);
    matrix_4x4_set_basis_and_position(camtoworldf, eye, look, up);

    // 5. Projection x camera, clamped into s15.16 range.
    if (p->projmatrixf) {
        Mtxf proj, product;
        memcpy(proj.m, p->projmatrixf, sizeof proj.m);
        matrix_4x4_multiply(&proj, &lookLocal, &product);
        for (s32 i = 0; i < 16; i++) {
            f32 &e = product.m[i / 4][i % 4];
            // s15.16 ends just below 32768, and a larger element would wrap to a wrong sign in the
            // conversion.
            if (e > JARNVIEW_PROJ_CLAMP) e = JARNVIEW_PROJ_CLAMP;
            if (e < -JARNVIEW_PROJ_CLAMP) e = -JARNVIEW_PROJ_CLAMP;
        }
        guMtxF2L(product.m, projworldtocam);
    } else {
        // With no projection set yet, an identity keeps the stored pointer usable.
        guMtxIdent(projworldtocam);
    }

    // 6. The local look-at at the level's visibility scale, in fixed point.
    matrix_scalar_multiply(bgGetLevelVisibilityScale(), &lookLocal);
    // The scaling just above changed lookLocal in place, which is why the projection product,
    // needing it unscaled, was made first.
    matrix_4x4_f32_to_s32(&lookLocal, worldtocam);
    s32 words[16];
    matrix_4x4_unpack_s32(worldtocam, words);
    for (s32 i = 0; i < 16; i++) worldtocamwords->m[i / 4][i % 4] = words[i];

    // 7. This frame's matrices replace the last frame's.
    currentPlayerSetMatrix10C8(worldtocam);
    currentPlayerSetMatrix10C4(worldtocamwords);
    currentPlayerSetMatrix10CC(worldtocamf);
    currentPlayerSetViewToWorldMtxf(camtoworldf);
    set_JARNdata_field_10E0(projworldtocam);
    currentPlayerSetReflectLookAt(lookat);
    // Reads viewtoworldmtxf, so it has to follow the setters above; otherwise the planes would
    // belong to the last frame's camera.
    jarnviewUpdateFrustumPlanes();

    // 8. The room origin in the camera's orientation.
    store_JARNdata_curpos_to_previous();
}

// An angle brought below pi.
static f32 jvBelowPi(f32 a) { return a >= JARNVIEW_PI ? a - JARNVIEW_TWO_PI : a; }

// Chooses the eye, direction and up vector, builds the frame's matrices from them and records
// where the body aims. It adds no drawing commands: gdl comes back as given.
Gfx *jarnviewRenderDebugJarnView(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p) return gdl;
    coord3d eye, look, up;
    if (p->cameramode == 1) {
        // 1. The detached camera.
        eye = p->pos;
        for (s32 a = 0; a < 3; a++) look.f[a] = p->pos2.f[a] - p->pos.f[a];
        up = p->offset;
    } else {
        // 2. The player's own view, shaken by explosions while alive.
        coord3d shake = {{0.0f, 0.0f, 0.0f}};
        // Working on copies lets the explosion shake move the view without altering the player's
        // stored position or direction.
        eye = p->collision_info.pos;
        look = p->collision_info.applied_view;
        up = p->collision_info.applied_view2;
        if (p->jarndead) {
            viShake(0);
        } else {
            explosionScreenShake(&shake, &eye, &look);
        }
    }
    // 3.
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    // 4. The other players' views of this body aim where this one looks.
    coord3d ray;
    gunGetCrosshairRay(&ray);
    // The view's pitch plus the crosshair ray's elevation, in radians. A pitch of 10 degrees with
    // the ray straight ahead gives about 0.17.
    p->bodyaimback =
        jvBelowPi(p->vv_verta * JARNVIEW_TWO_PI / 360.0f + atan2f(ray.y, sqrtf(ray.x * ray.x + ray.z * ray.z)));
    // Straight ahead is 0. A ray equally far right and forward gives -0.785, so right is negative.
    p->bodyaimsideback = jvBelowPi(atan2f(-ray.x, -ray.z));
    return gdl;
}

// --- Screen transforms ------------------------------------------------------------------

void transform3Dto2DCoords(const coord3d *in, coord2d *out) {
    // Takes a camera-space point whose depth must not be zero. In a 320 by 240 view at 60 degrees,
    // (1, 0, -100) lands about 2.1 pixels right of the centre at 160; the negative depth also
    // makes upward points come out higher on the screen.
    player *p = g_CurrentPlayer;
    out->x = p->c_screenleft + p->c_halfwidth - in->x / in->z * p->c_recipscalex;
    out->y = in->y / in->z * p->c_recipscaley + p->c_screentop + p->c_halfheight;
}

void transform3Dto2DWithZScaling(const coord3d *in, coord2d *out) {
    coord3d q = *in;
    // A point in the eye's plane projects as if infinitely far behind.
    if (q.z == 0.0f) q.z = JARNVIEW_FAR_Z;
    transform3Dto2DCoords(&q, out);
}

static void jvScaleToLength(f32 a, f32 b, f32 length, coord3d *out) {
    f32 k = length / sqrtf(a * a + b * b + 1.0f);
    *out = {{a * k, b * k, -k}};
}

void transformAndNormalizeByLength2Dto3D(const coord2d *in, coord3d *out, f32 length) {
    // The reverse of the projection above: a pixel becomes the point at the given distance from
    // the eye along its ray. The view's centre with a length of 10 gives (0, 0, -10).
    player *p = g_CurrentPlayer;
    f32 a = (in->x - p->c_screenleft - p->c_halfwidth) * p->c_scalex;
    f32 b = (p->c_halfheight - (in->y - p->c_screentop)) * p->c_scaley;
    jvScaleToLength(a, b, length, out);
}

// Turns a size in pixels at depth value into camera units, without any screen offset. Ten pixels
// at depth 100 with a scale of 0.00481 give 4.81, and divide3DCoordinates turns that back into
// ten.
void scale3DCoordinates(const coord3d *in, coord2d *out, f32 value) {
    out->x = in->x * value * g_CurrentPlayer->c_scalex;
    out->y = in->y * value * g_CurrentPlayer->c_scaley;
}

void divide3DCoordinates(const coord3d *in, coord2d *out, f32 divisor) {
    out->x = in->x / divisor * g_CurrentPlayer->c_recipscalex;
    out->y = in->y / divisor * g_CurrentPlayer->c_recipscaley;
}

// Works like the pixel-to-ray transform above, but takes its own field of view in degrees and its
// aspect (value) instead of the player's stored perspective. The function after it goes the other
// way.
void transform3DCoordinatesWithAngle(const coord2d *in, coord3d *out, f32 length, f32 angle, f32 value) {
    player *p = g_CurrentPlayer;
    f32 h2 = p->c_halfheight, w2 = p->c_halfwidth;
    f32 f = tanf(angle * JARNVIEW_PI / 360.0f) / h2;
    f32 a = f * value * h2 / w2 * (in->x - p->c_screenleft - w2);
    f32 b = f * (h2 - (in->y - p->c_screentop));
    jvScaleToLength(a, b, length, out);
}

void transform3DCoordinatesWithAngleAndValue(const coord3d *in, coord2d *out, f32 angle, f32 value) {
    player *p = g_CurrentPlayer;
    f32 h2 = p->c_halfheight, w2 = p->c_halfwidth;
    // The depth is folded into this factor, so in->z must not be zero. It is negative for points
    // ahead, which is why x is subtracted below and y added.
    f32 c = h2 / (tanf(angle * JARNVIEW_PI / 360.0f) * in->z);
    out->y = c * in->y + p->c_screentop + h2;
    out->x = p->c_screenleft + w2 - w2 * c / (value * h2) * in->x;
}

static f32 jvAimCentre(void) {
    return (f32)get_curplayer_viewport_ulx() + (f32)jarnviewGetCurrentPlayerViewportWidth() * 0.5f;
}

f32 jarnviewAimUnpinX(f32 x) {
    f32 c = jvAimCentre();
    // Undoes jarnviewAimPinX about the viewport's centre. With a factor of 0.75 in a 320-wide
    // view, pinning moves 0 to 40 and this moves 40 back to 0; the factor must not be zero.
    return (x - c) / g_jarnviewSceneWideFactor + c;
}

f32 jarnviewAimPinX(f32 x) {
    f32 c = jvAimCentre();
    return (x - c) * g_jarnviewSceneWideFactor + c;
}

// --- The split-screen layout ---------------------------------------------------------------

static s32 sFullHeight = -1;

s32 portFullHeightActive(void) {
    // The setting is read once, and only the value "0" turns it off. The demo playback check below
    // is made on each call, so it takes effect at once.
    if (sFullHeight < 0) {
        const char *v = portEnvGet("QV_FULLHEIGHT");
        sFullHeight = !(v && strcmp(v, "0") == 0);
    }
    return sFullHeight && !get_is_ramrom_flag();
}

void jarnviewTestResetSwitches(void) { sFullHeight = -1; }

static s32 jvViews(void) { return portViewLayoutPlayers(); }

// The watch's step into view: 1 or 2 while it comes, 3 once there.
static s32 jvWatchStep(void) { return g_CurrentPlayer->step_in_view_watch_animation; }
static bool jvWatchComing(void) { return jvWatchStep() == 1 || jvWatchStep() == 2; }

s32 jarnviewGetCurrentPlayerViewportWidth(void) {
    // Three or four views are 159 wide with the right column starting at 161, which leaves a
    // two-pixel gap. Two views are stacked and keep the full width.
    if (jvViews() > 2) return 159;
    return cameraBufferToggle ? 440 : 320;
}

s32 get_curplayer_viewport_ulx(void) {
    s32 n = get_cur_playernum();
    return jvViews() > 2 && (n == 1 || n == 3) ? 161 : 0;
}

s32 jarnviewGetCurrentPlayerViewportHeight(void) {
    s32 fh = portFullHeightActive();
    if (jvViews() > 1) return fh ? 119 : 109;
    s32 s = cur_player_get_screen_setting();
    if (cameraBufferToggle) return s == 1 ? 248 : s == 2 ? 190 : 304;
    if (s == 1) {
        // The watch's counter runs the height from 180 at 0 to 220 at 20, so 10 gives 200. The
        // wide setting below grows from 136 to 220 over the same range.
        if (jvWatchComing()) return 180 + (s32)(g_CurrentPlayer->pause_animation_counter / 20.0f * 40.0f);
        return jvWatchStep() == 3 ? 220 : 180;
    }
    if (s == 2) {
        if (jvWatchComing()) return 136 + (s32)(g_CurrentPlayer->pause_animation_counter / 20.0f * 84.0f);
        return jvWatchStep() == 3 ? 220 : 136;
    }
    if (!fh) return 220;
    // Once the pause box is almost fully shown, the view drops to 220 lines. The top edge below
    // uses the same threshold, and the two must agree.
    return portPauseBoxShown() >= 0.98f ? 220 : 240;
}

s32 jarnviewGetCurrentPlayerViewportUly(void) {
    s32 fh = portFullHeightActive();
    s32 views = jvViews(), n = get_cur_playernum();
    if (views == 2) return n == 0 ? (fh ? 0 : 10) : 121;
    if (views > 2) return n >= 2 ? 121 : (fh ? 0 : 10);
    s32 s = cur_player_get_screen_setting();
    if (cameraBufferToggle) return s == 1 ? 41 : s == 2 ? 70 : 13;
    if (s == 1) {
        if (jvWatchComing()) return 30 + (s32)(g_CurrentPlayer->pause_animation_counter / 20.0f * -20.0f);
        return jvWatchStep() == 3 ? 10 : 30;
    }
    if (s == 2) {
        if (jvWatchComing()) return 52 + (s32)(g_CurrentPlayer->pause_animation_counter / 20.0f * -42.0f);
        return jvWatchStep() == 3 ? 10 : 52;
    }
    return fh && portPauseBoxShown() < 0.98f ? 0 : 10;
}

void jarnviewApplyLayout(void) {
    set_cur_player_screen_size((u32)jarnviewGetCurrentPlayerViewportWidth(),
                               (u32)jarnviewGetCurrentPlayerViewportHeight());
    set_cur_player_viewport_size((u32)get_curplayer_viewport_ulx(), (u32)jarnviewGetCurrentPlayerViewportUly());
}

s32 getWidth320or440(void) { return cameraBufferToggle ? 440 : 320; }
s32 getHeight330or240(void) { return cameraBufferToggle ? 330 : 240; }

// --- Matrices for model drawing -----------------------------------------------------------

Gfx *jarnviewGfxPlayerField5cMatrix(Gfx *gdl) {
    gdl->w0 = JARNVIEW_CMD_MODELVIEW;
    // The command carries the matrix's physical address, so the camera matrices must have been
    // built for this player before the list uses it.
    gdl->w1 = (u32)(uintptr_t)osVirtualToPhysical(g_CurrentPlayer->mtxworldtocam);
    return gdl + 1;
}

// Converts in place: the float matrix is overwritten by its fixed-point form. Converting the same
// one twice would read fixed-point bits as floats.
void jarnviewTransformPosToViewMatrix(Mtxf *m) { matrix_4x4_f32_to_s32(m, (Mtx *)m); }

void jarnviewTransformManyPosToViewMatrix(Mtxf *m, s32 count) {
    for (s32 i = 0; i < count; i++) jarnviewTransformPosToViewMatrix(&m[i]);
}

void jarnviewTransformToModelSpace(Mtxf *m) {
    // Taking away the room origin in camera axes makes the translation relative to the room. It
    // must happen while the matrix is still in floats.
    for (s32 a = 0; a < 3; a++) m->m[3][a] -= g_CurrentPlayer->previous_model_pos.f[a];
    jarnviewTransformPosToViewMatrix(m);
}

void jarnviewTransformManyToModelSpace(Mtxf *m, s32 count) {
    for (s32 i = 0; i < count; i++) jarnviewTransformToModelSpace(&m[i]);
}

void jarnviewTransformManyViewToWorldMatrix(Mtxf *m, s32 count) {
    for (s32 i = 0; i < count; i++) {
        // The product goes to a temporary because m[i] is both the input and the place the
        // fixed-point result is written.
        Mtxf world;
        // Camera space goes back to world space first, so the origin taken away next is the
        // unrotated current_model_pos.
        matrix_4x4_multiply(g_CurrentPlayer->viewtoworldmtxf, &m[i], &world);
        for (s32 a = 0; a < 3; a++) world.m[3][a] -= g_CurrentPlayer->current_model_pos.f[a];
        matrix_4x4_f32_to_s32(&world, (Mtx *)&m[i]);
    }
}

// Copies the matrix, so the caller's own may go out of scope before portWatchProjectFace uses it.
void portWatchSetHandMatrix(const Mtxf *m, f32 fovy, f32 aspect) {
    sWatchHand = *m;
    sWatchFovY = fovy;
    sWatchAspect = aspect;
}

void portWatchGetHandMatrix(Mtxf *m, f32 *fovy, f32 *aspect) {
    // Any of the three outputs may be null when the caller does not want it.
    if (m) *m = sWatchHand;
    if (fovy) *fovy = sWatchFovY;
    if (aspect) *aspect = sWatchAspect;
}

void portWatchProjectFace(f32 x, f32 y, f32 *outX, f32 *outY) {
    coord3d face = {{x * JARNVIEW_WATCH_FACE_SCALE, y * JARNVIEW_WATCH_FACE_SCALE, 0.0f}}, at;
    matrix_4x4_transform_vector(&sWatchHand, &face, &at);
    f32 half = sWatchFovY * JARNVIEW_PI / 360.0f;
    // The cotangent of half the field of view, about 1.73 at 60 degrees. A point on the axis maps
    // to x 160 and the middle of the view's height.
    f32 c = cosf(half) / sinf(half);
    f32 d = -at.z;
    // A point level with the eye would divide by zero, so its depth is replaced by a tiny positive
    // one.
    if (at.z > -JARNVIEW_WATCH_NEAR_Z && at.z < JARNVIEW_WATCH_NEAR_Z) d = JARNVIEW_WATCH_NEAR_Z;
    const player *p = g_CurrentPlayer;
    *outX = (at.x * c / sWatchAspect / d + 1.0f) * 0.5f * JARNVIEW_WATCH_SCREEN_WIDTH;
    *outY = (1.0f - at.y * c / d) * 0.5f * (f32)p->viewy + (f32)p->viewtop;
}

// --- Scales -------------------------------------------------------------------------------

void jarnviewRescalePlayerPosition(f32 scale) {
    player *p = g_CurrentPlayer;
    // Converts from the old scale to the new one, so the old must be read before it is replaced:
    // going from 1 to 2 halves x and z. Height is left as it is, and scale must not be zero.
    f32 k = sPositionScale / scale;
    p->collision_info.collision_position.x *= k;
    p->collision_info.collision_position.z *= k;
    sPositionScale = scale;
    sPositionScaleRecip = 1.0f / scale;
}

f32 jarnviewGetPositionScale(void) { return sPositionScale; }
f32 jarnviewGetPositionScaleRecip(void) { return sPositionScaleRecip; }
