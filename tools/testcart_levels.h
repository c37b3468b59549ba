// Level and model files of the test cartridge: a setup, a stan, a bg file and
// a model, authored field by field from the cartridge's file formats.
//
// Each file is written once through TcLevelWriter, which lays every field
// down twice: as the cartridge stores it (big-endian) and as the game reads it
// once the file is converted to this platform's order. Tests compare a
// converted file with the second copy; the builder stores the first.
//
// Self-contained (no other builder file needed), so the unit tests link it on
// its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "game/prop/propmodels_table.h"

#include <map>
#include <string>
#include <vector>

// One authored file.
struct TcLevelFile {
    std::vector<uint8_t> be;     // as the cartridge stores it
    std::vector<uint8_t> native; // as the game reads it once converted; address fields hold their file offset
    std::vector<uint32_t> addrs; // positions of the 32-bit fields that hold the file's address plus an offset
    std::map<std::string, uint32_t> at; // named positions inside the file, for tests that alter it
};

// The converted bytes expected of f when it was loaded at base: native with
// every address field set to base plus its offset (a 32-bit process).
std::vector<uint8_t> tcLevelExpected(const TcLevelFile &f, const uint8_t *base);

// Writes both copies of a file, field by field.
class TcLevelWriter {
public:
    uint32_t pos() const { return (uint32_t)f_.be.size(); }
    // A field whose stored and converted bytes differ as given.
    void pair(const uint8_t *be, const uint8_t *native, size_t n);
    void u8(uint32_t v);
    void u16(uint32_t v); // a 16-bit field: big-endian stored, native once converted
    void u32(uint32_t v); // a 32-bit field: likewise
    void s32(int32_t v) { u32((uint32_t)v); }
    void f32(float v);
    void pair16(uint32_t stored, uint32_t converted); // a 16-bit field the conversion rearranges
    void pair32(uint32_t stored, uint32_t converted); // a 32-bit field the conversion rearranges
    void keep32(uint32_t v);                         // a word the conversion leaves as stored
    void keepBytes(const uint8_t *p, size_t n);      // bytes the conversion leaves as stored
    void zeros(size_t n);
    void offset32(uint32_t off); // a file offset that the conversion turns into an address
    void align(size_t to);       // zero bytes up to a multiple of to
    void mark(const char *name) { f_.at[name] = pos(); }
    // Forward references: reserve a 32-bit field, fill it in later.
    uint32_t reserve32();
    void patch32(uint32_t at, uint32_t v);       // as u32
    void patchOffset32(uint32_t at, uint32_t off); // as offset32
    const TcLevelFile &file() const { return f_; }
    TcLevelFile finish() { return f_; }

private:
    TcLevelFile f_;
};

// Hands out the byte offsets of a file's parts in the order they are asked
// for: laid out before anything is written, so that links point forward.
struct TcLayout {
    uint32_t next;
    uint32_t take(uint32_t bytes) {
        const uint32_t at = next;
        next += bytes;
        return at;
    }
};

// ---- the fixtures ----

