// Travel: going to a position along a route of waypoints, patrolling a
// path from pad to pad, running to a nearby point; off-screen travel by
// distance alone, the arrival test, re-planning, the travel animations and
// the QV_AIDBG lines. Steering between two points is chrsteer.h.
//
// Travel and steering:
// - going to a position along a route with re-planning and shortcuts, patrols, running to a
//   point, off-screen travel by leg time, the arrival test's callers, the travel animations and
//   forward speeds, the `QV_AIDBG` lines and the "pathbad" report (`chrtravel`)
// - the corridor probes, detour points, the six steering modes, doors opened on the way and the
//   paced turn (`chrsteer`)
// - the arrival and pass-near tests are `chrlvquery`'s, the wall-edge intersections `chrgeom`'s
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/chr/chrsteer.h"

struct PadRecord;
struct PathRecord;
struct StandTile;

// The arrival radius of route points and patrol pads.
#define CHR_ARRIVE_RANGE 30.0f
// Off-screen travel is tried again at most this often after it was left.
#define CHR_MAGIC_RETRY_UNITS 180
// A go-to whose last good move is older than this re-plans.
#define CHR_STUCK_UNITS 60
// Go-tos stop while more characters than this saw their target recently.
#define CHR_GOTO_SEEN_LIMIT 9
// Pad 9000 is the chr's pad preset; numbers from 10000 are bound pads.
#define CHR_PAD_PRESET 9000
#define CHR_BOUND_PAD_BASE 10000
// The patrol start's pad search radius, squared (xz).
#define CHR_PATROL_START_RANGE_SQ 10000.0f
// A path's waypoint or pad index above this is reported as bad.
#define CHR_PATH_INDEX_LIMIT 4096
// How many bad paths are reported.
#define CHR_PATHBAD_REPORTS 6

// --- Starting --------------------------------------------------------------------------------

// Walk (0), run (1) or sprint (2) to a pad; false, changing nothing, when
// refused.
bool chrGoToPad(ChrRecord *chr, s32 pad, s32 speed);
// Plans a route to any position and enters the go-to state.
bool plot_course_for_actor(ChrRecord *chr, coord3d *pos, struct StandTile *tile, s32 speed);
// Starts a patrol of a path; false for no path, a state that cannot leave,
// or a path under two waypoints or with an index outside its table.
bool if_actor_able_set_on_path(ChrRecord *chr, struct PathRecord *path);
void set_actor_on_path(ChrRecord *chr, struct PathRecord *path);

// --- Route and patrol steps ------------------------------------------------------------------

// The patrol step n steps on from the current one (negative: backwards);
// the direction after the last step goes to *forward.
s32 chrlvPatrolCalculateStep(ChrRecord *chr, s32 *forward, s32 n);
void chrlvAdvancePatrolStep(ChrRecord *chr);
void chrlvSetNextActPatrolStepPadPos(ChrRecord *chr);
// The pad of the patrol step n steps on, and of the current step (null for
// an index the tables do not hold).
struct PadRecord *chrlvGetPatrolStepPad(ChrRecord *chr, s32 n);
struct PadRecord *chrlvGetNextPatrolStepPad(ChrRecord *chr);
void chrlvActGoposSetTargetPosRelated(ChrRecord *chr);
void chrlvActGoposIncCurIndex(ChrRecord *chr);
// The current route point's position and tile (the destination's after the
// route).
void chrlvActGoposRelated(ChrRecord *chr, coord3d *pos, struct StandTile **tile);
void chrlvClearGoposReplan(ChrRecord *chr);
// The re-plan countdown.
void chrlvPlotCourseRelated(ChrRecord *chr);
// Expected clock units to the current route point (computed in floats and
// clamped to 0..32767).
s32 chrlvMovementTargetRelated(ChrRecord *chr);

// The expected clock units of a run over dist at perframe units a frame:
// dist / (0.5 x perframe), computed in floats; 0 for a run that does not
// move, at most 32767.
s32 chrlvRunPosEta60(f32 dist, f32 perframe);

// --- Off-screen travel -------------------------------------------------------------------------

void chrlvSetGoposSegDistTotal(ChrRecord *chr, waydata *wd, const coord3d *point);
void chrlvTravelTickMagic(ChrRecord *chr, waydata *wd, f32 v, const coord3d *point, struct StandTile *tile);
// No object outline of the tile's room contains the point.
bool chrlvIsPosClearOfObjectBounds(const coord3d *point, struct StandTile *tile);
// Where an off-screen traveller is between its pads (its prop position for
// any other chr).
void chrlvGetPatrolPercentOrPosition(ChrRecord *chr, coord3d *out);

// --- Arrival, speeds and animations ---------------------------------------------------------

coord3d *portChrArriveFrom(ChrRecord *chr);
// A tenth of the current travel animation's forward step per frame (the
// walk's for any other animation) x the model's scale x 9.999999.
f32 chrlvModelScaleAnimationRelated(ChrRecord *chr);
// Starts the travel animation for a speed.
void get_sound_at_range(ChrRecord *chr, s32 speed, s32 isMale);
// The body's sex flag from the body table (1 for a body outside it).
s32 chrIsMale(ChrRecord *chr);

// --- Diagnostics (QV_AIDBG) ------------------------------------------------------------------

// 0 off, 1 arrivals and re-plans, 2 also crumbs; read once.
s32 portAiDbgLevel(void);
// Forgets the switch and the bad-path report count (tests).
void chrTravelResetSwitches(void);
void portAiDbgArrive(ChrRecord *chr, const char *what, const coord3d *target);
void portAiDbgCrumb(ChrRecord *chr, const coord3d *target, const char *mode);
void portAiDbgReplot(ChrRecord *chr);
