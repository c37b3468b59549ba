// Weak stand-in for the revolver-type guns' shared skeleton until the gun
// model records exist: an empty record no model points at.
#include "game/model/modeltypes.h"

__attribute__((weak)) ModelSkeleton skeleton_gun_revolver = {0, 0, nullptr, 0, 0};
