// Inside the input folder: the console-pad adapter's transport and clock.
// The adapter code reaches the device only through this table, so tests
// replace the HID calls with a fake adapter.
#pragma once

#include "console/os.h"

#define RAPHNET_PATH_MAX 256
#define RAPHNET_PATHS_MAX 16

typedef struct {
    // Paths of the adapter vendor's HID interfaces, at most max.
    int (*enumerate)(char (*paths)[RAPHNET_PATH_MAX], int max);
    void *(*open)(const char *path);  // null on failure
    void (*close)(void *dev);
    // One feature report of len bytes, byte 0 the report id: -1 on failure.
    int (*setFeature)(void *dev, const u8 *buf, int len);
    // Reads a feature report into buf (len bytes at most, byte 0 the report
    // id): the bytes read including byte 0, -1 on failure.
    int (*getFeature)(void *dev, u8 *buf, int len);
    u32 (*ticks)(void);  // milliseconds
    u64 (*micros)(void);
    void (*sleepMs)(u32 ms);
} RaphnetHidOps;

// hidapi's hidraw back end with the monotonic clock.
const RaphnetHidOps *raphnetHidapiOps(void);
// Stops the poller, closes the device, forgets every state and statistic
// and talks through ops from now on (null: hidapi).
void raphnetTestReset(const RaphnetHidOps *ops);
// One pass of the poller at time now; whether it did work.
bool raphnetPollPass(u32 now);
// The accessory address of a block (block * 32 with the block's CRC in the
// low 5 bits) and the CRC of 32 data bytes.
u16 raphnetAccessoryAddress(u16 block);
u8 raphnetDataCrc(const u8 *data);
