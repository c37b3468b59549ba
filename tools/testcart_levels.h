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
    TCM_DLPRIMARY = 22,
    TCM_HEAD = 23,
    TCM_DLCOLLISION = 24,
};

// A link into a model file: segment 5 plus the offset.
#define TC_SEG5(off) (0x05000000u | (uint32_t)(off))

// A 24-byte node: opcode, then the data, parent, next, prev and child links.
void tcModelNode(TcLevelWriter &w, uint32_t opcode, uint32_t data, uint32_t parent, uint32_t next, uint32_t prev,
                 uint32_t child);
// A 16-byte vertex: x, y, z, flag, s, t and four colour bytes.
void tcModelVertex(TcLevelWriter &w, int x, int y, int z, uint32_t flag, int s, int t, uint32_t rgba);
// One 8-byte display-list command.
void tcModelDlCmd(TcLevelWriter &w, uint32_t w0, uint32_t w1);
