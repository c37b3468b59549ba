// The first-person gun models: on-demand loads into the hands' buffers, the
// keyframe sampler, sway, the trigger part and bolt, the weapon field of
// view with its aim and launch corrections, pose smoothing and the beams.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct BeamRecord;
struct Model;
struct PortHandPose;
struct Weapon1PTransformKeyframe;

// The model file's share of a hand's buffer; the rest is the texture pool.
#define GUN_MODEL_SHARE 30000
#define GUN_MODEL_SHARE_WATCH 45008  // the watch laser and the trigger
#define GUN_MODEL_SHARE_SUIT 48496   // the suit hand
// The share of an item's model in its hand's buffer.
u32 gunModelShare(s32 item);

// Loads a pending model into the hand's buffer.
void used_to_load_1st_person_model_on_demand(s32 hand);
// The pose at time t (ticks) into m; 1 while the list runs, 0 once ended.
s32 gunSample1PTransform(const struct Weapon1PTransformKeyframe *keys, f32 t, Mtxf *m, s32 hand);

void gunSetJarnWeaponSway(f32 breathing, f32 activity, f32 pitchrate, f32 turnrate);
void bgunCalculateBlend(s32 hand);
void gunSetOffsetRelated(f32 pitch);

f32 get_value_if_watch_is_on_hand_or_not(s32 hand);
void gunRampTriggerPartAngle(s32 hand, s32 held);
void gunStartBoltRecoil(s32 hand);
void gunTickBoltRecoil(s32 hand);
void gunSetHandOnlyParts(struct Model *model, s32 on);
void gunSetHeldItemParts(struct Model *model, s32 on);
void gunFreeHandRocket(s32 hand);

// --- The weapon field of view --------------------------------------------------------
f32 gunWeaponFovY(f32 fovy);
f32 gunWeaponFovScale(void);
// Camera-space gun origin and aim point the fire tick stores per frame.
extern coord3d s_WfovOrigin[4][2], s_WfovAim[4][2];
void gunWeaponFovAimFix(s32 hand, Mtxf *out, f32 scale);
void gunWeaponFovPlaceWorld(s32 hand, coord3d *pos);
s32 gunWeaponFovLaunch(s32 hand, coord3d *spawnpos, coord3d *aimdir);
f32 gunWeaponFovClearFrac(const coord3d *from, const coord3d *to);

// Presents a hand's pose for this rendered frame.
void portHandPosePresent(s32 hand, struct PortHandPose *pose);

// --- Beams ----------------------------------------------------------------------------
void CapBeamLengthAndDecideIfRendered(struct BeamRecord *beam, s32 item, const coord3d *from, const coord3d *to);
void gunCreateBeamForHand(s32 hand);
void gunAdvanceBeamTimer(struct BeamRecord *beam);

// Forgets the switches read once (tests).
void gunModelTestReset(void);
