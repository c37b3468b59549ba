// What the damage code asks of the attack states, the player's multiplayer
// character and the authored explosion deaths, until those are merged in.
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"

// Whether a hit reaction must wait (in ACT_PREARGH, or rolling with more
// than 8 frames left); *frame is the frame to end the roll at (or -1).
s32 chrlvDeferHitReaction(ChrRecord *chr, f32 *frame);
// 0 when the player's multiplayer character is female.
s32 get_player_mp_char_gender(s32 player);

// An explosion death: the animation (an offset into the animation table),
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