// A stage setup: a few waypoints, waygroups, paths and AI lists, pad names,
// object records (door, prop, guard, collectable, ammo, tag, objectives,
// link, rename), one intro record of every type with a credits list, bound
// pads and, last in the file, the pads with their terminator.
TcLevelFile tcLevelSetup(void);
// Collision tiles: three rooms and tiles of 3, 2, 4 and 10 points.
TcLevelFile tcLevelStan(void);
// The collision tiles of stage 57, "TbgxZ": rooms 1 to 3 with linked edges
// and walls, tiles of 3 to 10 points, a special tile (flags 0x02), a step
// neighbour (0x40), a vertical tile, "p" and "q" names and room 1 in two
// runs. The spawn point lies on the "q1a3" tile of room 2.
TcLevelFile tcLevelBgxStan(void);
#define TC_BGX_LEVELSCALE 0.9428571f
#define TC_BGX_FLOOR2_FILE 40
#define TC_BGX_SPAWN_FILE_X 50
#define TC_BGX_SPAWN_FILE_Z 300
// World units: file units divided by the stage's level scale.
#define TC_BGX_SPAWN_X ((float)TC_BGX_SPAWN_FILE_X / TC_BGX_LEVELSCALE)
#define TC_BGX_SPAWN_Z ((float)TC_BGX_SPAWN_FILE_Z / TC_BGX_LEVELSCALE)
#define TC_BGX_SPAWN_FLOOR ((float)TC_BGX_FLOOR2_FILE / TC_BGX_LEVELSCALE)
// ---- stage 33: the test level with its own floors and objects ----
// Floors at the drawn height (file units = room units), named p1a, p1b, p1c
// (room 1: middle, west, east strips), p2a, p3a and p4a (rooms 2 to 4),
// linked only under portals 0 to 2. p1a is white, p1b red.
#define TC_DAM_FLOOR_FILE (-60)
TcLevelFile tcLevelDamStan(void);
// "UsetupdamZ" (and "Ump_setupdamZ", the same bytes): pads, bound pads,
// waypoints, a group, a path, an AI list, the intro and the propDefs
// stream below, in room units.
TcLevelFile tcLevelDamSetup(void);
// The propDefs stream's records by index.
enum TcDamRecord {
    TC_DAM_CRATE_A,      // model box on pad 1, flags 0x100, health 1.5
    TC_DAM_CRATE_B,      // model box on pad 1
    TC_DAM_CRATE_DIFF1,  // pad 4, flags2 0x20: not on difficulty 1
    TC_DAM_CRATE_MP2,    // pad 4, flags2 0x00400000: not with two players
    TC_DAM_CRATE_OFF,    // pad 5, which lies on no tile
    TC_DAM_CRATE_BADMODEL, // model 400
    TC_DAM_CRATE_INSIDE, // inside crate A
    TC_DAM_CRATE_FITTED, // bound pad 10002, flags 0x10
    TC_DAM_PISTOL,       // weapon 4, model 191, pad 3
    TC_DAM_KEY,          // key id 1, pad 2
    TC_DAM_DOOR,         // sliding door on bound pad 10000 in portal 1
    TC_DAM_PANE,         // tinted glass on bound pad 10001 in portal 2
    TC_DAM_SWITCH_OBJ,   // the switch, model box, pad 3
    TC_DAM_SWITCH,       // switch -> door
    TC_DAM_GUARD,        // chrnum 1 on pad 4, AI list 0x0401
    TC_DAM_TAG,          // tag 1 on crate A
    TC_DAM_OBJ0,         // objective 0: destroy tag 1
    TC_DAM_OBJ0_DESTROY,
    TC_DAM_OBJ0_END,
    TC_DAM_OBJ1,         // objective 1, difficulty 2: enter pad 4's room
    TC_DAM_OBJ1_ROOM,
    TC_DAM_OBJ1_END,
    TC_DAM_OBJ12,        // a header numbered 12
    TC_DAM_OBJ12_END,
    TC_DAM_WATCHTEXT,    // briefing page 1
    TC_DAM_GUARD_A,      // the guards of kTcDamGuards, in its order
    TC_DAM_GUARD_B,
    TC_DAM_GUARD_C,
    TC_DAM_GUARD_D,
    TC_DAM_GUARD_E,
    TC_DAM_HAT_A,        // the beret on guard A's head (chrnum 2)
    TC_DAM_RECORDS,      // the end record's index
};
// Prop model numbers the stream uses; the cartridge holds their files under
// the names of the shared prop model table, each drawn in one colour (red,
// green, blue, alpha).
#define TC_DAM_MODEL_BOX PROP_MODEL_CRATE
#define TC_DAM_MODEL_DOOR PROP_MODEL_SLIDEDOOR
#define TC_DAM_MODEL_PANE PROP_MODEL_GLASSPANE
#define TC_DAM_MODEL_KEY PROP_MODEL_KEYCARD
#define TC_DAM_MODEL_PISTOL PROP_MODEL_SIDEARM
#define TC_DAM_MODEL_HAT PROP_MODEL_BERET
#define TC_DAM_RGBA_BOX 0xC08040FFu
#define TC_DAM_RGBA_DOOR 0x4060C0FFu
#define TC_DAM_RGBA_PANE 0x80C0E0FFu
#define TC_DAM_RGBA_KEY 0xE0E020FFu
#define TC_DAM_RGBA_PISTOL 0x404040FFu
#define TC_DAM_RGBA_HAT 0x3050C0FFu
#define TC_DAM_TAG_ID 1
#define TC_DAM_AILIST_ID 0x0401
// Pads (room units): position, and the tile name.
struct TcDamPad {
    float pos[3];
    const char *name;
    int room; // room of the tile that holds it, -1 none
};
#define TC_DAM_PADS 16
// The characters' pads: guard A's, room 1's waypoints, the wall pad (up
// vector's y 0.44), one whose tile name is room 1's but which lies in room 2,
// room 2's waypoints, guards B's and E's, and room 3's behind the door.
#define TC_DAM_PAD_GUARD_A 6
#define TC_DAM_PAD_WAY1A 7
#define TC_DAM_PAD_WAY1B 8
#define TC_DAM_PAD_WALL 9
#define TC_DAM_PAD_MISNAMED 10
#define TC_DAM_PAD_WAY2A 11
#define TC_DAM_PAD_WAY2B 12
#define TC_DAM_PAD_GUARD_B 13
#define TC_DAM_PAD_GUARD_E 14
#define TC_DAM_PAD_ROOM3 15
#define TC_DAM_BOUNDPADS 3
extern const TcDamPad kTcDamPads[TC_DAM_PADS];
extern const TcDamPad kTcDamBoundPads[TC_DAM_BOUNDPADS];
// Stage 33's waypoint graph, written after the bound pads (the header's
// waypoint, group and path words name it; the first graph's rows stay in
// the file, unread): w0 and w1 on room 1's waypoint pads (group 0), w2 and
// w3 on room 2's (group 1), w4 on room 3's (group 2), chained w4 - w0 - w1 -
// w2 - w3 and groups 2 - 0 - 1 (room 3 lies behind room 1's door). w4's
// group number is left to the stage load (-1). Path 0 is open over w0, w1,
// w2; path 1 a loop over w0, w1, w3, w2.
#define TC_DAM_WAYPOINTS 5
#define TC_DAM_WAYGROUPS 3
struct TcDamWaypoint {
    int pad;
    int group;             // as stored; the group that lists it is group(...)
    int32_t neighbours[3]; // -1 ends
};
extern const TcDamWaypoint kTcDamWaypoints[TC_DAM_WAYPOINTS];
struct TcDamWaygroup {
    int32_t neighbours[3]; // -1 ends
    int32_t waypoints[3];
};
extern const TcDamWaygroup kTcDamWaygroups[TC_DAM_WAYGROUPS];
#define TC_DAM_PATHS 2
struct TcDamPath {
    int id;
    bool loop;
    int32_t waypoints[5]; // -1 ends
};
extern const TcDamPath kTcDamPaths[TC_DAM_PATHS];
// The guards after the briefing record: A (body 0, head 57, guard A's pad,
// list 0x0402, vision 20), B (body 6, which carries its own head; clone and
// invincible), C (a pad number past the table), D (a body number past the
// table) and E (random body and head). Hearing 1000 thousandths. C and D are
// refused: the setup's record check reports them as not spawned.
struct TcDamGuard {
    int chrnum, pad, body, ailist, hearing, vision, bitflags, head;
};
#define TC_DAM_GUARDS 5
#define TC_DAM_GUARD_C_PAD 500
#define TC_DAM_GUARD_D_BODY 200
extern const TcDamGuard kTcDamGuards[TC_DAM_GUARDS];
// What the setup makes of the stream on stage 33 (one player or two, any
// difficulty the record is kept on): per created record its prop's first
// room and position, in room units (world = room / TC_DAM_LEVELSCALE) plus
// a height in world units above that (the 4 units every floor object is
// lifted by, and the crate's 40 for what stands on crate A).
#define TC_DAM_LEVELSCALE 0.23364f
#define TC_DAM_WORLD(v) ((float)(v) / TC_DAM_LEVELSCALE)
struct TcDamPlaced {
    int record;
    int room;
    float pos[3]; // room units
    float lift;   // world units added to y
};
#define TC_DAM_PLACED 10
extern const TcDamPlaced kTcDamPlaced[TC_DAM_PLACED];
// Crate B and the key stand on crate A (the crate's height above its own).
#define TC_DAM_CRATE_HEIGHT 40.0f
// The fitted crate: uniformly scaled to fill its 80-unit box (room units)
// with its 40-unit model.
#define TC_DAM_FITTED_SCALE (TC_DAM_WORLD(80) / 40.0f)
// The door's rooms (its tile's and the one beyond), the portal it closes and
// the pane's portal.
#define TC_DAM_DOOR_ROOM2 3
#define TC_DAM_DOOR_PORTAL 1
#define TC_DAM_PANE_PORTAL 2
// A spawn on pad 0 facing the door (world units, heading in degrees).
#define TC_DAM_SPAWN_X TC_DAM_WORLD(0)
#define TC_DAM_SPAWN_Y TC_DAM_WORLD(-60)
#define TC_DAM_SPAWN_Z TC_DAM_WORLD(100)
#define TC_DAM_SPAWN_HEADING 180
// A spawn within reach of the door, facing along the door's portal (world
// units, heading and pitch in degrees): on the part of tile p1a that is floor
// (its first triangle), within the reach of the door's bound pad, the door's
// centre out of view to the right; the eye, 41 file units above the floor,
// looks down so that room 1's floor shows below the door. Fractions of the
// picture's width and height from its top left: where the door stands before
// it opens, where room 3's far wall shows through the open portal, and where
// room 1's floor lies throughout.
#define TC_DAM_DOOR_SPAWN_X TC_DAM_WORLD(-95)
#define TC_DAM_DOOR_SPAWN_Y TC_DAM_WORLD(TC_DAM_FLOOR_FILE)
#define TC_DAM_DOOR_SPAWN_Z TC_DAM_WORLD(-170)
#define TC_DAM_DOOR_SPAWN_HEADING 180
#define TC_DAM_DOOR_SPAWN_PITCH (-35)
#define TC_DAM_DOOR_VIEW_DOOR_FX 0.75f
#define TC_DAM_DOOR_VIEW_DOOR_FY 0.25f
#define TC_DAM_DOOR_VIEW_FLOOR_FX 0.5f
#define TC_DAM_DOOR_VIEW_FLOOR_FY 0.92f
// A spawn in room 1 facing guard A's pad from 110 room units behind it
// (world units, heading in degrees), guard B behind the eye in room 2; and
// the box (fractions of the picture's width and height from its top left)
// that holds guard A's body below the door and above the held gun: the
// guard stands straight ahead just left of the picture's centre, the sky
// and the gun outside the box.
#define TC_DAM_GUARDA_SPAWN_X TC_DAM_WORLD(-50)
#define TC_DAM_GUARDA_SPAWN_Y TC_DAM_WORLD(TC_DAM_FLOOR_FILE)
#define TC_DAM_GUARDA_SPAWN_Z TC_DAM_WORLD(160)
#define TC_DAM_GUARDA_SPAWN_HEADING 180
#define TC_DAM_GUARDA_BOX_X0 0.42f
#define TC_DAM_GUARDA_BOX_X1 0.60f
#define TC_DAM_GUARDA_BOX_Y0 0.40f
#define TC_DAM_GUARDA_BOX_Y1 0.80f
#define TC_DAM_TEXT_OBJ0 0x2C05
#define TC_DAM_TEXT_OBJ1 0x2C06
#define TC_DAM_TEXT_OBJ12 0x2C07
#define TC_DAM_TEXT_WATCH 0x2C08

