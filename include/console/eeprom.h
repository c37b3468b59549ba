// The console library's save-device calls: the cartridge's 4-kilobit EEPROM,
// read and written in 8-byte blocks, and the controller memory-pack probe.
// Served on the PC by port/src/rom/eeprom.cpp; the queue arguments are ignored.
#pragma once

#include "console/os.h"

#define EEPROM_TYPE_4K 1
#define EEPROM_BLOCK_SIZE 8
#define EEPROM_MAXBLOCKS 64
#define EEPROM_BYTES (EEPROM_BLOCK_SIZE * EEPROM_MAXBLOCKS)

// osPfsInit's answer: the accessory is not a memory pack.
#define PFS_ERR_DEVICE 11

// The console's memory-pack record; never filled on the PC.
typedef struct OSPfs OSPfs;

// 1 (a 4-kilobit EEPROM).
s32 osEepromProbe(OSMesgQueue *mq);
// One 8-byte block; -1 for a block of 64 or more.
s32 osEepromRead(OSMesgQueue *mq, u8 block, u8 *buffer);
s32 osEepromWrite(OSMesgQueue *mq, u8 block, u8 *buffer);
// nbytes from block's start; -1 when block * 8 + nbytes passes the end.
s32 osEepromLongRead(OSMesgQueue *mq, u8 block, u8 *buffer, int nbytes);
s32 osEepromLongWrite(OSMesgQueue *mq, u8 block, u8 *buffer, int nbytes);
// PFS_ERR_DEVICE: there is never a memory pack.
s32 osPfsInit(OSMesgQueue *mq, OSPfs *pfs, int channel);
