// The game's option tokens. Minimal until the stage loop sets the per-stage
// token string: no tokens, so every size takes its default.
#include "token.h"

s32 tokenReadIo(void) { return 0; }
const char *tokenFind(int, const char *) { return nullptr; }
void tokenSetString(const char *) {}