// ---- stage 32: the pickup stage ----
// The test level again with stage 33's floors (its own level scale; the
// spawn's part a tile of its own), and a
// setup "UsetupcrypZ" (and "Ump_setupcrypZ") that puts six objects on room
// 1's floor within reach (100 units) ahead of the spawn: four to collect (a 9 mm
// magazine, a key with keyflags 0x3, a WPPK renamed with its own pickup text,
// body armour) and two twins that must stay (a key marked uncollectable, a
// magazine taken only by the use action). Models of colours no room uses.
#define TC_PICK_STAGE 32
#define TC_PICK_LEVELSCALE 0.25608f
#define TC_PICK_WORLD(v) ((float)(v) / TC_PICK_LEVELSCALE)
// Room 1's middle strip is cut at z = TC_PICK_CUT_Z (room units): the
// spawn's part ("p1s") lies TC_PICK_RAISE above the rest ("p1a"); level with
// it, as the eye's 175 units above the feet see the objects ahead from the
// floor.
#define TC_PICK_CUT_Z 95
#define TC_PICK_RAISE 0
TcLevelFile tcLevelPickupStan(void);
void tcLevelPickupStanBytes(std::vector<uint8_t> &out);
TcLevelFile tcLevelPickupSetup(void);
void tcLevelPickupSetupBytes(std::vector<uint8_t> &out);
// The propDefs stream's records by index (the rename follows the objects).
enum TcPickRecord {
    TC_PICK_MAGAZINE,
    TC_PICK_KEY,
    TC_PICK_WPPK,
    TC_PICK_ARMOUR,
    TC_PICK_KEY_FIXED,    // flags 0x00100000: never collected
    TC_PICK_MAGAZINE_USE, // flags 0x00080000: only by the use action
    TC_PICK_RENAME,
    TC_PICK_OBJECTS = TC_PICK_RENAME,
};
#define TC_PICK_KEYFLAGS 0x3u
#define TC_PICK_WPPK_TEXT 0x2C09
// Models (scale 1.0 rows of the prop model table) and their colours.
#define TC_PICK_MODEL_MAGAZINE 61
#define TC_PICK_MODEL_KEY 62
#define TC_PICK_MODEL_WPPK 63
#define TC_PICK_MODEL_ARMOUR 64
#define TC_PICK_RGBA_MAGAZINE 0xE020E0FFu
#define TC_PICK_RGBA_KEY 0x20E0E0FFu
#define TC_PICK_RGBA_WPPK 0xF08000FFu
#define TC_PICK_RGBA_ARMOUR 0x8020F0FFu
// The spawn (room units, on p1a) facing -z; objects lie at world offsets
// from it (x, z; ahead is -z).
#define TC_PICK_SPAWN_ROOM_X 0
#define TC_PICK_SPAWN_ROOM_Z 100
#define TC_PICK_SPAWN_X TC_PICK_WORLD(TC_PICK_SPAWN_ROOM_X)
#define TC_PICK_SPAWN_Y TC_PICK_WORLD(TC_DAM_FLOOR_FILE + TC_PICK_RAISE)
#define TC_PICK_SPAWN_Z TC_PICK_WORLD(TC_PICK_SPAWN_ROOM_Z)
#define TC_PICK_SPAWN_HEADING 180
#define TC_PICK_SPAWN_PITCH -44
struct TcPickPlaced {
    int record;
    int model;
    float dx, dz; // world units from the spawn
    bool collected;
};
extern const TcPickPlaced kTcPickPlaced[TC_PICK_OBJECTS];
// ---- stage 31: grenades among crates (the test level again, stage 33's
// floors, stage 57's level scale) ----
// "UsetuprefZ" (solo; a match loads the arena of testcart_arena.h): pads and the propDefs stream below.
TcLevelFile tcLevelRefSetup(void);
#define TC_REF_STAGE 31
enum TcRefRecord {
    TC_REF_GRENADE_LIT,  // weapon 26 on pad 1, timer TC_REF_GRENADE_FUSE
    TC_REF_GRENADE_IDLE, // weapon 26 on pad 2, timer -1, 150 world units away
    TC_REF_CRATE,        // pad 3, flags 0x1 (may fall), health TC_REF_CRATE_HEALTH
    TC_REF_CRATE_INVINCIBLE, // pad 4, flags 0x20000
    TC_REF_KEY,          // pad 5
    TC_REF_CRATE_FAR,    // pad 6 in room 3, more than 480 world units from both grenades
    TC_REF_RECORDS,
};
#define TC_REF_PADS 7
extern const TcDamPad kTcRefPads[TC_REF_PADS];
#define TC_REF_GRENADE_FUSE 60
#define TC_REF_CRATE_HEALTH 0x00001000u // 1/16
#define TC_REF_LEVELSCALE TC_BGX_LEVELSCALE
#define TC_REF_WORLD(v) ((float)(v) / TC_REF_LEVELSCALE)
// The spawn beside pad 0, facing portal 0 and room 2 (world units, degrees):
// on the half of tile p1a that is floor (pad 0 itself lies on the other
// half, where the view would have no room and draw none).
#define TC_REF_SPAWN_X TC_REF_WORLD(-95)
#define TC_REF_SPAWN_Y TC_REF_WORLD(TC_DAM_FLOOR_FILE)
#define TC_REF_SPAWN_Z TC_REF_WORLD(-170)
#define TC_REF_SPAWN_HEADING 0
void tcLevelRefSetupBytes(std::vector<uint8_t> &out);

