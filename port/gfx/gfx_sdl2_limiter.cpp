// The window manager's frame limiter (Max FPS): at the end of a frame it
// waits on the pump's pacing clock until the frame's deadline, unless the
// pump already paces every frame at a rate the limit allows. It needs no
// SDL, so the native pacing benchmark runs it as the game does.
#include "gfx/gfx_sdl2.h"

#include "pcsched.h"

// Set on the thread that owns the context and read at the end of a frame:
// atomic.
static int target_fps = 120;
// The last frame's deadline (or its end, when late), in 100-nanosecond units.
static int64_t previous_time;

int64_t gfx_sdl_limiter_deadline(int64_t previous, int fps) {
    if (fps <= 0) return previous;
    return previous + 10000000 / fps;
}

bool gfx_sdl_limiter_defers(int fps, int pumpHz) {
    return pumpHz > 0 && fps >= pumpHz;
}

int64_t gfx_sdl_limiter_settle(int64_t deadline, int64_t now, bool slept) {
    if (slept && now - deadline <= 9999) return deadline;
    return now;
}

int gfx_sdl_limiter_fps(void) {
    return __atomic_load_n(&target_fps, __ATOMIC_RELAXED);
}

void gfx_sdl_limiter_set_fps(int fps) {
    __atomic_store_n(&target_fps, fps, __ATOMIC_RELAXED);
}

// The limiter's clock is the pump's pacing clock, so the two share one time
// base, in 100-nanosecond units.
static int64_t wmLimiterNow100ns(void) {
    return (int64_t)(portPaceNowNs() / 100u);
}

void gfx_sdl_limit_frame(void) {
    int fps = gfx_sdl_limiter_fps();
    if (fps <= 0) return;
    int64_t now = wmLimiterNow100ns();
    if (gfx_sdl_limiter_defers(fps, portPumpPaceHz())) {
        // The pump already paces every frame to a rate the limit allows: a
        // second cadence on the same frames would only fight the first.
        previous_time = now;
        return;
    }
    int64_t deadline = gfx_sdl_limiter_deadline(previous_time, fps);
    bool waited = now < deadline;
    if (waited) portPaceUntilNs((uint64_t)deadline * 100u, 1000000000u / (uint64_t)fps);
    previous_time = gfx_sdl_limiter_settle(deadline, wmLimiterNow100ns(), waited);
}
