// The home computer started from the test cartridge's ROM and snapshots: the
// start-up's steps, a few frames of the snapshots' program with keys held,
// and the files that are missing, short or odd (each logged once, leaving
// the machine stopped without reading past the file).
#include <gtest/gtest.h>

#include "game/files/file.h"
#include "game/homecomputer/hc_files.h"
#include "game/homecomputer/hc_internal.h"
#include "hc_fixture.h"
#include "level/level_fixture.h"
#include "romdata.h"
#include "testcart_homecomputer.h"
#include "test_text.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace hc_start_test {

namespace {

u16 gHeld;
void noConsume(void) {}
u16 heldPad(s32 pad, u16 mask) { return pad == 0 ? (u16)(gHeld & mask) : 0; }
s32 centred(s32, s32, s32) { return 0; }
const SpecPadSource kPad = {noConsume, heldPad, centred, centred};

class HcStart : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(0);
        saved_ = {ptr_spectrum_roms, ptr_pc_keyboard_table_alloc, ptr_300alloc, ptr_6000alloc};
        spectrumSetPadSourceForTest(&kPad);
        gHeld = 0;
    }
    void TearDown() override {
        spectrumSetPadSourceForTest(nullptr);
        ptr_spectrum_roms = saved_[0];
        ptr_pc_keyboard_table_alloc = saved_[1];
        ptr_300alloc = saved_[2];
        ptr_6000alloc = saved_[3];
        spec_stopped = 0;
        LevelTest::TearDown();
    }
    // Starts snapshot id; what the start-up logged.
    static std::string startLog(u8 id) {
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { init_spectrum_game(id); }); });
        return out + err;
    }
    // The game file row of name served from bytes (stored as is) instead of
    // the cartridge's copy.
    static void serveInstead(const char *name, const std::vector<uint8_t> &bytes) {
        const s32 index = fileGetIndex(name);
        ASSERT_GT(index, 0) << name;
        romdataFileServeOnRequest(index);
        file_resource_table[index].hw_address = (u8 *)bytes.data();
        resource_lookup_data_array[index].rom_size = (u32)bytes.size();
        resource_lookup_data_array[index].poolRemaining = 0;
    }
    static unsigned attr(int row, int col) { return ptr_spectrum_roms[tcSpecAttr(row, col)]; }
    // The palette index of Spectrum pixel (x, y) in the tiles.
    static int pixel(int x, int y) { return hcTilePixel(ptr_6000alloc, x, y); }
    static bool tilesBlack(void) {
        for (u32 i = 0; i < SPEC_TILES * SPEC_TILE_BYTES; i++)
            if (ptr_6000alloc[i]) return false;
        return true;
    }

private:
    std::vector<u8 *> saved_;
};

// The stock cartridge has no emulator files: rows of no class are served
// only when the emulator asks for them.
TEST_F(HcStart, EmulatorFilesAreServedOnlyOnRequest) {
    LEVEL_NEEDS_TEST_CART();
    const s32 rom = fileGetIndex(SPEC_ROM_FILE);
    ASSERT_GT(rom, 0);
    EXPECT_EQ(romdataFileServed(rom), 0);
    EXPECT_EQ(romdataFileServeOnRequest(rom), 1);
    EXPECT_EQ(romdataFileServed(rom), 1);
    EXPECT_EQ(romdataFileServeOnRequest(rom), 1) << "once is enough";
    EXPECT_EQ(romdataFileServeOnRequest(fileGetIndex("LgunE")), 1) << "a text bank is served already";
    EXPECT_EQ(romdataFileServeOnRequest(0), 0);
}

