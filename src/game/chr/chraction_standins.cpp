// What the action update and the calm states ask of code not built yet, each
// weak so that its real module replaces it: the ticks of the attack states
// (each only notes itself).
#include "deb.h"
#include "game/chr/chraction.h"

#define WEAK __attribute__((weak))

WEAK void chrlvTickAttack(ChrRecord *) { debStandinNote("chrlvTickAttack"); }
WEAK void chrlvTickAttackWalk(ChrRecord *) { debStandinNote("chrlvTickAttackWalk"); }
WEAK void chrlvTickAttackRoll(ChrRecord *) { debStandinNote("chrlvTickAttackRoll"); }
