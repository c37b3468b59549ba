// Weak stand-ins for what the damage code asks of the attack states, the
// multiplayer character choice and the authored explosion deaths (see
// chrdamage_needs.h); their real definitions replace them.
#include "game/chr/animations.h"
#include "game/chr/chrdamage_needs.h"

#define WEAK __attribute__((weak))

// Not rolling: only a reaction already waiting makes the next one wait.
WEAK s32 chrlvDeferHitReaction(ChrRecord *chr, f32 *frame) {
    if (frame) *frame = -1.0f;
    return chr && chr->actiontype == ACT_PREARGH;
}

WEAK s32 get_player_mp_char_gender(s32) { return 1; }

// Pairs that differ only in the mirror, at half speed: start, thud, end.
#define EXPLOSION_PAIR(anim, start, thud, end)                                                         \
    {animOffsetOf(anim), 0, 0.5f, start, 0.0f, thud, end}, {animOffsetOf(anim), 1, 0.5f, start, 0.0f, thud, end}
WEAK ExplosionDeathAnim explosion_death_animations[EXPLOSION_DEATH_ROWS] = {
    EXPLOSION_PAIR(ANIM_death_neck, 9, 29, -1),      EXPLOSION_PAIR(ANIM_death_neck, 11, 31, -1),
    EXPLOSION_PAIR(ANIM_death_neck, 6, 27, -1),      EXPLOSION_PAIR(ANIM_death_left_leg, 29, 48, -1),
    EXPLOSION_PAIR(ANIM_death_left_leg, 29, 49, -1), EXPLOSION_PAIR(ANIM_death_left_leg, 19, 42, -1),
    EXPLOSION_PAIR(ANIM_death_neck, 9, 29, 55),      EXPLOSION_PAIR(ANIM_death_neck, 6, 27, -1),
    EXPLOSION_PAIR(ANIM_death_neck, 6, 29, -1),      EXPLOSION_PAIR(ANIM_death_left_leg, 8, 25, -1),
    EXPLOSION_PAIR(ANIM_death_left_leg, 8, 25, -1),  EXPLOSION_PAIR(ANIM_death_left_leg, 12, 29, -1),
    EXPLOSION_PAIR(ANIM_death_left_leg, 22, 41, -1),
};

static const s32 kSector0[] = {0, 1, 2, 3, 4, 5};
static const s32 kSector1[] = {7, 9, 11};
static const s32 kSector2[] = {12, 15, 17};
static const s32 kSector3[] = {18, 24};
static const s32 kSector4[] = {20, 21, 22, 23};
static const s32 kSector5[] = {19, 25};
static const s32 kSector6[] = {13, 14, 16};
static const s32 kSector7[] = {6, 8, 10};
WEAK ExplosionAnimSector explosion_animation_table[EXPLOSION_SECTORS] = {
    {kSector0, 6}, {kSector1, 3}, {kSector2, 3}, {kSector3, 2},
    {kSector4, 4}, {kSector5, 2}, {kSector6, 3}, {kSector7, 3},
};
