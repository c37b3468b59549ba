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

void objMoveStandinsResetForTest(void);
