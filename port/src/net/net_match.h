// What the net core asks of the match: whether one runs, and the handlers of
// match start ('G') and end ('E') messages.
#pragma once

#include "net/net_core.h"

s32 netMatchActive(void);
void netMatchOnMessage(s32 from, NetReader *r);
void netMatchOnEnd(s32 from, NetReader *r);
