// Cartridge copies: the console's peripheral transfers, which complete at
// once on the PC. The data-cache maintenance around them has nothing to do.
#include "rom.h"

#include "romdata.h"

static OSMesgQueue sRomQueue;
static OSMesg sRomQueueSlot[1];
static OSIoMesg sRomIoMesg;

void romCreateMesgQueue(void) { osCreateMesgQueue(&sRomQueue, sRomQueueSlot, 1); }

// A copy before start-up created the queue still has somewhere to report.
static void romEnsureQueue(void) {
    if (sRomQueue.msgCount == 0) romCreateMesgQueue();
}

void doRomCopy(void *target, const void *source, u32 size) {
    romEnsureQueue();
    osPiStartDma(&sRomIoMesg, 0, OS_READ, (u32)(uintptr_t)source, target, size, &sRomQueue);
}

void romReceiveMesg(void) {
    romEnsureQueue();
    osRecvMesg(&sRomQueue, nullptr, OS_MESG_BLOCK);
}

void romCopy(void *target, const void *source, u32 size) {
    doRomCopy(target, source, size);
    romReceiveMesg();
}

void *romCopyAligned(void *target, const void *source, u32 length) {
    const uintptr_t src = (uintptr_t)source;
    const uintptr_t odd = src & 1;
    u8 *to = (u8 *)(((uintptr_t)target + 15) & ~(uintptr_t)15);
    const u8 *from = (const u8 *)(src - odd);
    u32 n = (u32)((odd + length + 15) & ~(uintptr_t)15);
    // The rounding reads up to 16 bytes past what was asked for; never past
    // the end of the image.
    u32 romSize = 0;
    const u8 *rom = romdataTablesImage(&romSize);
    if (rom && from >= rom && from < rom + romSize && (u32)(rom + romSize - from) < n) n = (u32)(rom + romSize - from);
    romCopy(to, from, n);
    return to + odd;
}

void doRomWrite(const void *source, void *target, u32 size) {
    romEnsureQueue();
    osPiStartDma(&sRomIoMesg, 0, OS_WRITE, (u32)(uintptr_t)target, (void *)source, size, &sRomQueue);
}

void romWrite(const void *source, void *target, u32 size) {
    doRomWrite(source, target, size);
    romReceiveMesg();
}