// ---- stages 44 and 47: the armed start and the intro stage (the test
// level and stage 33's floors at stage 57's level scale) ----
// "UsetupeldZ" (stage 44, and "Ump_setupeldZ"): start pads 0-2 and an intro
// of the pistol, 9 mm ammo, a watch time and a cuff, no camera or swirl: the
// stage plays in first person at once. "UsetuplueZ" (stage 47, and
// "Ump_setuplueZ"): the same, then an overview camera with one caption and
// five swirl points with the record that ends them (two 60-tick segments).
#define TC_ARMED_STAGE 44
#define TC_INTRO_STAGE 47
#define TC_START_LEVELSCALE TC_BGX_LEVELSCALE
#define TC_START_WORLD(v) ((float)(v) / TC_START_LEVELSCALE)
#define TC_START_PADS 3
// Pad 0 lies on p1a facing room 2 (+z), pad 1 on no tile, pad 2 in room 2.
extern const TcDamPad kTcStartPads[TC_START_PADS];
#define TC_START_ITEM 4 // the pistol
#define TC_START_AMMO_TYPE 1 // 9 mm
#define TC_START_AMMO 21
#define TC_START_WATCH_HOURS 14
#define TC_START_WATCH_MINUTES 75
#define TC_START_CUFF 2
// The overview camera (world units, radians): above pad 0, looking along +z
// into room 2 (yaw pi) and a little down; the caption's text id.
#define TC_INTRO_CAM_X TC_START_WORLD(-95)
#define TC_INTRO_CAM_Y (TC_START_WORLD(TC_DAM_FLOOR_FILE) + 120.0f)
#define TC_INTRO_CAM_Z TC_START_WORLD(-170)
#define TC_INTRO_CAM_YAW 3.14159265
#define TC_INTRO_CAM_PITCH -0.2
#define TC_INTRO_CAPTION 0x2C0A
// Swirl points: offsets (x, z) from the player at one height, each segment
// TC_INTRO_SWIRL_SEGMENT ticks, spline scale 0.5.
struct TcSwirlPoint {
    int x, z;
};
#define TC_INTRO_SWIRL_POINTS 5
#define TC_INTRO_SWIRL_HEIGHT 60
#define TC_INTRO_SWIRL_SEGMENT 60
extern const TcSwirlPoint kTcIntroSwirl[TC_INTRO_SWIRL_POINTS];
TcLevelFile tcLevelArmedSetup(void);
TcLevelFile tcLevelIntroSetup(void);
void tcLevelArmedSetupBytes(std::vector<uint8_t> &out);
void tcLevelIntroSetupBytes(std::vector<uint8_t> &out);

