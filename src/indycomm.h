// The link to a development host that served files and took dumps. No host
// is ever connected on the PC: packets go nowhere and no reply arrives.
#pragma once

#include "console/os.h"

extern s32 g_IndycommInitialised;

void indycommInit(void);
// Whether the host has the file; no host answers, so null and *size unchanged.
void *indycommHostCheckFileExists(const char *name, u32 *size);
// Nothing is written to target; returns 1.
s32 indycommHostLoadFile(const char *name, void *target);

// Reached only from the debug menu and flags that never change on the PC.
void indycommHostRamRomLoad(const char *name, void *target);
void indycommHostSaveFile(const char *name, const void *data, u32 size);
void indycommHostSendDump(const void *data, u32 size);
void indycommHostSendCmd(const char *cmd);
void indyGrabJpg16bit(void);
void indyGrabJpg32bit(void);
void indyGrabRgb16bit(void);
void indyGrabRgb32bit(void);
