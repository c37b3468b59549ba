// Glass shards and bullet sparks.
#include "game/level/glass.h"

#include <math.h>

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/model/image_static_data.h"
#include "game/model/texdl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "memp.h"
#include "random.h"
#include "snd.h"

// The two stages whose pool is halved again.
#define GLASS_SMALL_POOL_STAGE_A 29
#define GLASS_SMALL_POOL_STAGE_B 30
// Most ticks of shard movement one update makes up; after a longer frame the shards simply lag
// behind the clock.
#define GLASS_TICK_CAP 15
#define GLASS_FALL_PER_TICK 0.1f
#define GLASS_Y_LIMIT 30000.0f
#define GLASS_SOUND_BREAK 71
#define GLASS_STAGE_BANK 4
// Close to the square root of two: it turns half a side into the distance from centre to corner. A
// size of 10 gives about 14.14, a square with sides of 20 before the random growth.
#define SPARK_SIZE_SCALE 1.41412f

s_shattered_window_piece *ptr_shattered_window_pieces;
// Stays 0 when the allocation fails, and the loops and guards below rely on that instead of
// testing the pointer.
s32 SHATTERED_WINDOW_PIECES_BUFFER_LEN;
// The slot the next shard takes. It goes round the pool, so a full pool loses its oldest shard
// first.
s32 g_NextShardNum;
// A lifetime of 0 marks a free slot.
s_bullet_spark g_BulletSparkArray[BULLET_SPARK_MAX];

// Indexed by the low three bits of the spark's kind.
static const u8 g_BulletSparkColors[8][4] = {
    {255, 255, 255, 255}, {255, 255, 200, 255}, {255, 0, 0, 255}, {255, 255, 255, 255},
    {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0},     {0, 0, 0, 0},
};

// A random number in [0, 1) from the game's generator, as the console forms
// it in single precision.
static f32 glassRandom(void) {
    // Each 16-bit half converts to a float exactly, so only the addition can round. A draw of
    // 0x80000000 gives 32768 * 65536 / 4294967296 = 0.5.
    const u32 v = randomGetNext();
    return ((f32)(v >> 16) * 65536.0f + (f32)(v & 0xFFFFu)) * (1.0f / 4294967296.0f);
}

