// Weak stand-ins for what the player's shots ask of the character code until
// it exists: no character has on-screen aim bounds, so none is auto-aimed.
#include "game/prop/propshot.h"

__attribute__((weak)) s32 chrGetOnscreenAimBounds(struct PropRecord *, coord3d *, f32 *, f32 *) { return 0; }
