// The character animations the game names: each value is a place in the
// animation table's first list (game/model/animlists.h), and the record there
// is the animation. Shared by the game and the test-cartridge builder, so
// that both name the same records. Every value is an entry that holds a
// record (never an empty marker); the eight travel animations sit on the
// walking records the locomotion figures are measured from, in the same
// order as those figures.
#pragma once

#include "game/model/animlists.h"

// Gives names to places in the first animation table list and proves at compile time that the
// names point at real records. A value is an index into kAnimTableList1, and animOffsetOf turns it
// into the record's table offset. kTravelAnimations picks out eight of the names and
// kNamedAnimations holds the full set, so that a loop can walk values that are not contiguous. The
// check at the end runs over both arrays, and a wrong number stops the build of whatever includes
// this header. A new animation therefore needs an enum value, a line in kNamedAnimations and a
// higher ANIMATIONS_NAMED.
typedef enum ANIMATIONS {
    // Zero is a real animation here, so a zeroed variable of this type names this record and
    // cannot stand for "no animation".
    ANIM_aim_running_one_handed_weapon = 0,
    ANIM_aim_walking_one_handed_weapon = 1,
    ANIM_death_left_leg = 2,
    ANIM_death_neck = 3,
    ANIM_extending_left_hand = 4,
    ANIM_fire_hip = 5,
    ANIM_fire_hip_forward_one_handed_weapon = 6,
    ANIM_fire_hip_one_handed_weapon_fast = 7,
    ANIM_fire_hip_one_handed_weapon_slow = 8,
    ANIM_fire_jump_to_side_left = 9,
    ANIM_fire_jump_to_side_right = 10,
    ANIM_fire_kneel_dual_wield = 11,
    ANIM_fire_kneel_dual_wield_hands_crossed = 12,
    // The value jumps from 12 to 14. Each value is written out because the numbers are table
    // places; leaving them to count up by themselves would shift later names onto other records.
    ANIM_fire_kneel_dual_wield_hands_crossed_left = 14,
    ANIM_fire_kneel_dual_wield_hands_crossed_right = 15,
    ANIM_fire_kneel_dual_wield_left = 16,
    ANIM_fire_kneel_dual_wield_right = 17,
    ANIM_fire_kneel_forward_one_handed_weapon_fast = 18,
    ANIM_fire_kneel_forward_one_handed_weapon_slow = 19,
    ANIM_fire_kneel_left = 20,
    ANIM_fire_kneel_left_leg = 21,
    ANIM_fire_kneel_left_one_handed_weapon = 22,
    ANIM_fire_kneel_left_one_handed_weapon_fast = 23,
    ANIM_fire_kneel_left_one_handed_weapon_slow = 24,
    ANIM_fire_kneel_right = 25,
    ANIM_fire_kneel_right_leg = 26,
    ANIM_fire_kneel_right_one_handed_weapon_fast = 28,
    ANIM_fire_kneel_right_one_handed_weapon_slow = 29,
    ANIM_fire_roll_left = 30,
    ANIM_fire_roll_left_fast = 31,
    ANIM_fire_roll_right1 = 32,
    ANIM_fire_roll_right2 = 33,
    ANIM_fire_running = 34,
    ANIM_fire_running_dual_wield = 35,
    ANIM_walking = 36,
    // Sprinting comes before running in the table (37, then 38), while kTravelAnimations lists
    // running first. Code that needs the locomotion order must go through that array and not count
    // up from ANIM_walking.
    ANIM_sprinting = 37,
    ANIM_running = 38,
    ANIM_fire_running_dual_wield_hands_crossed = 39,
    ANIM_fire_shoulder_left = 40,
    ANIM_fire_standing = 42,
    ANIM_fire_standing_draw_one_handed_weapon_fast = 43,
    ANIM_fire_standing_dual_wield = 44,
    ANIM_fire_standing_dual_wield_hands_crossed_left = 45,
    ANIM_fire_standing_dual_wield_hands_crossed_right = 46,
    ANIM_fire_standing_dual_wield_left = 47,
    ANIM_fire_standing_dual_wield_right = 48,
    ANIM_fire_standing_fast = 49,
    ANIM_fire_standing_left_one_handed_weapon_fast = 50,
    ANIM_fire_standing_left_one_handed_weapon_slow = 51,
    ANIM_fire_standing_one_handed_weapon = 52,
    ANIM_fire_standing_right_one_handed_weapon = 53,
    ANIM_fire_step_right_one_handed_weapon = 54,
    ANIM_fire_throw_grenade = 56,
    ANIM_fire_turn_right2 = 57,
    ANIM_fire_walking = 58,
    ANIM_fire_walking_dual_wield = 59,
    ANIM_fire_walking_dual_wield_hands_crossed = 60,
    ANIM_hit_butt_long = 61,
    ANIM_hit_butt_short = 62,
    ANIM_idle = 63,
    ANIM_idle_unarmed = 64,
    ANIM_jarn_eye_fire = 65,
    ANIM_jarn_eye_walk = 66,
    ANIM_jump_backwards = 67,
    ANIM_look_around = 68,
    ANIM_side_step_left = 70,
    ANIM_slide_left = 71,
    ANIM_slide_right = 72,
    ANIM_spotting_jarn = 73,
    ANIM_surrendering_armed = 74,
    ANIM_surrendering_armed_drop_weapon = 75,
    // Places 76 to 85 have no name, so a loop from 0 to ANIMATIONS_COUNT would also meet places
    // this enum does not vouch for. Walk kNamedAnimations instead.
    ANIM_running_one_handed_weapon = 86,
    ANIM_sprinting_one_handed_weapon = 87,
    ANIM_walking_unarmed = 96,
    ANIM_walking_female = 100,
    ANIM_running_female = 101,
    // One past the highest value, not the number of names: the range 0 to 101 has 26 unnamed
    // places, which leaves the 76 of ANIMATIONS_NAMED.
    ANIMATIONS_COUNT = 102,  // places of the first list the values use (0-101)
} ANIMATIONS;

