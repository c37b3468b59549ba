// The character code's animation groups, hit reactions and body lists, which
// the animation table's start-up resolves once.
#pragma once

#include "console/os.h"
#include "game/model/modeltypes.h"

// One animation of a group; a row with a null anim ends a table. anim holds a
// table offset until start-up turns it into an address.
typedef struct weapon_firing_animation_table {
    ModelAnimation *anim;
    f32 unk04; // length in frames for the turn figure
    f32 turn_angle_per_frame;
    f32 angle_offset;
    f32 start_frame, end_frame;
    f32 shoot_start_frame, shoot_end_frame;
    f32 recoil_start_frame, recoil_end_frame;
    f32 aim_start_frame, aim_end_frame;
    f32 max_up, max_down, max_left, max_right;
    f32 free_arm_frac_up, free_arm_frac_down;
} weapon_firing_animation_table;

typedef struct anim_group_info {
    weapon_firing_animation_table *table;
    s32 len; // rows; negative until resolved
} anim_group_info;

typedef struct StruckAnim {
    ModelAnimation *struck_anim; // null ends a list
    s32 flip;
    f32 endframe;
    f32 speed;
    s32 knockback;
    f32 thudframe1;
    f32 thudframe2;
} StruckAnim;

typedef struct ChrHitReaction {
    s32 hitpart; // -1 ends the table
    s32 impactPuffCount;
    s32 unused_8;
    f32 impactPuffSize;
    s32 backImpactPuffCount;
    s32 unused_14;
    f32 backImpactPuffSize;
    StruckAnim *deathAnims;
    s32 deathAnimCount;
    StruckAnim *flinchAnims;
    s32 flinchAnimCount;
} ChrHitReaction;

#define ANIM_GROUP_POINTERS 32

// A death by a blast: the animation (an offset into the animation table),
// its mirror, speed, start frame, a spare, the thud frame and the end frame
// (below 0: the animation's end).
typedef struct ExplosionDeathAnim {
    u32 anim;
    s32 flip;
    f32 speed;
    f32 startframe;
    f32 unused;
    f32 thudframe1;
    f32 endframe;
} ExplosionDeathAnim;
// The rows a blast from one 45-degree sector may play.
typedef struct ExplosionAnimSector {
    const s32 *rows;
    s32 count;
} ExplosionAnimSector;
#define EXPLOSION_DEATH_ROWS 26
#define EXPLOSION_SECTORS 8
extern ExplosionDeathAnim explosion_death_animations[EXPLOSION_DEATH_ROWS];
extern ExplosionAnimSector explosion_animation_table[EXPLOSION_SECTORS];

extern ChrHitReaction g_HitReactionTable[];
extern StruckAnim death_stagger[];
extern anim_group_info *ptr_rifle_firing_animation_groups[ANIM_GROUP_POINTERS];
extern anim_group_info *ptr_pistol_firing_animation_groups[ANIM_GROUP_POINTERS];
extern anim_group_info *ptr_doubles_firing_animation_groups[ANIM_GROUP_POINTERS];
extern anim_group_info *ptr_crouched_rifle_firing_animation_groups[ANIM_GROUP_POINTERS];
extern anim_group_info *ptr_crouched_pistol_firing_animation_groups[ANIM_GROUP_POINTERS];
extern anim_group_info *ptr_crouched_doubles_firing_animation_groups[ANIM_GROUP_POINTERS];
extern weapon_firing_animation_table firing_animation_table_1[];
extern weapon_firing_animation_table firing_animation_table_2[];
extern weapon_firing_animation_table crouched_rifle_firing_animation_groupA[];
// The aim tables of the players' third-person bodies.
extern weapon_firing_animation_table pistol_firing_animation_group1[];
extern weapon_firing_animation_table pistol_walking_firing_animation_group[];
extern weapon_firing_animation_table pistol_running_firing_animation_group[];
extern weapon_firing_animation_table sideways_right_firing_animation_group[];
extern weapon_firing_animation_table sideways_left_firing_animation_group[];
extern weapon_firing_animation_table crouched_pistol_firing_animation_group1[];
extern weapon_firing_animation_table rifle_firing_animation_group1[];
extern weapon_firing_animation_table rifle_walking_firing_animation_group[];
extern weapon_firing_animation_table rifle_running_firing_animation_group[];
extern weapon_firing_animation_table doubles_firing_animation_group1[];
extern weapon_firing_animation_table doubles_walking_firing_animation_group[];
extern weapon_firing_animation_table doubles_running_firing_animation_group[];
extern weapon_firing_animation_table crouched_doubles_firing_animation_group1[];

// The standard character body's skeleton; joint 0 is the root.
extern ModelSkeleton skeleton_guard;

// Model numbers ended by a negative value, and their counts.
extern s32 list_of_bodies[];
extern s32 random_male_heads[];
extern s32 random_female_heads[];
extern s32 num_bodies, num_male_heads, num_female_heads;
