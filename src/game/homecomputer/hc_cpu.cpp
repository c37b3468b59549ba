// The home computer's processor: one emulated video frame of machine code per
// call, then the frame's interrupt. The registers live in globals between
// frames and in a local record during one; every opcode byte is one switch
// dispatch with its flags computed inline.
//
// Where this core's rules differ from the chip, they are kept on purpose (the
// programs it runs were written against them): CP and BIT take bits 5 and 3
// from the difference and the tested byte, BIT leaves S clear, DAA after a
// subtraction adds 0x60 only above 0x9F, the block instructions use plain
// flag rules, RES and SET on memory take 12 (20 indexed) T-states, RETI and
// the return mirrors leave IFF1 alone, the stored R changes only through
// LD A,R and LD R,A, and the interrupt costs nothing.
#include "game/homecomputer/hc_internal.h"

u8 spec_A, spec_F, spec_B, spec_C, spec_D, spec_E, spec_H, spec_L;
u8 spec_A_alt, spec_F_alt, spec_B_alt, spec_C_alt, spec_D_alt, spec_E_alt, spec_H_alt, spec_L_alt;
u16 spec_PC, spec_SP, spec_IX, spec_IY;
u8 spec_I, spec_R, spec_IM;
u8 spec_IFF2_lower, spec_IFF2_upper;

static u32 sLastFrameTstates;

u32 spectrumLastFrameTstates(void) { return sLastFrameTstates; }

