/*
 * Gives tests a fixed starting state, with the countdown clock hidden.
 */
#include "game/prop/objmove_standins.h"

#include "game/prop/prop.h"

#include <string.h>

void objMoveStandinsResetForTest(void) {
    clock_drawn_flag = 1;
}
