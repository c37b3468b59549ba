// Drawing the first-person guns: each frame the shown gun's model instance
// (its matrices from the gun's camera-space place, the muzzle flash, the
// revolver's cylinder and hammer, the tilting part, the bolt, cuffs and
// shells), the pass that draws both guns with their beams, and the beams
// themselves (tracers and lasers, also the characters').
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

struct BeamRecord;
struct Model;
struct ModelFileHeader;
struct ModelNode;
struct ModelSkeleton;

// Skeletons of gun files whose parts move in their own ways.
extern struct ModelSkeleton skeleton_gun_revolver, skeleton_gun_kf7;

// The hand's gun model for this frame (once per rendered frame, after the
// gun is placed): gun_model_visible is 1 exactly when the gun is shown.
void gunUpdateGunModel(s32 hand);
// The hand's loaded gun file, or null when the hand shows no model.
struct ModelFileHeader *gunHandModelFile(s32 hand);
// The hand's model instance (valid while gun_model_visible is set).
struct Model *gunHandModel(s32 hand);
// A part of a gun file by its switch-table entry, or null; its rest place
// in model units (the origins of the groups at and above it).
struct ModelNode *gunModelPart(const struct ModelFileHeader *header, s32 part);
coord3d gunModelPartPos(const struct ModelNode *node);

// Draws both shown guns (right, then left) with their beams.
Gfx *gunRenderFirstPersonGunModels(Gfx *gdl);
// Draws a beam: a flat band facing the viewer (nothing for a finished beam).
Gfx *gunRenderBeam(Gfx *gdl, struct BeamRecord *beam, s32 flag);
// The band's corners (world units, relative to the segment's start): 4, or
// 8 for the laser's glow band; 0 when nothing is drawn. start gets the
// segment's start.
s32 gunBeamCorners(const struct BeamRecord *beam, const coord3d *viewer, coord3d *start, coord3d corners[8]);

// The perspective normalisation the guns are drawn with (near 0, far 300).
u16 gunDrawPerspNorm(void);

// Forgets the switches read once (tests).
void gunDrawTestReset(void);
