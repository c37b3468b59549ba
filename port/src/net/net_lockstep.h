// What the net core hands to lockstep: frames ('I'), frame requests ('N')
// and resent frames ('F').
#pragma once

#include "net/net_core.h"

void netLockstepOnMessage(s32 from, u8 type, NetReader *r);
