// The console-speed model: how long the console would have taken to load a
// stage and to draw a frame, estimated from the work actually done, so that
// the stage loop can hold the simulation for that long (the "classic hitches"
// of the console). Linear cost formulas fed by counters that the loaders,
// the texture decoder, the level code and the renderer raise. Inert unless
// the console-speed pace flag and the classic-hitches setting are both on.
// Main thread only.
#pragma once

#include "console/os.h"
#include "port_hwload.h"

#include <stdint.h>

typedef struct PortHwLoad PortHwLoad;

// Console-speed pace flag, set from the settings (tickhz=hw).
extern s32 portTickHwPaceFlag;
void portTickSetHwPace(s32 on);
// The flag as the tick model and the charges see it: effective only while no
// demo is recorded or played, a stage is running and the watch menu is down.
bool portTickHwPace(void);

// Work counters of a stage load (cleared when it begins): 0-1 collision-tile
// name matching, 2-4 nearest-tile searches, 5 a further tile search, 6 setup
// command lookups, 7 character lookups, 8 guards placed, 9 objects placed,
// 10 textures decoded.
#define HW_WORK_COUNTERS 11
#define HW_WORK_GUARDS 8
#define HW_WORK_OBJECTS 9
#define HW_WORK_TEXTURES 10
extern uint32_t g_PortHwWork[HW_WORK_COUNTERS];

// Texture numbers with a remembered decode cost.
#define HW_TEX_COST_SLOTS 4096
// The game's texture formats with known channel tables.
#define HW_TEX_FORMATS 13
// Range of portHwPaceFields.
#define HW_PACE_MIN_FIELDS 1
#define HW_PACE_MAX_FIELDS 30
// Console counts per millisecond.
#define HW_COUNTS_PER_MS 46875u

// The pace flag portTickHwPaceFlag is set by portTickSetHwPace (from the
// settings). The model acts only while it is effective: the flag on, no demo
// recorded or played, a stage running and the watch menu not up.
bool portHwPaceEffective(void);

// One cartridge read; skipped for 0 bytes, and when yieldToModel is set while
// the suppress counter is positive.
void portHwChargeLoad(uint32_t romBytes, int compressed, int yieldToModel);
// portHwNoteFile's work: charges ROM file row index by its size and
// compressed flag, when the pace is effective and the ROM is loaded.
void portHwChargeFile(int index);
// Nesting counter of loads that charge their own cost: +1 (on) or -1 (off),
// the value returned. Never below 0.
int portHwLoadSuppress(int on);
// The next texture's description, then its decode: the cost is computed,
// remembered by texture number and charged.
void portHwTexInfo(int format, int width, int height, int method, int numcolours, int numimages);
void portHwTexDecoded(int texnum, int zlib, int lod, int explicitlods);
// A texture's read and decode: the remembered decode cost, or romBytes x
// 5.57 us when unknown.
void portHwNoteTexture(int texnum, uint32_t romBytes);
// A background file's header and primary data, read from the ROM image.
void portHwNoteBgHeader(int bgIndex);
// A prop of the setup placed during a stage load (type 9 guards, the object
// types objects).
void portHwNotePropdef(int type);
// Brackets a stage load: Begin (stage loop) clears the work counters;
// Loaded (level loader) computes the modelled load time.
void portHwLoadStageBegin(void);
void portHwLoadStageLoaded(void);
// The modelled stage-load time in ms, cleared by reading; 0 unless the pace
// is effective.
float portHwTakeStageLoadMs(void);
// The modelled video fields of the last drawn frame, 1..30, loads charged
// since the last frame included. The same frame number returns the same
// count without recomputing.
int portHwPaceFields(void);
// The QV_HWCAL line of a demo tick on standard output: the last frame's load
// counters and fields, with the active characters and particles.
void portHwCalLine(int tick, unsigned chrs, int parts);
// The frame formula on a given record and character count, unscaled and
// unclamped.
float portHwPredictMs(const PortHwLoad *load, uint32_t chrs);
// QV_HWDBG is set (any value): the model's and the stage hold's log lines.
int portHwDbg(void);

// --- Test seams ----------------------------------------------------------------

// Modelled load time charged and not yet taken, in ms.
float portHwPendingLoadMs(void);
// The remembered decode cost of a texture in us (0 = unknown).
float portHwTexCostUs(int texnum);
// Forgets the flag, the cached switches, the load times, the counters, the
// texture costs and the frame cache.
void portHwResetForTest(void);
