// The home computer's processor, one instruction at a time: a table of
// instructions with the registers and memory they start from and what they
// leave (registers, flags, memory, T-states, the refresh count), including
// each place where this processor's rules differ from the chip's on purpose
// (the rows marked "kept:").
#include "hc_fixture.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

namespace {

// One register, flip-flop or memory byte by name: A F B C D E H L, the pairs
// BC DE HL IX IY SP PC, I R IM IFF1 IFF2, or (hhhh) for a memory byte.
struct Cell {
    std::string name;
    unsigned value;
};

// Splits the text at whitespace and each token at its '='; the value is read as hex, so "HL=0FFF
// (5000)=AB" gives HL with 0x0FFF and "(5000)" with 0xAB. An empty text gives no cells, which a
// row uses when it needs no special start.
std::vector<Cell> parseCells(const char *text) {
    std::vector<Cell> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        const size_t eq = tok.find('=');
        if (eq == std::string::npos) {
            // A token without '=' fails the test but is skipped, so the rest of the row is still
            // parsed.
            ADD_FAILURE() << "bad cell " << tok;
            continue;
        }
        out.push_back({tok.substr(0, eq), (unsigned)strtoul(tok.c_str() + eq + 1, nullptr, 16)});
    }
    return out;
}

class HcCpu : public HcMachineTest {
protected:
    // Writes one cell straight into the register file or the memory buffer, without going through
    // the processor's own store rules. A pair is split with its high byte in the first register:
    // HL=1234 leaves 0x12 in H and 0x34 in L. Names must match those in get, which reads the same
    // cells back.
    void set(const Cell &c) {
        const unsigned v = c.value;
        const std::string &n = c.name;
        if (n[0] == '(') {
            // The conversion starts after the opening parenthesis and stops at the closing one, so
            // "(5005)" gives 0x5005.
            memory[strtoul(n.c_str() + 1, nullptr, 16) & 0xFFFF] = (uint8_t)v;
        } else if (n == "A") spec_A = (u8)v;
        else if (n == "F") spec_F = (u8)v;
        else if (n == "B") spec_B = (u8)v;
        else if (n == "C") spec_C = (u8)v;
        else if (n == "D") spec_D = (u8)v;
        else if (n == "E") spec_E = (u8)v;
        else if (n == "H") spec_H = (u8)v;
        else if (n == "L") spec_L = (u8)v;
        else if (n == "BC") spec_B = (u8)(v >> 8), spec_C = (u8)v;
        else if (n == "DE") spec_D = (u8)(v >> 8), spec_E = (u8)v;
        else if (n == "HL") spec_H = (u8)(v >> 8), spec_L = (u8)v;
        else if (n == "IX") spec_IX = (u16)v;
        else if (n == "IY") spec_IY = (u16)v;
        else if (n == "SP") spec_SP = (u16)v;
        else if (n == "PC") spec_PC = (u16)v;
        else if (n == "I") spec_I = (u8)v;
        else if (n == "R") spec_R = (u8)v;
        else if (n == "IM") spec_IM = (u8)v;
        else if (n == "IFF1") spec_IFF2_lower = (u8)v;
        else if (n == "IFF2") spec_IFF2_upper = (u8)v;
        else ADD_FAILURE() << "unknown cell " << n;
    }
    // Reads a cell back as an unsigned value, pairs joined as high byte then low, so it can be
    // compared with what parseCells returned.
    unsigned get(const std::string &n) const {
        if (n[0] == '(') return memory[strtoul(n.c_str() + 1, nullptr, 16) & 0xFFFF];
        if (n == "A") return spec_A;
        if (n == "F") return spec_F;
        if (n == "B") return spec_B;
        if (n == "C") return spec_C;
        if (n == "D") return spec_D;
        if (n == "E") return spec_E;
        if (n == "H") return spec_H;
        if (n == "L") return spec_L;
        if (n == "BC") return (unsigned)(spec_B << 8 | spec_C);
        if (n == "DE") return (unsigned)(spec_D << 8 | spec_E);
        if (n == "HL") return (unsigned)(spec_H << 8 | spec_L);
        if (n == "IX") return spec_IX;
        if (n == "IY") return spec_IY;
        if (n == "SP") return spec_SP;
        if (n == "PC") return spec_PC;
        if (n == "I") return spec_I;
        if (n == "R") return spec_R;
        if (n == "IM") return spec_IM;
        // The flip-flop called IFF1 in the rows lives in spec_IFF2_lower, and IFF2 in
        // spec_IFF2_upper; set uses the same pairing, and swapping one side alone would break the
        // RETN and RETI rows.
        if (n == "IFF1") return spec_IFF2_lower;
        if (n == "IFF2") return spec_IFF2_upper;
        ADD_FAILURE() << "unknown cell " << n;
        // The failure is already recorded, so a row that expects 0 from a misspelt name does not
        // pass by accident.
        return 0;
    }
};

// One instruction with its start and its result. Only the cells named in out are compared, so a
// register the instruction changes unexpectedly goes unnoticed unless the row lists it.
struct Row {
    const char *name;
    unsigned at; // where the code lies (and PC starts)
    // Laid down from at onwards, wrapping past 0xFFFF, before the cells of in are applied; a cell
    // of in can therefore supply an operand byte, as the row whose word operand ends at 0x0000
    // does.
    std::vector<int> code;
    const char *in;
    const char *out;
    // T-states the single instruction must report, its prefixes included.
    unsigned t;
    int r; // refresh count after one instruction from R = 0; -1 unchecked
};

