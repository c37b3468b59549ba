// The characters' animation tables (see chranim.h): the firing groups of
// the six families, the walking-fire and roll tables, the hit reactions'
// death and flinch lists, the deaths against a wall and by a blast. Every
// animation is named by its offset in the animation table until start-up
// resolves it; the frames fit the records the tables name (chranim_places.h).
#include "game/chr/chranim.h"

#include "game/chr/chranim_places.h"

#define ANIM_AT(offset) ((ModelAnimation *)(uintptr_t)(offset))
#define NAMED(a) ANIM_AT(animOffsetOf(a))
#define PLACE(p) ANIM_AT(kAnimTableList1[p])

// Fixed twists of the poses that fire to a side.
#define TO_LEFT 1.5707964f
#define TO_RIGHT 4.712389f
// Aim limits: up 50 degrees, down, left and right 40.
#define LIMITS 0.8726646f, -0.6981317f, 0.6981317f, -0.6981317f

// A firing row: the animation, the frame the turn is done by, the fixed
// twist, start and end, shooting, recoil and aim windows, limits and the
// free arm's share of the pitch.
#define FIRE(a, turn, twist, start, end, ss, se, rs, re, as, ae, fu, fd) \
    {NAMED(a), turn, 0, twist, start, end, ss, se, rs, re, as, ae, LIMITS, fu, fd}
#define PISTOL(a, turn, twist, start, end, ss, se, rs, re, as, ae) \
    FIRE(a, turn, twist, start, end, ss, se, rs, re, as, ae, 0, 0)
#define RIFLE(a, turn, twist, start, end, ss, se, rs, re, as, ae) \
    FIRE(a, turn, twist, start, end, ss, se, rs, re, as, ae, 1.0f, 1.0f)
// The pistol's standing shot, which other groups share.
#define PISTOL_STANDING PISTOL(ANIM_fire_standing_one_handed_weapon, 26, 0, 12, 140, 58, 92, 60, 79, 20, 120)
#define PISTOL_HIP_FORWARD PISTOL(ANIM_fire_hip_forward_one_handed_weapon, 20, 0, 2, 96, 32, 66, 34, 52, 10, 84)
#define END_ROWS {}

// --- Standing, rifles ---------------------------------------------------------------------------------

#define RIFLE_STANDING_FAST RIFLE(ANIM_fire_standing_fast, 16, 0, 0, 80, 20, 50, 22, 40, 8, 70)
static weapon_firing_animation_table s_RifleFront[] = {RIFLE_STANDING_FAST, END_ROWS};
static weapon_firing_animation_table s_RifleLeftFront[] = {
    RIFLE(ANIM_fire_standing, 24, 0, 6, 110, 40, 76, 42, 60, 14, 96),
    RIFLE(ANIM_fire_hip, 22, 0, 4, 100, 34, 70, 36, 54, 12, 88), END_ROWS};
static weapon_firing_animation_table s_RifleLeft[] = {
    RIFLE(ANIM_fire_shoulder_left, 30, TO_LEFT, 0, 120, 46, 82, 48, 66, 20, 104), END_ROWS};
static weapon_firing_animation_table s_RifleRight[] = {
    RIFLE(ANIM_fire_turn_right2, 32, TO_RIGHT, 0, 118, 44, 80, 46, 64, 20, 100), END_ROWS};
static weapon_firing_animation_table s_RifleRightFront[] = {
    RIFLE(ANIM_fire_standing, 24, 0, 6, 110, 40, 76, 42, 60, 14, 96),
    RIFLE(ANIM_fire_hip, 22, 0, 4, 100, 34, 70, 36, 54, 12, 88), END_ROWS};

static anim_group_info s_Rifle1 = {s_RifleFront, -1}, s_Rifle2 = {s_RifleLeftFront, -1}, s_Rifle3 = {s_RifleLeft, -1},
                       s_Rifle4 = {s_RifleRight, -1}, s_Rifle5 = {s_RifleRightFront, -1};

// --- Standing, pistols ------------------------------------------------------------------------------

static weapon_firing_animation_table s_PistolFront[] = {
    PISTOL_STANDING,
    PISTOL(ANIM_fire_hip_one_handed_weapon_fast, 14, 0, 0, 70, 18, 44, 20, 34, 6, 60),
    PISTOL(ANIM_fire_hip_one_handed_weapon_slow, 24, 0, 4, 110, 40, 74, 42, 60, 14, 96),
    PISTOL_HIP_FORWARD, END_ROWS};
