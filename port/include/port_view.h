// View layout on this machine: how many player views the game lays out.
#pragma once

// 1 while a netplay match runs (each machine shows its own player
// full-screen), else the number of local players.
int portViewLayoutPlayers(void);
// 1 while a netplay match runs.
int portViewSolo(void);
// Whether this machine shows the player's view: always, except for players
// other than the local slot in a net match.
int portViewShowsPlayer(int player);
