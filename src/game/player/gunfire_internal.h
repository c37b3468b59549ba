// What the firing code asks of the hand state machine and the gun models
// (gunhand.cpp, gunmodel.cpp, gundraw.cpp), and the firing code's own pieces the
// thrown-object code shares.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/player/gunhand.h"

struct ALSoundState;

// Starts the hand's tracer or laser beam for a shot.
void gunCreateBeamForHand(s32 hand);
// The weapon field-of-view correction: its scale (0: none), a world point
// on the gun moved to where the corrected gun shows it, the clear fraction
// of the floor between two points, and the corrected launch of a thrown or
// launched item (1 when it moved spawn and aim).
f32 gunWeaponFovScale(void);
void gunWeaponFovPlaceWorld(s32 hand, coord3d *pos);
f32 gunWeaponFovClearFrac(const coord3d *from, const coord3d *to);
s32 gunWeaponFovLaunch(s32 hand, coord3d *spawnpos, coord3d *aimdir);
// The gun file's ejection node position in model units; 0 when it has none.
s32 gunHandEjectionNode(s32 hand, coord3d *out);
// The hand gun's placement in camera and world space for this frame
// (gunmtx_camspace, throw_item_pos_related, muzzle_pos, muzzle_depth).
void gunPlaceHandGun(s32 hand);
// The shown item's rest x (its statistics' PosX), negated for the left hand.
f32 gunSetHorizontalOffset(s32 hand);
// The gun model's muzzle: 1 with the flash node's position (model units).
s32 gunHandFlashNode(s32 hand, coord3d *out);

// The landing sound's slot (tests).
struct ALSoundState **gunCasingSfxSlot(void);
// A uniform number in [0, 1) from the game's generator.
f32 gunfireRandomUnit(void);
// The player's movement this frame, per tick (0 on a frame without ticks).
void gunfirePlayerMotion(coord3d *out);
