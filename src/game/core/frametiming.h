// The tick model: the simulation's tick rate, the per-tick frame counters and
// the frame delta the game reads, its smoothing at rates other than 60 Hz,
// fractional lag and decay steps, and small pacing gates.
//
// Units: console counts (46,875,000 per second); one tick unit is 1/60 s.
#pragma once

#include "console/os.h"

#define TICK_UNIT_COUNTS 781250u
#define TICK_FIELD_COUNTS 775875u
#define TICK_HALF_FIELD_COUNTS 387937u
#define TICK_HZ_DEFAULT 60
#define TICK_HZ_MAX 2000
#define TICK_MAX_STEP_DEFAULT 8
// Whole-number deltas up to this many ticks are stepped tick by tick.
#define TICK_LAG_EXACT_STEPS 16

// Tick-rate state: the settings file's tickhz (-1 = not set) and the resolved
// rate (-1 = not resolved yet).
extern s32 portTickCfgHz;
extern s32 portTickHzCache;

// Frame counters (written by updateFrameCounters).
extern s32 currentFrameCounter;
extern s32 lastFrameCounter;
extern s32 halfFrameCounter;
extern s32 previousFrameCounter;
extern s32 halfMinusPreviousCounter;
extern s32 isFrameCounterOdd;
extern s32 speedgraphframes;
extern s32 portTickCadence;
extern f32 portTickDelta;
// Console count at the last tick, and the one before.
extern u32 copy_of_osgetcount_value_1;
extern u32 copy_of_osgetcount_value_0;
// Counts carried into the next tick (below one tick unit).
extern u32 portTickFieldAccum;
extern s32 frameDelay;
// Characters ticked in the last frame (the console-speed model reads it).
extern u32 g_PortHwChrsLast;
// Frames and ticks per second, written by the window manager at each swap.
extern s32 g_PortStatFps;
extern s32 g_PortStatTps;

// The tick rate in Hz, 0 = uncapped; 60 while a demo is recorded or a net
// match runs.
s32 portTickHz(void);
// Stores the configured rate; the next portTickHz resolves (and logs) again.
void portTickSetHz(s32 hz);
// Half a tick period in counts (23,437 when uncapped).
u32 portTickGateCounts(void);
// One console video field in counts.
u32 portTickFieldGateCounts(void);
// The largest number of ticks one wait may report (0 = no limit).
s32 portTickMaxStep(void);

// Waits until at least one tick is due and advances the counters.
void waitForNextFrame(void);
void updateFrameCounters(s32 ticks);
// Both count copies become the current count (start-up).
void store_osgetcount(void);
void setFrameDelay(s32 ticks);

bool portSmoothOn(void);
f32 portAnimTicks(void);
// The fraction of a tick already elapsed.
f32 portTickFieldPhase(void);
f32 portRenderFieldPhase(void);
// x <- x*d + in per tick, advanced by delta ticks; the decay has in = 0.
void portLagStep(f32 *x, f32 d, f32 in, f32 delta);
void portDecayStep(f32 *x, f32 d, f32 delta);
bool portFastTickFixOn(void);

// A periodic gate on a caller-owned stamp (0 = unset).
bool portPaceDue(u32 *stamp, u32 counts);
bool portTickIntroPaceDue(s32 fields);
void portTickIntroPaceReset(void);
s32 portGunbarrelBloodDiv(void);

// Rollback: the frame and tick statistics are left alone by a restore.
void portFrameTimingHoles(void (*hole)(void *start, u32 size));

// The console clock as the tick model reads it (osGetCount unless a test
// installed another source).
u32 portTickNow(void);

// --- Test seams ----------------------------------------------------------------

// The console clock the model reads (null = osGetCount). Each read of the
// source is one reading of the clock, so a fake must move forward by itself
// for the 60 Hz wait, which spins until the tick is due.
void portTickSetClock(u32 (*countNow)(void));
// Called on every turn of the 60 Hz wait's spin while the tick is not yet
// due (null = none, a plain spin). A clock that moves by other means than
// real time (the port's warped test clock) moves itself forward here, so
// the wait does not spin in real time.
void portTickSetSpinRelax(void (*relax)(void));
// Forgets every cached switch, the resolved rate, the counters, the smoothing
// state and the debug statistics (tests).
void portTickResetForTest(void);