// Callers must keep the returned pointer, or their next command overwrites this one.
static Gfx *glassPut(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

static u32 glassAddr(const void *p) { return (u32)(uintptr_t)p; }

// ---- the shard pool ----

void alloc_shattered_window_pieces(void) {
    // Counts at least one player, since the pool size is divided by this.
    const s32 players = getPlayerCount() > 0 ? getPlayerCount() : 1;
    s32 n = GLASS_SHARDS_ONE_PLAYER / players;
    const s32 stage = lvlGetCurrentStageToLoad();
    if (stage == GLASS_SMALL_POOL_STAGE_A || stage == GLASS_SMALL_POOL_STAGE_B) n >>= 1;
    // Rounds the size up to a multiple of 16: 100 bytes become 112.
    const u32 bytes = ((u32)n * sizeof(s_shattered_window_piece) + 15u) & ~15u;
    ptr_shattered_window_pieces = (s_shattered_window_piece *)mempAllocBytesInBank(bytes, GLASS_STAGE_BANK);
    SHATTERED_WINDOW_PIECES_BUFFER_LEN = ptr_shattered_window_pieces ? n : 0;
    // Has to come after the length is set, because it clears that many active flags; the new
    // memory is not assumed to be zero.
    cleanup_window_pieces();
}

void cleanup_window_pieces(void) {
    for (s32 i = 0; i < SHATTERED_WINDOW_PIECES_BUFFER_LEN; i++) ptr_shattered_window_pieces[i].active = 0;
    g_NextShardNum = 0;
}

s32 glassShardPoolSize(void) { return SHATTERED_WINDOW_PIECES_BUFFER_LEN; }

// Coordinates lose their fraction here. The signed normal parts go into the colour bytes bit for
// bit, so -5 is stored as 251.
static void glassSetCorner(Vertex *v, f32 x, f32 y, s8 nx, s8 ny) {
    *v = {};
    v->coord[0] = (s16)x;
    v->coord[1] = (s16)y;
    v->rgba[0] = (u8)nx;
    v->rgba[1] = (u8)ny;
    v->rgba[2] = 126;
    v->rgba[3] = 255;
}

// Takes the slot at g_NextShardNum even if a shard is still flying in it, and refills every field
// that update and drawing read.
void glassCreateShard(const coord3d *pos, f32 xrot, f32 size) {
    if (SHATTERED_WINDOW_PIECES_BUFFER_LEN <= 0) return;
    s_shattered_window_piece *s = &ptr_shattered_window_pieces[g_NextShardNum];
    // The flag is also the shard's age in ticks; it starts at 1 because 0 means free.
    s->active = 1;
    s->pos = *pos;
    // The draws keep the order the console makes them in.
    const f32 vx = (2.0f * glassRandom() - 1.0f) * 1.5f;
    // Runs from -0.36 to 3 units per tick, so most shards first jump upward.
    const f32 vy = (1.12f * glassRandom() - 0.12f) * 3.0f;
    const f32 vz = (2.0f * glassRandom() - 1.0f) * 1.5f;
    s->velocity = {{vx, vy, vz}};
    f32 c[6];
    // Each corner offset is 1 to 1.5 times size. The signs below put the three corners in
    // different quadrants around the shard's centre.
    for (f32 &k : c) k = (0.5f * glassRandom() + 1.0f) * size;
    glassSetCorner(&s->v[0], c[0], c[1], 5, 5);
    glassSetCorner(&s->v[1], c[2], -c[3], 5, -5);
    glassSetCorner(&s->v[2], -c[4], -c[5], -5, -5);
    const f32 rz = 2.0f * (f32)M_PI * glassRandom();
    s->rot = {{xrot, 0.0f, rz}};
    const f32 ax = 0.1f * glassRandom(), ay = 0.1f * glassRandom(), az = 0.1f * glassRandom();
    s->angvel = {{ax, ay, az}};
    g_NextShardNum = (g_NextShardNum + 1) % SHATTERED_WINDOW_PIECES_BUFFER_LEN;
}

static f32 glassLength(const coord3d *v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }

// Cuts the window into square cells and drops one shard in each, sized so that about half the pool
// is used. With 200 slots and a window of 300 by 200, the cell is sqrt(60000 / 100) = 24.49, cut
// to 24, which gives 8 rows of 12, or 96 shards. The extents are in units of the axes, so they are
// multiplied by the axis lengths first.
void glassShatterWindow(const coord3d *centre, const coord3d *xaxis, const coord3d *yaxis, const coord3d *zaxis,
                        f32 xmin, f32 xmax, f32 ymin, f32 ymax) {
    const f32 lx = glassLength(xaxis), ly = glassLength(yaxis);
    const f32 w = (xmax - xmin) * lx, h = (ymax - ymin) * ly;
    const f32 xrot = atan2f(zaxis->x, zaxis->z);
    const s32 half = SHATTERED_WINDOW_PIECES_BUFFER_LEN / 2;
    // A negative area gives NaN here; the test below is written as a negation so that NaN also
    // returns early.
    const f32 cell = half > 0 ? sqrtf(w * h / (f32)half) : 0.0f;
    ALSoundState *sound = sndPlaySfx(g_sfxBankPtr, GLASS_SOUND_BREAK, nullptr);
    chrobjSndCreatePostEventDefault(sound, centre);
    // A cell under one unit (or none: an empty pool, a window of no area)
    // would divide the window by zero: the glass only sounds.
    if (!(cell >= 1.0f && cell < 2147483648.0f)) return;
    const s32 g = (s32)cell;
    const s32 rows = (s32)(h / (f32)g), cols = (s32)(w / (f32)g);
    // A strip narrower than one cell gets no shards.
    if (rows <= 0 || cols <= 0) return;
    coord3d u, v, o;
    for (s32 a = 0; a < 3; a++) {
        // Neither length can be zero here: that would make the area and the cell zero, and the
        // function would have returned.
        u.f[a] = xaxis->f[a] / lx;
        v.f[a] = yaxis->f[a] / ly;
    }
    // Half a cell inward from the window's minimum corner, so shards start at cell centres.
    const f32 ou = xmin * lx + (f32)(g / 2), ov = ymin * ly + (f32)(g / 2);
    for (s32 a = 0; a < 3; a++) o.f[a] = centre->f[a] + u.f[a] * ou + v.f[a] * ov;
    for (s32 r = 0; r < rows; r++) {
        for (s32 k = 0; k < cols; k++) {
            coord3d at;
            for (s32 a = 0; a < 3; a++) at.f[a] = o.f[a] + u.f[a] * (f32)(k * g) + v.f[a] * (f32)(r * g);
            glassCreateShard(&at, xrot, (glassRandom() * 0.7f + 0.1f) * cell);
        }
    }
}

void update_broken_windows(void) {
    const s32 dt = g_ClockTimer < GLASS_TICK_CAP ? g_ClockTimer : GLASS_TICK_CAP;
    for (s32 i = 0; i < SHATTERED_WINDOW_PIECES_BUFFER_LEN; i++) {
        s_shattered_window_piece *s = &ptr_shattered_window_pieces[i];
        if (!s->active) continue;
        s->active += dt;
        s->pos.x += s->velocity.x * (f32)dt;
        s->pos.z += s->velocity.z * (f32)dt;
        for (s32 a = 0; a < 3; a++) s->rot.f[a] += s->angvel.f[a] * (f32)dt;
        // Height is stepped tick by tick so that the fall does not depend on the frame rate. From
        // a speed of 1, two ticks move 1 + 0.9 = 1.9 units, however they are split between frames.
        for (s32 t = 0; t < dt; t++) {
            s->pos.y += s->velocity.y;
            s->velocity.y -= GLASS_FALL_PER_TICK;
        }
        if (s->active > GLASS_SHARD_LIFETIME || s->pos.y < -GLASS_Y_LIMIT || s->pos.y > GLASS_Y_LIMIT) s->active = 0;
    }
}

Gfx *glassRenderShards(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p || SHATTERED_WINDOW_PIECES_BUFFER_LEN <= 0) return gdl;
    // Carries position and rotation forward for this picture only; the stored shard is left for
    // update_broken_windows to move.
    const f32 phase = portRenderFieldPhase();
    texSelect(&gdl, glassoverlayimages ? &glassoverlayimages[1] : nullptr, TEX_KIND_TRANSLUCENT, 1, 2);
    gdl = glassPut(gdl, 0xBB001001u, 0x0D800D80u);
    gdl = glassPut(gdl, 0xBA001402u, 0x00100000u);
    gdl = glassPut(gdl, 0xBA001001u, 0x00010000u);
    gdl = glassPut(gdl, 0xB6000000u, 0x00003000u);
    gdl = glassPut(gdl, 0xBA000C02u, 0x00002000u);
    gdl = glassPut(gdl, 0xB7000000u, 0x00060000u);
    gdl = glassPut(gdl, 0x01030040u, glassAddr(p->projworldtocam));
    for (s32 i = 0; i < SHATTERED_WINDOW_PIECES_BUFFER_LEN; i++) {
        s_shattered_window_piece *s = &ptr_shattered_window_pieces[i];
        if (!s->active) continue;
        coord3d pos, rot;
        for (s32 a = 0; a < 3; a++) {
            pos.f[a] = s->pos.f[a] + s->velocity.f[a] * phase;
            rot.f[a] = s->rot.f[a] + s->angvel.f[a] * phase;
        }
        Mtxf mf;
        matrix_4x4_set_position_and_rotation_around_xyz(&pos, &rot, &mf);
        for (s32 a = 0; a < 3; a++) mf.m[3][a] -= p->current_model_pos.f[a];
        // The list keeps only the matrix's address, so each shard needs its own; a shared one
        // would draw them all in the last shard's place.
        Mtx *m = dynAllocateMatrix();
        matrix_4x4_f32_to_s32(&mf, m);
        gdl = glassPut(gdl, 0x01020040u, glassAddr(m));
        gdl = glassPut(gdl, 0x04200030u, glassAddr(s->v));
        gdl = glassPut(gdl, 0xBF000000u, 0x00000A14u);
    }
    gdl = glassPut(gdl, 0xB6000000u, 0x00060000u);
    // Puts back the player's two matrices that the shard drawing replaced, for whatever is drawn
    // next.
    gdl = glassPut(gdl, 0x01030040u, glassAddr(p->projmatrix));
    return glassPut(gdl, 0x01020040u, glassAddr(p->mtxworldtocam));
}

