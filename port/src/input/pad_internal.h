// Inside the input folder: PC pads. The pad map store with its tokens and
// layout files (padmap), the devices in the four player slots (paddev), the
// evaluation of single bindings and the axis arithmetic (padeval) and the
// per-poll merge into the console samples (padmerge) share this state.
// Main thread only.
#pragma once

#include "console/cont.h"

#include <SDL.h>

#define PAD_SLOTS 4
#define PAD_MAP_ENTRIES 49
#define PAD_MAP_ALTS 3
#define PAD_PORT_ENTRY0 26       // map entries 26-48 are the 23 port actions
#define PAD_TOKEN_MAX 16         // one token, 15 characters
#define PAD_LIST_MAX 64          // one binding list, 63 characters
#define PAD_LAYOUT_NAME_MAX 64
#define PAD_LAYOUT_TYPE_MAX 8
#define PAD_LAYOUT_VAL_MAX 96
#define PAD_LAYOUT_LINE_MAX 1024
#define PAD_LAYOUTS_MAX 48       // layouts of both files together
#define PAD_LAYOUTS_USER_MAX 32  // of those, from the user file
#define PAD_PIN_MAX 48
#define PAD_STYLE_COUNT 12
#define PAD_AXES_LEARNT 32       // raw axes whose rest is learnt
#define PAD_MAX_DEVICES 32       // SDL devices an assignment considers

enum { PAD_STICK_SCALED = 0, PAD_STICK_RAW = 1, PAD_STICK_CALIBRATED = 2 };
enum { PAD_MODE_AUTO = 0, PAD_MODE_PORT = 1, PAD_MODE_P64 = 2 };

// One binding: a raw joystick button, one half of an axis or one hat direction.
typedef struct {
    char kind;  // 'b', 'a', 'h', 0 none
    s16 idx;
    s16 dir;    // axis: +1 / -1; hat: SDL mask 1 up, 2 right, 4 down, 8 left
} PadMapEntry;

// One layout line of a layout file.
typedef struct {
    char name[PAD_LAYOUT_NAME_MAX];
    char mtype[PAD_LAYOUT_TYPE_MAX];
    char mname[PAD_LAYOUT_NAME_MAX];
    char msub[PAD_LAYOUT_NAME_MAX];
    int noxy;
    int isP64;
    char val[PAD_MAP_ENTRIES][PAD_LAYOUT_VAL_MAX];
} PadLayout;

typedef char PadTokens[PAD_MAP_ENTRIES][PAD_TOKEN_MAX];

// --- Map store (padmap) ----------------------------------------------------------
extern const char *const sPadMapNames[PAD_MAP_ENTRIES];
extern const u16 sPadMapMask[14];
extern const char *const sPadRawFallback[18];
extern const char *const sPadStyleNames[PAD_STYLE_COUNT];
extern PadMapEntry s_PadMap[PAD_SLOTS][PAD_MAP_ENTRIES];
extern PadMapEntry s_PadMapAlt[PAD_SLOTS][PAD_MAP_ENTRIES][PAD_MAP_ALTS];
extern int s_PadMapCustom[PAD_SLOTS];
extern int s_PadMapSeeded[PAD_SLOTS];
extern int s_PadIsP64[PAD_SLOTS];
extern char s_PadLayoutWant[PAD_SLOTS][PAD_LAYOUT_NAME_MAX];
extern int s_PadLayoutUser[PAD_SLOTS];
extern PadLayout s_Layouts[PAD_LAYOUTS_MAX];
extern int s_LayoutIsUser[PAD_LAYOUTS_MAX];
extern int s_LayoutCount;
extern int s_PadStyle[PAD_SLOTS];
extern int s_RaphnetStyle[2];

