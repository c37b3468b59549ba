// Glass shards and bullet sparks: two small particle systems in fixed
// per-stage pools, ticked by the level tick and drawn by the render pass.
// Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/vertex.h"

// The shard pool of one player; shared out among the players' views (every
// view draws every shard), halved again on the two stages that ask for it.
#define GLASS_SHARDS_ONE_PLAYER 200
#define GLASS_SHARD_LIFETIME 149
#define BULLET_SPARK_MAX 20

// A flying triangle of glass.
typedef struct s_shattered_window_piece {
    s32 active; // 0 free; else the age in ticks plus 1
    coord3d pos;
    coord3d rot;      // radians about x, y, z
    coord3d velocity; // world units per tick
    coord3d angvel;   // radians per tick
    Vertex v[3];      // shard-local corners; the colour bytes hold normals
} s_shattered_window_piece;

typedef struct s_bullet_spark {
    s32 age;
    s16 lifetime; // 0 = free
    s16 room;     // the room whose matrix places the spark
    f32 framerate;
    sImageTableEntry *images;
    coord3d pos;
    f32 halfa, halfb; // the quad's turned half-diagonal
    f32 size;         // also the radius of the on-screen test
    u8 colour[4];
} s_bullet_spark;

extern s_shattered_window_piece *ptr_shattered_window_pieces;
extern s32 SHATTERED_WINDOW_PIECES_BUFFER_LEN;
extern s32 g_NextShardNum;
extern s_bullet_spark g_BulletSparkArray[BULLET_SPARK_MAX];

// Stage load / unload.
void alloc_shattered_window_pieces(void);
void cleanup_window_pieces(void);
s32 glassShardPoolSize(void);
// Breaks a window rectangle (extents along the x and y axes, in axis
// lengths) into shards and plays the breaking sound at its centre.
void glassShatterWindow(const coord3d *centre, const coord3d *xaxis, const coord3d *yaxis, const coord3d *zaxis,
                        f32 xmin, f32 xmax, f32 ymin, f32 ymax);
// One shard in the next slot (the oldest is overwritten when all are busy).
void glassCreateShard(const coord3d *pos, f32 xrot, f32 size);
void update_broken_windows(void);
Gfx *glassRenderShards(Gfx *gdl);

// A spark of a kind at a position; null when all 20 are alive.
s_bullet_spark *bullet_spark_create(const coord3d *pos, s32 kind, f32 size, s16 room);
void bullet_sparks_reset_all(void);
void bullet_sparks_update_all(void);
Gfx *bullet_sparks_render_all(Gfx *gdl, s32 zbufmode);