namespace {

// Index modes: which pair stands for HL.
enum { IDX_HL = 0, IDX_IX = 1, IDX_IY = 2 };

// EI or DI just ran, so the next instruction follows at once; or the frame's
// clock ran out between two DD/FD prefixes (the earlier one only burnt its 4
// T-states: the later replaces it), so the chain goes on next frame.
enum { CHAIN_NONE = 0, CHAIN_NEXT = 1, CHAIN_HELD = 2 };

struct Cpu {
    u8 a, f, b, c, d, e;
    u16 xy[3]; // HL, IX, IY
    u16 pc, sp;
    u8 i, im, iff1, iff2;
    u8 rStored; // what LD A,R keeps bit 7 from and the frame saves
    u8 r;       // the refresh counter: +1 per opcode byte fetched
    u8 chain;   // CHAIN_NEXT or CHAIN_HELD: the instruction boundary is not one an interrupt may take
    u32 t;
    u8 *mem;
    const u8 *parity;
};

inline u8 rd(const Cpu &c, u16 a) { return c.mem[a]; }
inline u16 rd16(const Cpu &c, u16 a) { return (u16)(c.mem[a] | c.mem[(u16)(a + 1)] << 8); }
inline void wr16(u16 a, u16 v) {
    spectrumWrite(a, (u8)v);
    spectrumWrite((u16)(a + 1), (u8)(v >> 8));
}
inline u8 fetch(Cpu &c) { return c.mem[c.pc++]; }
inline u8 fetchOp(Cpu &c) {
    c.r++;
    return c.mem[c.pc++];
}
inline u16 fetch16(Cpu &c) {
    const u16 v = rd16(c, c.pc);
    c.pc = (u16)(c.pc + 2);
    return v;
}
inline void push(Cpu &c, u16 v) {
    c.sp--;
    spectrumWrite(c.sp, (u8)(v >> 8));
    c.sp--;
    spectrumWrite(c.sp, (u8)v);
}
inline u16 pop(Cpu &c) {
    const u16 v = rd16(c, c.sp);
    c.sp = (u16)(c.sp + 2);
    return v;
}

inline u8 sz53(u8 v) { return (u8)((v & (SPEC_FS | SPEC_F5 | SPEC_F3)) | (v ? 0 : SPEC_FZ)); }
inline u8 sz53p(const Cpu &c, u8 v) { return (u8)(sz53(v) | c.parity[v]); }

// Register r of an instruction's 3-bit field (not 6, memory); H and L are
// the index pair's halves in an index mode.
inline u8 getR(const Cpu &c, int r, int idx) {
    switch (r) {
    case 0: return c.b;
    case 1: return c.c;
    case 2: return c.d;
    case 3: return c.e;
    case 4: return (u8)(c.xy[idx] >> 8);
    case 5: return (u8)c.xy[idx];
    default: return c.a;
    }
}
inline void setR(Cpu &c, int r, int idx, u8 v) {
    switch (r) {
    case 0: c.b = v; break;
    case 1: c.c = v; break;
    case 2: c.d = v; break;
    case 3: c.e = v; break;
    case 4: c.xy[idx] = (u16)((c.xy[idx] & 0x00FF) | v << 8); break;
    case 5: c.xy[idx] = (u16)((c.xy[idx] & 0xFF00) | v); break;
    default: c.a = v; break;
    }
}
// Pair p of an instruction's 2-bit field: BC, DE, HL (or the index pair), SP.
inline u16 getRP(const Cpu &c, int p, int idx) {
    switch (p) {
    case 0: return (u16)(c.b << 8 | c.c);
    case 1: return (u16)(c.d << 8 | c.e);
    case 2: return c.xy[idx];
    default: return c.sp;
    }
}
inline void setRP(Cpu &c, int p, int idx, u16 v) {
    switch (p) {
    case 0: c.b = (u8)(v >> 8), c.c = (u8)v; break;
    case 1: c.d = (u8)(v >> 8), c.e = (u8)v; break;
    case 2: c.xy[idx] = v; break;
    default: c.sp = v; break;
    }
}
inline u16 bc(const Cpu &c) { return (u16)(c.b << 8 | c.c); }
inline void setBC(Cpu &c, u16 v) { c.b = (u8)(v >> 8), c.c = (u8)v; }
inline u16 de(const Cpu &c) { return (u16)(c.d << 8 | c.e); }
inline void setDE(Cpu &c, u16 v) { c.d = (u8)(v >> 8), c.e = (u8)v; }

// The memory operand's address: HL, or the index pair plus the displacement
// that follows the opcode.
inline u16 memOperand(Cpu &c, int idx) {
    if (idx == IDX_HL) return c.xy[IDX_HL];
    const s8 d = (s8)fetch(c);
    return (u16)(c.xy[idx] + d);
}

inline bool cond(const Cpu &c, int cc) {
    static const u8 kFlag[4] = {SPEC_FZ, SPEC_FC, SPEC_FPV, SPEC_FS};
    const bool set = (c.f & kFlag[cc >> 1]) != 0;
    return (cc & 1) ? set : !set;
}

// --- 8-bit arithmetic ---

inline void add8(Cpu &c, u8 v, u32 cin) {
    const u32 a = c.a, r = a + v + cin;
    const u8 r8 = (u8)r;
    c.f = (u8)(sz53(r8) | ((a ^ v ^ r) & SPEC_FH) | (((a ^ ~(u32)v) & (a ^ r) & 0x80) >> 5) | ((r >> 8) & SPEC_FC));
    c.a = r8;
}
inline u8 sub8(Cpu &c, u8 a8, u8 v, u32 cin) {
    const u32 a = a8, r = a - v - cin;
    const u8 r8 = (u8)r;
    c.f = (u8)(sz53(r8) | ((a ^ v ^ r) & SPEC_FH) | (((a ^ v) & (a ^ r) & 0x80) >> 5) | SPEC_FN |
               ((r >> 8) & SPEC_FC));
    return r8;
}
inline void alu(Cpu &c, int op, u8 v) {
    switch (op) {
    case 0: add8(c, v, 0); break;
    case 1: add8(c, v, c.f & SPEC_FC); break;
    case 2: c.a = sub8(c, c.a, v, 0); break;
    case 3: c.a = sub8(c, c.a, v, c.f & SPEC_FC); break;
    case 4: c.a &= v, c.f = (u8)(sz53p(c, c.a) | SPEC_FH); break;
    case 5: c.a ^= v, c.f = sz53p(c, c.a); break;
    case 6: c.a |= v, c.f = sz53p(c, c.a); break;
    default: sub8(c, c.a, v, 0); break; // CP: bits 5 and 3 from the difference
    }
}
inline u8 inc8(Cpu &c, u8 v) {
    const u8 r = (u8)(v + 1);
    c.f = (u8)((c.f & SPEC_FC) | sz53(r) | ((r & 0x0F) ? 0 : SPEC_FH) | (r == 0x80 ? SPEC_FPV : 0));
    return r;
}
inline u8 dec8(Cpu &c, u8 v) {
    const u8 r = (u8)(v - 1);
    c.f = (u8)((c.f & SPEC_FC) | SPEC_FN | sz53(r) | ((v & 0x0F) ? 0 : SPEC_FH) | (r == 0x7F ? SPEC_FPV : 0));
    return r;
}
inline void daa(Cpu &c) {
    const u32 a = c.a;
    const bool n = (c.f & SPEC_FN) != 0;
    u32 corr = 0;
    if ((c.f & SPEC_FH) || (a & 0x0F) > 9) corr = 0x06;
    // After a subtraction the high correction starts above 0x9F, not 0x99.
    if ((c.f & SPEC_FC) || (!n && a > 0x99) || (n && a > 0x9F)) corr |= 0x60;
    const u32 r = n ? a - corr : a + corr;
    c.a = (u8)r;
    c.f = (u8)((c.f & (SPEC_FN | SPEC_FC)) | sz53p(c, c.a) | ((a ^ corr ^ r) & SPEC_FH) | ((r >> 8) & SPEC_FC));
}

// --- 16-bit arithmetic ---

inline u16 add16(Cpu &c, u16 x, u16 v) {
    const u32 r = (u32)x + v;
    c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | (((x ^ v ^ r) >> 8) & SPEC_FH) |
               ((r >> 8) & (SPEC_F5 | SPEC_F3)) | ((r >> 16) & SPEC_FC));
    return (u16)r;
}
inline u16 adc16(Cpu &c, u16 x, u16 v) {
    const u32 r = (u32)x + v + (c.f & SPEC_FC);
    c.f = (u8)(((r >> 8) & (SPEC_FS | SPEC_F5 | SPEC_F3)) | ((r & 0xFFFF) ? 0 : SPEC_FZ) |
               (((x ^ v ^ r) >> 8) & SPEC_FH) | (((x ^ ~(u32)v) & (x ^ r) & 0x8000) >> 13) | ((r >> 16) & SPEC_FC));
    return (u16)r;
}
inline u16 sbc16(Cpu &c, u16 x, u16 v) {
    const u32 r = (u32)x - v - (c.f & SPEC_FC);
    c.f = (u8)(((r >> 8) & (SPEC_FS | SPEC_F5 | SPEC_F3)) | ((r & 0xFFFF) ? 0 : SPEC_FZ) |
               (((x ^ v ^ r) >> 8) & SPEC_FH) | (((x ^ v) & (x ^ r) & 0x8000) >> 13) | SPEC_FN |
               ((r >> 16) & SPEC_FC));
    return (u16)r;
}

