// The front-end menu machine as the stage loop, the console-speed model and
// the level module see it (the driver itself: menudriver.h; the multiplayer
// setup: mpsetup.h and mpweapons.h; the match's scores and awards:
// mpscores.h; the pause and statistics screen: mpwatch.h).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

#include "game/menu/menudriver.h"
#include "game/menu/mpscores.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpwatch.h"
#include "game/menu/mpweapons.h"

// QV_STAGE_AFTER's default: driver ticks before the launch.
#define MENU_STAGE_LAUNCH_DEFAULT_TICKS 120

// The gun-barrel intro's current mode.
extern u8 gunbarrel_mode;

// The running menu (the stage loop's pacing reads it).
s32 get_currentmenu(void);
// A stage entered from the front end is being played: the running menu is
// the run-stage hand-over, which stays current for the whole stage.
bool portStageRunning(void);
// The gun-barrel intro is in the phase whose ticks are held to field rate.
bool portGunbarrelClampPhase(void);
// The boot reset of the front-end state.
void initGameData(void);

// A seat's look up/down inversion, auto-aim and look-ahead switches, 0 or 1:
// the seat's pad option when it has one, else the game's option
// (playeropts.cpp).
s32 portPlayerLookUpright(s32 seat);
s32 portPlayerAutoAim(s32 seat);
s32 portPlayerLookAhead(s32 seat);

// --- Front end and watch ---------------------------------------------------------------
// Requests a front-end menu: through the switch screen when reload is
// non-zero, else directly; a stage or the emulator first asks for the
// standard screen set-up.
void frontChangeMenu(s32 menu, s32 reload);
// Set to 1 when a real press ends a demo; the front end reads it.
extern s32 prev_keypresses;
// The title-stage reset, at every load of the front end.
void init_menus_or_reset(void);
void load_font_tables(void);
void init_watch_at_start_of_stage(void);
// The front end's driver for a tick, and the running menu's drawing.
void menu_init(void);
Gfx *menu_jump_constructor_handler(Gfx *gdl);

// Crosshair colour choices of the HUD options (watchrows.cpp): the count, a
// choice's name, the current choice (-1 when the colour is not listed) and
// storing a choice.
s32 portXhairCount(void);
const char *portXhairName(s32 i);
s32 portXhairIndex(void);
void portXhairApply(s32 i);

// Forgets the launch switch's state, so a test can read it again.
void portMenuLaunchResetForTest(void);
// The mouse pointer over the open watch (watchmouse.cpp).
Gfx *portWatchMouseDraw(Gfx *gdl);
