// Builds collision-tile files in the bound (converted) form for the tests:
// tiles with explicit points and links by tile index, and square grids.
#pragma once

#include "game/level/stan.h"

#include <stdint.h>

#include <vector>

struct StanPt {
    int x, y, z;
    int link; // index of the tile across the edge from this point, -1 = wall
};

struct StanTileSpec {
    uint32_t id;
    int room;
    int special;
    std::vector<StanPt> pts;
    int c = 0, d = 1, e = 2; // the triple
    int rgb[3] = {0, 0, 0};
};

class StanFile {
public:
    int add(const StanTileSpec &t) {
        tiles_.push_back(t);
        return (int)tiles_.size() - 1;
    }
    StanTileSpec &tile(int i) { return tiles_[(size_t)i]; }
    // Lays the file out and binds it; the bound file.
    StandFile *bind();
    StandTile *at(int i) const { return addr_[(size_t)i]; }
    int count() const { return (int)tiles_.size(); }
    ~StanFile();

private:
    std::vector<StanTileSpec> tiles_;
    std::vector<uint32_t> mem_;
    std::vector<StandTile *> addr_;
};

// A cols x rows grid of square tiles of side size from (0, 0), each with its
// four points in the order (x0, z0), (x0, z1), (x1, z1), (x1, z0) (edges west,
// north, east, south). room(col, row) and y(col, row) give each tile's room
// and height; tile index = first + row * cols + col; the border is walls.
// Returns first, the index of the grid's first tile.
struct StanGrid {
    int cols, rows, size;
    int (*room)(int col, int row);
    int (*y)(int col, int row);
};
int stanAddGrid(StanFile &f, const StanGrid &g);
int stanGridIndex(const StanGrid &g, int col, int row);
// A grid's rooms: 1 for the first row, 2 for the second, and so on.
inline int stanRowRoom(int, int row) { return row + 1; }
// One tile of room 1 covering 0..1000 in x and z, floor at 0, walls all
// round, added to f and bound as the level's tiles.
void stanBindOneRoom(StanFile &f);

// Returns to the unbound state with both scales 1.
void stanUnbindForTest();

// A file as it reaches the level world without the ROM layer's conversion:
// the first tile's address, big-endian room offsets (one per room run of the
// tiles, none when withRooms is false), then the tiles of a laid-out fixture
// with gaps[i] zero words before tile i, the words of tail, a 0 word and the
// bytes "unst" that end the tiles in memory.
const uint32_t kStanRawEndWord = 0x74736e75u;
struct StanRawFile {
    std::vector<uint32_t> mem;
    StandFile *file() { return (StandFile *)mem.data(); }
    // Word index of tile i.
    std::vector<size_t> tileAt;
};
StanRawFile stanRawFrom(const StanFile &f, const std::vector<int> &gaps, const std::vector<uint32_t> &tail,
                        bool withRooms = true);
