// Weak stand-ins for what explosions ask of object damage, characters and
// the player's damage intake (see explosion_standins.h).
#include "game/prop/explosion_standins.h"

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/proptick_standins.h"

#include <string.h>

#define WEAK __attribute__((weak))

ExplosionHitNote g_ExplosionHitNotes[EXPLOSION_HIT_NOTES];
s32 g_ExplosionHitNoteCount;

static ExplosionHitNote *hitNote(s32 kind) {
    if (g_ExplosionHitNoteCount >= EXPLOSION_HIT_NOTES) return nullptr;
    ExplosionHitNote *n = &g_ExplosionHitNotes[g_ExplosionHitNoteCount++];
    memset(n, 0, sizeof *n);
    n->kind = kind;
    n->player = get_cur_playernum();
    return n;
}

void explosionHitNotesReset(void) {
    g_ExplosionHitNoteCount = 0;
    memset(g_ExplosionHitNotes, 0, sizeof g_ExplosionHitNotes);
}

WEAK void maybe_detonate_object_and_its_children(PropRecord *prop, f32 damage, const coord3d *pos, s32 item,
                                                 s32 owner) {
    debStandinNote("maybe_detonate_object_and_its_children");
    if (ExplosionHitNote *n = hitNote(PROP_TYPE_OBJ)) {
        n->prop = prop;
        n->damage = damage;
        n->item = item;
        n->owner = owner;
    }
    if (prop && prop->obj) objApplyDamage(prop->obj, damage, pos, item, owner);
}

WEAK void chrlvExplosionDamage(ChrRecord *chr, const coord3d *, f32 damage, s32 flag) {
    debStandinNote("chrlvExplosionDamage");
    if (ExplosionHitNote *n = hitNote(PROP_TYPE_CHR)) {
        n->prop = nullptr;
        (void)chr;
        n->damage = damage;
        n->item = flag;
    }
}

WEAK void record_damage_kills(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor) {
    debStandinNote("record_damage_kills");
    if (ExplosionHitNote *n = hitNote(PROP_TYPE_VIEWER)) {
        n->damage = damage;
        n->dirx = dirx;
        n->dirz = dirz;
        n->owner = playerid;
        n->item = affects_armor;
    }
}
