// The test cartridge: a synthetic image of the stock cartridge, written from
// the cartridge's file formats out of small assets authored in code. Tests and
// the run command use it where a player would supply their own image.
//
// Extending it: a new game file is one row of kTcFiles (testcart_files.cpp)
// and one asset function; a segment's contents are one function in the
// segment table (testcart_segments.cpp); a new test variant is one row of
// kTcVariants (testcart_build.cpp).
//
// The scripts, the builder and its stages:
// - set-up and build scripts (`install-deps.sh`, `dev.sh`)
// - the maths determinism check (`detcheck/`)
// - the test cartridge builder (`testcart_*.cpp` -> `build/testcart.z64`, `qv_testcart
//   --variant`; `testcart_textures` writes the texture records and the bytes they decode to
//   (the flames', debris', scorch's, impacts' and puffs' textures in plain colours,
//   `tcTexEffectColour`); the four casing models share the key's model in `testcart_files`; the
//   first-person models of the fist, the pistol and the grenade written from
//   `gunmodels_table.h`'s rows in `testcart_guns`, and the thrown grenade's and the rocket's
//   prop models (196, 202) as one-colour boxes in `testcart_models` (`kTcThrownModels`), as are
//   the match weapon sets' other pickup models (`kTcMpWeaponModels`, one file row each in
//   `testcart_files`); models in `testcart_models`, the guard body and head stored under every
//   row of the body/head table in `testcart_chrmodels` (the body's hit boxes numbered as the
//   hit parts 1-15, the head's under the neck group, `kTcGuardBodyBoxes`), animation records in
//   `testcart_anims` (the idles 121 still frames, kneeling and standing up 152, the reactions'
//   records 200 (`TC_ANIM_REACT`; the right jump aside stays short, shared with the players'
//   deaths), at the characters' named places) (the head bob's walk at 0x4144, named in
//   `animlists.h`'s direct list, and run at 0x4070: 28 frames of a constant forward step with a
//   height wave and a head-joint turn), the
//   drawable test level in `testcart_bgx` (with the picture points of a view from room 2), its
//   lamp, puddle and stage-33 copy in `testcart_envrooms.h`, stage 32's (the pickup stage:
//   `tcLevelPickupStan` with a raised spawn tile, `tcLevelPickupSetup`, its six objects in
//   `kTcPickPlaced`, spawn and colours in `testcart_levels.h`) and stage 33's own floors and
//   setup file in `testcart_levels` (`tcLevelDamStan`, `tcLevelDamSetup`, its record indexes,
//   pads, expected rooms and positions (`kTcDamPlaced`), model colours, the door-facing spawn,
//   the spawn within reach of the door and its picture's sample points, the room-1 spawn facing
//   guard A and guard A's box on its picture (`TC_DAM_GUARDA_*`) in `testcart_levels.h`; the
//   characters' pads 6 to 15 (`TC_DAM_PAD_*`), guards A to E after the briefing record
//   (`kTcDamGuards`: C and D refused), then guard A's beret (`TC_DAM_HAT_A`, model 220
//   `PROP_MODEL_BERET`, hung on the guard body's hat switch `CHR_BODY_HAT_SWITCH`) and AI lists
//   0x0402, 0x0403, 4097 and 0x0406 written by the builder's own AI encoder, `testcart_ai`),
//   stage 31 (the test level and stage 33's floors under its names, at stage 57's level scale)
//   with its setup of a lit grenade among crates in room 2 (`tcLevelRefSetup`, records, pads
//   and the spawn facing portal 0 in `testcart_levels.h`), stage 45 (the mechanisms,
//   `tcLevelMechSetup`: the test level and stage 33's floors at stage 45's level scale with an
//   autogun ahead of the spawn, a camera watching it, a vehicle with a three-waypoint path in
//   room 4 and an aircraft, each with its switch-node model (prop models 47-50 of
//   `testcart_mechmodels`: the autogun's switches 1-7, the `skeleton_cctv` camera's head and
//   lens, the vehicle's wheels, cab, wheel box and footprint at switches 1-6 and 10, the
//   aircraft's body, rotors and tail at switches 1-4; switch and matrix counts in
//   `propmodels_table.h`'s `kPropModelJoints`), then a one-screen console with a solid red
//   screen facing the spawn, a four-screen console, a tank (the seven-node tank model of
//   `testcart_tank`: pivots, barrel, hull and turret boxes at its switches; a square turret
//   outline) and a gas container; pads, records and spawn in `testcart_levels.h`), stages 30
//   (the AI run, `tcLevelAiRunSetup`: guards A and B facing the spawn on lists 1025 and 1026
//   and background lists 4096-4098, `tcAiRunLists`) and 34 (the combat run,
//   `tcLevelCombatSetup`: guard C ahead of the spawn on list 1025 then built-in list 1, guard D
//   facing it, hats of kinds 3 and 5 (models 217 and 219, `kTcCombatHats` in
//   `testcart_models`), `tcCombatLists`) in the same form, each guard with a held pistol
//   record, pads, guards, records and spawns in `testcart_levels.h`, stages 46 (a match's duel,
//   `tcLevelDuelSetup`: two armed start pads facing each other) and 48 (the disarm stage,
//   `tcLevelDisarmSetup`: guard E whose list `tcDisarmLists` takes its pistol away and ends the
//   stage, a lit grenade by a crate behind the spawn) in the same form, in `testcart_duel.h`,
//   the eyelid and iris doors (prop models 5 and 6: lids and blades at their switches) in
//   `testcart_mechmodels`, stages 44 (the armed
//   start, `tcLevelArmedSetup`: three start pads, one on no tile, the pistol, 9 mm ammo, watch
//   and cuff) and 47 (the intro stage, `tcLevelIntroSetup`: the same with an overview camera
//   and five swirl points) in the same form, their pads, camera and swirl in
//   `testcart_levels.h`, its one-colour prop models with a bounding-box node and a matrix load
//   (the crate's box a collision list drawn from its instance's vertices; the boxes of the
//   sidearm and the hats report the gun and hat parts, `tcPropHitPart`; the sidearm, model 191,
//   carries its gunfire node at switch 0 and a flash toggle at switch 2 under
//   `skeleton_prop_weapon`) in `testcart_models` (`tcPropModelFile`, named through
//   `propmodels_table.h`), the front end's folder model ("PwalletjarnZ": a cover box and one
//   quad of its own colour under each of the 43 switch entries, untextured lists of type 0
//   drawn in the menus' vertex-colour state; switch 20 shows instead the mission pictures, one
//   collision list of 20 quads on the grid cells that switch entry 21 names, their screen boxes
//   in `testcart_wallet.h`, `testcart_wallet`); the front-end text bank (`LtitleE`) numbered to
//   slot 300 with the menus' slots never empty, and the briefing records of 24 big-endian
//   16-bit fields (`testcart_files`), the one- and four-screen console models (prop models 44
//   and 45, `PROP_MODEL_CONSOLE_ONE`/`FOUR`: a box with screen quads whose switch words name
//   the screen collision lists) in `testcart_consoles`, the monitor pictures in the monitor
//   lists' plain colours (`monitorImageRgb`, `monitor_data.h`), the environment records in
//   `testcart_env`, the head hat table in the code data (`tcWriteHatTable`, `testcart_chrmodels.h`))
// - the display-list encoders and test scenes (`testdl.*`, `qv_testdl <scene> <file>`) and the
//   scene runner built with the tests (`qv_scene <file>`: a scene through the game's video
//   path)
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> TcBytes;

