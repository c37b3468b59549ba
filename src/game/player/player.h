// The per-player record and the current player (minimal: what the view,
// frame-memory and stage code read and write of it).
#pragma once

#include "console/os.h"
#include "game/core/viewport.h"
#include "libzorta/gu/gu.h"

#define MAX_PLAYER_COUNT 4

typedef struct player {
    s16 viewx, viewy;       // the view's size in console pixels
    s16 viewleft, viewtop;  // the view's top-left corner
    s32 watch_animation_state;  // non-zero while the watch is raised or lowered
    // One console viewport per view-record index.
    Vp viewports[2];
    f32 screenwidth, screenheight;
    f32 screenwidthhalf, screenheighthalf;
    f32 screenleft, screentop;
    f32 perspnear, perspfovy, perspaspect;
    Mtx *projectionmtx;
    f32 (*projectionmtxf)[4];
} player;

extern player *g_CurrentPlayer;
// High-resolution mode flag, read by the depth-buffer allocation.
extern s32 resolution;

// 1..4 once the viewports are built (also in the front end).
s32 getPlayerCount(void);
void reset_play_data_ptrs(void);
// 0 players means one record with the full-screen view.
void init_player_data_ptrs_construct_viewports(s32 players);
void shuffle_player_ids(void);
s32 get_nth_player_from_shuffled(s32 i);
void set_cur_player(s32 n);
s32 get_cur_playernum(void);
// How many present players come before playernum in the tick's order.
s32 get_player_position_in_shuffled(s32 playernum);

void currentPlayerSetScreenSize(f32 width, f32 height);
void currentPlayerSetScreenPosition(f32 left, f32 top);
void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect);
void currentPlayerSetCameraScale(void);
void currentPlayerSetProjectionMatrix(Mtx *m);
void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]);

// One-time set-up in the game's initialisation.
void default_player_perspective_and_height(void);
void init_player_gait_object(void);
// Whether the watch (pause) menu is up.
bool portWatchMenuUp(void);

// --- Mission timer (read by the save folders at mission end) ---------------------
// Ticks of the running mission.
extern s32 mission_timer;
s32 getMissiontimer(void);
