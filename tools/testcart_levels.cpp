// Level and model files of the test cartridge, authored field by field from
// the file formats: every field is written as the cartridge stores it and as
// the game reads it once converted (see testcart_levels.h).
#include "testcart_levels.h"
#include "testcart_arena.h"
#include "testcart_duel.h"
#include "testcart_ai.h"

#include <string.h>

#include <initializer_list>

// ---- the writer ----

static void tcLvBe16(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static void tcLvBe32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void tcLvLe16(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void tcLvLe32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

void TcLevelWriter::pair(const uint8_t *be, const uint8_t *native, size_t n) {
    f_.be.insert(f_.be.end(), be, be + n);
    f_.native.insert(f_.native.end(), native, native + n);
}

void TcLevelWriter::u8(uint32_t v) {
    uint8_t b = (uint8_t)v;
    pair(&b, &b, 1);
}

void TcLevelWriter::u16(uint32_t v) { pair16(v, v); }

void TcLevelWriter::u32(uint32_t v) { pair32(v, v); }

void TcLevelWriter::f32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    u32(bits);
}

void TcLevelWriter::pair16(uint32_t stored, uint32_t converted) {
    uint8_t b[2], n[2];
    tcLvBe16(b, stored);
    tcLvLe16(n, converted);
    pair(b, n, 2);
}

void TcLevelWriter::pair32(uint32_t stored, uint32_t converted) {
    uint8_t b[4], n[4];
    tcLvBe32(b, stored);
    tcLvLe32(n, converted);
    pair(b, n, 4);
}

void TcLevelWriter::keep32(uint32_t v) {
    uint8_t b[4];
    tcLvBe32(b, v);
    pair(b, b, 4);
}

void TcLevelWriter::keepBytes(const uint8_t *p, size_t n) { pair(p, p, n); }

void TcLevelWriter::zeros(size_t n) {
    f_.be.insert(f_.be.end(), n, 0);
    f_.native.insert(f_.native.end(), n, 0);
}

void TcLevelWriter::offset32(uint32_t off) {
    f_.addrs.push_back(pos());
    u32(off);
}

void TcLevelWriter::align(size_t to) {
    while (f_.be.size() % to) zeros(1);
}

uint32_t TcLevelWriter::reserve32() {
    uint32_t at = pos();
    zeros(4);
    return at;
}

void TcLevelWriter::patch32(uint32_t at, uint32_t v) {
    tcLvBe32(&f_.be[at], v);
    tcLvLe32(&f_.native[at], v);
}

void TcLevelWriter::patchOffset32(uint32_t at, uint32_t off) {
    f_.addrs.push_back(at);
    patch32(at, off);
}

std::vector<uint8_t> tcLevelExpected(const TcLevelFile &f, const uint8_t *base) {
    std::vector<uint8_t> out = f.native;
    for (uint32_t at : f.addrs) {
        uint32_t off = (uint32_t)out[at] | (uint32_t)out[at + 1] << 8 | (uint32_t)out[at + 2] << 16 |
                       (uint32_t)out[at + 3] << 24;
        tcLvLe32(&out[at], (uint32_t)(uintptr_t)(base + off));
    }
    return out;
}

// ---- setup ----
// Header words in file order: path waypoints, waypoint groups, intro, prop
// definitions, patrol paths, AI lists, pads, bound pads, pad names, bound pad
// names. They stay offsets (the setup loader adds the base).

enum {
    TCS_WAYPOINTS,
    TCS_WAYGROUPS,
    TCS_INTRO,
    TCS_PROPDEFS,
    TCS_PATHS,
    TCS_AILISTS,
    TCS_PADS,
    TCS_BOUNDPADS,
    TCS_PADNAMES,
    TCS_BOUNDPADNAMES,
    TCS_HEADER_WORDS
};

// A list of 32-bit values ended by a negative one.
static uint32_t tcSetupList(TcLevelWriter &w, std::initializer_list<int32_t> values) {
    uint32_t at = w.pos();
    for (int32_t v : values) w.s32(v);
    w.s32(-1);
    return at;
}

// The header word of a prop definition or intro record: extrascale, state
// and type.
static void tcSetupRecordHead(TcLevelWriter &w, uint32_t extrascale, uint32_t state, uint32_t type) {
    w.u16(extrascale);
    w.u8(state);
    w.u8(type);
}

// An intro section that only spawns the player at pad 0.
static void tcSetupIntroSpawnAtPadZero(TcLevelWriter &w, const uint32_t *hdr) {
    w.patch32(hdr[TCS_INTRO], w.pos());
    w.u32(0);
    w.s32(0);
    w.s32(0);
    tcSetupRecordHead(w, 0, 0, 9); // end
}

// The 30 words every object record begins with: the header, a word of two
// 16-bit fields (object id and pad), 27 words (model scale, flags, health,
// position and so on) and a second word of two 16-bit fields.
static void tcSetupObjectHead(TcLevelWriter &w, uint32_t type, uint32_t seed) {
    tcSetupRecordHead(w, 0x0100 + seed, 0x02, type);
    w.u16(0x1100 + seed);
    w.u16(0x2200 + seed);
    for (uint32_t i = 0; i < 27; i++) w.u32(0x01020304u * (seed + 1) + i * 0x00010001u);
    w.u16(0x3300 + seed);
    w.u16(0x4400 + seed);
}

static void tcSetupWords(TcLevelWriter &w, uint32_t n, uint32_t seed) {
    for (uint32_t i = 0; i < n; i++) w.u32(0xA0B0C0D0u + seed * 0x100u + i);
}

static void tcSetupPad(TcLevelWriter &w, int i, uint32_t nameOfs, bool bound) {
    for (int k = 0; k < 9; k++) w.f32((float)(i * 100 + k) + 0.5f); // pos, up, look
    w.u32(nameOfs);                                                   // plink
    w.u32(0x00010000u + (uint32_t)i);                                 // stan
    if (bound) {
        for (int k = 0; k < 6; k++) w.f32((float)(k - 3) * 64.0f);   // bbox
    }
}

TcLevelFile tcLevelSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();

    // Waypoints: neighbour lists first, then the records.
    uint32_t nb0 = tcSetupList(w, {1, 2});
    uint32_t nb1 = tcSetupList(w, {0});
    uint32_t nb2 = tcSetupList(w, {0, 1});
    w.mark("waypoints");
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    const uint32_t nbs[3] = {nb0, nb1, nb2};
    for (int i = 0; i < 3; i++) {
        w.s32(i);         // padID
        w.u32(nbs[i]);    // neighbours
        w.s32(i / 2);     // groupNum
        w.s32(100 + i);   // dist
    }
    w.s32(-1);
    w.zeros(12);

    // Waypoint groups.
    uint32_t gn0 = tcSetupList(w, {1});
    uint32_t gw0 = tcSetupList(w, {0, 1});
    uint32_t gn1 = tcSetupList(w, {0});
    uint32_t gw1 = tcSetupList(w, {2});
    w.patch32(hdr[TCS_WAYGROUPS], w.pos());
    w.u32(gn0);
    w.u32(gw0);
    w.s32(10);
    w.u32(gn1);
    w.u32(gw1);
    w.s32(20);
    w.zeros(12);

    // Patrol paths: waypoints, ID, isLoop, len.
    uint32_t pw0 = tcSetupList(w, {0, 1, 2});
    uint32_t pw1 = tcSetupList(w, {2, 1});
    w.patch32(hdr[TCS_PATHS], w.pos());
    w.u32(pw0);
    w.u8(0);
    w.u8(1);
    w.u16(3);
    w.u32(pw1);
    w.u8(1);
    w.u8(0);
    w.u16(2);
    w.zeros(8);

    // AI lists: the command bytes stay as they are.
    static const uint8_t ai0[] = {0x00, 0x01, 0x02, 0xFD, 0x04, 0x00, 0x00, 0x04};
    static const uint8_t ai1[] = {0x03, 0x0A, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04};
    uint32_t ai0ofs = w.pos();
    w.keepBytes(ai0, sizeof ai0);
    uint32_t ai1ofs = w.pos();
    w.keepBytes(ai1, sizeof ai1);
    w.patch32(hdr[TCS_AILISTS], w.pos());
    w.u32(ai0ofs);
    w.u32(0x0401);
    w.u32(ai1ofs);
    w.u32(0x0402);
    w.zeros(8);

    // Pad names (the texts stay), then the name lists.
    static const char *const names[] = {"pad_a", "pad_b", "pad_c", "pad_d", "bpad_a"};
    uint32_t nameOfs[5];
    for (int i = 0; i < 5; i++) {
        nameOfs[i] = w.pos();
        w.keepBytes((const uint8_t *)names[i], strlen(names[i]) + 1);
    }
    w.align(4);
    w.patch32(hdr[TCS_PADNAMES], w.pos());
    for (int i = 0; i < 4; i++) w.u32(nameOfs[i]);
    w.u32(0);
    w.patch32(hdr[TCS_BOUNDPADNAMES], w.pos());
    w.u32(nameOfs[4]);
    w.u32(0);

    // Prop definitions.
    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    w.mark("propdef_door");
    tcSetupObjectHead(w, 1, 0); // door
    tcSetupWords(w, 8, 1);
    w.u16(0x5501);
    w.u16(0x6601);
    tcSetupWords(w, 10, 2);
    w.u16(0x7701);
    w.u8(0x12);
    w.u8(0x34);
    tcSetupWords(w, 14, 3);
    w.mark("propdef_prop");
    tcSetupObjectHead(w, 3, 1); // prop
    tcSetupWords(w, 2, 4);
    w.mark("propdef_guard");
    tcSetupRecordHead(w, 0x0100, 0, 9); // guard
    w.u16(0x0011);
    w.u16(0x0022);
    w.u16(0x0033);
    w.u16(0x0044);
    w.u32(0x00000007);
    w.u16(0x0055);
    w.u16(0x0066);
    w.u16(0x0077);
    w.u16(0x0088);
    w.u32(0xFFFFFFFE);
    tcSetupObjectHead(w, 8, 2); // collectable
    tcSetupWords(w, 2, 5);
    w.u8(0xAB);
    w.u8(0xCD);
    w.u16(0x1234);
    w.u32(0x00000040);
    tcSetupObjectHead(w, 20, 3); // ammo
    tcSetupWords(w, 2, 6);
    for (uint32_t i = 0; i < 13; i++) {
        w.u16(0x0100 + i);
        w.u16(0x0200 + i);
    }
    tcSetupRecordHead(w, 0, 0, 22); // tag
    w.u16(0x0003);
    w.u16(0x0004);
    tcSetupWords(w, 2, 7);
    tcSetupRecordHead(w, 0, 0, 23); // objective start
    tcSetupWords(w, 3, 8);
    tcSetupRecordHead(w, 0, 0, 29); // deposit object: a word of two halves
    w.u16(0x0009);
    w.u16(0x000A);
    tcSetupRecordHead(w, 0, 0, 24); // objective end
    tcSetupRecordHead(w, 0, 0, 14); // link
    tcSetupWords(w, 2, 9);
    tcSetupRecordHead(w, 0, 0, 37); // rename
    tcSetupWords(w, 9, 10);
    w.mark("propdef_end");
    tcSetupRecordHead(w, 0, 0, 48); // end
    w.mark("propdefs_end");

    // The credits list: TextId1, TextId2, Position1, Alignment1, Position2,
    // Alignment2; ended by an entry whose first four bytes are zero.
    uint32_t credits = w.pos();
    for (uint32_t i = 0; i < 2; i++) {
        w.u16(0x0C01 + i);
        w.u16(0x0C11 + i);
        w.u16((uint32_t)(int16_t)(-20 + (int)i));
        w.u16(1);
        w.u16(40 + i);
        w.u16(2);
    }
    w.u16(0);
    w.u16(0);
    w.u16(0x0102);
    w.u16(0x0304);
    w.u16(0x0506);
    w.u16(0x0708);

    // Intro records: one of every type, ended by type 9.
    w.mark("intro");
    w.patch32(hdr[TCS_INTRO], w.pos());
    w.u32(0x00010000); // spawn: three plain words, the type in the low byte
    w.u32(0x00000002);
    w.u32(0x00000003);
    for (uint32_t type = 1; type <= 7; type++) {
        static const uint32_t words[8] = {0, 4, 4, 8, 2, 2, 10, 3};
        tcSetupRecordHead(w, 0x0200 + type, 0, type);
        tcSetupWords(w, words[type] - 1, 20 + type);
    }
    w.mark("intro_credits");
    tcSetupRecordHead(w, 0x0300, 0, 8);
    w.offset32(credits);
    w.mark("intro_end");
    tcSetupRecordHead(w, 0x0400, 0, 9);
    w.mark("intro_after");

    // Bound pads, then the pads last of all.
    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    tcSetupPad(w, 9, nameOfs[4], true);
    w.zeros(68);
    w.mark("pads");
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < 4; i++) tcSetupPad(w, i, nameOfs[i], false);
    w.mark("pads_terminator");
    w.zeros(44);
    return w.finish();
}