// Half-row 7 has its outermost key (SPACE) pressed for the port reads.
const Row kRows[] = {
    // Arithmetic edge cases.
    {"ADD HL,DE carries out of bit 11", 0x8000, {0x19}, "HL=0FFF DE=0001", "HL=1000 F=10", 11, 1},
    {"ADD HL,BC carries out of bit 11", 0x8000, {0x09}, "HL=0FFF BC=0001", "HL=1000 F=10", 11, 1},
    {"SBC A,B with carry", 0x8000, {0x98}, "A=10 B=01 F=01", "A=0E F=1A", 4, 1},
    {"SBC A,B to zero", 0x8000, {0x98}, "A=01 B=00 F=01", "A=00 F=42", 4, 1},
    {"SBC HL,DE", 0x8000, {0xED, 0x52}, "HL=1234 DE=0034", "HL=1200 F=02", 15, 2},
    {"ADC HL,BC clears N", 0x8000, {0xED, 0x4A}, "HL=0001 BC=0001 F=02", "HL=0002 F=00", 15, 2},
    {"ADD IX,BC wraps with C and no H", 0x8000, {0xDD, 0x09}, "IX=8000 BC=8000", "IX=0000 F=01", 15, 2},
    {"INC A to 0x80", 0x8000, {0x3C}, "A=7F F=01", "A=80 F=95", 4, 1},
    {"DEC A to 0x7F", 0x8000, {0x3D}, "A=80", "A=7F F=3E", 4, 1},
    {"NEG mirror ED 7C", 0x8000, {0xED, 0x7C}, "A=01", "A=FF F=BB", 8, 2},
    {"DAA after an addition", 0x8000, {0x27}, "A=9A F=00", "A=00 F=55", 4, 1},
    {"kept: DAA after a subtraction adds 0x60 only above 0x9F", 0x8000, {0x27}, "A=9A F=02", "A=94 F=82", 4, 1},
    {"kept: CP takes 5/3 from the difference (0x30)", 0x8000, {0xFE, 0x20}, "A=50", "A=50 F=22", 7, 1},
    {"kept: CP takes 5/3 from the difference, not the operand", 0x8000, {0xFE, 0x08}, "A=30", "A=30 F=3A", 7, 1},
    {"SCF takes 5/3 from A", 0x8000, {0x37}, "A=28", "F=29", 4, 1},
    {"IXH in the ALU", 0x8000, {0xDD, 0x84}, "IX=1200 A=01", "A=13 F=00", 8, 2},
    // CB group.
    {"SLL sets bit 0", 0x8000, {0xCB, 0x30}, "B=80", "B=01 F=01", 8, 2},
    {"kept: BIT 7,B leaves S clear", 0x8000, {0xCB, 0x78}, "B=80", "B=80 F=10", 8, 2},
    {"kept: BIT on (HL) takes 5/3 from the byte", 0x8000, {0xCB, 0x46}, "HL=5000 (5000)=28", "F=7C", 12, 2},
    {"kept: RES on (HL) takes 12", 0x8000, {0xCB, 0x86}, "HL=5000 (5000)=FF", "(5000)=FE", 12, 2},
    {"SET on (HL)", 0x8000, {0xCB, 0xFE}, "HL=5000", "(5000)=80", 12, 2},
    {"RLC (HL) takes 15", 0x8000, {0xCB, 0x06}, "HL=5000 (5000)=81", "(5000)=03 F=05", 15, 2},
    {"kept: DD CB BIT copies the byte into B", 0x8000, {0xDD, 0xCB, 0x05, 0x40}, "IX=5000 (5005)=81", "B=81 F=10",
     20, 2},
    {"DD CB RLC copies the result into B", 0x8000, {0xDD, 0xCB, 0x05, 0x00}, "IX=5000 (5005)=81",
     "B=03 (5005)=03 F=05", 23, 2},
    {"kept: FD CB SET takes 20", 0x8000, {0xFD, 0xCB, 0x01, 0xC6}, "IY=5000", "(5001)=01", 20, 2},
    {"DD CB d wraps below 0", 0x8000, {0xDD, 0xCB, 0xFF, 0xCE}, "IX=0000", "(FFFF)=02", 20, 2},
    // ED group.
    {"RLD takes 18", 0x8000, {0xED, 0x6F}, "A=12 HL=5000 (5000)=34", "A=13 (5000)=42 F=00", 18, 2},
    {"RRD takes 18", 0x8000, {0xED, 0x67}, "A=12 HL=5000 (5000)=34", "A=14 (5000)=23 F=04", 18, 2},
    {"kept: RETI leaves IFF1", 0x8000, {0xED, 0x4D}, "SP=F000 (F000)=34 (F001)=12 IFF2=1", "PC=1234 SP=F002 IFF1=0",
     14, 2},
    {"RETN copies IFF2 into IFF1", 0x8000, {0xED, 0x45}, "(F000)=34 (F001)=12 IFF2=1", "PC=1234 IFF1=1", 14, 2},
    {"kept: return mirror ED 55 leaves IFF1", 0x8000, {0xED, 0x55}, "(F000)=34 (F001)=12 IFF2=1", "PC=1234 IFF1=0",
     14, 2},
    {"IM 2 at ED 7E", 0x8000, {0xED, 0x7E}, "IM=0", "IM=2", 8, 2},
    {"IM 0 at ED 6E", 0x8000, {0xED, 0x6E}, "IM=1", "IM=0", 8, 2},
    {"IM 1 at ED 76", 0x8000, {0xED, 0x76}, "IM=0", "IM=1", 8, 2},
    {"ED 00 is an 8 T no-op", 0x8000, {0xED, 0x00}, "", "PC=8002", 8, 2},
    {"ED BF is an 8 T no-op", 0x8000, {0xED, 0xBF}, "", "PC=8002", 8, 2},
    {"LD A,I sets P/V from IFF2", 0x8000, {0xED, 0x57}, "I=80 IFF2=1", "A=80 F=84", 9, 2},
    {"LD A,R from stored R 0x7F", 0x8000, {0xED, 0x5F}, "R=7F", "A=01 R=01", 9, -1},
    {"LD R,A", 0x8000, {0xED, 0x4F}, "A=85", "R=85", 9, -1},
    {"IN F,(C) only sets flags", 0x8000, {0xED, 0x70}, "BC=7FFE F=01", "F=A9 A=00", 12, 2},
    {"IN L,(C) reads into plain L", 0x8000, {0xDD, 0xED, 0x68}, "BC=7FFE IX=0000", "L=FE IX=0000", 16, 3},
    {"OUT (C),0 changes nothing", 0x8000, {0xED, 0x71}, "F=01", "F=01 PC=8002", 12, 2},
    {"LD (nn),DE", 0x8000, {0xED, 0x53, 0x00, 0x60}, "DE=1234", "(6000)=34 (6001)=12", 20, 2},
    {"DD ED 63 stores HL, not IX", 0x8000, {0xDD, 0xED, 0x63, 0x00, 0x60}, "HL=1234 IX=5678",
     "(6000)=34 (6001)=12", 24, 3},
    // Block instructions: one transfer per run, repeats step PC back.
    {"kept: LDIR repeats in 21, 5/3 from the byte", 0x8000, {0xED, 0xB0}, "BC=0002 HL=5000 DE=6000 (5000)=AB",
     "(6000)=AB BC=0001 HL=5001 DE=6001 PC=8000 F=2C", 21, 2},
    {"LDIR's last run takes 16", 0x8000, {0xED, 0xB0}, "BC=0001 HL=5000 DE=6000 (5000)=AB",
     "BC=0000 PC=8002 F=28", 16, 2},
    {"LDD steps down", 0x8000, {0xED, 0xA8}, "BC=0005 HL=5000 DE=6000 F=C1", "HL=4FFF DE=5FFF BC=0004 F=C5", 16, 2},
    {"kept: CPI takes 5/3 from A - (HL)", 0x8000, {0xED, 0xA1}, "A=30 HL=5000 (5000)=08 BC=0002",
     "HL=5001 BC=0001 F=3E", 16, 2},
    {"CPIR repeats while different", 0x8000, {0xED, 0xB1}, "A=01 BC=0003 HL=5000", "PC=8000 BC=0002", 21, 2},
    {"CPIR stops on a match", 0x8000, {0xED, 0xB1}, "A=00 BC=0003 HL=5000", "PC=8002 BC=0002", 16, 2},
    {"kept: INI to zero", 0x8000, {0xED, 0xA2}, "BC=01FE HL=5000", "B=00 (5000)=FE HL=5001 F=42", 16, 2},
    {"kept: IND's parity is INI's opposite", 0x8000, {0xED, 0xAA}, "BC=01FE HL=5000", "B=00 HL=4FFF F=46", 16, 2},
    {"INIR repeats in 21", 0x8000, {0xED, 0xB2}, "BC=02FE HL=5000", "B=01 PC=8000", 21, 2},
    {"kept: OUTI sets H", 0x8000, {0xED, 0xA3}, "B=02 HL=5000 F=01", "B=01 HL=5001 F=13", 16, 2},
    {"OTIR's last run takes 16", 0x8000, {0xED, 0xB3}, "B=01 HL=5000", "B=00 PC=8002 F=52", 16, 2},
    // Index prefixes.
    {"DD DD 00 takes 12", 0x8000, {0xDD, 0xDD, 0x00}, "", "PC=8003", 12, 3},
    {"DD before NOP takes 8", 0x8000, {0xDD, 0x00}, "", "PC=8002", 8, 2},
    {"LD IX,nn takes 14", 0x8000, {0xDD, 0x21, 0x34, 0x12}, "", "IX=1234 HL=0000", 14, 2},
    {"LD IXH,n takes 11", 0x8000, {0xDD, 0x26, 0x12}, "IX=0034", "IX=1234", 11, 2},
    {"LD IYL,IYH", 0x8000, {0xFD, 0x6C}, "IY=1234", "IY=1212", 8, 2},
    {"LD H,(IX+d) loads plain H", 0x8000, {0xDD, 0x66, 0x02}, "IX=5000 (5002)=77", "H=77 IX=5000", 19, 2},
    {"LD (IX+d),n takes 19", 0x8000, {0xDD, 0x36, 0x01, 0x99}, "IX=5000", "(5001)=99", 19, 2},
    {"ADD A,(IY-2) takes 19", 0x8000, {0xFD, 0x86, 0xFE}, "IY=5002 (5000)=05 A=01", "A=06", 19, 2},
    {"INC (IX+d) wraps to 0xFFFF", 0x8000, {0xDD, 0x34, 0xFF}, "IX=0000 (FFFF)=01", "(FFFF)=02", 23, 2},
    {"INC IX takes 10", 0x8000, {0xDD, 0x23}, "IX=FFFF", "IX=0000", 10, 2},
    {"PUSH IX takes 15", 0x8000, {0xDD, 0xE5}, "IX=1234", "SP=EFFE (EFFE)=34 (EFFF)=12", 15, 2},
    {"POP IY takes 14", 0x8000, {0xFD, 0xE1}, "(F000)=34 (F001)=12", "IY=1234 SP=F002", 14, 2},
    {"EX (SP),IX takes 23", 0x8000, {0xDD, 0xE3}, "IX=5678 (F000)=34 (F001)=12",
     "IX=1234 (F000)=78 (F001)=56", 23, 2},
    {"JP (IX) takes 8", 0x8000, {0xDD, 0xE9}, "IX=1234", "PC=1234", 8, 2},
    {"LD SP,IY takes 10", 0x8000, {0xFD, 0xF9}, "IY=1234", "SP=1234", 10, 2},
    {"LD (nn),IX takes 20", 0x8000, {0xDD, 0x22, 0x00, 0x60}, "IX=1234", "(6000)=34 (6001)=12", 20, 2},
    {"EX DE,HL ignores the prefix", 0x8000, {0xDD, 0xEB}, "DE=1111 HL=2222 IX=3333",
     "DE=2222 HL=1111 IX=3333", 8, 2},
    // Main table timings.
    {"LD A,(nn) takes 13", 0x8000, {0x3A, 0x00, 0x60}, "(6000)=42", "A=42", 13, 1},
    {"LD HL,(nn) takes 16", 0x8000, {0x2A, 0x00, 0x60}, "(6000)=34 (6001)=12", "HL=1234", 16, 1},
    {"EX (SP),HL takes 19", 0x8000, {0xE3}, "HL=5678 (F000)=34 (F001)=12", "HL=1234 (F000)=78", 19, 1},
    {"DJNZ taken takes 13", 0x8000, {0x10, 0xFE}, "B=02", "B=01 PC=8000", 13, 1},
    {"DJNZ not taken takes 8", 0x8000, {0x10, 0xFE}, "B=01", "B=00 PC=8002", 8, 1},
    {"JR NZ not taken takes 7", 0x8000, {0x20, 0x10}, "F=40", "PC=8002", 7, 1},
    {"JR C taken takes 12", 0x8000, {0x38, 0x10}, "F=01", "PC=8012", 12, 1},
    {"RET P not taken takes 5", 0x8000, {0xF0}, "F=80", "PC=8001", 5, 1},
    {"RET PE taken takes 11", 0x8000, {0xE8}, "F=04 (F000)=34 (F001)=12", "PC=1234 SP=F002", 11, 1},
    {"CALL M not taken takes 10", 0x8000, {0xFC, 0x34, 0x12}, "F=00", "PC=8003 SP=F000", 10, 1},
    {"CALL takes 17", 0x8000, {0xCD, 0x34, 0x12}, "", "PC=1234 SP=EFFE (EFFE)=03 (EFFF)=80", 17, 1},
    {"RST 38 takes 11", 0x8000, {0xFF}, "", "PC=0038 SP=EFFE", 11, 1},
    {"JP PO either way takes 10", 0x8000, {0xE2, 0x34, 0x12}, "F=04", "PC=8003", 10, 1},
    {"LD SP,HL takes 6", 0x8000, {0xF9}, "HL=1234", "SP=1234", 6, 1},
    {"IN A,(n) puts A on the high byte", 0x8000, {0xDB, 0xFE}, "A=7F F=01", "A=FE F=01", 11, 1},
    {"IN A,(n) of another half-row", 0x8000, {0xDB, 0xFE}, "A=BF", "A=FF", 11, 1},
    {"OUT (n),A takes 11", 0x8000, {0xD3, 0xFE}, "A=07", "A=07 PC=8002", 11, 1},
    {"EI", 0x8000, {0xFB}, "", "IFF1=1 IFF2=1", 4, 1},
    // 16-bit wraps.
    {"LD (nn),HL at 0xFFFF drops the byte for 0x0000", 0x8000, {0x22, 0xFF, 0xFF}, "HL=1234",
     "(FFFF)=34 (0000)=00", 16, 1},
    {"a word at 0x3FFF keeps only its high byte", 0x8000, {0x22, 0xFF, 0x3F}, "HL=1234", "(3FFF)=00 (4000)=12",
     16, 1},
    {"PUSH wraps the stack", 0x8000, {0xC5}, "SP=0001 BC=1234", "SP=FFFF (FFFF)=34 (0000)=00", 11, 1},
    {"POP reads across 0xFFFF", 0x8000, {0xC1}, "SP=FFFF (FFFF)=34 (0000)=12", "BC=1234 SP=0001", 10, 1},
    {"JR wraps PC", 0xFFFE, {0x18, 0x01}, "", "PC=0001", 12, 1},
    {"a word operand across 0xFFFF", 0xFFFE, {0x21, 0x34}, "(0000)=12", "HL=1234 PC=0001", 10, 1},
};

