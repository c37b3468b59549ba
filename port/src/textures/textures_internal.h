// Shared by the pack and crosshair files of this folder.
#pragma once

#include "console/os.h"

// 1 when num is the crosshair's texture number (known once the crosshair
// image's word has been seen as a number).
s32 texCrosshairIsNumber(s32 num);