// ---- stage 33's setup ----

const TcDamPad kTcDamPads[TC_DAM_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, 100}, "p1a", 1},     // 0: the start, facing portal 1
    {{-150, TC_DAM_FLOOR_FILE, 100}, "p1b", 1},  // 1 and 2 at one spot
    {{-150, TC_DAM_FLOOR_FILE, 100}, "p1b", 1},
    {{-50, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},   // 3: the pistol
    {{-50, TC_DAM_FLOOR_FILE, 450}, "p2a", 2},   // 4: room 2
    {{900, TC_DAM_FLOOR_FILE, 900}, "p9z", -1},  // 5: off every tile, a name no tile has
    // The characters' pads, inside the first triangle of their named tiles.
    {{-50, TC_DAM_FLOOR_FILE, 50}, "p1a", 1},    // 6: guard A
    {{-180, TC_DAM_FLOOR_FILE, 100}, "p1b", 1},  // 7, 8: waypoints of room 1
    {{120, TC_DAM_FLOOR_FILE, 100}, "p1c", 1},
    {{-195, TC_DAM_FLOOR_FILE + 60, 0}, "p1b", 1}, // 9: on the west wall, up mostly sideways
    {{0, TC_DAM_FLOOR_FILE, 400}, "p1a", 2},     // 10: named by a room-1 tile, lying in room 2
    {{-150, TC_DAM_FLOOR_FILE, 300}, "p2a", 2},  // 11, 12: waypoints of room 2
    {{50, TC_DAM_FLOOR_FILE, 550}, "p2a", 2},
    {{0, TC_DAM_FLOOR_FILE, 550}, "p2a", 2},     // 13: guard B
    {{-150, TC_DAM_FLOOR_FILE, 450}, "p2a", 2},  // 14: guard E
    {{-180, TC_DAM_FLOOR_FILE, -300}, "p3a", 3}, // 15: room 3, behind portal 1's door
};
const TcDamWaypoint kTcDamWaypoints[TC_DAM_WAYPOINTS] = {
    {TC_DAM_PAD_WAY1A, 0, {1, 4, -1}},
    {TC_DAM_PAD_WAY1B, 0, {0, 2, -1}},
    {TC_DAM_PAD_WAY2A, 1, {1, 3, -1}},
    {TC_DAM_PAD_WAY2B, 1, {2, -1}},
    {TC_DAM_PAD_ROOM3, -1, {0, -1}},
};
const TcDamWaygroup kTcDamWaygroups[TC_DAM_WAYGROUPS] = {
    {{1, 2, -1}, {0, 1, -1}},
    {{0, -1}, {2, 3, -1}},
    {{0, -1}, {4, -1}},
};
const TcDamPath kTcDamPaths[TC_DAM_PATHS] = {
    {0, false, {0, 1, 2, -1}},
    {1, true, {0, 1, 3, 2, -1}},
};
const TcDamPad kTcDamBoundPads[TC_DAM_BOUNDPADS] = {
    {{0, TC_DAM_FLOOR_FILE, -200}, "p1a", 1},    // 10000: the door in portal 1
    {{200, TC_DAM_FLOOR_FILE, -180}, "p1c", 1},  // 10001: the pane in portal 2
    {{-100, TC_DAM_FLOOR_FILE, 500}, "p2a", 2},  // 10002: a box in room 2
};

const TcDamGuard kTcDamGuards[TC_DAM_GUARDS] = {
    {2, TC_DAM_PAD_GUARD_A, 0, TC_DAM_AILIST_GUARD_A, 1000, 20, 0, 57},                // A
    {3, TC_DAM_PAD_GUARD_B, 6, TC_DAM_AILIST_IDLE, 1000, 250, 0x4 | 0x8, -1},          // B
    {4, TC_DAM_GUARD_C_PAD, 0, TC_DAM_AILIST_IDLE, 1000, 250, 0, -1},                  // C
    {6, TC_DAM_PAD_WAY2A, TC_DAM_GUARD_D_BODY, TC_DAM_AILIST_IDLE, 1000, 250, 0, -1},  // D
    {5, TC_DAM_PAD_GUARD_E, 0xFFFF, TC_DAM_AILIST_IDLE, 1000, 250, 0, -1},             // E
};

const TcDamPlaced kTcDamPlaced[TC_DAM_PLACED] = {
    {TC_DAM_CRATE_A, 1, {-150, TC_DAM_FLOOR_FILE, 100}, 4},
    {TC_DAM_CRATE_B, 1, {-150, TC_DAM_FLOOR_FILE, 100}, 4 + TC_DAM_CRATE_HEIGHT},
    {TC_DAM_CRATE_DIFF1, 2, {-50, TC_DAM_FLOOR_FILE, 450}, 4},
    {TC_DAM_CRATE_MP2, 2, {-50, TC_DAM_FLOOR_FILE, 450}, 4},
    {TC_DAM_CRATE_FITTED, 2, {-100, TC_DAM_FLOOR_FILE, 500}, 4},
    {TC_DAM_PISTOL, 1, {-50, TC_DAM_FLOOR_FILE, 150}, 4},
    {TC_DAM_KEY, 1, {-150, TC_DAM_FLOOR_FILE, 100}, 4 + TC_DAM_CRATE_HEIGHT},
    // The door stands at its box's centre, the pane at its box's base.
    {TC_DAM_DOOR, 1, {0, TC_DAM_FLOOR_FILE + 80, -200}, 0},
    {TC_DAM_PANE, 1, {195, TC_DAM_FLOOR_FILE, -180}, 4},
    {TC_DAM_SWITCH_OBJ, 1, {-50, TC_DAM_FLOOR_FILE, 150}, 4},
};

// The 128 bytes of an object record: header, model and pad, flags, then
// the run-time words, the health as two 16-bit halves, the shade colours.
static void tcDamObject(TcLevelWriter &w, uint32_t type, int model, int pad, uint32_t flags, uint32_t flags2,
                        uint32_t health = 0x00010000) {
    tcSetupRecordHead(w, 0x0100, 0, type);
    w.u16((uint32_t)(int16_t)model);
    w.u16((uint32_t)(int16_t)pad);
    w.u32(flags);
    w.u32(flags2);
    w.zeros(25 * 4);
    w.u16(health >> 16);
    w.u16(health & 0xFFFF);
    w.zeros(8);
}

static void tcDamPad(TcLevelWriter &w, const TcDamPad &p, const float *up, const float *look, uint32_t nameOfs) {
    for (int k = 0; k < 3; k++) w.f32(p.pos[k]);
    for (int k = 0; k < 3; k++) w.f32(up[k]);
    for (int k = 0; k < 3; k++) w.f32(look[k]);
    w.u32(nameOfs);
    w.u32(0);
}

// One waygroup and one path over the waypoints, then AI list 0x0401 of its
// end command alone (unless endOnly is false: 0x0401 is 1025, a stage's own
// first id) and the further lists given, in that order.
static void tcSetupGroupPathAi(TcLevelWriter &w, const uint32_t *hdr, std::initializer_list<int32_t> waypoints,
                               const std::vector<TcAiList> &more = {}, bool endOnly = true) {
    uint32_t gn = tcSetupList(w, {}), gw = tcSetupList(w, waypoints);
    w.patch32(hdr[TCS_WAYGROUPS], w.pos());
    w.u32(gn);
    w.u32(gw);
    w.s32(0);
    w.zeros(12);
    uint32_t pw = tcSetupList(w, waypoints);
    w.patch32(hdr[TCS_PATHS], w.pos());
    w.u32(pw);
    w.u8(0);
    w.u8(1);
    w.u16(0);
    w.zeros(8);
    static const uint8_t kEndOnly[4] = {0x04, 0, 0, 0};
    uint32_t aiOfs = w.pos();
    if (endOnly) w.keepBytes(kEndOnly, 4);
    std::vector<uint32_t> moreOfs;
    for (const TcAiList &l : more) {
        moreOfs.push_back(w.pos());
        w.mark(("ailist_" + std::to_string(l.id)).c_str());
        w.keepBytes(l.bytes.data(), l.bytes.size());
    }
    w.align(4);
    w.patch32(hdr[TCS_AILISTS], w.pos());
    if (endOnly) {
        w.u32(aiOfs);
        w.u32(TC_DAM_AILIST_ID);
    }
    for (size_t i = 0; i < more.size(); i++) {
        w.u32(moreOfs[i]);
        w.u32((uint32_t)more[i].id);
    }
    w.zeros(8);
}

// A list of values up to the first negative one, ended by -1.
static uint32_t tcSetupEndedList(TcLevelWriter &w, const int32_t *values) {
    uint32_t at = w.pos();
    for (const int32_t *v = values; *v >= 0; v++) w.s32(*v);
    w.s32(-1);
    return at;
}

// The waypoint graph and patrol paths of kTcDamWaypoints, kTcDamWaygroups
// and kTcDamPaths, after the bound pads; the header names them.
static void tcDamGraph(TcLevelWriter &w, const uint32_t *hdr) {
    w.mark("graph");
    uint32_t nbs[TC_DAM_WAYPOINTS];
    for (int i = 0; i < TC_DAM_WAYPOINTS; i++) nbs[i] = tcSetupEndedList(w, kTcDamWaypoints[i].neighbours);
    w.mark("graph_waypoints");
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    for (int i = 0; i < TC_DAM_WAYPOINTS; i++) {
        w.s32(kTcDamWaypoints[i].pad);
        w.u32(nbs[i]);
        w.s32(kTcDamWaypoints[i].group);
        w.s32(0); // dist
    }
    w.s32(-1);
    w.zeros(12);
    uint32_t gn[TC_DAM_WAYGROUPS], gw[TC_DAM_WAYGROUPS];
    for (int i = 0; i < TC_DAM_WAYGROUPS; i++) {
        gn[i] = tcSetupEndedList(w, kTcDamWaygroups[i].neighbours);
        gw[i] = tcSetupEndedList(w, kTcDamWaygroups[i].waypoints);
    }
    w.patch32(hdr[TCS_WAYGROUPS], w.pos());
    for (int i = 0; i < TC_DAM_WAYGROUPS; i++) {
        w.u32(gn[i]);
        w.u32(gw[i]);
        w.s32(0);
    }
    w.zeros(12);
    uint32_t pw[TC_DAM_PATHS];
    for (int i = 0; i < TC_DAM_PATHS; i++) pw[i] = tcSetupEndedList(w, kTcDamPaths[i].waypoints);
    w.patch32(hdr[TCS_PATHS], w.pos());
    for (int i = 0; i < TC_DAM_PATHS; i++) {
        w.u32(pw[i]);
        w.u8((uint32_t)kTcDamPaths[i].id);
        w.u8(kTcDamPaths[i].loop ? 1 : 0);
        w.u16(0); // len: counted by the loader
    }
    w.zeros(8);
}

