// The attack states' entries that the chr commands start (each 1 when the
// attack started, 0 when the chr could not attack).
#pragma once

#include "console/os.h"

struct ChrRecord;

s32 actor_aim_at_actor(struct ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_kneel_aim_at_actor(struct ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_fire_or_aim_at_target_update(struct ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_walks_and_fires(struct ChrRecord *chr);
s32 actor_runs_and_fires(struct ChrRecord *chr);
s32 actor_rolls_fires_crouched(struct ChrRecord *chr);
