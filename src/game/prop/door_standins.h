// What the doors ask of code not written yet (the use search's result and
// room test, the inventory's keys and text overrides, the door models'
// skeletons). Each is weak: the real code replaces it.
#pragma once

#include "console/os.h"
#include "game/model/modeltypes.h"

struct PropRecord;
struct ObjectRecord;

// The prop the current use search settled on (null: none yet).
extern struct PropRecord *g_InteractProp;
// 1 when the two room lists (ended by a negative value) share a room.
s32 roomListsIntersect(const s32 *a, const s32 *b);
// 1 when the current player carries every key bit asked (none here).
s32 jarninvCheckHasKeyFlags(u32 want);
// The skeletons of the standard, eyelid and iris door models.
extern ModelSkeleton skeleton_door;
extern ModelSkeleton skeleton_eyelid_door;
extern ModelSkeleton skeleton_iris_door;
