// What the event pump calls of the renderer: window events, vsync pacing and
// the display's refresh rate.
#pragma once

// In render-thread mode dispatches the window's pending events on the calling
// (main) thread; may end the process when the window is closed.
void gfx_poll_events(void);
// Whether vsync paces the swap.
int gfx_vsync_pacing(void);
// The refresh rate of the window's display in Hz; 0 when unknown.
int gfx_display_refresh_hz(void);