int inputMapEntryIndex(const char *name);
int inputParseMapToken(const char *text, PadMapEntry *e);
void inputSetMapList(int slot, int entry, const char *list, int markCustom);
void inputMapTokenText(const PadMapEntry *e, char *buf, int len);
char *inputTrim(char *text);
void inputLoadLayouts(void);
int inputLoadLayoutFile(const char *path, int isUser);
int inputLayoutMatches(const PadLayout *l, SDL_GameController *gc);
int inputLayoutWantIndex(int slot);
void inputLayoutTagSlot(int slot);
const char *inputDefaultTokensForSlot(int slot, SDL_GameController *gc, PadTokens tokens);
void inputDefaultTokensBuiltin(SDL_GameController *gc, PadTokens tokens);
// Resolves one layout value for a controller into out (PAD_TOKEN_MAX);
// layout and entry name the value for the log line of a token left out.
void inputLayoutResolve(SDL_GameController *gc, const char *value, char *out, int layout, int entry);
void inputAxisToken(SDL_GameController *gc, SDL_GameControllerAxis axis, int dir, char *out);
void inputBindToken(char *out, SDL_GameControllerButtonBind bind, int dir);
// The direction letter of a hat value in tokens: u, else d, else l, else r.
char inputHatLetter(int mask);
int inputIsP64Pad(SDL_GameController *gc);
void inputRawFallbackTokens(int slot, PadTokens tokens);
int inputRawFallbackLacks(int slot, SDL_Joystick *joy, int row);
int inputPadStyle(SDL_GameController *gc);
const char *inputPadButtonName(int style, int button);
const char *inputPadAxisName(int style, int axis, int dir);
int inputMapEntryFriendly(int slot, int entry, char *buf);
// Something a bind text reads changed (a map entry, a controller mapping):
// the kept bind texts are built again when next asked for.
void inputBindsChanged(void);
int inputMapEntrySdlName(int slot, int entry, char *buf);
// The SDL mapping name of one binding on a controller slot ("a", "leftx+").
int inputBindingSdlName(int slot, const PadMapEntry *e, char *buf);
int inputAxisInverted(SDL_GameController *gc, SDL_GameControllerAxis axis);
int inputAxisTriggerByMapping(int slot, int rawAxis);
int inputCapIsControl(int entry, const PadMapEntry *binding);
void inputPadWriteVals(int slot, const char *const lists[PAD_MAP_ENTRIES]);
void inputSlotStyleSet(int slot, int style);
int inputLoadMappingDb(void);
// Applies a whole token set to a slot (seeded, not custom).
void inputApplyTokens(int slot, const PadTokens tokens);
// Every entry of a slot unbound.
void inputClearMap(int slot);
// The family term of a controller: "xbox", "ps", "switch" or "other".
const char *inputPadFamily(SDL_GameController *gc);

// --- Devices in slots (paddev) ----------------------------------------------------
extern SDL_GameController *s_Pads[PAD_SLOTS];
extern SDL_Joystick *s_Joys[PAD_SLOTS];
extern int s_PadRaphnet[PAD_SLOTS];
extern SDL_JoystickID s_PadInstance[PAD_SLOTS];
extern int s_PadHasRumble[PAD_SLOTS];
extern int s_PadStickMode[PAD_SLOTS];
extern u32 s_PadAxisRestSeen[PAD_SLOTS];
extern u8 s_PadPinFallback[PAD_SLOTS];
extern SDL_JoystickID s_P1Instance;
extern int s_RaphnetClaimChan;
extern int s_PinFreshSlot;
extern int s_RaphnetOpenTries;
extern const char *const sStickModeName[3];

