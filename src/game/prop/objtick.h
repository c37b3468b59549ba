// The per-frame step of every object, door and weapon prop: removal, which
// player pass owns the object's logic this frame, flight and kind logic in
// that pass, and in every pass the view work (glass opacity, visibility,
// shade, render matrices, depth), then the landing knock, door sounds and
// autogun fire; and the ticks of the objects hanging under an object.
#pragma once

#include "console/os.h"
#include "game/prop/prop.h"

#define RUNTIMEBITFLAG_ISRETICK 0x00000008
// A landing knock is pending (the flight step sets it).
#define RUNTIMEBITFLAG_LANDINGKNOCK 0x00000100
// Never drawn (also: a taken object waiting to regenerate).
#define RUNTIMEBITFLAG_NEVERDRAWN 0x00000800
// Bits 17-18: the player credited with the damage the object causes.
#define RUNTIMEBITFLAG_PLAYER_SHIFT 17
#define OBJFLAG2_ALWAYSONSCREEN 0x04000000
#define OBJFLAG2_HIDDEN 0x00080000
// Camera disabled / autogun driven as a drone gun: no aim step.
#define OBJFLAG_NOAIMSTEP 0x10000000
// A landing knock's damage: base plus up to span more.
#define OBJ_LANDING_KNOCK_BASE 2.0f
#define OBJ_LANDING_KNOCK_SPAN 4.0f
// Model switch nodes whose rest positions a rack's matrices 1 to 4 take.
#define OBJ_RACK_SLOTS 4

// One visit of the prop's per-frame step; TICKOP_NONE, FREE, RETICK or
// CHANGEDLIST.
s32 objTick(PropRecord *prop);
// A child whose host is off screen (or not embedded in the host's model).
void objTickChildOffscreen(PropRecord *prop);
// A child whose host is on screen: an embedded child gets its matrices from
// the host's node.
void objTickChildOnscreen(PropRecord *prop);
