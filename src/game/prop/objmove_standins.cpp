#include "game/prop/objmove_standins.h"

#include "game/prop/prop.h"

#include <string.h>

s32 g_ExplosionStandinCount;
ExplosionStandinCall g_ExplosionStandinLast;
s32 clock_drawn_flag = 1;

s32 explosionCreate(PropRecord *source, coord3d *pos, StandTile *tile, s16 type, s32 scorch, s32 player,
                    u8 *rooms, s32 mark) {
    (void)source;
    g_ExplosionStandinCount++;
    ExplosionStandinCall &c = g_ExplosionStandinLast;
    c.pos = *pos;
    c.tile = tile;
    c.type = type;
    c.scorch = scorch;
    c.player = player;
    c.mark = mark;
    memset(c.rooms, PROP_ROOM_END, sizeof c.rooms);
    for (s32 i = 0; rooms && i < PROP_ROOMS_MAX && rooms[i] != PROP_ROOM_END; i++)
        c.rooms[i] = rooms[i];
    return 1;
}

void objMoveStandinsResetForTest(void) {
    g_ExplosionStandinCount = 0;
    memset(&g_ExplosionStandinLast, 0, sizeof g_ExplosionStandinLast);
    clock_drawn_flag = 1;
}