void inputAssignSlotsEx(int rebuild);
int inputOpenDevice(int slot, int index);
void inputCloseController(int slot);
void inputSetBgInput(int on);
void inputBackendHints(void);
int inputDeviceIsRaphnetClass(int index);
int inputPinPresent(int slot, const u8 *used, int count);
int inputSlotOpenToAuto(int slot, const u8 *used, int count);
void inputNoteFallback(int slot);
void inputLogSlots(const char *event);
void inputSwapLog(int slot);
// The SDL event watch (eventwatch), its device handlers, and whether the
// pad start-up has run (device events are ignored before).
int inputEventWatch(void *userdata, SDL_Event *ev);
bool inputPadsStarted(void);
void inputDeviceAdded(int index);
void inputDeviceRemoved(SDL_JoystickID instance);
// The slot's joystick: its own, or its controller's.
SDL_Joystick *inputSlotJoystick(int slot);
// Test seam: every slot closed, start-up not run, assignment controls reset.
void portInputPadTestReset(void);

// --- Options these files read (set through portInputSetOption) -----------------------
typedef struct {
    int deadzone, deadzoneLook, triggerThreshold;
    float stickScale;
    SDL_atomic_t overlayPad;
    int swapSticks[PAD_SLOTS];
    int hidapi, rawinput, wgi, wgiExplicit, xinput, dinput;
    int bgInput;
    char pin[PAD_SLOTS][PAD_PIN_MAX];
    s16 calib[PAD_SLOTS][8][2];
    int calibSet[PAD_SLOTS];
    int inputMode[PAD_SLOTS];
    int rumble, pads;
    int slotRumble[PAD_SLOTS], lrClassic[PAD_SLOTS], gadgetSwitch[PAD_SLOTS];
    int p1ViewPad, p1ViewKbm;  // p1_view is "pad" / "kbm"
    char p1SettingsFor[PAD_PIN_MAX];
} PadOptions;
extern PadOptions g_PadOpt;
// The [input] keys of the pads; 1 when the key is one of them.
int inputPadSetOption(const char *key, const char *value);
// Options back to their initial values, the map store emptied.
void inputPadOptionsReset(void);
// Data/Devices/<id>.qvdevice relative to the program folder (null for an id
// that is no file name); the first call moves records of the old Devices folder.
const char *inputDevRecPath(const char *id);
void inputDevRecEnsureDir(void);
// Whether id is a device id ("kbm", "raphnet0", "raphnet1" or 32 hex
// digits); out gets its file-name form (hex lower-cased).
bool inputDevRecIdValid(const char *id, char out[33]);
// Once per controller read: when slot 0's device is not the one whose
// settings [input] holds, saves them to its record and loads the new
// device's record. Its memory of slot 0 back to the start (tests).
void inputP1DeviceSettingsCheck(void);
void inputP1DeviceCheckTestReset(void);
// Loads device id's record into player 1's settings; 1 when it existed.
int inputDevRecLoad(int slot, const char *id, int isPad);
// The claim: a slot's press noted while the window is open (the merge),
// player 1's device set by press-to-assign, the window focus (the event
// watch), and the claim back to its start (tests).
void inputP1NotePress(int slot);
void inputP1SetDevice(int pad);
extern volatile int s_WindowFocused;
// Test seam: the watch's latches and swallow state back to the start.
void inputEventWatchTestReset(void);
void inputP1ClaimTestReset(void);
// Pins a device to a slot for this run (not saved) and rebuilds the slots.
void inputAssignPin(int slot, const char *want);
// Press-to-assign's probe joysticks closed and forgotten.
void inputAssignProbesClose(void);

// --- Capture, layouts and press-to-assign (padcap, padlayout, padassign) ------------
// The control just captured or pressed for an assignment: the merge keeps
// its slot silent until it is released (slot -1 none).
typedef struct {
    int slot;
    PadMapEntry entry;
} PadCapHold;
extern PadCapHold s_PadCapHold;
void inputPadCapHoldSet(int slot, const PadMapEntry &e);
// The slot a running, unfinished capture watches (-1 none).
int inputPadCaptureSlot(void);
// A slot whose layout carries the console tag leaves port mode for auto.
void inputLayoutReconcileMode(int slot);
// A name as it stands in a layout line: control characters dropped, the
// separators of the line's fields (a device name's `|`, `,`, `;`; a layout
// name's `|`) turned into `/`, surrounding blanks trimmed, cut to fit cap.
void inputLayoutCleanDeviceName(const char *in, char *out, size_t cap);
void inputLayoutCleanName(const char *in, char *out, size_t cap);
// Test seams: capture, hold and assignment back to idle.
void inputPadCaptureTestReset(void);
void inputAssignTestReset(void);

