// Weak stand-ins for the prop ticks (see proptick_standins.h): each notes
// its call and changes nothing.
#include "game/prop/proptick_standins.h"

#include "deb.h"
#include "game/prop/pickup.h"
#include "game/prop/proptick.h"

#define WEAK __attribute__((weak))

WEAK s32 g_PlayerInvincible;

WEAK void gunAdvanceBeamTimers(struct ChrRecord *) {
    debStandinNote("gunAdvanceBeamTimers");
}
WEAK void handle_alarm_gas_timer_calldamage(void) {
    debStandinNote("handle_alarm_gas_timer_calldamage");
}
WEAK void loop_set_sound_effect_all_slots(void) {
    debStandinNote("loop_set_sound_effect_all_slots");
}
WEAK void chrUpdatePropRooms(PropRecord *) {
    debStandinNote("chrUpdatePropRooms");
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
// The alarm only keeps its timer: no sound, no guards alerted.
WEAK s32 g_AlarmStandinTimer;
WEAK s32 alarmIsActive(void) { return g_AlarmStandinTimer > 0; }
WEAK void alarmActivate(void) {
    debStandinNote("alarmActivate");
    if (g_AlarmStandinTimer <= 0) g_AlarmStandinTimer = 1;
}
WEAK void alarmDeactivate(void) {
    debStandinNote("alarmDeactivate");
    g_AlarmStandinTimer = 0;
}
