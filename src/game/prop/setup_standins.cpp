// Stand-ins for the characters, inventory, doors and text banks that the
// setup loader calls (see setup_standins.h). Each notes its call.
#include "game/prop/setup_standins.h"

#include "deb.h"

void alloc_init_GUARDdata_entries(s32) { debStandinNote("alloc_init_GUARDdata_entries"); }
void expand_09_characters(s32, GuardRecord *, s32) { debStandinNote("expand_09_characters"); }
void alloc_false_GUARDdata_to_exec_global_action(void) {
    debStandinNote("alloc_false_GUARDdata_to_exec_global_action");
}
ChrRecord *chrFindByLiteralId(s32) { return nullptr; }
u8 *ailistFindById(s32) { return nullptr; }
void chrSetGrenadeProb(ChrRecord *, s8) { debStandinNote("chrSetGrenadeProb"); }


void doorActivateWrapper(PropRecord *) { debStandinNote("doorActivateWrapper"); }

void langLoadToAddr(s32) { debStandinNote("langLoadToAddr"); }
