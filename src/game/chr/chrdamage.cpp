// Damage a character takes: hit statistics, damage, the death or flinch, the
// explosion deaths, the witnesses, the yelps and the gunfire sound.
#include "game/chr/chrdamage.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "deb.h"
#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chranim.h"
#include "game/chr/chrbody.h"
#include "game/chr/chranim.h"
#include "game/chr/chrattack.h"
#include "game/menu/mpsetup.h"
#include "game/chr/chrreact.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrsteer.h"
#include "game/chr/chrtick.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "game/prop/propshot.h"
#include "game/prop/weaponobj.h"
#include "port_env.h"
#include "random.h"
#include "snd.h"

// Turns hits and explosions into lasting changes on a character. A hit passes through statistics,
// damage scaling and the yelp, then either starts a death or flinch at once or is parked in
// ACT_PREARGH with the values the reaction needs. Explosions skip the scaling and go straight to a
// death with knock-back. Both routes share the entry into a reaction state and the closing steps
// of a death. The witness walk keeps its place inside the victim's action data, so it depends on
// those states being entered properly. Yelp counters are shared by all characters; gunfire timing
// is kept per hand.
#define DMG_PI 3.1415927f
#define DMG_TWO_PI 6.2831855f
// A character's held weapon that is never dropped with it.
#define DMG_AIUNDROPPABLE 0x2000u
// The merge of a reaction's animation, and of an explosion death's.
#define DMG_REACTION_MERGE 16.0f
#define DMG_EXPLOSION_MERGE 8.0f

const s32 metal_ricochet_SFX[CHR_METAL_RICOCHET_SOUNDS] = {239, 72, 73};
s32 female_guard_yelp_counter;
s32 male_guard_yelp_counter;
ChrShotHook g_ChrShotHook;
ChrExplosionWatch g_ChrExplosionWatch;

static s32 sDumpJarn = -1;
void chrDamageResetSwitches(void) { sDumpJarn = -1; }
// The environment is read once and cached, with -1 meaning not read yet. Any non-empty value turns
// the dump on, so "0" does too; an unset or empty one leaves it off.
static bool dmgDump(void) {
    if (sDumpJarn < 0) {
        const char *v = portEnvGet("QV_DUMP_JARN");
        sDumpJarn = v && v[0] ? 1 : 0;
    }
    return sDumpJarn != 0;
}

// --- Small helpers ------------------------------------------------------------------------------

// The player whose body the character is, or -1.
static s32 dmgBodyOfPlayer(ChrRecord *chr) {
    return chr->prop ? getPlayerPointerIndex(chr->prop) : -1;
}

// Brings an angle into 0 up to but not including a full turn. A facing of 5.0 plus half a turn
// gives 8.14, which comes back as 1.86.
static f32 dmgWrap(f32 a) {
    while (a >= DMG_TWO_PI) a -= DMG_TWO_PI;
    while (a < 0.0f) a += DMG_TWO_PI;
    return a;
}

// The last frame of an animation (0 for none).
static f32 dmgLastFrame(const ModelAnimation *anim) {
    return anim && anim->unk04 > 0 ? (f32)anim->unk04 - 1.0f : 0.0f;
}

// The skill figure of a flinch: arghrating raised toward 100 by the K42 reaction.
static f32 dmgSkill(ChrRecord *chr) {
    const f32 a = (f32)chr->arghrating;
    return a + (100.0f - a) * get_k42_reaction_speed();
}

// A single pass serves both the match and the fallback: the first HIT_NULL_PART row is remembered
// while the search goes on, so a row of the part's own wins even when it stands later. The table
// must end with a hitpart of -1.
const ChrHitReaction *chrHitReactionRow(s32 hitpart) {
    const ChrHitReaction *none = nullptr;
    for (const ChrHitReaction *h = g_HitReactionTable; h->hitpart != -1; h++) {
        if (h->hitpart == hitpart) return h;
        if (h->hitpart == HIT_NULL_PART && !none) none = h;
    }
    if (none) return none;
    return g_HitReactionTable[0].hitpart != -1 ? &g_HitReactionTable[0] : nullptr;
}

