// Debris particles, scorch marks, bullet-impact decals and the casings'
// models (see effects.h).
#include "game/prop/effects.h"
#include "game/player/gunfire.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/model/modeltypes.h"
#include "game/model/texdl.h"
#include "game/player/cheat.h"
#include "game/player/gun.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/explosion.h"
#include "game/prop/prop.h"
#include "port_console.h"
#include "random.h"
#include "romdata.h"

#include <math.h>
#include <string.h>

// Keeps three fixed pools of leftover effects (thrown debris, floor scorches and bullet decals)
// and loads the models for ejected casings. Each pool is a ring with a next-slot index: the create
// functions overwrite whatever is in that slot, then advance and wrap. effectsPoolsReset sets the
// pool lengths and free marks and has to run at stage load before anything is created. Debris
// lives in world space and is moved by a tick. Scorches and wall decals are stored in room space
// and prop decals in a model part's space, so their render functions load the matching matrix and
// draw the stored vertices.
#define EFFECTS_TWO_PI 6.2831855f
// Debris: terminal fall speed, gravity per tick, ages of the random and the
// certain death, and the height band it may live in.
#define PARTICLE_TERMINAL_SPEED 3.75f
// Taken off the vertical drift once per tick, so a piece thrown up at 6 units a tick stops rising
// after about 30 ticks.
#define PARTICLE_GRAVITY 0.2f
#define PARTICLE_RANDOM_DEATH_AGE 100
#define PARTICLE_LAST_AGE 300
#define PARTICLE_Y_LIMIT 30000.0f
// Particles whose camera-space translation lies beyond this are not drawn.
#define PARTICLE_DRAW_LIMIT 20000.0f
// A particle's texture window (7 texels) and its offsets (8 texels apart).
#define PARTICLE_TEX_WINDOW 224
// Both values are in 1/32 texel: 7 * 32 = 224 and 8 * 32 = 256. The window is one texel short of
// the step, so neighbouring windows do not touch.
#define PARTICLE_TEX_STEP 256
#define PARTICLE_ALPHA 220
// Caps the requested size before the random shrink and the room scale. explosionTick asks for four
// times the flame size, so a flame of 30 asks for 120 and passes, while one of 150 asks for 600
// and is held to 200.
#define SCORCH_SIZE_MAX 200.0f

// clang-format off
const s_impacttype g_ImpactTypes[IMPACT_TYPES] = {
    {10, 10, 1, 2, 8}, {6, 6, 1, 2, 8},   {8, 8, 0, 2, 8},   {20, 20, 1, 2, 8}, {6, 6, 1, 2, 8},
    {8, 8, 1, 2, 8},   {12, 12, 1, 2, 8}, {6, 6, 1, 2, 8},   {20, 20, 1, 2, 8}, {20, 20, 1, 2, 8},
    {20, 20, 1, 2, 8}, {20, 20, 1, 2, 8}, {20, 20, 1, 2, 8}, {24, 24, 1, 2, 8}, {6, 6, 1, 2, 1},
    {6, 6, 1, 2, 1},   {24, 24, 2, 2, 8}, {6, 6, 1, 2, 1},   {8, 8, 1, 2, 1},   {12, 12, 1, 2, 1},
};
// clang-format on

FlyingParticles g_FlyingParticlesBuffer[PARTICLES_MAX];
// max_particles is the part of the buffer in use for this stage. g_NumParticleEntries is the next
// slot to write, not a count; explosionGetParticleCount gives the number alive.
s32 max_particles, g_NumParticleEntries;
Scorch g_ScorchBuffer[SCORCH_POOL_SIZE];
// A g_ScorchPoolSize of 0 switches scorches off altogether. g_NumScorchEntries is the next slot to
// write.
s32 g_ScorchPoolSize, g_NumScorchEntries;
BulletImpact g_BulletImpactBuffer[IMPACT_POOL_SIZE];
// The next slot to write. explosionCreateBulletImpact leaves that slot free and the nine after it
// faded.
s32 g_NumImpactEntries;

// The casing models' files, in the order of the statistics rows' headers.
static const char *const kCasingNames[CASING_MODEL_COUNT] = {"GcartridgeZ", "GcartblueZ", "GcartshellZ",
                                                             "GcartrifleZ"};

// Scales a 32-bit draw by 2^-32. A draw close to the top rounds up when it becomes an f32, so
// exactly 1.0 can come out; a caller turning the result into an index has to allow for that.
f32 effectsRandomFloat(void) { return (f32)randomGetNext() * (1.0f / 4294967296.0f); }

