// PC audio output: each pump asks the synthesizer for command lists, runs
// them on the CPU and queues the frames to an SDL2 device through its push
// queue. The queue is kept near an adaptive target and tied to the game's
// field clock; without a working device the synthesizer keeps time by the
// wall clock, and a device that stops consuming is closed and reopened.
#include "audio_internal.h"
#include "audiomgr.h"
#include "game/core/frametiming.h"
#include "audio/music.h"
#include "audio/sndplayer.h"
#include "port_audio.h"
#include "port_console.h"
#include "port_input_settings.h"
#include "port_settings.h"

#include <string.h>

// The queue sizes below (target, steps, cap, trim unit) are in bytes. A stereo frame of 16-bit
// samples takes 4, so 22050 Hz gives 88200 bytes per second, and the starting target of 3584 is
// about 40 ms.
#define AUDIO_RATE 22050
#define AUDIO_FORMAT 0x8010
#define AUDIO_CHANNELS 2
#define AUDIO_DEVICE_SAMPLES 256
#define AUDIO_BYTES_PER_SECOND 88200
#define AUDIO_CMDLIST_CAP 12288
#define AUDIO_FRAME_CAP 1024
#define AUDIO_PUMP_ROUNDS 20
#define AUDIO_FIELD_SKIP 16
#define AUDIO_TARGET_START 3584
// Growth is allowed while the target is at or below this, so the last step may pass it: 3584,
// 4608, 5632, 6656, then no more.
#define AUDIO_TARGET_MAX_GROW 6143
#define AUDIO_TARGET_STEP_UP 1024
#define AUDIO_TARGET_STEP_DOWN 256
#define AUDIO_QUEUE_CAP 16383
#define AUDIO_TRIM_UNIT 1468
// 250 ms of credit in the clock's unit, samples times 1000: 22050 * 250.
#define AUDIO_CLOCK_CAP 5512500
#define AUDIO_STALL_MS 2000
#define AUDIO_REOPEN_MS 4000
#define AUDIO_REPORT_MS 9999
#define AUDIO_TROUGH_MS 499
#define AUDIO_WAIT_MIN 2000
#define AUDIO_WAIT_MAX 30000

static Acmd cmdList[AUDIO_CMDLIST_CAP];
static s16 frameBuf[2 * AUDIO_FRAME_CAP];
static s32 s_LastSamples;

static SDL_AudioDeviceID s_AudioDev;
static u32 s_AudioRetryTick, s_AudioFails, s_AudioReopens;
static int s_AudioSubsys, s_AudioLogOpen, s_ForceOneFrame, s_InPump;
static u32 s_StatDry, s_StatOverCap, s_StatMaxGapMs;
static u32 s_ClockTick;
static int s_ClockPrimed;
// Credit in samples times 1000, so milliseconds times the rate adds up without division. It goes
// below zero when a forced frame is mixed before it is due.
static s32 s_ClockCredit;
// Bytes left in the queue when the last pump ended. The next pump compares the queue with this to
// tell whether the device consumed anything, and whether it ran dry.
static u32 s_QueuedAfterPump;
static u32 s_DrainTick;
static int s_DrainPrimed, s_Stalled;
static u32 s_Target = AUDIO_TARGET_START;
static u32 s_Trough, s_TroughTick;
static int s_TroughPrimed;
static s32 s_TrimFrames;
static s32 s_LastField;
static int s_FieldPrimed;
static s32 s_Debt;
static u32 frames;
static int heard;
static int s_WasMuted;
static u32 lastPump, lastLog;
static int primed;

// --- SDL itself -------------------------------------------------------------------------

