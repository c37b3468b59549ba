// Mission objectives (minimal: with no objective loaded, none is complete).
#include "game/prop/objective.h"

bool objectiveIsAllComplete(void) { return false; }
