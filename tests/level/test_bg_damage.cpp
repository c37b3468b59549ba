// Damaged bg files: stage 57's file with the smallest change that shows each
// fault class, in a buffer of exactly the file's size whose row gives that
// size. Every damaged table is refused with a line naming the file and the
// fault, and the stage is drawn without rooms; a damaged room list drops
// only its room.
#include "level/bg_fixture.h"

#include <string.h>
#include <sys/mman.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class BgDamage : public BgTest {
  protected:
    // Loads stage 57 from converted bytes held in a buffer of their size.
    std::string loadBytes(const std::vector<uint8_t> &bytes, uint32_t rowSize) {
        file = bytes;
        file_resource_table[index] = {index, BGT_FILE_NAME, file.data()};
        resource_lookup_data_array[index] = {};
        resource_lookup_data_array[index].rom_size = rowSize;
        selected_num_players = 1;
        prepareStage(1);
        heap = (u8 *)mempAllocBytesInBank(BGT_HEAP_BYTES, MEMPOOL_STAGE);
        memaReset(heap, BGT_HEAP_BYTES);
        return captured(2, [&] { lvlStageLoad(57); });
    }
    std::string loadBytes(const std::vector<uint8_t> &bytes) { return loadBytes(bytes, (uint32_t)bytes.size()); }
    // Loads stage 57 from bytes that stay where they are, as a served file does.
    std::string loadInPlace(u8 *bytes, uint32_t size) {
        file_resource_table[index] = {index, BGT_FILE_NAME, bytes};
        resource_lookup_data_array[index] = {};
        resource_lookup_data_array[index].rom_size = size;
        selected_num_players = 1;
        prepareStage(1);
        heap = (u8 *)mempAllocBytesInBank(BGT_HEAP_BYTES, MEMPOOL_STAGE);
        memaReset(heap, BGT_HEAP_BYTES);
        return captured(2, [&] { lvlStageLoad(57); });
    }
    std::vector<uint8_t> file;
};

void put32(std::vector<uint8_t> &b, uint32_t at, uint32_t v) { memcpy(&b[at], &v, 4); }
uint32_t get32(const std::vector<uint8_t> &b, uint32_t at) {
    uint32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}
void putF(std::vector<uint8_t> &b, uint32_t at, float v) { memcpy(&b[at], &v, 4); }

} // namespace

TEST_F(BgDamage, UndamagedFileWithItsSizeLoadsEveryRoom) {
    const TcLevelFile f = tcLevelBgx(TC_BGX_LEVEL);
    std::string err = loadBytes(f.native);
    EXPECT_EQ(getMaxNumRooms(), TC_BGX_ROOMS) << err;
    EXPECT_EQ(bgPortalCount(), TC_BGX_PORTALS);
    EXPECT_EQ(err.find("qv: bg: bg/bgx.seg: "), std::string::npos) << err;
}

// A file that ends with its last room's list, without the padding the
// builder adds: blobs are read in 16-byte units, and the unit that reaches
// past the file's end reads only the file's bytes (in the sanitizer build a
// read past them is an error).
TEST_F(BgDamage, AListThatEndsTheFileLoadsWithoutReadingPastIt) {
    const TcLevelFile f = tcLevelBgx(TC_BGX_LEVEL);
    std::vector<uint8_t> cut = f.native;
    const uint32_t listsEnd = get32(cut, f.at.at("end") + 4) & 0xFFFFFFu;
    ASSERT_LT(listsEnd, cut.size());
    ASSERT_NE(listsEnd % 16, 0u) << "the last list must end inside a 16-byte unit to show the fault";
    cut.resize(listsEnd);
    std::string err = loadBytes(cut);
    ASSERT_EQ(getMaxNumRooms(), TC_BGX_ROOMS) << err;
    err += captured(2, [] {
        for (s32 room = 1; room < getMaxNumRooms(); room++) bgLoadRoomModelData(room);
    });
    for (s32 room = 1; room < getMaxNumRooms(); room++) EXPECT_NE(g_BgRoomInfo[room].model_bin_loaded, 0) << room;
    EXPECT_EQ(err.find("qv: bg: bg/bgx.seg: "), std::string::npos) << err;
    EXPECT_EQ(err.find("outside the file"), std::string::npos) << err;
    cleanup_rooms();
}

// A served file is resolved in place and loads again at the next visit. Its
// resolved addresses must not be read as offsets when the image lies where
// the file-relative form's 0x0F range is.
TEST_F(BgDamage, AServedFileLoadsAgainWhereverTheImageLies) {
    const TcLevelFile f = tcLevelBgx(TC_BGX_LEVEL);
    const size_t bytes = (f.native.size() + 0xFFF) & ~(size_t)0xFFF;
    void *want = (void *)(uintptr_t)0x0F800000u;
    void *at = mmap(want, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == MAP_FAILED || at != want) {
        if (at != MAP_FAILED) munmap(at, bytes);
        GTEST_SKIP() << "0x0F800000 is taken in this process";
    }
    memcpy(at, f.native.data(), f.native.size());
    for (int visit = 0; visit < 2; visit++) {
        std::string err = loadInPlace((u8 *)at, (uint32_t)f.native.size());
        EXPECT_EQ(getMaxNumRooms(), TC_BGX_ROOMS) << "visit " << visit << "\n" << err;
        EXPECT_EQ(bgPortalCount(), TC_BGX_PORTALS) << "visit " << visit;
        EXPECT_EQ(err.find("qv: bg: bg/bgx.seg: "), std::string::npos) << "visit " << visit << "\n" << err;
        cleanup_rooms();
    }
    munmap(at, bytes);
}

