// Languages of the text banks (minimal: no text bank is loaded yet).
#include "game/menu/lang.h"

s32 j_text_trigger;

void langInit(void) {}
