// The setup converter: a stage's objects, pads, paths, AI lists and intro,
// rewritten in place from the console's big-endian layout, on every load of
// the file. Prop definitions and intro records are converted word by word
// from the tables below; the other sections have fixed record layouts.
#include "romfile_convert.h"

#include "port_console.h"
#include "romfile_convert_internal.h"

namespace {

// What happens to one 32-bit word of a record.
enum SetupWordCode {
    SW_KEEP = 0,   // unchanged
    SW_WORD = 1,   // 32-bit swap
    SW_HALVES = 2, // both 16-bit halves swapped in place
    SW_KEEP3 = 3,  // unchanged
    SW_HI16 = 4,   // 16-bit swap of the first half only
    SW_LO16 = 5,   // 16-bit swap of the second half only
};

#define SETUP_KIND_MAX_RUNS 8

// A run of count words that share one code.
struct SetupRun {
    uint8_t code;
    uint8_t count;
};

// A record kind: its length in words and the codes of its words, as runs.
struct SetupKind {
    uint8_t words;
    SetupRun runs[SETUP_KIND_MAX_RUNS];
};

// Prop definitions by type: the runs cover words 1 onward (word 0 is the
// header, whose `extrascale` is swapped and `state` and `type` kept).
#define OBJ_HEAD {SW_HALVES, 1}, {SW_WORD, 27}, {SW_HALVES, 1}
static constexpr SetupKind kSetupPropdefKinds[SETUP_PROPDEF_TYPES] = {
    /* 0 PROPDEF_NOTHING */ {1, {}},
    /* 1 PROPDEF_DOOR */ {64, {OBJ_HEAD, {SW_WORD, 8}, {SW_HALVES, 1}, {SW_WORD, 10}, {SW_HI16, 1}, {SW_WORD, 14}}},
    /* 2 PROPDEF_DOOR_SCALE */ {2, {{SW_WORD, 1}}},
    /* 3 PROPDEF_PROP */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 4 PROPDEF_KEY */ {33, {OBJ_HEAD, {SW_WORD, 3}}},
    /* 5 PROPDEF_ALARM */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 6 PROPDEF_CCTV */ {59, {OBJ_HEAD, {SW_WORD, 29}}},
    /* 7 PROPDEF_MAGAZINE */ {33, {OBJ_HEAD, {SW_WORD, 3}}},
    /* 8 PROPDEF_COLLECTABLE */ {34, {OBJ_HEAD, {SW_WORD, 2}, {SW_LO16, 1}, {SW_WORD, 1}}},
    /* 9 PROPDEF_GUARD */ {7, {{SW_HALVES, 2}, {SW_WORD, 1}, {SW_HALVES, 2}, {SW_WORD, 1}}},
    /* 10 PROPDEF_MONITOR */ {64, {OBJ_HEAD, {SW_WORD, 34}}},
    /* 11 PROPDEF_MULTI_MONITOR */ {149, {OBJ_HEAD, {SW_WORD, 119}}},
    /* 12 PROPDEF_RACK */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 13 PROPDEF_AUTOGUN */ {54, {OBJ_HEAD, {SW_WORD, 24}}},
    /* 14 PROPDEF_LINK */ {3, {{SW_WORD, 2}}},
    /* 15 PROPDEF_DEBRIS */ {1, {}},
    /* 16 PROPDEF_UNK16 */ {1, {}},
    /* 17 PROPDEF_HAT */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 18 PROPDEF_GUARD_ATTRIBUTE */ {3, {{SW_WORD, 2}}},
    /* 19 PROPDEF_SWITCH */ {4, {{SW_WORD, 3}}},
    /* 20 PROPDEF_AMMO */ {45, {OBJ_HEAD, {SW_WORD, 2}, {SW_HALVES, 13}}},
    /* 21 PROPDEF_ARMOUR */ {34, {OBJ_HEAD, {SW_WORD, 4}}},
    /* 22 PROPDEF_TAG */ {4, {{SW_HALVES, 1}, {SW_WORD, 2}}},
    /* 23 PROPDEF_OBJECTIVE_START */ {4, {{SW_WORD, 3}}},
    /* 24 PROPDEF_OBJECTIVE_END */ {1, {}},
    /* 25 PROPDEF_OBJECTIVE_DESTROY_OBJECT */ {2, {{SW_WORD, 1}}},
    /* 26 PROPDEF_OBJECTIVE_COMPLETE_CONDITION */ {2, {{SW_WORD, 1}}},
    /* 27 PROPDEF_OBJECTIVE_FAIL_CONDITION */ {2, {{SW_WORD, 1}}},
    /* 28 PROPDEF_OBJECTIVE_COLLECT_OBJECT */ {2, {{SW_WORD, 1}}},
    /* 29 PROPDEF_OBJECTIVE_DEPOSIT_OBJECT */ {2, {{SW_HALVES, 1}}},
    /* 30 PROPDEF_OBJECTIVE_PHOTOGRAPH */ {4, {{SW_WORD, 3}}},
    /* 31 PROPDEF_OBJECTIVE_NULL */ {1, {}},
    /* 32 PROPDEF_OBJECTIVE_ENTER_ROOM */ {4, {{SW_WORD, 3}}},
    /* 33 PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM */ {5, {{SW_WORD, 4}}},
    /* 34 PROPDEF_OBJECTIVE_COPY_ITEM */ {1, {}},
    /* 35 PROPDEF_WATCH_MENU_OBJECTIVE_TEXT */ {4, {{SW_WORD, 3}}},
    /* 36 PROPDEF_GAS_RELEASING */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 37 PROPDEF_RENAME */ {10, {{SW_WORD, 9}}},
    /* 38 PROPDEF_LOCK_DOOR */ {4, {{SW_WORD, 3}}},
    /* 39 PROPDEF_VEHICHLE */ {44, {OBJ_HEAD, {SW_WORD, 14}}},
    /* 40 PROPDEF_AIRCRAFT */ {45, {OBJ_HEAD, {SW_WORD, 15}}},
    /* 41 PROPDEF_UNK41 */ {1, {}},
    /* 42 PROPDEF_GLASS */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 43 PROPDEF_SAFE */ {32, {OBJ_HEAD, {SW_WORD, 2}}},
    /* 44 PROPDEF_SAFE_ITEM */ {5, {{SW_WORD, 4}}},
    /* 45 PROPDEF_TANK */ {56, {OBJ_HEAD, {SW_WORD, 26}}},
    /* 46 PROPDEF_CAMERAPOS */ {7, {{SW_WORD, 6}}},
    /* 47 PROPDEF_TINTED_GLASS */ {37, {OBJ_HEAD, {SW_WORD, 7}}},
    /* 48 PROPDEF_END */ {1, {}},
};
#undef OBJ_HEAD

#define PROPDEF_END 48
#define INTROTYPE_CREDITS 8
#define INTROTYPE_END 9

// Intro records by type: the runs cover every word, word 0 included. The
// credits record (type 8) is converted by hand: its list becomes an address.
static constexpr SetupKind kSetupIntroKinds[SETUP_INTRO_TYPES] = {
    /* 0 INTROTYPE_SPAWN */ {3, {{SW_WORD, 3}}},
    /* 1 INTROTYPE_ITEM */ {4, {{SW_HI16, 1}, {SW_WORD, 3}}},
    /* 2 INTROTYPE_AMMO */ {4, {{SW_HI16, 1}, {SW_WORD, 3}}},
    /* 3 INTROTYPE_SWIRL */ {8, {{SW_HI16, 1}, {SW_WORD, 7}}},
    /* 4 INTROTYPE_ANIM */ {2, {{SW_HI16, 1}, {SW_WORD, 1}}},
    /* 5 INTROTYPE_CUFF */ {2, {{SW_HI16, 1}, {SW_WORD, 1}}},
    /* 6 INTROTYPE_CAMERA */ {10, {{SW_HI16, 1}, {SW_WORD, 9}}},
    /* 7 INTROTYPE_WATCH */ {3, {{SW_HI16, 1}, {SW_WORD, 2}}},
    /* 8 INTROTYPE_CREDITS */ {2, {}},
    /* 9 INTROTYPE_END */ {1, {{SW_HI16, 1}}},
};

// The runs of every row must add up to its length (a typo in a table would
// otherwise shift every later word of the record).
static constexpr bool setupKindsConsistent(const SetupKind *kinds, int n, int firstWord, int handMade) {
    for (int t = 0; t < n; t++) {
        int sum = firstWord;
        for (const SetupRun &r : kinds[t].runs) sum += r.count;
        if (t != handMade && sum != kinds[t].words) return false;
    }
    return true;
}
static_assert(setupKindsConsistent(kSetupPropdefKinds, SETUP_PROPDEF_TYPES, 1, -1), "propdef table");
static_assert(setupKindsConsistent(kSetupIntroKinds, SETUP_INTRO_TYPES, 0, INTROTYPE_CREDITS), "intro table");

// One setup conversion.
struct conv {
    uint8_t *data;
    uint32_t size;
    const char *name;
    uint32_t hdr[SETUP_HEADER_WORDS];
    uint32_t pdWords, introWords;
    uint32_t npads, nbpads, nwp, nwg, npaths, nai;
    int bad;
    int boundsLogged;
    uint32_t listWords; // words the list walks have converted so far
    int budgetLogged;
};

} // namespace

