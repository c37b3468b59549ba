// What perception asks of the K42 difficulty until its options exist (weak).
#include "game/chr/chrsight.h"

// Outside the K42 difficulty the reaction speed is 0.
__attribute__((weak)) f32 get_k42_reaction_speed(void) {
    return 0.0f;
}

