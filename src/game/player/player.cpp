// The per-player records (minimal: records, the current player and the tick
// order, kept in player-number order).
#include "game/player/player.h"

#include <string.h>

static player sPlayers[MAX_PLAYER_COUNT];
static s32 sPlayerCount;
static s32 sCurPlayerNum;
static s32 sShuffled[MAX_PLAYER_COUNT];

player *g_CurrentPlayer;
s32 resolution;

s32 getPlayerCount(void) { return sPlayerCount; }

void reset_play_data_ptrs(void) {
    memset(sPlayers, 0, sizeof sPlayers);
    sPlayerCount = 0;
    sCurPlayerNum = 0;
    g_CurrentPlayer = nullptr;
}

void init_player_data_ptrs_construct_viewports(s32 players) {
    if (players < 1) players = 1;
    if (players > MAX_PLAYER_COUNT) players = MAX_PLAYER_COUNT;
    sPlayerCount = players;
    for (s32 i = 0; i < players; i++) {
        player *p = &sPlayers[i];
        // One view fills the picture; more share it in halves and quarters.
        p->viewx = players > 2 ? 160 : 320;
        p->viewy = players > 1 ? 120 : 240;
        p->viewleft = (players > 2 && (i & 1)) ? 160 : 0;
        p->viewtop = players == 2 ? (s16)(i * 120) : (players > 2 && i >= 2) ? 120 : 0;
        sShuffled[i] = i;
    }
    set_cur_player(0);
}

void shuffle_player_ids(void) {
    for (s32 i = 0; i < sPlayerCount; i++) sShuffled[i] = i;
}

s32 get_nth_player_from_shuffled(s32 i) {
    return (i >= 0 && i < sPlayerCount) ? sShuffled[i] : 0;
}

void set_cur_player(s32 n) {
    if (n < 0 || n >= MAX_PLAYER_COUNT) return;
    sCurPlayerNum = n;
    g_CurrentPlayer = &sPlayers[n];
}

s32 get_cur_playernum(void) { return sCurPlayerNum; }

s32 get_player_position_in_shuffled(s32 playernum) {
    for (s32 i = 0; i < sPlayerCount; i++) {
        if (sShuffled[i] == playernum) return i;
    }
    return 0;
}

void currentPlayerSetScreenSize(f32 width, f32 height) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->screenwidth = width;
    g_CurrentPlayer->screenheight = height;
    g_CurrentPlayer->screenwidthhalf = width * 0.5f;
    g_CurrentPlayer->screenheighthalf = height * 0.5f;
}

void currentPlayerSetScreenPosition(f32 left, f32 top) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->screenleft = left;
    g_CurrentPlayer->screentop = top;
}

void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect) {
    if (!g_CurrentPlayer) return;
    g_CurrentPlayer->perspnear = near;
    g_CurrentPlayer->perspfovy = fovy;
    g_CurrentPlayer->perspaspect = aspect;
}

void currentPlayerSetCameraScale(void) {}

void currentPlayerSetProjectionMatrix(Mtx *m) {
    if (g_CurrentPlayer) g_CurrentPlayer->projectionmtx = m;
}

void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]) {
    if (g_CurrentPlayer) g_CurrentPlayer->projectionmtxf = mf;
}

// Nothing of the player's perspective, height or gait exists yet to set up.
void default_player_perspective_and_height(void) {}
void init_player_gait_object(void) {}

// The watch menu is not written yet, so it is never up.
bool portWatchMenuUp(void) { return false; }

// --- Mission timer (read by the save folders at mission end) ---------------------
// Minimal: no player movement adds to it yet.
s32 mission_timer;
s32 getMissiontimer(void) { return mission_timer; }