TEST_F(BgDamage, DamagedTablesAreRefusedWithTheirLine) {
    const TcLevelFile f = tcLevelBgx(TC_BGX_LEVEL);
    const uint32_t rooms = f.at.at("rooms"), end = f.at.at("end"), portals = f.at.at("portals");
    const uint32_t size = (uint32_t)f.native.size();
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &, uint32_t &)> change;
        std::string line; // after "qv: bg: bg/bgx.seg: "
    };
    const Case cases[] = {
        {"raw address as a table offset", [](std::vector<uint8_t> &b, uint32_t &) { put32(b, 8, 0xFFFF8000u); },
         "the portal table offset 0xFFFF8000 is not an offset into the file"},
        {"misaligned table offset", [&](std::vector<uint8_t> &b, uint32_t &) { put32(b, 4, 0x0F000000u | (rooms + 2)); },
         "the room table offset 0x0F000016 is not a multiple of 4"},
        {"table offset past the file", [](std::vector<uint8_t> &b, uint32_t &) { put32(b, 12, 0x0F3FFFF0u); },
         "the visibility list offset 0x0F3FFFF0 lies outside the file"},
        {"portal table without its zero entry",
         [&](std::vector<uint8_t> &, uint32_t &n) { n = portals + 8 * TC_BGX_PORTALS; },
         "the portal table reaches the end of the file without its zero entry"},
        {"negative blob size",
         [&](std::vector<uint8_t> &b, uint32_t &) {
             const uint32_t a = get32(b, rooms + 24), c = get32(b, rooms + 48);
             put32(b, rooms + 24, c);
             put32(b, rooms + 48, a);
         },
         "room 1's vertex blob at 0x"},
        {"blob running past the file",
         [&](std::vector<uint8_t> &b, uint32_t &) { put32(b, end + 4, 0x0F000000u | (size + 0x100)); },
         "room 5's primary blob at 0x"},
        {"blob offset that is no offset", [&](std::vector<uint8_t> &b, uint32_t &) { put32(b, rooms + 48 + 4, 0x1234); },
         "room 2's primary blob offset 0x00001234 is not an offset into the file"},
        {"room position out of range", [&](std::vector<uint8_t> &b, uint32_t &) { putF(b, rooms + 24 + 12, 1e30f); },
         "room 1's position 1e+30 is out of range"},
        {"misaligned portal polygon",
         [&](std::vector<uint8_t> &b, uint32_t &) { put32(b, portals, get32(b, portals) + 2); },
         "portal 0's polygon offset 0x"},
        {"file shorter than its header", [](std::vector<uint8_t> &, uint32_t &n) { n = 12; },
         "the file holds 12 bytes, less than its header - the stage has no rooms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A loaded stage first, so a refused file must forget its rooms.
        loadBytes(f.native);
        cleanup_rooms();
        std::vector<uint8_t> b = f.native;
        uint32_t n = size;
        c.change(b, n);
        b.resize(n);
        std::string err = loadBytes(b, n);
        EXPECT_NE(err.find("qv: bg: bg/bgx.seg: " + c.line), std::string::npos) << err;
        EXPECT_EQ(g_BgFileForm, 2);
        EXPECT_EQ(getMaxNumRooms(), 0);
        EXPECT_EQ(bgPortalCount(), 0);
        bgRoomsTickUnload();
        bgRoomVisibilityRelated();
        EXPECT_EQ(g_BgNumberOfRoomsDrawn, 0);
    }
}

// A room list with a command the interpreter does not know, or without its
// end: that room is dropped (and stays unloaded), the others load.
TEST_F(BgDamage, DamagedRoomListDropsOnlyItsRoom) {
    struct Case {
        TcBgxVariant v;
        s32 room;
        std::string line;
    };
    const Case cases[] = {
        {TC_BGX_DAMAGED_ROOM, 3, "room 3's primary list has the unknown command 0x4B at "},
        {TC_BGX_ENDLESS_ROOM, 4, "room 4's primary list has no end command - the room is dropped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        std::string err = loadBytes(tcLevelBgx(c.v).native);
        EXPECT_NE(err.find("qv: bg: bg/bgx.seg: " + c.line), std::string::npos) << err;
        EXPECT_EQ(getMaxNumRooms(), TC_BGX_ROOMS);
        for (s32 r = 1; r < TC_BGX_ROOMS; r++) {
            bgLoadRoomModelData(r);
            EXPECT_EQ(g_BgRoomInfo[r].model_bin_loaded != 0, r != c.room) << r;
        }
        // Asking again loads nothing and says nothing more.
        err = captured(2, [&] { bgLoadRoomModelData(c.room); });
        EXPECT_EQ(g_BgRoomInfo[c.room].model_bin_loaded, 0);
        EXPECT_EQ(err, "");
        cleanup_rooms();
    }
}
