// What the PC input layer asks of the player code: whether controls are live,
// the keyboard player's match state and the watch's mouse mode.
#pragma once

// Whether the current player's controls are live.
int portJarnControlsLive(void);
// The keyboard player's controls live; a stage with more than one player
// runs; the local match menu is open.
int portKbmControlsLive(void);
int portKbmPlayerInMatch(void);
int portKbmPlayerMenuOpen(void);
// The watch's mouse mode is open: mouse codes on L and R are ignored.
extern int g_portWatchMouseOpen;
