// What a character knows of the current player and of the world near it:
// sight (range, view cone, fog, a random chance, a line over the floor),
// hearing and the "recently" tests, rooms, the screen and aim tests,
// distances and angles to the player, characters and pads, the clearance
// tests of short moves, and the surrender tick.
#pragma once

#include "console/os.h"
#include "game/files/savefile.h"
#include "game/model/gamemath.h"
#include "game/prop/propcoll.h"

struct ChrRecord;
struct PropRecord;
struct StandTile;
struct waypoint;

// Obstacle kinds of the floor-line tests (CDTYPE_*) are the props' own.
// Line of sight: objects, doors, characters, path blockers, AI-opaque.
#define CHR_SIGHT_LINE_TYPES 0x11B
// Same room: the same without characters.
#define CHR_ROOM_LINE_TYPES 0x113
// Aim test: objects, doors, path blockers.
#define CHR_AIM_LINE_TYPES 0x13
// Clearance: objects, doors, players, characters, path blockers.
#define CHR_CLEARANCE_LINE_TYPES 0x1F

// What a target position names (chrlvGetChrOrPresetLocation and friends).
#define ATTACKTYPE_FORWARD 0x2
#define ATTACKTYPE_CHR 0x4
#define ATTACKTYPE_PAD 0x8
#define ATTACKTYPE_DIRECTION 0x10

// "Recently": above 0 and fewer than this many ticks ago.
#define CHR_RECENT_TICKS 600


// --- sight and hearing ---------------------------------------------------------------
s32 chrCheckTargetInSight(struct ChrRecord *chr);
s32 chrCanSeeJarn(struct ChrRecord *chr);
void setSeenJarnTimeToNow(struct ChrRecord *chr);
s32 chrSawTargetRecently(struct ChrRecord *chr);
s32 chrHeardTargetRecently(struct ChrRecord *chr);
s32 chrIsHearingJarn(struct ChrRecord *chr);
void chrlvSetTargetToPlayer(struct ChrRecord *chr);
void chrlvAlertGuardToPlayerPosition(struct ChrRecord *chr);
s32 chrSawInjury(struct ChrRecord *chr);
s32 chrSawDeath(struct ChrRecord *chr);
s32 chrIfNearMiss(struct ChrRecord *chr);

// --- rooms, screen, aim ------------------------------------------------------------------
s32 check_if_position_in_same_room(struct ChrRecord *chr, coord3d *pos, struct StandTile *tile);
s32 chrlvMaybeSameRoom(struct ChrRecord *chr, coord3d *pos, struct StandTile *tile);
s32 chrIsTargetNearlyInSight(struct ChrRecord *chr);
s32 chrIsTargetedByPlayer(struct ChrRecord *chr);
// 1 when the position is off screen (its room not drawn, behind the fog, or
// outside the view with 200 units of margin).
s32 chrIsPosOffScreen(coord3d *pos, struct StandTile *tile);
s32 chrIfInPadRoom(struct ChrRecord *chr, s32 chrid, s32 pad);
s32 check_if_actor_is_at_preset(struct ChrRecord *chr, s32 pad);
s32 check_if_room_for_preset_loaded(struct ChrRecord *chr, s32 pad);

// --- distances and angles (world units, radians in [0, 2 pi)) -------------------------------
f32 chrGetDistanceToJarn(struct ChrRecord *chr);
f32 chrGetDistanceToChr(struct ChrRecord *chr, s32 id);
f32 chrGetDistanceToPad(struct ChrRecord *chr, s32 pad);
f32 chrGetDistanceFromJarnToPad(struct ChrRecord *chr, s32 pad);
f32 chrGetAngleToJarn(struct ChrRecord *chr);
f32 chrGetAngleFromJarn(struct ChrRecord *chr);
// The angle of a position relative to the character's facing.
f32 get_distance_actor_to_position(struct ChrRecord *chr, coord3d *pos);
// The target position and tile that flags and id name.
coord3d *chrlvGetChrOrPresetLocation(struct ChrRecord *chr, s32 flags, s32 id, struct StandTile **tile);
f32 chrlvDistanceToChrRelated(struct ChrRecord *chr, s32 flags, s32 id);
s32 chrIsDead(struct ChrRecord *chr);
s32 waypointPadIsAhead(struct waypoint *wp, coord3d *pos, f32 angle);

// --- clearance ------------------------------------------------------------------------
s32 chrlvTestClearance(struct PropRecord *prop, coord3d *target, coord3d *dir);
s32 chrlvTestClearanceAlong(struct PropRecord *prop, coord3d *dir, f32 dist);
s32 chrlvTestClearanceTo(struct PropRecord *prop, coord3d *target);
void chrlvNormDistanceToPlayer(struct ChrRecord *chr, s32 side, coord3d *dir);
void chrlvModelRotyRelated(struct ChrRecord *chr, s32 side, coord3d *dir);
s32 chrlvTestSideClearanceToPlayer(struct ChrRecord *chr, s32 side, f32 dist);
s32 chrlvTestSideClearanceFacing(struct ChrRecord *chr, s32 side, f32 dist);

// --- surrender ------------------------------------------------------------------------
// The surrender state's tick once the sleep counter has run out: a character
// dropping its weapon that has no room to step back raises its arms instead.
void chrlvTickSurrender(struct ChrRecord *chr);

// Forgets the debug switches and what their lines last said (tests).
void chrsightResetDebug(void);