// --- CB group ---

inline u8 rotate(Cpu &c, int op, u8 v) {
    u8 r, out;
    switch (op) {
    case 0: out = v >> 7, r = (u8)(v << 1 | out); break;                     // RLC
    case 1: out = v & 1, r = (u8)(v >> 1 | out << 7); break;                 // RRC
    case 2: out = v >> 7, r = (u8)(v << 1 | (c.f & SPEC_FC)); break;         // RL
    case 3: out = v & 1, r = (u8)(v >> 1 | (c.f & SPEC_FC) << 7); break;     // RR
    case 4: out = v >> 7, r = (u8)(v << 1); break;                           // SLA
    case 5: out = v & 1, r = (u8)(v >> 1 | (v & 0x80)); break;               // SRA
    case 6: out = v >> 7, r = (u8)(v << 1 | 1); break;                       // SLL
    default: out = v & 1, r = (u8)(v >> 1); break;                           // SRL
    }
    c.f = (u8)(sz53p(c, r) | out);
    return r;
}
// BIT: S stays clear and bits 5 and 3 come from the tested byte, memory too.
inline void bit(Cpu &c, int b, u8 v) {
    c.f = (u8)((c.f & SPEC_FC) | SPEC_FH | ((v >> b) & 1 ? 0 : (SPEC_FZ | SPEC_FPV)) | (v & (SPEC_F5 | SPEC_F3)));
}

