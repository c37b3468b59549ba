// The current player's screen tint and its fades, the body fade, the black
// frames of camera changes, and the two HUD message boxes (the bottom ring of
// pickup and status texts, the top ring of the characters' texts) with the
// debug lines drawn in the top box's place.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

struct TextFont;
struct TextGlyph;

// Bottom box: a ring of texts in solo, one line per player in a match.
#define HUDMSG_BOTTOM_SLOTS 5
#define HUDMSG_BOTTOM_CHARS 100
// Top box: a ring of two texts.
#define HUDMSG_TOP_SLOTS 2
#define HUDMSG_TOP_CHARS 150
// How long a text shows: alone, or cut short while another waits.
#define HUDMSG_BOTTOM_TICKS 120
#define HUDMSG_BOTTOM_TICKS_QUEUED 30
#define HUDMSG_TOP_TICKS 240
#define HUDMSG_TOP_TICKS_QUEUED 60
// Where the bottom box's text starts: this far right of the view's left edge
// (with more than two players the nearer one), and this far above the view's
// bottom (the higher one while the ammo counter, the countdown clock, the
// gadget name or the mission timer takes the bottom line).
#define HUDMSG_BOTTOM_LEFT 30
#define HUDMSG_BOTTOM_LEFT_MANY 10
#define HUDMSG_BOTTOM_RAISE 12
#define HUDMSG_BOTTOM_RAISE_HIGH 40
// Hide bit of the top box while the watch is up.
#define HUDMSG_TOP_HIDE_WATCH 1
// Words the tint emits (pairs of 32-bit words).
#define FADE_TINT_COMMANDS 17

extern char stringbuffer_lowerleft[HUDMSG_BOTTOM_SLOTS][HUDMSG_BOTTOM_CHARS + 1];
extern s32 display_statusbar;
extern s32 status_bar_text_buffer_index;
extern char stringbuffer_top[HUDMSG_TOP_SLOTS][HUDMSG_TOP_CHARS + 1];
extern s32 display_upper_text_window;
extern s32 upper_text_buffer_index;
extern s32 upper_text_window_timer;
extern s32 g_UpperTextDisplayFlag;
// While either is not 0 the tint is drawn solid black.
extern s32 cameraFrameCounter1, cameraFrameCounter2;

// --- Colour screen -------------------------------------------------------------------
void currentPlayerSetFadeColour(s32 r, s32 g, s32 b, f32 frac);
void currentPlayerAdjustFade(f32 maxfadetime, s32 r, s32 g, s32 b, f32 frac);
void currentPlayerSetFadeFrac(f32 maxfadetime, f32 frac);
s32 currentPlayerIsFadeComplete(void);
// The fade step, once per frame.
void currentPlayerUpdateColourScreenProperties(void);
// Appends the tint's commands over the view; nothing at strength 0.
Gfx *currentPlayerDrawFade(Gfx *gdl);

// --- Body fade -----------------------------------------------------------------------
void currentPlayerStartChrFade(f32 duration60, f32 targetfrac);
void currentPlayerTickChrFade(void);

// --- HUD messages --------------------------------------------------------------------
// hudmsgsSetOn clears hide bits of the bottom box, hudmsgsSetOff sets them.
void hudmsgsSetOn(s32 flags);
void hudmsgsSetOff(s32 flags);
void hudmsgBottomShow(const char *mess);
// The bottom box's font: glyph table and font. The stage start and the end
// of the intro's overview put back the small font; the overview's captions
// take the large bold one. Null before the first stage start: the small font.
extern struct TextGlyph *copy_1stfonttable;
extern struct TextFont *copy_2ndfonttable;
// Stage start: the bottom queue empty, nothing on show, no hide bits.
void hudmsgBottomReset(void);
// The bottom box's timing for a frame of ticks (the camera step's text step).
void hudmsgBottomTick(s32 ticks);
Gfx *hudmsgBottomRender(Gfx *gdl);
void hudmsgTopShow(const char *mess);
void jarnviewUpperTextWindowTimerTick(void);
Gfx *hudmsgTopRender(Gfx *gdl);
void jarnviewResetUpperTextDisplay(void);
void jarnviewSetUpperTextDisplayFlag(s32 bits);
void jarnviewClearUpperTextDisplayFlag(s32 bits);

// What the boxes ask of the HUD layout (hud.h): the gadget name or mission
// timer on show, the wide HUD layout with its anchor fraction, and the HUD
// scaling about a point.
s32 hudGadgetNameOrTimerShown(void);
s32 hudLayoutWide(void);
s32 hudAnchorFraction(void);
Gfx *portHudScaleBegin(Gfx *gdl, f32 x, f32 y);
Gfx *portHudScaleEnd(Gfx *gdl);
// The watch's frame counter (frames with watch activity), model state and
// frame for the debug line (the watch's), and the flag set when the watch was
// drawn this frame.
s32 portWatchDbgFrames(void);
s32 portWatchDbgModelState(void);
f32 portWatchDbgModelFrame(void);
extern s32 g_portWatchDrawnThisFrame;

// Texts offered to the bottom box while it accepts them, and the last of them
// (cut to the box's line), for tests.
extern s32 g_HudMsgBottomShown;
#define HUDMSG_BOTTOM_TEXT_MAX 256
extern char g_HudMsgBottomText[HUDMSG_BOTTOM_TEXT_MAX];
// Forgets the switches read once and closes "watchdbg.log" (tests).
void hudmsgTestResetSwitches(void);
