// View layout (minimal: the layout rule only).
#include "port_view.h"
#include "port_net.h"
#include "game/player/player.h"

int portViewLayoutPlayers(void) { return portNetMatchActive() ? 1 : getPlayerCount(); }

int portViewShowsPlayer(int player) { return !portNetMatchActive() || player == portNetLocalPlayer(); }
