// Netplay's lobby state, as the settings' view lock reads it.
#pragma once

// Non-zero while the netplay session is a lobby session.
int portNetInLobby(void);
// Minimal stand-in state until sessions exist: lets tests enter a lobby.
void portNetSetInLobby(int inLobby);
// Members of the lobby (the pad layer's presence mask follows them).
int portNetMemberCount(void);
// An integer a room member publishes ("fov": field of view in hundredths of
// a degree, "screen": screen aspect in thousandths); fallback when absent.
int portMpLobbyMemberInt(int slot, const char *key, int fallback);
// Tests publish a member's value (slot 0-3); a null key forgets them all.
void portMpLobbyTestSetMemberInt(int slot, const char *key, int value);
