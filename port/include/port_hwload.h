// What the file loader tells the console-speed model: the two calls it makes
// on every load.
#pragma once

#include <stdint.h>

// Charges one cartridge read of romBytes bytes (skipped while the model is
// told that a loader charges its own cost).
void portHwNoteLoad(uint32_t romBytes, int compressed);
// Charges a whole ROM file by its row in the ROM file table.
void portHwNoteFile(int index);
