// Mission objectives (minimal: with no objective loaded, none is complete).
#include "game/objective.h"

bool objectiveIsAllComplete(void) { return false; }
