// What the action update and the calm states ask of code not built yet, each
// weak so that its real module replaces it: the AI interpreter (counts its
// runs and changes nothing) and the ticks of the reaction, attack and travel
// states (each only notes itself).
#include "deb.h"
#include "game/chr/chraction.h"

#define WEAK __attribute__((weak))

WEAK s32 g_ChrStandinAiRuns;
WEAK void ai(ChrRecord *, s32) { g_ChrStandinAiRuns++; }

WEAK void chrlvTickDie(ChrRecord *) { debStandinNote("chrlvTickDie"); }
WEAK void chrlvTickArgh(ChrRecord *) { debStandinNote("chrlvTickArgh"); }
WEAK void chrlvTickPreArgh(ChrRecord *) { debStandinNote("chrlvTickPreArgh"); }
WEAK void chrlvTickAttack(ChrRecord *) { debStandinNote("chrlvTickAttack"); }
WEAK void chrlvTickAttackWalk(ChrRecord *) { debStandinNote("chrlvTickAttackWalk"); }
WEAK void chrlvTickAttackRoll(ChrRecord *) { debStandinNote("chrlvTickAttackRoll"); }
WEAK void chrlvTickSidestep(ChrRecord *) { debStandinNote("chrlvTickSidestep"); }
WEAK void chrlvTickJumpout(ChrRecord *) { debStandinNote("chrlvTickJumpout"); }
WEAK void chrlvTickSurprised(ChrRecord *) { debStandinNote("chrlvTickSurprised"); }
WEAK void chrlvTickStartAlarm(ChrRecord *) { debStandinNote("chrlvTickStartAlarm"); }
WEAK void chrlvTickThrowGrenade(ChrRecord *) { debStandinNote("chrlvTickThrowGrenade"); }
WEAK void chrlvTickJarnIntro(ChrRecord *) { debStandinNote("chrlvTickJarnIntro"); }
