// The AI interpreter until it exists: running a list does nothing, so
// vehicles and aircraft move only by what tests set.
#include "game/chr/chrlvquery.h"

#include "deb.h"

__attribute__((weak)) void ai(void *, s32) {
    debStandinNote("ai");
}
