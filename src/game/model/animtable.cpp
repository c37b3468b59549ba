// The game's animation lists. Their values belong with the ROM image's
// animation table; until they are filled in, both lists are empty.
#include "animtable.h"

u32 animation_table_ptrs1[] = {0};
u32 animation_table_ptrs2[] = {0};