// Header words, in file order.
enum {
    SH_PATHWAYPOINTS,
    SH_WAYPOINTGROUPS,
    SH_INTRO,
    SH_PROPDEFS,
    SH_PATROLPATHS,
    SH_AILISTS,
    SH_PADS,
    SH_BOUNDPADS,
    SH_PADNAMES,
    SH_BOUNDPADNAMES,
};

// len bytes at off lie inside the file; otherwise a bounds problem (the
// first of a file is logged).
static bool setupFits(conv *c, uint32_t off, uint32_t len, const char *what) {
    if (rfFits(c->size, off, len)) return true;
    if (!c->boundsLogged) {
        portConLogf("qv: romdata: setup %s: %s at 0x%X (+%u) is outside the %u-byte file\n", c->name, what, off, len,
                    c->size);
        c->boundsLogged = 1;
    }
    c->bad++;
    return false;
}

static void setupWord(uint8_t *p, int code) {
    switch (code) {
    case SW_WORD: rfSwap32(p); break;
    case SW_HALVES:
        rfSwap16(p);
        rfSwap16(p + 2);
        break;
    case SW_HI16: rfSwap16(p); break;
    case SW_LO16: rfSwap16(p + 2); break;
    default: break;
    }
}

static void setupKindConvert(uint8_t *rec, const SetupKind &k, uint32_t firstWord) {
    uint32_t w = firstWord;
    for (const SetupRun &r : k.runs) {
        for (uint32_t i = 0; i < r.count && w < k.words; i++, w++) setupWord(rec + w * 4, r.code);
    }
}

