// The overlay drawn over the game, and its bridge to the game thread.
#pragma once

// The overlay's per-pump step on the game thread: commands from the overlay
// applied to the game. Called by every pump.
void portOverlaySimTick(void);