static weapon_firing_animation_table s_PistolNear[] = {PISTOL_STANDING, PISTOL_HIP_FORWARD, END_ROWS};
static weapon_firing_animation_table s_PistolLeftFront[] = {
    PISTOL_STANDING, PISTOL_HIP_FORWARD,
    PISTOL(ANIM_fire_standing_left_one_handed_weapon_slow, 34, TO_LEFT, 0, 124, 50, 84, 52, 70, 22, 108),
    PISTOL(ANIM_fire_standing_left_one_handed_weapon_fast, 22, TO_LEFT, 0, 90, 30, 60, 32, 48, 12, 80), END_ROWS};
static weapon_firing_animation_table s_PistolLeft[] = {
    PISTOL(ANIM_fire_standing_left_one_handed_weapon_fast, 22, TO_LEFT, 0, 90, 30, 60, 32, 48, 12, 80), END_ROWS};
static weapon_firing_animation_table s_PistolRight[] = {
    PISTOL(ANIM_fire_step_right_one_handed_weapon, 30, TO_RIGHT, 0, 116, 44, 78, 46, 64, 18, 100), END_ROWS};
static weapon_firing_animation_table s_PistolRightFront[] = {
    PISTOL_STANDING, PISTOL_HIP_FORWARD,
    PISTOL(ANIM_fire_standing_right_one_handed_weapon, 28, TO_RIGHT, 0, 112, 42, 76, 44, 62, 16, 98),
    PISTOL(ANIM_fire_step_right_one_handed_weapon, 30, TO_RIGHT, 0, 116, 44, 78, 46, 64, 18, 100), END_ROWS};

static anim_group_info s_Pistol1 = {s_PistolFront, -1}, s_Pistol2 = {s_PistolNear, -1},
                       s_Pistol3 = {s_PistolLeftFront, -1}, s_Pistol4 = {s_PistolLeft, -1},
                       s_Pistol5 = {s_PistolRight, -1}, s_Pistol6 = {s_PistolRightFront, -1};

// --- Standing, two weapons ----------------------------------------------------------------------------

#define DOUBLES_STANDING PISTOL(ANIM_fire_standing_dual_wield, 20, 0, 0, 100, 30, 70, 32, 56, 10, 88)
static weapon_firing_animation_table s_DoublesFront[] = {DOUBLES_STANDING, END_ROWS};
static weapon_firing_animation_table s_DoublesLeft[] = {
    PISTOL(ANIM_fire_standing_dual_wield_left, 28, TO_LEFT, 0, 112, 38, 78, 40, 62, 16, 98),
    PISTOL(ANIM_fire_standing_dual_wield_hands_crossed_left, 30, TO_LEFT, 0, 116, 40, 80, 42, 64, 18, 100), END_ROWS};
static weapon_firing_animation_table s_DoublesRight[] = {
    PISTOL(ANIM_fire_standing_dual_wield_right, 28, TO_RIGHT, 0, 112, 38, 78, 40, 62, 16, 98),
    PISTOL(ANIM_fire_standing_dual_wield_hands_crossed_right, 30, TO_RIGHT, 0, 116, 40, 80, 42, 64, 18, 100),
    END_ROWS};

static anim_group_info s_Doubles1 = {s_DoublesFront, -1}, s_Doubles2 = {s_DoublesLeft, -1},
                       s_Doubles3 = {s_DoublesRight, -1};

// --- Kneeling (the two that stand up again end before their stand-up part at 109) -----------

#define KNEEL_RIFLE_RIGHT_LEG RIFLE(ANIM_fire_kneel_right_leg, 24, 0, 0, 120, 44, 80, 46, 64, 14, 104)
static weapon_firing_animation_table s_KneelRifleFront[] = {
    KNEEL_RIFLE_RIGHT_LEG,
    RIFLE(ANIM_fire_kneel_left_leg, 24, 0, 0, 108, 42, 78, 44, 62, 14, 100), END_ROWS};
static weapon_firing_animation_table s_KneelRifleLeft[] = {
    RIFLE(ANIM_fire_kneel_left, 30, TO_LEFT, 0, 124, 48, 84, 50, 68, 20, 108), END_ROWS};
