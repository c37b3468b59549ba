// Cartridge copies through the console's transfer service. Every copy ends at
// once on the PC and posts one message to the ROM queue.
#pragma once

#include "console/os.h"

// Creates the ROM queue (one slot); once at start-up.
void romCreateMesgQueue(void);
// Copies size bytes from the ROM address source (a pointer into the image or
// into memory) to target and waits for the transfer.
void romCopy(void *target, const void *source, u32 size);
// Starts the same copy without waiting; romReceiveMesg waits.
void doRomCopy(void *target, const void *source, u32 size);
void romReceiveMesg(void);
// Rounds target up to 16 and source down to even, copies ((source & 1) +
// length) rounded up to 16 bytes and returns the rounded target plus
// (source & 1): the address of the first wanted byte.
void *romCopyAligned(void *target, const void *source, u32 length);
// Copies size bytes from memory at source to the ROM address target.
void romWrite(const void *source, void *target, u32 size);
void doRomWrite(const void *source, void *target, u32 size);