TcLevelFile tcLevelDamSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();

    // Waypoints at pads 0, 3 and 4, in a row; one group; a path over all.
    uint32_t nb0 = tcSetupList(w, {1}), nb1 = tcSetupList(w, {0, 2}), nb2 = tcSetupList(w, {1});
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    const int wpPads[3] = {0, 3, 4};
    const uint32_t nbs[3] = {nb0, nb1, nb2};
    for (int i = 0; i < 3; i++) {
        w.s32(wpPads[i]);
        w.u32(nbs[i]);
        w.s32(0);
        w.s32(0);
    }
    w.s32(-1);
    w.zeros(12);
    tcSetupGroupPathAi(w, hdr, {0, 1, 2}, tcDamAiLists());

    // Tile names of the pads, then the name lists.
    uint32_t padName[TC_DAM_PADS], boundName[TC_DAM_BOUNDPADS];
    for (int i = 0; i < TC_DAM_PADS; i++) {
        padName[i] = w.pos();
        w.keepBytes((const uint8_t *)kTcDamPads[i].name, strlen(kTcDamPads[i].name) + 1);
    }
    for (int i = 0; i < TC_DAM_BOUNDPADS; i++) {
        boundName[i] = w.pos();
        w.keepBytes((const uint8_t *)kTcDamBoundPads[i].name, strlen(kTcDamBoundPads[i].name) + 1);
    }
    w.align(4);
    w.patch32(hdr[TCS_PADNAMES], w.pos());
    for (uint32_t n : padName) w.u32(n);
    w.u32(0);
    w.patch32(hdr[TCS_BOUNDPADNAMES], w.pos());
    for (uint32_t n : boundName) w.u32(n);
    w.u32(0);

    // The intro: a start at pad 0, the pistol, ammo, the watch time.
    w.patch32(hdr[TCS_INTRO], w.pos());
    w.u32(0); // spawn
    w.s32(0);
    w.s32(0);
    tcSetupRecordHead(w, 0, 0, 1); // item: right, left (none), demo slot
    w.s32(4);
    w.s32(-1);
    w.s32(0);
    tcSetupRecordHead(w, 0, 0, 2); // ammo: type, amount, demo slot
    w.s32(1);
    w.s32(50);
    w.s32(0);
    tcSetupRecordHead(w, 0, 0, 7); // watch: hours, minutes
    w.s32(10);
    w.s32(30);
    tcSetupRecordHead(w, 0, 0, 9); // end

    // The propDefs stream.
    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 1, 0x100, 0, 0x00018000);     // crate A
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 1, 0, 0);                     // crate B
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 4, 0, 0x20);                  // not on difficulty 1
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 4, 0, 0x00400000);            // not with two players
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 5, 0, 0);                     // on no tile
    tcDamObject(w, 3, 400, 1, 0, 0);                                  // no such model
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, TC_DAM_CRATE_A - TC_DAM_CRATE_INSIDE, 0x8000, 0); // inside crate A
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 10002, 0x10, 0);              // fitted to its box
    w.mark("propdef_pistol");
    tcDamObject(w, 8, TC_DAM_MODEL_PISTOL, 3, 0, 0);                  // the pistol
    w.u8(4); // weaponnum
    w.u8(0);
    w.u16(0);
    w.u32(0);
    tcDamObject(w, 4, TC_DAM_MODEL_KEY, 2, 0, 0);                     // the key
    w.u32(1);
    w.mark("propdef_door");
    tcDamObject(w, 1, TC_DAM_MODEL_DOOR, 10000, 0x50000000, 0);       // the sliding door
    w.s32(0);          // linkedDoorOffset
    w.u32(0x00010000); // maxFrac 1.0
    w.u32(0x0000B333); // perimFrac 0.7
    w.u32(0x0000028F); // accel 0.01
    w.u32(0x0000028F); // decel
    w.u32(0x00000CCC); // maxSpeed 0.05
    w.u16(0);          // doorFlags
    w.u16(0);          // doorType: sliding
    w.u32(0);          // keyflags: no keys
    w.u32(300);        // autoCloseFrames
    w.u32(1);          // doorOpenSound
    w.zeros(7 * 4);    // frac .. calculatedopacity, TintDist
    w.u16(0);          // CullDist
    w.u8(0);           // soundType
    w.u8(0);           // fadeTime60
    w.zeros(14 * 4);
    w.mark("propdef_pane");
    tcDamObject(w, 47, TC_DAM_MODEL_PANE, 10001, 0x10000000, 0);      // the pane
    w.s32(200);        // TintDist
    w.s32(1000);       // CullDist
    w.s32(0);
    w.s32(0);
    w.u32(0x00004000); // 0.25
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 3, 0, 0);                     // the switch
    tcSetupRecordHead(w, 0, 0, 19);                                   // switch -> door
    w.s32(TC_DAM_SWITCH_OBJ - TC_DAM_SWITCH);
    w.s32(TC_DAM_DOOR - TC_DAM_SWITCH);
    w.u32(0);
    tcSetupRecordHead(w, 0x0100, 0, 9);                               // the guard
    w.u16(1);      // chrnum
    w.u16(4);      // PadID
    w.u16(0);      // BodyID
    w.u16(TC_DAM_AILIST_ID);
    w.u32(0xFFFFFFFF); // Preset, chrpreset1
    w.u16(0);      // health
    w.u16(0);      // ReactionTime
    w.u16(0);      // bitflags
    w.u16(0xFFFF); // HeadID
    w.u32(0);      // Data
    tcSetupRecordHead(w, 0, 0, 22);                                   // tag 1 on crate A
    w.u16(TC_DAM_TAG_ID);
    w.u16((uint32_t)(int16_t)(TC_DAM_CRATE_A - TC_DAM_TAG));
    w.zeros(8);
    tcSetupRecordHead(w, 0, 0, 23);                                   // objective 0
    w.u32(0);
    w.u32(TC_DAM_TEXT_OBJ0);
    w.u32(0x00000000); // flags byte, difficulty 0
    tcSetupRecordHead(w, 0, 0, 25);
    w.u32(TC_DAM_TAG_ID);
    tcSetupRecordHead(w, 0, 0, 24);
    tcSetupRecordHead(w, 0, 0, 23);                                   // objective 1
    w.u32(1);
    w.u32(TC_DAM_TEXT_OBJ1);
    w.u32(0x00000002); // difficulty 2
    tcSetupRecordHead(w, 0, 0, 32);                                   // enter pad 4's room
    w.s32(4);
    w.u32(0);
    w.u32(0);
    tcSetupRecordHead(w, 0, 0, 24);
    tcSetupRecordHead(w, 0, 0, 23);                                   // numbered 12
    w.u32(12);
    w.u32(TC_DAM_TEXT_OBJ12);
    w.u32(0);
    tcSetupRecordHead(w, 0, 0, 24);
    tcSetupRecordHead(w, 0, 0, 35);                                   // briefing page 1
    w.u32(1);
    w.u32(TC_DAM_TEXT_WATCH);
    w.u32(0);
    // The guards A to E.
    for (const TcDamGuard &g : kTcDamGuards) {
        tcSetupRecordHead(w, 0x0100, 0, 9);
        w.u16(g.chrnum);
        w.u16(g.pad);
        w.u16(g.body);
        w.u16(g.ailist);
        w.u16(0xFFFF); // Preset
        w.u16(0xFFFF); // chrpreset1
        w.u16(g.hearing);
        w.u16(g.vision);
        w.u16(g.bitflags);
        w.u16((uint32_t)(uint16_t)g.head);
        w.u32(0); // Data
    }
    // Guard A's beret: pad holds the wearer's chrnum.
    tcDamObject(w, 17, TC_DAM_MODEL_HAT, kTcDamGuards[0].chrnum, 0x00004000, 0); // assigned to a character
    w.mark("propdef_end");
    tcSetupRecordHead(w, 0, 0, 48);

    // Bound pads: the door's (up along its width, look up the wall), the
    // pane's (up through the opening) and the box's.
    static const float upX[3] = {1, 0, 0}, upY[3] = {0, 1, 0}, lookY[3] = {0, 1, 0}, lookZ[3] = {0, 0, 1};
    static const float boxes[TC_DAM_BOUNDPADS][6] = {
        {-5, 5, -100, 100, 0, 160}, {-15, 15, -5, 5, 0, 160}, {-40, 40, 0, 80, -40, 40}};
    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    for (int i = 0; i < TC_DAM_BOUNDPADS; i++) {
        tcDamPad(w, kTcDamBoundPads[i], i < 2 ? upX : upY, i < 2 ? lookY : lookZ, boundName[i]);
        for (float v : boxes[i]) w.f32(v);
    }
    w.zeros(68);
    // The waypoint graph, then the pads last: the file ends with their end row.
    tcDamGraph(w, hdr);
    // Pads: the start faces portal 1 (-z), the others +z.
    static const float lookBack[3] = {0, 0, -1};
    w.patch32(hdr[TCS_PADS], w.pos());
    static const float upWall[3] = {0.9f, 0.43589f, 0};
    for (int i = 0; i < TC_DAM_PADS; i++)
        tcDamPad(w, kTcDamPads[i], i == TC_DAM_PAD_WALL ? upWall : upY, i == 0 ? lookBack : lookZ, padName[i]);
    w.zeros(44);
    return w.finish();
}

void tcLevelDamSetupBytes(std::vector<uint8_t> &out) { out = tcLevelDamSetup().be; }

// ---- stage 32's setup: the pickup stage ----

const TcPickPlaced kTcPickPlaced[TC_PICK_OBJECTS] = {
    {TC_PICK_MAGAZINE, TC_PICK_MODEL_MAGAZINE, -25, -80, true},
    {TC_PICK_KEY, TC_PICK_MODEL_KEY, 25, -80, true},
    {TC_PICK_WPPK, TC_PICK_MODEL_WPPK, -25, -95, true},
    {TC_PICK_ARMOUR, TC_PICK_MODEL_ARMOUR, 25, -95, true},
    {TC_PICK_KEY_FIXED, TC_PICK_MODEL_KEY, 0, -80, false},
    {TC_PICK_MAGAZINE_USE, TC_PICK_MODEL_MAGAZINE, 0, -95, false},
};