static weapon_firing_animation_table s_KneelRifleRight[] = {
    RIFLE(ANIM_fire_kneel_right, 30, TO_RIGHT, 0, 124, 48, 84, 50, 68, 20, 108), END_ROWS};

#define KNEEL_PISTOL_SLOW PISTOL(ANIM_fire_kneel_forward_one_handed_weapon_slow, 28, 0, 0, 108, 44, 80, 46, 64, 16, 100)
static weapon_firing_animation_table s_KneelPistolFront[] = {
    KNEEL_PISTOL_SLOW,
    PISTOL(ANIM_fire_kneel_forward_one_handed_weapon_fast, 18, 0, 0, 84, 28, 58, 30, 46, 10, 76), END_ROWS};
static weapon_firing_animation_table s_KneelPistolLeft[] = {
    PISTOL(ANIM_fire_kneel_left_one_handed_weapon_slow, 34, TO_LEFT, 0, 126, 50, 86, 52, 70, 22, 110),
    PISTOL(ANIM_fire_kneel_left_one_handed_weapon_fast, 22, TO_LEFT, 0, 92, 32, 62, 34, 50, 12, 82),
    PISTOL(ANIM_fire_kneel_left_one_handed_weapon, 28, TO_LEFT, 0, 110, 42, 78, 44, 62, 16, 98), END_ROWS};
static weapon_firing_animation_table s_KneelPistolRight[] = {
    PISTOL(ANIM_fire_kneel_right_one_handed_weapon_slow, 34, TO_RIGHT, 0, 126, 50, 86, 52, 70, 22, 110),
    PISTOL(ANIM_fire_kneel_right_one_handed_weapon_fast, 22, TO_RIGHT, 0, 92, 32, 62, 34, 50, 12, 82), END_ROWS};

#define KNEEL_DOUBLES PISTOL(ANIM_fire_kneel_dual_wield, 22, 0, 0, 104, 34, 74, 36, 58, 12, 92)
static weapon_firing_animation_table s_KneelDoublesFront[] = {
    KNEEL_DOUBLES,
    PISTOL(ANIM_fire_kneel_dual_wield_hands_crossed, 24, 0, 0, 108, 36, 76, 38, 60, 14, 94), END_ROWS};
static weapon_firing_animation_table s_KneelDoublesLeft[] = {
    PISTOL(ANIM_fire_kneel_dual_wield_left, 30, TO_LEFT, 0, 116, 40, 80, 42, 64, 18, 100),
    PISTOL(ANIM_fire_kneel_dual_wield_hands_crossed_left, 32, TO_LEFT, 0, 118, 42, 82, 44, 66, 18, 102), END_ROWS};
static weapon_firing_animation_table s_KneelDoublesRight[] = {
    PISTOL(ANIM_fire_kneel_dual_wield_right, 30, TO_RIGHT, 0, 116, 40, 80, 42, 64, 18, 100),
    PISTOL(ANIM_fire_kneel_dual_wield_hands_crossed_right, 32, TO_RIGHT, 0, 118, 42, 82, 44, 66, 18, 102), END_ROWS};

static anim_group_info s_KneelRifle1 = {s_KneelRifleFront, -1}, s_KneelRifle2 = {s_KneelRifleLeft, -1},
                       s_KneelRifle3 = {s_KneelRifleRight, -1};
static anim_group_info s_KneelPistol1 = {s_KneelPistolFront, -1}, s_KneelPistol2 = {s_KneelPistolLeft, -1},
                       s_KneelPistol3 = {s_KneelPistolRight, -1};
static anim_group_info s_KneelDoubles1 = {s_KneelDoublesFront, -1}, s_KneelDoubles2 = {s_KneelDoublesLeft, -1},
                       s_KneelDoubles3 = {s_KneelDoublesRight, -1};

// --- The families: one group per 1/32 turn of the target's direction ----------------------------------

#define X3(g) g, g, g
#define X5(g) g, g, g, g, g
#define X6(g) X3(g), X3(g)
#define X9(g) X5(g), g, g, g, g
#define X10(g) X5(g), X5(g)

