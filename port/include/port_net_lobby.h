// What the multiplayer setup reads of room members.
#pragma once

#include "port_net.h"

// An integer a room member publishes ("fov": field of view in hundredths of
// a degree, "screen": screen aspect in thousandths); fallback when absent.
// This machine's own slot answers from its own settings.
int portMpLobbyMemberInt(int slot, const char *key, int fallback);
// Tests: the room setup's versions forgotten and its publish counter at 0.
void portMpLobbyTestReset(void);