// ---- stage 45: the mechanisms (the test level and stage 33's floors at
// stage 45's level scale) ----
// "UsetupimpZ" (and "Ump_setupimpZ"): the start on pad 0 in room 1 facing
// +z; an autogun 300 file units ahead on pad 1 whose rest yaw (towards pad 2)
// lies 60 degrees off the player, its range and top speed such that it sees
// the player at once and comes on target after some 120 ticks (past the
// 60-pass cheat countdown, before the end of a 200-tick run); a camera on
// pad 3 watching the spawn (its look pad 0, both sweep limits its yaw); a
// vehicle on pad 4 in room 4 with a path over waypoints 0-2 (pads 5-7 in
// room 4; the AI interpreter that would start it is not built); an aircraft
// on pad 8 in room 2. Each has its switch-node model (testcart_mechmodels.h).
// Appended after these: a
// one-screen console on pad 9 ahead of the spawn, turned to face it, whose
// screen shows a solid red fill (monitor list 34); a four-screen console on
// pad 10 (lists 32-35), also facing the spawn; a tank on pad 11 in the east
// strip (the seven-node tank model of testcart_tank.h, its turret outline a
// square about the pad, 20 shells in store); a gas container on pad 12.
#define TC_MECH_STAGE 45
#define TC_MECH_LEVELSCALE 0.66f
#define TC_MECH_WORLD(v) ((float)(v) / TC_MECH_LEVELSCALE)
#define TC_MECH_PADS 13
#define TC_MECH_MONITOR_PAD 9
#define TC_MECH_MONITOR4_PAD 10
#define TC_MECH_MONITOR_IMAGE 34
#define TC_MECH_MONITOR_RGB 0xFF0000u
#define TC_MECH_TANK_MODEL PROP_MODEL_TANK
#define TC_MECH_TANK_TURRET_HALF 30.0f
#define TC_MECH_TANK_SHELLS 20
extern const TcDamPad kTcMechPads[TC_MECH_PADS];
#define TC_MECH_SPAWN_X TC_MECH_WORLD(0)
#define TC_MECH_SPAWN_Y TC_MECH_WORLD(TC_DAM_FLOOR_FILE)
#define TC_MECH_SPAWN_Z TC_MECH_WORLD(-150)
#define TC_MECH_SPAWN_HEADING 0
// The autogun's range (world units), top speed (16.16 of a turn a tick) and
// yaw limits (16.16 of a turn either side).
#define TC_MECH_AUTOGUN_AIMDIST 1000
#define TC_MECH_AUTOGUN_SPEED 62
#define TC_MECH_AUTOGUN_LIMIT 32768
// The camera's yaw (16.16 of a turn): from pad 0 towards pad 3, 45 degrees.
#define TC_MECH_CCTV_YAW 8192
// The propDefs stream's records by index.
enum TcMechRecord {
    TC_MECH_AUTOGUN,
    TC_MECH_CCTV,
    TC_MECH_VEHICLE,
    TC_MECH_AIRCRAFT,
    TC_MECH_MONITOR,
    TC_MECH_MONITOR4,
    TC_MECH_TANK,
    TC_MECH_GAS,
    TC_MECH_RECORDS
};
TcLevelFile tcLevelMechSetup(void);
void tcLevelMechSetupBytes(std::vector<uint8_t> &out);