void execCB(Cpu &c) {
    const u8 op = fetchOp(c);
    const int r = op & 7, b = (op >> 3) & 7;
    if (r == 6) {
        const u16 addr = c.xy[IDX_HL];
        const u8 v = rd(c, addr);
        switch (op >> 6) {
        case 0: spectrumWrite(addr, rotate(c, b, v)), c.t += 15; break;
        case 1: bit(c, b, v), c.t += 12; break;
        case 2: spectrumWrite(addr, (u8)(v & ~(1 << b))), c.t += 12; break;
        default: spectrumWrite(addr, (u8)(v | 1 << b)), c.t += 12; break;
        }
        return;
    }
    const u8 v = getR(c, r, IDX_HL);
    switch (op >> 6) {
    case 0: setR(c, r, IDX_HL, rotate(c, b, v)); break;
    case 1: bit(c, b, v); break;
    case 2: setR(c, r, IDX_HL, (u8)(v & ~(1 << b))); break;
    default: setR(c, r, IDX_HL, (u8)(v | 1 << b)); break;
    }
    c.t += 8;
}

// DD CB d op / FD CB d op: on (IX+d); a register field other than 6 also
// receives the result (for BIT, the byte read). The prefix's 4 T-states are
// already counted.
void execIndexedCB(Cpu &c, int idx) {
    const s8 d = (s8)fetch(c);
    const u8 op = fetch(c);
    const u16 addr = (u16)(c.xy[idx] + d);
    const int r = op & 7, b = (op >> 3) & 7;
    const u8 v = rd(c, addr);
    u8 res;
    switch (op >> 6) {
    case 0: res = rotate(c, b, v), c.t += 19; break;
    case 1:
        bit(c, b, v);
        if (r != 6) setR(c, r, IDX_HL, v);
        c.t += 16;
        return;
    case 2: res = (u8)(v & ~(1 << b)), c.t += 16; break;
    default: res = (u8)(v | 1 << b), c.t += 16; break;
    }
    spectrumWrite(addr, res);
    if (r != 6) setR(c, r, IDX_HL, res);
}

// --- ED group (always on HL, whatever prefix came before) ---

void blockInstruction(Cpu &c, u8 op) {
    const int dir = (op & 0x08) ? -1 : 1;
    const bool repeat = (op & 0x10) != 0;
    u16 hl = c.xy[IDX_HL];
    bool again = false;
    switch (op & 3) {
    case 0: { // LDI, LDD, LDIR, LDDR
        const u8 v = rd(c, hl);
        u16 dst = de(c);
        spectrumWrite(dst, v);
        dst = (u16)(dst + dir);
        setDE(c, dst);
        const u16 n = (u16)(bc(c) - 1);
        setBC(c, n);
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FC)) | (v & (SPEC_F5 | SPEC_F3)) | (n ? SPEC_FPV : 0));
        again = n != 0;
        break;
    }
    case 1: { // CPI, CPD, CPIR, CPDR
        const u8 v = rd(c, hl);
        const u32 r = (u32)c.a - v;
        const u16 n = (u16)(bc(c) - 1);
        setBC(c, n);
        c.f = (u8)((c.f & SPEC_FC) | SPEC_FN | sz53((u8)r) | ((c.a ^ v ^ r) & SPEC_FH) | (n ? SPEC_FPV : 0));
        again = n != 0 && (u8)r != 0;
        break;
    }
    case 2: { // INI, IND, INIR, INDR
        const u8 v = spectrum_input_handling(bc(c));
        spectrumWrite(hl, v);
        c.b--;
        bool pv = ((c.c & 0x04) != 0) != (c.parity[c.b] != 0);
        if (dir < 0) pv = !pv;
        c.f = (u8)((c.b & (SPEC_FS | SPEC_F5 | SPEC_F3)) | (c.b ? 0 : SPEC_FZ) | SPEC_FN | (pv ? SPEC_FPV : 0));
        again = c.b != 0;
        break;
    }
    default: { // OUTI, OUTD, OTIR, OTDR: the byte goes nowhere
        (void)rd(c, hl);
        c.b--;
        c.f = (u8)((c.f & SPEC_FC) | (c.b & (SPEC_FS | SPEC_F5 | SPEC_F3)) | (c.b ? 0 : SPEC_FZ) | SPEC_FH | SPEC_FN);
        again = c.b != 0;
        break;
    }
    }
    c.xy[IDX_HL] = (u16)(hl + dir);
    if (repeat && again) {
        c.pc = (u16)(c.pc - 2);
        c.t += 21;
    } else {
        c.t += 16;
    }
}