// A list of 32-bit values ended by a negative one (converted too). The lists
// of a well-formed file are disjoint, so together they hold each word of the
// file at most once; a damaged file whose records all name one long list
// would otherwise make the walks quadratic in the file's size.
static void listConvert(conv *c, uint32_t off, const char *what) {
    for (uint32_t p = off;; p += 4) {
        if (!setupFits(c, p, 4, what)) return;
        if (c->listWords >= c->size / 4) {
            if (!c->budgetLogged) {
                portConLogf("qv: romdata: setup %s: %s at 0x%X: the lists already cover every word of the file - "
                            "walk stopped\n",
                            c->name, what, p);
                c->budgetLogged = 1;
            }
            c->bad++;
            return;
        }
        c->listWords++;
        int32_t v = (int32_t)rfBe32(c->data + p);
        rfSwap32(c->data + p);
        if (v < 0) return;
    }
}

// A list of name offsets ended by 0 (converted too).
static void convertNames(conv *c, uint32_t off, const char *what) {
    for (uint32_t p = off;; p += 4) {
        if (!setupFits(c, p, 4, what)) return;
        uint32_t v = rfBe32(c->data + p);
        rfSwap32(c->data + p);
        if (v == 0) return;
    }
}

static void setupPads(conv *c, uint32_t off, uint32_t recBytes, const char *what, uint32_t *count) {
    for (uint32_t p = off;; p += recBytes) {
        if (!setupFits(c, p, recBytes, what)) return;
        uint32_t plink = rfBe32(c->data + p + 36);
        rfSwapWords(c->data + p, recBytes / 4);
        if (plink == 0) return;
        (*count)++;
    }
}

