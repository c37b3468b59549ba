// The file loader's calls into the console-speed model.
#include "port_hwload.h"

#include "port_hwpace.h"

void portHwNoteLoad(uint32_t romBytes, int compressed) { portHwChargeLoad(romBytes, compressed, 1); }

void portHwNoteFile(int index) { portHwChargeFile(index); }