void execED(Cpu &c) {
    const u8 op = fetchOp(c);
    if (op >= 0xA0 && op <= 0xBF && (op & 0x04) == 0) {
        blockInstruction(c, op);
        return;
    }
    if (op < 0x40 || op > 0x7F) {
        c.t += 8; // no-op
        return;
    }
    const int y = (op >> 3) & 7, p = y >> 1;
    switch (op & 7) {
    case 0: { // IN r,(C); IN F,(C) only sets the flags
        const u8 v = spectrum_input_handling(bc(c));
        if (y != 6) setR(c, y, IDX_HL, v);
        c.f = (u8)((c.f & SPEC_FC) | sz53p(c, v));
        c.t += 12;
        break;
    }
    case 1: c.t += 12; break; // OUT (C),r; OUT (C),0
    case 2:
        c.xy[IDX_HL] = (y & 1) ? adc16(c, c.xy[IDX_HL], getRP(c, p, IDX_HL)) : sbc16(c, c.xy[IDX_HL], getRP(c, p, IDX_HL));
        c.t += 15;
        break;
    case 3: {
        const u16 nn = fetch16(c);
        if (y & 1) setRP(c, p, IDX_HL, rd16(c, nn));
        else wr16(nn, getRP(c, p, IDX_HL));
        c.t += 20;
        break;
    }
    case 4: c.a = sub8(c, 0, c.a, 0), c.t += 8; break; // NEG and its mirrors
    case 5:
        // Only ED 45 copies IFF2 into IFF1; RETI and the mirrors leave it.
        if (op == 0x45) c.iff1 = c.iff2;
        c.pc = pop(c);
        c.t += 14;
        break;
    case 6: c.im = (u8)((y & 3) == 2 ? 1 : (y & 3) == 3 ? 2 : 0), c.t += 8; break;
    default:
        switch (y) {
        case 0: c.i = c.a, c.t += 9; break; // LD I,A
        case 1: c.r = c.rStored = c.a, c.t += 9; break; // LD R,A
        case 2: // LD A,I
            c.a = c.i;
            c.f = (u8)((c.f & SPEC_FC) | sz53(c.a) | (c.iff2 ? SPEC_FPV : 0));
            c.t += 9;
            break;
        case 3: // LD A,R: bit 7 from the stored value, the rest from the count
            c.a = c.rStored = (u8)((c.rStored & 0x80) | (c.r & 0x7F));
            c.f = (u8)((c.f & SPEC_FC) | sz53(c.a) | (c.iff2 ? SPEC_FPV : 0));
            c.t += 9;
            break;
        case 4: { // RRD
            const u16 hl = c.xy[IDX_HL];
            const u8 v = rd(c, hl);
            spectrumWrite(hl, (u8)(c.a << 4 | v >> 4));
            c.a = (u8)((c.a & 0xF0) | (v & 0x0F));
            c.f = (u8)((c.f & SPEC_FC) | sz53p(c, c.a));
            c.t += 18;
            break;
        }
        case 5: { // RLD
            const u16 hl = c.xy[IDX_HL];
            const u8 v = rd(c, hl);
            spectrumWrite(hl, (u8)(v << 4 | (c.a & 0x0F)));
            c.a = (u8)((c.a & 0xF0) | v >> 4);
            c.f = (u8)((c.f & SPEC_FC) | sz53p(c, c.a));
            c.t += 18;
            break;
        }
        default: c.t += 8; break; // ED 77, ED 7F
        }
        break;
    }
}

// --- One instruction ---

