// Crosshair tint: the crosshair texture recoloured with the player's
// crosshair colour, from a kept untinted copy.
#pragma once

// Forgets every remembered crosshair copy whose storage lies in [low, high),
// so that no texture pointer survives the reuse of that memory.
void portTexCrosshairForget(const void *low, const void *high);