static void setupWaypoints(conv *c) {
    for (uint32_t p = c->hdr[SH_PATHWAYPOINTS];; p += SETUP_WAYPOINT_BYTES) {
        if (!setupFits(c, p, SETUP_WAYPOINT_BYTES, "waypoint")) return;
        int32_t padID = (int32_t)rfBe32(c->data + p);
        uint32_t neighbours = rfBe32(c->data + p + 4);
        rfSwapWords(c->data + p, 4);
        if (padID < 0) return;
        listConvert(c, neighbours, "waypoint neighbours");
        c->nwp++;
    }
}

static void setupWaygroups(conv *c) {
    for (uint32_t p = c->hdr[SH_WAYPOINTGROUPS];; p += SETUP_WAYGROUP_BYTES) {
        if (!setupFits(c, p, SETUP_WAYGROUP_BYTES, "waygroup")) return;
        uint32_t neighbours = rfBe32(c->data + p);
        uint32_t waypoints = rfBe32(c->data + p + 4);
        rfSwapWords(c->data + p, 3);
        if (neighbours == 0) return;
        listConvert(c, neighbours, "waygroup neighbours");
        listConvert(c, waypoints, "waygroup waypoints");
        c->nwg++;
    }
}

static void setupPaths(conv *c) {
    for (uint32_t p = c->hdr[SH_PATROLPATHS];; p += SETUP_PATH_BYTES) {
        if (!setupFits(c, p, SETUP_PATH_BYTES, "path")) return;
        uint32_t waypoints = rfBe32(c->data + p);
        rfSwap32(c->data + p);
        rfSwap16(c->data + p + 6);
        if (waypoints == 0) return;
        listConvert(c, waypoints, "path waypoints");
        c->npaths++;
    }
}

static void setupAilists(conv *c) {
    for (uint32_t p = c->hdr[SH_AILISTS];; p += SETUP_AILIST_BYTES) {
        if (!setupFits(c, p, SETUP_AILIST_BYTES, "ailist")) return;
        uint32_t ailist = rfBe32(c->data + p);
        rfSwapWords(c->data + p, 2);
        if (ailist == 0) return;
        c->nai++;
    }
}

static void setupPropdefs(conv *c) {
    uint32_t start = c->hdr[SH_PROPDEFS];
    uint32_t p = start;
    for (uint32_t index = 0;; index++) {
        if (!setupFits(c, p, 4, "propdef")) return;
        uint32_t type = c->data[p + 3];
        if (type > PROPDEF_END) {
            portConLogf("qv: romdata: setup %s: propdef %u has type %u (max %d) - stopping the walk\n", c->name, index,
                        type, PROPDEF_END);
            c->bad++;
            return;
        }
        const SetupKind &k = kSetupPropdefKinds[type];
        uint32_t len = (uint32_t)k.words * 4;
        if (!setupFits(c, p, len, "propdef record")) return;
        rfSwap16(c->data + p); // the header: extrascale; state and type stay
        setupKindConvert(c->data + p, k, 1);
        p += len;
        if (type == PROPDEF_END) {
            c->pdWords = (p - start) / 4;
            return;
        }
    }
}