static int sdlInitSubsystem(void) { return SDL_InitSubSystem(SDL_INIT_AUDIO); }
static void sdlQuitSubsystem(void) { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
static int sdlAudioInit(const char *d) { return SDL_AudioInit(d); }
static SDL_AudioDeviceID sdlOpen(const SDL_AudioSpec *want, SDL_AudioSpec *have) {
    // No name means the default device, and no allowed changes means SDL converts from the
    // requested format itself, so the mixer can rely on 22050 Hz stereo.
    return SDL_OpenAudioDevice(nullptr, 0, want, have, 0);
}
static void sdlPause(SDL_AudioDeviceID dev, int pause) { SDL_PauseAudioDevice(dev, pause); }
static int sdlQueue(SDL_AudioDeviceID dev, const void *data, u32 len) { return SDL_QueueAudio(dev, data, len); }
static int sdlNumDevices(void) { return SDL_GetNumAudioDevices(0); }
static const char *sdlDeviceName(int i) { return SDL_GetAudioDeviceName(i, 0); }

// The entries are positional and must stay in the field order of PortAudioDriver.
static const PortAudioDriver kSdlDriver = {
    sdlInitSubsystem, sdlQuitSubsystem, sdlAudioInit,     SDL_AudioQuit,      SDL_GetCurrentAudioDriver,
    SDL_GetNumAudioDrivers, SDL_GetAudioDriver, sdlOpen, SDL_CloseAudioDevice, sdlPause,
    sdlQueue,         SDL_GetQueuedAudioSize, SDL_GetError, sdlNumDevices,    sdlDeviceName,
    SDL_GetTicks,     portVideoMuteUnfocused, portInputWindowFocused,
};

static const PortAudioDriver *s_Drv = &kSdlDriver;

void portAudioSetDriver(const PortAudioDriver *d) {
    // An open device is only forgotten here, not closed. frameBuf and s_LastSamples also keep
    // their contents.
    s_Drv = d ? d : &kSdlDriver;
    s_AudioDev = 0;
    s_AudioRetryTick = s_AudioFails = s_AudioReopens = 0;
    s_AudioSubsys = s_AudioLogOpen = s_ForceOneFrame = s_InPump = 0;
    s_StatSkipped = s_StatDry = s_StatOverCap = s_StatMaxGapMs = 0;
    s_ClockTick = 0;
    s_ClockPrimed = 0;
    s_ClockCredit = 0;
    s_QueuedAfterPump = 0;
    s_DrainTick = 0;
    s_DrainPrimed = s_Stalled = 0;
    s_Target = AUDIO_TARGET_START;
    s_Trough = s_TroughTick = 0;
    s_TroughPrimed = 0;
    s_TrimFrames = 0;
    s_LastField = 0;
    s_FieldPrimed = 0;
    s_Debt = 0;
    frames = 0;
    heard = 0;
    s_WasMuted = 0;
    lastPump = lastLog = 0;
    primed = 0;
}

PortAudioPumpView portAudioPumpView(void) {
    PortAudioPumpView v;
    v.dev = s_AudioDev;
    v.retryTick = s_AudioRetryTick;
    v.fails = s_AudioFails;
    v.reopens = s_AudioReopens;
    v.statSkipped = s_StatSkipped;
    v.statDry = s_StatDry;
    v.statOverCap = s_StatOverCap;
    v.statMaxGapMs = s_StatMaxGapMs;
    v.clockCredit = s_ClockCredit;
    v.target = s_Target;
    v.trimFrames = s_TrimFrames;
    v.debt = s_Debt;
    v.frames = frames;
    v.stalled = s_Stalled;
    v.heard = heard;
    v.muted = s_WasMuted;
    return v;
}

const s16 *portAudioLastFrame(s32 *samples) {
    *samples = s_LastSamples;
    return frameBuf;
}

// Open attempts, stalls and reopens log the first time and then every 30th,
// so a machine without sound does not fill the log.
static int portAudioLogRule(u32 n) { return n <= 1 || n % 30 == 0; }

// --- Device -------------------------------------------------------------------------------

static void portAudioClose(void) {
    if (s_AudioDev) {
        s_Drv->closeDevice(s_AudioDev);
        s_AudioDev = 0;
    }
    // SDL counts subsystem inits, so quit is called only when our own init succeeded. The
    // audioQuit below covers a driver started directly through audioInit, which that count does
    // not include.
    if (s_AudioSubsys) {
        s_Drv->quitSubsystem();
        s_AudioSubsys = 0;
    }
    s_Drv->audioQuit();
}

// Tries the driver SDL picks by itself first, then each other built-in one until a device opens.
// The result is left in s_AudioDev, which stays 0 if all fail. Cleaning up after a failure is the
// caller's job.
static void portAudioOpenAnyDriver(const SDL_AudioSpec *want, SDL_AudioSpec *have) {
    char tried[64] = "";
    int haveTried = 0;
    if (s_Drv->initSubsystem() == 0) {
        s_AudioSubsys = 1;
        const char *cur = s_Drv->currentDriver();
        if (cur) {
            snprintf(tried, sizeof tried, "%s", cur);
            haveTried = 1;
        }
        s_AudioDev = s_Drv->openDevice(want, have);
        if (!s_AudioDev && s_AudioLogOpen)
            portConLogf("qv: audio: driver '%s' could not open a device: %s\n", haveTried ? tried : "?",
                        s_Drv->getError());
    } else if (s_AudioLogOpen) {
        portConLogf("qv: audio: SDL audio init failed: %s\n", s_Drv->getError());
    }
    for (int i = 0, n = s_Drv->numDrivers(); !s_AudioDev && i < n; i++) {
        const char *name = s_Drv->driverName(i);
        // The disk and dummy drivers open without any sound hardware. Accepting one would count as
        // success and end the retries while the game stays silent.
        if (!name || (haveTried && strcmp(name, tried) == 0) || strcmp(name, "disk") == 0 ||
            strcmp(name, "dummy") == 0)
            continue;
        char drv[64];
        snprintf(drv, sizeof drv, "%s", name);
        if (s_Drv->audioInit(drv) != 0) {
            if (s_AudioLogOpen) portConLogf("qv: audio: driver '%s' unavailable: %s\n", drv, s_Drv->getError());
            continue;
        }
        s_AudioDev = s_Drv->openDevice(want, have);
        if (!s_AudioDev && s_AudioLogOpen)
            portConLogf("qv: audio: driver '%s' could not open a device: %s\n", drv, s_Drv->getError());
    }
}

static void portAudioInit(void) {
    u32 start = s_Drv->ticks();
    SDL_AudioSpec want, have;
    // Zeroing leaves the callback null, which SDL requires for a device fed by SDL_QueueAudio.
    memset(&want, 0, sizeof want);
    memset(&have, 0, sizeof have);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_FORMAT;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_DEVICE_SAMPLES;
    // After failures this is the number of the current attempt, otherwise the number of reopens.
    // The very first open gives 0, which is logged.
    u32 n = s_AudioFails ? s_AudioFails + 1 : s_AudioReopens;
    s_AudioLogOpen = portAudioLogRule(n);

    portAudioOpenAnyDriver(&want, &have);

    u32 now = s_Drv->ticks();
    if (!s_AudioDev) {
        u32 took = now - start;
        portAudioClose();
        // Opening blocks the game, so the wait is 100 times what the attempt took, within 2 to 30
        // seconds. A 5 ms attempt waits 2000 ms, a 50 ms one 5000 ms, and a 400 ms one reaches the
        // cap at 30000 ms.
        u32 wait = took * 100;
        if (wait < AUDIO_WAIT_MIN) wait = AUDIO_WAIT_MIN;
        if (wait > AUDIO_WAIT_MAX) wait = AUDIO_WAIT_MAX;
        s_AudioRetryTick = now + wait;
        s_AudioFails++;
        if (s_AudioLogOpen)
            portConLogf("qv: audio: WARNING - no audio device could be opened (attempt %u, %u ms), the game is silent; "
                        "retrying every %u ms\n",
                        s_AudioFails, took, wait);
        return;
    }
    // SDL opens devices paused, so nothing would play without this.
    s_Drv->pauseDevice(s_AudioDev, 0);
    if (s_AudioFails) {
        portConLogf("qv: audio: a device opened after %u failed attempts\n", s_AudioFails);
        s_AudioFails = 0;
        s_AudioLogOpen = 1;
    }
    if (s_AudioLogOpen) {
        const char *drv = s_Drv->currentDriver();
        portConLogf("qv: audio: opened the default device on driver '%s': %d Hz, %d ch, format 0x%04X, %d-sample buffer "
                    "(asked %d Hz, 2 ch, 0x%04X, %d)\n",
                    drv ? drv : "?", have.freq, have.channels, have.format, have.samples, AUDIO_RATE, AUDIO_FORMAT,
                    AUDIO_DEVICE_SAMPLES);
        int count = s_Drv->numDevices();
        for (int i = 0; i < count && i < 8; i++) {
            const char *name = s_Drv->deviceName(i);
            portConLogf("qv: audio: output device %d of %d: '%s'\n", i + 1, count, name ? name : "?");
        }
    }
}

// 1 when the pump runs by the clock: the device has played nothing for a
// while (and, after longer, is closed to be reopened).
static int portAudioStalled(void) {
    u32 queued = s_Drv->queuedSize(s_AudioDev);
    u32 now = s_Drv->ticks();
    // A queue no smaller than the last pump left it means nothing was consumed since. An empty
    // queue counts as progress, because there was nothing to play.
    if (s_DrainPrimed && queued != 0 && queued >= s_QueuedAfterPump) {
        u32 elapsed = now - s_DrainTick;
        if (!s_Stalled) {
            if (elapsed <= AUDIO_STALL_MS) return 0;
            s_Stalled = 1;
            // The clock starts afresh, so the two silent seconds are not credited and mixed in a
            // burst.
            s_ClockPrimed = 0;
            if (portAudioLogRule(s_AudioReopens + 1))
                portConLogf("qv: audio: WARNING - the device has played nothing for %d ms (%u bytes queued); running "
                            "the mixer without it\n",
                            AUDIO_STALL_MS, queued);
            return 1;
        }
        // Elapsed time still runs from the last sign of consumption, so the close comes about two
        // seconds after the stall was declared, not four.
        if (elapsed <= AUDIO_REOPEN_MS) return 1;
        s_AudioReopens++;
        if (portAudioLogRule(s_AudioReopens))
            portConLogf("qv: audio: closing the stalled device to reopen it (reopen %u)\n", s_AudioReopens);
        portAudioClose();
        // Due at once: the next pump reopens the device, while the rest of this one runs by the
        // clock.
        s_AudioRetryTick = now;
        s_DrainPrimed = 0;
        s_QueuedAfterPump = 0;
        s_Stalled = 0;
        return 1;
    }
    s_DrainTick = now;
    s_DrainPrimed = 1;
    if (s_Stalled) {
        s_Stalled = 0;
        portConLogf("qv: audio: the device is consuming audio again\n");
    }
    return 0;
}

// --- Pacing ---------------------------------------------------------------------------------

static void portAudioHealth(int byClock) {
    u32 now = s_Drv->ticks();
    if (!primed) {
        primed = 1;
        lastPump = now;
        lastLog = now;
        return;
    }
    if (now - lastPump > s_StatMaxGapMs) s_StatMaxGapMs = now - lastPump;
    // Dry means the last pump left data and all of it is gone now. By the clock nothing is queued,
    // so an empty queue says nothing.
    if (!byClock && s_QueuedAfterPump != 0 && s_Drv->queuedSize(s_AudioDev) == 0) {
        s_StatDry++;
        // Only a short gap raises the target. After 100 ms or more without a pump the game itself
        // was held up, and a slightly longer queue would not have covered it.
        if (now - lastPump < 100 && s_Target <= AUDIO_TARGET_MAX_GROW) s_Target += AUDIO_TARGET_STEP_UP;
    }
    lastPump = now;
    if (now - lastLog > AUDIO_REPORT_MS) {
        if (s_StatDry || s_StatOverCap || s_StatSkipped) {
            portConLogf("qv: audio: last %u s: queue ran dry %u times, %u frames over the cap dropped, %u frames skipped "
                        "as invalid | longest gap between pumps %u ms | queue target %u ms\n",
                        (now - lastLog) / 1000, s_StatDry, s_StatOverCap, s_StatSkipped, s_StatMaxGapMs,
                        s_Target * 1000 / AUDIO_BYTES_PER_SECOND);
        } else if (s_Target > AUDIO_TARGET_START) {
            s_Target -= AUDIO_TARGET_STEP_DOWN;
        }
        lastLog = now;
        s_StatDry = s_StatOverCap = s_StatSkipped = s_StatMaxGapMs = 0;
    }
}

// Finds the lowest queue level over about half a second. If even that stays a whole frame or more
// above the target, the excess is steady latency and is turned into frames to leave out. With a
// trough of 7000 and a target of 3584, 3416 / 1468 gives 2 frames.
static void portAudioTrim(u32 queued) {
    u32 now = s_Drv->ticks();
    if (!s_TroughPrimed) {
        s_TroughTick = now;
        s_Trough = queued;
        s_TroughPrimed = 1;
        return;
    }
    if (queued < s_Trough) s_Trough = queued;
    if (now - s_TroughTick > AUDIO_TROUGH_MS) {
        if (s_Trough >= s_Target + AUDIO_TRIM_UNIT) s_TrimFrames = (s32)((s_Trough - s_Target) / AUDIO_TRIM_UNIT);
        s_TroughPrimed = 0;
    }
}

// 368 or 352 samples, averaging 22050 / 60: the remainder is carried in
// 1/60 sample.
static s32 portAudioFrameSamples(void) {
    // From a debt of 0, t is 22050, t / 60 is 367, and rounding to a multiple of 16 gives 368,
    // leaving a debt of -30. The debt sinks by 30 a frame until it reaches -480. Then t / 60 is
    // 359, the size is 352 and the debt returns to 450. In the steady cycle one frame in 32 is
    // short, which averages 367.5.
    s32 t = s_Debt + AUDIO_RATE;
    s32 size = (t / 60 + 8) & ~15;
    s_Debt = t - 60 * size;
    return size;
}

// Adds the time since the last call to the credit and tells whether it covers a frame. A
// 368-sample frame needs 368000, so 17 ms (374850) is enough and 16 ms (352800) is not. The first
// call only sets the starting tick. The caller must spend the credit after mixing.
static int portAudioClockDue(s32 samples) {
    u32 now = s_Drv->ticks();
    if (!s_ClockPrimed) {
        s_ClockPrimed = 1;
        s_ClockTick = now;
        s_ClockCredit = 0;
        return 0;
    }
    u32 dt = now - s_ClockTick;
    // A long pause counts as 250 ms at most, which bounds the catch-up and keeps the product
    // within 32 bits.
    if (dt > 250) dt = 250;
    s_ClockTick = now;
    s_ClockCredit += (s32)(dt * AUDIO_RATE);
    if (s_ClockCredit > AUDIO_CLOCK_CAP) s_ClockCredit = AUDIO_CLOCK_CAP;
    return s_ClockCredit >= samples * 1000;
}

static void portAudioClockSpend(s32 samples) {
    s_ClockCredit -= samples * 1000;
    if (s_ClockCredit < -AUDIO_CLOCK_CAP) s_ClockCredit = -AUDIO_CLOCK_CAP;
}

// --- Pump -------------------------------------------------------------------------------------

static void portAudioRun(void) {
    // The signed difference keeps the comparison right when the tick counter wraps.
    if (!s_AudioDev && (s32)(s_Drv->ticks() - s_AudioRetryTick) >= 0) portAudioInit();
    // This may close the device and set s_AudioDev to 0. It then returns 1, and the steps that
    // follow query the device only when byClock is 0.
    int byClock = s_AudioDev ? portAudioStalled() : 1;
    if (!s_ForceOneFrame) portAudioHealth(byClock);

    // A forced frame leaves the field bookkeeping alone, so the next regular pump still sees all
    // the fields that passed.
    s32 fields = 0;
    if (!s_ForceOneFrame) {
        s32 cur = currentFrameCounter;
        if (s_FieldPrimed) {
            u32 diff = (u32)(cur - s_LastField);
            // The difference is unsigned, so a counter that went backwards looks huge and, like a
            // jump of more than 16, yields no fields.
            fields = diff > AUDIO_FIELD_SKIP ? 0 : (s32)diff;
        }
        s_LastField = cur;
        s_FieldPrimed = 1;
        if (byClock) {
            s_TroughPrimed = 0;
            s_TrimFrames = 0;
        } else {
            portAudioTrim(s_Drv->queuedSize(s_AudioDev));
        }
    }

    for (int round = 0; round < AUDIO_PUMP_ROUNDS; round++) {
        s32 samples;
        if (byClock) {
            samples = g_FrameSize ? (g_FrameSize < AUDIO_FRAME_CAP ? g_FrameSize : AUDIO_FRAME_CAP) : 368;
            if (!s_ForceOneFrame && !portAudioClockDue(samples)) break;
        } else {
            // Below half the target, frames are mixed without waiting for a field, which refills a
            // starved queue. From there on each frame costs one field, so the music follows the
            // game.
            if (!s_ForceOneFrame && s_Drv->queuedSize(s_AudioDev) >= s_Target / 2) {
                if (fields <= 0) break;
                fields--;
                if (s_TrimFrames > 0) {
                    s_TrimFrames--;
                    // The field is used up but nothing is mixed, which lets the device drain one
                    // frame's worth of excess.
                    continue;
                }
            }
            if (g_FrameSize) {
                samples = portAudioFrameSamples();
                if (samples > AUDIO_FRAME_CAP) samples = AUDIO_FRAME_CAP;
            } else {
                samples = 368;
            }
        }

        s32 cmdLen = 0;
        u32 skipped = s_StatSkipped;
        alAudioFrame(cmdList, &cmdLen, frameBuf, samples, AUDIO_CMDLIST_CAP);
        if (cmdLen <= 0) break;
        portAcmdRun(cmdList, cmdLen);
        // A rejected list leaves the buffer unfinished, so silence is played instead of stale
        // samples.
        if (s_StatSkipped != skipped) memset(frameBuf, 0, (size_t)samples * 4);
        s_LastSamples = samples;

        frames++;
        // This looks at the mix before muting, so an unfocused window does not hide the first
        // sound.
        if (!heard) {
            for (s32 i = 0; i < 2 * samples; i++) {
                if (frameBuf[i] != 0) {
                    heard = 1;
                    portConLogf("qv: audio: first nonzero sample %d after %u mixer frames (%d cmds)\n", frameBuf[i],
                                frames, cmdLen);
                    break;
                }
            }
        }

        int muted = s_Drv->muteUnfocused() && !s_Drv->windowFocused();
        // A muted frame is still mixed and queued as zeros, so the synthesizer keeps its place and
        // the queue does not run dry.
        if (muted) memset(frameBuf, 0, (size_t)samples * 4);
        if (muted != s_WasMuted) {
            s_WasMuted = muted;
            portConLogf("qv: audio: %s\n", muted ? "muted (window lost focus)" : "unmuted");
        }

        if (byClock) {
            portAudioClockSpend(samples);
        } else if (s_Drv->queuedSize(s_AudioDev) <= AUDIO_QUEUE_CAP) {
            s_Drv->queueAudio(s_AudioDev, frameBuf, (u32)samples * 4);
        } else {
            s_StatOverCap++;
        }
        if (s_ForceOneFrame) break;
    }
    s_QueuedAfterPump = s_AudioDev ? s_Drv->queuedSize(s_AudioDev) : 0;
}

void portAudioPump(void) {
    // A pump reached from within a pump returns at once, since both would use the same command
    // list and frame buffer. Nothing runs until the synthesizer has globals and a player in its
    // driver list.
    if (s_InPump || !alGlobals || !alGlobals->drvr.head) return;
    s_InPump = 1;
    portAudioRun();
    s_InPump = 0;
}

// Mixes one frame without regard to the queue level, the fields or the clock credit. By the clock
// the frame is still charged, so later regular pumps wait correspondingly longer.
void portAudioPumpForce(void) {
    s_ForceOneFrame = 1;
    portAudioPump();
    s_ForceOneFrame = 0;
}

// An effect of the sound-effect bank at a pitch, through the sound player.
void *portAudioPlayMusicBankSfx(int id, float pitch) {
    // The id is narrowed to 16 bits, so values outside -32768 to 32767 do not arrive unchanged.
    return portSndPlaySfxPitched(g_musicSfxBufferPtr, (s16)id, pitch);
}