anim_group_info *ptr_rifle_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    &s_Rifle1, X9(&s_Rifle2), X6(&s_Rifle3), X6(&s_Rifle4), X9(&s_Rifle5), &s_Rifle1};
anim_group_info *ptr_pistol_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    &s_Pistol1,     &s_Pistol1,     X3(&s_Pistol2), X5(&s_Pistol3), X6(&s_Pistol4),
    X6(&s_Pistol5), X5(&s_Pistol6), X3(&s_Pistol2), &s_Pistol1,     &s_Pistol1};
anim_group_info *ptr_doubles_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    X5(&s_Doubles1), X10(&s_Doubles2), &s_Doubles2, X10(&s_Doubles3), &s_Doubles3, X5(&s_Doubles1)};
anim_group_info *ptr_crouched_rifle_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    X10(&s_KneelRifle1), X6(&s_KneelRifle2), X6(&s_KneelRifle3), X10(&s_KneelRifle1)};
anim_group_info *ptr_crouched_pistol_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    X10(&s_KneelPistol1), X6(&s_KneelPistol2), X6(&s_KneelPistol3), X10(&s_KneelPistol1)};
anim_group_info *ptr_crouched_doubles_firing_animation_groups[ANIM_GROUP_POINTERS] = {
    X10(&s_KneelDoubles1), X6(&s_KneelDoubles2), X6(&s_KneelDoubles3), X10(&s_KneelDoubles1)};

// --- Walking fire: played from frame 0 to the end ---------------------------------------------

#define WALK(a, fu, fd) \
    {NAMED(a), 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0.8726646f, -0.5235988f, 0.5235988f, -0.5235988f, fu, fd}
#define WALK_FIRE_RIFLE WALK(ANIM_fire_walking, 1.4f, 1.3f)
#define RUN_FIRE_RIFLE WALK(ANIM_fire_running, 1.1f, 1.2f)
#define WALK_AIM_PISTOL WALK(ANIM_aim_walking_one_handed_weapon, 0, 0)
#define RUN_AIM_PISTOL WALK(ANIM_aim_running_one_handed_weapon, 0, 0)
#define WALK_FIRE_DOUBLES WALK(ANIM_fire_walking_dual_wield, 0, 0)
#define RUN_FIRE_DOUBLES WALK(ANIM_fire_running_dual_wield, 0, 0)
weapon_firing_animation_table firing_animation_table_1[] = {
    WALK_FIRE_RIFLE,
    RUN_FIRE_RIFLE,
    WALK_AIM_PISTOL,
    RUN_AIM_PISTOL,
    WALK_FIRE_DOUBLES,
    RUN_FIRE_DOUBLES,
    WALK(ANIM_fire_walking_dual_wield_hands_crossed, 0, 0),
    WALK(ANIM_fire_running_dual_wield_hands_crossed, 0, 0),
    END_ROWS,
};

// --- Rolls: whole roll-and-fire rows, the rolls cut short, and the poses after them ------------

