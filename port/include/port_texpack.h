// Texture packs and the crosshair tint: pictures in Data/Textures/Base and
// Data/Textures/Options that replace decoded ROM textures in place, and the
// crosshair texture recoloured with the crosshair_color setting.
#pragma once

#include "console/os.h"

struct tex;
struct sImageTableEntry;

// ---- texture packs (texpack.cpp) ----

// After every decode: replaces the data in place when a picture exists;
// 1 when it replaced.
s32 portTexReplaceRom(struct tex *t, u8 *data, s32 bytes);
// Switches between the base (0) and options (1) pictures and rewrites every
// replaced texture found in the main or model pool.
void portTexContextSet(s32 options);
// An image table entry for a named 64 x 64 picture of the base folder, or
// null.
struct sImageTableEntry *portTexExternal(const char *name);
// Reads "<folder>/<name>.bmp" (relative to the program's folder): 1 with a
// top-down RGBA picture the caller frees, else 0 with a log line. small
// limits the picture to 64 x 64, else 1,024 x 1,024.
s32 texReadBmpFile(const char *folder, const char *name, s32 small, s32 *width, s32 *height, u8 **rgba);
// The same on bytes in memory; path names the file in log lines.
s32 texReadBmpMemory(const char *path, const u8 *file, long size, s32 small, s32 *width, s32 *height, u8 **rgba);
// Encodes the RGBA picture (rows bottom first) into data, a copy of the
// texture's decoded bytes; 1 on success.
s32 texRomEncode(const struct tex *t, u8 *data, s32 bytes, const u8 *rgba, s32 width, s32 height);
// Creates the folder (relative to the program's folder) when missing.
void texEnsureDir(const char *dir);
// Forgets every replacement, miss bit, group flag and named picture (tests).
void portTexPackResetForTest(void);

// ---- crosshair tint (texcrosshair.cpp) ----

// After portTexReplaceRom: captures and tints the crosshair texture.
void portTexCrosshairLoaded(struct tex *t, u8 *data, s32 bytes);
// Re-applies the crosshair_color setting to the loaded crosshair from its
// untinted copy (recapture first re-reads that copy from the pool); 0 when
// there is no copy.
s32 portTexCrosshairRefresh(s32 recapture);
// 1 while the loaded crosshair carries a colour tint.
s32 portTexCrosshairTinted(void);
// A tinted copy of the crosshair for the colour 0xRRGGBB (up to 16), or null.
u8 *portTexCrosshairCopyFor(s32 colour);
// Forgets every remembered crosshair copy whose storage lies in [low, high),
// so that no texture pointer survives the reuse of that memory.
void portTexCrosshairForget(const void *low, const void *high);
// Forgets the untinted copy and the slots (tests).
void portTexCrosshairResetForTest(void);
