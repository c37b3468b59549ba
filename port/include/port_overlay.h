// The overlay drawn over the game, and its bridge to the game thread.
#pragma once

// The overlay's per-pump step on the game thread: commands from the overlay
// applied to the game. Called by every pump.
void portOverlaySimTick(void);
// Tells the overlay whether a solo mission (not a net match) is running, and
// runs its menu step on the game thread (once per non-front-end tick).
void portOverlaySetSoloMission(int solo);
void portOverlayMenuTick(int fromTick, int arg);

// --- Window events and drawing (called by the window manager) ---------------------
union SDL_Event;
struct SDL_Window;
// Offered every polled event first, on the main thread; non-zero when the
// overlay consumed it (the window manager then skips it).
int portOverlayOnEvent(const union SDL_Event *ev);
// Draws the overlay over the finished game frame into the current back
// buffer, on the thread that owns the GL context.
void portOverlayRender(struct SDL_Window *window);

// --- Input ownership ---------------------------------------------------------------
// True while the overlay owns the pads: open, capturing or typing, and after
// that while a pad button stays held (anyHeld); the pad layer neutralises
// every pad then.
bool portOverlayBlocksInput(bool anyHeld);
// True while the overlay wants the keyboard (open, a popup or panel, chat).
bool portOverlayCapturesInput(void);

// Returns and clears the overlay's one-shot request to open the multiplayer
// setup. Stand-in: set only by tests through portOverlayTestRequestMpSetup.
int portOverlayTakeMpSetup(void);
void portOverlayTestRequestMpSetup(void);
