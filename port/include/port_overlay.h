// The overlay drawn over the game, and its bridge to the game thread. The
// overlay's files are described in port/src/overlay/ov_imgui.h.
#pragma once

// The overlay's per-pump step on the game thread: commands from the overlay
// applied to the game. Called by every pump.
void portOverlaySimTick(void);
// Tells the overlay whether a stage runs outside a net match, and runs its
// data model's tick on the game thread (once per game tick).
void portOverlaySetSoloMission(int solo);
void portOverlayMenuTick(int inStage, int inFrontMenus);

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
// setup (its local-play command; tests raise it with
// portOverlayTestRequestMpSetup).
int portOverlayTakeMpSetup(void);
void portOverlayTestRequestMpSetup(void);
// Online play asked for (netplay's entry pages and policy); the dossier
// offers its tabs other than SETTINGS only while online play is on.
void portOverlaySetInternet(int on);
int portOverlayInternet(void);

// --- Opening, notices, banner (any part of the program) -------------------------------
enum {
    PORT_OVERLAY_TAB_ONLINE = 0, PORT_OVERLAY_TAB_GAME = 1, PORT_OVERLAY_TAB_PLAYER = 2,
    PORT_OVERLAY_TAB_SETTINGS = 3, PORT_OVERLAY_TAB_COUNT = 4,
};
enum {
    PORT_OVERLAY_PAGE_FIND = 0, PORT_OVERLAY_PAGE_HOST = 1, PORT_OVERLAY_PAGE_CHARS = 16,
    PORT_OVERLAY_PAGE_OSK = 17,
};
// Toast corners, in the widget kit's order.
enum {
    PORT_OVERLAY_TOP_RIGHT = 0, PORT_OVERLAY_TOP_LEFT = 1, PORT_OVERLAY_BOTTOM_RIGHT = 2,
    PORT_OVERLAY_BOTTOM_LEFT = 3, PORT_OVERLAY_TOP_CENTRE = 4, PORT_OVERLAY_BOTTOM_CENTRE = 5,
};
int portOverlayIsOpen(void);
// Opens on a tab and page (-1 keeps the last); logs "open" when it was closed.
void portOverlayOpen(int tab, int page);
void portOverlayClose(void);
// A timed notice; returns its id (null text is empty, seconds <= 0 are 4).
int portOverlayToast(const char *title, const char *text, int corner, float seconds);
// The notice that tells how to open the overlay.
int portOverlayOpenHint(int corner, float seconds);
// A notice confirmed by holding button's key and pad button (see buttonKeys).
int portOverlayToastHold(const char *title, const char *text, int corner, float seconds, int button,
                         float holdSeconds, const char *holdLabel);
// A centred question with at most 4 buttons (the first primary).
int portOverlayPopup(const char *title, const char *text, const char *const *buttons, int count,
                     int cancelButton);
// The answer of a notice or question once (-1 until then), and closing one.
int portOverlayResult(int id);
void portOverlayDismiss(int id);
// A line across the top of the screen (null or "" removes it), cut at 127.
void portOverlaySetBanner(const char *text);
// The bridge mutex (snapshot, command queue, data model).
void ovBridgeLock(void);
void ovBridgeUnlock(void);