TcLevelFile tcLevelPickupSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();
    // One waypoint at the spawn in one group and one path; one AI list of its
    // end command alone.
    uint32_t nb = tcSetupList(w, {});
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    w.s32(0);
    w.u32(nb);
    w.s32(0);
    w.s32(0);
    w.s32(-1);
    w.zeros(12);
    tcSetupGroupPathAi(w, hdr, {0});
    // Pad 0 the spawn on the raised tile, pad 1 + i object i on the floor
    // ahead.
    static const char kTile[] = "p1a", kSpawnTile[] = "p1s";
    const uint32_t tileName = w.pos();
    w.keepBytes((const uint8_t *)kTile, sizeof kTile);
    const uint32_t spawnName = w.pos();
    w.keepBytes((const uint8_t *)kSpawnTile, sizeof kSpawnTile);
    w.align(4);
    w.patch32(hdr[TCS_PADNAMES], w.pos());
    for (int i = 0; i <= TC_PICK_OBJECTS; i++) w.u32(i == 0 ? spawnName : tileName);
    w.u32(0);

    tcSetupIntroSpawnAtPadZero(w, hdr);

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    for (int i = 0; i < TC_PICK_OBJECTS; i++) {
        const TcPickPlaced &o = kTcPickPlaced[i];
        switch (o.record) {
        case TC_PICK_MAGAZINE:
        case TC_PICK_MAGAZINE_USE:
            tcDamObject(w, 7, o.model, 1 + i, o.record == TC_PICK_MAGAZINE_USE ? 0x00080000 : 0, 0);
            w.s32(1); // ammoType: 9 mm
            break;
        case TC_PICK_KEY:
        case TC_PICK_KEY_FIXED:
            tcDamObject(w, 4, o.model, 1 + i, o.record == TC_PICK_KEY_FIXED ? 0x00100000 : 0, 0);
            w.u32(TC_PICK_KEYFLAGS);
            break;
        case TC_PICK_WPPK:
            tcDamObject(w, 8, o.model, 1 + i, 0, 0);
            w.u8(4); // weaponnum: WPPK
            w.u8(0xFF); // no partner
            w.u16(0xFFFF); // timer -1
            w.u32(0);
            break;
        case TC_PICK_ARMOUR:
            tcDamObject(w, 21, o.model, 1 + i, 0, 0);
            w.u32(0x00010000); // initialamount 1.0
            w.u32(0);
            break;
        }
    }
    // The WPPK's own pickup text.
    tcSetupRecordHead(w, 0, 0, 37);
    w.s32(TC_PICK_WPPK - TC_PICK_RENAME);
    w.s32(4);       // weapon
    for (int k = 0; k < 4; k++) w.u32(0);
    w.u32(TC_PICK_WPPK_TEXT); // pickuptext
    w.u32(0);       // next
    w.u32(0);       // renobj
    w.mark("propdef_end");
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float up[3] = {0, 1, 0}, back[3] = {0, 0, -1};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i <= TC_PICK_OBJECTS; i++) {
        TcDamPad p = {{TC_PICK_SPAWN_ROOM_X, TC_DAM_FLOOR_FILE + TC_PICK_RAISE, TC_PICK_SPAWN_ROOM_Z}, kSpawnTile, 1};
        if (i > 0) {
            p.pos[1] = TC_DAM_FLOOR_FILE;
            p.name = kTile;
            p.pos[0] += kTcPickPlaced[i - 1].dx * TC_PICK_LEVELSCALE;
            p.pos[2] += kTcPickPlaced[i - 1].dz * TC_PICK_LEVELSCALE;
        }
        tcDamPad(w, p, up, back, i == 0 ? spawnName : tileName);
    }
    w.zeros(44);
    return w.finish();
}

void tcLevelPickupSetupBytes(std::vector<uint8_t> &out) { out = tcLevelPickupSetup().be; }

// ---- stan ----

// A tile's first word: id in bits 31-8, room in bits 7-0; converted it holds
// room in the top byte and id below.
static void tcStanTileHead(TcLevelWriter &w, uint32_t id, uint32_t room) {
    w.pair32(id << 8 | room, room << 24 | id);
}

// Four nibbles, the first at the top; converted they come in reverse order.
static void tcStanNibbles(TcLevelWriter &w, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    w.pair16(a << 12 | b << 8 | c << 4 | d, d << 12 | c << 8 | b << 4 | a);
}

