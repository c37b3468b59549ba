// Releasing an object: its prop, model instance, rooms and children.
#pragma once

#include "game/prop/setupfile.h"

// Releases the object. With canregen it only stops what it plays and keeps
// its prop for its regeneration; otherwise its motion record, parent link,
// rooms, children (freed for good with their props) and model instance go,
// and with freeprop the prop is delisted, disabled and freed. The object's
// prop becomes null.
void objFree(ObjectRecord *obj, s32 freeprop, s32 canregen);
// objFree without regeneration.
void objFreePermanently(ObjectRecord *obj, s32 freeprop);
// Both kinds of bullet-impact decals on the prop (on glass parts and not) go.
void objClearBulletImpacts(struct PropRecord *prop);
// The object's destruction level is 0.
s32 objIsHealthy(const ObjectRecord *obj);
