// High-memory arenas: every address the game holds lies at or above
// 0x10000000, since smaller 32-bit values are console segment addresses.
#pragma once

#include <stdint.h>

#define PORT_ARENA_SIZE 0x4000000u /* 64 MB */

// The memory-bank arena: reserved on the first call, the same block after.
void *portGetMempArena(uint32_t *size);
void portAllocHighReserve(void);
void *portAllocHigh(uint32_t size);
void *portAllocHighDedicated(uint32_t size);
// The port's microsecond clock.
uint64_t portProfNow(void);