// The table offset of an animation's record.
static constexpr uint32_t animOffsetOf(ANIMATIONS anim) { return kAnimTableList1[anim]; }

// The travel animations in the order of the locomotion figures.
static constexpr ANIMATIONS kTravelAnimations[8] = {
    ANIM_walking,        ANIM_running,          ANIM_sprinting,      ANIM_walking_unarmed,
    ANIM_running_one_handed_weapon, ANIM_sprinting_one_handed_weapon, ANIM_walking_female, ANIM_running_female};

// Every named animation, for the checks below and for the cartridge builder.
#define ANIMATIONS_NAMED 76
// The size is stated by hand. One entry too many fails to compile, but one too few leaves a
// trailing zero, which reads as ANIM_aim_running_one_handed_weapon and passes the check below, so
// keep the count in step with the list.
static constexpr ANIMATIONS kNamedAnimations[ANIMATIONS_NAMED] = {
    ANIM_aim_running_one_handed_weapon,
    ANIM_aim_walking_one_handed_weapon,
    ANIM_death_left_leg,
    ANIM_death_neck,
    ANIM_extending_left_hand,
    ANIM_fire_hip,
    ANIM_fire_hip_forward_one_handed_weapon,
    ANIM_fire_hip_one_handed_weapon_fast,
    ANIM_fire_hip_one_handed_weapon_slow,
    ANIM_fire_jump_to_side_left,
    ANIM_fire_jump_to_side_right,
    ANIM_fire_kneel_dual_wield,
    ANIM_fire_kneel_dual_wield_hands_crossed,
    ANIM_fire_kneel_dual_wield_hands_crossed_left,
    ANIM_fire_kneel_dual_wield_hands_crossed_right,
    ANIM_fire_kneel_dual_wield_left,
    ANIM_fire_kneel_dual_wield_right,
    ANIM_fire_kneel_forward_one_handed_weapon_fast,
    ANIM_fire_kneel_forward_one_handed_weapon_slow,
    ANIM_fire_kneel_left,
    ANIM_fire_kneel_left_leg,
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
    ANIM_fire_running,
    ANIM_fire_running_dual_wield,
    ANIM_walking,
    ANIM_sprinting,
    ANIM_running,
    ANIM_fire_running_dual_wield_hands_crossed,
    ANIM_fire_shoulder_left,
    ANIM_fire_standing,
    ANIM_fire_standing_draw_one_handed_weapon_fast,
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
    ANIM_fire_throw_grenade,
    ANIM_fire_turn_right2,
    ANIM_fire_walking,
    ANIM_fire_walking_dual_wield,
    ANIM_fire_walking_dual_wield_hands_crossed,
    ANIM_hit_butt_long,
    ANIM_hit_butt_short,
    ANIM_idle,
    ANIM_idle_unarmed,
    ANIM_jarn_eye_fire,
    ANIM_jarn_eye_walk,
    ANIM_jump_backwards,
    ANIM_look_around,
    ANIM_side_step_left,
    ANIM_slide_left,
    ANIM_slide_right,
    ANIM_spotting_jarn,
    ANIM_surrendering_armed,
    ANIM_surrendering_armed_drop_weapon,
    ANIM_running_one_handed_weapon,
    ANIM_sprinting_one_handed_weapon,
    ANIM_walking_unarmed,
    ANIM_walking_female,
    ANIM_running_female,
};

// Being constexpr, it is evaluated by the static_assert below and costs nothing at run time. The
// result is a single yes or no, so a failed build does not say which entry is wrong.
static constexpr bool animationsAllHoldRecords(void) {
    for (uint32_t i = 0; i < ANIMATIONS_NAMED; i++) {
        // The range test has to come before the table read: an index past the list would otherwise
        // be an out-of-bounds read inside a constant expression, and the build would stop without
        // the message below.
        if (kNamedAnimations[i] >= ANIMTABLE_LIST1_ENTRIES) return false;
        const uint32_t entry = kAnimTableList1[kNamedAnimations[i]];
        // A place can be empty in two ways, as a zero offset or as the ANIMTABLE_NO_ANIMATION
        // marker, and neither may carry a name.
        if (entry == 0 || entry == ANIMTABLE_NO_ANIMATION) return false;
    }
    // The travel values need no range test of their own, because all eight are also in
    // kNamedAnimations and have passed the loop above.
    for (uint32_t k = 0; k < 8; k++) {
        // The comparison is by position. For k = 1 the record at place 38 (ANIM_running) must have
        // the offset kAnimLocomotionOffsets[1], so swapping two entries in either array fails the
        // build.
        if (kAnimTableList1[kTravelAnimations[k]] != kAnimLocomotionOffsets[k]) return false;
    }
    return true;
}
static_assert(animationsAllHoldRecords(), "every animation names a record; travel ones the locomotion records");
