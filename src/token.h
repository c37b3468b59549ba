// The game's option tokens.
#pragma once

#include "console/os.h"

// Reads the option token string; non-zero when the "-d" token is present.
s32 tokenReadIo(void);
// The text after `prefix` of the n-th token (from 1) that begins with it, or
// null. A prefix also matches longer tokens ("-m" matches "-ml0").
const char *tokenFind(int n, const char *prefix);
// Replaces the option token string (the stage loop sets the per-stage one).
void tokenSetString(const char *text);
