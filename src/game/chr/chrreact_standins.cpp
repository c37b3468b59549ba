// What the reaction states ask of code not built yet, each weak so that its
// real module replaces it: the damage code's hit reaction and the witnesses
// of a shot or a death (each only notes itself), dropping carried items
// (marks the drop for the next visual update, nothing else).
#include "deb.h"
#include "game/chr/chraction.h"
#include "game/chr/chrreact.h"

#define WEAK __attribute__((weak))

WEAK void triggered_on_shot_hit(ChrRecord *, coord3d *, f32, s32, s32) {
    debStandinNote("triggered_on_shot_hit");
}

WEAK void chrlvIterateGuardSeeShotDie(ChrRecord *, s32 died) {
    debStandinNote(died ? "chrlvIterateGuardSeeShotDie:died" : "chrlvIterateGuardSeeShotDie:shot");
}

WEAK void chrDropItems(ChrRecord *chr) {
    debStandinNote("chrDropItems");
    if (chr) chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
}
