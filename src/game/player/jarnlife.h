// A player's lives: the start pads of the stage, beginning a life, choosing
// the pad of a life (solo round robin, the match's seven-pass choice that
// keeps away from the other players), the match respawn with its spawn
// weapon, which start pads each player's view shows, the detached camera's
// placement and the first-person arms' cuff.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/player/jarnintro.h"

struct PadRecord;
struct StandTile;
struct Model;
struct ModelFileHeader;

// Start pads a stage can hold; the intro walk refuses further SPAWN records
// with a log line.
#define STARTPAD_MAX INTRO_MAX_STARTPADS
// Start pads whose visibility each player's view keeps.
#define STARTPAD_VIS_PADS 16
#define STARTPAD_VIS_DRAWN 1
#define STARTPAD_VIS_NEIGHBOUR 2
// Passes of the match's pad choice.
#define SPAWN_PASSES 7
// Eye height of a player of normal height (185 x scale - 10).
#define LIFE_EYE_SCALE 185.0f
#define LIFE_EYE_DROP 10.0f
// Ticks over which the body fades in after a respawn.
#define LIFE_BODY_FADE_TICKS 120.0f
// Whether the table has room for one more start pad; when it is full the
// SPAWN record of pad padnum is refused with a log line.
bool startpadHasRoom(s32 padnum);
// The right- and left-hand weapons a match life starts with.
extern s32 starting_weapon[2];
// Per player and start pad: STARTPAD_VIS_DRAWN when the pad's room was drawn
// in that player's view this frame, STARTPAD_VIS_NEIGHBOUR when the room
// neighbours a drawn room.
extern u8 sPortStartpadVis[4][STARTPAD_VIS_PADS];

// The kind of an intro record (the low-order byte of its first word in file
// order) and its length in 32-bit words (1 for an unknown kind).
s32 introRecordKind(const s32 *record);
s32 introRecordWords(s32 kind);

void jarnviewPlayerBeginLife(void);
// The pad of the current player's next life, or -1 when the stage has no
// start pad.
s32 jarnviewGetRandomSpawnPadIndex(void);
void mp_respawn_handler(void);
// The match's spawn weapon given to the current player, or 0.
s32 portMpSpawnWithWeapon(void);
// Stores which start pads the current player's view drew this frame.
void portStartpadVisibilityUpdate(void);
// Places the detached camera: eye, look-at point and up, found on the tiles
// by a walk from start at startPos.
void jarnviewSetCurrentPlayerPosition(const coord3d *eye, const coord3d *look, const coord3d *up,
                                      struct StandTile *start, const coord3d *startPos);
// Shows the cuff of the current costume among the six switches that follow
// first in the arms model's switch table.
void jarnviewSelectCuff(struct Model *model, struct ModelFileHeader *header, s32 first);
