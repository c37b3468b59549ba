// Weak stand-ins for what the doors ask of code not written yet (see
// door_standins.h).
#include "game/prop/door_standins.h"

#include "deb.h"

#define WEAK __attribute__((weak))


WEAK ModelSkeleton skeleton_door;
WEAK ModelSkeleton skeleton_eyelid_door;
WEAK ModelSkeleton skeleton_iris_door;
