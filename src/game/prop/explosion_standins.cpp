// The notes of blasts reaching characters and objects and of the player's
// damage intake (see explosion_standins.h).
#include "game/prop/explosion_standins.h"

#include "deb.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/proptick_standins.h"

#include <string.h>


// Blasts and damage intake arrive through three watch hooks, each pointing at a small adapter that
// maps its arguments onto one shared note layout. The adapters all append through hitNote, so
// notes of different kinds stay in call order. Switching the watch on or off leaves earlier notes
// in place until explosionHitNotesReset.
ExplosionHitNote g_ExplosionHitNotes[EXPLOSION_HIT_NOTES];
s32 g_ExplosionHitNoteCount;

// Notes the call in the call log and keeps what it was given.
static void hitNote(const char *name, s32 kind, PropRecord *prop, f32 damage, s32 item, s32 owner, f32 dirx,
                    f32 dirz) {
    debStandinNote(name);
    // Once 64 notes are held, later ones are dropped but still reach the call log, so a count of
    // 64 can mean more calls.
    if (g_ExplosionHitNoteCount >= EXPLOSION_HIT_NOTES) return;
    g_ExplosionHitNotes[g_ExplosionHitNoteCount++] = {kind, prop, damage, dirx, dirz, item, owner, get_cur_playernum()};
}

void explosionHitNotesReset(void) {
    g_ExplosionHitNoteCount = 0;
    memset(g_ExplosionHitNotes, 0, sizeof g_ExplosionHitNotes);
}

static void blastNote(PropRecord *prop, f32 damage, s32 item, s32 owner) {
    hitNote("maybe_detonate_object_and_its_children", PROP_TYPE_OBJ, prop, damage, item, owner, 0.0f, 0.0f);
}

static void intakeNote(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor) {
    // No prop is passed here; the note's player field tells who was hit.
    hitNote("record_damage_kills", PROP_TYPE_VIEWER, nullptr, damage, affects_armor, playerid, dirx, dirz);
}

static void chrBlastNote(ChrRecord *, const coord3d *, f32 damage, s32 flag) {
    // The character record is dropped, so the note can't tell which character was hit; owner -1
    // marks that this hook gets no attacker.
    hitNote("chrlvExplosionDamage", PROP_TYPE_CHR, nullptr, damage, flag, -1, 0.0f, 0.0f);
}

void explosionHitNotesWatchObjects(s32 on) {
    // Off stores null in each hook, whatever it held before.
    g_ObjBlastWatch = on ? blastNote : nullptr;
    g_DamageIntakeWatch = on ? intakeNote : nullptr;
    g_ChrExplosionWatch = on ? chrBlastNote : nullptr;
}

