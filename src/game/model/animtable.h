// The animation table: copied once at start-up into the permanent bank, its
// records rebased from offsets to addresses, the frame-copy scratch set up,
// and the character code's animation groups and locomotion figures resolved.
#pragma once

#include "console/os.h"
#include "game/model/anim.h"
#include "game/model/animlists.h"

// The game's own copies of the two lists; start-up turns their entries
// (placeholders aside) into record addresses.
extern u32 animation_table_ptrs1[ANIMTABLE_LIST1_ENTRIES + 1];
extern u32 animation_table_ptrs2[ANIMTABLE_LIST2_ENTRIES + 1];
// The records named directly by offset, rebased the same way.
extern u32 animation_table_direct[ANIMTABLE_DIRECT_ENTRIES + 1];

extern u8 *ptr_animation_table;
extern u8 animations_frame_buffer[ANIM_FRAME_BUFFER_BYTES];
extern AnimFrameScratch g_AnimFrameScratch;
extern f32 g_AnimLocomotionFigures[ANIMTABLE_LOCOMOTION_COUNT];

// Once at start-up: the queue, the scratch record, the table copy, both
// lists rebased. Later calls do nothing (rebasing twice would add the table
// address twice).
void alloc_load_expand_ani_table(void);
void initAnimationsBuffer(AnimFrameScratch *scratch, OSMesgQueue *queue, void *area);
void expand_ani_table_entries(u32 *list);
// Once, after the table: the groups, their turn figures, the locomotion
// figures. Later calls do nothing.
void initWeaponAnimGroups(void);
struct weapon_firing_animation_table;
s32 initResolveAnimGroupTable(struct weapon_firing_animation_table *rows);
void reset_counter_rand_body_head(void);
// A record start-up rebased, with frames to play: what a name by offset
// must lead to before a model plays it.
bool animTableRecordPlayable(const ModelAnimation *a);
void casingsInit(void);