s32 explosionRoundFloat(f32 v) {
    // The cast at the end drops the fraction, so a half is added away from zero first: 2.5 becomes
    // 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    const f32 r = v >= 0.0f ? v + 0.5f : v - 0.5f;
    // Beyond what an s32 holds (or NaN) the conversion is undefined.
    if (!(r > -2147483520.0f && r < 2147483520.0f)) return r > 0.0f ? 2147483647 : (r < 0.0f ? -2147483647 - 1 : 0);
    return (s32)r;
}

// The limits are tested before the cast, because converting a float outside the target's range is
// undefined. The fraction is cut, not rounded: 12.9 gives 12. Callers that want the nearest unit
// round first, as the decal code does with explosionRoundFloat.
s16 effectsCoordS16(f32 v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    // NaN fails both range tests above and is the one value that differs from itself, so it is
    // caught here and becomes 0.
    return v == v ? (s16)v : 0;
}

s32 explosionImpactPass(s32 type) {
    if (type < 0 || type >= IMPACT_TYPES) return 0;
    // Every row of the table has unk1 equal to 2, so unk2 decides: rows 14, 15, 17, 18 and 19 hold
    // 1 there and are translucent, the others hold 8 and are opaque. A type outside the table
    // counts as opaque.
    return g_ImpactTypes[type].unk1 == 2 && g_ImpactTypes[type].unk2 < 2;
}

