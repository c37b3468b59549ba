// The watch's models on the test cartridge: the bare left hand with the
// watch ("Csuit_lf_handZ") and the control page's pad ("GjoypadZ"), authored
// to the counts of game/player/watchmodels.h. Each draws one box of one
// colour at its root matrix; their other nodes are joints (the hands'
// pivots, the pad's parts) and switches. Tests share these numbers.
//
// The watch's parts:
// - the cartridge's watch models (`testcart_watch`): the bare left hand with the watch
//   ("Csuit_lf_handZ": switch entries 0-2 the hands' pivots, on the box's top where the open
//   view's centre meets it, so the menu's face (on entry 2) shows there, entry 3 the menu
//   switch, a one-colour box off the root, where the still raise brings it across the centre of
//   the fully open watch's view) and the pad ("GjoypadZ": 13 switch entries, parts 1-12 as
//   joints, no body switch 13)
// - the watch's raise at 0x42C8 (21 still frames, `testcart_anims`, named in `animlists.h`'s
//   direct list)
#pragma once

#include "testcart_levels.h"
#include "game/player/watchmodels.h"

#define TC_WATCH_HAND_NAME "Csuit_lf_handZ"
#define TC_WATCH_PAD_NAME "GjoypadZ"
// The watch's box (x, y and z bounds, model units) and colour. The still
// raise leaves the model's root 12 units behind the eye, scaled by 0.01 and
// tipped with the view's pitch; the box sits where that brings it about 50
// units ahead of the fully open watch's view, across its centre.
#define TC_WATCH_BOX {-500, 500, -3320, -3240, 4570, 5720}
// The hands' pivots (entries 0-2 of the switch table), model units: just
// above the box's top, the side the view sees, where the fully open watch's
// view centre meets it (the open view's field is 5.9 degrees). The menu's
// face lies flat on the seconds pivot (entry 2), so it shows across the
// view's centre in front of the box; at the root it would sit behind the eye.
#define TC_WATCH_PIVOTS {{0.0f, -3230.0f, 4600.0f}, {0.0f, -3220.0f, 4600.0f}, {0.0f, -3210.0f, 4600.0f}}
#define TC_WATCH_RGBA 0xE0C040FFu
// The pad's box and colour; part k's joint sits at x = 40 k - 260.
#define TC_PAD_BOX {-300, 300, -40, 40, -200, 200}
#define TC_PAD_RGBA 0x4060E0FFu
#define TC_PAD_PART_X(k) (40.0f * (k) - 260.0f)

TcLevelFile tcWatchHandModel(void);
TcLevelFile tcWatchPadModel(void);
void tcWatchHandModelBytes(std::vector<uint8_t> &out);
void tcWatchPadModelBytes(std::vector<uint8_t> &out);