// Runs each row from a fresh state: memory and registers are reset, the code and the in cells are
// laid down, one instruction is run, then its T-states, its refresh count and the out cells are
// compared.
TEST_F(HcCpu, InstructionTable) {
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        std::fill(memory.begin(), memory.end(), 0);
        // Leaves PC at 0x8000, SP at 0xF000 and interrupt mode 1. Rows lean on this: the RETN row
        // gives bytes at F000 and F001 without naming SP.
        clearRegisters();
        memset(spec_keyboard_buffer, 0xFF, sizeof spec_keyboard_buffer);
        // Bit 0 low means the key is down. A port read with high byte 0x7F has bit 7 clear and
        // picks this half-row, giving 0xFE, while 0xBF picks another one and gives 0xFF.
        spec_keyboard_buffer[7] = 0xFE;
        spec_PC = (u16)row.at;
        unsigned at = row.at;
        for (int b : row.code) memory[at++ & 0xFFFF] = (uint8_t)b;
        // Applied last, so these cells win over the cleared registers, the start PC and the code
        // bytes.
        for (const Cell &c : parseCells(row.in)) set(c);
        u8 r = 0;
        const bool countR = row.r >= 0;
        // This comes after the in cells and so overrides an R given there; a row that needs its
        // own R must set r to -1.
        if (countR) spec_R = 0;
        const u32 t = spectrumRunInstructionsForTest(1, &r);
        EXPECT_EQ(t, row.t);
        if (countR) {
            EXPECT_EQ(r, row.r);
        }
        for (const Cell &c : parseCells(row.out)) {
            EXPECT_EQ(get(c.name), c.value) << c.name;
        }
    }
}