// Guards the random picks, which take a draw modulo the count and would divide by zero on an empty
// list.
static bool dmgHasList(const StruckAnim *list, s32 count) { return list && count > 0; }

// Enters a reaction state: firing stops, the update wakes; the argh and die
// states walk the witnesses from slot 0 (the field held the attack row before).
static void dmgEnter(ChrRecord *chr, ACT_TYPE state) {
    chrStopFiring(chr);
    chr->actiontype = (u8)state;
    chr->sleep = 0;
    if (state == ACT_ARGH) {
        chr->act_argh.notifychrindex = 0;
        // The start time lets triggered_on_shot_hit recognise a second hit within the same tick.
        chr->act_argh.unk030 = g_GlobalTimer;
    }
}

// --- The common steps of a death ---------------------------------------------------------------

static void dmgCommonDeath(ChrRecord *chr, bool dropHeld) {
    chrDropItems(chr);
    increment_num_kills_display_text_in_MP();
    if (chr->chrflags & CHRFLAG_COUNT_DEATH_AS_CIVILIAN) inc_cur_civilian_casualties();
    if (!dropHeld) return;
    for (s32 h = 0; h < 2; h++) {
        PropRecord *w = chr->weapons_held[h];
        // The pointer check has to come before w->obj is read, since a bad pointer must not be
        // followed.
        if (!w || portPtrLooksBad(w) || !w->obj) continue;
        if (w->obj->flags & DMG_AIUNDROPPABLE) continue;
        propobjSetDropped(w, DROPTYPE_DEFAULT);
        chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
    }
}

// --- A hit -------------------------------------------------------------------------------------

// The statistics register of a part of a player's hit.
static s32 dmgRegisterOf(s32 hitpart) {
    switch (hitpart) {
    case HIT_PELVIS:
    case HIT_CHEST: return SHOT_REGISTER_BODY;
    case HIT_HEAD: return SHOT_REGISTER_HEAD;
    case HIT_GUN: return SHOT_REGISTER_GUN;
    // Full and half general hits also land here, because they are turned into chest hits only
    // after the statistics are taken.
    default: return SHOT_REGISTER_LIMB;
    }
}

// An alert character takes less from a fist, the more so the more it faces
// the puncher.
static bool dmgIsAlert(const ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_STAND:
    case ACT_ANIM:
    case ACT_PATROL:
    case ACT_SURRENDER: return false;
    case ACT_GOPOS: return chr->act_gopos.unk59 != 0;
    default: return true;
    }
}

// The limits are 60 and 120 degrees to either side of the facing. A punch from within 60 degrees
// of the front keeps an eighth, one from the side a quarter, and one from behind a half.
static f32 dmgFistScale(f32 angle) {
    if (angle < 1.0471976f || angle > 5.2359877f) return 0.125f;
    if (angle < 2.0943952f || angle > 4.1887903f) return 0.25f;
    return 0.5f;
}