static void tcStanTile(TcLevelWriter &w, uint32_t id, uint32_t room, uint32_t points, uint32_t seed) {
    tcStanTileHead(w, id, room);
    tcStanNibbles(w, seed & 0xF, 0x3, 0x5, 0x7); // mid: special, r, g, b
    tcStanNibbles(w, points, 0x1, 0x2, 0x3);     // tail: point count first
    for (uint32_t i = 0; i < points; i++) {
        w.u16((uint32_t)(int16_t)(-100 * (int)i - (int)seed)); // x
        w.u16(20 + i);                                         // y
        w.u16(0x3000 + seed + i);                              // z
        w.u16(0x8000 | i);                                     // link
    }
    // Tiles of fewer than four points keep room for three: bytes the
    // conversion leaves alone.
    for (uint32_t i = points; i < 3; i++) {
        static const uint8_t filler[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        w.keepBytes(filler, 8);
    }
}

TcLevelFile tcLevelStan(void) {
    TcLevelWriter w;
    w.pair32(0x00000007, 0); // stanfile: cleared
    uint32_t first = w.reserve32();
    uint32_t rooms[3];
    for (uint32_t &r : rooms) r = w.reserve32();
    w.u32(0);
    w.mark("tiles");
    w.patchOffset32(first, w.pos());
    w.patchOffset32(rooms[0], w.pos());
    tcStanTile(w, 0x000101, 0, 3, 1);
    w.mark("tile_2points");
    tcStanTile(w, 0x000102, 0, 2, 2);
    w.patchOffset32(rooms[1], w.pos());
    w.mark("tile_abcdef");
    tcStanTile(w, 0x00ABCD, 0xEF, 4, 3);
    w.patchOffset32(rooms[2], w.pos());
    w.mark("tile_10points");
    tcStanTile(w, 0x000201, 2, 10, 4);
    w.mark("tiles_end");
    w.zeros(8);
    return w.finish();
}

// ---- the collision tiles of stage 57 ("TbgxZ") ----

namespace {
struct TcBgxPoint {
    int x, y, z;
    int link; // tile index across the edge from this point, -1 = wall
};
struct TcBgxTile {
    uint32_t id, room, special, c, d, e;
    std::vector<TcBgxPoint> pts;
    uint32_t r = 0x8, g = 0x4, b = 0x2; // colour nibbles
};

uint32_t tcBgxTileBytes(size_t points) { return points <= 3 ? 32 : 8 + 8 * (uint32_t)points; }

std::vector<TcBgxTile> tcBgxTiles(void) {
    const int f = TC_BGX_FLOOR2_FILE;
    std::vector<TcBgxTile> t;
    // Room 1: a square and a pentagon, linked; the pentagon's third edge
    // leads to a step tile of room 3.
    t.push_back({0x000100, 1, 0, 0, 1, 2, {{0, 0, 0, -1}, {0, 0, 200, 3}, {200, 0, 200, 1}, {200, 0, 0, -1}}}); // p1a
    t.push_back({0x000200, 1, 2, 0, 1, 3,
                 {{200, 0, 0, 0}, {200, 0, 200, -1}, {300, 0, 250, 2}, {400, 0, 100, -1}, {300, 0, 0, -1}}}); // p2a
    // Room 3: the step neighbour (special flags 0x40).
    t.push_back({0x000500, 3, 3, 0, 1, 2, {{400, 20, 100, 1}, {300, 20, 250, -1}, {500, 20, 300, -1}}}); // p5a
    // Room 2: the spawn's triangle one level up, a ten-point special tile
    // (0x02) and a vertical tile.
    t.push_back({0x800103, 2, 0, 0, 1, 2, {{0, f, 200, -1}, {0, f, 400, -1}, {200, f, 200, 0}}}); // q1a3
    TcBgxTile deca = {0x000300, 2, 1, 0, 3, 6, {}};
    static const int ring[10][2] = {{600, 0},   {540, 80},  {560, 180}, {620, 240}, {700, 250},
                                    {780, 220}, {820, 140}, {800, 60},  {740, 10},  {670, -10}};
    for (int i = 0; i < 10; i++) deca.pts.push_back({ring[i][0], f, ring[i][1], -1});
    t.push_back(deca); // p3a
    t.push_back({0x000400, 2, 0, 0, 1, 2, {{900, 0, 0, -1}, {900, 50, 100, -1}, {900, 100, 50, -1}}}); // p4a
    // Room 1 again: a second run, which the room index takes as room 1's.
    t.push_back({0x000600, 1, 0, 0, 1, 2, {{0, 0, -300, -1}, {0, 0, -100, -1}, {200, 0, -100, -1}}}); // p6a
    return t;
}
} // namespace

// A collision file of tiles listed room by room (a room may come in more
// than one run).
static TcLevelFile tcStanFromTiles(const std::vector<TcBgxTile> &tiles) {
    std::vector<uint32_t> runs; // tiles that start a room run
    for (size_t i = 0; i < tiles.size(); i++)
        if (i == 0 || tiles[i].room != tiles[i - 1].room) runs.push_back((uint32_t)i);
    uint32_t first = 8 + 4 * ((uint32_t)runs.size() + 1);
    std::vector<uint32_t> ofs;
    for (uint32_t p = first; const TcBgxTile &t : tiles) {
        ofs.push_back(p);
        p += tcBgxTileBytes(t.pts.size());
    }
    TcLevelWriter w;
    w.pair32(0, 0);
    w.offset32(first);
    for (uint32_t r : runs) w.offset32(ofs[r]);
    w.u32(0);
    for (const TcBgxTile &t : tiles) {
        tcStanTileHead(w, t.id, t.room);
        tcStanNibbles(w, t.special, t.r, t.g, t.b);
        tcStanNibbles(w, (uint32_t)t.pts.size(), t.c, t.d, t.e);
        for (const TcBgxPoint &p : t.pts) {
            w.u16((uint32_t)(int16_t)p.x);
            w.u16((uint32_t)(int16_t)p.y);
            w.u16((uint32_t)(int16_t)p.z);
            // A link addresses first tile - 128 + 8 x link.
            w.u16(p.link < 0 ? 0 : (ofs[(size_t)p.link] - first + 128) / 8);
        }
        for (size_t i = t.pts.size(); i < 3; i++) w.zeros(8);
    }
    w.zeros(8);
    return w.finish();
}

TcLevelFile tcLevelBgxStan(void) { return tcStanFromTiles(tcBgxTiles()); }

// ---- the collision tiles of stage 33 ----
// Floors at the drawn height under the test level's four rooms: room 1 in
// three strips (the middle one between portals 0 and 1, the east one with an
// edge in portal 2's opening), rooms 2 to 4 one tile each, joined only under
// the portals.

TcLevelFile tcLevelDamStan(void) {
    const int y = TC_DAM_FLOOR_FILE;
    enum { MID, WEST, EAST, NORTH, SOUTH, SIDE };
    std::vector<TcBgxTile> t(6);
    t[MID] = {0x000100, 1, 0, 0, 1, 2, {{-100, y, -200, WEST}, {-100, y, 200, NORTH}, {100, y, 200, EAST}, {100, y, -200, SOUTH}}};
    t[WEST] = {0x000108, 1, 0, 0, 1, 2, {{-200, y, -200, -1}, {-200, y, 200, -1}, {-100, y, 200, MID}, {-100, y, -200, -1}}};
    t[EAST] = {0x000110, 1, 0, 0, 1, 2,
               {{100, y, -200, MID}, {100, y, 200, -1}, {200, y, 200, -1}, {200, y, -165, SIDE}, {200, y, -195, -1},
                {200, y, -200, -1}}};
    t[NORTH] = {0x000200, 2, 0, 0, 1, 2,
                {{-200, y, 200, -1}, {-200, y, 600, -1}, {200, y, 600, -1}, {200, y, 200, -1}, {100, y, 200, MID},
                 {-100, y, 200, -1}}};
    t[SOUTH] = {0x000300, 3, 0, 0, 1, 2,
                {{-200, y, -600, -1}, {-200, y, -200, -1}, {-100, y, -200, MID}, {100, y, -200, -1}, {200, y, -200, -1},
                 {200, y, -600, -1}}};
    t[SIDE] = {0x000400, 4, 0, 0, 1, 2,
               {{200, y, -200, -1}, {200, y, -195, EAST}, {200, y, -165, -1}, {200, y, 200, -1}, {600, y, 200, -1},
                {600, y, -200, -1}}};
    // Shades: room 1's middle strip white, its west strip red.
    t[MID].r = t[MID].g = t[MID].b = 0xF;
    t[WEST].r = 0xF;
    t[WEST].g = t[WEST].b = 0;
    return tcStanFromTiles(t);
}

void tcLevelDamStanBytes(std::vector<uint8_t> &out) { out = tcLevelDamStan().be; }

// ---- the collision tiles of stage 32 ----
// Stage 33's floors, but room 1's middle strip is cut at z = 95: the part
// beyond it (the spawn's, "p1s") lies TC_PICK_RAISE above the drawn floor;
// the objects lie ahead on "p1a".

TcLevelFile tcLevelPickupStan(void) {
    const int y = TC_DAM_FLOOR_FILE, yr = TC_DAM_FLOOR_FILE + TC_PICK_RAISE, cut = TC_PICK_CUT_Z;
    enum { LOW, WEST, EAST, NORTH, SOUTH, SIDE, RAISED };
    std::vector<TcBgxTile> t(7);
    t[LOW] = {0x000100, 1, 0, 0, 1, 2, {{-100, y, -200, WEST}, {-100, y, cut, RAISED}, {100, y, cut, EAST}, {100, y, -200, SOUTH}}};
    t[RAISED] = {0x000190, 1, 0, 2, 3, 0, {{-100, yr, cut, WEST}, {-100, yr, 200, NORTH}, {100, yr, 200, EAST}, {100, yr, cut, LOW}}};
    t[WEST] = {0x000108, 1, 0, 0, 1, 2, {{-200, y, -200, -1}, {-200, y, 200, -1}, {-100, y, 200, LOW}, {-100, y, -200, -1}}};
    t[EAST] = {0x000110, 1, 0, 0, 1, 2,
               {{100, y, -200, LOW}, {100, y, 200, -1}, {200, y, 200, -1}, {200, y, -165, SIDE}, {200, y, -195, -1},
                {200, y, -200, -1}}};
    t[NORTH] = {0x000200, 2, 0, 0, 1, 2,
                {{-200, y, 200, -1}, {-200, y, 600, -1}, {200, y, 600, -1}, {200, y, 200, -1}, {100, y, 200, RAISED},
                 {-100, y, 200, -1}}};
    t[SOUTH] = {0x000300, 3, 0, 0, 1, 2,
                {{-200, y, -600, -1}, {-200, y, -200, -1}, {-100, y, -200, LOW}, {100, y, -200, -1}, {200, y, -200, -1},
                 {200, y, -600, -1}}};
    t[SIDE] = {0x000400, 4, 0, 0, 1, 2,
               {{200, y, -200, -1}, {200, y, -195, EAST}, {200, y, -165, -1}, {200, y, 200, -1}, {600, y, 200, -1},
                {600, y, -200, -1}}};
    std::vector<TcBgxTile> ordered = {t[LOW], t[WEST], t[EAST], t[RAISED], t[NORTH], t[SOUTH], t[SIDE]};
    // Links are tile indices: renumber them for the order written.
    const int where[7] = {0, 1, 2, 4, 5, 6, 3};
    for (TcBgxTile &tile : ordered)
        for (TcBgxPoint &pt : tile.pts)
            if (pt.link >= 0) pt.link = where[pt.link];
    return tcStanFromTiles(ordered);
}

void tcLevelPickupStanBytes(std::vector<uint8_t> &out) { out = tcLevelPickupStan().be; }

// ---- bg ----

static void tcBgPoint(TcLevelWriter &w, float x, float y, float z) {
    w.f32(x);
    w.f32(y);
    w.f32(z);
}

// A portal's point list: numPoints, three padding bytes, the points.
static void tcBgPointList(TcLevelWriter &w, uint32_t n, float seed) {
    w.u8(n);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    for (uint32_t i = 0; i < n; i++) tcBgPoint(w, seed + (float)i, -seed, 2.0f * seed);
}

// The room table: room 0 is empty; rooms 1 to 3 name their binaries.
// withSegment writes the offsets as the console's segment addresses (only
// the low 24 bits count).
static void tcBgRooms(TcLevelWriter &w, const uint32_t *bins, bool converted, bool withSegment) {
    uint32_t seg = withSegment ? 0x0F000000u : 0;
    for (int r = 0; r < 4; r++) {
        uint32_t v[3] = {0, 0, 0};
        float pos[3] = {0, 0, 0};
        if (r > 0) {
            v[0] = seg | bins[r - 1];
            v[1] = seg | (bins[r - 1] + 8);
            v[2] = r == 2 ? 0 : seg | (bins[r - 1] + 16);
            for (int k = 0; k < 3; k++) pos[k] = 100.0f * (float)r + (float)k;
        }
        for (int k = 0; k < 3; k++) converted ? w.u32(v[k]) : w.keep32(v[k]);
        for (int k = 0; k < 3; k++) {
            uint32_t bits;
            memcpy(&bits, &pos[k], 4);
            converted ? w.u32(bits) : w.keep32(bits);
        }
    }
}

TcLevelFile tcLevelBg(bool roomsAfterVis) {
    TcLevelWriter w;
    w.u32(0);
    uint32_t hRooms = w.reserve32();
    uint32_t hPortals = w.reserve32();
    uint32_t hVis = w.reserve32();
    uint32_t hLast = w.reserve32();

    // Room binaries lie at the end; their offsets are known once the tables
    // before them are laid out, so the tables are laid out first with a
    // fixed size: rooms 4 × 24, visibility 3 × 8, portals 3 × 8, point lists
    // of 4, 0 and 32 (the most a list may have) points.
    const uint32_t roomBytes = 4 * 24, visBytes = 3 * 8, portalBytes = 3 * 8;
    const uint32_t listBytes = (4 + 4 * 12) + 4 + (4 + 32 * 12);
    uint32_t binStart = 20 + roomBytes + visBytes + portalBytes + listBytes;
    const uint32_t bins[3] = {binStart, binStart + 24, binStart + 48};

    uint32_t seg = roomsAfterVis ? 0 : 0x0F000000u;
    if (!roomsAfterVis) {
        w.mark("rooms");
        w.patch32(hRooms, seg | w.pos());
        tcBgRooms(w, bins, true, true);
    }
    w.mark("vis");
    w.patch32(hVis, seg | w.pos());
    for (uint32_t i = 0; i < 3; i++) {
        w.keep32(0x01000000u + i); // the command word stays
        w.u32(0x00020000u + i);
    }
    w.mark("portals");
    w.patch32(hPortals, seg | w.pos());
    uint32_t listsAt = w.pos() + portalBytes;
    w.u32(listsAt);
    w.u8(1);
    w.u8(2);
    w.u8(0x10);
    w.u8(0x20);
    w.u32(listsAt + 52 + 4);
    w.u8(2);
    w.u8(3);
    w.u8(0x11);
    w.u8(0x21);
    w.keep32(0); // the terminating row
    w.keep32(0xABCDEF01);
    w.mark("lists");
    tcBgPointList(w, 4, 1.5f);
    tcBgPointList(w, 0, 0);
    tcBgPointList(w, 32, 7.25f);
    if (roomsAfterVis) {
        // Unusable here: the rooms stay as stored. Their first bytes are
        // zero and their positions large, so the point-list walk, which now
        // runs to the end of the file, stops inside room 1 and converts
        // none of it.
        w.mark("rooms");
        w.patch32(hRooms, w.pos());
        tcBgRooms(w, bins, false, false);
    }
    if (w.pos() != binStart) return TcLevelFile{}; // the layout above is out of step
    w.mark("bins");
    w.patch32(hLast, seg | w.pos());
    // The binaries: display-list words the bg converter does not touch.
    for (uint32_t i = 0; i < 3 * 6; i++) w.keep32(0xB8000000u + i);
    return w.finish();
}

// ---- model ----

void tcModelNode(TcLevelWriter &w, uint32_t opcode, uint32_t data, uint32_t parent, uint32_t next, uint32_t prev,
                 uint32_t child) {
    w.u16(opcode);
    w.u16(0);
    w.u32(data);
    w.u32(parent);
    w.u32(next);
    w.u32(prev);
    w.u32(child);
}

void tcModelVertex(TcLevelWriter &w, int x, int y, int z, uint32_t flag, int s, int t, uint32_t rgba) {
    w.u16((uint32_t)(uint16_t)x);
    w.u16((uint32_t)(uint16_t)y);
    w.u16((uint32_t)(uint16_t)z);
    w.u16(flag);
    w.u16((uint32_t)(uint16_t)s);
    w.u16((uint32_t)(uint16_t)t);
    w.keep32(rgba);
}

void tcModelDlCmd(TcLevelWriter &w, uint32_t w0, uint32_t w1) {
    w.u32(w0);
    w.u32(w1);
}

void tcModelDlShadeCombine(TcLevelWriter &w) { tcModelDlCmd(w, 0xFCFFFFFFu, 0xFFFE793Cu); }

// Display-list opcodes used here.
#define TCM_G_VTX 0x04000000u
#define TCM_G_DL 0x06000000u
#define TCM_G_TRI1 0xBF000000u
#define TCM_G_ENDDL 0xB8000000u
#define TCM_G_SETCOMBINE 0xFC000000u
#define TCM_G_DL_EX2 0xDE000000u
#define TCM_G_ENDDL_EX2 0xDF000000u

TcLevelFile tcLevelModel(void) {
    // Everything's place is fixed first, so that links can point forward.
    uint32_t next = (TC_LEVEL_MODEL_SWITCHES + 3 * TC_LEVEL_MODEL_TEXTURES) * 4;
    auto take = [&next](uint32_t bytes) {
        uint32_t at = next;
        next += bytes;
        return at;
    };
    uint32_t N[12];
    for (uint32_t &n : N) n = take(24);
    uint32_t R0 = take(16), R1 = take(28), R2 = take(20), R3 = take(20), R4 = take(16), R5 = take(16);
    uint32_t R6 = take(8), R7 = take(28), R8 = take(36), R9 = take(4), R11 = take(32);
    uint32_t P1 = take(4 * 8), NL1 = take(3 * 8), NL2 = take(2 * 8), S1 = take(2 * 8);
    uint32_t P2 = take(3 * 8), P3 = take(3 * 8), P4 = take(2 * 8);
    uint32_t V1 = take(4 * 16), V2 = take(4 * 16), V3 = take(2 * 16), V4 = take(3 * 16), U = take(4);

    TcLevelWriter w;
    // Switch table: node addresses.
    w.u32(TC_SEG5(N[6]));
    w.u32(TC_SEG5(N[2]));
    // Texture table: index, then width, height, level, format, depth,
    // flagsS, flagsT and a pad byte.
    for (uint32_t t = 0; t < TC_LEVEL_MODEL_TEXTURES; t++) {
        w.u32(0x0100 + t);
        static const uint8_t fmt[8] = {32, 16, 0, 2, 1, 0, 1, 0};
        w.keepBytes(fmt, 8);
    }

    // Nodes: opcode, data, parent, next, prev, child.
    w.mark("root");
    tcModelNode(w, TCM_HEADER, TC_SEG5(R0), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_GROUP, TC_SEG5(R1), TC_SEG5(N[0]), 0, 0, TC_SEG5(N[2]));
    tcModelNode(w, TCM_DL, TC_SEG5(R2), TC_SEG5(N[1]), TC_SEG5(N[3]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(R3), TC_SEG5(N[1]), TC_SEG5(N[4]), TC_SEG5(N[2]), 0);
    // A LOD follows its record's Affects link, not Child.
    tcModelNode(w, TCM_LOD, TC_SEG5(R4), TC_SEG5(N[1]), TC_SEG5(N[6]), TC_SEG5(N[3]), 0);
    tcModelNode(w, TCM_DLPRIMARY, TC_SEG5(R5), TC_SEG5(N[4]), 0, 0, 0);
    // A switch follows its record's Controls link.
    tcModelNode(w, TCM_SWITCH, TC_SEG5(R6), TC_SEG5(N[1]), TC_SEG5(N[8]), TC_SEG5(N[4]), 0);
    tcModelNode(w, TCM_BBOX, TC_SEG5(R7), TC_SEG5(N[6]), 0, 0, 0);
    // A BSP reaches both sides through its record.
    tcModelNode(w, TCM_BSP, TC_SEG5(R8), TC_SEG5(N[1]), TC_SEG5(N[11]), TC_SEG5(N[6]), 0);
    tcModelNode(w, TCM_HEAD, TC_SEG5(R9), TC_SEG5(N[8]), 0, 0, 0);
    tcModelNode(w, TCM_NULL, 0, TC_SEG5(N[8]), 0, 0, 0);
    tcModelNode(w, TCM_DLCOLLISION, TC_SEG5(R11), TC_SEG5(N[1]), 0, TC_SEG5(N[8]), 0);

    // Records.
    w.u16(1); // HEADER: two 16-bit fields, a word, four 16-bit fields
    w.u16(2);
    w.u32(0x00000100);
    for (uint32_t i = 0; i < 4; i++) w.u16(0x10 + i);
    for (uint32_t i = 0; i < 3; i++) w.u32(0x3F800000u + i); // GROUP: position
    for (uint32_t i = 0; i < 4; i++) w.u16(0x20 + i);
    w.u32(0x00000000);
    w.u32(0x00000001);
    w.mark("dl_record_a");
    w.u32(TC_SEG5(P1)); // DL: Primary, Secondary, a word, Vertices, numVertices
    w.u32(TC_SEG5(S1));
    w.u32(0x00000002);
    w.u32(TC_SEG5(V1));
    w.u16(4);
    w.u8(0xAA);
    w.u8(0xBB);
    w.mark("dl_record_b");
    w.u32(TC_SEG5(P2)); // the second DL node shares V1
    w.u32(0);
    w.u32(0x00000003);
    w.u32(TC_SEG5(V1));
    w.u16(4);
    w.u8(0xCC);
    w.u8(0xDD);
    w.u32(0x447A0000); // LOD: two distances, Affects, two 16-bit fields
    w.u32(0x00000000);
    w.u32(TC_SEG5(N[5]));
    w.u16(1);
    w.u16(2);
    w.u32(1); // DLPRIMARY: numVertices (groups of four), Vertices, Primary, a word
    w.u32(TC_SEG5(V2));
    w.u32(TC_SEG5(P3));
    w.u32(0x00000004);
    w.u32(TC_SEG5(N[7])); // SWITCH: Controls, two 16-bit fields
    w.u16(3);
    w.u16(4);
    for (uint32_t i = 0; i < 7; i++) w.u32(0x41000000u + i); // BBOX: seven floats
    for (uint32_t i = 0; i < 6; i++) w.u32(0x42000000u + i); // BSP: six words, leftChild, rightChild, two 16-bit fields
    w.u32(TC_SEG5(N[9]));
    w.u32(TC_SEG5(N[10]));
    w.u16(5);
    w.u16(6);
    w.u16(7); // HEAD: one 16-bit field, two bytes that stay
    w.u8(0x01);
    w.u8(0x02);
    w.u32(TC_SEG5(P4)); // DLCOLLISION
    w.u32(0);
    w.u32(TC_SEG5(V3));
    w.u16(2);
    w.u16(3);
    w.u32(TC_SEG5(V4));
    w.u32(TC_SEG5(U));
    w.u16(8);
    w.u16(9);
    w.u32(0x00000005);

    // Display lists. P1 calls NL1, which calls NL2; P2 calls NL1 again.
    w.mark("dl_p1");
    tcModelDlCmd(w, TCM_G_VTX | 0x3F0040, TC_SEG5(V1));
    tcModelDlCmd(w, TCM_G_DL, TC_SEG5(NL1));
    tcModelDlCmd(w, TCM_G_TRI1, 0x00000A14);
    tcModelDlCmd(w, TCM_G_ENDDL, 0);
    w.mark("dl_nested1");
    tcModelDlCmd(w, TCM_G_SETCOMBINE | 0x127E24, 0xFFFFF3F9);
    tcModelDlCmd(w, TCM_G_DL_EX2, TC_SEG5(NL2));
    tcModelDlCmd(w, TCM_G_ENDDL, 0);
    w.mark("dl_nested2");
    tcModelDlCmd(w, TCM_G_SETCOMBINE | 0x000001, 0x00000002);
    tcModelDlCmd(w, TCM_G_ENDDL_EX2, 0);
    tcModelDlCmd(w, 0xB7000000u, 0x00002000); // S1
    tcModelDlCmd(w, TCM_G_ENDDL, 0);
    w.mark("dl_p2");
    tcModelDlCmd(w, TCM_G_VTX | 0x3F0040, TC_SEG5(V1));
    tcModelDlCmd(w, TCM_G_DL, TC_SEG5(NL1));
    tcModelDlCmd(w, TCM_G_ENDDL, 0);
    tcModelDlCmd(w, TCM_G_VTX | 0x3F0040, TC_SEG5(V2)); // P3
    tcModelDlCmd(w, 0xB1000000u, 0x00020406);
    tcModelDlCmd(w, TCM_G_ENDDL, 0);
    tcModelDlCmd(w, TCM_G_VTX | 0x1F0020, TC_SEG5(V3)); // P4
    tcModelDlCmd(w, TCM_G_ENDDL, 0);

    // Vertices.
    w.mark("vtx_shared");
    for (int i = 0; i < 4; i++) tcModelVertex(w, -100 + i, 200 + i, -300 - i, 0, 32 * i, -32 * i, 0xFF8040FFu - (uint32_t)i);
    for (int i = 0; i < 4; i++) tcModelVertex(w, 10 * i, 11 * i, 12 * i, 1, i, i, 0x01020304u);
    for (int i = 0; i < 2; i++) tcModelVertex(w, -i, -i, -i, 2, 0, 0, 0x7F7F7F00u);
    for (int i = 0; i < 3; i++) tcModelVertex(w, 1000 + i, 0, 0, 0, 0, 0, 0x00000000u);
    w.u16(0x0102); // point usage
    w.u16(0x0304);
    if (w.pos() != next) return TcLevelFile{}; // the layout above is out of step
    return w.finish();
}

// ---- builder rows ----

void tcLevelSetupBytes(std::vector<uint8_t> &out) { out = tcLevelSetup().be; }
void tcLevelStanBytes(std::vector<uint8_t> &out) { out = tcLevelStan().be; }
void tcLevelBgxStanBytes(std::vector<uint8_t> &out) { out = tcLevelBgxStan().be; }
void tcLevelBgBytes(std::vector<uint8_t> &out) { out = tcLevelBg(false).be; }
void tcLevelModelBytes(std::vector<uint8_t> &out) { out = tcLevelModel().be; }

// ---- stage 31: the test level with two grenades among crates ----
// Stage 33's floors and drawn rooms under stage 31's names; the setup holds
// in room 2 a lit grenade, a second one 150 units from it, a fragile crate
// that may fall, an invincible crate and a key, and in room 3 a crate far
// beyond both grenades.

const TcDamPad kTcRefPads[TC_REF_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, -150}, "p1a", 1},   // 0: the start, facing portal 0 (+z)
    {{-120, TC_DAM_FLOOR_FILE, 380}, "p2a", 2}, // 1: the lit grenade
    {{21, TC_DAM_FLOOR_FILE, 380}, "p2a", 2},   // 2: the second grenade, 150 world units away
    {{-150, TC_DAM_FLOOR_FILE, 480}, "p2a", 2}, // 3: the fragile crate
    {{100, TC_DAM_FLOOR_FILE, 480}, "p2a", 2},  // 4: the invincible crate
    {{-40, TC_DAM_FLOOR_FILE, 540}, "p2a", 2},  // 5: the key
    {{0, TC_DAM_FLOOR_FILE, -450}, "p3a", 3},   // 6: the far crate
};

