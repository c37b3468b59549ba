// The flight step of an object carrying a projectile (thrown, dropped,
// launched or knocked over), run by the object tick in the pass that owns it.
#pragma once

#include "console/os.h"
#include "game/prop/prop.h"

#define KNIFE_HIT_WALL_SFX 3
#define DROP_GUN_SFX 45
#define ATTACH_MINE_SFX 241

// One flight step; TICKOP_CHANGEDLIST when the object stuck into another
// prop's model (it hangs under that prop now).
s32 objTickFlight(PropRecord *prop);
// Gives the projectile back: the object is at rest (a prop with its own room
// list gets flag 0x10).
void objReleaseProjectile(ObjectRecord *obj);
// A projectile at height y has fallen more than 200 units below the level's
// floor height.
s32 portProjectileBelowWorld(f32 y, f32 floorY);