// The order of the steps matters: the hat may change the hit part, the statistics use that part,
// and only then are general hits renamed and damage scaled. Reaction and yelp come after the
// damage is booked, because the reaction compares the total with maxdamage.
s32 handles_shot_actors(ChrRecord *chr, s32 hitpart, const coord3d *direction, s32 item, s32 byPlayer) {
    // The hook comes before the null checks, so it must cope with null arguments itself.
    if (g_ChrShotHook) return g_ChrShotHook(chr, hitpart, direction, item, byPlayer);
    if (!chr || !chr->prop || !chr->model || !direction) return 0;
    coord3d dir = *direction;
    // 1. Hats.
    if (hitpart == HIT_HAT) {
        PropRecord *hat = chr->handle_positiondata_hat;
        const s32 kind = hat && !portPtrLooksBad(hat) ? get_hat_model(hat) : HATTYPE_OTHER;
        if (hat && !portPtrLooksBad(hat)) {
            if (kind == CHR_HAT_KIND_HEAD) {
                // From here on this is an ordinary head hit: it is counted in the head register
                // instead of the hat one and takes the fourfold damage. Hits on other hats stay
                // HIT_HAT and end with zero damage.
                hitpart = HIT_HEAD;
            } else if (kind == CHR_HAT_KIND_METAL) {
                chrPlaySfxAtProp(chr, metal_ricochet_SFX[randomGetNext() % CHR_METAL_RICOCHET_SOUNDS]);
            } else {
                propobjSetDropped(hat, DROPTYPE_HAT);
                chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
            }
        }
        if (byPlayer && hitpart == HIT_HAT) inc_curplayer_hitcount_with_weapon(item, SHOT_REGISTER_HAT);
    }
    // 2.
    if (byPlayer && hitpart != HIT_NULL_PART && hitpart != HIT_HAT)
        inc_curplayer_hitcount_with_weapon(item, dmgRegisterOf(hitpart));
    // 3.
    chr->numarghs = (s8)(chr->numarghs + 1);
    chr->chrflags |= CHRFLAG_WAS_HIT;
    // An invincible character still has the hit counted and flagged, but takes no damage, makes no
    // yelp and does not react.
    if (chr->chrflags & CHRFLAG_INVINCIBLE) {
        chrSetHiddenToRandom(chr);
        return 0;
    }
    // 4.
    if (chr->actiontype == ACT_DIE || chr->actiontype == ACT_DEAD) return 1;
    // 5.
    f32 damage = gunItemGetDestructionAmount(item);
    // The health modifier applies only with a single player; with more players the item's own
    // figure stands.
    if (byPlayer && getPlayerCount() == 1) damage *= g_AiHealthModifier;
    // 6. Where the shot came from: back along its direction.
    coord3d from = {{chr->prop->pos.x - dir.x * 100.0f, chr->prop->pos.y - dir.y * 100.0f,
                     chr->prop->pos.z - dir.z * 100.0f}};
    // The angle is measured to a point 100 units back along the shot, so it tells where the shot
    // came from, not where it was heading.
    const f32 angle = get_distance_actor_to_position(chr, &from);
    // 7. Punches count as chest hits.
    if (hitpart == HIT_GENERAL || hitpart == HIT_GENERALHALF) {
        // The chest doubling below still applies, so a general hit ends at 0.5 * 2 = 1 times the
        // item's damage and a half one at 0.25 * 2 = 0.5 times.
        damage *= hitpart == HIT_GENERAL ? 0.5f : 0.25f;
        hitpart = HIT_CHEST;
    }
    // 8.
    if (item == ITEM_FIST && dmgIsAlert(chr)) damage *= dmgFistScale(angle);
    // 9.
    switch (hitpart) {
    case HIT_HEAD: damage *= 4.0f; break;
    case HIT_CHEST: damage *= 2.0f; break;
    case HIT_GUN:
    case HIT_HAT: damage = 0.0f; break;
    default: break;
    }
    f32 rollEnd = -1.0f;
    const bool defer = chrlvDeferHitReaction(chr, &rollEnd) != 0;
    // 10.
    const s32 body = dmgBodyOfPlayer(chr);
    if (body >= 0) {
        const s32 prev = get_cur_playernum();
        // The body's player is made current for the damage call, and the previous player is passed
        // along and then restored. Leaving out the restore would make the rest of the frame work
        // on the wrong player.
        set_cur_player(body);
        // An item damage of 1 in the chest is doubled to 2, of which the player gets 0.25.
        record_damage_kills(damage * CHR_PLAYER_BODY_SHARE, dir.x, dir.z, prev, 1);
        set_cur_player(prev);
    } else {
        chr->damage += damage;
        chr->chrflags |= CHRFLAG_WAS_DAMAGED;
        // A total below zero acts as a reserve that hits must use up first. Starting at -3, a hit
        // of 2 leaves -1 and ends here without yelp or reaction; another hit of 2 brings it to 1
        // and goes on.
        if (chr->damage < 0.0f && !defer) {
            chrSetHiddenToRandom(chr);
            return 0;
        }
    }
    // 11.
    if (hitpart != HIT_HAT) play_sound_for_shot_actor(chr);
    if (defer) {
        if (rollEnd >= 0.0f) modelSetAnimEndFrame(chr->model, rollEnd);
        // The direction, angle, part and item saved here are exactly what triggered_on_shot_hit
        // takes, so the reaction can be started from them later. The damage is already booked and
        // must not be added again.
        chr->actiontype = ACT_PREARGH;
        chr->sleep = 0;
        chr->act_preargh.pos = dir;
        chr->act_preargh.unk038 = angle;
        chr->act_preargh.unk03c = hitpart;
        chr->act_preargh.unk040 = item;
    } else {
        triggered_on_shot_hit(chr, &dir, angle, hitpart, item);
    }
    return 1;
}

