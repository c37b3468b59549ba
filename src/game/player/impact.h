// The sounds of shots, blows and thrown objects where they strike (four
// slots shared by every player: a flesh, punch or ricochet sound, then the
// struck surface's own sound), the hands' firing noise for the guards, and
// the key analyser's use.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;

#define IMPACT_SLOTS 4

// The texture index of the last impact (-1 none), for a debug display.
extern s32 hittype;

// A shot, strike or thrown object struck a prop (texture -1: none known).
void recall_joy2_hits_edit_detail_edit_flag(s32 item, struct PropRecord *prop, s32 texture);
// A shot struck room geometry at pos.
void recall_joy2_hits_edit_flag(s32 item, const coord3d *pos, s32 texture);
// A shot stopped by an object.
void gunPlayNonPenetratingHitSound(const coord3d *pos);
f32 getCurrentPlayerNoise(s32 hand);
// The key analyser case: copies the special key when it is held.
void analyzeQVKey(void);
