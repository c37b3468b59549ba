// Weak stand-ins for what the doors ask of code not written yet (see
// door_standins.h).
#include "game/prop/door_standins.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK PropRecord *g_InteractProp;

WEAK s32 roomListsIntersect(const s32 *a, const s32 *b) {
    for (s32 i = 0; a[i] >= 0; i++)
        for (s32 j = 0; b[j] >= 0; j++)
            if (a[i] == b[j]) return 1;
    return 0;
}

WEAK s32 jarninvCheckHasKeyFlags(u32) {
    debStandinNote("jarninvCheckHasKeyFlags");
    return 0;
}

WEAK const char *doorTextOverridePickup(ObjectRecord *) { return nullptr; }

WEAK ModelSkeleton skeleton_door;
WEAK ModelSkeleton skeleton_eyelid_door;
WEAK ModelSkeleton skeleton_iris_door;
