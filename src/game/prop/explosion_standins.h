// The blasts that reach characters and objects and the player's damage
// intake, noted in the call log and kept for tests while a test watches them
// (through the watch hooks of each).
#pragma once

#include "console/os.h"
#include "game/chr/chrdamage.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ChrRecord;

// Damages an object and the props hanging under it (objdamage.cpp).
void maybe_detonate_object_and_its_children(struct PropRecord *prop, f32 damage, const coord3d *pos, s32 item,
                                            s32 owner);
// Damage to the current player (jarndamage.h).
void record_damage_kills(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor);

// The calls the stand-ins were given, for tests.
typedef struct ExplosionHitNote {
    s32 kind; // prop kind hit (1 object, 3 character, 6 player)
    struct PropRecord *prop;
    f32 damage, dirx, dirz;
    s32 item;   // the item (objects), the flag (characters) or affects_armor (players)
    s32 owner;  // the attacker
    s32 player; // the current player during the call
} ExplosionHitNote;
#define EXPLOSION_HIT_NOTES 64
extern ExplosionHitNote g_ExplosionHitNotes[EXPLOSION_HIT_NOTES];
extern s32 g_ExplosionHitNoteCount;
void explosionHitNotesReset(void);
// Notes every blast that reaches an object and every damage intake of a
// player as well (1), or stops (0).
void explosionHitNotesWatchObjects(s32 on);