s32 handles_shot_actors(ChrRecord *chr, s32 hitpart, coord3d *direction, s32 item, s32 byPlayer) {
    // The cast selects the const overload. Without it this function would call itself without end.
    return handles_shot_actors(chr, hitpart, (const coord3d *)direction, item, byPlayer);
}

// --- The reaction ------------------------------------------------------------------------------

// Both probes behind the character meet a flat wall within reach.
static bool dmgWallBehind(ChrRecord *chr) {
    const f32 back = getsubroty(chr->model) + DMG_PI;
    // Its own shape is not the wall.
    chrSetMoving(chr, 0);
    const f32 d1 = chrlvFreeDistanceAhead(chr->prop, dmgWrap(back + CHR_WALL_PROBE_SPREAD), CHR_WALL_PROBE_REACH);
    const f32 d2 = chrlvFreeDistanceAhead(chr->prop, dmgWrap(back - CHR_WALL_PROBE_SPREAD), CHR_WALL_PROBE_REACH);
    chrSetMoving(chr, 1);
    // Two readings of 80 and 86 count as a flat wall; 80 and 95 differ too much, as at a corner or
    // a slanted wall.
    return d1 < CHR_WALL_PROBE_REACH && d2 < CHR_WALL_PROBE_REACH && fabsf(d1 - d2) < CHR_WALL_PROBE_FLAT;
}

static void dmgPlay(ChrRecord *chr, ModelAnimation *anim, s32 flip, f32 start, f32 speed, bool merge) {
    if (!anim) return;
    modelSetAnimationWithMerge(chr->model, anim, flip, start, speed, DMG_REACTION_MERGE, merge ? 1 : 0);
}