// ---- stages 30 and 34: the AI run and the combat run (the test level and
// stage 33's floors at each stage's level scale) ----
// Guards are body 0 with head 57, hearing 1000 thousandths, vision 250; each
// holds a pistol (a weapon record of the guard's chrnum, flagged as held).
struct TcStageGuard {
    int chrnum, pad, ailist, hat; // hat: a hat model on its head, -1 none
};
#define TC_STAGE_GUARD_BODY 0
#define TC_STAGE_GUARD_HEAD 57
#define TC_STAGE_GUARD_VISION 250
#define TC_STAGE_PISTOL_ITEM 4 // the WPPK, prop model 191
// "UsetupdepoZ" (and "Ump_setupdepoZ"), the AI run: the start on pad 0 in
// room 1 facing +z; guards A and B on pads 1 and 2 at room 1's far side,
// 300 file units ahead, facing the spawn; the AI lists of tcAiRunLists
// (testcart_ai.h: A runs 1025, B 1026, background lists 4096-4098).
#define TC_AIRUN_STAGE 30
#define TC_AIRUN_LEVELSCALE 0.2184789f
#define TC_AIRUN_WORLD(v) ((float)(v) / TC_AIRUN_LEVELSCALE)
#define TC_AIRUN_PADS 3
extern const TcDamPad kTcAiRunPads[TC_AIRUN_PADS];
#define TC_AIRUN_SPAWN_X TC_AIRUN_WORLD(0)
#define TC_AIRUN_SPAWN_Y TC_AIRUN_WORLD(TC_DAM_FLOOR_FILE)
#define TC_AIRUN_SPAWN_Z TC_AIRUN_WORLD(-150)
#define TC_AIRUN_SPAWN_HEADING 0
#define TC_AIRUN_GUARDS 2
extern const TcStageGuard kTcAiRunGuards[TC_AIRUN_GUARDS];
#define TC_AIRUN_CHR_A 1
#define TC_AIRUN_CHR_B 2
// The propDefs stream's records by index.
enum TcAiRunRecord { TC_AIRUN_GUARD_A, TC_AIRUN_GUARD_B, TC_AIRUN_PISTOL_A, TC_AIRUN_PISTOL_B, TC_AIRUN_RECORDS };
TcLevelFile tcLevelAiRunSetup(void);
void tcLevelAiRunSetupBytes(std::vector<uint8_t> &out);
// "UsetuparkZ" (and "Ump_setuparkZ"), the combat run: the start on pad 0,
// armed with the pistol and 9 mm rounds as stage 44, in room 1 facing +z; guard C on pad 1, 250 file units ahead, facing the spawn,
// on list 1025 (its health for one hit, then built-in list 1) with a hat of
// kind 3; guard D on pad 2 behind the spawn's left (out of its view), facing
// C 362 file units away (300 world units), on built-in list 1 with a hat of
// kind 5.
#define TC_COMBAT_STAGE 34
#define TC_COMBAT_LEVELSCALE 1.20648f
#define TC_COMBAT_WORLD(v) ((float)(v) / TC_COMBAT_LEVELSCALE)
#define TC_COMBAT_PADS 3
extern const TcDamPad kTcCombatPads[TC_COMBAT_PADS];
#define TC_COMBAT_SPAWN_X TC_COMBAT_WORLD(0)
#define TC_COMBAT_SPAWN_Y TC_COMBAT_WORLD(TC_DAM_FLOOR_FILE)
#define TC_COMBAT_SPAWN_Z TC_COMBAT_WORLD(-100)
#define TC_COMBAT_SPAWN_HEADING 0
#define TC_COMBAT_GUARDS 2
extern const TcStageGuard kTcCombatGuards[TC_COMBAT_GUARDS];
#define TC_COMBAT_CHR_C 1
#define TC_COMBAT_CHR_D 2
// Hats by kind: 217 is of kind 3, 219 of kind 5.
#define TC_COMBAT_HAT_KIND3 217
#define TC_COMBAT_HAT_KIND5 219
enum TcCombatRecord {
    TC_COMBAT_GUARD_C,
    TC_COMBAT_GUARD_D,
    TC_COMBAT_PISTOL_C,
    TC_COMBAT_PISTOL_D,
    TC_COMBAT_HAT_C,
    TC_COMBAT_HAT_D,
    TC_COMBAT_RECORDS
};
TcLevelFile tcLevelCombatSetup(void);
void tcLevelCombatSetupBytes(std::vector<uint8_t> &out);

