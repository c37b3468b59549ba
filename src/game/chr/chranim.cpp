// STAND-IN character animation data (see chranim.h): a few groups on the test
// cartridge's records at the start of the game's first animation list.
#include "game/chr/chranim.h"

#define ANIM_AT(offset) ((ModelAnimation *)(uintptr_t)(offset))

static weapon_firing_animation_table s_RifleRows[] = {
    {ANIM_AT(0x1C), 10.0f, 0, 0, 0, 9, 2, 4, 2, 3, 0, 9, 0.5f, 0.5f, 0.7f, 0.7f, 0, 0},
    {ANIM_AT(0x214), 4.0f, 0, 0, 0, 7, 1, 3, 1, 2, 0, 7, 0.5f, 0.5f, 0.7f, 0.7f, 0, 0},
    {},
};
static weapon_firing_animation_table s_PistolRows[] = {
    {ANIM_AT(0x144), 0.5f, 0, 0, 0, 9, 2, 4, 2, 3, 0, 9, 0.4f, 0.4f, 0.6f, 0.6f, 0.5f, 0.5f},
    {},
};
static anim_group_info s_RifleGroup = {s_RifleRows, -1};
static anim_group_info s_PistolGroup = {s_PistolRows, -1};

// The rifle group is named by two entries and two arrays: it is resolved once.
anim_group_info *ptr_rifle_firing_animation_groups[ANIM_GROUP_POINTERS] = {&s_RifleGroup, &s_RifleGroup};
anim_group_info *ptr_pistol_firing_animation_groups[ANIM_GROUP_POINTERS] = {&s_PistolGroup};
anim_group_info *ptr_doubles_firing_animation_groups[ANIM_GROUP_POINTERS];
anim_group_info *ptr_crouched_rifle_firing_animation_groups[ANIM_GROUP_POINTERS] = {&s_RifleGroup};
anim_group_info *ptr_crouched_pistol_firing_animation_groups[ANIM_GROUP_POINTERS];
anim_group_info *ptr_crouched_doubles_firing_animation_groups[ANIM_GROUP_POINTERS];

// A row of an eight-frame firing animation at a table offset.
#define FIRING_ROW(offset) {ANIM_AT(offset), 8.0f, 0, 0, 0, 7, 1, 3, 1, 2, 0, 7, 0.5f, 0.5f, 0.7f, 0.7f, 0, 0}
weapon_firing_animation_table firing_animation_table_1[] = {FIRING_ROW(0x318), {}};
weapon_firing_animation_table firing_animation_table_2[] = {FIRING_ROW(0x3C4), {}};
weapon_firing_animation_table crouched_rifle_firing_animation_groupA[] = {FIRING_ROW(0x610), {}};
weapon_firing_animation_table pistol_firing_animation_group1[] = {FIRING_ROW(0x640), {}};
weapon_firing_animation_table pistol_walking_firing_animation_group[] = {FIRING_ROW(0x670), {}};
weapon_firing_animation_table pistol_running_firing_animation_group[] = {FIRING_ROW(0x6A0), {}};
weapon_firing_animation_table sideways_right_firing_animation_group[] = {FIRING_ROW(0x6D0), {}};
weapon_firing_animation_table sideways_left_firing_animation_group[] = {FIRING_ROW(0x700), {}};
weapon_firing_animation_table crouched_pistol_firing_animation_group1[] = {FIRING_ROW(0x730), {}};
weapon_firing_animation_table rifle_firing_animation_group1[] = {FIRING_ROW(0x760), {}};
weapon_firing_animation_table rifle_walking_firing_animation_group[] = {FIRING_ROW(0x790), {}};
weapon_firing_animation_table rifle_running_firing_animation_group[] = {FIRING_ROW(0x7C0), {}};
weapon_firing_animation_table doubles_firing_animation_group1[] = {FIRING_ROW(0x7F0), {}};
weapon_firing_animation_table doubles_walking_firing_animation_group[] = {FIRING_ROW(0x820), {}};
weapon_firing_animation_table doubles_running_firing_animation_group[] = {FIRING_ROW(0x850), {}};
weapon_firing_animation_table crouched_doubles_firing_animation_group1[] = {FIRING_ROW(0x880), {}};

static StruckAnim s_TorsoDeaths[] = {{ANIM_AT(0x814), 0, -1, 0.5f, 1, 5, 8}, {ANIM_AT(0x990), 1, -1, 0.5f, 0, 4, 7}, {}};
static StruckAnim s_TorsoFlinches[] = {{ANIM_AT(0x2000), 0, 6, 1, 0, -1, -1}, {}};
static StruckAnim s_HeadFlinches[] = {{ANIM_AT(0x2140), 1, 5, 1, 0, -1, -1}, {}};

ChrHitReaction g_HitReactionTable[] = {
    {1, 3, 0, 1.0f, 2, 0, 0.8f, s_TorsoDeaths, 0, s_TorsoFlinches, 0},
    {2, 2, 0, 0.6f, 1, 0, 0.5f, nullptr, 0, s_HeadFlinches, 0},
    {-1, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0},
};

StruckAnim death_stagger[] = {{ANIM_AT(0x2280), 0, -1, 0.5f, 1, 6, 9}, {ANIM_AT(0x23C0), 1, -1, 0.5f, 1, 6, 9}, {}};

// Root, pelvis, two arms (exchanged when mirrored) and the head.
static ModelJoint s_GuardJoints[] = {{1, 0, 0}, {2, 3, 3}, {2, 6, 9}, {2, 9, 6}, {2, 12, 12}};
ModelSkeleton skeleton_guard = {5, 0, s_GuardJoints, 5, 0};

// The body lists are the body/head table's pools (chrbody).
