/*
 * Lays test tiles out in memory as one collision-tile file and loads it into the level code. Tiles
 * are added singly or as a grid, linked by tile index; bind() then places them all, encodes the
 * links and loads the result. The unconverted copy is made from those placed tiles, so bind() must
 * come first. The loaded file lies in the StanFile's own memory, hence the unload in its
 * destructor.
 */
#include "stan_fixture.h"

#include <string.h>

// Up to three points take 32 bytes and each further point adds 8, so four points take 40.
static int stanBytes(size_t points) { return points <= 3 ? 32 : 8 + 8 * (int)points; }

StandFile *StanFile::bind() {
    // Header: 0, first tile, one entry per room run, 0.
    std::vector<int> runStarts;
    // A room that comes back later gets a second entry: rooms 1, 1, 2, 1 start runs at tiles 0, 2
    // and 3.
    for (size_t i = 0; i < tiles_.size(); i++)
        if (i == 0 || tiles_[i].room != tiles_[i - 1].room) runStarts.push_back((int)i);
    size_t header = 8 + 4 * (runStarts.size() + 1);
    std::vector<size_t> offs;
    size_t p = header;
    for (const StanTileSpec &t : tiles_) {
        offs.push_back(p);
        p += (size_t)stanBytes(t.pts.size());
    }
    size_t total = p + 8;
    // The zero fill also supplies the 0 ending the room list and the 0 words after the last tile.
    mem_.assign(total / 4 + 1, 0);
    uint8_t *base = (uint8_t *)mem_.data();
    StandFile *file = (StandFile *)base;
    file->stanfile = 0;
    file->ptr_firstroom = tiles_.empty() ? nullptr : (StandTile *)(base + header);
    for (size_t r = 0; r < runStarts.size(); r++) file->rooms[r] = (StandTile *)(base + offs[(size_t)runStarts[r]]);
    addr_.clear();
    // Links count 8-byte units from 128 bytes before the first tile, so that tile encodes as 16
    // and 0 is left to mean a wall. After a four-point first tile, the second is 16 + 5 = 21.
    uint8_t *linkBase = base + header - 128;
    for (size_t i = 0; i < tiles_.size(); i++) {
        const StanTileSpec &s = tiles_[i];
        StandTile *t = (StandTile *)(base + offs[i]);
        addr_.push_back(t);
        t->id = s.id;
        t->room = (u32)s.room;
        t->mid.special = (u16)s.special;
        t->mid.r = (u16)s.rgb[0];
        t->mid.g = (u16)s.rgb[1];
        t->mid.b = (u16)s.rgb[2];
        t->tail.pointCount = (u16)s.pts.size();
        t->tail.headerC = (u16)s.c;
        t->tail.headerD = (u16)s.d;
        t->tail.headerE = (u16)s.e;
        for (size_t k = 0; k < s.pts.size(); k++) {
            StandTilePoint &pt = t->points[k];
            pt.x = (s16)s.pts[k].x;
            pt.y = (s16)s.pts[k].y;
            pt.z = (s16)s.pts[k].z;
            int l = s.pts[k].link;
            pt.link = l < 0 ? 0 : (u16)((base + offs[(size_t)l] - linkBase) / 8);
        }
    }
    stanLoadFile(file);
    return file;
}

StanFile::~StanFile() {
    if (!mem_.empty()) stanUnbindForTest();
}

void stanUnbindForTest() {
    stanLoadFile(nullptr);
    stanResetHits();
}

int stanGridIndex(const StanGrid &g, int col, int row) { return row * g.cols + col; }

void stanBindOneRoom(StanFile &f) {
    StanGrid g = {1, 1, 1000, nullptr, nullptr};
    stanAddGrid(f, g);
    f.bind();
}

int stanAddGrid(StanFile &f, const StanGrid &g) {
    int first = f.count();
    for (int row = 0; row < g.rows; row++) {
        for (int col = 0; col < g.cols; col++) {
            int x0 = col * g.size, x1 = x0 + g.size, z0 = row * g.size, z1 = z0 + g.size;
            int y = g.y ? g.y(col, row) : 0;
            StanTileSpec t;
            t.id = (uint32_t)(stanGridIndex(g, col, row) + 1) << 8;
            t.room = g.room ? g.room(col, row) : 1;
            t.special = 0;
            // In a 2 x 2 grid with first 0, tile 1 (column 1, row 0) links west to 0 and north to
            // 3; east and south fall off the grid and give -1.
            auto at = [&](int c, int r) { return c < 0 || r < 0 || c >= g.cols || r >= g.rows ? -1 : first + stanGridIndex(g, c, r); };
            t.pts = {{x0, y, z0, at(col - 1, row)},
                     {x0, y, z1, at(col, row + 1)},
                     {x1, y, z1, at(col + 1, row)},
                     {x1, y, z0, at(col, row - 1)}};
            f.add(t);
        }
    }
    return first;
}

StanRawFile stanRawFrom(const StanFile &f, const std::vector<int> &gaps, const std::vector<uint32_t> &tail,
                        bool withRooms) {
    std::vector<int> runStarts;
    for (int i = 0; withRooms && i < f.count(); i++)
        if (i == 0 || f.at(i)->room != f.at(i - 1)->room) runStarts.push_back(i);
    StanRawFile raw;
    raw.mem.assign(2 + runStarts.size() + 1, 0);
    for (int i = 0; i < f.count(); i++) {
        raw.mem.resize(raw.mem.size() + (size_t)(i < (int)gaps.size() ? gaps[(size_t)i] : 0), 0);
        raw.tileAt.push_back(raw.mem.size());
        const StandTile *t = f.at(i);
        size_t words = (size_t)stanTileSize(t->tail.pointCount) / 4;
        raw.mem.insert(raw.mem.end(), (const uint32_t *)t, (const uint32_t *)t + words);
    }
    raw.mem.insert(raw.mem.end(), tail.begin(), tail.end());
    raw.mem.push_back(0);
    raw.mem.push_back(kStanRawEndWord);
    // Byte offsets: with one room run and no gaps the header is 4 words, so the entry is 16,
    // stored byte-swapped.
    for (size_t r = 0; r < runStarts.size(); r++)
        raw.mem[2 + r] = __builtin_bswap32((uint32_t)(raw.tileAt[(size_t)runStarts[r]] * 4));
    size_t header = 2 + runStarts.size() + 1;
    // Set after the last insertion, since growing the vector may move its buffer. A copy of the
    // struct would still hold the original's address here.
    raw.mem[1] = (uint32_t)(uintptr_t)(raw.mem.data() + header);
    return raw;
}
