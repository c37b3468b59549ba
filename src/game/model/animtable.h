// The game's animation lists (stand-in: the lists only, empty so far).
#pragma once

#include "console/os.h"

// Offsets of animation headers in the "animation_data" segment, each list
// ended by 0; the value 1 marks an entry without an animation.
#define ANIMTABLE_NO_ANIMATION 1u

extern u32 animation_table_ptrs1[];
extern u32 animation_table_ptrs2[];
