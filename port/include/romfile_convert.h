// Converters of the cartridge's big-endian level and model files: each
// rewrites a loaded file in place, field by field, into the layout the game
// reads on this platform. Every offset and count read from a file is checked
// against the file's size before it is used; a record that does not fit is
// logged, counted and skipped, never followed out of the file.
#pragma once

#include <stdint.h>

// ---- setup files (stage objects, pads, paths, AI lists, intro) ----
#define SETUP_MIN_BYTES 40u
#define SETUP_HEADER_WORDS 10
#define SETUP_PROPDEF_TYPES 49 /* 0 to 48; 48 ends the list */
#define SETUP_INTRO_TYPES 10   /* 0 to 9; 9 ends the list */
#define SETUP_PAD_BYTES 44u
#define SETUP_BOUNDPAD_BYTES 68u
#define SETUP_WAYPOINT_BYTES 16u
#define SETUP_WAYGROUP_BYTES 12u
#define SETUP_PATH_BYTES 8u
#define SETUP_AILIST_BYTES 8u
#define SETUP_CREDITS_ENTRY_BYTES 12u

// Converts a freshly loaded setup file; 1 when no bounds problem was met,
// else 0 (and 0 for a file under SETUP_MIN_BYTES or a header offset outside
// the file). compiled is the file's compiled copy, always null here.
int romfileSetupConvert(uint8_t *data, uint32_t size, const char *name, const uint8_t *compiled);

// ---- stan files (the floor's collision tiles) ----
#define STAN_MIN_BYTES 16u
#define STAN_TILE_HEADER_BYTES 8u
#define STAN_MAX_POINTS 10u
#define STAN_POINT_BYTES 8u
#define STAN_SMALL_TILE_BYTES 32u /* a tile of 0 to 3 points */

// Converts a freshly loaded stan file: the room table becomes addresses and
// every tile is converted; 1 on success, 0 when the walk stopped.
int romfileStanConvert(uint8_t *data, uint32_t size, const char *name, const uint8_t *compiled);
// Reads the big-endian u16 at p and stores its four nibbles in reverse order
// as a native u16 in its place.
void nibbleReverse(uint8_t *p);

// ---- bg files (rooms, visibility commands, portals) ----
#define BG_MIN_BYTES 20u
#define BG_HEADER_WORDS 5
#define BG_ROOM_BYTES 24u
#define BG_VIS_BYTES 8u
#define BG_PORTAL_ROW_BYTES 8u
#define BG_PORTAL_MAX_POINTS 32u
#define BG_CONVERTED_MAX 64

// Converts a bg file in place, once per run: a file at an address already
// converted is left alone. 1 when converted or already converted, 0 for null
// data or a file under BG_MIN_BYTES.
int romfileBgConvert(uint8_t *data, uint32_t size, const char *name);
// Forgets which bg files were converted (tests: buffers are reused).
void romfileBgForgetConverted(void);

// ---- model files (the node tree of every drawn model) ----
#define MODEL_NODE_BYTES 24u
#define MODEL_STACK_MAX 4096
#define MODEL_DL_MAX_DEPTH 32
#define MODEL_DL_MAX_COMMANDS 32769u
#define MODEL_DL_COMMAND_BYTES 8u
#define MODEL_VERTEX_BYTES 16u
#define MODEL_MAX_VERTICES 32768u
#define MODEL_TEXTURE_ENTRY_BYTES 12u
#define MODEL_OPCODE_COUNT 25 /* opcodes 25 and above have no record */
#define MODEL_SEGMENT 5u       /* links are 0x05000000 + offset into the file */

// Converts a loaded model file in place. numSwitches and numtextures come
// from the model's header record; compiled is its compiled copy, always null
// here. 1 on success; 0 for negative counts, a root past the file, a failed
// allocation, a model with no geometry, or any bounds problem.
int romfileModelConvert(uint8_t *data, uint32_t size, int numSwitches, int numtextures, const char *name,
                        const uint8_t *compiled);