TEST_F(HcStart, StartsASnapshotInSixSteps) {
    LEVEL_NEEDS_TEST_CART();
    spec_flash_counter = 7, spec_flash_phase = 1;
    const std::string log = startLog(7); // above 4: snapshot 0
    EXPECT_EQ(log.find("qv: spectrum:"), std::string::npos) << log;
    EXPECT_EQ(spec_stopped, 0);
    EXPECT_EQ(spec_cur_rom_id, 0);
    EXPECT_EQ(spec_flash_counter, 7) << "the flash carries over";
    EXPECT_EQ(spec_flash_phase, 1);
    for (int v : {0, 3, 0x55, 0xFF}) EXPECT_EQ(ptr_pc_keyboard_table_alloc[v], (__builtin_popcount(v) & 1) ? 0 : 4);
    for (int i = 0; i < SPEC_SCREEN_CELLS; i++) ASSERT_EQ(ptr_300alloc[i], 1) << i;
    // The ROM's first 16 KiB and the snapshot's RAM.
    TcBytes rom, sna;
    tcSpecRomBytes(rom);
    tcSpecSnapshotBytes(0, sna);
    EXPECT_EQ(memcmp(ptr_spectrum_roms, rom.data(), SPEC_ROM_BYTES), 0);
    EXPECT_EQ(memcmp(ptr_spectrum_roms + 0x4000, sna.data() + SPEC_SNA_HEADER_BYTES, SPEC_SNA_RAM_BYTES), 0);
    // Registers from the header, then PC popped.
    EXPECT_EQ(spec_I, TC_SPEC_I);
    EXPECT_EQ(spec_R, TC_SPEC_R);
    EXPECT_EQ(spec_IM, TC_SPEC_IM);
    EXPECT_EQ(spec_IFF2_lower, 1);
    EXPECT_EQ(spec_IFF2_upper, 1);
    EXPECT_EQ(spec_H_alt << 8 | spec_L_alt, 0x1111);
    EXPECT_EQ(spec_D_alt << 8 | spec_E_alt, 0x2222);
    EXPECT_EQ(spec_B_alt << 8 | spec_C_alt, 0x3333);
    EXPECT_EQ(spec_A_alt << 8 | spec_F_alt, 0x4444);
    EXPECT_EQ(spec_H << 8 | spec_L, 0x5555);
    EXPECT_EQ(spec_D << 8 | spec_E, 0x6666);
    EXPECT_EQ(spec_B << 8 | spec_C, 0x7777);
    EXPECT_EQ(spec_IY, 0x5C3A);
    EXPECT_EQ(spec_IX, 0x8888);
    EXPECT_EQ(spec_PC, TC_SPEC_PROGRAM);
    EXPECT_EQ(spec_SP, TC_SPEC_SP + 2);
    EXPECT_EQ(ptr_spectrum_roms[TC_SPEC_SP], TC_SPEC_PROGRAM & 0xFF) << "the popped bytes stay";
    spec_flash_counter = 0, spec_flash_phase = 0;
}

// The snapshots' program: the ROM's interrupt stores the ports, the program
// lights the cell of each pressed key.
TEST_F(HcStart, PressedKeysLightTheirCells) {
    LEVEL_NEEDS_TEST_CART();
    spec_flash_counter = 0, spec_flash_phase = 0;
    startLog(0);
    ASSERT_EQ(spec_stopped, 0);
    run_spectrum_game(); // runs to the HALT; the interrupt comes at the frame's end
    // The first frame converted the whole picture: the bars, then the bright row.
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(pixel(32 * c + 16, 4), c) << c;
        EXPECT_EQ(pixel(32 * c + 16, TC_SPEC_BRIGHT_ROW * 8 + 4), 8 + c) << c;
    }
    EXPECT_EQ(pixel(TC_SPEC_CHECK_COL * 8, TC_SPEC_CHECK_ROW * 8), 2);
    EXPECT_EQ(pixel(TC_SPEC_CHECK_COL * 8 + 1, TC_SPEC_CHECK_ROW * 8), 6);
    EXPECT_EQ(pixel(TC_SPEC_CHECK_COL * 8, TC_SPEC_CHECK_ROW * 8 + 1), 6);
    EXPECT_EQ(pixel(TC_SPEC_MARK_COL * 8, TC_SPEC_MARK_ROW * 8), 9);
    EXPECT_EQ(spec_PC, 0x0038);

    gHeld = 0x8000; // A: key 0, half-row 4 bit 0
    run_spectrum_game();
    run_spectrum_game();
    EXPECT_EQ(attr(TC_SPEC_KEY_ROW0 + 4, 0), TC_SPEC_LIT_ATTR);
    EXPECT_EQ(attr(TC_SPEC_KEY_ROW0 + 4, 1), TC_SPEC_IDLE_ATTR);
    EXPECT_EQ(attr(TC_SPEC_KEY_ROW0, 0), TC_SPEC_IDLE_ATTR);
    EXPECT_EQ(attr(TC_SPEC_ALL_ROW, 0), TC_SPEC_LIT_ATTR) << "the all-rows byte sees it too";
    EXPECT_EQ(pixel(0, (TC_SPEC_KEY_ROW0 + 4) * 8), 15) << "bright white paper";
    EXPECT_GE(ptr_spectrum_roms[TC_SPEC_FRAMES], 2) << "the ROM counts frames";

    gHeld = 0x2000 | 0x0808; // Z and up: fire and up on the joystick
    run_spectrum_game();
    run_spectrum_game();
    EXPECT_EQ(attr(TC_SPEC_KEY_ROW0 + 4, 0), TC_SPEC_IDLE_ATTR);
    EXPECT_EQ(attr(TC_SPEC_JOY_ROW, TC_SPEC_JOY_COL0 + 3), TC_SPEC_LIT_ATTR);
    EXPECT_EQ(attr(TC_SPEC_JOY_ROW, TC_SPEC_JOY_COL0 + 4), TC_SPEC_LIT_ATTR);
    EXPECT_EQ(attr(TC_SPEC_JOY_ROW, TC_SPEC_JOY_COL0 + 0), TC_SPEC_IDLE_ATTR);

    // L wipes the ROM: the next interrupt finds no handler, nothing changes.
    gHeld = 0x0020;
    run_spectrum_game();
    EXPECT_EQ(ptr_spectrum_roms[0x0038], 0);
    spec_flash_counter = 0, spec_flash_phase = 0;
}

