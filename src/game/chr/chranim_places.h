// The animations the characters' firing, roll, death and flinch tables play:
// the named ones of animations.h, and the places of the first list that hold
// the death, flinch and blast deaths the game has no names for. Shared with
// the cartridge builder, which makes each of these records long enough for
// every frame the tables name.
#pragma once

#include "game/chr/animations.h"

// Frames of each record these tables play (the longest frame named is the
// neck death's 241).
#define CHR_COMBAT_ANIM_FRAMES 250

#define CHR_DEATH_PLACES 12
#define CHR_FLINCH_PLACES 10
#define CHR_BLAST_PLACES 13
static constexpr int kChrDeathPlaces[CHR_DEATH_PLACES] = {102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 113, 114};
static constexpr int kChrFlinchPlaces[CHR_FLINCH_PLACES] = {115, 116, 117, 118, 119, 120, 121, 122, 123, 124};
static constexpr int kChrBlastPlaces[CHR_BLAST_PLACES] = {76, 77, 78, 79, 80, 81, 82, 84, 85, 88, 89, 90, 91};

// The named firing and roll animations that are still records on the
// cartridge (the kneeling ones that stand up keep their own records, and
// the walking fire its moving ones).
#define CHR_COMBAT_NAMED 38
static constexpr ANIMATIONS kChrCombatNamed[CHR_COMBAT_NAMED] = {
    ANIM_death_neck,
    ANIM_fire_hip,
    ANIM_fire_hip_forward_one_handed_weapon,
    ANIM_fire_hip_one_handed_weapon_fast,
    ANIM_fire_hip_one_handed_weapon_slow,
    ANIM_fire_kneel_dual_wield,
    ANIM_fire_kneel_dual_wield_hands_crossed,
    ANIM_fire_kneel_dual_wield_hands_crossed_left,
    ANIM_fire_kneel_dual_wield_hands_crossed_right,
    ANIM_fire_kneel_dual_wield_left,
    ANIM_fire_kneel_dual_wield_right,
    ANIM_fire_kneel_forward_one_handed_weapon_fast,
    ANIM_fire_kneel_left,
    ANIM_fire_kneel_left_one_handed_weapon,
    ANIM_fire_kneel_left_one_handed_weapon_fast,
    ANIM_fire_kneel_left_one_handed_weapon_slow,
    ANIM_fire_kneel_right,
    ANIM_fire_kneel_right_leg,
    ANIM_fire_kneel_right_one_handed_weapon_fast,
    ANIM_fire_kneel_right_one_handed_weapon_slow,
    ANIM_fire_roll_left,
    ANIM_fire_roll_left_fast,
    ANIM_fire_roll_right1,
    ANIM_fire_roll_right2,
    ANIM_fire_shoulder_left,
    ANIM_fire_standing,
    ANIM_fire_standing_dual_wield,
    ANIM_fire_standing_dual_wield_hands_crossed_left,
    ANIM_fire_standing_dual_wield_hands_crossed_right,
    ANIM_fire_standing_dual_wield_left,
    ANIM_fire_standing_dual_wield_right,
    ANIM_fire_standing_fast,
    ANIM_fire_standing_left_one_handed_weapon_fast,
    ANIM_fire_standing_left_one_handed_weapon_slow,
    ANIM_fire_standing_one_handed_weapon,
    ANIM_fire_standing_right_one_handed_weapon,
    ANIM_fire_step_right_one_handed_weapon,
    ANIM_fire_turn_right2,
};
