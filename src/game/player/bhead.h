// Head bob and breathing: the gait cycles that carry the player, the idle
// roll, the lags and the view rows (see bhead.cpp).
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"

// The gait model's words (the file has at most this many records) and its
// matrices: 0 the head, 1 the body, 2 the root.
#define BHEAD_GAIT_RW_WORDS 30
#define BHEAD_GAIT_MATRICES 3
#define BHEAD_GAIT_HEAD 0
#define BHEAD_GAIT_BODY 1
// The built-in gait model: a root that the walk and run records carry, the
// body joint a head's height above it and the head joint on it.
extern ModelFileHeader player_gait_object_header;

// One gait cycle: its animation, loop and end frames, the per-stage
// speed multiplier (forward root motion per frame at model scale), the run
// bound's factors.
typedef struct init_jarn_anim_unk {
    u32 anim_id;  // offset in the animation table
    f32 loopframe, endframe;
    f32 speedMultiplier;
    f32 unk10, unk14;
} init_jarn_anim_unk;

// Row 0 walk, row 1 run.
extern init_jarn_anim_unk g_JarnMoveAnimationSetup[2];
extern const coord3d headLookDirection, headUpDirection;

// The per-frame entry: activity, forward speed, sideways step.
void jarnviewMoveAnimationTick(f32 speed, f32 forward, f32 side);
void bheadUpdate(f32 frac, f32 side);
void bheadAdjustAnimation(f32 speed);
void bheadStartDeathAnimation(u32 anim, s32 flip, f32 frame, f32 speed);
void bheadSetSpeed(f32 speed);
// The death animation has reached its end frame.
s32 bheadDeathAnimFinished(void);
void bheadSetdamp(f32 damp);
void bheadUpdatePos(const coord3d *vel);
void bheadUpdateRot(const coord3d *look, const coord3d *up);
void bheadUpdateIdleRoll(void);
void bheadFlipAnimation(void);
f32 bheadGetBreathingValue(void);
// Sums the root translation of frames first .. end - 1 (stopping at the
// record's last frame).
void bheadSumAnimRootMotion(u32 anim, s32 first, s32 end, coord3d *out);
void sets_a_bunch_of_JARNdata_values_to_default(void);
void init_player_gait_object(void);
// The current player's cycle: its speed and frame (tests).
f32 bheadGetCycleSpeed(void);
f32 bheadGetCycleFrame(void);
void bheadTestReset(void);
// The body fade step (the screen-fade code's).
void currentPlayerTickChrFade(void);