// A weapon object lying on a pad: the item and its fuse.
static void tcRefWeapon(TcLevelWriter &w, int pad, int item, int timer) {
    tcDamObject(w, 8, TC_DAM_MODEL_PISTOL, pad, 0, 0);
    w.u8((uint32_t)item);
    w.u8(0xFF); // no dual partner
    w.u16((uint32_t)(uint16_t)(int16_t)timer);
    w.u32(0);
}

// The header of a setup of pads and objects only: no waypoints, groups,
// paths or AI lists (each table is its end mark), then the pads' tile names
// and the name lists (no bound pads); the names' offsets in padName.
static void tcSetupPadsOnlyHead(TcLevelWriter &w, uint32_t *hdr, const TcDamPad *pads, int count,
                                uint32_t *padName) {
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    w.s32(-1);
    w.zeros(12);
    w.patch32(hdr[TCS_WAYGROUPS], w.pos());
    w.zeros(16);
    w.patch32(hdr[TCS_PATHS], w.pos());
    w.zeros(16);
    w.patch32(hdr[TCS_AILISTS], w.pos());
    w.zeros(16);
    for (int i = 0; i < count; i++) {
        padName[i] = w.pos();
        w.keepBytes((const uint8_t *)pads[i].name, strlen(pads[i].name) + 1);
    }
    w.align(4);
    w.patch32(hdr[TCS_PADNAMES], w.pos());
    for (int i = 0; i < count; i++) w.u32(padName[i]);
    w.u32(0);
    w.patch32(hdr[TCS_BOUNDPADNAMES], w.pos());
    w.u32(0);
}

TcLevelFile tcLevelRefSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    uint32_t padName[TC_REF_PADS];
    tcSetupPadsOnlyHead(w, hdr, kTcRefPads, TC_REF_PADS, padName);

    tcSetupIntroSpawnAtPadZero(w, hdr);

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    tcRefWeapon(w, 1, 26, TC_REF_GRENADE_FUSE);                       // the lit grenade
    tcRefWeapon(w, 2, 26, -1);                                         // the idle one
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 3, 0x1, 0, TC_REF_CRATE_HEALTH); // fragile, may fall
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 4, 0x20000, 0);                // invincible
    tcDamObject(w, 4, TC_DAM_MODEL_KEY, 5, 0, 0);                      // the key
    w.u32(1);
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 6, 0, 0);                      // the far crate
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0}, lookZ[3] = {0, 0, 1};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < TC_REF_PADS; i++) tcDamPad(w, kTcRefPads[i], upY, lookZ, padName[i]);
    w.zeros(44);
    return w.finish();
}

void tcLevelRefSetupBytes(std::vector<uint8_t> &out) { out = tcLevelRefSetup().be; }

static void tcIntroRecord(TcLevelWriter &w, uint32_t type, std::initializer_list<int32_t> words);

// ---- stage 31 in a match: the arena ----
// Spawn pads lie inside the first triangle of their tile, which is where the
// intro accepts a start pad.

const TcArenaPad kTcArenaPads[TC_ARENA_PADS] = {
    {{{-95, TC_DAM_FLOOR_FILE, -170}, "p1a", 1}, {0, 1}},  // 0: room 1, facing room 2
    {{{-50, TC_DAM_FLOOR_FILE, 450}, "p2a", 2}, {0, -1}},  // 1: room 2, facing room 1
    {{{150, TC_DAM_FLOOR_FILE, 150}, "p1c", 1}, {0, -1}},  // 2: room 1's east strip, facing south
    {{{-185, TC_DAM_FLOOR_FILE, -500}, "p3a", 3}, {0, 1}}, // 3: room 3, facing room 1
    {{{0, TC_DAM_FLOOR_FILE, 0}, "p1a", 1}, {0, 1}},       // 4-11: the weapons
    {{{-150, TC_DAM_FLOOR_FILE, 0}, "p1b", 1}, {0, 1}},
    {{{0, TC_DAM_FLOOR_FILE, 350}, "p2a", 2}, {0, 1}},
    {{{120, TC_DAM_FLOOR_FILE, 520}, "p2a", 2}, {0, 1}},
    {{{0, TC_DAM_FLOOR_FILE, -400}, "p3a", 3}, {0, 1}},
    {{{120, TC_DAM_FLOOR_FILE, -520}, "p3a", 3}, {0, 1}},
    {{{150, TC_DAM_FLOOR_FILE, -100}, "p1c", 1}, {0, 1}},
    {{{-150, TC_DAM_FLOOR_FILE, 150}, "p1b", 1}, {0, 1}},
};

