// The multiplayer pause and statistics screen: each player's menu over its
// part of the split screen (scores, kills, losses, favourite weapon and
// awards, the shared pause and the quit), the pause, stop-play and game-over
// flags, and what the level, the player code and the HUD ask of them. Game
// thread only; with one player the tick and the drawing do nothing.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Pages of a player's menu (player::mpmenumode).
enum MPWATCH_PAGE {
    MPWATCH_PAGE_AWARDS = 0,
    MPWATCH_PAGE_LOSSES = 1,
    MPWATCH_PAGE_KILLS = 2,
    MPWATCH_PAGE_SCORES = 3,
    MPWATCH_PAGE_PAUSE = 4,
    MPWATCH_PAGE_QUIT = 5,
    MPWATCH_PAGE_QUIT_CONFIRM = 6,
    MPWATCH_PAGE_LEFT = 7,
};

// Number colours of display_text_for_playerdata_on_MP_menu.
enum TEXTCOLORS {
    GREEN_NORMAL = 0,
    GREEN_HIGHLIGHT = 1,
    RED_NORMAL = 2,
    RED_HIGHLIGHT = 3,
    BLUE_NORMAL = 4,
    BLUE_HIGHLIGHT = 5,
};

// The screen's texts.
#define MPWATCH_TEXT_TITLE_PLAY 40981
#define MPWATCH_TEXT_TITLE_OVER_A 40982
#define MPWATCH_TEXT_TITLE_OVER_B 40983
#define MPWATCH_TEXT_TITLE_PAUSED 40984
#define MPWATCH_TEXT_TITLE_PAUSE 40985
#define MPWATCH_TEXT_TITLE_QUIT 40986
#define MPWATCH_TEXT_SCORES 40987
#define MPWATCH_TEXT_PLAYER 40988
#define MPWATCH_TEXT_KILLS 40989
#define MPWATCH_TEXT_LOSSES 40990
#define MPWATCH_TEXT_FAVOURITE 40991
#define MPWATCH_TEXT_CANCEL 40992
#define MPWATCH_TEXT_CONFIRM 40993
#define MPWATCH_TEXT_WAITING 40994
// The menu's sound.
#define MPWATCH_BEEP_SFX 159
// Console frames the gauges stay up after the menu closes.
#define MPWATCH_GAUGE_FRAMES 60

extern s32 g_pausedFlag, who_paused, g_stopPlayFlag, g_gameOverFlag;
extern s32 chevron_glow, chevron_glow_timer, alt_gameover_msg, alt_gameover_msg_timer;

// Per tick, for the current player (pad = player number).
void mpwatchMenuTick(void);
// Draws the current player's menu, or the waiting text of a dead player.
Gfx *mp_watch_menu_display(Gfx *gdl);
// One number ("%d") centred on x with its top at y; a colour outside
// TEXTCOLORS draws nothing.
Gfx *display_text_for_playerdata_on_MP_menu(Gfx *gdl, s32 x, s32 y, s32 number, s32 colour);
// Paging rules for the current player's page.
bool mpwatchMenuCanGoRight(void);
bool mpwatchMenuCanGoLeft(void);
// The paging inputs of a pad (the stick pages only after the centre band).
bool mpwatchIsPlayerPressingRight(s32 pad);
bool mpwatchIsPlayerPressingLeft(s32 pad);
void mpwatchPlayBeep(void);

s32 checkGamePaused(void);
// Locks the players' controls and pauses the match.
void pauseAndLockControls(void);
void mpwatchSetStopPlayFlag(void);
// Clears stop-play, game over and the pause (every stage load).
void mpwatchUnpauseGame(void);
// The match end's freeze: paused with the controls locked, the game-over
// titles and page arrows restarted, game over set.
void mpwatchGameOverFreeze(void);
// Whether the current player's controls are held: never with one player;
// otherwise while play has stopped or its menu is open.
s32 disablePlayerActionsWhenPausedOrInMpMenu(void);
// Whether the current player's gauges are drawn: never at game over, else
// while they are kept up or the menu is open.
s32 mpwatchShouldDisplayGauges(void);

// Test seam: the pad reads of the tick (null: the real pads).
typedef struct MpWatchInput {
    u16 (*pressed)(s32 pad, u16 mask);
    s32 (*stickXInRange)(s32 pad, s32 min, s32 max);
} MpWatchInput;
void portMpWatchTestSetInput(const MpWatchInput *input);
// The flags and timers back to a stage's start.
void portMpWatchResetForTest(void);