// The prefixes count one refresh step each; a DD CB instruction's
// displacement and final byte count none.
TEST_F(HcCpu, RefreshCountsOpcodeFetchesOnly) {
    // Each case is one whole instruction with its prefixes. FD DD CB 00 06 expects 3, for FD, DD
    // and CB, while the 00 and 06 add nothing.
    const struct {
        std::vector<int> code;
        int r;
    } cases[] = {{{0x00}, 1}, {{0xCB, 0x00}, 2}, {{0xED, 0x44}, 2}, {{0xDD, 0x00}, 2}, {{0xDD, 0xCB, 0x00, 0x06}, 2},
                 {{0xFD, 0xDD, 0xCB, 0x00, 0x06}, 3}};
    for (const auto &c : cases) {
        std::fill(memory.begin(), memory.end(), 0);
        clearRegisters();
        unsigned at = 0x8000;
        for (int b : c.code) memory[at++] = (uint8_t)b;
        u8 r = 0;
        // Starting at 0x7F makes the count cross into bit 7: after a NOP it stands at 0x80, and
        // the difference taken as a byte is still 1.
        spec_R = 0x7F;
        spectrumRunInstructionsForTest(1, &r);
        EXPECT_EQ((u8)(r - 0x7F), c.r) << c.code.size();
        EXPECT_EQ(spec_R, 0x7F) << "the stored R stays";
    }
}

