// The console models of the test cartridge: a box with one or four screen
// quads in front, each screen a collision list that the model's switch words
// name, so the monitor code draws its animated picture there.
#pragma once

#include <stdint.h>

#include <vector>

#include "game/prop/propmodels_table.h"

// Bounds of each console's box (model units), its colour, and a screen's
// corners (x0, x1, y0, y1) in front of the box at z = the box's zmax + 1.
#define TC_CONSOLE_RGBA 0x303840FFu
#define TC_CONSOLE_ONE_BOUNDS {-40, 40, 0, 80, -20, 20}
#define TC_CONSOLE_FOUR_BOUNDS {-80, 80, 0, 120, -20, 20}

struct TcLevelFile;
// The model file of a console with 1 or 4 screens.
TcLevelFile tcConsoleModelFile(int screens);
void tcConsoleOneBytes(std::vector<uint8_t> &out);
void tcConsoleFourBytes(std::vector<uint8_t> &out);