static void dmgDie(ChrRecord *chr, const coord3d *dir, s32 item, const StruckAnim *row, bool fromList,
                   bool merge) {
    f32 end = row->endframe;
    if (fromList) {
        ModelAnimation *neck = chrAnimOf(ANIM_death_neck);
        // The null test on neck matters: without it a row that has no animation would match a
        // missing neck animation. Wall deaths do not come from a list and keep their own end
        // frame.
        if (neck && row->struck_anim == neck) end = randomGetNext() % 100 != 0 ? CHR_NECK_DEATH_END : row->endframe;
    }
    f32 force = 0.0f, extra = 0.0f;
    bool knock = false;
    if (fromList && row->knockback) {
        force = jarnwalkItemGetForceOfImpact(item);
        if (force <= 0.0f && (chr->chrflags & CHRFLAG_IMPACT_ALWAYS)) {
            force = CHR_KNOCKBACK_FORCE;
            extra = CHR_KNOCKBACK_TIME;
            knock = true;
        } else if (force > 0.0f) {
            // The slide time grows with the force: a force of 3 gives 90 * 3 / 6 = 45.
            extra = CHR_KNOCKBACK_TIME * force / CHR_KNOCKBACK_FORCE;
            knock = true;
        }
    }
    dmgEnter(chr, ACT_DIE);
    ActDie *d = &chr->act_die;
    // Clearing the whole state also sets the witness index to slot 0, as that word is shared with
    // the argh state. dir is read after this, so it must not point into the character's own action
    // data.
    memset(d, 0, sizeof *d);
    d->thudframe1 = row->thudframe1;
    d->thudframe2 = row->thudframe2;
    if (knock) {
        d->timeextra = extra;
        d->elapseextra = 0.0f;
        d->extraspeed.x = dir->x * force;
        d->extraspeed.y = dir->y * force;
        d->extraspeed.z = dir->z * force;
    }
    dmgPlay(chr, row->struck_anim, row->flip, 0.0f, row->speed, merge);
    // A negative end frame means the animation runs to its own end.
    if (row->struck_anim && end >= 0.0f) modelSetAnimEndFrame(chr->model, end);
}

// The butt hit of a shot in the pelvis from behind (v: the chance draw mod 5).
static void dmgButtHit(ChrRecord *chr, u32 v, bool merge) {
    dmgEnter(chr, ACT_ARGH);
    const bool isLong = (randomGetNext() & 1) != 0;
    const s32 flip = (s32)(randomGetNext() & 1);
    ModelAnimation *anim = chrAnimOf(isLong ? ANIM_hit_butt_long : ANIM_hit_butt_short);
    if (!anim) return;
    dmgPlay(chr, anim, flip, isLong ? 10.0f : 0.0f, 0.5f, merge);
    const f32 r = dmgSkill(chr);
    f32 end;
    if (v <= 1)
        end = chrlvGetGuardK42ArghRating(chr, isLong ? 34.0f : 37.0f, 8.0f);
    else if (v == 4)
        end = chrlvGetGuardK42ArghRating(chr, dmgLastFrame(anim), 8.0f);
    else
        end = isLong ? r * -63.0f / 100.0f + 71.0f : r * -62.0f / 100.0f + 70.0f;
    modelSetAnimEndFrame(chr->model, end);
}

