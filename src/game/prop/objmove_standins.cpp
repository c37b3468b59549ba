#include "game/prop/objmove_standins.h"

#include "game/prop/prop.h"

#include <string.h>

s32 clock_drawn_flag = 1;

void objMoveStandinsResetForTest(void) {
    clock_drawn_flag = 1;
}
