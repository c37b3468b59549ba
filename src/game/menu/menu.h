// The front-end menu machine as the stage loop, the console-speed model and
// the level module see it (the driver itself: menudriver.h; the multiplayer
// setup: mpsetup.h and mpweapons.h; the match's scores and awards:
// mpscores.h; the pause and statistics screen: mpwatch.h).
//
// Files of this folder:
// - menu machine (`menu`, `menu_frontend`, the settings' option hooks `menuopts.h`)
// - languages and text: the bank table, the id lookup with its error texts and a slot count per
//   bank, the stage banks and the test texts (`lang`)
// - the Japanese glyph cache (`lang_glyphcache`)
// - the fonts' load with the glyph-record check, the text settings, measuring, word wrapping
//   into a bounded destination, the 2D state and rectangle emitters and the tests' record of
//   what was drawn (`text`)
// - the plain and outlined string renderers, the Japanese glyphs and `QV_GLYPHDUMP`
//   (`text_render`)
// - the display-list words they write (`text_gbi.h`) and what the two share (`text_internal.h`)
// - the front-end driver: menu ids, request globals, the menu table, the per-tick driver with
//   its port duties, screen set-ups with the back-buffer parity rule, the switch screen, the
//   run-stage hand-over and its return menus, the title-stage and boot resets, the net match
//   start and the overlay's request (`menudriver`, the handlers' names in `menu_handlers.h`)
// - the front-end test switches: `QV_STAGE`, `QV_MP` and its details, `QV_DEMO`, `QV_MENU` and
//   `QV_CURSOR` (`menuswitches`)
// - the match settings text (writer, reader, a peer's session-only options and their restore)
//   and the net match-start record (builder, header check) (`mpsettext`)
// - the multiplayer setup: its values, the length, scenario, arena, handicap, control-style and
//   aim tables, players, scenarios, teams, limits, lives, the length and aim steps, the bounded
//   setters a match record goes through and the saturating number reader (`mpsetup`)
// - the selectable characters, their display order and labels (`mpsetup_chars`)
// - the weapon sets: the built-in sets, the catalog, the custom set, the random roll with its
//   own generator and the host's resolution of a roll into the custom set (`mpweapons`)
// - the overlay match sheet's view of the setup: rows of choices, applying a choice,
//   characters, cheats, match files and the one-line labels (`mpoverlay`, boundary header
//   `port/include/port_mpov.h`)
// - the folder cursor with its stick, mouse and `QV_DUMP_JARN` lines, its sprite and the three
//   folder tabs (`frontcursor`)
// - the multiplayer menus: the options hub with its limits text and arena draw, the arena grid,
//   scenario and team select (`mpmenus`, state and test seam in `mpmenus.h`; what it asks of
//   the net room in `mpmenus_needs.h`)
// - the per-player character strip with its portraits, the handicap and control-style menus and
//   the panels they share with team select (`mpchars`)
// - the file select and the mode select with the folder model, its instances and switches, the
//   close-up folder background and the `QV_DUMP_JARN` "folderhit" line (`filesel`; the model's
//   switch names and header counts, shared with the cartridge builder, in `walletmodel.h`)
// - the cast roll with its tables, scratch share and camera smoothing, the no-controllers
//   screen and the emulator menu (`castroll`)
// - and what they ask of the intro's backdrop, the cheat menu, the online entry page and the
//   emulator (`filesel_needs.h`)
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
// A change asked from outside the menus (netplay's return to the online
// entry): direct, unless the stage's way back through the switch screen is
// still pending, which would undo it on the next tick; then that pending
// request is pointed at the menu instead.
void frontReturnToMenu(s32 menu);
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