// ---- bullet sparks ----

void bullet_sparks_reset_all(void) {
    for (s_bullet_spark &s : g_BulletSparkArray) {
        s.images = nullptr;
        s.lifetime = 0;
        s.age = 0;
    }
}

// Takes the first free slot and returns null when there is none; unlike the shard pool, it never
// replaces a live spark.
s_bullet_spark *bullet_spark_create(const coord3d *pos, s32 kind, f32 size, s16 room) {
    s_bullet_spark *s = nullptr;
    for (s_bullet_spark &c : g_BulletSparkArray) {
        if (c.lifetime == 0) {
            s = &c;
            break;
        }
    }
    if (!s) return nullptr;
    s->age = 0;
    switch (kind) {
    case 3:
        s->lifetime = 9;
        s->framerate = 0.5f;
        s->images = scattered_explosions;
        break;
    case 4:
        s->lifetime = 1;
        s->framerate = 1.0f;
        s->images = flareimage2;
        break;
    // A frame rate of 0 holds the first image for all 100 ticks.
    case 6:
        s->lifetime = 100;
        s->framerate = 0.0f;
        s->images = flareimage2;
        break;
    default:
        s->lifetime = 11;
        s->framerate = 0.5f;
        s->images = explosion_smokeimages;
        break;
    }
    // The mask keeps any kind, even a negative one, inside the eight rows.
    const u8 *c = g_BulletSparkColors[(u32)kind & 7];
    for (s32 i = 0; i < 4; i++) s->colour[i] = c[i];
    s->room = room;
    s->pos = *pos;
    const f32 theta = 2.0f * (f32)M_PI * glassRandom();
    const f32 sz = (0.25f * glassRandom() + 1.0f) * size * SPARK_SIZE_SCALE;
    s->size = sz;
    // The two parts of a corner offset turned by a random angle; their combined length stays equal
    // to size.
    s->halfa = sz * cosf(theta);
    s->halfb = sz * sinf(theta);
    return s;
}

