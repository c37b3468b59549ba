// The text settings the folder tabs change until the font code has them
// (weak): each only returns its argument.
#include "console/os.h"

#define WEAK __attribute__((weak))

WEAK s32 setTextSpacingInverted(s32 spacing) { return spacing; }
WEAK s32 setTextOrientation(s32 orientation) { return orientation; }
