// The netplay console: subcommands of the in-game console's `net` command
// (portNetConsole, port_net.h) and its auto mode, which readies a guest and
// starts the match on the host once enough members are in the room.
#pragma once

#include "port_net.h"

// The auto mode's step; the facade's per-frame tick calls it after the net tick.
void netConsoleTick(void);
// Test seam: auto mode off.
void netConsoleTestReset(void);
