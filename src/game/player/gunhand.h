// The hands' state machine: trigger routing between two hands, the per-hand
// states (fire, recoil, switch, reload, watch swap, melee, throws and
// placements, item use), weapon change requests and inventory stepping,
// zoom, noise and the firing, draw and reload sounds.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct hand;
struct ALSoundState;

typedef enum GUN_ANIMATION_STATE_IDS {
    GUN_ANIM_STATE_IDLE = 0,
    GUN_ANIM_STATE_TRIGGER_PRESS = 1,
    GUN_ANIM_STATE_FIRE = 2,
    GUN_ANIM_STATE_RECOIL1 = 3,
    GUN_ANIM_STATE_RECOIL2 = 4,
    GUN_ANIM_STATE_SWITCH_LOWER = 5,
    GUN_ANIM_STATE_SWITCH_SWAP = 6,
    GUN_ANIM_STATE_SWITCH_HOLD = 7,
    GUN_ANIM_STATE_SWITCH_RAISE = 8,
    GUN_ANIM_STATE_RELOAD_START = 9,
    GUN_ANIM_STATE_RELOAD_LOWER = 10,
    GUN_ANIM_STATE_RELOAD_SWAP = 11,
    GUN_ANIM_STATE_RELOAD_RAISE = 12,
    GUN_ANIM_STATE_DRY_FIRE = 13,
    GUN_ANIM_STATE_WATCH_LOWER = 14,
    GUN_ANIM_STATE_WATCH_SWAP = 15,
    GUN_ANIM_STATE_WATCH_RAISE = 16,
    GUN_ANIM_STATE_KNIFE_SLASH1_BEGIN = 17,
    GUN_ANIM_STATE_KNIFE_SLASH1_STRIKE = 18,
    GUN_ANIM_STATE_KNIFE_SLASH1_RECOVER = 19,
    GUN_ANIM_STATE_KNIFE_SLASH2_BEGIN = 20,
    GUN_ANIM_STATE_KNIFE_SLASH2_STRIKE = 21,
    GUN_ANIM_STATE_KNIFE_SLASH2_RECOVER = 22,
    GUN_ANIM_STATE_THROWKNIFE_DRAW = 23,
    GUN_ANIM_STATE_THROWKNIFE_THROW = 24,
    GUN_ANIM_STATE_THROWKNIFE_RECOVER = 25,
    GUN_ANIM_STATE_GRENADE_THROW = 26,
    GUN_ANIM_STATE_GRENADE_RECOVER = 27,
    GUN_ANIM_STATE_MINE_PLACE = 28,
    GUN_ANIM_STATE_MINE_RECOVER = 29,
    GUN_ANIM_STATE_PUNCH1_STRIKE = 30,
    GUN_ANIM_STATE_PUNCH1_RECOVER = 31,
    GUN_ANIM_STATE_PUNCH2_STRIKE = 32,
    GUN_ANIM_STATE_PUNCH2_RECOVER = 33,
    GUN_ANIM_STATE_UNUSED_34 = 34,
    GUN_ANIM_STATE_UNUSED_35 = 35,
    GUN_ANIM_STATE_USE_ITEM = 36,
} GUN_ANIMATION_STATE_IDS;

// Sound ids of the hands.
#define GUN_SFX_DRY_FIRE 89
#define GUN_SFX_RELOAD 50
#define GUN_SFX_DRAW 232
#define GUN_SFX_DRAW_KNIFE 233
#define GUN_SFX_DRAW_MINE 235
#define GUN_SFX_DRAW_LASER 242
#define GUN_SFX_MAGNET_LOOP 246
// The watch magnet's sound stops after this many ticks.
#define GUN_MAGNET_TICKS 300

// A pose keyframe: the list starts with a lead-in key used only as a spline
// control point and ends with a key whose isFinalKey bit 0 is set.
typedef struct Weapon1PTransformKeyframe {
    u32 isFinalKey;
    coord3d pos;
    coord3d rot;  // Euler angles, radians
    f32 interpParam;
    f32 duration;  // ticks of this segment
} Weapon1PTransformKeyframe;

