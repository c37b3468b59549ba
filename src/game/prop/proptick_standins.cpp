// Weak stand-ins for the prop ticks (see proptick_standins.h): each notes
// its call and changes nothing.
#include "game/prop/proptick_standins.h"

#include "deb.h"
#include "game/prop/pickup.h"
#include "game/prop/proptick.h"

#define WEAK __attribute__((weak))

WEAK void gunAdvanceBeamTimers(struct ChrRecord *) {
    debStandinNote("gunAdvanceBeamTimers");
}
WEAK void chrUpdatePropRooms(PropRecord *) {
    debStandinNote("chrUpdatePropRooms");
}
