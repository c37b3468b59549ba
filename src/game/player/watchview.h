// The wrist watch in view and the HUD steps drawn around it: the watch model
// with its moving hands and the watch menu's page on its face, the armour
// and health gauge bars, the black pillars and bands that frame a 4:3
// picture or ease in during the pause, and the frames-per-second counter.
//
// The watch's files:
// - the wrist watch in view: its model instance on the left hand's bare-hand model (refused
//   above 50 node records)
// - the dial's hands from `watch_time_0`, the face's matrix for the menu page and the mouse
//   pointer, `QV_WATCHREST`
// - the gauge bars, the pillar overlay and the FPS counter (`watchview`; the gauge bars
//   draw through the HUD arcs, `hudarc`)
// - the item and pad models on the watch's pages with the `QV_DUMP_JARN` `watch3d` lines and
//   the control page's layout tables for one pad and for the two pads of a two-pad style
//   (`watchitems`)
// - the counts of the bare hand's and the pad's model header records, shared with the cartridge
//   builder (`watchmodels.h`)
#pragma once

#include "game/player/player.h"

struct Model;
struct ModelFileHeader;

// The watch model's node records a watch instance has room for: a model
// file that needs more is refused.
#define WATCH_MODEL_RECORDS_MAX 50
// The watch animation's byte offset in the first animation table.
#define WATCH_ANIM_OFFSET 17096
// The watch's projection: aspect (of the 440 x 302.5 console view), near
// and far planes.
#define WATCH_ASPECT 1.4545455f
// The gauge bars' projection: x over the ranges of watchGaugeRanges, y over
// plus and minus this (times the gauge scale), the bars seen from above.
#define WATCH_GAUGE_HALF_HEIGHT 600.0f
#define WATCH_NEAR 10.0f
#define WATCH_FAR 300.0f
// The model's colour word while the watch is fully open.
#define WATCH_OPEN_COLOUR 205u
// Default of QV_WATCHREST: the frame (of 20) from which a rising or
// lowering watch is drawn.
#define WATCH_REST_FRAME_DEFAULT 5.0f
// The watch's switch table: entries 0 to 2 are the hour, minute and second
// hand pivots, entry 3 the switch that shows the menu's own parts.
#define WATCH_SWITCH_HOURS 0
#define WATCH_SWITCH_MINUTES 1
#define WATCH_SWITCH_SECONDS 2
#define WATCH_SWITCH_MENU 3

// The gauge bars' projection scale.
extern f32 D_800364CC;
// 1 when the watch was drawn this frame (read and cleared by the watch
// debug line).
extern s32 g_portWatchDrawnThisFrame;

// The three hands' turns about y for a watch time in ticks of 1/60 s, each
// in [0, 2 pi): a 12-hour dial.
void watchHandAngles(s32 ticks, f32 *hours, f32 *minutes, f32 *seconds);
// The model frame from which a rising or lowering watch is drawn
// (QV_WATCHREST in tenths of a frame, read once).
f32 watchRestFrame(void);
// Whether the current player's watch is drawn this frame.
s32 watchModelShown(const player *p);
// QV_DUMP_JARN (any value, read once): the watch3d debug lines.
s32 watchDumpJarnOn(void);
// Forgets the switches read once and the too-large model already named (tests).
void watchTestResetSwitches(void);

// The watch model instance of the current player on the left hand's model
// (the bare hand with the watch), scaled and given the watch animation; a
// model with more than WATCH_MODEL_RECORDS_MAX node records is refused
// (one log line, no watch drawn).
void jarnviewInitWatchModel(void);
// The current player's watch instance, null when none was made or the model
// was refused.
struct Model *watchModelInstance(void);

// The gauge bars get a projection each (sliding towards the screen's edges)
// when anchored to the edges in solo or with more than two players on a wide
// health display; else one shared projection.
s32 watchGaugesSplit(s32 anchored, s32 players, s32 wide);
// The projections' x ranges: armour left, right, health left, right, for
// the scale k, the frame's wide factor w, the split-screen factor d and the
// slide s.
void watchGaugeRanges(f32 k, f32 w, f32 d, f32 s, s32 split, f32 x[4]);

Gfx *jarnviewRenderWatch(Gfx *gdl);
Gfx *jarnviewRenderGaugeBars(Gfx *gdl);
Gfx *portPillarOverlayDraw(Gfx *gdl);
Gfx *portDrawFpsCounter(Gfx *gdl);

