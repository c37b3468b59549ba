// What object movement asks of object damage, the countdown clock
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

// Explosions: explosion.h.
#include "game/prop/explosion.h"

// The countdown clock's hide bits (drawn only when 0).
extern s32 clock_drawn_flag;

void objMoveStandinsResetForTest(void);
