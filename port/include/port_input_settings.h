// What the PC input layer offers the settings: its [input] options, the
// keyboard and mouse binds with their device file, and the few questions
// about player 1's devices that the setting getters ask.
#pragma once

// --- [input] options -----------------------------------------------------------

// Applies one [input] key from text (the settings file or the store path);
// non-zero when the key is known.
int portInputSetOption(const char *key, const char *value);
// Applies one global port-action option (detonate_use_reload,
// shoot_next_prev, no_aim_crouch, always_walk, player%d_profile).
int portJoyPortSetOption(const char *key, const char *value);
// Current integer value of an option: 1 and *out, 0 for an unknown key.
int portInputOptionGet(const char *key, int *out);
int portJoyPortOptionGet(const char *key, int *out);
// Sets an option from an integer (the option registry); non-zero when known.
int portInputOptionSet(const char *key, int v);
int portJoyPortOptionSet(const char *key, int v);
// Before a pad%d_<entry> key is stored, writes out the rest of that pad's
// built-in map, so the one key does not unbind the others (0 for other keys
// or an empty slot).
int portInputPadSeedForKey(const char *key);
// A pad back to its built-in map (not for adapter channels); 1 when done.
int portInputPadResetDefaults(int dev);
// Devices: 0 keyboard and mouse, n the n-th slot that holds a pad.
// Writes a pad's whole map out as settings keys (1 when it has a slot).
int portInputPadSeedMap(int dev);
// Binds one more raw control token to a pad map entry and saves it; a
// null, empty or "-" token unbinds it. 1 when stored.
int portInputPadBindSet(int dev, const char *name, const char *token);
// What a pad map entry of a device reads as ("unbound" when nothing).
int portInputDeviceBindText(int dev, const char *name, char *buf, int len);
// "pad%d_<name>" of the device's slot into buf; 0 without a slot.
int portInputDeviceIniKey(int dev, const char *name, char *buf, int len);
// 1 + the number of slots holding a device; a device's slot (-1 none); a
// slot's device index (-1 empty).
int portInputDeviceCount(void);
int portInputDeviceSlot(int dev);
int portInputSlotDevice(int slot);
// A one-line label ending in a newline (one static buffer).
const char *portInputDeviceLabel(int dev);
int portInputDeviceIsRaphnet(int dev);
// Console-class hardware; runs the console control styles now.
int portInputDeviceIsP64(int dev);
int portInputDeviceModeIsP64(int dev);
// Stored input mode: 0 auto, 1 port, 2 console styles; set saves it.
int portInputDeviceModeRaw(int dev);
void portInputDeviceModeSet(int dev, int isP64);
// Control styles: codes 0-11, -1 auto. Get filters second-pad styles out.
int portInputStyleGet(int slot);
int portInputStyleRaw(int slot);
int portInputDeviceStyleGet(int dev);
void portInputDeviceStyleSet(int dev, int style);
const char *portInputStyleName(int code);
int portInputStyleCode(const char *name);
// The pad in the slot is mapped in the console pad layout (never in a net
// match or above slot 3); the test seam forces a slot (-1 follows the pad).
int portInputPadIsConsolePad(int slot);
void portInputPadConsoleTestSet(int slot, int consoleLayout);
// The slot serving player playernum as the second pad of family fam (0-3).
int portInputSecondPadIndex(int playernum, int fam);
// The keyboard and mouse device record's full path (old records moved first).
const char *portInputKbmRecPath(void);
// Current values written into a new settings file (0 or 1).
int portJoyPortDetonateUseReload(void);
int portJoyPortShootNextPrev(void);
int portJoyPortNoAimCrouch(void);
// Per-pad options (which: 0 always_walk, 1 detonate_use_reload, 2 look_updown,
// 3 look_ahead, 4 auto_aim); set writes the settings key pad%d_<name>.
int portJoyPortPadOptGet(int pad, int which);
void portJoyPortPadOptSet(int pad, int which, int v);

// Whether the overlay's bind sheet is capturing a key or button for a binding.
int portBindCaptureActive(void);

// Player 1's device: 0 keyboard and mouse, 1 a pad (settled by the claim).
int portInputP1Device(void);
// p1_hybrid off, player 1 a pad and slot 0 holding a device.
int portInputP1KbmMuted(void);
// The front end opens the claim window for the intro (1) and closes it (0);
// each call settles a pending claim.
void portInputP1ClaimWindow(int open);
// p1_view is "pad"; the overlay chord option (0-2); the window has focus.
int portInputP1ViewPad(void);
int portInputOverlayPadChord(void);
int portInputWindowFocused(void);
int portTouchIsPlayer(void);

// --- Keyboard and mouse binds --------------------------------------------------