// --- The ALU against wide-integer arithmetic ---

int parityFlag(int v) { return (__builtin_popcount((unsigned)v) & 1) ? 0 : SPEC_FPV; }

// What ALU operation op leaves in A and F, from A, the operand and the carry.
void aluReference(int op, int a, int v, int carry, int *outA, int *outF) {
    // The operations are numbered as in the opcode: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6
    // OR, 7 CP. Just ADC and SBC take the incoming carry; the others must ignore it.
    const int cin = (op == 1 || op == 3) ? carry : 0;
    int res, f;
    if (op == 0 || op == 1) {
        const int r = a + v + cin;
        res = r & 0xFF;
        // The sum is taken again on signed values, where leaving -128..127 means overflow: 0x7F +
        // 0x01 gives 128 and sets P/V, while 0xFF + 0x01 gives 0 and does not, though it carries
        // out of the byte.
        const int sr = (int8_t)a + (int8_t)v + cin;
        f = ((a & 0x0F) + (v & 0x0F) + cin > 0x0F ? SPEC_FH : 0) | (sr < -128 || sr > 127 ? SPEC_FPV : 0) |
            (r > 0xFF ? SPEC_FC : 0);
    } else if (op == 2 || op == 3 || op == 7) {
        const int r = a - v - cin;
        res = r & 0xFF;
        // The same signed check for a difference: 0x80 - 0x01 is -129 and overflows. Half-carry
        // and carry are borrows here, seen as a negative low-nibble or full result: 0x10 - 0x01
        // with carry gives 0x0E and borrows from the low nibble alone.
        const int sr = (int8_t)a - (int8_t)v - cin;
        f = ((a & 0x0F) - (v & 0x0F) - cin < 0 ? SPEC_FH : 0) | (sr < -128 || sr > 127 ? SPEC_FPV : 0) | SPEC_FN |
            (r < 0 ? SPEC_FC : 0);
    } else {
        res = op == 4 ? (a & v) : op == 5 ? (a ^ v) : (a | v);
        // The logical operations put parity in P/V and leave N and C clear; AND differs from the
        // other two in setting H.
        f = parityFlag(res) | (op == 4 ? SPEC_FH : 0);
    }
    // Sign and bits 5 and 3 come from the computed result, for CP as well, although CP leaves A
    // alone: 0x50 compared with 0x20 takes them from 0x30, so bit 5 ends up set.
    f |= (res & (SPEC_FS | SPEC_F5 | SPEC_F3)) | (res == 0 ? SPEC_FZ : 0);
    *outA = op == 7 ? a : res;
    *outF = f;
}

