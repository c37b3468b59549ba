// The console's controller records and requests, as the game was written
// against them. Served on the PC by port/src/input/joy.cpp: every request
// completes at once and a read takes its sample from the PC input layer.
#pragma once

#include "console/os.h"

#define MAXCONTROLLERS 4

// Button bits of OSContPad.button.
#define A_BUTTON 0x8000
#define B_BUTTON 0x4000
#define Z_TRIG 0x2000
#define START_BUTTON 0x1000
#define U_JPAD 0x0800
#define D_JPAD 0x0400
#define L_JPAD 0x0200
#define R_JPAD 0x0100
#define L_TRIG 0x0020
#define R_TRIG 0x0010
#define U_CBUTTONS 0x0008
#define D_CBUTTONS 0x0004
#define L_CBUTTONS 0x0002
#define R_CBUTTONS 0x0001

#define CONT_NO_RESPONSE_ERROR 8
#define CONT_TYPE_NORMAL 5

typedef struct {
    u16 button;
    s8 stick_x;
    s8 stick_y;
    u8 errnum;  // 0 present, CONT_NO_RESPONSE_ERROR absent ("errno" is a libc macro)
} OSContPad;

typedef struct {
    u16 type;
    u8 status;
    u8 errnum;
} OSContStatus;

// The rumble accessory's handle; only the slot index is used.
typedef struct OSPfs {
    s32 status;
    OSMesgQueue *queue;
    s32 channel;
} OSPfs;

s32 osContInit(OSMesgQueue *mq, u8 *bitpattern, OSContStatus *status);
s32 osContStartQuery(OSMesgQueue *mq);
void osContGetQuery(OSContStatus *status);
s32 osContStartReadData(OSMesgQueue *mq);
void osContGetReadData(OSContPad *pads);
s32 osMotorInit(OSMesgQueue *mq, OSPfs *pfs, int channel);
s32 osMotorStart(OSPfs *pfs);
s32 osMotorStop(OSPfs *pfs);
