#include "token.h"

s32 tokenReadIo(void) { return 0; }
