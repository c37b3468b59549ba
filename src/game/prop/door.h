// Doors as the setup creates them: the door's prop and record at its pad,
// and the portal it hides. Their motion, sounds and use come later.
#pragma once

#include "game/prop/setupfile.h"

#define DOORTYPE_SLIDING 0
#define DOORTYPE_VERTICAL 4
#define DOORTYPE_FALLAWAY 8
// Never closes by itself; starts fully open.
#define PROPFLAG_DOOR_KEEPOPEN 0x80000000u
// Set by doorInit on every door.
#define PROPFLAG_DOOR_INIT 0x00000100u

// Creates the door's object and prop at pos on tile with the orientation
// mtx (scaled by the model table's scale); vector is the door's opening
// displacement per unit of open position, centre its box centre. The prop,
// or null when no prop or model was free.
PropRecord *doorInit(DoorRecord *door, const coord3d *pos, const Mtxf *mtx, struct StandTile *tile,
                     const coord3d *vector, const coord3d *centre);
// Enables or disables the door's portal when it has one.
void doorActivatePortal(DoorRecord *door);
void doorDeactivatePortal(DoorRecord *door);
