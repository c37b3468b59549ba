// Damage a character takes: one hit's statistics, damage and reaction (a
// death or a flinch with its animation, knock-back and dropped weapons),
// explosions, the news to nearby characters that someone was shot or died,
// the yelp of a hit character and the gunfire sound of a character's hand.
#pragma once

#include "game/chr/chrattack.h"

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/model/gamemath.h"

// Hat kinds with their own behaviour when shot.
#define CHR_HAT_KIND_METAL 3
#define CHR_HAT_KIND_HEAD 5
// The three ricochets of a metal hat.
#define CHR_METAL_RICOCHET_SOUNDS 3
extern const s32 metal_ricochet_SFX[CHR_METAL_RICOCHET_SOUNDS];
// The yelps: female voices cycle through 13-15, male ones through 134-158.
#define CHR_FEMALE_YELP_FIRST 13
#define CHR_FEMALE_YELPS 3
#define CHR_MALE_YELP_FIRST 134
#define CHR_MALE_YELPS 25
// Shared by every character for the whole run.
extern s32 female_guard_yelp_counter;
extern s32 male_guard_yelp_counter;

// Witnesses: within 2000 units, four told per call.
#define CHR_WITNESS_RANGE_SQ 4000000.0f
#define CHR_WITNESSES_PER_CALL 4
// A wall death: both probes behind meet something within this reach and
// differ by less than the flatness; the body then stands this wide.
#define CHR_WALL_PROBE_REACH 150.0f
#define CHR_WALL_PROBE_FLAT 10.0f
#define CHR_WALL_PROBE_SPREAD 0.17453294f
#define CHR_WALL_DEATH_WIDTH 10.0f
// The neck death ends early (frame 241) except once in a hundred.
#define CHR_NECK_DEATH_END 241.0f
// Knock-back: the force that CHRFLAG_IMPACT_ALWAYS gives, and the slide time
// of a force of 6.
#define CHR_KNOCKBACK_FORCE 6.0f
#define CHR_KNOCKBACK_TIME 90.0f
// A player's body takes this share of a hit.
#define CHR_PLAYER_BODY_SHARE 0.125f

// One hit; direction is the unit world direction the shot travelled. 0 when
// invincibility or a negative damage cancelled it, else 1.
s32 handles_shot_actors(ChrRecord *chr, s32 hitpart, const coord3d *direction, s32 item, s32 byPlayer);
// The same for callers that hold a writable vector.
s32 handles_shot_actors(ChrRecord *chr, s32 hitpart, coord3d *direction, s32 item, s32 byPlayer);
// The death or flinch of a hit (angle: where the shot came from relative to
// the character's facing).
void triggered_on_shot_hit(ChrRecord *chr, coord3d *direction, f32 angle, s32 hitpart, s32 item);
// An explosion from centre; 1 when it killed the character.
s32 chrlvExplosionDamage(ChrRecord *chr, const coord3d *centre, f32 amount, s32 withYelp);
// Tells the characters near a shot (0) or dead (1) one.
void chrlvIterateGuardSeeShotDie(ChrRecord *chr, s32 died);
void play_sound_for_shot_actor(ChrRecord *chr);
// The gunfire sound of one hand; with play 0 only the QV_DUMP_JARN line's
// values are looked up.
void chrlvPlayGunfireSound(ChrRecord *chr, s32 hand, s32 play);
struct ChrHitReaction;
// The reaction row of a hit part: its own, else the row of part 0 (else the
// table's first); null for an empty table.
const struct ChrHitReaction *chrHitReactionRow(s32 hitpart);
// Forgets the QV_DUMP_JARN switch so a test's environment is read again.
void chrDamageResetSwitches(void);

// Test seams for the code that delivers hits: while set, a hit goes to the
// hook instead of the damage code; every explosion is shown to the watch first.
typedef s32 (*ChrShotHook)(ChrRecord *chr, s32 hitpart, const coord3d *direction, s32 item, s32 byPlayer);
extern ChrShotHook g_ChrShotHook;
typedef void (*ChrExplosionWatch)(ChrRecord *chr, const coord3d *centre, f32 amount, s32 withYelp);
extern ChrExplosionWatch g_ChrExplosionWatch;
