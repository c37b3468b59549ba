// What the multiplayer setup reads of room members.
#pragma once

#include "port_net.h"

// An integer a room member publishes ("fov": field of view in hundredths of
// a degree, "screen": screen aspect in thousandths); fallback when absent.
int portMpLobbyMemberInt(int slot, const char *key, int fallback);
// Tests publish a member's value (slot 0-3); a null key forgets them all.
void portMpLobbyTestSetMemberInt(int slot, const char *key, int value);
