// Private to port/src/audio and its tests: the executor's counters and test
// views, and the output pump's seam for SDL and the clock.
#pragma once

#include "console/libaudio.h"

// The working memory: 4096 addressable bytes and 64 bytes of slack.
#define PORT_DMEM_ADDRESSABLE 4096
#define PORT_DMEM_BYTES 4160

// Lists the executor rejected (the pump's report counts them and zeroes the
// counter at each report).
extern u32 s_StatSkipped;

// Commands whose working-memory access had to be clipped, for the process.
u32 portAcmdClipCount(void);
// Tests: makes the next rejection and the next clip log again.
void portAcmdTestRearm(void);
// Tests: the working memory and the guard blocks on either side of it.
u8 *portAcmdDmem(void);
u8 *portAcmdGuard(int hi, s32 *len);
// Tests: the codebook (room for 16 predictors) and the resampling table.
const s16 *portAcmdBook(void);
const s16 (*portAcmdResampleTable(void))[4];

// --- The output pump's seam -------------------------------------------------------------
// Every SDL call, the tick and the focus questions go through this table so
// tests can drive the pump with a fake device and clock.
#include <SDL2/SDL.h>

typedef struct {
    int (*initSubsystem)(void); // 0 on success
    void (*quitSubsystem)(void);
    int (*audioInit)(const char *driver); // 0 on success
    void (*audioQuit)(void);
    const char *(*currentDriver)(void);
    int (*numDrivers)(void);
    const char *(*driverName)(int i);
    SDL_AudioDeviceID (*openDevice)(const SDL_AudioSpec *want, SDL_AudioSpec *have);
    void (*closeDevice)(SDL_AudioDeviceID dev);
    void (*pauseDevice)(SDL_AudioDeviceID dev, int pause);
    int (*queueAudio)(SDL_AudioDeviceID dev, const void *data, u32 len);
    u32 (*queuedSize)(SDL_AudioDeviceID dev);
    const char *(*getError)(void);
    int (*numDevices)(void);
    const char *(*deviceName)(int i);
    u32 (*ticks)(void);
    int (*muteUnfocused)(void);
    int (*windowFocused)(void);
} PortAudioDriver;

// Installs a driver table (null: SDL itself) and puts the pump back in its
// initial state (no device, all counters zero, target 3584).
void portAudioSetDriver(const PortAudioDriver *d);

// The pump's state as tests read it.
typedef struct {
    SDL_AudioDeviceID dev;
    u32 retryTick, fails, reopens, statSkipped, statDry, statOverCap, statMaxGapMs;
    s32 clockCredit;
    u32 target;
    s32 trimFrames, debt;
    u32 frames;
    int stalled, heard, muted;
} PortAudioPumpView;
PortAudioPumpView portAudioPumpView(void);
// The last frame the pump mixed (stereo pairs) and its sample count.
const s16 *portAudioLastFrame(s32 *samples);
