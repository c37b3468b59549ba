/*
 * Points the game's animation table at a static copy of the cartridge segment, expands the record
 * lists in it, and later puts the old pointer back.
 */
#include "player/gait_table.h"

#include "game/model/animlists.h"

#include <string.h>

namespace {
alignas(16) u8 sTable[ROMDATA_ANIM_DATA_BYTES];
}

void GaitTable::install() {
    // Copied afresh at each install, so no earlier expansion is left in the table.
    memcpy(sTable, _animation_dataSegmentRomStart, sizeof sTable);
    saved_ = ptr_animation_table;
    ptr_animation_table = sTable;
    installed_ = true;
    u32 list1[ANIMTABLE_LIST1_ENTRIES + 1], list2[ANIMTABLE_LIST2_ENTRIES + 1], direct[ANIMTABLE_DIRECT_ENTRIES + 1];
    memcpy(list1, kAnimTableList1, sizeof list1);
    memcpy(list2, kAnimTableList2, sizeof list2);
    memcpy(direct, kAnimDirectOffsets, sizeof direct);
    expand_ani_table_entries(list1);
    expand_ani_table_entries(list2);
    expand_ani_table_entries(direct);
}

void GaitTable::restore() {
    // Without an install saved_ is null and must not reach the game.
    if (installed_) ptr_animation_table = saved_;
    installed_ = false;
}
