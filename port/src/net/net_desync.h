// What the net core hands to the desync checks: state fingerprints ('K').
#pragma once

#include "net/net_core.h"

void netDesyncOnMessage(s32 from, NetReader *r);