extern const Weapon1PTransformKeyframe taserFireKeyFrames[];
extern const Weapon1PTransformKeyframe taserRaiseKeyframes[];
extern const Weapon1PTransformKeyframe knifeSlash1Keyframes[];
extern const Weapon1PTransformKeyframe knifeSlash2Keyframes[];
extern const Weapon1PTransformKeyframe throwKnifeDrawBackKeyframes[];
extern const Weapon1PTransformKeyframe throwKnifeReleaseKeyframes[];
extern const Weapon1PTransformKeyframe grenadeThrowKeyframes[];
extern const Weapon1PTransformKeyframe timedMineThrowKeyframes[];
extern const Weapon1PTransformKeyframe proxMineThrowKeyframes[];
extern const Weapon1PTransformKeyframe remoteMineThrowKeyframes[];
extern const Weapon1PTransformKeyframe fistMeleeKeyframes1[];
extern const Weapon1PTransformKeyframe fistMeleeKeyframes2[];
extern const Weapon1PTransformKeyframe sniperMeleeKeyframes1[];
extern const Weapon1PTransformKeyframe sniperMeleeKeyframes2[];

// The template both hands start from (the two records are the same).
extern const struct hand g_DefaultHandStateTemplate;
extern const struct hand hand_data_dummy;

// --- The per-step update --------------------------------------------------------------
// Routes the fire button to the hands, steps both, loads their models, the
// noise, shading, held time and the watch magnet's sound.
void gunTickGameplay(s32 triggerOn);
// One step of a hand's state machine with its trigger value.
void gunTickHandState(s32 hand, s32 triggerOn);
void gunTickNoise(void);

// --- Requests -------------------------------------------------------------------------
void gunRequestHandWeaponChange(s32 hand, s32 next, s32 direction);
void currentPlayerEquipWeaponWrapper(s32 hand, s32 item);
void draw_item_in_hand(s32 hand, s32 item);
// Requests a reload when the weapon has an ammo type and nothing is pending;
// returns the request that was pending.
s32 attempt_reload_item_in_hand(s32 hand);
void advance_through_inventory(void);
void backstep_through_inventory(void);
void autoadvance_on_deplete_all_ammo(void);
void gunSwitchBothToPreviousWeapons(void);
// Swaps the weapon in at once.
void currentPlayerUnEquipWeaponWrapper(s32 hand, s32 next);

// --- Queries --------------------------------------------------------------------------
s32 getCurrentPlayerWeaponId(s32 hand);
s32 get_item_in_hand_or_watch_menu(s32 hand);
void gunShowItemInHand(s32 hand, s32 item);
void gunRestoreHandItem(s32 hand);
s8 get_hands_firing_status(s32 hand);
f32 gunGetDualSlide(s32 hand);
// The shown item's PosX, negated for the left hand.
f32 gunSetHorizontalOffset(s32 hand);
f32 get_item_in_hand_zoom(void);
void camera_sniper_zoom_out(f32 input);
void camera_sniper_zoom_in(f32 input);
void gunSetAimType(s32 type);

// The recoil pose's fraction at a tick of the recoil: a rise over b3 ticks, a
// fall over b2.
f32 gunRecoilFraction(s32 ticks, s32 b2, s32 b3);

// --- Pose smoothing between ticks -------------------------------------------------------
typedef struct PortHandPose {
    Mtxf prev, cur;
    s32 vprev, vcur;
    s32 stamp;
} PortHandPose;
extern PortHandPose s_portHandPose[4][2];

// --- Tests ----------------------------------------------------------------------------
// Forgets the environment switches read once and the smoothing records.
void gunHandTestReset(void);
// Controller rumble starts (pad, seconds) go through this hook when set.
extern void (*g_GunRumbleHook)(s32 pad, f32 seconds);
