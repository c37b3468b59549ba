// The event pump: the emulated video retrace and the one place the program
// waits for time to pass. Re-entrant: game code run from inside the pump may
// block on a queue and so pump again; only the outermost call handles window
// events, input and audio.
#pragma once

#include <stdint.h>

// Calls of the pump at any depth since start.
extern uint32_t g_PortFramesPumped;
// Microsecond totals: inside outermost pumps, controller polling, audio
// pumping, and real sleep while pacing at any depth (spinning is not idle).
// Written with atomic adds on the main thread; read them with atomic loads.
extern uint64_t g_PortPumpUs;
extern uint64_t g_PortJoyUs;
extern uint64_t g_PortAudioUs;
extern uint64_t g_PortPumpSleepUs;

// Runs one emulated retrace; the result is of no use to callers.
int portPumpEvents(void);
// Sleeps about ms milliseconds.
void paceSleepMs(int ms);
// The pacing clock in nanoseconds, and a precise wait to an absolute time on
// it: sleeps to a little before deadlineNs and spins with the pause hint for
// the rest (the spin window follows periodNs, the cadence being paced).
// Returns the nanoseconds really slept.
uint64_t portPaceNowNs(void);
uint64_t portPaceUntilNs(uint64_t deadlineNs, uint64_t periodNs);
// QV_WARPCLOCK (test runs): installs the warped pacing clock, a virtual
// clock whose waits move it forward instead of sleeping. portPaceWarpNs is
// the time it has moved so far (0 without the switch).
void portPaceWarpInit(void);
uint64_t portPaceWarpNs(void);
// The game's clock in microseconds: the monotonic clock, or under the warped
// clock that clock's virtual time (each reading nudges it a microsecond).
uint64_t portPaceGameUs(void);
// What the last pump decided, published for other threads: the tick rate,
// and the rate it paced at (0 when it did not pace).
int portPumpTickHz(void);
int portPumpPaceHz(void);
// The pump's nesting depth (0 outside it).
int portPumpDepth(void);
// Ends the process: says goodbye to a netplay room, stands the stall
// watchdog down, stops the render thread, flushes the streams, exits with
// code. The frame limit and the window layer's quits (the window closed,
// SIGTERM, the menu's quit) all end here.
[[noreturn]] void portPumpQuit(int code);

// --- Test seams ------------------------------------------------------------------

// The pacing clock: nanoseconds, a sleep to an absolute time and one spin
// step. Tests install a fake whose sleep and spin move its time, so
// deadlines are checked without sleeping.
typedef struct PortPaceClock {
    uint64_t (*now)(void);                  // nanoseconds
    void (*sleepUntil)(uint64_t deadlineNs); // may end late, never early
    void (*relax)(void);                    // one spin step with the pause hint
} PortPaceClock;

// Installs a clock (null = the system's monotonic clock); pacing restarts
// from the clock's now.
void portPaceSetClock(const PortPaceClock *clock);

typedef struct Gfx Gfx;

// What the pump and the task submission call of other subsystems. Tests
// install fakes to watch the order and depth of the calls.
typedef struct PortPumpServices {
    void (*netTick)(void);
    void (*overlaySimTick)(void);
    void (*roomAuditTick)(void);
    void (*gunTexAudit)(void);
    void (*pollEvents)(void);
    bool (*joyReady)(void);
    void (*joyPoll)(void);
    void (*musicFadeTick)(void);
    void (*audioPump)(void);
    // Renderer and render thread.
    int (*vsyncPacing)(void);
    int (*displayRefreshHz)(void);
    bool (*renderAsyncActive)(void);
    bool (*renderCanWaitCompletion)(void);
    bool (*renderWaitCompletion)(int ms);
    int (*renderDrainCompletions)(void);
    void (*renderThreadFollowTick)(void);
    void (*renderThreadStop)(void);
    void (*videoStartFrame)(void);
    void (*videoSubmitCommands)(Gfx *cmds);
    void (*videoEndFrame)(void);
    void (*videoSubmitAsync)(Gfx *cmds);
    // Leaving a netplay room on the way out.
    void (*netGoodbye)(void);
} PortPumpServices;

// The services the pump calls by default.
extern const PortPumpServices g_PortPumpDefaultServices;
// Installs a table (null = the default one).
void portPumpSetServices(const PortPumpServices *services);
// The deadline and the counter at the last pacing's end (tests).
uint64_t portPaceTarget(void);
uint64_t portPaceWake(void);
// Whether the vsync lock was on at the last pump.
int portPaceVsyncLocked(void);
// Forgets the pacing, the lock state, the music-fade gate, the cached
// switches and the depth (tests).
void portPumpResetForTest(void);