#define VIDEO_BIND_KEYS 4          // codes per control
#define VIDEO_CONTROL_COUNT 22     // the console pad's controls, a .. look_right
#define VIDEO_PORT_BIND_SLOTS 32   // key-bind slots for port actions
#define VIDEO_BINDFLAG_MOVE_STICK_UPGRADED 1

// Input codes above the scancodes: mouse buttons Left, Middle, Right, X1, X2,
// then the wheel moving up and down.
#define VIDEO_CODE_MOUSE_LEFT 512
#define VIDEO_CODE_WHEEL_UP 517
#define VIDEO_CODE_WHEEL_DOWN 518

// Port actions: count, name (null beyond the last), default key list text
// (empty beyond the last), and the index of mouse_unlock.
int portJoyPortBindCount(void);
const char *portJoyPortBindName(int i);
const char *portJoyPortBindDefault(int i);
int portJoyPortActMouseUnlock(void);
int portJoyPortActClassicToggle(void);
int portJoyPortActZoomIn(void);
int portJoyPortActZoomOut(void);
int portJoyPortActOneShot(int i);
int portJoyPortAlwaysWalk(void);

enum {
    PORTACT_RELOAD, PORTACT_USE, PORTACT_WALK, PORTACT_RUN, PORTACT_WALK_TOGGLE, PORTACT_PREV_WEAPON,
    PORTACT_NEXT_WEAPON, PORTACT_PREV_INVENTORY, PORTACT_NEXT_INVENTORY, PORTACT_CROUCH_TOGGLE, PORTACT_CROUCH_HOLD,
    PORTACT_WATCH_PREV, PORTACT_WATCH_NEXT, PORTACT_WATCH_OBJECTIVES, PORTACT_DETONATE, PORTACT_ZOOM_IN,
    PORTACT_ZOOM_OUT, PORTACT_MENU_ACCEPT, PORTACT_MENU_BACK, PORTACT_MOUSE_UNLOCK, PORTACT_CLASSIC_TOGGLE,
    PORTACT_WATCH_UP, PORTACT_WATCH_DOWN, PORTACT_COUNT
};

// The slot of a bind key: a game control (*isPortAction 0) or a port action
// (*isPortAction 1); -1 when the key is neither.
int videoFindBindSlot(const char *key, int *isPortAction);
// The four codes of a slot (0 = none), null out of range.
int *videoBindCodes(int slot, int isPortAction);
// A game control's name, default key list text and pad bits (0 for the
// stick and look directions).
const char *videoControlBindName(int slot);
const char *videoControlBindDefault(int slot);
unsigned short videoControlBindMask(int slot);
// The name of one input code in a bind list; null when it has none.
const char *videoBindCodeName(int code);
// 1 when the code is the F1 key.
int videoBindIsF1(int code);
// Parses a comma list of up to four key names into codes, item by item:
// returns the number of items refused (each logged); the rest are kept.
int videoParseBindValue(const char *text, int codes[VIDEO_BIND_KEYS], const char *key);
// Comma-joined key names of the bound codes; empty when none.
void videoBindToText(const int codes[VIDEO_BIND_KEYS], char *buf, int n);
// Applies one bind line of a game control or port action; the key
// move_stick_upgraded sets VIDEO_BINDFLAG_MOVE_STICK_UPGRADED. Non-zero when
// the key was a bind key.
int videoApplyBindLine(const char *key, const char *value, int *flags);
// Every control and port action back to its default keys; no port action
// counts as bound.
void videoKbmBindsReset(void);
// Reads the [binds] section of Data/Devices/kbm.qvdevice: 1 when the file
// has one, 0 when it is missing or has none.
int videoKbmBindsLoad(int *flags);
// Writes the binds into the device file's [binds] section, keeping its
// other lines (at most 256); non-zero on success. Nothing is written under
// QV_WINDOW or QV_NOINISAVE.
int videoKbmBindsSave(void);
// Port actions the file had no line for drop each default key another bind
// already holds; non-zero when anything changed (the binds then need saving).
int videoPortBindNewDefaults(void);
// Marks a port action as bound by the player.
void videoPortBindMarkBound(int slot);
// Writes a whole [binds] section; a device record's [device] header.
#include <stdio.h>
void portVideoKbmBindsAppend(FILE *out);
void portInputDevRecHeader(FILE *f, const char *id);
// Every port action, then every game control, back to its default keys
// through the settings setter (which stores and saves them).
void portVideoBindsResetDefaults(void);

// Test seam: every [input] option back to its initial value.
void portInputTestResetOptions(void);
// Test seam: the device file's path (null = the program folder's).
void videoKbmTestSetPath(const char *path);