// Rooms, visibility commands, portals with point lists and room binaries.
// roomsAfterVis lays the room table out after the visibility commands, which
// makes it unusable: its rooms are then expected to stay as stored.
TcLevelFile tcLevelBg(bool roomsAfterVis = false);
// A model: switch and texture tables, then a node tree with two display-list
// nodes sharing one vertex array and one nested display list, a LOD, a
// switch, a BSP, a primary display-list node and a collision node.
TcLevelFile tcLevelModel(void);
// The counts the model's header record gives for tcLevelModel.
#define TC_LEVEL_MODEL_SWITCHES 2
#define TC_LEVEL_MODEL_TEXTURES 2

// Builder rows: the stored (big-endian) bytes of each fixture.
void tcLevelSetupBytes(std::vector<uint8_t> &out);
void tcLevelStanBytes(std::vector<uint8_t> &out);
void tcLevelBgxStanBytes(std::vector<uint8_t> &out);
void tcLevelDamStanBytes(std::vector<uint8_t> &out);
void tcLevelDamSetupBytes(std::vector<uint8_t> &out);
void tcLevelBgBytes(std::vector<uint8_t> &out);
void tcLevelModelBytes(std::vector<uint8_t> &out);

// ---- model authoring helpers (also used by the converter tests) ----