void bullet_sparks_update_all(void) {
    for (s_bullet_spark &s : g_BulletSparkArray) {
        if (s.lifetime == 0) continue;
        s.age += g_ClockTimer;
        // A spark whose age is below zero cannot expire yet, and rendering skips it as well.
        if (s.age >= 0 && s.age >= s.lifetime) s.lifetime = 0;
    }
}

// The rows of a spark's image table (a frame past them shows the last).
static s32 sparkImageRows(const sImageTableEntry *images) {
    if (images == scattered_explosions) return kImgStaticRuns[IMGS_SCATTERED].count;
    if (images == explosion_smokeimages) return kImgStaticRuns[IMGS_SMOKE].count;
    return kImgStaticRuns[IMGS_FLARE2].count;
}

static Gfx *sparkDraw(Gfx *gdl, const s_bullet_spark *s, s32 zbufmode) {
    player *p = g_CurrentPlayer;
    const s32 rows = sparkImageRows(s->images);
    // The image row follows from age: at 0.5 per tick, an age of 8 shows row 4.
    s32 f = (s32)((f32)s->age * s->framerate);
    if (f >= rows) f = rows - 1;
    sImageTableEntry *img = &s->images[f];
    const s16 tw = (s16)(img->width * 32), th = (s16)(img->height * 32);
    const Mtxf *vw = currentPlayerGetViewToWorldMtxf();
    // Two axes of the view in world space; building the quad from them keeps it facing the camera.
    const f32 *R = vw->m[0], *U = vw->m[1];
    const f32 a = s->halfa, b = s->halfb;
    // Each corner is a quarter turn from the one before. With a = 10 and b = 0 they are (-10, 0),
    // (0, -10), (10, 0) and (0, 10).
    const f32 k[4][2] = {{-a, -b}, {b, -a}, {a, b}, {-b, a}};
    const s16 st[4][2] = {{tw, 0}, {0, 0}, {0, th}, {tw, th}};
    // Vertices are 16-bit, so positions are scaled and then taken relative to the room: 5000 at a
    // scale of 0.5 with a room origin of 2400 becomes 100.
    const f32 scale = get_room_data_float1();
    const coord3d *room = getRoomPositionByIndex(s->room);
    Vertex *v = (Vertex *)dynAllocateVertices(4);
    for (s32 i = 0; i < 4; i++) {
        v[i] = {};
        for (s32 ax = 0; ax < 3; ax++)
            v[i].coord[ax] = (s16)((s->pos.f[ax] + k[i][0] * R[ax] + k[i][1] * U[ax]) * scale - room->f[ax]);
        v[i].s = st[i][0];
        v[i].t = st[i][1];
        for (s32 c = 0; c < 4; c++) v[i].rgba[c] = s->colour[c];
    }
    gdl = glassPut(gdl, 0xB7000000u, 0x00002000u);
    gdl = glassPut(gdl, 0x01030040u, glassAddr(p->projworldtocam));
    gdl = applyRoomMatrixToDisplayList(gdl, s->room);
    texSelect(&gdl, img, TEX_KIND_CLOUD, zbufmode, 2);
    gdl = glassPut(gdl, 0x04300040u, glassAddr(v));
    gdl = glassPut(gdl, 0xB1000032u, 0x00002010u);
    return glassPut(gdl, 0x01030040u, glassAddr(p->projmatrix));
}

Gfx *bullet_sparks_render_all(Gfx *gdl, s32 zbufmode) {
    if (!g_CurrentPlayer) return gdl;
    for (const s_bullet_spark &s : g_BulletSparkArray) {
        if (s.lifetime == 0 || s.age < 0 || !s.images) continue;
        // The room's matrix places the quad: a spark outside the stage's
        // rooms has nothing to be drawn in.
        if (s.room <= 0 || s.room >= g_MaxNumRooms) continue;
        // Size is the distance from centre to corner, so this radius covers the quad at any angle.
        if (!camIsPosInScreen(&s.pos, s.size)) continue;
        gdl = sparkDraw(gdl, &s, zbufmode);
    }
    return gdl;
}