// ---- cartridge layout (the format's fixed places) ----
#define TC_IMAGE_SIZE 0xC00000u /* 12 MiB: the stock cartridge */
#define TC_MAX_IMAGE_SIZE 0x4000000u /* 64 MiB: the largest image a loader takes */

#define TC_HDR_ORDER 0x00
#define TC_HDR_CLOCK 0x04
#define TC_HDR_BOOTADDR 0x08
#define TC_HDR_RELEASE 0x0C
#define TC_HDR_CRC1 0x10
#define TC_HDR_CRC2 0x14
#define TC_HDR_TITLE 0x20
#define TC_HDR_TITLE_LEN 20
#define TC_HDR_GAMEID 0x3B
#define TC_HDR_VERSION 0x3F
#define TC_HDR_TITLE_TEXT "KELDAROTH K42"

// The boot checksum covers the megabyte after the boot code.
#define TC_BOOT_SUM_START 0x1000u
#define TC_BOOT_SUM_LEN 0x100000u
#define TC_BOOT_SEED 0xF8CA4DDCu

// The code data: a "1172" stream (0x11 0x72, then raw DEFLATE) at a fixed
// place; inflated it is the console's data segment at TC_CDATA_VADDR.
#define TC_CDATA_ROMOFS 0x21990u
#define TC_CDATA_SEGSIZE 72704u /* room the segment table gives the stream */
#define TC_CDATA_SIZE 247120u
#define TC_CDATA_VADDR 0x80020D90u
#define TC_CDATA_FILETABLE 0x252C4u
#define TC_CDATA_TEXTABLE 0x28570u
// Where the builder keeps the file names inside the code data: below the
// file table, clear of it and of the texture table.
#define TC_CDATA_NAMEPOOL 0x1C000u
// The head hat table (testcart_chrmodels.h), a place of the builder's own
// below the file names; the program finds it by its rows.
#define TC_CDATA_HATS 0x18000u
#define TC_CDATA_HATS_END 0x18FC0u /* 168 rows of 24 bytes */
// The environment tables (testcart_env.cpp): 47 fog environments, then 3
// sky-only ones; the file names must end below them.
#define TC_CDATA_ENV_TABLE 0x24080u
#define TC_ENV_RECORD 92
#define TC_ENV_COUNT 47
#define TC_CDATA_SKY_TABLE 0x251C0u
#define TC_SKY_RECORD 56
#define TC_SKY_COUNT 3
// Stage 33's far clip distance, which the program's built-in table does not share.
#define TC_ENV_33_FAR 4000.0f
void tcWriteEnvironments(uint8_t *cdata, size_t size);
#define TC_FILE_ROW_SIZE 12
#define TC_TEX_ROW_SIZE 8
#define TC_TEX_END 0xFFFFu /* size field of the row that ends the texture table */