// Node opcodes the fixtures use.
enum {
    TCM_NULL = 0,
    TCM_HEADER = 1,
    TCM_GROUP = 2,
    TCM_DL = 4,
    TCM_OP07 = 7,
    TCM_LOD = 8,
    TCM_BSP = 9,
    TCM_BBOX = 10,
    TCM_GUNFIRE = 12,
    TCM_SHADOW = 13,
    TCM_OP17 = 17,
    TCM_SWITCH = 18,
    TCM_GROUPSIMPLE = 21,
    TCM_DLPRIMARY = 22,
    TCM_HEAD = 23,
    TCM_DLCOLLISION = 24,
};

// A link into a model file: segment 5 plus the offset.
#define TC_SEG5(off) (0x05000000u | (uint32_t)(off))
// The vertices a collision list draws: the model instance's current copy.
#define TC_SEG4(off) (0x04000000u | (uint32_t)(off))

// A 24-byte node: opcode, then the data, parent, next, prev and child links.
void tcModelNode(TcLevelWriter &w, uint32_t opcode, uint32_t data, uint32_t parent, uint32_t next, uint32_t prev,
                 uint32_t child);
// A 16-byte vertex: x, y, z, flag, s, t and four colour bytes.
void tcModelVertex(TcLevelWriter &w, int x, int y, int z, uint32_t flag, int s, int t, uint32_t rgba);
// One 8-byte display-list command.
void tcModelDlCmd(TcLevelWriter &w, uint32_t w0, uint32_t w1);
// The colour combiner on the vertex colour alone, both cycles (one command):
// for the untextured hand models, which must not draw with whatever texture
// was loaded last.
void tcModelDlShadeCombine(TcLevelWriter &w);