inline void execute(Cpu &c) {
    u8 op = fetchOp(c);
    int idx = IDX_HL;
    while (op == 0xDD || op == 0xFD) {
        c.t += 4;
        idx = op == 0xDD ? IDX_IX : IDX_IY;
        // Memory full of prefixes must still end the frame, as the chip's
        // clock does: stop between two prefixes once the frame is spent.
        const u8 next = rd(c, c.pc);
        if (c.t >= SPEC_FRAME_TSTATES && (next == 0xDD || next == 0xFD)) {
            c.chain = CHAIN_HELD;
            return;
        }
        op = fetchOp(c);
    }
    switch (op) {
    case 0x00: c.t += 4; break;
    case 0x01: case 0x11: case 0x21: case 0x31: setRP(c, op >> 4, idx, fetch16(c)), c.t += 10; break;
    case 0x02: spectrumWrite(bc(c), c.a), c.t += 7; break;
    case 0x12: spectrumWrite(de(c), c.a), c.t += 7; break;
    case 0x0A: c.a = rd(c, bc(c)), c.t += 7; break;
    case 0x1A: c.a = rd(c, de(c)), c.t += 7; break;
    case 0x22: wr16(fetch16(c), c.xy[idx]), c.t += 16; break;
    case 0x2A: c.xy[idx] = rd16(c, fetch16(c)), c.t += 16; break;
    case 0x32: spectrumWrite(fetch16(c), c.a), c.t += 13; break;
    case 0x3A: c.a = rd(c, fetch16(c)), c.t += 13; break;
    case 0x03: case 0x13: case 0x23: case 0x33:
        setRP(c, op >> 4, idx, (u16)(getRP(c, op >> 4, idx) + 1)), c.t += 6;
        break;
    case 0x0B: case 0x1B: case 0x2B: case 0x3B:
        setRP(c, op >> 4, idx, (u16)(getRP(c, op >> 4, idx) - 1)), c.t += 6;
        break;
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x3C: {
        const int r = op >> 3;
        setR(c, r, idx, inc8(c, getR(c, r, idx)));
        c.t += 4;
        break;
    }
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x3D: {
        const int r = op >> 3;
        setR(c, r, idx, dec8(c, getR(c, r, idx)));
        c.t += 4;
        break;
    }
    case 0x34: {
        const u16 addr = memOperand(c, idx);
        spectrumWrite(addr, inc8(c, rd(c, addr)));
        c.t += idx ? 19 : 11;
        break;
    }
    case 0x35: {
        const u16 addr = memOperand(c, idx);
        spectrumWrite(addr, dec8(c, rd(c, addr)));
        c.t += idx ? 19 : 11;
        break;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x3E:
        setR(c, op >> 3, idx, fetch(c)), c.t += 7;
        break;
    case 0x36: {
        const u16 addr = memOperand(c, idx);
        spectrumWrite(addr, fetch(c));
        c.t += idx ? 15 : 10;
        break;
    }
    case 0x07: { // RLCA
        const u8 out = c.a >> 7;
        c.a = (u8)(c.a << 1 | out);
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | (c.a & (SPEC_F5 | SPEC_F3)) | out);
        c.t += 4;
        break;
    }
    case 0x0F: { // RRCA
        const u8 out = c.a & 1;
        c.a = (u8)(c.a >> 1 | out << 7);
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | (c.a & (SPEC_F5 | SPEC_F3)) | out);
        c.t += 4;
        break;
    }
    case 0x17: { // RLA
        const u8 out = c.a >> 7;
        c.a = (u8)(c.a << 1 | (c.f & SPEC_FC));
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | (c.a & (SPEC_F5 | SPEC_F3)) | out);
        c.t += 4;
        break;
    }
    case 0x1F: { // RRA
        const u8 out = c.a & 1;
        c.a = (u8)(c.a >> 1 | (c.f & SPEC_FC) << 7);
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | (c.a & (SPEC_F5 | SPEC_F3)) | out);
        c.t += 4;
        break;
    }
    case 0x08: { // EX AF,AF'
        u8 t = c.a;
        c.a = spec_A_alt, spec_A_alt = t;
        t = c.f;
        c.f = spec_F_alt, spec_F_alt = t;
        c.t += 4;
        break;
    }
    case 0x09: case 0x19: case 0x29: case 0x39:
        c.xy[idx] = add16(c, c.xy[idx], getRP(c, op >> 4, idx)), c.t += 11;
        break;
    case 0x10: { // DJNZ
        const s8 e = (s8)fetch(c);
        if (--c.b) {
            c.pc = (u16)(c.pc + e);
            c.t += 13;
        } else {
            c.t += 8;
        }
        break;
    }
    case 0x18: {
        const s8 e = (s8)fetch(c);
        c.pc = (u16)(c.pc + e);
        c.t += 12;
        break;
    }
    case 0x20: case 0x28: case 0x30: case 0x38: {
        const s8 e = (s8)fetch(c);
        if (cond(c, (op >> 3) & 3)) {
            c.pc = (u16)(c.pc + e);
            c.t += 12;
        } else {
            c.t += 7;
        }
        break;
    }
    case 0x27: daa(c), c.t += 4; break;
    case 0x2F: // CPL
        c.a = (u8)~c.a;
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV | SPEC_FC)) | SPEC_FH | SPEC_FN | (c.a & (SPEC_F5 | SPEC_F3)));
        c.t += 4;
        break;
    case 0x37: // SCF
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | SPEC_FC | (c.a & (SPEC_F5 | SPEC_F3)));
        c.t += 4;
        break;
    case 0x3F: // CCF
        c.f = (u8)((c.f & (SPEC_FS | SPEC_FZ | SPEC_FPV)) | ((c.f & SPEC_FC) ? SPEC_FH : SPEC_FC) |
                   (c.a & (SPEC_F5 | SPEC_F3)));
        c.t += 4;
        break;
    case 0x76: // HALT: PC stays; the clock runs to the frame's end in steps of 4
        c.pc--;
        c.t += 4;
        if (c.t < SPEC_FRAME_TSTATES) c.t += (SPEC_FRAME_TSTATES - c.t + 3u) & ~3u;
        break;
    case 0x40 ... 0x75: case 0x77 ... 0x7F: {
        const int dst = (op >> 3) & 7, src = op & 7;
        if (src == 6) {
            // The register operand is plain H or L beside (IX+d).
            setR(c, dst, IDX_HL, rd(c, memOperand(c, idx)));
            c.t += idx ? 15 : 7;
        } else if (dst == 6) {
            spectrumWrite(memOperand(c, idx), getR(c, src, IDX_HL));
            c.t += idx ? 15 : 7;
        } else {
            setR(c, dst, idx, getR(c, src, idx));
            c.t += 4;
        }
        break;
    }
    case 0x80 ... 0xBF: {
        const int src = op & 7;
        u8 v;
        if (src == 6) {
            v = rd(c, memOperand(c, idx));
            c.t += idx ? 15 : 7;
        } else {
            v = getR(c, src, idx);
            c.t += 4;
        }
        alu(c, (op >> 3) & 7, v);
        break;
    }
    case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:
        if (cond(c, (op >> 3) & 7)) {
            c.pc = pop(c);
            c.t += 11;
        } else {
            c.t += 5;
        }
        break;
    case 0xC1: case 0xD1: case 0xE1: setRP(c, (op >> 4) & 3, idx, pop(c)), c.t += 10; break;
    case 0xF1: {
        const u16 v = pop(c);
        c.a = (u8)(v >> 8), c.f = (u8)v;
        c.t += 10;
        break;
    }
    case 0xC5: case 0xD5: case 0xE5: push(c, getRP(c, (op >> 4) & 3, idx)), c.t += 11; break;
    case 0xF5: push(c, (u16)(c.a << 8 | c.f)), c.t += 11; break;
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: case 0xE2: case 0xEA: case 0xF2: case 0xFA: {
        const u16 nn = fetch16(c);
        if (cond(c, (op >> 3) & 7)) c.pc = nn;
        c.t += 10;
        break;
    }
    case 0xC3: c.pc = fetch16(c), c.t += 10; break;
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC: {
        const u16 nn = fetch16(c);
        if (cond(c, (op >> 3) & 7)) {
            push(c, c.pc);
            c.pc = nn;
            c.t += 17;
        } else {
            c.t += 10;
        }
        break;
    }
    case 0xCD: {
        const u16 nn = fetch16(c);
        push(c, c.pc);
        c.pc = nn;
        c.t += 17;
        break;
    }
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
        alu(c, (op >> 3) & 7, fetch(c)), c.t += 7;
        break;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        push(c, c.pc), c.pc = op & 0x38, c.t += 11;
        break;
    case 0xC9: c.pc = pop(c), c.t += 10; break;
    case 0xCB:
        if (idx) execIndexedCB(c, idx);
        else execCB(c);
        break;
    case 0xD3: (void)fetch(c), c.t += 11; break; // OUT (n),A: no device listens
    case 0xDB: {
        const u8 n = fetch(c);
        c.a = spectrum_input_handling((u16)(c.a << 8 | n));
        c.t += 11;
        break;
    }
    case 0xD9: { // EXX
        u8 t;
        t = c.b, c.b = spec_B_alt, spec_B_alt = t;
        t = c.c, c.c = spec_C_alt, spec_C_alt = t;
        t = c.d, c.d = spec_D_alt, spec_D_alt = t;
        t = c.e, c.e = spec_E_alt, spec_E_alt = t;
        const u16 hl = c.xy[IDX_HL];
        c.xy[IDX_HL] = (u16)(spec_H_alt << 8 | spec_L_alt);
        spec_H_alt = (u8)(hl >> 8), spec_L_alt = (u8)hl;
        c.t += 4;
        break;
    }
    case 0xE3: { // EX (SP),HL
        const u16 v = rd16(c, c.sp);
        wr16(c.sp, c.xy[idx]);
        c.xy[idx] = v;
        c.t += 19;
        break;
    }
    case 0xE9: c.pc = c.xy[idx], c.t += 4; break;
    case 0xEB: { // EX DE,HL: never the index pair
        const u16 t = de(c);
        setDE(c, c.xy[IDX_HL]);
        c.xy[IDX_HL] = t;
        c.t += 4;
        break;
    }
    case 0xED: execED(c); break;
    case 0xF3: c.iff1 = c.iff2 = 0, c.chain = CHAIN_NEXT, c.t += 4; break;
    case 0xFB: c.iff1 = c.iff2 = 1, c.chain = CHAIN_NEXT, c.t += 4; break;
    case 0xF9: c.sp = c.xy[idx], c.t += 6; break;
    default: c.t += 4; break; // not reached: every byte is handled above
    }
}

} // namespace

