// Weak stand-ins for what the player's input step asks of the net frame
// records, not written yet: a net frame carries no mouse and an aim scale
// of 1.
#include "game/player/movedata.h"
#include "game/player/player_input.h"

#define WEAK __attribute__((weak))

// No net frame records yet: no mouse.
WEAK void portNetFrameMouse(s32, f32 *dx, f32 *dy, s32 *direct, f32 *yaw, f32 *pitch) {
    *dx = *dy = 0;
    *direct = 1;
    *yaw = *pitch = 0;
}
WEAK f32 portNetFrameAimScale(s32) { return 1.0f; }
