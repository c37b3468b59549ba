// Netplay's lobby state, as the settings' view lock reads it.
#pragma once

// Non-zero while the netplay session is a lobby session.
int portNetInLobby(void);
// Minimal stand-in state until sessions exist: lets tests enter a lobby.
void portNetSetInLobby(int inLobby);
// Members of the lobby (the pad layer's presence mask follows them).
int portNetMemberCount(void);