TEST_F(HcStart, EachSnapshotNamesItselfInItsMarkerCell) {
    LEVEL_NEEDS_TEST_CART();
    for (u8 id = 0; id < SPEC_SNAPSHOTS_LOADED; id++) {
        startLog(id);
        ASSERT_EQ(spec_stopped, 0) << (int)id;
        EXPECT_EQ(spec_cur_rom_id, id);
        EXPECT_EQ(attr(TC_SPEC_MARK_ROW, TC_SPEC_MARK_COL), (unsigned)(0x40 | (id + 1) << 3)) << (int)id;
    }
}

// Short and missing files: one line each with the name and the sizes; the
// machine stays stopped, runs no frame and draws black tiles.
TEST_F(HcStart, ShortOrMissingFilesLeaveTheMachineStopped) {
    TcBytes rom, sna;
    tcSpecRomBytes(rom);
    tcSpecSnapshotBytes(1, sna);
    const std::vector<uint8_t> shortRom(rom.begin(), rom.begin() + 8192);
    const std::vector<uint8_t> shortSna(sna.begin(), sna.begin() + 49000);
    const std::vector<uint8_t> exactSna(sna.begin(), sna.end());
    const std::string snaName = tcSpecSnapshotName(1);

    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::string line; // "" when the start succeeds
    };
    const Case cases[] = {
        {"ROM of 8 KiB", [&] { serveInstead(SPEC_ROM_FILE, shortRom); },
         "qv: spectrum: " SPEC_ROM_FILE " has 8192 bytes, 16384 needed; the emulator stays stopped\n"},
        {"snapshot of 49000 bytes", [&] { serveInstead(snaName.c_str(), shortSna); },
         "qv: spectrum: " + snaName + " has 49000 bytes, 49179 needed; the emulator stays stopped\n"},
        {"snapshot missing",
         [&] { file_resource_table[fileGetIndex(snaName.c_str())].filename = "em/data/renamed.seg.rz"; },
         "qv: spectrum: " + snaName + " has 0 bytes, 49179 needed; the emulator stays stopped\n"},
        {"snapshot of exactly 49179 bytes", [&] { serveInstead(snaName.c_str(), exactSna); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTestCartridge cart;
        if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";
        ASSERT_TRUE(cart.loaded()) << cart.log;
        prepareStage(0);
        c.arrange();
        const std::string log = startLog(1);
        if (c.line.empty()) {
            EXPECT_EQ(spec_stopped, 0);
            EXPECT_EQ(log.find("qv: spectrum:"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(countOf(log, "qv: spectrum:"), 1) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(spec_stopped, 1);
        // Nothing was copied from the file, and no frame runs.
        for (u32 a = 0x4000; a < SPEC_MEMORY_BYTES; a++) ASSERT_EQ(ptr_spectrum_roms[a], 0) << a;
        const u16 pc = spec_PC;
        run_spectrum_game();
        EXPECT_EQ(spec_PC, pc);
        EXPECT_TRUE(tilesBlack());
        Gfx list[SPEC_DRAW_COMMANDS];
        EXPECT_EQ(spectrum_draw_screen(list) - list, SPEC_DRAW_COMMANDS);
    }
}

TEST_F(HcStart, StackAt0xFFFFPopsFrom0xFFFFAnd0x0000) {
    LEVEL_NEEDS_TEST_CART();
    TcBytes sna;
    tcSpecSnapshotBytes(2, sna);
    sna[23] = 0xFF, sna[24] = 0xFF;
    sna[SPEC_SNA_HEADER_BYTES + 0xFFFF - 0x4000] = 0x34;
    const std::vector<uint8_t> bytes(sna.begin(), sna.end());
    serveInstead(tcSpecSnapshotName(2), bytes);
    startLog(2);
    ASSERT_EQ(spec_stopped, 0);
    // The high byte is the ROM's first byte (DI).
    EXPECT_EQ(spec_PC, 0xF334);
    EXPECT_EQ(spec_SP, 0x0001);
}

TEST_F(HcStart, InterruptModeThreeOnlyClearsTheFlipFlops) {
    LEVEL_NEEDS_TEST_CART();
    TcBytes sna;
    tcSpecSnapshotBytes(3, sna);
    sna[25] = 3;
    const std::vector<uint8_t> bytes(sna.begin(), sna.end());
    serveInstead(tcSpecSnapshotName(3), bytes);
    startLog(3);
    ASSERT_EQ(spec_stopped, 0);
    EXPECT_EQ(spec_IM, 3);
    spec_flash_counter = 0, spec_flash_phase = 0;
    run_spectrum_game(); // EI; HALT; the interrupt is offered
    EXPECT_EQ(spec_PC, TC_SPEC_PROGRAM + 2) << "past the HALT, no jump";
    EXPECT_EQ(spec_SP, TC_SPEC_SP + 2) << "nothing pushed";
    EXPECT_EQ(spec_IFF2_lower, 0);
    EXPECT_EQ(spec_IFF2_upper, 0);
    spec_flash_counter = 0, spec_flash_phase = 0;
}

} // namespace

} // namespace hc_start_test
