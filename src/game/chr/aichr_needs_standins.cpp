// The attack states until they are built: each notes itself and starts
// nothing (weak, so the real entries replace them).
#include "game/chr/aichr_needs.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK s32 actor_aim_at_actor(ChrRecord *, s32, s32) {
    debStandinNote("actor_aim_at_actor");
    return 0;
}
WEAK s32 actor_kneel_aim_at_actor(ChrRecord *, s32, s32) {
    debStandinNote("actor_kneel_aim_at_actor");
    return 0;
}
WEAK s32 actor_fire_or_aim_at_target_update(ChrRecord *, s32, s32) {
    debStandinNote("actor_fire_or_aim_at_target_update");
    return 0;
}
WEAK s32 actor_walks_and_fires(ChrRecord *) {
    debStandinNote("actor_walks_and_fires");
    return 0;
}
WEAK s32 actor_runs_and_fires(ChrRecord *) {
    debStandinNote("actor_runs_and_fires");
    return 0;
}
WEAK s32 actor_rolls_fires_crouched(ChrRecord *) {
    debStandinNote("actor_rolls_fires_crouched");
    return 0;
}