TcLevelFile tcLevelArenaSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    TcDamPad pads[TC_ARENA_PADS];
    for (int i = 0; i < TC_ARENA_PADS; i++) pads[i] = kTcArenaPads[i].pad;
    uint32_t padName[TC_ARENA_PADS];
    tcSetupPadsOnlyHead(w, hdr, pads, TC_ARENA_PADS, padName);

    w.mark("intro");
    w.patch32(hdr[TCS_INTRO], w.pos());
    for (int i = 0; i < TC_ARENA_SPAWNS; i++) tcIntroRecord(w, 0, {i, 0}); // spawn, demo slot 0
    tcSetupRecordHead(w, 0, 0, 9);                                          // end

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    for (int slot = 0; slot < TC_ARENA_WEAPONS; slot++) tcRefWeapon(w, TC_ARENA_SPAWNS + slot, 240 + slot, -1);
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < TC_ARENA_PADS; i++) {
        const float look[3] = {kTcArenaPads[i].look[0], 0, kTcArenaPads[i].look[1]};
        tcDamPad(w, pads[i], upY, look, padName[i]);
    }
    w.zeros(44);
    return w.finish();
}

void tcLevelArenaSetupBytes(std::vector<uint8_t> &out) { out = tcLevelArenaSetup().be; }

// ---- stages 44 and 47: the armed start and the intro stage ----
// Stage 33's floors and the test level at stage 57's level scale; the setup
// holds only pads and an intro section.

const TcDamPad kTcStartPads[TC_START_PADS] = {
    {{-95, TC_DAM_FLOOR_FILE, -170}, "p1a", 1}, // 0: the start, facing room 2 (+z)
    // 1: off every tile, beyond the reach of the loader's search for a tile to
    // move a pad onto
    {{100000, TC_DAM_FLOOR_FILE, 100000}, "p9z", -1},
    {{-50, TC_DAM_FLOOR_FILE, 450}, "p2a", 2},  // 2: room 2
};

const TcSwirlPoint kTcIntroSwirl[TC_INTRO_SWIRL_POINTS] = {
    {0, -150}, {150, 0}, {0, 150}, {-150, 0}, {0, -150},
};

static void tcIntroRecord(TcLevelWriter &w, uint32_t type, std::initializer_list<int32_t> words) {
    tcSetupRecordHead(w, 0, 0, type);
    for (int32_t v : words) w.s32(v);
}

static TcLevelFile tcLevelStartSetup(bool intro) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    uint32_t padName[TC_START_PADS];
    tcSetupPadsOnlyHead(w, hdr, kTcStartPads, TC_START_PADS, padName);

    w.mark("intro");
    w.patch32(hdr[TCS_INTRO], w.pos());
    for (int i = 0; i < TC_START_PADS; i++) tcIntroRecord(w, 0, {i, 0}); // spawn, demo slot 0
    tcIntroRecord(w, 1, {TC_START_ITEM, -1, 0});                         // the pistol alone
    tcIntroRecord(w, 2, {TC_START_AMMO_TYPE, TC_START_AMMO, 0});         // 9 mm
    tcIntroRecord(w, 7, {TC_START_WATCH_HOURS, TC_START_WATCH_MINUTES});
    tcIntroRecord(w, 5, {TC_START_CUFF});
    if (intro) {
        // The overview camera: its eye in hundredths of a world unit, yaw
        // and pitch in 16.16 radians, pad 0's tile, one caption.
        tcIntroRecord(w, 6,
                      {(int32_t)(TC_INTRO_CAM_X * 100), (int32_t)(TC_INTRO_CAM_Y * 100), (int32_t)(TC_INTRO_CAM_Z * 100),
                       (int32_t)(TC_INTRO_CAM_YAW * 65536.0), (int32_t)(TC_INTRO_CAM_PITCH * 65536.0), 0,
                       TC_INTRO_CAPTION, 0, 0});
        for (const TcSwirlPoint &s : kTcIntroSwirl)
            tcIntroRecord(w, 3,
                          {0, s.x * 65536, TC_INTRO_SWIRL_HEIGHT * 65536, s.z * 65536, 0x8000,
                           TC_INTRO_SWIRL_SEGMENT * 65536, -1});
        tcIntroRecord(w, 3, {1, 0, 0, 0, 0, 0, -1}); // ends the swirl
    }
    tcSetupRecordHead(w, 0, 0, 9); // end

    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    tcSetupRecordHead(w, 0, 0, 48);
    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0}, lookZ[3] = {0, 0, 1};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < TC_START_PADS; i++) tcDamPad(w, kTcStartPads[i], upY, lookZ, padName[i]);
    w.zeros(44);
    return w.finish();
}

TcLevelFile tcLevelArmedSetup(void) { return tcLevelStartSetup(false); }
TcLevelFile tcLevelIntroSetup(void) { return tcLevelStartSetup(true); }
void tcLevelArmedSetupBytes(std::vector<uint8_t> &out) { out = tcLevelArmedSetup().be; }
void tcLevelIntroSetupBytes(std::vector<uint8_t> &out) { out = tcLevelIntroSetup().be; }

// ---- stage 45: the mechanisms ----
// Stage 33's floors at stage 45's level scale; cameras, autoguns, vehicles
// and aircraft, each with its switch-node model (testcart_mechmodels.h).

// The pads' tile names and their table, and an empty bound-pad name table;
// the offset of each pad's name.
static std::vector<uint32_t> tcSetupPadNames(TcLevelWriter &w, const uint32_t *hdr, const TcDamPad *pads, int n) {
    std::vector<uint32_t> at;
    for (int i = 0; i < n; i++) {
        at.push_back(w.pos());
        w.keepBytes((const uint8_t *)pads[i].name, strlen(pads[i].name) + 1);
    }
    w.align(4);
    w.patch32(hdr[TCS_PADNAMES], w.pos());
    for (uint32_t a : at) w.u32(a);
    w.u32(0);
    w.patch32(hdr[TCS_BOUNDPADNAMES], w.pos());
    w.u32(0);
    return at;
}

const TcDamPad kTcMechPads[TC_MECH_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, -150}, "p1a", 1},   // 0: the start, facing +z
    {{0, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},    // 1: the autogun, 300 ahead
    {{-87, TC_DAM_FLOOR_FILE, 100}, "p1a", 1},  // 2: its rest aim, 60 degrees off the player
    {{150, TC_DAM_FLOOR_FILE, 0}, "p1c", 1},    // 3: the camera
    // 4: the vehicle; 5-7: its path's waypoints. Room 4's tile begins with a
    // flat triangle, so a pad finds it only by the walk from the nearest
    // point of another tile: these lie where that walk from room 1's south
    // east corner passes through the link at x = 200.
    {{450, TC_DAM_FLOOR_FILE, -150}, "p4a", 4},
    {{250, TC_DAM_FLOOR_FILE, -190}, "p4a", 4},
    {{320, TC_DAM_FLOOR_FILE, -188}, "p4a", 4},
    {{380, TC_DAM_FLOOR_FILE, -186}, "p4a", 4},
    {{0, TC_DAM_FLOOR_FILE, 400}, "p2a", 2},    // 8: the aircraft
    {{55, TC_DAM_FLOOR_FILE, 30}, "p1a", 1},    // 9: the one-screen monitor, facing the spawn
    {{-150, TC_DAM_FLOOR_FILE, 120}, "p1b", 1}, // 10: the four-screen monitor, facing the spawn
    {{150, TC_DAM_FLOOR_FILE, 120}, "p1c", 1},  // 11: the tank
    {{-150, TC_DAM_FLOOR_FILE, -120}, "p1b", 1}, // 12: the gas container
};

TcLevelFile tcLevelMechSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();

    // Waypoints 0-2 at pads 5-7, in a row; one group; a path over all.
    uint32_t nb0 = tcSetupList(w, {1}), nb1 = tcSetupList(w, {0, 2}), nb2 = tcSetupList(w, {1});
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    const uint32_t nbs[3] = {nb0, nb1, nb2};
    for (int i = 0; i < 3; i++) {
        w.s32(5 + i);
        w.u32(nbs[i]);
        w.s32(0);
        w.s32(0);
    }
    w.s32(-1);
    w.zeros(12);
    tcSetupGroupPathAi(w, hdr, {0, 1, 2});

    const std::vector<uint32_t> padName = tcSetupPadNames(w, hdr, kTcMechPads, TC_MECH_PADS);

    tcSetupIntroSpawnAtPadZero(w, hdr);

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    // --- the mechanisms' records (cameras, autoguns, vehicles, aircraft) ---
    w.mark("propdef_autogun");
    tcDamObject(w, 13, PROP_MODEL_AUTOGUN, 1, 0, 0);
    w.s32(2);                                   // aim pad: the rest yaw
    w.f32(0.0f);                                // centre yaw (from the aim pad)
    w.s32(TC_MECH_AUTOGUN_LIMIT);               // largest offset
    w.s32(-TC_MECH_AUTOGUN_LIMIT);              // smallest offset
    w.zeros(5 * 4);                             // yaw, yaw speed, rest pitch, pitch, pitch speed
    w.s32(TC_MECH_AUTOGUN_SPEED);
    w.s32(TC_MECH_AUTOGUN_AIMDIST * 65536 / 100);
    w.zeros(4 * 3);                             // shots, barrel speed and angle
    w.s32(-1);
    w.s32(-1);
    w.s32(-1);
    w.zeros(4 * 5);                             // sound slots, beam, active, hit accumulator
    w.mark("propdef_cctv");
    tcDamObject(w, 6, PROP_MODEL_CCTV, 3, 0, 0);
    w.s32(0); // look pad: the spawn
    for (int i = 0; i < 16; i++) w.f32(i % 5 == 0 ? 1.0f : 0.0f);
    w.f32(0.0f); // lens offset
    w.f32(0.0f); // head yaw
    w.s32(TC_MECH_CCTV_YAW);
    w.s32(TC_MECH_CCTV_YAW);
    w.s32(0);
    w.f32(0.0f);
    w.s32(0); // no sweep
    w.s32(0);
    w.s32(0);
    w.f32(0.0f); // unlimited view range
    w.mark("propdef_vehicle");
    tcDamObject(w, 39, PROP_MODEL_VEHICLE, 4, 0, 0);
    w.s32(TC_DAM_AILIST_ID);
    w.u16(0);
    w.u16(0xFFFF);
    w.zeros(7 * 4 + 4 + 4 + 4); // speeds and angles, path, next step, sound
    w.mark("propdef_aircraft");
    tcDamObject(w, 40, PROP_MODEL_AIRCRAFT, 8, 0, 0);
    w.s32(TC_DAM_AILIST_ID);
    w.u16(0);
    w.u16(0xFFFF);
    w.zeros(8 * 4 + 4 + 4 + 4); // rotor and speeds, heading, next step, path, sound
    // --- appended: monitors, the tank, the gas container ---
    w.mark("propdef_monitor");
    tcDamObject(w, 10, PROP_MODEL_CONSOLE_ONE, 9, 0, 0);
    w.zeros(116);                  // the screen's record (set up at load)
    w.s32(0);                      // no owner
    w.s32(0);
    w.s32(TC_MECH_MONITOR_IMAGE);  // a solid fill
    w.mark("propdef_monitor4");
    tcDamObject(w, 11, PROP_MODEL_CONSOLE_FOUR, 10, 0, 0);
    w.zeros(4 * 116);
    for (int i = 0; i < 4; i++) w.u8(32 + i); // the four solid fills
    w.mark("propdef_tank");
    tcDamObject(w, 45, TC_MECH_TANK_MODEL, 11, 0, 0);
    w.u32(4); // the turret outline's point count
    {
        const float cx = TC_MECH_WORLD(150), cz = TC_MECH_WORLD(120), h = TC_MECH_TANK_TURRET_HALF;
        const float turret[4][2] = {{cx - h, cz - h}, {cx + h, cz - h}, {cx + h, cz + h}, {cx - h, cz + h}};
        for (const auto &pt : turret) {
            w.f32(pt[0]);
            w.f32(pt[1]);
        }
    }
    w.zeros(8 * 4);               // reserved
    w.zeros(4 * 5);               // firing, two angles, height smoothing, floor
    w.s32(TC_MECH_TANK_SHELLS);   // shells in store
    w.f32(0.0f);                  // hull yaw (from the pad)
    w.mark("propdef_gas");
    tcDamObject(w, 36, TC_DAM_MODEL_BOX, 12, 0, 0);
    // --- end of the mechanisms' records ---
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0}, lookZ[3] = {0, 0, 1};
    w.patch32(hdr[TCS_PADS], w.pos());
    static const float lookMinusZ[3] = {0, 0, -1};
    for (int i = 0; i < TC_MECH_PADS; i++)
        tcDamPad(w, kTcMechPads[i], upY, i == TC_MECH_MONITOR_PAD || i == TC_MECH_MONITOR4_PAD ? lookMinusZ : lookZ,
                 padName[i]);
    w.zeros(44);
    return w.finish();
}

