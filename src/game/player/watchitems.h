// The 3D models on the watch's pages: the item chosen in the inventory list
// or held in the right hand, and the pad on the control page with its
// stick and buttons following the player's presses. Both borrow the right
// hand's first-person model slot and draw once it has loaded their model.
#pragma once

#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"

// Where the control page's exploded pad puts each part (anchors in the
// look-at space of the view from above).
typedef struct WatchContButtonPositions {
    f32 words[19];
    coord3d start, joystick, dPad, cUp, cDown, cLeft, cRight, a, b, l, r, z;
} WatchContButtonPositions;

// The layout of the default control style.
extern const WatchContButtonPositions g_1ContButtonPositions;
// The layouts of the two pads of a two-pad style (A, B, Z and the stick
// only; an anchor at (2000, 0, 2000) gets no label).
extern const WatchContButtonPositions g_2ContLeftButtonPositions;
extern const WatchContButtonPositions g_2ContRightButtonPositions;

// The pad model's parts: switch 1 start, 2 the stick, 3 the d-pad, 4-7 the
// camera buttons (up, down, left, right), 8 A, 9 B, 10 L, 11 R, 12 Z, and
// 13 the assembled body.
#define WATCHPAD_PARTS 12
#define WATCHPAD_SWITCH_STICK 2
#define WATCHPAD_SWITCH_BODY 13
// Degrees the stick tilts per unit of deflection (negated).
#define WATCHPAD_STICK_DEG 0.6f
// Units a pressed button sinks; degrees a pressed d-pad, shoulder or Z
// button turns.
#define WATCHPAD_PRESS_SINK 10.0f
#define WATCHPAD_PRESS_TURN 10.0f
// Words of node data an item or pad instance on the watch may use.
#define WATCH_ITEM_RWDATA_MAX 256

// The revolver-type guns' shared skeleton.
extern ModelSkeleton skeleton_gun_revolver;

// Draws the item's model at mtx (the trigger and the watch laser show as the
// magnet); alpha below 255 draws it translucent. Returns the advanced list.
Gfx *set_enviro_fog_for_items_in_solo_watch_menu(Gfx *gdl, s32 item, const Mtxf *mtx, s32 alpha, u32 envcolour);
// Draws the pad model at basemtx; with animatebuttons, a second exploded
// view of its parts at the layout's anchors, each following its button.
Gfx *watchRenderController(Gfx *gdl, const Mtxf *basemtx, s32 alpha, s32 animatebuttons,
                           const WatchContButtonPositions *buttonpositions, s32 pad);
Gfx *watchRenderControllerOpaque(Gfx *gdl, const Mtxf *basemtx, s32 animatebuttons,
                                 const WatchContButtonPositions *buttonpositions, s32 pad);

// The exploded view's matrix of part k (0 start ... 11 Z) for the buttons
// held and the stick's deflection, before the look-at from above.
void watchPadPartMatrix(s32 k, const coord3d *anchor, u16 buttons, s32 stickx, s32 sticky, Mtxf *out);
// The stick's tilt for a deflection.
void watchPadStickTilt(s32 stickx, s32 sticky, Mtxf *out);
// The item a watch page shows for an item (the magnet for the trigger and
// the watch laser).
s32 watchItemShownAs(s32 item);
// Calls of the item drawing counted for the debug lines (tests).
void watchItemsTestReset(void);
// The light of items 2, 3 and 18-21 (the hands' environment-map light);
// returns the advanced list.
Gfx *gunWatchItemEnvmapLight(Gfx *gdl, s32 item);
