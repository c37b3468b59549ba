// The demo table. Its rows are the ROM's 14 demo segments; the ROM loader
// points them at the image at start-up.
#include "ramromtable.h"

ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1];

u8 *portRamromFdata(s32 index) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return nullptr;
    for (s32 i = 0; i < index; i++) {
        if (!ramrom_table[i].fdata) return nullptr;
    }
    return ramrom_table[index].fdata;
}

void portRamromRebase(s32 index, u8 *fdata) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return;
    ramrom_table[index].fdata = fdata;
}
