// Animation playback: fractional frames, speed and play-rate ramps, end
// frames, loops, the timed blend from the previous pose (the merge), and the
// root motion integrated key frame by key frame into the root node's words.
#pragma once

#include "game/model/modeltypes.h"

#define ANIM_FRAME_BUFFER_BYTES 720
// Frames beyond this (or not a number) are refused.
#define ANIM_FRAME_LIMIT 1000000.0f

// The scratch record the frame copies go through.
typedef struct AnimFrameScratch {
    u32 count;  // frames copied since the last reset
    u8 *start;  // the buffer
    u8 *next;   // next free byte
} AnimFrameScratch;

extern AnimFrameScratch *g_AnimScratch;
extern s32 g_ModelAnimMergingEnabled;

void modelSetAnimation(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge);
void modelSetAnimationWithMerge(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge,
                                s32 keep);
void modelCopyAnimForMerge(Model *model, f32 merge);
void modelSetAnimation2(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge);
void modelSetAnimFrame(Model *model, f32 frame);
void modelSetAnimFrame2(Model *model, f32 frame, f32 frame2);
void modelSetAnimFrame2WithChrStuff(Model *model, f32 oldFrame, f32 newFrame, f32 oldFrame2, f32 newFrame2);
s32 modelConstrainOrWrapAnimFrame(s32 frame, const ModelAnimation *anim, f32 endframe);
void modelTickAnim(Model *model, s32 ticks, s32 rootMotion);
void modelTickAnimF(Model *model, f32 ticks, s32 rootMotion);
void modelSetAnimLooping(Model *model, f32 loopframe, f32 merge);
void modelSetAnimEndFrame(Model *model, f32 frame);
void modelSetAnimFlipFunction(Model *model, ModelAnimFlipFunc func);
void modelSetAnimSpeed(Model *model, f32 speed, f32 ticks);
void modelSetAnimSpeedForFrame(Model *model, f32 frame, f32 ticks);
void modelSetAnimPlaySpeed(Model *model, f32 rate, f32 ticks);
void modelSetRootPositionFunc(Model *model, ModelRootPosFunc func);
ModelAnimation *objecthandlerGetModelAnim(const Model *model);
s8 objecthandlerGetModelGunhand(const Model *model);
f32 modelGetAnimFrame(const Model *model);
f32 modelGetAnimSpeed(const Model *model);
f32 modelGetAbsAnimSpeed(const Model *model);
f32 modelGetAnimEndFrame(const Model *model);
void modelSetAnimMergingEnabled(s32 enabled);
s32 modelIsAnimMergingEnabled(void);

// The per-frame root update: the root position and heading from the key
// frames, blends and the root callback.
void subcalcpos(Model *model);

// One frame of joint data, copied 16-byte aligned into the scratch buffer;
// null when there is no scratch record or the copy would not fit.
u8 *loadAnimationFrame(ModelAnimation *anim, s32 frame);
u16 modelAnimReadBitsAsU16Angle(const u8 *data, s32 width, s32 bitOffset);
u16 modelAnimReadRootMotionValue(const ModelAnimation *anim, s32 index, s32 frameBitOffset);
// A frame's four root values of a joint: x, y, z into out, the turn returned.
u16 modelAnimReadJointValues(s32 joint, s32 mirror, const ModelSkeleton *skel, const ModelAnimation *anim, s32 frame,
                             coord16 *out);
void modelResetAnimationsScratchBuffer(void);
f32 modelTweenAngle(f32 angle, f32 target, f32 frac);
