// The demo table (stand-in: the rows and the ROM loader's two hooks).
#pragma once

#include "console/os.h"

#define RAMROM_DEMO_COUNT 14

typedef struct ramrom_struct {
    u8 *fdata;  // the demo's recorded data
    s32 locked; // the highest unlocked stage the attract mode needs for it
} ramrom_struct;

// 14 demos and a null row that ends the table.
extern ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1];

// The row's data when every row before it has data, else null.
u8 *portRamromFdata(s32 index);
// Points demo index (0 to 13) at fdata; other indices are ignored.
void portRamromRebase(s32 index, u8 *fdata);