// The credits record: its list of 12-byte entries (six 16-bit fields each,
// up to and including an entry whose first four bytes are zero), then its
// second word becomes the list's address.
static void setupCredits(conv *c, uint32_t rec) {
    uint32_t list = rfBe32(c->data + rec + 4);
    for (uint32_t q = list;; q += SETUP_CREDITS_ENTRY_BYTES) {
        if (!setupFits(c, q, SETUP_CREDITS_ENTRY_BYTES, "credits entry")) break;
        int last = rfBe32(c->data + q) == 0;
        for (uint32_t h = 0; h < 6; h++) rfSwap16(c->data + q + h * 2);
        if (last) break;
    }
    // A list that starts outside the file gets no address the game could
    // follow out of it.
    uint32_t addr = rfFits(c->size, list, SETUP_CREDITS_ENTRY_BYTES) ? rfAddress(c->data, list) : 0;
    rfPutNative32(c->data + rec + 4, addr);
    rfSwap16(c->data + rec);
}

static void setupIntro(conv *c) {
    uint32_t start = c->hdr[SH_INTRO];
    uint32_t p = start;
    for (uint32_t index = 0;; index++) {
        if (!setupFits(c, p, 4, "intro")) return;
        uint32_t type = c->data[p + 3];
        if (type > INTROTYPE_END) {
            portConLogf("qv: romdata: setup %s: intro %u has type %u (max %d) - stopping the walk\n", c->name, index,
                        type, INTROTYPE_END);
            c->bad++; // the records after it stay unconverted
            return;
        }
        const SetupKind &k = kSetupIntroKinds[type];
        uint32_t len = (uint32_t)k.words * 4;
        if (!setupFits(c, p, len, "intro record")) return;
        if (type == INTROTYPE_CREDITS) {
            setupCredits(c, p);
        } else {
            setupKindConvert(c->data + p, k, 0);
        }
        p += len;
        if (type == INTROTYPE_END) {
            c->introWords = (p - start) / 4;
            return;
        }
    }
}

int romfileSetupConvert(uint8_t *data, uint32_t size, const char *name, const uint8_t *compiled) {
    (void)compiled; // never present in this system: there is nothing to compare with
    if (!name) name = "?";
    if (!data || size < SETUP_MIN_BYTES) {
        portConLogf("qv: romdata: setup %s: %u bytes is no setup file\n", name, data ? size : 0);
        return 0;
    }
    conv c = {};
    c.data = data;
    c.size = size;
    c.name = name;
    for (int i = 0; i < SETUP_HEADER_WORDS; i++) {
        rfSwap32(data + i * 4);
        c.hdr[i] = rfNative32(data + i * 4);
        if (c.hdr[i] >= size) {
            portConLogf("qv: romdata: setup %s: header offset %u = 0x%X is outside the %u-byte file - not a setup?\n",
                        name, (unsigned)i, c.hdr[i], size);
            return 0;
        }
    }
    setupPads(&c, c.hdr[SH_PADS], SETUP_PAD_BYTES, "pad", &c.npads);
    setupPads(&c, c.hdr[SH_BOUNDPADS], SETUP_BOUNDPAD_BYTES, "boundpad", &c.nbpads);
    setupWaypoints(&c);
    setupWaygroups(&c);
    setupPaths(&c);
    setupAilists(&c);
    if (c.hdr[SH_PADNAMES]) convertNames(&c, c.hdr[SH_PADNAMES], "padnames");
    if (c.hdr[SH_BOUNDPADNAMES]) convertNames(&c, c.hdr[SH_BOUNDPADNAMES], "boundpadnames");
    setupPropdefs(&c);
    setupIntro(&c);
    if (c.bad) portConLogf("qv: romdata: setup %s: %d bounds problems during conversion - expect trouble\n", name, c.bad);
    portConLogf("qv: romdata: setup %-16s converted (%u propdef words, %u intro words, %u pads)\n", name, c.pdWords,
                c.introWords, c.npads);
    return c.bad == 0;
}