// The roll lasts to its unk04 frame; a cut roll shoots nowhere (its shooting
// starts where it is cut, when the pose after it takes over).
#define ROLL(a, rollend, ss, se, rs, re, as, ae) PISTOL(a, rollend, 0, 0, -1, ss, se, rs, re, as, ae)
#define ROLL_CUT(a, rollend, end) PISTOL(a, rollend, 0, 0, end, end, end, -1, -1, -1, -1)
weapon_firing_animation_table firing_animation_table_2[] = {
    ROLL(ANIM_fire_roll_left, 80, 84, 130, 86, 110, 76, 150),
    ROLL(ANIM_fire_roll_right1, 66, 70, 114, 72, 96, 62, 134),
    ROLL(ANIM_fire_roll_left_fast, 60, 64, 104, 66, 88, 56, 124),
    ROLL(ANIM_fire_roll_right2, 54, 58, 98, 60, 82, 50, 118),
    ROLL_CUT(ANIM_fire_roll_left, 80, 76),
    ROLL_CUT(ANIM_fire_roll_right1, 66, 63),
    ROLL_CUT(ANIM_fire_roll_left_fast, 60, 56),
    ROLL_CUT(ANIM_fire_roll_right2, 54, 50),
    // One pistol: shooting parts shorter than 30 frames are drawn out after a roll.
    PISTOL(ANIM_fire_hip_one_handed_weapon_slow, 36, 0, 30, 110, 40, 64, 42, 56, 30, 96),
    PISTOL(ANIM_fire_standing_left_one_handed_weapon_fast, 28, TO_LEFT, 20, 90, 30, 52, 32, 46, 20, 80),
    PISTOL(ANIM_fire_kneel_forward_one_handed_weapon_fast, 24, 0, 16, 84, 28, 50, 30, 44, 16, 76),
    PISTOL(ANIM_fire_kneel_left_one_handed_weapon_fast, 30, TO_LEFT, 20, 92, 32, 62, 34, 50, 20, 82),
    // Two weapons.
    PISTOL(ANIM_fire_standing_dual_wield, 26, 0, 16, 100, 30, 70, 32, 56, 16, 88),
    PISTOL(ANIM_fire_standing_dual_wield_left, 32, TO_LEFT, 20, 112, 38, 78, 40, 62, 20, 98),
    PISTOL(ANIM_fire_kneel_dual_wield, 28, 0, 16, 104, 34, 74, 36, 58, 16, 92),
    PISTOL(ANIM_fire_kneel_dual_wield_left, 34, TO_LEFT, 20, 116, 40, 80, 42, 64, 20, 100),
    // Two weapons, hands crossed.
    PISTOL(ANIM_fire_standing_dual_wield, 26, 0, 16, 100, 30, 56, 32, 50, 16, 88),
    PISTOL(ANIM_fire_standing_dual_wield_hands_crossed_left, 34, TO_LEFT, 20, 116, 40, 80, 42, 64, 20, 100),
    PISTOL(ANIM_fire_kneel_dual_wield_hands_crossed, 30, 0, 16, 108, 36, 76, 38, 60, 16, 94),
    PISTOL(ANIM_fire_kneel_dual_wield_hands_crossed_left, 36, TO_LEFT, 20, 118, 42, 82, 44, 66, 20, 102),
    END_ROWS,
};

// The aim tables of the players' third-person bodies: each holds the row of
// the characters' own firing pose for that hold and motion (standing and
// kneeling shots, the walking fire), so a body aims within the same limits
// and frames a character firing that animation does. A side step plays the
// whole slide, aiming as the walking fire does.
#define SIDE_STEP(a) WALK(a, 0, 0)
weapon_firing_animation_table pistol_firing_animation_group1[] = {PISTOL_STANDING, END_ROWS};
weapon_firing_animation_table pistol_walking_firing_animation_group[] = {WALK_AIM_PISTOL, END_ROWS};
weapon_firing_animation_table pistol_running_firing_animation_group[] = {RUN_AIM_PISTOL, END_ROWS};
weapon_firing_animation_table sideways_right_firing_animation_group[] = {SIDE_STEP(ANIM_slide_right), END_ROWS};
weapon_firing_animation_table sideways_left_firing_animation_group[] = {SIDE_STEP(ANIM_slide_left), END_ROWS};
weapon_firing_animation_table crouched_pistol_firing_animation_group1[] = {KNEEL_PISTOL_SLOW, END_ROWS};
weapon_firing_animation_table rifle_firing_animation_group1[] = {RIFLE_STANDING_FAST, END_ROWS};
weapon_firing_animation_table rifle_walking_firing_animation_group[] = {WALK_FIRE_RIFLE, END_ROWS};
weapon_firing_animation_table rifle_running_firing_animation_group[] = {RUN_FIRE_RIFLE, END_ROWS};
weapon_firing_animation_table doubles_firing_animation_group1[] = {DOUBLES_STANDING, END_ROWS};
weapon_firing_animation_table doubles_walking_firing_animation_group[] = {WALK_FIRE_DOUBLES, END_ROWS};
weapon_firing_animation_table doubles_running_firing_animation_group[] = {RUN_FIRE_DOUBLES, END_ROWS};
weapon_firing_animation_table crouched_doubles_firing_animation_group1[] = {KNEEL_DOUBLES, END_ROWS};
// The kneeling rifle row the start-up resolves with the walking and roll tables.
weapon_firing_animation_table crouched_rifle_firing_animation_groupA[] = {KNEEL_RIFLE_RIGHT_LEG, END_ROWS};

// --- Hit reactions ---------------------------------------------------------------------------------