// --- Evaluation (padeval) -----------------------------------------------------------
s32 inputAxisScaleDz(s32 x, s32 dz);
s32 inputAxisScale(s32 x);
s32 inputAxisScaleLook(s32 x);
s8 inputRawUnits(s32 axis);
void inputCircleToOctagon(s32 *x, s32 *y);
void inputCalibApply(int idx, float rx, float ry, OSContPad *pad);
s32 inputAxisRest(int idx, int axis, s32 now);
int inputEntryDown(SDL_Joystick *joy, int idx, const PadMapEntry *e);
float inputEntryLevel(SDL_Joystick *joy, int idx, const PadMapEntry *e);
int inputMapAxis(int idx, int axis);
// Console units of a scaled value: v * 85 / 32768.
static inline s32 inputConsoleUnits(s32 v) { return v * 85 / 32768; }
// Whether a map entry (primary or an alternate) is held.
int inputMapEntryHeld(SDL_Joystick *joy, int slot, int entry, int skipAxes);
// Chord records back to rest; a slot's chord buttons looked up again.
void inputChordReset(void);
void inputChordForget(int slot);

// --- Capture baseline (padcap) ---------------------------------------------------------
// A device's state when a capture starts: what is already held or off
// centre then is not the player's answer.
#define PAD_BASE_BUTTONS 64
#define PAD_BASE_AXES 32
#define PAD_BASE_HATS 8
struct PadBaseline {
    int nb, na, nh;  // inputs read, at most the array sizes
    u8 btn[PAD_BASE_BUTTONS];
    s16 axis[PAD_BASE_AXES];
    u8 hat[PAD_BASE_HATS];
    s16 gcAxis[SDL_CONTROLLER_AXIS_MAX];  // left as they were when taken without a controller
};
void padBaselineTake(SDL_Joystick *joy, SDL_GameController *gc, PadBaseline *b);

// --- Merge (padmerge) ------------------------------------------------------------------
// Side values of each slot's last merge: digital move (x right, y up), the
// second stick and whether the merge produced one, and the C-mute and
// stick-swap latch deadlines the twin-stick read arms.
extern s8 s_PadDigMove[PAD_SLOTS][2];
extern s8 s_PadRightX[PAD_SLOTS], s_PadRightY[PAD_SLOTS];
extern int s_PadHasRight[PAD_SLOTS];
extern u32 s_PadRightCMute[PAD_SLOTS];
extern u32 s_PadSwapSticks[PAD_SLOTS];
// The console-mode chord records back to rest (padslot).
void inputSlotChordsReset(void);
int inputSlotAnyButtonDown(int slot);
void inputTwinCommit(int idx, OSContPad *pad, s32 mx, s32 my, s32 lx, s32 ly, int stickWritten);
void portInputPadMergeTestReset(void);

// --- Console-pad adapter (raphnet) -----------------------------------------------
// A channel's latest sample (each output optional): 1 pad, 0 no pad, -1
// error or bad channel; the same status without the values.
int portRaphnetPoll(int channel, u16 *buttons, s8 *x, s8 *y);
int portRaphnetPeek(int channel);
// Motor on or off: 0 accepted, -1 bad channel or a failed inline write.
int portRaphnetRumble(int channel, int on);
// The adapter is open, or being reconnected after it was lost.
int portRaphnetAvailable(void);
const char *portRaphnetName(void);
// The adapter's own polling is never suspended from now on (the pad tools).
void portRaphnetProbeMode(void);