void tcLevelMechSetupBytes(std::vector<uint8_t> &out) { out = tcLevelMechSetup().be; }

// ---- stages 30 and 34: the AI run and the combat run ----

const TcDamPad kTcAiRunPads[TC_AIRUN_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, -150}, "p1a", 1},  // 0: the start, facing +z
    {{-60, TC_DAM_FLOOR_FILE, 150}, "p1a", 1}, // 1: guard A, facing the start
    {{60, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},  // 2: guard B, likewise
};
const TcStageGuard kTcAiRunGuards[TC_AIRUN_GUARDS] = {
    {TC_AIRUN_CHR_A, 1, TC_AIRUN_LIST_A, -1},
    {TC_AIRUN_CHR_B, 2, TC_AIRUN_LIST_B, -1},
};

const TcDamPad kTcCombatPads[TC_COMBAT_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, -100}, "p1a", 1},   // 0: the start, facing +z
    {{0, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},    // 1: guard C, facing the start
    {{-150, TC_DAM_FLOOR_FILE, -180}, "p1b", 1}, // 2: guard D, behind the start, facing C
};
const TcStageGuard kTcCombatGuards[TC_COMBAT_GUARDS] = {
    {TC_COMBAT_CHR_C, 1, TC_COMBAT_LIST_C, TC_COMBAT_HAT_KIND3},
    {TC_COMBAT_CHR_D, 2, 1, TC_COMBAT_HAT_KIND5},
};

// A setup of start pad 0 and armed guards: one waypoint at the start, the
// lists given, the guards with their pistols and then their hats. A pad's
// look is towards the pad it faces (the start faces +z).
static TcLevelFile tcLevelGuardStage(const TcDamPad *pads, int npads, const int *faces, const TcStageGuard *guards,
                                     int nguards, const std::vector<TcAiList> &lists, bool armed,
                                     void (*moreObjects)(TcLevelWriter &w) = nullptr) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    for (int i = 0; i < TCS_HEADER_WORDS; i++) hdr[i] = w.reserve32();
    uint32_t nb = tcSetupList(w, {});
    w.patch32(hdr[TCS_WAYPOINTS], w.pos());
    w.s32(0);
    w.u32(nb);
    w.s32(0);
    w.s32(0);
    w.s32(-1);
    w.zeros(12);
    tcSetupGroupPathAi(w, hdr, {0}, lists, false);

    const std::vector<uint32_t> padName = tcSetupPadNames(w, hdr, pads, npads);
    if (armed) {
        // The start at pad 0 with the pistol and its 9 mm rounds.
        w.patch32(hdr[TCS_INTRO], w.pos());
        tcIntroRecord(w, 0, {0, 0});
        tcIntroRecord(w, 1, {TC_START_ITEM, -1, 0});
        tcIntroRecord(w, 2, {TC_START_AMMO_TYPE, TC_START_AMMO, 0});
        tcSetupRecordHead(w, 0, 0, 9);
    } else {
        tcSetupIntroSpawnAtPadZero(w, hdr);
    }

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    for (int i = 0; i < nguards; i++) {
        const TcStageGuard &g = guards[i];
        tcSetupRecordHead(w, 0x0100, 0, 9);
        w.u16((uint32_t)g.chrnum);
        w.u16((uint32_t)g.pad);
        w.u16(TC_STAGE_GUARD_BODY);
        w.u16((uint32_t)g.ailist);
        w.u16(0xFFFF); // Preset
        w.u16(0xFFFF); // chrpreset1
        w.u16(1000);   // hearing, thousandths
        w.u16(TC_STAGE_GUARD_VISION);
        w.u16(0);      // bitflags
        w.u16(TC_STAGE_GUARD_HEAD);
        w.u32(0);      // Data
    }
    // Held items name their holder's chrnum in the pad field.
    for (int i = 0; i < nguards; i++) {
        tcDamObject(w, 8, TC_DAM_MODEL_PISTOL, guards[i].chrnum, 0x00004000, 0);
        w.u8(TC_STAGE_PISTOL_ITEM);
        w.u8(0);
        w.u16(0);
        w.u32(0);
    }
    for (int i = 0; i < nguards; i++)
        if (guards[i].hat >= 0) tcDamObject(w, 17, guards[i].hat, guards[i].chrnum, 0x00004000, 0);
    if (moreObjects) moreObjects(w);
    w.mark("propdef_end");
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < npads; i++) {
        const TcDamPad &to = pads[faces[i]];
        float look[3] = {to.pos[0] - pads[i].pos[0], 0, to.pos[2] - pads[i].pos[2]};
        const float len = __builtin_sqrtf(look[0] * look[0] + look[2] * look[2]);
        if (len > 0) {
            look[0] /= len;
            look[2] /= len;
        } else {
            look[2] = 1;
        }
        tcDamPad(w, pads[i], upY, look, padName[(size_t)i]);
    }
    w.zeros(44);
    return w.finish();
}

TcLevelFile tcLevelAiRunSetup(void) {
    // The start faces the guards' midpoint ahead; A and B face the start.
    static const TcDamPad ahead = {{0, TC_DAM_FLOOR_FILE, 150}, "p1a", 1};
    const TcDamPad pads[TC_AIRUN_PADS + 1] = {kTcAiRunPads[0], kTcAiRunPads[1], kTcAiRunPads[2], ahead};
    static const int faces[TC_AIRUN_PADS] = {TC_AIRUN_PADS, 0, 0};
    return tcLevelGuardStage(pads, TC_AIRUN_PADS, faces, kTcAiRunGuards, TC_AIRUN_GUARDS, tcAiRunLists(), false);
}

TcLevelFile tcLevelCombatSetup(void) {
    static const int faces[TC_COMBAT_PADS] = {1, 0, 1};
    // The player starts armed, to shoot guard C.
    return tcLevelGuardStage(kTcCombatPads, TC_COMBAT_PADS, faces, kTcCombatGuards, TC_COMBAT_GUARDS,
                             tcCombatLists(), true);
}

void tcLevelAiRunSetupBytes(std::vector<uint8_t> &out) { out = tcLevelAiRunSetup().be; }
void tcLevelCombatSetupBytes(std::vector<uint8_t> &out) { out = tcLevelCombatSetup().be; }

// ---- stage 46 in a match: the duel; stage 48: the disarm stage ----

// Both inside the first triangle of tile p1a, where a match accepts a
// start pad.
const TcDamPad kTcDuelPads[TC_DUEL_PADS] = {
    {{-95, TC_DAM_FLOOR_FILE, -170}, "p1a", 1}, // 0: facing pad 1
    {{0, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},    // 1: facing pad 0
};

TcLevelFile tcLevelDuelSetup(void) {
    TcLevelWriter w;
    uint32_t hdr[TCS_HEADER_WORDS];
    uint32_t padName[TC_DUEL_PADS];
    tcSetupPadsOnlyHead(w, hdr, kTcDuelPads, TC_DUEL_PADS, padName);

    w.mark("intro");
    w.patch32(hdr[TCS_INTRO], w.pos());
    for (int i = 0; i < TC_DUEL_PADS; i++) tcIntroRecord(w, 0, {i, 0}); // spawn, demo slot 0
    tcIntroRecord(w, 1, {TC_START_ITEM, -1, 0});                         // the pistol
    tcIntroRecord(w, 2, {TC_START_AMMO_TYPE, TC_START_AMMO, 0});         // 9 mm
    tcSetupRecordHead(w, 0, 0, 9);                                       // end

    w.mark("propdefs");
    w.patch32(hdr[TCS_PROPDEFS], w.pos());
    tcSetupRecordHead(w, 0, 0, 48);

    w.patch32(hdr[TCS_BOUNDPADS], w.pos());
    w.zeros(68);
    static const float upY[3] = {0, 1, 0};
    w.patch32(hdr[TCS_PADS], w.pos());
    for (int i = 0; i < TC_DUEL_PADS; i++) {
        const TcDamPad &from = kTcDuelPads[i], &to = kTcDuelPads[1 - i];
        float look[3] = {to.pos[0] - from.pos[0], 0, to.pos[2] - from.pos[2]};
        const float len = __builtin_sqrtf(look[0] * look[0] + look[2] * look[2]);
        look[0] /= len;
        look[2] /= len;
        tcDamPad(w, from, upY, look, padName[i]);
    }
    w.zeros(44);
    return w.finish();
}

void tcLevelDuelSetupBytes(std::vector<uint8_t> &out) { out = tcLevelDuelSetup().be; }

const TcDamPad kTcDisarmPads[TC_DISARM_PADS] = {
    {{0, TC_DAM_FLOOR_FILE, -100}, "p1a", 1},   // 0: the start, facing +z
    {{0, TC_DAM_FLOOR_FILE, 150}, "p1a", 1},    // 1: guard E, facing the start
    {{-60, TC_DAM_FLOOR_FILE, -450}, "p3a", 3}, // 2: the lit grenade
    {{40, TC_DAM_FLOOR_FILE, -450}, "p3a", 3},  // 3: the crate that may fall
};

static void tcDisarmObjects(TcLevelWriter &w) {
    tcRefWeapon(w, 2, 26, TC_DISARM_FUSE);
    tcDamObject(w, 3, TC_DAM_MODEL_BOX, 3, 0x1, 0, TC_REF_CRATE_HEALTH);
}

TcLevelFile tcLevelDisarmSetup(void) {
    static const TcStageGuard guards[1] = {{TC_DISARM_CHR_E, 1, TC_DISARM_LIST_E, -1}};
    static const int faces[TC_DISARM_PADS] = {1, 0, 0, 0};
    // The player starts unarmed: the only pistol in view is E's.
    return tcLevelGuardStage(kTcDisarmPads, TC_DISARM_PADS, faces, guards, 1, tcDisarmLists(), false,
                             tcDisarmObjects);
}

void tcLevelDisarmSetupBytes(std::vector<uint8_t> &out) { out = tcLevelDisarmSetup().be; }
