// The home computer around its processor, over the test's own buffers: the
// memory write rules, the ports, controller 1 as keys and joystick, the
// screen conversion with its flash, and the display list word for word.
#include "hc_fixture.h"

#include <stdint.h>

#include <string>

namespace hc_machine_test {

namespace {

class HcMachine : public HcMachineTest {};

TEST_F(HcMachine, WritesMarkTheCellThatHoldsTheByte) {
    const struct {
        unsigned address;
        int cell; // -1: no cell
        bool stored;
    } cases[] = {
        {0x4000, 0, true},   {0x4100, 0, true},   {0x4800, 256, true}, {0x4820, 288, true},
        {0x57FF, 767, true}, {0x5800, 0, true},   {0x5AFF, 767, true}, {0x5B00, -1, true},
        {0xFFFF, -1, true},  {0x3FFF, -1, false}, {0x0000, -1, false},
    };
    for (const auto &c : cases) {
        std::fill(dirty.begin(), dirty.end(), 0);
        memory[c.address] = 0;
        spectrumWrite((u16)c.address, 0x5A);
        EXPECT_EQ(memory[c.address], c.stored ? 0x5A : 0x00) << std::hex << c.address;
        for (int i = 0; i < SPEC_SCREEN_CELLS; i++) EXPECT_EQ(dirty[i], i == c.cell ? 1 : 0) << std::hex << c.address;
    }
}

TEST_F(HcMachine, AWordAt3FFFStoresItsHighByteAndMarksCellZero) {
    poke(0x8000, {0x22, 0xFF, 0x3F}); // LD (0x3FFF),HL
    spec_H = 0x12, spec_L = 0x34;
    spectrumRunInstructionsForTest(1, nullptr);
    EXPECT_EQ(memory[0x3FFF], 0);
    EXPECT_EQ(memory[0x4000], 0x12);
    EXPECT_EQ(dirty[0], 1);
}

TEST_F(HcMachine, PortsDecodeOnlyTheirLowBytes) {
    for (int i = 0; i < 8; i++) spec_keyboard_buffer[i] = (u8)~(1 << i);
    spec_kempston_joystick_state = 0x15;
    const struct {
        u16 port;
        u8 value;
    } cases[] = {
        {0x7FFE, 0x7F},  // row 7 only
        {0xFEFE, 0xFE},  // row 0 only
        {0x00FE, 0x00},  // all eight rows ANDed
        {0xFFFE, 0xFF},  // none
        {0x00FF, 0xFF},  // not decoded
        {0x001F, 0x15},  // the joystick
        {0xFF1F, 0x15},  // whatever the high byte
        {0x01FE, 0x01},  // rows 1-7
        {0x00FD, 0xFF},
    };
    for (const auto &c : cases) EXPECT_EQ(spectrum_input_handling(c.port), c.value) << std::hex << c.port;
}

// Controller 1 as the test sets it.
u16 gHeld;
s32 gStickX, gStickY, gConsumed;
void fakeConsume(void) { gConsumed++; }
u16 fakeHeld(s32 pad, u16 mask) { return pad == 0 ? (u16)(gHeld & mask) : 0; }
s32 fakeStickX(s32 pad, s32, s32) { return pad == 0 ? gStickX : 0; }
s32 fakeStickY(s32 pad, s32, s32) { return pad == 0 ? gStickY : 0; }
const SpecPadSource kFakePad = {fakeConsume, fakeHeld, fakeStickX, fakeStickY};

class HcPad : public HcMachineTest {
protected:
    void SetUp() override {
        HcMachineTest::SetUp();
        spectrumSetPadSourceForTest(&kFakePad);
        gHeld = 0, gStickX = gStickY = 0, gConsumed = 0;
    }
    // The eight half-rows as text, "row=value" for each row not 0xFF.
    static std::string rows(void) {
        std::string s;
        char buf[16];
        for (int i = 0; i < 8; i++) {
            if (spec_keyboard_buffer[i] == 0xFF) continue;
            snprintf(buf, sizeof buf, "%s%d=%02X", s.empty() ? "" : " ", i, spec_keyboard_buffer[i]);
            s += buf;
        }
        return s;
    }
};

TEST_F(HcPad, EachSnapshotHasItsKeys) {
    const struct {
        u8 snapshot;
        u16 held;
        const char *rows;
        u8 joy;
    } cases[] = {
        {0, 0x8000, "4=FE", 0},
        {0, 0x4000, "4=FE", 0},
        {0, 0x2000, "", 0x10},          // Z: fire
        {0, 0x0001, "", 0x01},          // C-right
        {0, 0x0808, "", 0x08},          // up, either way
        {1, 0x8000, "0=FD 4=FE", 0},
        {1, 0x0200, "3=F7", 0x02},      // D-left: key 4 and left
        {1, 0x0400, "3=EF", 0x04},      // D-down: key 5 and down
        {1, 0x4100, "0=FD 4=EE", 0x01}, // B and D-right: Z, 0 and 6
        {2, 0x4000, "3=EF", 0x08},      // key 5, up forced
        {3, 0x8000, "0=FD 4=EF", 0},
        {3, 0x4000, "4=EF 7=FE", 0},
        {3, 0xC000, "0=FD 4=EF 7=FE", 0},
        {4, 0x8000, "4=FE", 0x04},      // key 0, down forced
        {4, 0x0000, "", 0},
    };
    for (const auto &c : cases) {
        spec_cur_rom_id = c.snapshot;
        gHeld = c.held;
        spectrum_p1controller_to_kempston();
        EXPECT_EQ(rows(), c.rows) << (int)c.snapshot << " " << std::hex << c.held;
        EXPECT_EQ(spec_kempston_joystick_state, c.joy) << (int)c.snapshot << " " << std::hex << c.held;
        EXPECT_EQ(spec_keyboard_buffer[8], 0xFF);
    }
    EXPECT_EQ(gConsumed, (int)(sizeof cases / sizeof cases[0])) << "the tick's samples taken once a frame";
}

TEST_F(HcPad, TheStickNeedsMoreThanOneStep) {
    const struct {
        s32 x, y;
        u8 joy;
    } cases[] = {{1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {2, 0, 0x01}, {3, 0, 0x01}, {-2, 0, 0x02},
                 {0, 2, 0x08}, {0, -3, 0x04}, {2, 2, 0x09}};
    spec_cur_rom_id = 0;
    for (const auto &c : cases) {
        gStickX = c.x, gStickY = c.y;
        spectrum_p1controller_to_kempston();
        EXPECT_EQ(spec_kempston_joystick_state, c.joy) << c.x << "," << c.y;
    }
}

TEST_F(HcPad, HoldingLClearsTheRom) {
    poke(0x0038, {0xF5, 0xC5});
    poke(0x3FFF, {0x99});
    poke(0x4000, {0x77});
    gHeld = 0x0020;
    spectrum_p1controller_to_kempston();
    EXPECT_EQ(memory[0x0038], 0);
    EXPECT_EQ(memory[0x3FFF], 0);
    EXPECT_EQ(memory[0x4000], 0x77) << "RAM is kept";
}

// --- The screen ---

class HcScreen : public HcMachineTest {
protected:
    // A cell's attribute and its eight bitmap bytes.
    void cell(int row, int col, u8 attr, u8 bits) {
        memory[0x5800 + row * 32 + col] = attr;
        const int y = row * 8;
        for (int p = 0; p < 8; p++) memory[0x4000 + ((y >> 6) & 3) * 2048 + p * 256 + ((y << 2) & 0xE0) + col] = bits;
    }
    void update(void) { spectrum_update_screen(memory.data() + 0x4000, tiles.data()); }
};

TEST_F(HcScreen, BrightAddsEightToInkAndPaper) {
    cell(0, 0, 0x47, 0xF0); // bright white on black
    cell(0, 1, 0x07, 0xF0); // white on black
    cell(23, 31, 0x4A, 0x0F); // bright red on blue, left half paper
    std::fill(dirty.begin(), dirty.end(), 1);
    update();
    EXPECT_EQ(pixel(0, 0), 15);
    EXPECT_EQ(pixel(7, 7), 8);
    EXPECT_EQ(pixel(8, 0), 7);
    EXPECT_EQ(pixel(15, 0), 0);
    EXPECT_EQ(pixel(248, 184), 9);
    EXPECT_EQ(pixel(255, 191), 10);
}

TEST_F(HcScreen, OnlyDirtyCellsAreConvertedAndTheMapIsCleared) {
    cell(5, 9, 0x38, 0x00); // white paper
    std::fill(dirty.begin(), dirty.end(), 1);
    update();
    EXPECT_EQ(pixel(72, 40), 7);
    for (uint8_t d : dirty) ASSERT_EQ(d, 0);
    // Changed behind the write rules: nothing marks the cell, nothing changes.
    memory[0x5800 + 5 * 32 + 9] = 0x10;
    update();
    EXPECT_EQ(pixel(72, 40), 7);
    // Written by the program: converted on the next update.
    spectrumWrite((u16)(0x5800 + 5 * 32 + 9), 0x10);
    update();
    EXPECT_EQ(pixel(72, 40), 2);
}

TEST_F(HcScreen, FlashSwapsInkAndPaperEveryTwentyFiveFrames) {
    cell(2, 3, 0x8E, 0xF0); // flashing yellow on blue
    cell(2, 4, 0x0E, 0xF0); // the same without flash
    std::fill(dirty.begin(), dirty.end(), 1);
    update(); // frame 1
    EXPECT_EQ(pixel(24, 16), 6);
    EXPECT_EQ(pixel(28, 16), 1);
    for (int f = 2; f < 25; f++) update();
    EXPECT_EQ(spec_flash_phase, 0);
    EXPECT_EQ(pixel(24, 16), 6);
    update(); // frame 25: the phase flips and every cell is converted
    EXPECT_EQ(spec_flash_phase, 1);
    EXPECT_EQ(spec_flash_counter, 0);
    EXPECT_EQ(pixel(24, 16), 1);
    EXPECT_EQ(pixel(28, 16), 6);
    EXPECT_EQ(pixel(32, 16), 6) << "a steady cell looks the same in both phases";
    EXPECT_EQ(pixel(36, 16), 1);
    for (int f = 0; f < 25; f++) update();
    EXPECT_EQ(spec_flash_phase, 0);
    EXPECT_EQ(pixel(24, 16), 6);
}

TEST_F(HcScreen, CellsLandInTheirTiles) {
    // Cell (row 9, column 21) lies in tile 1 x 2 = 6 at cell (1, 5).
    cell(9, 21, 0x00, 0x80); // one ink pixel, black on black...
    memory[0x5800 + 9 * 32 + 21] = 0x3A; // ...made red on white
    std::fill(dirty.begin(), dirty.end(), 1);
    update();
    const uint8_t *tile6 = tiles.data() + 6 * SPEC_TILE_BYTES;
    EXPECT_EQ(tile6[1 * 256 + 5 * 4], 0x27); // ink 2 in the high nibble, paper 7 in the low
    EXPECT_EQ(tile6[1 * 256 + 5 * 4 + 1], 0x77);
    EXPECT_EQ(pixel(168, 72), 2);
}

// --- The display list ---

TEST_F(HcMachine, DrawsItsCommandsWordForWord) {
    Gfx list[SPEC_DRAW_COMMANDS + 4];
    memset(list, 0xEE, sizeof list);
    Gfx *end = spectrum_draw_screen(list);
    ASSERT_EQ(end - list, SPEC_DRAW_COMMANDS);
    EXPECT_EQ((size_t)((uint8_t *)end - (uint8_t *)list), 1232u);
    EXPECT_EQ(list[SPEC_DRAW_COMMANDS].w0, 0xEEEEEEEEu) << "nothing past the last command";
    const u32 palette = (u32)(uintptr_t)spec_palette;
    const u32 head[10][2] = {
        {0xE7000000u, 0},          {0xFD100000u, palette},    {0xF5000300u, 0x07000000u}, {0xE6000000u, 0},
        {0xF0000000u, 0x0703C000u}, {0xBA001301u, 0},         {0xB900031Du, 0x0F0A4000u}, {0xFCFFFFFFu, 0xFFFCF87Cu},
        {0xBA000C02u, 0},          {0xBB000001u, 0xFFFFFFFFu},
    };
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(list[i].w0, head[i][0]) << i;
        EXPECT_EQ(list[i].w1, head[i][1]) << i;
    }
    const struct {
        int tile;
        u32 rect0, rect1;
    } tilesWanted[] = {
        // (32, 24)-(96, 88) and (224, 152)-(288, 216) in quarter pixels.
        {0, 0xE4000000u | (96 * 4) << 12 | 88 * 4, (32 * 4) << 12 | 24 * 4},
        {11, 0xE4000000u | (288 * 4) << 12 | 216 * 4, (224 * 4) << 12 | 152 * 4},
    };
    for (const auto &t : tilesWanted) {
        const Gfx *g = list + 10 + 12 * t.tile;
        const u32 words[12][2] = {
            {0xE7000000u, 0},
            {0xFD100000u, (u32)(uintptr_t)(tiles.data() + SPEC_TILE_BYTES * t.tile)},
            {0xF5100000u, 0x07000000u},
            {0xE6000000u, 0},
            {0xF3000000u, 0x073FF200u},
            {0xE7000000u, 0},
            {0xBA000E02u, 0x00008000u},
            {0xF5400800u, 0x00018060u},
            {0xF2000000u, 0x007E07E0u},
            {t.rect0, t.rect1},
            {0xB4000000u, 0},
            {0xB3000000u, 0x04000400u},
        };
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(g[i].w0, words[i][0]) << "tile " << t.tile << " command " << i;
            EXPECT_EQ(g[i].w1, words[i][1]) << "tile " << t.tile << " command " << i;
        }
    }
}

TEST_F(HcMachine, PaletteHasNormalAndBrightHalves) {
    const u16 want[16] = {0x0001, 0x0021, 0x8001, 0x8021, 0x0401, 0x0421, 0x8401, 0x8421,
                          0x0001, 0x003F, 0xF801, 0xF83F, 0x07C1, 0x07FF, 0xFFC1, 0xFFFF};
    for (int i = 0; i < 16; i++) EXPECT_EQ(spec_palette[i], want[i]) << i;
}

} // namespace

} // namespace hc_machine_test