void triggered_on_shot_hit(ChrRecord *chr, coord3d *direction, f32 angle, s32 hitpart, s32 item) {
    debCallNote("triggered_on_shot_hit"); // the reaction states' tests count the deferred reactions
    if (!chr || !chr->model || !chr->prop || !direction) return;
    // 1.
    if (dmgBodyOfPlayer(chr) >= 0 && getPlayerCount() > 1) return;
    // 2.
    const bool merge = !(chr->actiontype == ACT_ARGH && chr->act_argh.unk030 == g_GlobalTimer);
    // 3.
    const ChrHitReaction *row = chrHitReactionRow(hitpart);
    // 4. Dead.
    if (chr->damage >= chr->maxdamage) {
        const StruckAnim *chosen = nullptr;
        bool fromList = false;
        // Only a shot from the front half can throw the character back against a wall. The one in
        // twenty draw comes before the wall probes, so most hits skip them. Both stagger rows must
        // be loaded, because either may be picked.
        if ((angle < DMG_PI / 2.0f || angle > DMG_PI * 1.5f) && randomGetNext() % 20 == 0 && dmgWallBehind(chr) &&
            death_stagger[0].struck_anim && death_stagger[1].struck_anim) {
            chosen = &death_stagger[randomGetNext() & 1];
            chr->chrwidth = CHR_WALL_DEATH_WIDTH;
        }
        if (!chosen) {
            if (!row || !dmgHasList(row->deathAnims, row->deathAnimCount)) {
                dmgCommonDeath(chr, false);
                return;
            }
            chosen = &row->deathAnims[randomGetNext() % (u32)row->deathAnimCount];
            fromList = true;
        }
        dmgDie(chr, direction, item, chosen, fromList, merge);
        dmgCommonDeath(chr, true);
        return;
    }
    // 5. Alive.
    if (hitpart == HIT_PELVIS && angle > DMG_PI * 0.75f && angle < DMG_PI * 1.25f) {
        const u32 v = randomGetNext() % 5;
        if (v < 2) {
            dmgButtHit(chr, v, merge);
            return;
        }
    }
    if (!row || !dmgHasList(row->flinchAnims, row->flinchAnimCount)) return;
    // A hand holding a gun flinches like its arm.
    if (hitpart == HIT_LEFT_HAND && chrGetEquippedWeaponProp(chr, 1)) row = chrHitReactionRow(HIT_LEFT_ARM);
    else if (hitpart == HIT_RIGHT_HAND && chrGetEquippedWeaponProp(chr, 0)) row = chrHitReactionRow(HIT_RIGHT_ARM);
    // The row may just have been swapped for the arm's, so its list needs its own check before the
    // pick.
    if (!row || !dmgHasList(row->flinchAnims, row->flinchAnimCount)) return;
    dmgEnter(chr, ACT_ARGH);
    const StruckAnim *s = &row->flinchAnims[randomGetNext() % (u32)row->flinchAnimCount];
    if (!s->struck_anim) return;
    dmgPlay(chr, s->struck_anim, s->flip, 0.0f, s->speed, merge);
    const f32 d = s->endframe < 0.0f ? dmgLastFrame(s->struck_anim) : s->endframe;
    // The flinch is cut shorter as the skill figure rises. With d = 40, a skill of 0 keeps frame
    // 40, 70 gives 40 - 70 * 32 / 100 = 17.6, and 100 gives frame 8.
    modelSetAnimEndFrame(chr->model, d + dmgSkill(chr) * (8.0f - d) / 100.0f);
}

// --- Explosions ---------------------------------------------------------------------------------

s32 chrlvExplosionDamage(ChrRecord *chr, const coord3d *centre, f32 amount, s32 withYelp) {
    // Called before the null checks and before it is known whether the blast has any effect, so
    // the watch also sees explosions that are then ignored.
    if (g_ChrExplosionWatch) g_ChrExplosionWatch(chr, centre, amount, withYelp);
    if (!chr || !chr->model || !chr->prop || !centre) return 0;
    // 1.
    if (chr->actiontype == ACT_DIE || chr->actiontype == ACT_DEAD) return 0;
    chr->chrflags |= CHRFLAG_WAS_HIT;
    if (chr->chrflags & CHRFLAG_INVINCIBLE) return 0;
    // 2.
    chr->numarghs = (s8)(chr->numarghs + 1);
    chr->chrflags |= CHRFLAG_WAS_DAMAGED;
    chr->damage += amount;
    if (!(chr->damage > 0.0f)) return 0;
    // Any total above zero is fatal, whatever maxdamage is. From -10, a blast of 6 leaves -4 and
    // the character lives; a blast of 12 gives 2 and kills.
    chr->damage = chr->maxdamage;
    // 3. Knock-back away from the blast.
    coord3d v = {{chr->prop->pos.x - centre->x, chr->prop->pos.y - centre->y, chr->prop->pos.z - centre->z}};
    // A blast exactly at the character's position has no direction; this avoids a division by zero
    // below.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v.z = 1.0f;
    // The speed is five times the amount whatever the distance. With an offset of (3, 0, 4) and an
    // amount of 2, k is 2 and the speed (6, 0, 8), of length 10.
    const f32 k = amount * 5.0f / sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    chr->fallspeed.x = v.x * k;
    chr->fallspeed.y = v.y * k;
    chr->fallspeed.z = v.z * k;
    // 4. The sector the blast came from.
    coord3d c = *centre;
    // Adding a half rounds to the nearest sector, so sector 0 is centred on the front. An angle of
    // 6.1 gives 7.77 + 0.5, truncated to 8, which the next line wraps to 0.
    s32 sector = (s32)(get_distance_actor_to_position(chr, &c) * (f32)EXPLOSION_SECTORS / DMG_TWO_PI + 0.5f);
    if (sector >= EXPLOSION_SECTORS || sector < 0) sector = 0;
    const ExplosionAnimSector *sec = &explosion_animation_table[sector];
    const ExplosionDeathAnim *row = nullptr;
    if (sec->rows && sec->count > 0) {
        const s32 r = sec->rows[randomGetNext() % (u32)sec->count];
        if (r >= 0 && r < EXPLOSION_DEATH_ROWS) row = &explosion_death_animations[r];
    }
    // 5.
    dmgEnter(chr, ACT_DIE);
    memset(&chr->act_die, 0, sizeof chr->act_die);
    // Without a usable row the character still dies, only with no animation and no thud.
    chr->act_die.thudframe1 = row ? row->thudframe1 : -1.0f;
    chr->act_die.thudframe2 = -1.0f;
    if (row && ptr_animation_table) {
        ModelAnimation *anim = (ModelAnimation *)(ptr_animation_table + row->anim);
        modelSetAnimation(chr->model, anim, row->flip, row->startframe, row->speed, DMG_EXPLOSION_MERGE);
        if (row->endframe >= 0.0f) modelSetAnimEndFrame(chr->model, row->endframe);
    }
    // 6.
    if (withYelp) play_sound_for_shot_actor(chr);
    dmgCommonDeath(chr, true);
    return 1;
}