static void cpuLoad(Cpu &c) {
    c.a = spec_A, c.f = spec_F, c.b = spec_B, c.c = spec_C, c.d = spec_D, c.e = spec_E;
    c.xy[IDX_HL] = (u16)(spec_H << 8 | spec_L);
    c.xy[IDX_IX] = spec_IX;
    c.xy[IDX_IY] = spec_IY;
    c.pc = spec_PC, c.sp = spec_SP;
    c.i = spec_I, c.im = spec_IM;
    c.iff1 = spec_IFF2_lower, c.iff2 = spec_IFF2_upper;
    c.rStored = spec_R;
    c.r = spec_R;
    c.chain = CHAIN_NONE;
    c.t = 0;
    c.mem = ptr_spectrum_roms;
    c.parity = ptr_pc_keyboard_table_alloc;
}

static void cpuStore(const Cpu &c) {
    spec_A = c.a, spec_F = c.f, spec_B = c.b, spec_C = c.c, spec_D = c.d, spec_E = c.e;
    spec_H = (u8)(c.xy[IDX_HL] >> 8), spec_L = (u8)c.xy[IDX_HL];
    spec_IX = c.xy[IDX_IX], spec_IY = c.xy[IDX_IY];
    spec_PC = c.pc, spec_SP = c.sp;
    spec_I = c.i, spec_IM = c.im;
    spec_IFF2_lower = c.iff1, spec_IFF2_upper = c.iff2;
    // Only LD A,R and LD R,A change the stored R; the count starts from it
    // again next frame.
    spec_R = c.rStored;
}

