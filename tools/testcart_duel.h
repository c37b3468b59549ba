// Two stages of the test level of their own (stage 33's floors at the
// "ame" rooms' level scale):
//
// - stage 46 in a match, the duel (arena row 6, `level=6` in a match file):
//   its match setup "Ump_setupashZ" holds two start pads in room 1, some 330
//   file units apart and facing each other, so each player starts
//   with the other in the middle of the view; the intro gives both the
//   pistol and its 9 mm rounds, so either can shoot at once.
// - stage 48 alone, the disarm stage: its setup "UsetupameZ" starts the
//   player unarmed on pad 0 facing guard E on pad 1, 250 file units ahead, who holds
//   the pistol; E's list (TC_DISARM_LIST_E) lets TC_DISARM_DROP_TICKS pass,
//   prints "disarm\n", takes the pistol out of E's right hand and, after
//   TC_DISARM_END_TICKS more, ends the stage through built-in list 15. In
//   room 3 behind the spawn a lit grenade lies by a crate that may fall, so
//   the blast puts the projectile pool to use before the stage ends.
#pragma once

#include "testcart_levels.h"

#define TC_DUEL_STAGE 46
#define TC_DUEL_ARENA 6
#define TC_DUEL_LEVELSCALE 0.66f
#define TC_DUEL_WORLD(v) ((float)(v) / TC_DUEL_LEVELSCALE)
#define TC_DUEL_PADS 2
// Each pad looks at the other.
extern const TcDamPad kTcDuelPads[TC_DUEL_PADS];
TcLevelFile tcLevelDuelSetup(void);
void tcLevelDuelSetupBytes(std::vector<uint8_t> &out);

#define TC_DISARM_STAGE 48
#define TC_DISARM_LEVELSCALE 0.66f
#define TC_DISARM_WORLD(v) ((float)(v) / TC_DISARM_LEVELSCALE)
#define TC_DISARM_CHR_E 1
#define TC_DISARM_LIST_E 1025
#define TC_DISARM_DROP_TICKS 90
#define TC_DISARM_END_TICKS 90
#define TC_DISARM_FUSE 30
// 0: the start; 1: guard E; 2: the lit grenade and 3: the crate, in room 3.
#define TC_DISARM_PADS 4
extern const TcDamPad kTcDisarmPads[TC_DISARM_PADS];
TcLevelFile tcLevelDisarmSetup(void);
void tcLevelDisarmSetupBytes(std::vector<uint8_t> &out);
