// Weak stand-ins for the prop ticks (see proptick_standins.h): each notes
// its call and changes nothing.
#include "game/prop/proptick_standins.h"

#include "deb.h"
#include "game/prop/pickup.h"
#include "game/prop/proptick.h"

#define WEAK __attribute__((weak))

WEAK s32 g_PlayerInvincible;

WEAK void chrlvAllChrTick(void) {
    debStandinNote("chrlvAllChrTick");
}
WEAK void gunAdvanceBeamTimers(struct ChrRecord *) {
    debStandinNote("gunAdvanceBeamTimers");
}
WEAK void autogunAdvanceBeam(PropRecord *) {
    debStandinNote("autogunAdvanceBeam");
}
WEAK void loop_set_sound_effect_all_slots(void) {
    debStandinNote("loop_set_sound_effect_all_slots");
}
WEAK void chrUpdatePropRooms(PropRecord *) {
    debStandinNote("chrUpdatePropRooms");
}
WEAK void cctvTick(PropRecord *) {
    debStandinNote("cctvTick");
}
WEAK void autogunTickAim(PropRecord *) {
    debStandinNote("autogunTickAim");
}
WEAK void autogunTickFire(PropRecord *) {
    debStandinNote("autogunTickFire");
}
WEAK void cctvAutogunSetMatrices(PropRecord *) {
    debStandinNote("cctvAutogunSetMatrices");
}
WEAK void vehicleTick(PropRecord *) {
    debStandinNote("vehicleTick");
}
WEAK void aircraftTick(PropRecord *) {
    debStandinNote("aircraftTick");
}
WEAK void vehicleSetMatrices(PropRecord *) {
    debStandinNote("vehicleSetMatrices");
}
WEAK struct ObjectRecord * get_ptr_for_players_tank(void) {
    return nullptr;
}
WEAK s32 currentPlayerInTank(void) {
    return 0;
}
WEAK void tankSetMatrices(PropRecord *) {
    debStandinNote("tankSetMatrices");
}