void spectrum_hw_emulation(void) {
    Cpu c;
    cpuLoad(c);
    do {
        execute(c);
        // The instruction after EI or DI runs before the clock is looked at,
        // so an interrupt never comes straight after EI. An unbroken chain of
        // them (or of prefixes) past the frame's end stops there, each link
        // having cost its T-states, and the interrupt waits as on the chip.
        while (c.chain == CHAIN_NEXT) {
            c.chain = CHAIN_NONE;
            execute(c);
            if (c.chain != CHAIN_NONE && c.t >= SPEC_FRAME_TSTATES) break;
        }
    } while (c.t < SPEC_FRAME_TSTATES);
    sLastFrameTstates = c.t;

    // The frame's interrupt, at no cost in T-states.
    if (c.iff1 && c.chain == CHAIN_NONE) {
        if (rd(c, c.pc) == 0x76) c.pc++;
        if (c.im <= 1) {
            push(c, c.pc);
            c.pc = 0x0038;
        } else if (c.im == 2) {
            push(c, c.pc);
            c.pc = rd16(c, (u16)(c.i << 8 | 0xFF));
        }
        c.iff1 = c.iff2 = 0;
    }
    cpuStore(c);
}

u32 spectrumRunInstructionsForTest(s32 count, u8 *rCount) {
    Cpu c;
    cpuLoad(c);
    for (s32 k = 0; k < count; k++) execute(c);
    cpuStore(c);
    if (rCount) *rCount = c.r;
    return c.t;
}
