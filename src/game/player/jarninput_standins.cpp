// Weak stand-ins for what the player's input step asks of code not written
// yet (the crosshair's filter and the net frame records): each changes as
// little as it can.
#include "deb.h"
#include "game/player/items.h"
#include "game/player/movedata.h"
#include "game/player/gunfire.h"
#include "game/player/player.h"
#include "game/player/player_input.h"

#define WEAK __attribute__((weak))

// The crosshair jumps to its target: the filter without damping places the
// crosshair on screen and the guns' aim point there.
WEAK void jarnviewSetCrosshairTarget(f32 x, f32 y, f32, f32) {
    if (!g_CurrentPlayer) return;
    caclulate_gun_crosshair_position_rotation(x, y, 0.0f, 0.0f);
    g_CurrentPlayer->crosshair_x_pos = x;
    g_CurrentPlayer->crosshair_y_pos = y;
}
// No net frame records yet: no mouse.
WEAK void portNetFrameMouse(s32, f32 *dx, f32 *dy, s32 *direct, f32 *yaw, f32 *pitch) {
    *dx = *dy = 0;
    *direct = 1;
    *yaw = *pitch = 0;
}
WEAK f32 portNetFrameAimScale(s32) { return 1.0f; }
