// Languages of the text banks (minimal: the Japanese-text flag only).
#pragma once

#include "console/os.h"

// The Japanese-text flag, set from the ROM's language at start.
extern s32 j_text_trigger;

// One-time set-up of the languages.
void langInit(void);