// --- Witnesses ----------------------------------------------------------------------------------

void chrlvIterateGuardSeeShotDie(ChrRecord *chr, s32 died) {
    // The reaction states' tests count these calls.
    debCallNote(died ? "chrlvIterateGuardSeeShotDie:died" : "chrlvIterateGuardSeeShotDie:shot");
    if (!chr || !chr->prop || !g_ChrSlots) return;
    const s32 n = get_numguards();
    // The argh and die states resume where the last call stopped; the field
    // is the same word in both.
    const bool resumes = chr->actiontype == ACT_ARGH || chr->actiontype == ACT_DIE;
    s32 i = resumes ? chr->act_argh.notifychrindex : 0;
    // An index equal to the count is kept on purpose: it means the walk is finished, and the loop
    // below does nothing. Resetting it would tell everyone again.
    if (i < 0 || i > n) i = 0;
    s32 alerted = 0;
    for (; i < n && alerted < CHR_WITNESSES_PER_CALL; i++) {
        ChrRecord *w = &g_ChrSlots[i];
        if (!w->model || !w->prop) continue;
        const f32 dx = w->prop->pos.x - chr->prop->pos.x, dy = w->prop->pos.y - chr->prop->pos.y,
                  dz = w->prop->pos.z - chr->prop->pos.z;
        if (dx * dx + dy * dy + dz * dz >= CHR_WITNESS_RANGE_SQ) continue;
        // Counted before the room check, so the limit covers characters in range, not those
        // actually told. With seven in range, the first call handles four and the next the
        // remaining three.
        alerted++;
        if (chrlvMaybeSameRoom(w, &chr->prop->pos, chr->prop->stan)) {
            if (died)
                w->chrseedie = chr->chrnum;
            else
                w->chrseeshot = chr->chrnum;
        }
    }
    if (resumes) chr->act_argh.notifychrindex = i;
}

// --- Sounds -------------------------------------------------------------------------------------

