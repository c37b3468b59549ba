// The game's option tokens.
#pragma once

#include "console/os.h"

// Reads the option token string; non-zero when the "-d" token is present.
s32 tokenReadIo(void);