// Compares the processor with aluReference over 256 values of A, 256 operands and both carries,
// 131072 runs for each of the eight operations.
TEST_F(HcCpu, AluOperationsOverEveryOperandAndCarry) {
    static const char *const kNames[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
    for (int op = 0; op < 8; op++) {
        // Counted per operation, so a flood of mismatches in one does not use up the detailed
        // messages of the next.
        int wrong = 0;
        for (int a = 0; a < 256; a++) {
            for (int v = 0; v < 256; v++) {
                for (int carry = 0; carry < 2; carry++) {
                    // The operation sits in bits 3 to 5 and the low three bits, left 0, select B:
                    // ADD A,B is 0x80 and CP B is 0xB8.
                    memory[0x8000] = (uint8_t)(0x80 | op << 3); // ALU A,B
                    // Each run moves PC past the opcode, so it has to be put back before the next
                    // one.
                    spec_PC = 0x8000;
                    spec_A = (u8)a, spec_B = (u8)v, spec_F = (u8)carry;
                    spectrumRunInstructionsForTest(1, nullptr);
                    int wantA, wantF;
                    aluReference(op, a, v, carry, &wantA, &wantF);
                    // The count rises only on a mismatch, as the right side is not evaluated
                    // otherwise. The first five are printed and the rest only counted, which keeps
                    // a broken flag from burying the log.
                    if ((spec_A != wantA || spec_F != wantF) && wrong++ < 5) {
                        ADD_FAILURE() << kNames[op] << " A=" << a << " v=" << v << " c=" << carry << ": A "
                                      << (int)spec_A << " F " << (int)spec_F << ", want A " << wantA << " F "
                                      << wantF;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << kNames[op];
    }
}

// Runs the three instructions from each pair of A and F, since INC and DEC must carry the old C
// through and DAA also depends on H and N.
TEST_F(HcCpu, IncDecAndDaaOverEveryValueAndFlags) {
    int wrong = 0;
    for (int a = 0; a < 256; a++) {
        for (int f = 0; f < 256; f++) {
            for (int op : {0x3C, 0x3D, 0x27}) { // INC A, DEC A, DAA
                memory[0x8000] = (uint8_t)op;
                spec_PC = 0x8000;
                spec_A = (u8)a, spec_F = (u8)f;
                spectrumRunInstructionsForTest(1, nullptr);
                int res, wantF;
                if (op == 0x3C) {
                    res = (a + 1) & 0xFF;
                    // C is kept from before, H is set when the low nibble was F, and overflow
                    // happens just for 0x7F. So A=7F with F=01 becomes 80 with F=95: sign, H, P/V
                    // and the old C.
                    wantF = (f & SPEC_FC) | ((a & 0x0F) + 1 > 0x0F ? SPEC_FH : 0) | (a == 0x7F ? SPEC_FPV : 0);
                } else if (op == 0x3D) {
                    res = (a - 1) & 0xFF;
                    // The mirror of INC: H marks a borrow from a low nibble of 0, and 0x80 alone
                    // overflows, to 0x7F. C is again carried through.
                    wantF = (f & SPEC_FC) | SPEC_FN | ((a & 0x0F) - 1 < 0 ? SPEC_FH : 0) | (a == 0x80 ? SPEC_FPV : 0);
                } else {
                    const bool n = f & SPEC_FN;
                    // The low digit is corrected by 6 when H was set or the nibble is no decimal
                    // digit.
                    const int low = (f & SPEC_FH) || (a & 0x0F) > 9 ? 6 : 0;
                    // The limit depends on N. 0x9A after an addition passes 0x99 and gets 0x60 as
                    // well as 6, ending at 0x00; after a subtraction it is not above 0x9F, loses
                    // just 6 and ends at 0x94.
                    const int high = (f & SPEC_FC) || (!n && a > 0x99) || (n && a > 0x9F) ? 0x60 : 0;
                    const int r = n ? a - low - high : a + low + high;
                    res = r & 0xFF;
                    // The new H tells whether the low correction itself crossed the nibble: 0x0A +
                    // 6 does, while 0x0A - 6 does not.
                    const bool half = n ? (a & 0x0F) - low < 0 : (a & 0x0F) + low > 0x0F;
                    // N stays as it was, and C once set stays set; it can also be raised here, as
                    // when 0x9A + 0x66 reaches 0x100.
                    wantF = (f & SPEC_FN) | parityFlag(res) | (half ? SPEC_FH : 0) |
                            ((f & SPEC_FC) || r > 0xFF || r < 0 ? SPEC_FC : 0);
                }
                wantF |= (res & (SPEC_FS | SPEC_F5 | SPEC_F3)) | (res == 0 ? SPEC_FZ : 0);
                if ((spec_A != res || spec_F != wantF) && wrong++ < 5) {
                    ADD_FAILURE() << "op " << op << " A=" << a << " F=" << f << ": A " << (int)spec_A << " F "
                                  << (int)spec_F << ", want A " << res << " F " << wantF;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// --- Frames ---

class HcFrame : public HcCpu {};

TEST_F(HcFrame, EndsAtTheFirstBoundaryAtOrAfter69888AndDropsTheOvershoot) {
    // 6354 instructions of 11 T-states reach 69894.
    for (unsigned a = 0x8000; a < 0x8000 + 2 * 6354 + 8; a++) memory[a] = 0x09; // ADD HL,BC
    // After 6353 instructions the count is 69883, still short of the end, so one more is run and
    // the frame closes 6 T-states over.
    spectrum_hw_emulation();
    EXPECT_EQ(spectrumLastFrameTstates(), 69894u);
    EXPECT_EQ(spec_PC, 0x8000 + 6354);
    spectrum_hw_emulation();
    // Were the 6 extra T-states carried over, the second frame would need just 6353 instructions
    // and PC would stand one lower.
    EXPECT_EQ(spec_PC, 0x8000 + 2 * 6354) << "the next frame starts from 0";

    std::fill(memory.begin(), memory.end(), 0);
    clearRegisters();
    // The interrupt flip-flops are off after clearRegisters, so PC shows plain progress: 17472
    // NOPs of 4 T-states.
    spectrum_hw_emulation(); // NOPs: exactly 69888
    EXPECT_EQ(spectrumLastFrameTstates(), 69888u);
    EXPECT_EQ(spec_PC, 0x8000 + 17472);
}

TEST_F(HcFrame, EiLastRunsOneMoreInstructionThenTheInterrupt) {
    const unsigned ei = 0x8000 + 17471; // 17471 NOPs reach 69884
    // EI itself brings the count to 69888. The frame cannot close there, because the instruction
    // after EI must run before an interrupt is taken; that NOP makes it 69892.
    memory[ei] = 0xFB;
    spectrum_hw_emulation();
    EXPECT_EQ(spectrumLastFrameTstates(), 69892u);
    EXPECT_EQ(spec_PC, 0x0038);
    // The pushed address is two past EI, one byte for EI and one for the NOP.
    EXPECT_EQ(word(spec_SP), ei + 2) << "the NOP after EI ran";
    EXPECT_EQ(spec_IFF2_lower, 0);
    EXPECT_EQ(spec_IFF2_upper, 0);
}

// Memory holding nothing but EI, DI or prefixes: each link of the chain costs
// 4 T-states, so the frame still ends; the interrupt waits, since none is
// taken inside such a chain.
TEST_F(HcFrame, ChainsOfEiDiOrPrefixesEndTheirFrame) {
    const struct {
        const char *name;
        u8 fill;
        // Start value of both flip-flops. The prefix cases start with interrupts on, so an unmoved
        // SP shows that one was held back and not merely disabled.
        u8 iff;
    } cases[] = {{"EI only", 0xFB, 0}, {"DI only", 0xF3, 1}, {"DD only", 0xDD, 1}, {"FD only", 0xFD, 1}};
    for (const auto &k : cases) {
        std::fill(memory.begin(), memory.end(), k.fill);
        clearRegisters();
        spec_IFF2_lower = spec_IFF2_upper = k.iff;
        for (int frame = 1; frame <= 2; frame++) {
            spectrum_hw_emulation();
            EXPECT_EQ(spectrumLastFrameTstates(), 69888u) << k.name << " frame " << frame;
            // The mask matters in the second frame: 0x8000 plus 34944 passes 0xFFFF and comes
            // round to 0x0880.
            EXPECT_EQ(spec_PC, (0x8000 + frame * 17472) & 0xFFFF) << k.name << " frame " << frame;
            EXPECT_EQ(spec_SP, 0xF000) << k.name << ": no interrupt inside the chain";
        }
    }
    // The held prefix chain goes on next frame and still indexes: DD x n, then
    // LD HL,nn acts on IX.
    std::fill(memory.begin(), memory.end(), 0);
    clearRegisters();
    // There are 17480 prefixes and a frame takes 17472, so the first frame ends inside the chain
    // with eight still to run. The HALT placed after the load holds PC for the rest of the second
    // frame.
    for (unsigned a = 0x8000; a < 0x8000 + 17480; a++) memory[a] = 0xDD;
    poke(0x8000 + 17480, {0x21, 0x34, 0x12, 0x76});
    spectrum_hw_emulation();
    spectrum_hw_emulation();
    EXPECT_EQ(spec_IX, 0x1234);
    EXPECT_EQ(spec_H << 8 | spec_L, 0);
}

TEST_F(HcFrame, HaltWithInterruptsOffBurnsFramesInStepsOfFour) {
    poke(0x8000, {0x06, 0x00, 0x76}); // LD B,0 (7), HALT
    // 7 T-states for the load plus 17471 HALT steps of 4 make 69891; one step fewer gives 69887,
    // just short of the end. The next frame starts from 0 and is HALT steps alone, so it lands on
    // 69888 exactly.
    spectrum_hw_emulation();
    EXPECT_EQ(spectrumLastFrameTstates(), 69891u);
    EXPECT_EQ(spec_PC, 0x8002);
    spectrum_hw_emulation();
    EXPECT_EQ(spectrumLastFrameTstates(), 69888u);
    EXPECT_EQ(spec_PC, 0x8002);
    EXPECT_EQ(spec_SP, 0xF000);
}

TEST_F(HcFrame, AcceptedInterruptLeavesTheHalt) {
    poke(0x8000, {0x76});
    spec_IFF2_lower = spec_IFF2_upper = 1;
    spectrum_hw_emulation();
    EXPECT_EQ(spec_PC, 0x0038);
    // The pushed address is the one after the HALT, so a return from the handler goes on past it
    // and does not halt again.
    EXPECT_EQ(word(spec_SP), 0x8001u);
}

TEST_F(HcFrame, ModeTwoReadsItsVectorWithWrap) {
    // The vector is read at I * 256 + 0xFF. With I = 0x3F its bytes lie at 0x3FFF and 0x4000, on
    // either side of the end of the ROM; with I = 0xFF the high byte comes from 0x0000.
    const struct {
        u8 i;
        unsigned lo, hi, pc;
    } cases[] = {{0x3F, 0x3FFF, 0x4000, 0x1234}, {0xFF, 0xFFFF, 0x0000, 0x5678}};
    for (const auto &c : cases) {
        std::fill(memory.begin(), memory.end(), 0);
        clearRegisters();
        poke(0x8000, {0x76});
        poke(c.lo, {(int)(c.pc & 0xFF)});
        poke(c.hi, {(int)(c.pc >> 8)});
        spec_I = c.i, spec_IM = 2;
        spec_IFF2_lower = spec_IFF2_upper = 1;
        spectrum_hw_emulation();
        EXPECT_EQ(spec_PC, c.pc) << (int)c.i;
        EXPECT_EQ(word(spec_SP), 0x8001u) << (int)c.i;
    }
}

TEST_F(HcFrame, ModeAboveTwoOnlyClearsTheFlipFlops) {
    poke(0x8000, {0x76});
    // Mode 3 has no handler to jump to, yet the interrupt still counts as accepted: the HALT is
    // left and both flip-flops go off.
    spec_IM = 3;
    spec_IFF2_lower = spec_IFF2_upper = 1;
    spectrum_hw_emulation();
    EXPECT_EQ(spec_PC, 0x8001) << "past the HALT, no jump";
    EXPECT_EQ(spec_SP, 0xF000) << "nothing pushed";
    EXPECT_EQ(spec_IFF2_lower, 0);
    EXPECT_EQ(spec_IFF2_upper, 0);
}

TEST_F(HcFrame, LdirFromBcZeroRunsAcrossFrames) {
    poke(0x8000, {0xED, 0xB0});
    // A count of 0 stands for 65536 transfers, since BC is lowered before it is tested.
    spec_B = spec_C = 0;
    // With source and destination equal, each byte is copied onto itself, so the copy can sweep
    // through the whole address space without damaging the LDIR at 0x8000.
    spec_H = spec_D = 0x50, spec_L = spec_E = 0; // onto itself
    spectrum_hw_emulation();
    EXPECT_EQ(spectrumLastFrameTstates(), 69888u) << "3328 runs of 21";
    EXPECT_EQ(spec_PC, 0x8000);
    EXPECT_EQ(spec_B << 8 | spec_C, 0x10000 - 3328);
    int frames = 1;
    // PC stays on the LDIR between frames while it repeats. The limit of 40 ends the loop should
    // the copy never finish; 19 frames do 63232 transfers, and the 20th does the other 2304 and
    // then runs on into NOPs.
    while (spec_PC == 0x8000 && frames < 40) {
        spectrum_hw_emulation();
        frames++;
    }
    // 65536 runs: 65535 repeats and a last one, 1376251 T-states.
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(spec_B << 8 | spec_C, 0);
    // 65536 steps bring HL round to where it began.
    EXPECT_EQ(spec_H << 8 | spec_L, 0x5000);
}

TEST_F(HcFrame, StoredRChangesOnlyThroughLdAR) {
    poke(0x8000, {0xED, 0x5F, 0x76}); // LD A,R; HALT
    spec_R = 0x7F;
    spectrum_hw_emulation();
    EXPECT_EQ(spec_A, 0x01) << "bit 7 stored, count 0x7F + 2";
    // LD A,R also writes the value it read back as the stored R.
    EXPECT_EQ(spec_R, 0x01);

    clearRegisters();
    poke(0x8000, {0x00, 0x00, 0x76});
    spec_R = 0x42;
    spectrum_hw_emulation();
    EXPECT_EQ(spec_R, 0x42) << "a frame's fetches leave the stored R";
    // The same address now holds LD A,R again; PC must be set back as well, since the last frame
    // left it on the HALT at 0x8002.
    poke(0x8000, {0xED, 0x5F, 0x76});
    spec_PC = 0x8000;
    spectrum_hw_emulation();
    // 0x42 plus the two fetches of LD A,R; the thousands of fetches made in the frame before do
    // not show.
    EXPECT_EQ(spec_A, 0x44) << "the count restarts from the stored R";
}

} // namespace
