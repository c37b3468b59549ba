// The home-computer emulator's ROM and snapshots, assembled here from their
// instructions by a small assembler with labels.
#include "testcart_homecomputer.h"

#include "game/homecomputer/hc_files.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Bytes placed from an origin; labels resolve relative jumps and absolute
// words once everything is placed.
struct Asm {
    uint8_t *mem;
    int pc;
    std::map<std::string, int> labels;
    struct Fix {
        int at;
        std::string label;
        bool relative;
    };
    std::vector<Fix> fixes;

    Asm(uint8_t *memory, int origin) : mem(memory), pc(origin) {}
    void b(std::initializer_list<int> bytes) {
        for (int v : bytes) mem[pc++] = (uint8_t)v;
    }
    void w(int v) { b({v & 0xFF, v >> 8 & 0xFF}); }
    void label(const char *name) { labels[name] = pc; }
    // An opcode followed by a relative jump to label.
    void jr(int op, const char *to) {
        b({op});
        fixes.push_back({pc, to, true});
        pc++;
    }
    // An opcode followed by label's address.
    void abs(int op, const char *to) {
        b({op});
        fixes.push_back({pc, to, false});
        pc += 2;
    }
    void resolve(void) {
        for (const Fix &f : fixes) {
            const int target = labels.at(f.label);
            if (f.relative) {
                const int e = target - (f.at + 1);
                if (e < -128 || e > 127) fprintf(stderr, "qv_testcart: jump to %s out of range\n", f.label.c_str());
                mem[f.at] = (uint8_t)e;
            } else {
                mem[f.at] = (uint8_t)target;
                mem[f.at + 1] = (uint8_t)(target >> 8);
            }
        }
    }
};

// Opcodes used below.
enum {
    NOP = 0x00, LD_BC_NN = 0x01, LD_DE_NN = 0x11, LD_HL_NN = 0x21, INC_HL = 0x23, ADD_HL_DE = 0x19,
    LD_HL_MNN = 0x2A, LD_MNN_HL = 0x22, LD_A_MNN = 0x3A, LD_MNN_A = 0x32, LD_A_N = 0x3E, LD_B_N = 0x06,
    LD_C_N = 0x0E, LD_A_MHL = 0x7E, LD_MHL_A = 0x77, LD_MDE_A = 0x12, INC_DE = 0x13, DEC_A = 0x3D,
    RRCA = 0x0F, XOR_A = 0xAF, XOR_C = 0xA9, JR = 0x18, JR_NZ = 0x20, JR_NC = 0x30, JR_C = 0x38, DJNZ = 0x10,
    PUSH_AF = 0xF5, PUSH_BC = 0xC5, PUSH_HL = 0xE5, POP_AF = 0xF1, POP_BC = 0xC1, POP_HL = 0xE1, EX_DE_HL = 0xEB,
    CALL = 0xCD, RET = 0xC9, EI = 0xFB, DI = 0xF3, HALT = 0x76, IN_A_N = 0xDB, PREFIX_CB = 0xCB, PREFIX_ED = 0xED,
};

void romAssemble(uint8_t *rom) {
    // A jump to 0 finds the machine halted with interrupts off.
    Asm a(rom, 0x0000);
    a.b({DI, HALT});
    // The frame interrupt: count the frame, store the ports, return enabled.
    a.pc = 0x0038;
    a.b({PUSH_AF, PUSH_BC, PUSH_HL});
    a.b({LD_HL_MNN}), a.w(TC_SPEC_FRAMES);
    a.b({INC_HL});
    a.b({LD_MNN_HL}), a.w(TC_SPEC_FRAMES);
    a.b({XOR_A, IN_A_N, 0xFE}); // port 0x00FE: every half-row
    a.b({LD_MNN_A}), a.w(TC_SPEC_KEYS_ALL);
    a.b({IN_A_N, 0x1F});
    a.b({LD_MNN_A}), a.w(TC_SPEC_JOY);
    a.b({LD_BC_NN}), a.w(0xFEFE); // B selects half-row 0, C the port
    a.b({LD_HL_NN}), a.w(TC_SPEC_ROWS);
    a.label("row");
    a.b({PREFIX_ED, 0x78}); // IN A,(C)
    a.b({LD_MHL_A, INC_HL});
    a.b({PREFIX_CB, 0x00}); // RLC B: the next half-row; carry clear after the eighth
    a.jr(JR_C, "row");
    a.b({POP_HL, POP_BC, POP_AF, EI, RET});
    a.resolve();
}