// Deaths: {animation, mirror, end (-1 its own), speed, knock-back, thud frames}.
#define DIE(p, flip, kb, t1, t2) {PLACE(kChrDeathPlaces[p]), flip, -1, 0.5f, kb, t1, t2}
// Flinches end early and make no thud.
#define FLINCH(p, flip, end) {PLACE(kChrFlinchPlaces[p]), flip, end, 0.5f, 0, -1, -1}
#define END_STRUCK {}

// Each hit row has lists of its own: start-up resolves every list once.
#define LEG_DEATHS(f) {DIE(0, f, 0, 34, 52), DIE(1, !(f), 1, 30, 48), END_STRUCK}
#define LEG_FLINCHES(f) {FLINCH(0, f, 24), FLINCH(1, f, 28), END_STRUCK}
#define ARM_DEATHS(f) {DIE(6, f, 0, 32, 50), DIE(7, f, 1, 28, 46), END_STRUCK}
#define HAND_FLINCHES(f) {FLINCH(3, f, 20), END_STRUCK}
#define ARM_FLINCHES(f) {FLINCH(4, f, 26), FLINCH(5, f, 24), END_STRUCK}

static StruckAnim death_left_foot[] = LEG_DEATHS(0), death_left_leg[] = LEG_DEATHS(0), death_left_thigh[] = LEG_DEATHS(0);
static StruckAnim death_right_foot[] = LEG_DEATHS(1), death_right_leg[] = LEG_DEATHS(1),
                  death_right_thigh[] = LEG_DEATHS(1);
static StruckAnim death_pelvis[] = {DIE(2, 0, 1, 28, 44), DIE(3, 1, 0, 30, 46), END_STRUCK};
static StruckAnim death_head[] = {{NAMED(ANIM_death_neck), 0, -1, 0.5f, 1, 40, 60}, DIE(4, 0, 0, 26, 40),
                                  DIE(5, 1, 0, 26, 40), END_STRUCK};
static StruckAnim death_left_hand[] = ARM_DEATHS(0), death_left_arm[] = ARM_DEATHS(0),
                  death_left_shoulder[] = ARM_DEATHS(0);
static StruckAnim death_right_hand[] = ARM_DEATHS(1), death_right_arm[] = ARM_DEATHS(1),
                  death_right_shoulder[] = ARM_DEATHS(1);
static StruckAnim death_chest[] = {DIE(8, 0, 1, 30, 50), DIE(9, 1, 1, 32, 52), DIE(10, 0, 0, 28, 44), END_STRUCK};
static StruckAnim death_gun[] = {DIE(11, 0, 0, 30, 46), DIE(11, 1, 0, 30, 46), END_STRUCK};

static StruckAnim flinch_left_foot[] = LEG_FLINCHES(0), flinch_left_leg[] = LEG_FLINCHES(0),
                  flinch_left_thigh[] = LEG_FLINCHES(0);
static StruckAnim flinch_right_foot[] = LEG_FLINCHES(1), flinch_right_leg[] = LEG_FLINCHES(1),
                  flinch_right_thigh[] = LEG_FLINCHES(1);
static StruckAnim flinch_pelvis[] = {FLINCH(1, 0, 28), FLINCH(1, 1, 28), END_STRUCK};
static StruckAnim flinch_head[] = {FLINCH(2, 0, 22), FLINCH(2, 1, 22), END_STRUCK};
static StruckAnim flinch_left_hand[] = HAND_FLINCHES(0), flinch_left_arm[] = ARM_FLINCHES(0),
                  flinch_left_shoulder[] = ARM_FLINCHES(0);
static StruckAnim flinch_right_hand[] = HAND_FLINCHES(1), flinch_right_arm[] = ARM_FLINCHES(1),
                  flinch_right_shoulder[] = ARM_FLINCHES(1);
static StruckAnim flinch_chest[] = {FLINCH(6, 0, 30), FLINCH(7, 0, 26), FLINCH(6, 1, 30), END_STRUCK};
static StruckAnim flinch_gun[] = {FLINCH(8, 0, 18), FLINCH(9, 1, 18), END_STRUCK};

