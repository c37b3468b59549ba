// What object movement asks of object damage, explosions, the countdown clock
// and object shading until they are built: the calls are noted for tests and
// change nothing else.
#pragma once

#include "console/os.h"
#include "game/level/stanmath.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ObjectRecord;
struct Model;
struct ModelNode;
struct StandTile;

// The ray against an object's model from a node: no node is hit yet.
s32 propobjFindHit(struct Model *model, struct ModelNode *startNode, coord3d *rayPos, coord3d *rayDir,
                   HitThing *hit, s32 *dstmtxindex, struct ModelNode **dstnode);

// Starts an explosion; the stand-in notes its arguments.
s32 explosionCreate(struct PropRecord *source, coord3d *pos, struct StandTile *tile, s16 type, s32 scorch,
                    s32 player, u8 *rooms, s32 mark);
typedef struct ExplosionStandinCall {
    coord3d pos;
    struct StandTile *tile;
    s32 type, scorch, player, mark;
    u8 rooms[8];
} ExplosionStandinCall;
extern s32 g_ExplosionStandinCount;
extern ExplosionStandinCall g_ExplosionStandinLast;

// The countdown clock's hide bits (drawn only when 0).
extern s32 clock_drawn_flag;

// Moves the object to the position, matrix and tile and takes its target
// shade from the tile (here: only the move).
void objChangeShading(struct ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile);

void objMoveStandinsResetForTest(void);