void play_sound_for_shot_actor(ChrRecord *chr) {
    if (!chr) return;
    const s32 pn = dmgBodyOfPlayer(chr);
    if (pn >= 0) {
        player *rec = playerGetRecord(pn);
        // A player already dead makes no further sound.
        if (rec && rec->jarndead) return;
    }
    // A body number outside the table counts as male. With several players the chosen multiplayer
    // character decides instead of the body.
    bool female = chr->bodynum >= 0 && chr->bodynum < CHR_BODY_ROWS && !c_item_entries[chr->bodynum].isMale;
    if (pn >= 0 && getPlayerCount() > 1) female = get_player_mp_char_gender(pn) == 0;
    s32 sound;
    if (female) {
        if (female_guard_yelp_counter < 0 || female_guard_yelp_counter >= CHR_FEMALE_YELPS) female_guard_yelp_counter = 0;
        sound = CHR_FEMALE_YELP_FIRST + female_guard_yelp_counter;
        // The female sounds run 13, 14, 15 and back to 13. The counter is shared, so characters
        // hit one after another do not repeat the same yelp.
        female_guard_yelp_counter = female_guard_yelp_counter + 1 >= CHR_FEMALE_YELPS ? 0 : female_guard_yelp_counter + 1;
    } else {
        if (male_guard_yelp_counter < 0 || male_guard_yelp_counter >= CHR_MALE_YELPS) male_guard_yelp_counter = 0;
        sound = CHR_MALE_YELP_FIRST + male_guard_yelp_counter;
        male_guard_yelp_counter = male_guard_yelp_counter + 1 >= CHR_MALE_YELPS ? 0 : male_guard_yelp_counter + 1;
    }
    chrPlaySfxAtProp(chr, sound);
}

static bool dmgHandleFree(ALSoundState *h) { return !h || !sndGetPlayingState(h); }

void chrlvPlayGunfireSound(ChrRecord *chr, s32 hand, s32 play) {
    if (!chr || hand < 0 || hand > 1) return;
    // 1.
    PropRecord *w = chr->weapons_held[hand];
    // An empty hand, a bad pointer or a prop that is no weapon gives item 0, and the lookups below
    // still run with it.
    const s32 item = w && !portPtrLooksBad(w) && w->type == PROP_TYPE_WEAPON && w->weapon
                         ? ((WeaponObjRecord *)w->weapon)->weaponnum
                         : 0;
    const s32 rate = jarnwalkItemGetSoundTriggerRate(item);
    const s32 sound = jarnwalkItemGetSound(item);
    if (play && dmgDump()) {
        fprintf(stdout, "gunsnd: chr=%d hand=%d item=%d snd=0x%x rate=%d\n", chr->chrnum, hand, item, sound, rate);
        fflush(stdout);
    }
    // 2. and 3.
    if (!play) return;
    // Weapons with a rate of 0 skip both tests. Otherwise a shot at time 100 with a rate of 10
    // blocks the hand up to and including 110, so 111 is the first tick that can sound.
    if (rate != 0 && ((chr->hidden & CHRHIDDEN_FIRE_TRACER) || chr->field_178[hand] >= g_GlobalTimer)) return;
    // 4.
    ALSoundState **handles[2] = {&chr->field_160[hand].ptr_SEbuffer1, &chr->field_160[hand].ptr_SEbuffer2};
    for (ALSoundState **h : handles) {
        if (*h && sndGetPlayingState(*h)) sndDeactivate(*h);
    }
    // This comes after the stopping, so an item without a sound still silences what the hand was
    // playing.
    if (sound == 0) return;
    // 5.
    ALSoundState **cell = dmgHandleFree(*handles[0]) ? handles[0] : dmgHandleFree(*handles[1]) ? handles[1] : nullptr;
    if (!cell) return;
    ALSoundState *state = sndPlaySfx(g_sfxBankPtr, sound, cell);
    if (state && chr->prop) chrobjSndCreatePostEventDefault(state, &chr->prop->pos);
    chr->field_178[hand] = g_GlobalTimer + rate;
    chr->hidden |= CHRHIDDEN_FIRE_TRACER;
}