// {part, entry puffs, spare, size, exit puffs, spare, size, deaths, count, flinches, count}; the
// counts are taken at start-up.
#define HIT(part, n, size, bn, bsize, d, f) {part, n, 0, size, bn, 0, bsize, d, 0, f, 0}
ChrHitReaction g_HitReactionTable[] = {
    HIT(0, 0, 0, 0, 0, nullptr, nullptr),
    HIT(1, 1, 17, 3, 34, death_left_foot, flinch_left_foot),
    HIT(2, 1, 17, 3, 39, death_left_leg, flinch_left_leg),
    HIT(3, 1, 21, 3, 43, death_left_thigh, flinch_left_thigh),
    HIT(4, 1, 17, 3, 34, death_right_foot, flinch_right_foot),
    HIT(5, 1, 17, 3, 39, death_right_leg, flinch_right_leg),
    HIT(6, 1, 21, 3, 43, death_right_thigh, flinch_right_thigh),
    HIT(7, 1, 21, 3, 52, death_pelvis, flinch_pelvis),
    HIT(8, 1, 21, 3, 43, death_head, flinch_head),
    HIT(9, 1, 17, 3, 34, death_left_hand, flinch_left_hand),
    HIT(10, 1, 17, 3, 43, death_left_arm, flinch_left_arm),
    HIT(11, 1, 21, 3, 52, death_left_shoulder, flinch_left_shoulder),
    HIT(12, 1, 17, 3, 34, death_right_hand, flinch_right_hand),
    HIT(13, 1, 17, 3, 43, death_right_arm, flinch_right_arm),
    HIT(14, 1, 21, 3, 52, death_right_shoulder, flinch_right_shoulder),
    HIT(15, 1, 26, 3, 60, death_chest, flinch_chest),
    HIT(100, 1, 26, 0, 0, death_gun, flinch_gun),
    HIT(110, 1, 21, 0, 0, nullptr, nullptr),
    HIT(-1, 0, 0, 0, 0, nullptr, nullptr),
};

// Against a wall just behind: a stagger back into it, either way.
StruckAnim death_stagger[] = {DIE(2, 0, 0, 36, 58), DIE(2, 1, 0, 36, 58), END_STRUCK};

// --- Blast deaths: pairs that differ only in the mirror, at half speed ----------------------------

#define BLAST(p, start, thud, end) \
    {kAnimTableList1[kChrBlastPlaces[p]], 0, 0.5f, start, 0.0f, thud, end}, \
        {kAnimTableList1[kChrBlastPlaces[p]], 1, 0.5f, start, 0.0f, thud, end}
ExplosionDeathAnim explosion_death_animations[EXPLOSION_DEATH_ROWS] = {
    BLAST(0, 9, 29, -1),  BLAST(1, 11, 31, -1), BLAST(2, 6, 27, -1),  BLAST(3, 29, 48, -1), BLAST(4, 29, 49, -1),
    BLAST(5, 19, 42, -1), BLAST(6, 9, 29, 55),  BLAST(7, 6, 27, -1),  BLAST(8, 6, 29, -1),  BLAST(9, 8, 25, -1),
    BLAST(10, 8, 25, -1), BLAST(11, 12, 29, -1), BLAST(12, 22, 41, -1),
};

// The rows a blast from each 45-degree sector (0 in front) may play.
static const s32 kBlastSector0[] = {0, 1, 2, 3, 4, 5};
static const s32 kBlastSector1[] = {7, 9, 11};
static const s32 kBlastSector2[] = {12, 15, 17};
static const s32 kBlastSector3[] = {18, 24};
static const s32 kBlastSector4[] = {20, 21, 22, 23};
static const s32 kBlastSector5[] = {19, 25};
static const s32 kBlastSector6[] = {13, 14, 16};
static const s32 kBlastSector7[] = {6, 8, 10};
ExplosionAnimSector explosion_animation_table[EXPLOSION_SECTORS] = {
    {kBlastSector0, 6}, {kBlastSector1, 3}, {kBlastSector2, 3}, {kBlastSector3, 2},
    {kBlastSector4, 4}, {kBlastSector5, 2}, {kBlastSector6, 3}, {kBlastSector7, 3},
};

// Root, pelvis, two arms (exchanged when mirrored) and the head.
static ModelJoint s_GuardJoints[] = {{1, 0, 0}, {2, 3, 3}, {2, 6, 9}, {2, 9, 6}, {2, 12, 12}};
ModelSkeleton skeleton_guard = {5, 0, s_GuardJoints, 5, 0};

// The body lists are the body/head table's pools (chrbody).
