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
// The keyboard player's HUD state bits: 0x04 watch shown, 0x10 aiming, 0x20
// crouched, 0x40 dead.
int portKbmPlayerHudState(void);
// The watch's mouse mode is open: mouse codes on L and R are ignored.
extern int g_portWatchMouseOpen;

// The current player's crouch position (0 full squat .. 2 standing).
int portPlayerCrouchPos(void);
// Non-zero while the player drives the tank.
extern int g_PlayerIsInTank;
// The weapon id in a hand (0 right, 1 left).
int getCurrentPlayerWeaponId(int hand);
// A hand's gun state for the input layer's log lines: its action state, the
// weapon a switch goes to and the weapon it came from.
void portPlayerHandLogState(int hand, int *state, int *next, int *prev);
// Non-zero while the current player is in aim mode.
int portPlayerInSightAim(void);
// Asks a hand for a reload when it uses ammunition and nothing is pending;
// the request that was pending.
int attempt_reload_item_in_hand(int hand);
// Asks a hand to change to an item (0 none) cycling in a direction.
void gunRequestHandWeaponChange(int hand, int item, int direction);
// The inventory: entry count, selected index, item id, short and long names.
int jarninvCountTotalItemsInInv(void);
int jarninvGetCurEquippedItem(void);
int jarninvGetTextbyInvIndex(int index);
const char *jarninvGetNameByIndex(int index);
const char *jarninvGetLongNameByIndex(int index);
// A per-pad option (2 look inversion, 3 look-ahead, 4 auto-aim): the pad's
// own value when set (not -1), else the global value.
int portPlayerOptResolve(int which, int own);
// Test seam: controls live forced (0 or 1; -1 follows the stage) and the
// crouch position.
void portPlayerTestSet(int controlsLive, int crouchPos);
// Whether gameplay owns the mouse pointer: a stage runs and the local
// player's controls are live.
int portGameplayHasPointer(void);
