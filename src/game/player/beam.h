// A tracer or laser beam: one per hand of the player, two per character.
#pragma once

#include "game/model/gamemath.h"

typedef struct BeamRecord {
    s8 unk00;  // 0 and counting ticks while alive, -1 finished
    s8 item_id;
    u8 unk02, unk03;
    coord3d pos;    // start
    coord3d delta;  // unit direction
    f32 unk1c;      // length
    f32 unk20;      // speed: distance per tick
    f32 unk24;      // length of the drawn segment
    f32 unk28;      // distance travelled by the segment's head (may start negative)
} BeamRecord;
