// What the attack states ask of aiming.
#pragma once

#include "console/os.h"

struct ChrRecord;
struct weapon_firing_animation_table;

// Computes the end aim values toward the attack's target for the row; true
// when the twist needed lies within the row's limits. k scales the spread.
s32 chrlvUpdateAimendsideback(struct ChrRecord *chr, struct weapon_firing_animation_table *row, s32 lefthand,
                              s32 righthand, f32 k);