// Writes one two-word command and returns the place for the next one. The caller has to keep the
// returned pointer, or the next command overwrites this one.
static Gfx *fxPut(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// A command word holds 32 bits, so only the low 32 bits of the address are kept.
static u32 fxAddr(const void *p) { return (u32)(uintptr_t)p; }

// --- Pools ---------------------------------------------------------------------------------

void effectsPoolsReset(void) {
    // A player count of 0 is taken as 1, which also keeps the division below from dividing by
    // zero.
    const s32 players = getPlayerCount() > 0 ? getPlayerCount() : 1;
    // The 200 slots are shared out by player count: 200 for one player, 100 for two, 66 for three,
    // 50 for four.
    max_particles = PARTICLES_MAX / players;
    const s32 stage = lvlGetCurrentStageToLoad();
    // The halving comes after the split between players, so one player on these stages gets 100
    // slots and three players get 33.
    if (stage == PARTICLES_SMALL_STAGE_A || stage == PARTICLES_SMALL_STAGE_B) max_particles >>= 1;
    memset(g_FlyingParticlesBuffer, 0, sizeof g_FlyingParticlesBuffer);
    g_NumParticleEntries = 0;
    memset(g_ScorchBuffer, 0, sizeof g_ScorchBuffer);
    // The memset leaves room 0, which is not the free mark; -1 is, so it has to be written after
    // the clear. The same goes for the impacts below.
    for (Scorch &s : g_ScorchBuffer) s.roomid = -1;
    // With more than one player the length is 0, which explosionScorchTick and
    // explosionRenderScorchBuffer both treat as nothing to do.
    g_ScorchPoolSize = players == 1 ? SCORCH_POOL_SIZE : 0;
    g_NumScorchEntries = 0;
    memset(g_BulletImpactBuffer, 0, sizeof g_BulletImpactBuffer);
    for (BulletImpact &b : g_BulletImpactBuffer) b.room = -1;
    g_NumImpactEntries = 0;
}

// --- Debris particles -------------------------------------------------------------------------

void explosionInitFlyingParticles(const coord3d *pos, f32 scatter, f32 hvel, f32 vvel, f32 size) {
    // The length is zero until effectsPoolsReset has run, and without slots there is nowhere to
    // write.
    if (max_particles <= 0) return;
    if (g_NumParticleEntries < 0 || g_NumParticleEntries >= max_particles) g_NumParticleEntries = 0;
    // The slot is taken whether or not its particle is still alive, so a burst larger than the
    // pool replaces its own first pieces.
    FlyingParticles *p = &g_FlyingParticlesBuffer[g_NumParticleEntries];
    const f32 a = effectsRandomFloat(), b = effectsRandomFloat(), c = effectsRandomFloat();
    // ux and uz run from -1 to 1, but uy only from -0.12 to 1, so nearly all pieces start upwards.
    // The same three numbers shape both the start offset and the drift, which makes each piece fly
    // away from the centre on the side where it began.
    const f32 ux = 2.0f * a - 1.0f, uy = 1.12f * b - 0.12f, uz = 2.0f * c - 1.0f;
    p->position = {{pos->x + scatter * ux, pos->y + scatter * uy, pos->z + scatter * uz}};
    p->position_drift = {{hvel * ux, vvel * uy, hvel * uz}};
    static const s8 kSigns[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (s32 i = 0; i < 4; i++) {
        Vertex *v = &p->vertex_list[i];
        *v = {};
        // Each corner is pushed out by its own 0.75 to 1.5 times size, which gives ragged quads.
        // coord[1] stays 0, so the piece is flat until its rotation tilts it. With size 6 a corner
        // lies 4 to 9 units out on each axis after the cut to whole units.
        const f32 kx = 0.75f + effectsRandomFloat() * 0.75f, kz = 0.75f + effectsRandomFloat() * 0.75f;
        v->coord[0] = effectsCoordS16(kSigns[i][0] * kx * size);
        v->coord[2] = effectsCoordS16(kSigns[i][1] * kz * size);
    }
    // Picks one of 4 by 4 windows. The starts are 0, 256, 512 and 768, so the farthest edge is 768
    // + 224 = 992, which is 31 texels.
    const s16 s = (s16)((randomGetNext() % 4) * PARTICLE_TEX_STEP);
    const s16 t = (s16)((randomGetNext() % 4) * PARTICLE_TEX_STEP);
    const s16 st[4][2] = {{(s16)(s + PARTICLE_TEX_WINDOW), (s16)(t + PARTICLE_TEX_WINDOW)},
                          {(s16)(s + PARTICLE_TEX_WINDOW), t},
                          {s, t},
                          {s, (s16)(t + PARTICLE_TEX_WINDOW)}};
    // One draw makes the whole piece light or dark, then each corner gets its own shade: 192 to
    // 255 for light, 0 to 63 for dark.
    const bool light = (randomGetNext() & 1) != 0;
    for (s32 i = 0; i < 4; i++) {
        Vertex *v = &p->vertex_list[i];
        v->s = st[i][0];
        v->t = st[i][1];
        const u32 r = randomGetNext() % 64;
        const u8 grey = (u8)(light ? 255 - r : r);
        v->rgba[0] = v->rgba[1] = v->rgba[2] = grey;
        v->rgba[3] = PARTICLE_ALPHA;
    }
    for (s32 ax = 0; ax < 3; ax++) p->rotation.f[ax] = effectsRandomFloat() * EFFECTS_TWO_PI;
    for (s32 ax = 0; ax < 3; ax++) p->rotation_drift.f[ax] = effectsRandomFloat() * 0.1f;
    p->unk00 = 1;
    if (++g_NumParticleEntries >= max_particles) g_NumParticleEntries = 0;
}

s32 explosionGetParticleCount(void) {
    s32 n = 0;
    for (s32 i = 0; i < max_particles && i < PARTICLES_MAX; i++) n += g_FlyingParticlesBuffer[i].unk00 != 0;
    return n;
}

void explosionUpdateFlyingParticles(void) {
    debCallNote("explosionUpdateFlyingParticles");
    s32 n = g_ClockTimer;
    // The cap limits how far a long frame can move the debris in one call. With no ticks elapsed
    // nothing ages, moves or dies.
    if (n > 15) n = 15;
    if (n <= 0) return;
    for (s32 i = 0; i < max_particles && i < PARTICLES_MAX; i++) {
        FlyingParticles *p = &g_FlyingParticlesBuffer[i];
        if (!p->unk00) continue;
        p->unk00 += n;
        // Sideways drift and spin are constant, so they can be applied for all n ticks at once.
        // Height cannot, because gravity changes its drift on every tick.
        p->position.x += n * p->position_drift.x;
        p->position.z += n * p->position_drift.z;
        for (s32 ax = 0; ax < 3; ax++) p->rotation.f[ax] += n * p->rotation_drift.f[ax];
        // Steps the height tick by tick so the path does not depend on the frame rate. With a
        // drift of 6 and n of 2 the piece rises 6 + 5.8 = 11.8 units. Gravity stops once the drift
        // is at or below -3.75, so the last step may end slightly past that speed.
        for (s32 k = 0; k < n; k++) {
            p->position.y += p->position_drift.y;
            if (p->position_drift.y > -PARTICLE_TERMINAL_SPEED) p->position_drift.y -= PARTICLE_GRAVITY;
        }
        // The 1 in 32 chance is drawn once per call, not once per tick, and only for pieces older
        // than 100, so younger ones use up no random numbers here.
        if (p->unk00 > PARTICLE_RANDOM_DEATH_AGE && (randomGetNext() & 31) == 0) p->unk00 = 0;
        else if (p->unk00 == PARTICLE_LAST_AGE) p->unk00 = 0;
        // Written as a negated range test so that a NaN height also frees the slot.
        if (!(p->position.y >= -PARTICLE_Y_LIMIT && p->position.y <= PARTICLE_Y_LIMIT)) p->unk00 = 0;
    }
}

Gfx *explosionRenderFlyingParticles(Gfx *gdl) {
    debCallNote("explosionRenderFlyingParticles");
    player *pl = g_CurrentPlayer;
    if (!pl || explosionGetParticleCount() == 0) return gdl;
    const Mtxf *cam = camGetWorldToScreenMtxf();
    if (!cam) return gdl;
    const f32 phase = portRenderFieldPhase();
    // The particle texture's fixed list, then the render mode.
    gdl = fxPut(gdl, 0x06000000u, fxAddr(g_ImgGlobalDls[IMG_GLOBAL_DL_COUNT - 1]));
    gdl = fxPut(gdl, 0xB6000000u, 0x00003000u);
    gdl = fxPut(gdl, 0x49000000u, 2);
    gdl = fxPut(gdl, 0x01030040u, fxAddr(pl->projworldtocam));
    for (s32 i = 0; i < max_particles && i < PARTICLES_MAX; i++) {
        FlyingParticles *p = &g_FlyingParticlesBuffer[i];
        if (!p->unk00) continue;
        coord3d pos, rot;
        for (s32 ax = 0; ax < 3; ax++) {
            // Draws the piece a little ahead along its drift, by phase. The stored position and
            // rotation are left alone, so only the update function moves them.
            pos.f[ax] = p->position.f[ax] + p->position_drift.f[ax] * phase;
            rot.f[ax] = p->rotation.f[ax] + p->rotation_drift.f[ax] * phase;
        }
        bool near = true;
        for (s32 ax = 0; ax < 3; ax++) {
            // Takes the position into camera space one axis at a time. The test below is negated
            // so that a NaN also counts as too far.
            const f32 c = cam->m[0][ax] * pos.x + cam->m[1][ax] * pos.y + cam->m[2][ax] * pos.z + cam->m[3][ax];
            if (!(fabsf(c) <= PARTICLE_DRAW_LIMIT)) near = false;
        }
        if (!near) continue;
        // Checked before allocating, for one matrix and the three commands written below. A far
        // piece is merely skipped, but running out of room ends the loop, since later pieces would
        // need the same amount.
        if (!explosionFrameMemoryLeft((s32)sizeof(Mtx)) || !explosionFrameCommandsLeft(gdl, 3)) break;
        Mtxf mf;
        matrix_4x4_set_position_and_rotation_around_xyz(&pos, &rot, &mf);
        // Makes the translation relative to current_model_pos before the matrix goes to fixed
        // point; the projworldtocam matrix put in the list above the loop goes with it.
        for (s32 ax = 0; ax < 3; ax++) mf.m[3][ax] -= pl->current_model_pos.f[ax];
        Mtx *m = dynAllocateMatrix();
        if (!m) break;
        matrix_4x4_f32_to_s32(&mf, m);
        gdl = fxPut(gdl, 0x01020040u, fxAddr(m));
        // Points at the pool's own vertices, not a copy, so the slot must keep its contents until
        // the list has been processed.
        gdl = fxPut(gdl, 0x04300040u, fxAddr(p->vertex_list));
        gdl = fxPut(gdl, 0xB1000032u, 0x00002010u);
    }
    gdl = fxPut(gdl, 0x49000000u, 0);
    // Puts the player's projmatrix and mtxworldtocam in the list after the particles' own
    // matrices. Leaving the loop early also comes through here.
    gdl = fxPut(gdl, 0x01030040u, fxAddr(pl->projmatrix));
    return fxPut(gdl, 0x01020040u, fxAddr(pl->mtxworldtocam));
}

// --- Scorches --------------------------------------------------------------------------------

static bool effectsRoomValid(s32 room) { return room > 0 && room < g_MaxNumRooms && g_BgRoomTable; }

// Turns pos into room space in place, so the caller has to pass a copy if it still needs the world
// position; explosionTick does.
void explosionScorchTick(coord3d *pos, f32 size, s32 room) {
    // Both numbers are drawn before the tests, so the random sequence advances by the same two
    // draws whether this returns at the player test or goes on.
    const f32 r1 = effectsRandomFloat(), r2 = effectsRandomFloat();
    if (getPlayerCount() > 1 || g_ScorchPoolSize <= 0) return;
    if (!effectsRoomValid(room)) {
        portConLogf("qv: explosions: scorch in room %d, which the stage lacks - no scorch\n", room);
        return;
    }
    const f32 scale = get_room_data_float1();
    const coord3d *origin = getRoomPositionByIndex(room);
    for (s32 ax = 0; ax < 3; ax++) pos->f[ax] = pos->f[ax] * scale - origin->f[ax];
    const f32 s = (0.8f + 0.2f * r1) * fminf(size, SCORCH_SIZE_MAX) * scale;
    const f32 theta = r2 * EFFECTS_TWO_PI;
    // (c, d) is a vector of length s turned by theta, and the corners in k are that vector turned
    // in quarter steps. So s is half the diagonal: with s 100 and theta 0 they lie at (100, 0),
    // (0, -100), (-100, 0) and (0, 100).
    const f32 c = s * cosf(theta), d = s * sinf(theta);
    if (g_NumScorchEntries < 0 || g_NumScorchEntries >= g_ScorchPoolSize) g_NumScorchEntries = 0;
    Scorch *sc = &g_ScorchBuffer[g_NumScorchEntries];
    memset(sc, 0, sizeof *sc);
    sc->roomid = (s16)room;
    sc->pos = *pos;
    sc->explosion_size = s;
    const f32 k[4][2] = {{c, d}, {d, -c}, {-c, -d}, {-d, c}};
    // Texture coordinates count 32 to a texel. Without the image table 1024 stands for 32 texels.
    const s16 tw = (s16)(genericimage ? genericimage->width * 32 : 1024);
    const s16 th = (s16)(genericimage ? genericimage->height * 32 : 1024);
    const s16 st[4][2] = {{0, 0}, {tw, 0}, {tw, th}, {0, th}};
    // One alpha of 176 to 255 serves the whole mark, while each corner gets its own dark grey of 0
    // to 49.
    const u8 alpha = (u8)(255 - randomGetNext() % 80);
    for (s32 i = 0; i < 4; i++) {
        Vertex *v = &sc->vertex_list[i];
        v->coord[0] = effectsCoordS16(pos->x + k[i][0]);
        // The half is added before the fraction is cut, so a height of 10.7 gives 11. All four
        // corners share it and the mark lies level.
        v->coord[1] = effectsCoordS16(pos->y + 0.5f);
        v->coord[2] = effectsCoordS16(pos->z + k[i][1]);
        v->s = st[i][0];
        v->t = st[i][1];
        const u8 grey = (u8)(randomGetNext() % 50);
        v->rgba[0] = v->rgba[1] = v->rgba[2] = grey;
        v->rgba[3] = alpha;
    }
    if (++g_NumScorchEntries >= g_ScorchPoolSize) g_NumScorchEntries = 0;
}

// The decal render mode: no culling, translucent, depth decal.
static Gfx *effectsDecalModeOn(Gfx *gdl) { return fxPut(gdl, 0xB6000000u, 0x00003000u); }
static Gfx *effectsDecalModeOff(Gfx *gdl) { return fxPut(gdl, 0xB7000000u, 0x00002000u); }

Gfx *explosionRenderScorchBuffer(Gfx *gdl) {
    if (getPlayerCount() > 1 || g_ScorchPoolSize <= 0 || !g_CurrentPlayer) return gdl;
    bool any = false;
    s32 prevRoom = -1;
    for (s32 i = 0; i < g_ScorchPoolSize; i++) {
        Scorch *s = &g_ScorchBuffer[i];
        if (s->roomid < 0 || !effectsRoomValid(s->roomid) || !getROOMID_isRendered(s->roomid)) continue;
        // The render mode and texture are set at the first mark that will be drawn, so a frame
        // without visible marks adds no commands.
        if (!any) {
            gdl = effectsDecalModeOn(gdl);
            texSelect(&gdl, genericimage, TEX_KIND_TRANSLUCENT, 1, 2);
            any = true;
        }
        // Vertices are relative to their own room, so the room's matrix must be loaded before
        // them. Neighbouring slots in the same room share one load.
        if (s->roomid != prevRoom) {
            gdl = applyRoomMatrixToDisplayList(gdl, s->roomid);
            prevRoom = s->roomid;
        }
        gdl = fxPut(gdl, 0x04300040u, fxAddr(s->vertex_list));
        gdl = fxPut(gdl, 0xB1000032u, 0x00002010u);
    }
    if (any) gdl = effectsDecalModeOff(gdl);
    return gdl;
}

// --- Bullet impacts ----------------------------------------------------------------------------

void explosionSetBulletImpactAlpha(s32 index) {
    for (s32 i = 0; i < IMPACT_FADING; i++) {
        // The remainder is taken twice so that a negative index also lands in the ring: -3 gives
        // 97. From index onwards the alphas are 0, 25, 51 and so on up to 229, so the decals next
        // in line to be overwritten fade out before they vanish.
        BulletImpact *b = &g_BulletImpactBuffer[((index + i) % IMPACT_POOL_SIZE + IMPACT_POOL_SIZE) % IMPACT_POOL_SIZE];
        const u8 alpha = (u8)(i * 255 / IMPACT_FADING);
        for (Vertex &v : b->vertex_list) v.rgba[3] = alpha;
    }
}

static f32 effectsLength(const coord3d &v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

// A wall decal passes a null prop and a world position. A prop decal passes pos and normal in the
// space of the model part named by model_render_pos_index, because that part's matrix is applied
// when it is drawn. Bad input returns before a slot is taken.
void explosionCreateBulletImpact(const coord3d *pos, const coord3d *normal, s16 impact_type, s16 room,
                                 PropRecord *prop, s8 model_render_pos_index, s8 room_clear_flag) {
    if (impact_type < 0 || impact_type >= IMPACT_TYPES || !pos || !normal) {
        portConLogf("qv: explosions: impact type %d is not in the table - no decal\n", (int)impact_type);
        return;
    }
    // 1.
    const s32 drawn = cheatIsActive(CHEAT_PAINTBALL) ? IMPACT_PAINTBALL : impact_type;
    // drawn picks size, colour and texture, and the paint-ball cheat replaces it. The row asked
    // for is kept apart in unk4E, which the renderer uses to choose the pass.
    const s_impacttype *t = &g_ImpactTypes[drawn];
    // 2.
    coord3d a1 = {{1.0f, 0.0f, 0.0f}}, a2 = {{0.0f, 0.0f, 1.0f}};
    const f32 nl = effectsLength(*normal);
    // A normal straight up or down, or of zero length, keeps the default axes along x and z. This
    // also keeps D from being zero in the divisions below.
    if ((normal->x != 0.0f || normal->z != 0.0f) && nl > 0.0f) {
        const coord3d n = {{normal->x / nl, normal->y / nl, normal->z / nl}};
        const f32 D = sqrtf(n.x * n.x + n.z * n.z);
        // a1 is level and at right angles to the normal; a2 is at right angles to both. A wall
        // facing +z, normal (0, 0, 1), gives a1 (1, 0, 0) and a2 (0, -1, 0).
        a1 = {{n.z / D, 0.0f, -n.x / D}};
        a2 = {{n.x * n.y / D, -D, n.y * n.z / D}};
    }
    f32 w = t->width, h = t->height;
    coord3d p = *pos;
    // 3.
    if (prop) {
        ObjectRecord *obj = (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR ||
                             prop->type == PROP_TYPE_WEAPON)
                                ? prop->obj
                                : nullptr;
        if (!obj || !obj->model || !obj->model->render_pos || model_render_pos_index < 0) return;
        const Mtxf *m = &obj->model->render_pos[model_render_pos_index];
        coord3d r1 = a1, r2 = a2;
        // Only copies are turned, to measure how far the part's matrix stretches each axis.
        // Dividing by that length cancels the stretch: a matrix that doubles lengths turns a width
        // of 10 into 5, which is drawn as 10 again.
        mtx4RotateVecInPlace(m, &r1);
        mtx4RotateVecInPlace(m, &r2);
        const f32 l1 = effectsLength(r1), l2 = effectsLength(r2);
        if (l1 > 0.0f) w /= l1;
        if (l2 > 0.0f) h /= l2;
        // Marks the object as carrying decals. explosionRenderBulletImpactOnProp clears the bit
        // when it finds none left for that pass.
        obj->header.state |= explosionImpactPass(drawn) ? PROPSTATE_XLU_DECALS : PROPSTATE_DAMAGED;
    } else {
        if (!effectsRoomValid(room)) {
            portConLogf("qv: explosions: decal in room %d, which the stage lacks - no decal\n", (int)room);
            return;
        }
        const f32 scale = get_room_data_float1();
        const coord3d *origin = getRoomPositionByIndex(room);
        // Wall decals are stored relative to their room, so the position and both extents take the
        // room scale.
        for (s32 ax = 0; ax < 3; ax++) p.f[ax] = p.f[ax] * scale - origin->f[ax];
        w *= scale;
        h *= scale;
    }
    // 4.
    if (g_NumImpactEntries < 0 || g_NumImpactEntries >= IMPACT_POOL_SIZE) g_NumImpactEntries = 0;
    BulletImpact *b = &g_BulletImpactBuffer[g_NumImpactEntries];
    memset(b, 0, sizeof *b);
    // w and h reach from the centre to an edge, so a row with width 10 covers 20 units across. The
    // order of the corners matches that of st below.
    const f32 k[4][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
    const sImageTableEntry *img = impactimages ? &impactimages[drawn] : nullptr;
    const s16 tw = (s16)(img ? img->width * 32 : 512), th = (s16)(img ? img->height * 32 : 512);
    const s16 st[4][2] = {{0, th}, {0, 0}, {tw, 0}, {tw, th}};
    for (s32 i = 0; i < 4; i++) {
        Vertex *v = &b->vertex_list[i];
        // Rounds to the nearest unit before effectsCoordS16, which would otherwise cut 4.7 down to
        // 4.
        for (s32 ax = 0; ax < 3; ax++)
            v->coord[ax] = effectsCoordS16((f32)explosionRoundFloat(p.f[ax] + a1.f[ax] * k[i][0] + a2.f[ax] * k[i][1]));
        v->s = st[i][0];
        v->t = st[i][1];
        // 5.
        switch (t->apptype) {
        // The colour is drawn anew for each corner: 0 to 39 for dark, 216 to 255 for light. Paint
        // sets each channel fully on or off.
        case 0: v->rgba[0] = v->rgba[1] = v->rgba[2] = (u8)(randomGetNext() % 40); break;
        case 1: v->rgba[0] = v->rgba[1] = v->rgba[2] = (u8)(255 - randomGetNext() % 40); break;
        default:
            for (s32 ch = 0; ch < 3; ch++) v->rgba[ch] = (randomGetNext() & 1) ? 255 : 0;
            break;
        }
        v->rgba[3] = 255;
    }
    // IMPACT_ROOM_PROP is also an ordinary room number, so code has to look at prop before taking
    // room as a place.
    b->room = prop ? IMPACT_ROOM_PROP : room;
    b->impact_type = (s16)drawn;
    b->prop = prop;
    b->model_render_pos_index = model_render_pos_index;
    b->room_clear_flag = room_clear_flag;
    b->unk4E = impact_type;
    // 6.
    g_NumImpactEntries = (g_NumImpactEntries + 1) % IMPACT_POOL_SIZE;
    // Runs after the index has moved on, so the new decal sits just behind the ten faded slots and
    // keeps its full alpha. The slot at the index is then freed, which leaves at most 99 decals in
    // use.
    explosionSetBulletImpactAlpha(g_NumImpactEntries);
    g_BulletImpactBuffer[g_NumImpactEntries].room = -1;
    g_BulletImpactBuffer[g_NumImpactEntries].prop = nullptr;
}

// With a null prop this draws the wall decals of rendered rooms, otherwise the decals on that
// prop. Each call draws one pass only, so a prop with both kinds needs two calls.
Gfx *explosionRenderBulletImpactOnProp(Gfx *gdl, PropRecord *prop, s32 pass) {
    if (!g_CurrentPlayer) return gdl;
    bool any = false;
    s32 prevRoom = -1, prevMtx = -1, prevType = -1;
    ObjectRecord *obj = prop && (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR ||
                                 prop->type == PROP_TYPE_WEAPON)
                            ? prop->obj
                            : nullptr;
    for (BulletImpact &b : g_BulletImpactBuffer) {
        if (b.room < 0 || b.prop != prop) continue;
        if (!prop && (!effectsRoomValid(b.room) || !getROOMID_isRendered(b.room))) continue;
        if (explosionImpactPass(b.unk4E) != pass) continue;
        if (prop && (!obj || !obj->model || !obj->model->render_pos || b.model_render_pos_index < 0)) continue;
        if (!any) gdl = effectsDecalModeOn(gdl);
        any = true;
        if (prop) {
            // Decals on the same part in neighbouring slots share one matrix. Negative part
            // numbers were skipped above, so the starting -1 cannot match.
            if (b.model_render_pos_index != prevMtx) {
                // Breaking off here still ends the decal mode, because any was set first. It also
                // leaves the object's state bit alone, so the decals are tried again next time.
                if (!explosionFrameMemoryLeft((s32)sizeof(Mtx))) break;
                Mtx *m = dynAllocateMatrix();
                if (!m) break;
                matrix_4x4_f32_to_s32(&obj->model->render_pos[b.model_render_pos_index], m);
                gdl = fxPut(gdl, 0x01020040u, fxAddr(m));
                prevMtx = b.model_render_pos_index;
            }
        } else if (b.room != prevRoom) {
            gdl = applyRoomMatrixToDisplayList(gdl, b.room);
            prevRoom = b.room;
        }
        if (b.impact_type != prevType) {
            const s_impacttype *t = &g_ImpactTypes[b.impact_type];
            texSelect(&gdl, impactimages ? &impactimages[b.impact_type] : nullptr, t->unk1, t->unk2, 2);
            prevType = b.impact_type;
        }
        gdl = fxPut(gdl, 0x04300040u, fxAddr(b.vertex_list));
        gdl = fxPut(gdl, 0xB1000032u, 0x00002010u);
    }
    // No decal matched this pass, so the bit for it is dropped and the object no longer claims to
    // have any.
    if (obj && !any) obj->header.state &= (u8)~(pass ? PROPSTATE_XLU_DECALS : PROPSTATE_DAMAGED);
    return any ? effectsDecalModeOff(gdl) : gdl;
}

Gfx *explosionCallRenderBulletImpactOnProp(Gfx *gdl) { return explosionRenderBulletImpactOnProp(gdl, nullptr, 0); }

void explosionClearBulletImpactRoomByFlag(PropRecord *prop, s32 flag) {
    for (BulletImpact &b : g_BulletImpactBuffer) {
        // prop itself is tested as well, because wall decals hold a null prop and a null argument
        // would otherwise match them.
        if (b.room >= 0 && b.prop == prop && prop && b.room_clear_flag == flag) {
            b.room = -1;
            b.prop = nullptr;
        }
    }
}

void explosionClearBulletImpactRoom(PropRecord *prop) {
    for (BulletImpact &b : g_BulletImpactBuffer) {
        // As all rows of the table have unk1 equal to 2, this frees every decal on the prop,
        // whatever its kind.
        if (b.room >= 0 && b.prop == prop && prop && g_ImpactTypes[b.impact_type].unk1 == 2) {
            b.room = -1;
            b.prop = nullptr;
        }
    }
}

// --- Casings ------------------------------------------------------------------------------------

void init_ejected_cartridges(void) {
    // Cases in flight and the sounds of the last stage are gone with it: a
    // slot left set would hold a case of another stage's floor, or keep a
    // sound slot busy that nothing will free.
    gunResetCasings();
    for (ALSoundState *&s : g_ImpactSfxStates) s = nullptr;
    hittype = -1;
    // The models go where the statistics rows point (g_CasingHeaders), so
    // an ejected case draws the loaded model.
    for (s32 i = 0; i < CASING_MODEL_COUNT; i++) {
        ModelFileHeader *h = &g_CasingHeaders[i];
        *h = {};
        h->numMatrices = 1;
        const s32 index = fileGetIndex(kCasingNames[i]);
        // A missing model gets the shared empty node in place of a null root;
        // ejectedCartridgeHeader recognises that node and returns null.
        if (index <= 0 || !romdataFileServed(index)) {
            portConLogf("qv: casings: %s is not in the ROM image - no casing of that kind\n", kCasingNames[i]);
            h->RootNode = &s_portEmptyModelNode;
            continue;
        }
        fileLoad(h, kCasingNames[i]);
        // Only a tree that really loaded is measured; the shared empty node is left out.
        if (h->RootNode && h->RootNode != &s_portEmptyModelNode) modelCalculateRwDataLen(h);
    }
}

ModelFileHeader *ejectedCartridgeHeader(s32 kind) {
    if (kind < 0 || kind >= CASING_MODEL_COUNT) return nullptr;
    ModelFileHeader *h = &g_CasingHeaders[kind];
    return h->RootNode && h->RootNode != &s_portEmptyModelNode ? h : nullptr;
}
