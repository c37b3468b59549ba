// View layout on this machine: in a net match each machine shows only its
// own player, full-screen.
#include "port_view.h"
#include "port_net.h"
#include "game/player/player.h"

int portViewSolo(void) { return portNetMatchActive() ? 1 : 0; }

int portViewLayoutPlayers(void) { return portNetMatchActive() ? 1 : getPlayerCount(); }

int portViewShowsPlayer(int player) { return !portNetMatchActive() || player == portNetLocalSlot(); }
