// One player record of the test's own as the only and current player, the
// records and number before it put back afterwards (records an earlier test
// left in the other slots would make the settings read as a match's).
#pragma once

#include "game/player/player.h"

#include <string.h>

class OnePlayer {
public:
    void install(player *p) {
        savedCurrent_ = g_CurrentPlayer;
        memcpy(savedPointers_, g_playerPointers, sizeof savedPointers_);
        savedNum_ = player_num;
        for (player *&q : g_playerPointers) q = nullptr;
        memset(p, 0, sizeof *p);
        g_CurrentPlayer = g_playerPointers[0] = p;
        player_num = 0;
        installed_ = true;
    }
    void restore() {
        if (!installed_) return;
        g_CurrentPlayer = savedCurrent_;
        memcpy(g_playerPointers, savedPointers_, sizeof savedPointers_);
        player_num = savedNum_;
        installed_ = false;
    }

private:
    player *savedCurrent_ = nullptr;
    player *savedPointers_[MAX_PLAYER_COUNT] = {};
    s32 savedNum_ = 0;
    bool installed_ = false;
};