// Game files lie between the last fixed segment before them and the table's
// closing row; the image bank follows that row.
#define TC_FILES_START 0x438760u
#define TC_OBEND_ROMOFS 0x8F7DE0u
#define TC_IMAGES_ROMOFS 0x8F7DF0u /* TC_OBEND_ROMOFS + 16 */
#define TC_IMAGES_SEGSIZE 3075872u
#define TC_IMAGES_STOCK_SUM 3075864u /* sum of the texture sizes in the stock layout */

// Four spare bytes past everything else: forged so the image's CRC-32 equals
// the stock digest.
#define TC_FORGE_OFS (TC_IMAGE_SIZE - 4)

// ---- segments (testcart_segments.cpp) ----
#define TC_SEG_COUNT 31

struct TcSegment {
    const char *name;
    uint32_t romofs;
    uint32_t size;
    // Writes the segment's contents (size bytes, zeroed on entry); null
    // leaves it zero-filled.
    void (*build)(uint8_t *out, uint32_t size);
};
extern const TcSegment kTcSegments[TC_SEG_COUNT];
const TcSegment *tcSegment(const char *name);

// ---- game files (testcart_files.cpp) ----
enum TcStore {
    TC_STORE_RAW,  // stored as is
    TC_STORE_1172, // stored as a "1172" stream
    TC_STORE_ALIAS // a zero-size row: shares the next row's offset
};

struct TcFile {
    const char *name;
    TcStore store;
    void (*build)(TcBytes &out); // the file's plain contents; null for an alias
};
extern const TcFile kTcFiles[];
extern const int kTcFileCount;
const TcFile *tcFile(const char *name);

// ---- textures (testcart_files.cpp) ----
struct TcTexture {
    uint8_t hitSound, hitTexture;
    uint8_t flag3, flag4, flag5, flag6;
    uint32_t size;
};
// The texture table: rows in order, their sizes summing to the stock image
// bank's size.
std::vector<TcTexture> tcTextures(void);
void tcTextureBytes(int index, const TcTexture &t, uint8_t *out);

// ---- helpers (testcart_util.cpp) ----
void tcPut16(uint8_t *p, uint32_t v);
void tcPut32(uint8_t *p, uint32_t v);
uint32_t tcGet32(const uint8_t *p);
void tcAppend16(TcBytes &b, uint32_t v);
void tcAppend32(TcBytes &b, uint32_t v);
void tcAlign(TcBytes &b, size_t to);
// A "1172" stream of the bytes.
TcBytes tcCompress1172(const uint8_t *data, size_t size);
// A text bank: the slot table (big-endian offsets, 0 = empty) and the texts.
TcBytes tcTextBank(const std::vector<const char *> &slots);

uint32_t tcCrc32(const uint8_t *p, size_t n);
// Sets the four bytes at ofs so that the CRC-32 of the whole image equals want.
void tcForgeCrc32(TcBytes &image, size_t ofs, uint32_t want);
// The console's standard boot checksum over the megabyte after the boot code.
void tcBootChecksum(const uint8_t *image, uint32_t *crc1, uint32_t *crc2);

// ---- building (testcart_build.cpp) ----
// The stock test cartridge in native (z64) order.
TcBytes tcBuildStock(void);
// A named variant; false (with the reason in err) for an unknown name.
bool tcBuildVariant(const char *variant, TcBytes &out, std::string &err);
// Names and one-line descriptions of the variants, for --help.
int tcVariantCount(void);
const char *tcVariantName(int i);
const char *tcVariantHelp(int i);