void programAssemble(uint8_t *mem) {
    Asm a(mem, TC_SPEC_PROGRAM);
    a.label("main");
    a.b({EI, HALT});
    // The eight half-rows: active low, five keys each.
    a.b({LD_HL_NN}), a.w(TC_SPEC_ROWS);
    a.b({LD_DE_NN}), a.w(tcSpecAttr(TC_SPEC_KEY_ROW0, 0));
    a.b({LD_C_N, 0xFF, LD_A_N, 8});
    a.label("rows");
    a.b({PUSH_AF, LD_A_MHL, INC_HL, LD_B_N, 5, PUSH_HL});
    a.abs(CALL, "show");
    a.b({LD_HL_NN}), a.w(32 - 5);
    a.b({ADD_HL_DE, EX_DE_HL, POP_HL, POP_AF, DEC_A});
    a.jr(JR_NZ, "rows");
    // The joystick: active high.
    a.b({LD_A_MNN}), a.w(TC_SPEC_JOY);
    a.b({LD_C_N, 0x00, LD_B_N, 5});
    a.b({LD_DE_NN}), a.w(tcSpecAttr(TC_SPEC_JOY_ROW, TC_SPEC_JOY_COL0));
    a.abs(CALL, "show");
    // All rows at once.
    a.b({LD_A_MNN}), a.w(TC_SPEC_KEYS_ALL);
    a.b({LD_C_N, 0xFF, LD_B_N, 5});
    a.b({LD_DE_NN}), a.w(tcSpecAttr(TC_SPEC_ALL_ROW, 0));
    a.abs(CALL, "show");
    a.jr(JR, "main");
    // show: the B low bits of A (XOR C: 1 = active) as cells from DE on.
    a.label("show");
    a.b({XOR_C});
    a.label("bit");
    a.b({RRCA, PUSH_AF, LD_A_N, TC_SPEC_IDLE_ATTR});
    a.jr(JR_NC, "idle");
    a.b({LD_A_N, TC_SPEC_LIT_ATTR});
    a.label("idle");
    a.b({LD_MDE_A, INC_DE, POP_AF});
    a.jr(DJNZ, "bit");
    a.b({RET});
    a.resolve();
}

// Byte p (0-7) of the bitmap in cell (row, col).
int bitmapAddr(int row, int col, int p) {
    const int y = row * 8;
    return 0x4000 + ((y >> 6) & 3) * 2048 + p * 256 + ((y << 2) & 0xE0) + col;
}

void pictureDraw(uint8_t *mem, int id) {
    for (int row = 0; row < TC_SPEC_BAR_ROWS; row++) {
        for (int col = 0; col < 32; col++) mem[tcSpecAttr(row, col)] = (uint8_t)((col / 4) << 3);
    }
    for (int col = 0; col < 32; col++) mem[tcSpecAttr(TC_SPEC_BRIGHT_ROW, col)] = (uint8_t)(0x40 | (col / 4) << 3);
    for (int p = 0; p < 8; p++) {
        mem[bitmapAddr(TC_SPEC_FLASH_ROW, TC_SPEC_FLASH_COL, p)] = p < 4 ? 0xFF : 0x00;
        mem[bitmapAddr(TC_SPEC_CHECK_ROW, TC_SPEC_CHECK_COL, p)] = (p & 1) ? 0x55 : 0xAA;
    }
    mem[tcSpecAttr(TC_SPEC_FLASH_ROW, TC_SPEC_FLASH_COL)] = TC_SPEC_FLASH_ATTR;
    mem[tcSpecAttr(TC_SPEC_CHECK_ROW, TC_SPEC_CHECK_COL)] = TC_SPEC_CHECK_ATTR;
    mem[tcSpecAttr(TC_SPEC_MARK_ROW, TC_SPEC_MARK_COL)] = (uint8_t)(0x40 | ((id + 1) & 7) << 3);
    for (int j = 0; j < 5; j++) {
        for (int i = 0; i < 8; i++) mem[tcSpecAttr(TC_SPEC_KEY_ROW0 + i, j)] = TC_SPEC_IDLE_ATTR;
        mem[tcSpecAttr(TC_SPEC_JOY_ROW, TC_SPEC_JOY_COL0 + j)] = TC_SPEC_IDLE_ATTR;
        mem[tcSpecAttr(TC_SPEC_ALL_ROW, j)] = TC_SPEC_IDLE_ATTR;
    }
}

} // namespace

void tcSpecRomBytes(TcBytes &out) {
    out.assign(SPEC_ROM_BYTES, 0);
    romAssemble(out.data());
}

void tcSpecSnapshotBytes(int id, TcBytes &out) {
    std::vector<uint8_t> mem(0x10000, 0);
    pictureDraw(mem.data(), id);
    programAssemble(mem.data());
    mem[TC_SPEC_SP] = (uint8_t)TC_SPEC_PROGRAM;
    mem[TC_SPEC_SP + 1] = (uint8_t)(TC_SPEC_PROGRAM >> 8);

    out.assign(SPEC_SNA_BYTES, 0);
    uint8_t *h = out.data();
    h[0] = TC_SPEC_I;
    // Alternate and main pairs with values of their own, so a mix-up shows.
    const uint16_t pairs[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x5C3A, 0x8888};
    for (int k = 0; k < 9; k++) {
        h[1 + 2 * k] = (uint8_t)pairs[k];
        h[2 + 2 * k] = (uint8_t)(pairs[k] >> 8);
    }
    h[19] = 0x04; // IFF2 set
    h[20] = TC_SPEC_R;
    h[21] = 0x00, h[22] = 0x00; // AF
    h[23] = (uint8_t)TC_SPEC_SP, h[24] = (uint8_t)(TC_SPEC_SP >> 8);
    h[25] = TC_SPEC_IM;
    h[26] = 7; // border
    memcpy(h + SPEC_SNA_HEADER_BYTES, mem.data() + 0x4000, SPEC_SNA_RAM_BYTES);
}

const char *tcSpecSnapshotName(int id) {
    static char names[SPEC_ROMNAMES][64];
    if (!names[id][0]) snprintf(names[id], sizeof names[id], SPEC_FILE_PREFIX "%s" SPEC_FILE_SUFFIX, romnames[id]);
    return names[id];
}
