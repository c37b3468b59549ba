// The level setup loader.
//
// The file comes from the ROM image, converted to this platform's order by
// the ROM layer, which reports but does not repair offsets outside the file.
// So the loader keeps the file's size and checks every offset, record and
// list against it: an offset outside the file leaves its section or link
// absent (with a line naming the file), and every walk stops at the file's
// end. Setups held inside the program do not exist in this system, so no
// setup region is ever snapshot or restored.
#include "game/prop/setup.h"

#include "deb.h"
#include "game/chr/padtile.h"
#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/prop/door.h"
#include "game/menu/lang.h"
#include "game/model/modelinst.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnlife.h"
#include "game/player/player.h"
#include "game/prop/initobjects.h"
#include "game/prop/objfree.h"
#include "game/prop/objective.h"
#include "game/prop/setup_internal.h"
#include "game/chr/chrbody.h"
#include "game/chr/ailist.h"
#include "game/player/inventory.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_hwpace.h"
#include "port_settings.h"
#include "romdata.h"
#include "token.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

stagesetup g_CurrentSetup;
u8 *g_ptrStageSetupFile;
s32 g_portSetupFromRom;
f32 g_DoorScale = 1.0f;
LinkRecord *g_LevelLoadPropSwitch;
LockDoorRecord *g_LevelLoadPropLockDoor;
SafeObjectRecord *g_LevelLoadPropSafeItem;

// Stage codes of the setup files: "Usetup" + code + "Z".
static const char *const setup_text_pointers[SETUP_STAGE_ROWS] = {
    nullptr,     nullptr,     nullptr,  nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr,
    "tlvbunker", // 0-9
    nullptr,     nullptr,     nullptr,  nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, // 10-19
    "silo",      "tlvbunker", "statue", "control", "arch",  "tra",   "dest",  "tlvb",  "azt",
    "dolm", // 20-29
    "depo",      "ref",       "cryp",   "dam",     "ark",   "run",   "tlvx",  "jun",   "dish",
    "cave", // 30-39
    "cat",       "crad",      "sho",    "tlvxb",   "eld",   "imp",   "ash",   "lue",   "ame",
    "rit",                                                                                      // 40-49
    "oat",       "ear",       "wix",    "lip",     "len",   "wax",   "pam",   nullptr, nullptr, // 50-58
};

// Record lengths in words by type - 1.
static const u8 kPropdefWords[47] = {64, 2, 32, 33, 32, 59, 33, 34, 7, 64, 149, 32, 54, 3, 1, 1,
                                     32, 3, 4,  45, 34, 4,  4,  1,  2, 2,  2,   2,  2,  4, 1, 4,
                                     5,  1, 4,  32, 10, 4,  44, 45, 1, 32, 32,  5,  56, 7, 37};

// What stands in for a link that leads out of the file: an empty list, an
// empty name, an AI list holding only its end command.
static s32 sEmptyList[1] = {-1};
static char sNoName[1] = {0};
static u8 sEndOnlyAiList[1] = {SETUP_AI_ENDLIST};

// The loaded file and what the loader counted in it.
static u32 sSize;
static char sName[40];
static s32 sPadCount, sBoundPadCount;
static s32 sRecordCount; // records before the end record (or before the file's end)
static s32 sLintIssues;
static s32 sPropDumpSwitch = -1;

// ---- the file and its bounds ----

// len bytes at p lie inside the loaded file.
static bool setupInFile(const void *p, u32 len) {
    if (!g_ptrStageSetupFile || !p) return false;
    const uintptr_t at = (uintptr_t)p, base = (uintptr_t)g_ptrStageSetupFile;
    return at >= base && at - base <= sSize && len <= sSize - (at - base);
}

static void setupOutside(const char *what, u32 off) {
    portConLogf("qv: setup: %s: %s at 0x%X is outside the %u-byte file - left out\n", sName, what, off,
                sSize);
}

// The address of off when len bytes there lie inside the file and off is
// word-aligned; otherwise null and a line.
static u8 *setupAddress(u32 off, u32 len, const char *what) {
    if (off != 0 && off % 4 == 0 && off < sSize && len <= sSize - off) return g_ptrStageSetupFile + off;
    setupOutside(what, off);
    return nullptr;
}

// A list of s32 ended by a negative value, wholly inside the file; otherwise
// the empty list.
static s32 *setupList(u32 off, const char *what) {
    if (off == 0) return sEmptyList;
    s32 *list = (s32 *)setupAddress(off, 4, what);
    if (!list) return sEmptyList;
    for (s32 *p = list; setupInFile(p, 4); p++)
        if (*p < 0) return list;
    portConLogf("qv: setup: %s: %s at 0x%X has no end inside the file - left out\n", sName, what, off);
    return sEmptyList;
}

// A text ending inside the file; otherwise the empty name.
static char *setupText(u32 off, const char *what) {
    if (off < sSize) {
        char *text = (char *)g_ptrStageSetupFile + off;
        if (memchr(text, 0, sSize - off)) return text;
    }
    setupOutside(what, off);
    return sNoName;
}

static u32 setupRaw(const void *field) {
    u32 v;
    memcpy(&v, field, 4);
    return v;
}

// ---- the tables ----
//
// The loader rewrites the tables in place (names and lists become addresses,
// pads are scaled), so two tables that share bytes would change each other
// after one was read: a waypoint's neighbour link landing in a prop record's
// type word sends the record walk out of the file. Each table is therefore
// measured before anything is written: its rows up to its end row, inside
// the file and clear of the tables measured before it. A table cut short
// (by another table or the file's end) is copied with an end row of its own,
// so every later walk of it ends where the check did.

static PropDefHeaderRecord *setupNext(PropDefHeaderRecord *rec);

enum SetupTable {
    ST_WAYPOINTS,
    ST_WAYGROUPS,
    ST_INTRO,
    ST_PROPDEFS,
    ST_PATHS,
    ST_AILISTS,
    ST_PADS,
    ST_BOUNDPADS,
    ST_PADNAMES,
    ST_BOUNDPADNAMES,
};

// Row size and where the word that ends the table lies in its row.
struct SetupTableShape {
    u32 rowBytes, endAt;
    bool negativeEnds; // the end row's word is negative (else it is 0)
};

static const SetupTableShape kTableShapes[SETUP_HEADER_FIELDS] = {
    /* waypoints */ {sizeof(waypoint), offsetof(waypoint, padID), true},
    /* waypoint groups */ {sizeof(waygroup), offsetof(waygroup, neighbours), false},
    /* intro */ {0, 0, false},
    /* propDefs */ {0, 0, false},
    /* patrol paths */ {sizeof(PathRecord), offsetof(PathRecord, waypoints), false},
    /* AI lists */ {sizeof(AIListRecord), offsetof(AIListRecord, ailist), false},
    /* pads */ {sizeof(PadRecord), offsetof(PadRecord, plink), false},
    /* bound pads */ {sizeof(BoundPadRecord), offsetof(BoundPadRecord, pad.plink), false},
    /* pad names */ {4, 0, false},
    /* bound pad names */ {4, 0, false},
};

static const char *const kTableNames[SETUP_HEADER_FIELDS] = {
    "waypoints", "waypoint groups", "intro", "propDefs",       "patrol paths", "AI lists",
    "pads",      "bound pads",      "pad names", "bound pad names"};

// The byte ranges of the file the tables checked so far hold.
struct SetupSpan {
    u32 from, to;
    const char *what;
};
#define SETUP_SPANS (SETUP_HEADER_FIELDS + 1)
static SetupSpan sSpans[SETUP_SPANS];
static s32 sSpanCount;
// Rows of each table before its end row, as checked.
static s32 sTableRows[SETUP_HEADER_FIELDS];

static const SetupSpan *setupSpanOverlapping(u32 from, u32 to) {
    for (s32 i = 0; i < sSpanCount; i++)
        if (from < sSpans[i].to && sSpans[i].from < to) return &sSpans[i];
    return nullptr;
}

static void setupClaim(u32 from, u32 to, const char *what) {
    if (to > from && sSpanCount < SETUP_SPANS) sSpans[sSpanCount++] = {from, to, what};
}

static u32 setupOffsetOf(const void *p) {
    return (u32)((uintptr_t)p - (uintptr_t)g_ptrStageSetupFile);
}

// The table's rows up to its end row; *cut when the file's end or another
// table comes first (with the line that says so).
static s32 setupMeasureTable(s32 t, bool *cut) {
    const SetupTableShape &shape = kTableShapes[t];
    void **fields = (void **)&g_CurrentSetup;
    const u32 start = setupOffsetOf(fields[t]);
    *cut = false;
    for (s32 n = 0;; n++) {
        const u32 row = start + (u32)n * shape.rowBytes;
        // The end row need only hold its end word; any other row all of itself.
        const u32 endWord = row + shape.endAt;
        if (endWord >= sSize || sSize - endWord < 4) {
            portConLogf("qv: setup: %s: %s table runs past the end of the file after %d - ends there\n", sName,
                        kTableNames[t], n);
            *cut = true;
            return n;
        }
        s32 word;
        memcpy(&word, g_ptrStageSetupFile + endWord, 4);
        const bool ends = shape.negativeEnds ? word < 0 : word == 0;
        const u32 from = ends ? endWord : row, to = ends ? endWord + 4 : row + shape.rowBytes;
        const SetupSpan *other = setupSpanOverlapping(from, to);
        if (!ends && (row + shape.rowBytes > sSize)) {
            portConLogf("qv: setup: %s: %s table runs past the end of the file after %d - ends there\n", sName,
                        kTableNames[t], n);
            *cut = true;
            return n;
        }
        if (other) {
            portConLogf("qv: setup: %s: %s row %d at 0x%X overlaps the %s - the table ends there\n", sName,
                        kTableNames[t], n, from, other->what);
            *cut = true;
            return n;
        }
        if (ends) {
            setupClaim(start, to, kTableNames[t]);
            return n;
        }
    }
}

// A table cut short becomes a copy of its rows with an end row; none when
// no row is left.
static void setupCopyTable(s32 t, s32 rows) {
    const SetupTableShape &shape = kTableShapes[t];
    void **fields = (void **)&g_CurrentSetup;
    const u32 start = setupOffsetOf(fields[t]);
    if (rows > 0) setupClaim(start, start + (u32)rows * shape.rowBytes, kTableNames[t]);
    u8 *copy = rows > 0 ? (u8 *)mempAllocBytesInBank((u32)(rows + 1) * shape.rowBytes, MEMPOOL_STAGE) : nullptr;
    if (!copy) {
        fields[t] = nullptr;
        sTableRows[t] = 0;
        return;
    }
    memcpy(copy, fields[t], (size_t)rows * shape.rowBytes);
    u8 *end = copy + (size_t)rows * shape.rowBytes;
    memset(end, 0, shape.rowBytes);
    const s32 endWord = shape.negativeEnds ? -1 : 0;
    memcpy(end + shape.endAt, &endWord, 4);
    fields[t] = copy;
}

// The intro's records up to its end record, clear of the other tables; a
// section that is not is left out whole (its walks are bounded by the
// file, so a copy could not stand in for it).
static void setupCheckIntro(void) {
    if (!g_CurrentSetup.intro) return;
    const u32 start = setupOffsetOf(g_CurrentSetup.intro);
    for (u32 at = start; at <= sSize - 4;) {
        const s32 *rec = (const s32 *)(g_ptrStageSetupFile + at);
        const s32 kind = introRecordKind(rec);
        const u32 bytes = kind == INTROTYPE_END ? 4u : 4u * (u32)introRecordWords(kind);
        const SetupSpan *other = at + bytes <= sSize ? setupSpanOverlapping(at, at + bytes) : nullptr;
        if (other) {
            portConLogf("qv: setup: %s: intro record at 0x%X overlaps the %s - the intro is left out\n", sName, at,
                        other->what);
            g_CurrentSetup.intro = nullptr;
            return;
        }
        if (kind == INTROTYPE_END || at + bytes > sSize) return;
        at += bytes;
    }
}

// The header's words and the propDefs stream first: the stream is what the
// stage is made of. Then the pads and the rest in the header's order.
static void setupCheckTables(void) {
    sSpanCount = 0;
    setupClaim(0, sizeof(stagesetup), "header");
    if (g_CurrentSetup.propDefs) {
        const u32 start = setupOffsetOf(g_CurrentSetup.propDefs);
        u32 end = start;
        PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
        for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec))
            end += 4u * (u32)sizepropdef(rec);
        end = setupInFile(rec, 4) ? end + 4u * (u32)sizepropdef(rec) : sSize;
        setupClaim(start, end < sSize ? end : sSize, "propDefs");
    }
    static const s32 order[] = {ST_PADS,     ST_BOUNDPADS, ST_PADNAMES, ST_BOUNDPADNAMES,
                                ST_WAYPOINTS, ST_WAYGROUPS, ST_PATHS,    ST_AILISTS};
    void **fields = (void **)&g_CurrentSetup;
    for (s32 t : order) {
        sTableRows[t] = 0;
        if (!fields[t]) continue;
        bool cut;
        sTableRows[t] = setupMeasureTable(t, &cut);
        if (cut) setupCopyTable(t, sTableRows[t]);
    }
    // The intro's walks stop at its end record or the file's end.
    setupCheckIntro();
}

// ---- the stream ----

bool setupTypeIsObject(s32 type) {
    switch (type) {
    case PROPDEF_DOOR:
    case PROPDEF_PROP:
    case PROPDEF_KEY:
    case PROPDEF_ALARM:
    case PROPDEF_CCTV:
    case PROPDEF_MAGAZINE:
    case PROPDEF_COLLECTABLE:
    case PROPDEF_MONITOR:
    case PROPDEF_MULTI_MONITOR:
    case PROPDEF_RACK:
    case PROPDEF_AUTOGUN:
    case PROPDEF_HAT:
    case PROPDEF_AMMO:
    case PROPDEF_ARMOUR:
    case PROPDEF_GAS_RELEASING:
    case PROPDEF_VEHICHLE:
    case PROPDEF_AIRCRAFT:
    case PROPDEF_GLASS:
    case PROPDEF_SAFE:
    case PROPDEF_TANK:
    case PROPDEF_TINTED_GLASS:
        return true;
    default:
        // Type 41 too: its record is one word, so an object read from it
        // would take its words from the records after it or from past the
        // file's end.
        return false;
    }
}

s32 sizepropdef(const PropDefHeaderRecord *record) {
    const s32 type = record->type;
    return type >= 1 && type <= 47 ? kPropdefWords[type - 1] : 1;
}

static PropDefHeaderRecord *setupNext(PropDefHeaderRecord *rec) {
    return (PropDefHeaderRecord *)((u32 *)rec + sizepropdef(rec));
}

// Counts the records before the end record; a record that runs past the
// file's end ends the stream there.
static void setupMeasureStream(void) {
    sRecordCount = 0;
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    if (!rec) return;
    for (;;) {
        if (!setupInFile(rec, 4) || !setupInFile(rec, (u32)sizepropdef(rec) * 4)) {
            portConLogf(
                "qv: setup: %s: propDefs record %d runs past the end of the file - the stream ends there\n",
                sName, sRecordCount);
            return;
        }
        if (rec->type == PROPDEF_END) return;
        sRecordCount++;
        rec = setupNext(rec);
    }
}

PropDefHeaderRecord *setupGetPtrToCommandByIndex(s32 index) {
    if (index < 0 || index >= sRecordCount || !g_CurrentSetup.propDefs) return nullptr;
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 i = 0; i < index; i++)
        rec = setupNext(rec);
    g_PortHwWork[6] += (u32)index;
    return rec;
}

s32 setupIndexAfter(s32 index, s32 offset) {
    const int64_t at = (int64_t)index + offset;
    return at < 0 || at > INT32_MAX ? -1 : (s32)at;
}

ObjectRecord *setupCommandGetObject(s32 stage, s32 index) {
    (void)stage;
    PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(index);
    if (!rec) return nullptr;
    // Debris and type 16 records are one word: read as an object they would
    // reach into the records after them.
    if ((setupTypeIsObject(rec->type) || rec->type == PROPDEF_DEBRIS || rec->type == PROPDEF_UNK16) &&
        (u32)sizepropdef(rec) * 4 >= sizeof(ObjectRecord))
        return (ObjectRecord *)rec;
    return nullptr;
}

s32 tagGetCommandIndex(const void *record) {
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec))
        if (rec == record) return i;
    return -1;
}

s32 setupGetCommandIndexByProp(const PropRecord *prop) {
    if (!prop) return -1;
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec))
        if (setupTypeIsObject(rec->type) && ((ObjectRecord *)rec)->prop == prop) return i;
    return -1;
}

// ---- pads ----

s32 setupPadCount(void) {
    return sPadCount;
}
s32 setupBoundPadCount(void) {
    return sBoundPadCount;
}

PadRecord *setupGetPad(s32 padnum) {
    if (padnum < 0 || padnum >= SETUP_BOUNDPAD_BASE || padnum >= sPadCount) return nullptr;
    return &g_CurrentSetup.pads[padnum];
}

BoundPadRecord *setupGetBoundPad(s32 padnum) {
    const s32 n = padnum - SETUP_BOUNDPAD_BASE;
    if (padnum < SETUP_BOUNDPAD_BASE || n >= sBoundPadCount) return nullptr;
    return &g_CurrentSetup.boundpads[n];
}

static bool setupPadExists(s32 padnum) {
    return padnum < SETUP_BOUNDPAD_BASE ? setupGetPad(padnum) != nullptr
                                        : setupGetBoundPad(padnum) != nullptr;
}

// Rebases, scales and resolves the rows pads of a table (recBytes each).
static s32 setupPads(u8 *table, u32 recBytes, bool bound, s32 rows) {
    if (!table) return 0;
    const f32 scale = get_room_data_float2();
    u8 *p = table;
    for (s32 n = 0; n < rows; p += recBytes, n++) {
        PadRecord *pad = (PadRecord *)p;
        pad->plink = setupText(setupRaw(&pad->plink), bound ? "bound pad name" : "pad name");
        pad->pos.x *= scale;
        pad->pos.y *= scale;
        pad->pos.z *= scale;
        if (bound) {
            BoundPadRecord *b = (BoundPadRecord *)p;
            b->xmin *= scale;
            b->xmax *= scale;
            b->ymin *= scale;
            b->ymax *= scale;
            b->zmin *= scale;
            b->zmax *= scale;
        }
        pad->stan = nullptr;
        init_pathtable_something(pad, pad->plink, &pad->stan);
    }
    return rows;
}

// ---- sections ----

static void setupRebaseNames(char **names, s32 rows, const char *what) {
    for (s32 i = 0; names && i < rows; i++)
        names[i] = setupText(setupRaw(&names[i]), what);
}

static void setupRebaseSections(void) {
    setupRebaseNames(g_CurrentSetup.padnames, sTableRows[ST_PADNAMES], "pad name");
    setupRebaseNames(g_CurrentSetup.boundpadnames, sTableRows[ST_BOUNDPADNAMES], "bound pad name");
    waypoint *w = g_CurrentSetup.pathwaypoints;
    for (s32 i = 0; w && i < sTableRows[ST_WAYPOINTS]; i++)
        w[i].neighbours = setupList(setupRaw(&w[i].neighbours), "waypoint neighbours");
    waygroup *g = g_CurrentSetup.waypointgroups;
    for (s32 i = 0; g && i < sTableRows[ST_WAYGROUPS]; i++) {
        g[i].neighbours = setupList(setupRaw(&g[i].neighbours), "waygroup neighbours");
        g[i].waypoints = setupList(setupRaw(&g[i].waypoints), "waygroup waypoints");
    }
    AIListRecord *a = g_CurrentSetup.ailists;
    for (s32 i = 0; a && i < sTableRows[ST_AILISTS]; i++) {
        const u32 off = setupRaw(&a[i].ailist);
        a[i].ailist = off < sSize ? g_ptrStageSetupFile + off : sEndOnlyAiList;
        if (off >= sSize) setupOutside("AI list", off);
    }
    PathRecord *p = g_CurrentSetup.patrolpaths;
    for (s32 i = 0; p && i < sTableRows[ST_PATHS]; i++) {
        p[i].waypoints = setupList(setupRaw(&p[i].waypoints), "path waypoints");
        u16 len = 0;
        while (p[i].waypoints[len] >= 0)
            len++;
        p[i].len = len;
    }
}

// Step 5: the words the conversion leaves as two 16-bit halves or swapped.
static u32 setupHalves(u32 v) {
    return v << 16 | v >> 16;
}

static void setupCompleteByteOrder(void) {
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec)) {
        u32 *w = (u32 *)rec;
        // An object's run-time links start empty whatever the file holds:
        // a record that is never created (another difficulty, a refused
        // model) is still read through them by the link pass and the tags.
        if (setupTypeIsObject(rec->type)) {
            ObjectRecord *obj = (ObjectRecord *)rec;
            obj->prop = nullptr;
            obj->model = nullptr;
            obj->ptr_allocated_collisiondata_block = nullptr;
            obj->projectile = nullptr;
            // So does a weapon's link to its pair, which only equipping sets.
            if (rec->type == PROPDEF_COLLECTABLE) ((WeaponObjRecord *)rec)->dualweapon = nullptr;
            w[29] = setupHalves(w[29]);
        } else if (rec->type == PROPDEF_GUARD) {
            w[3] = setupHalves(w[3]);
        } else if (rec->type == PROPDEF_GUARD_ATTRIBUTE) {
            w[2] = __builtin_bswap32(w[2]);
        } else if (rec->type == PROPDEF_OBJECTIVE_START) {
            w[2] = setupHalves(w[2]);
            w[3] = __builtin_bswap32(w[3]);
        } else if (rec->type == PROPDEF_WATCH_MENU_OBJECTIVE_TEXT) {
            w[2] = setupHalves(w[2]);
        }
    }
}

// ---- creation pass ----

static void setupLint(void) {
    sLintIssues++;
}

// Objects standing at a pad must name one the file holds; a door, a bound pad.
static bool setupCheckPad(ObjectRecord *obj, s32 index) {
    if (obj->header.type == PROPDEF_DOOR) {
        if (setupGetBoundPad(obj->pad)) return true;
        portConLogf(
            "qv: setup lint: door %d names pad %d, which is not a bound pad of the file (%d bound pads) - "
            "not created\n",
            index, obj->pad, sBoundPadCount);
        setupLint();
        return false;
    }
    if (obj->flags & (PROPFLAG_ASSIGNEDTOCHR | PROPFLAG_INSIDEANOTHEROBJ)) return true;
    if (obj->header.type == PROPDEF_MONITOR && obj->pad < 0) return true;
    if (setupPadExists(obj->pad)) return true;
    portConLogf(
        "qv: setup lint: prop %d (type %d) names pad %d, which the file does not hold (%d pads, %d bound "
        "pads) - not created\n",
        index, obj->header.type, obj->pad, sPadCount, sBoundPadCount);
    setupLint();
    return false;
}

static void setupTintedGlass(s32 stage, TintedGlassRecord *glass, s32 index) {
    ObjectRecord *obj = &glass->base;
    const BoundPadRecord *pad = setupGetBoundPad(obj->pad);
    if ((obj->flags & PROPFLAG_PORTAL) && pad) {
        coord3d centre, a, b;
        boundpadGetCentre(pad, &centre);
        for (s32 k = 0; k < 3; k++) {
            a.f[k] = centre.f[k] - pad->pad.up.f[k] * 10.0f;
            b.f[k] = centre.f[k] + pad->pad.up.f[k] * 10.0f;
        }
        glass->portalnum = bgFindNearestCrossedPortal(&a, &b);
        const float v[3] = {(float)obj->pad, (float)glass->portalnum, (float)obj->flags2};
        qv_dbg_vec("glassportal pad/portal/flags2", v, 3);
        glass->opacity.f = (f32)glass->opacity.fixed / 65536.0f;
    }
    domakedefaultobj(stage, obj, index);
}

// A vehicle's or aircraft's list id becomes the list, run from its start.
static void setupAiListResolve(SetupAiListRef *ai) {
    ai->ailist.list = ailistFindById(ai->ailist.id);
    ai->aioffset = 0;
    ai->aireturnlist = -1;
}

void setupGuardAttribute(const GuardAttributeRecord *a) {
    // The file's byte is the chance out of 256.
    ChrRecord *chr = chrFindByLiteralId(a->chrnum);
    if (chr && chr->prop) chr->grenadeprob = (u8)a->GrenadeProb;
}

static void setupCreate(s32 stage, PropDefHeaderRecord *rec, s32 index, u32 mask, bool chars, bool objects) {
    ObjectRecord *obj = setupTypeIsObject(rec->type) ? (ObjectRecord *)rec : nullptr;
    portHwNotePropdef(rec->type);
    if (obj && (obj->flags2 & mask)) return;
    if (obj && (rec->type == PROPDEF_KEY || rec->type == PROPDEF_COLLECTABLE || rec->type == PROPDEF_HAT
                    ? chars
                    : objects)) {
        if (!setupCheckPad(obj, index)) return;
    }
    switch (rec->type) {
    case PROPDEF_DOOR:
        if (objects) setupDoor(stage, (DoorRecord *)rec, index);
        break;
    case PROPDEF_DOOR_SCALE:
        g_DoorScale = (f32)((GlobalDoorScaleRecord *)rec)->Scale / 65536.0f;
        break;
    case PROPDEF_PROP:
    case PROPDEF_ALARM:
    case PROPDEF_MAGAZINE:
    case PROPDEF_RACK:
    case PROPDEF_GAS_RELEASING:
    case PROPDEF_GLASS:
    case PROPDEF_SAFE:
        if (objects) domakedefaultobj(stage, obj, index);
        break;
    case PROPDEF_KEY:
        if (chars) domakedefaultobj(stage, obj, index);
        break;
    case PROPDEF_CCTV:
        if (objects) setupCctv(stage, obj, index);
        break;
    case PROPDEF_COLLECTABLE:
        if (chars) weaponAssignToHome(stage, (WeaponObjRecord *)rec, index);
        break;
    case PROPDEF_GUARD:
        if (chars) expand_09_characters(stage, (GuardRecord *)rec, index);
        break;
    case PROPDEF_MONITOR:
        if (objects) setupSingleMonitor(stage, (MonitorObjRecord *)rec, index);
        break;
    case PROPDEF_MULTI_MONITOR:
        if (objects) setupMultiMonitor(stage, (MultiMonitorObjRecord *)rec, index);
        break;
    case PROPDEF_AUTOGUN:
        if (objects) setupAutogun(stage, obj, index);
        break;
    case PROPDEF_HAT:
        if (chars) setupHat(stage, obj, index);
        break;
    case PROPDEF_GUARD_ATTRIBUTE:
        setupGuardAttribute((GuardAttributeRecord *)rec);
        break;
    case PROPDEF_AMMO:
        if (objects) setupAmmoCrate(stage, (MultiAmmoCrateRecord *)rec, index);
        break;
    case PROPDEF_ARMOUR:
        if (objects && !portMpNoArmorActive()) {
            BodyArmourRecord *armour = (BodyArmourRecord *)rec;
            armour->initialamount.f = (f32)armour->initialamount.fixed / 65536.0f;
            armour->amount = armour->initialamount.f;
            domakedefaultobj(stage, obj, index);
        }
        break;
    case PROPDEF_TAG: {
        TagObjectRecord *tag = (TagObjectRecord *)rec;
        tag->TaggedObject = setupCommandGetObject(stage, setupIndexAfter(index, tag->OffsetToObj));
        if (tag->TaggedObject) tag->TaggedObject->runtime_bitflags |= RUNTIMEBITFLAG_TAGGED;
        set_parent_cur_tag_entry(tag);
        break;
    }
    case PROPDEF_OBJECTIVE_START: {
        objective_entry *entry = (objective_entry *)rec;
        if (!add_ptr_to_objective(entry)) {
            portConLogf("qv: setup lint: objective %d is numbered %u (0-%d) - ignored\n", index, entry->menu,
                        OBJECTIVES_MAX - 1);
            setupLint();
        }
        break;
    }
    case PROPDEF_OBJECTIVE_PHOTOGRAPH:
        set_parent_cur_obj_photograph((criteria_picture *)rec);
        break;
    case PROPDEF_OBJECTIVE_ENTER_ROOM:
        set_parent_cur_obj_enter_room((criteria_roomentered *)rec);
        break;
    case PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM:
        set_parent_cur_obj_deposited_in_room((criteria_deposit *)rec);
        break;
    case PROPDEF_WATCH_MENU_OBJECTIVE_TEXT:
        setup_briefing_text_entry_parent((watchMenuObjectiveText *)rec);
        break;
    case PROPDEF_RENAME: {
        RenameObjectRecord *rename = (RenameObjectRecord *)rec;
        rename->renobj = setupCommandGetObject(stage, setupIndexAfter(index, rename->TagID));
        if (rename->renobj) rename->renobj->runtime_bitflags |= RUNTIMEBITFLAG_TEXTOVERRIDE;
        jarninvAddTextOverride(rename);
        break;
    }
    case PROPDEF_VEHICHLE:
        if (objects) {
            VehichleRecord *v = (VehichleRecord *)rec;
            domakedefaultobj(stage, obj, index);
            memset(&v->speed, 0, sizeof *v - offsetof(VehichleRecord, speed));
            setupAiListResolve(&v->ai);
            v->speedtime60 = -1.0f;
        }
        break;
    case PROPDEF_AIRCRAFT:
        if (objects) {
            AircraftRecord *a = (AircraftRecord *)rec;
            domakedefaultobj(stage, obj, index);
            memset(&a->rotoryrot, 0, sizeof *a - offsetof(AircraftRecord, rotoryrot));
            setupAiListResolve(&a->ai);
            a->rotaryspeedtime = -1.0f;
            a->speedtime60 = -1.0f;
        }
        break;
    case PROPDEF_TANK:
        if (objects) setupTank(stage, (TankRecord *)rec, index);
        break;
    case PROPDEF_CAMERAPOS: {
        CutsceneRecord *c = (CutsceneRecord *)rec;
        for (SetupFixed &p : c->pos)
            p.f = (f32)p.fixed / 100.0f;
        c->theta.f = (f32)c->theta.fixed / 65536.0f;
        c->verta.f = (f32)c->verta.fixed / 65536.0f;
        break;
    }
    case PROPDEF_TINTED_GLASS:
        if (objects) setupTintedGlass(stage, (TintedGlassRecord *)rec, index);
        break;
    default:
        break;
    }
}

// ---- link pass ----

void initSetLevelLoadPropSwitch(LinkRecord *link) {
    setupListPush(g_LevelLoadPropSwitch, link, &LinkRecord::next);
}

void initSetLevelLoadPropLockDoor(LockDoorRecord *link) {
    setupListPush(g_LevelLoadPropLockDoor, link, &LockDoorRecord::next);
}

void initSetLevelLoadPropSafeItem(SafeObjectRecord *link) {
    setupListPush(g_LevelLoadPropSafeItem, link, &SafeObjectRecord::next);
}

static bool setupIsInsideKind(s32 type) {
    switch (type) {
    case PROPDEF_PROP:
    case PROPDEF_KEY:
    case PROPDEF_MAGAZINE:
    case PROPDEF_COLLECTABLE:
    case PROPDEF_MONITOR:
    case PROPDEF_AMMO:
    case PROPDEF_ARMOUR:
    case PROPDEF_GAS_RELEASING:
    case PROPDEF_GLASS:
    case PROPDEF_SAFE:
    case PROPDEF_TINTED_GLASS:
        return true;
    default:
        return false;
    }
}

void setupLinkPass(s32 stage) {
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 index = 0; index < sRecordCount; index++, rec = setupNext(rec)) {
        switch (rec->type) {
        case PROPDEF_LINK: {
            LinkRecord *link = (LinkRecord *)rec;
            PropDefHeaderRecord *a = setupGetPtrToCommandByIndex(setupIndexAfter(index, link->Index1));
            PropDefHeaderRecord *b = setupGetPtrToCommandByIndex(setupIndexAfter(index, link->Index2));
            if (a && b && a->type == PROPDEF_COLLECTABLE && b->type == PROPDEF_COLLECTABLE)
                propweaponSetDual((WeaponObjRecord *)a, (WeaponObjRecord *)b);
            break;
        }
        case PROPDEF_DOOR:
            doorLinkFromSetup((DoorRecord *)rec, index);
            break;
        case PROPDEF_SWITCH: {
            LinkRecord *link = (LinkRecord *)rec;
            ObjectRecord *sw = setupCommandGetObject(stage, setupIndexAfter(index, link->Index1));
            PropDefHeaderRecord *door = setupGetPtrToCommandByIndex(setupIndexAfter(index, link->Index2));
            if (sw && sw->prop && door && door->type == PROPDEF_DOOR && ((ObjectRecord *)door)->prop) {
                link->first = sw->prop;
                link->second = ((ObjectRecord *)door)->prop;
                initSetLevelLoadPropSwitch(link);
                sw->runtime_bitflags |= RUNTIMEBITFLAG_SWITCH;
            }
            break;
        }
        case PROPDEF_LOCK_DOOR: {
            LockDoorRecord *link = (LockDoorRecord *)rec;
            ObjectRecord *door = setupCommandGetObject(stage, setupIndexAfter(index, link->Index1));
            ObjectRecord *lock = setupCommandGetObject(stage, setupIndexAfter(index, link->Index2));
            if (door && door->prop && lock && lock->prop && door->header.type == PROPDEF_DOOR) {
                link->door = (DoorRecord *)door;
                link->lock = lock;
                initSetLevelLoadPropLockDoor(link);
                door->runtime_bitflags |= RUNTIMEBITFLAG_PADLOCKED;
            }
            break;
        }
        case PROPDEF_SAFE_ITEM: {
            SafeObjectRecord *link = (SafeObjectRecord *)rec;
            ObjectRecord *item = setupCommandGetObject(stage, setupIndexAfter(index, link->Index1));
            ObjectRecord *safe = setupCommandGetObject(stage, setupIndexAfter(index, link->Index2));
            ObjectRecord *door = setupCommandGetObject(stage, setupIndexAfter(index, link->Index3));
            if (item && item->prop && safe && safe->prop && safe->header.type == PROPDEF_SAFE && door &&
                door->header.type == PROPDEF_DOOR && door->prop) {
                link->item = item;
                link->safe = safe;
                link->door = (DoorRecord *)door;
                initSetLevelLoadPropSafeItem(link);
                item->flags2 |= PROPFLAG2_LINKEDTOSAFE;
                door->flags2 |= PROPFLAG2_LINKEDTOSAFE;
            }
            break;
        }
        default:
            if (setupIsInsideKind(rec->type)) {
                ObjectRecord *obj = (ObjectRecord *)rec;
                if (!obj->prop || !(obj->flags & PROPFLAG_INSIDEANOTHEROBJ)) break;
                ObjectRecord *container = setupCommandGetObject(stage, setupIndexAfter(index, obj->pad));
                if (!container || !container->prop) break;
                obj->runtime_bitflags |= RUNTIMEBITFLAG_INSIDE;
                if (obj->model) modelSetScale(obj->model, obj->model->scale);
                chrpropReparent(obj->prop, container->prop);
            }
            break;
        }
    }
}

void propActivateSwitchLinks(PropRecord *prop) {
    ObjectRecord *obj = nullptr;
    for (LinkRecord *l = g_LevelLoadPropSwitch; l; l = l->next) {
        if (l->first != prop) continue;
        if (!obj) {
            const s32 index = setupGetCommandIndexByProp(prop);
            obj = setupCommandGetObject(0, index);
            if (!obj || !(obj->runtime_bitflags & RUNTIMEBITFLAG_SWITCH)) return;
        }
        doorActivateWrapper(l->second);
    }
}

s32 doorIsPadlockFree(DoorRecord *door) {
    if (!(door->base.runtime_bitflags & RUNTIMEBITFLAG_PADLOCKED)) return 1;
    for (LockDoorRecord *l = g_LevelLoadPropLockDoor; l; l = l->next)
        if (l->door == door && l->lock->prop && objIsHealthy(l->lock)) return 0;
    return 1;
}

s32 objCanPickupFromSafe(ObjectRecord *obj) {
    if (!(obj->flags2 & PROPFLAG2_LINKEDTOSAFE)) return 1;
    for (SafeObjectRecord *l = g_LevelLoadPropSafeItem; l; l = l->next)
        if (l->item == obj && l->door->base.prop && l->door->openPosition <= 0.5f) return 0;
    return 1;
}

// ---- checks and dump ----

// Step 13: pads without a usable tile are searched for from their position;
// one that only a tile off its spot holds moves there.
static bool setupRepairPad(PadRecord *pad, s32 *room, f32 *moved) {
    f32 x = pad->pos.x, y = pad->pos.y, z = pad->pos.z;
    StandTile *tile = stanFindNearestFreeTilePoint(&x, &y, &z, 0.0f);
    if (!tile) return false;
    StandTile *cursor = tile;
    if (walkTilesBetweenPoints_NoCallback(&cursor, x, z, pad->pos.x, pad->pos.z)) {
        pad->stan = cursor;
        *moved = 0.0f;
    } else {
        const f32 dx = x - pad->pos.x, dy = y - pad->pos.y, dz = z - pad->pos.z;
        *moved = sqrtf(dx * dx + dy * dy + dz * dz);
        pad->pos = {{x, y, z}};
        pad->stan = tile;
    }
    *room = getTileRoom(pad->stan);
    return true;
}

// A pad's tile must be one of the collision file's tiles: anything else
// (bytes a damaged file left there) is dropped, and the search from the
// pad's position below stands in for it.
static void setupCheckPadTile(PadRecord *pad, const char *what, s32 index) {
    if (!pad->stan || stanIsTile(pad->stan)) return;
    portConLogf("qv: setup: %s: %s %d points at %p, which is no tile of the collision file - dropped\n", sName,
                what, index, (void *)pad->stan);
    pad->stan = nullptr;
}

static void setupCheckPads(void) {
    for (s32 i = 0; i < sPadCount; i++) {
        PadRecord *pad = &g_CurrentSetup.pads[i];
        setupCheckPadTile(pad, "pad", i);
        if (pad->stan && pad->stan->id != 0) continue;
        const char *what = pad->stan ? "ZERO-TILE stan" : "no stan";
        s32 room;
        f32 moved;
        if (setupRepairPad(pad, &room, &moved)) {
            portConLogf("qv: setup lint: pad %d (%s) %s - FIXED room=%d moved=%.0f pos=(%.0f %.0f %.0f)\n", i,
                        pad->plink, what, room, moved, pad->pos.x, pad->pos.y, pad->pos.z);
        } else {
            portConLogf("qv: setup lint: pad %d (%s) %s - UNRESOLVED\n", i, pad->plink, what);
            setupLint();
        }
    }
    for (s32 i = 0; i < sBoundPadCount; i++) {
        BoundPadRecord *pad = &g_CurrentSetup.boundpads[i];
        setupCheckPadTile(&pad->pad, "boundpad", i);
        if (pad->pad.stan && pad->pad.stan->id != 0) continue;
        s32 room;
        f32 moved;
        const bool fixed = setupRepairPad(&pad->pad, &room, &moved);
        portConLogf("qv: setup lint: boundpad %d (%s) has no/zero stan%s\n", i, pad->pad.plink,
                    fixed ? " - FIXED via position finder" : " - UNRESOLVED");
        if (!fixed) setupLint();
    }
}

static void setupCheckRecords(void) {
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 index = 0; index < sRecordCount; index++, rec = setupNext(rec)) {
        if (rec->type == PROPDEF_GUARD) {
            GuardRecord *g = (GuardRecord *)rec;
            if (!g->Data) {
                portConLogf("qv: setup lint: guard %d (chrnum %d, pad %d) did not spawn\n", index, g->chrnum,
                            g->PadID);
                setupLint();
            }
            if (g->chrpreset1 != 0xFFFF && !chrFindByLiteralId(g->chrpreset1)) {
                portConLogf("qv: setup lint: guard %d (chrnum %d) chrpreset %d resolves to no chr\n", index,
                            g->chrnum, g->chrpreset1);
                setupLint();
            }
            if (g->Preset < SETUP_BOUNDPAD_BASE && g->Preset >= sPadCount) {
                portConLogf("qv: setup lint: guard %d (chrnum %d) pad preset %d out of range (%d pads)\n",
                            index, g->chrnum, g->Preset, sPadCount);
                setupLint();
            }
        } else if (rec->type == PROPDEF_OBJECTIVE_START || rec->type == PROPDEF_WATCH_MENU_OBJECTIVE_TEXT) {
            const u16 text = ((objective_entry *)rec)->text;
            const char *words = text ? langGet(text) : "";
            if (text == 0 || !words || !words[0]) {
                portConLogf("qv: setup lint: %s %d text id 0x%04x unresolved\n",
                            rec->type == PROPDEF_OBJECTIVE_START ? "objective" : "watchtext", index, text);
                setupLint();
            }
        }
    }
    if (sLintIssues) portConLogf("qv: setup lint: %d issue(s) above\n", sLintIssues);
}

static bool setupDumpsProps(s32 type) {
    return setupTypeIsObject(type) && type != PROPDEF_VEHICHLE && type != PROPDEF_AIRCRAFT &&
           type != PROPDEF_UNK41 && type != PROPDEF_TANK;
}

static void setupPropDump(void) {
    if (sPropDumpSwitch < 0) {
        const char *v = portEnvGet("QV_PROPDUMP");
        sPropDumpSwitch = v && v[0] && v[0] != '0';
    }
    if (!sPropDumpSwitch) return;
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 index = 0; index < sRecordCount; index++, rec = setupNext(rec)) {
        if (!setupDumpsProps(rec->type)) continue;
        ObjectRecord *obj = (ObjectRecord *)rec;
        s32 room = -1;
        coord3d pos = {{0, 0, 0}};
        if (obj->prop) {
            pos = obj->prop->pos;
            room = obj->prop->rooms[0] == PROP_ROOM_END ? -1 : obj->prop->rooms[0];
        }
        portConLogf(
            "qv: prop %3d type=%2d model=%3d pad=%5d room=%3d cap=%.1f flags=%08x pos=(%.0f,%.0f,%.0f)%s\n",
            index, rec->type, obj->obj, obj->pad, room, obj->damage, obj->flags, pos.x, pos.y, pos.z,
            obj->prop ? "" : " NO-PROP");
    }
}

// ---- the load ----

const char *setupFileName(s32 stage) {
    static char name[32];
    if (stage < 0 || stage >= SETUP_STAGE_ROWS || !setup_text_pointers[stage]) return nullptr;
    snprintf(name, sizeof name, "Usetup%sZ", setup_text_pointers[stage]);
    return name;
}

// Loads the file; false (and no setup) when the stage has none or the image
// does not hold it.
static bool setupLoadFile(s32 stage) {
    const char *single = setupFileName(stage);
    if (!single) return false;
    if (getPlayerCount() > 1) {
        snprintf(sName, sizeof sName, "%c%s%s", single[0], "mp_", single + 1);
    } else {
        snprintf(sName, sizeof sName, "%s", single);
    }
    const s32 index = fileGetIndex(sName);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: setup: %s is not in the ROM image - the stage has no setup\n", sName);
        return false;
    }
    g_ptrStageSetupFile = (u8 *)_fileNameLoadToBank(sName, FILELOADMETHOD_DEFAULT, 256, MEMPOOL_STAGE);
    sSize = g_ptrStageSetupFile ? resource_lookup_data_array[index].poolRemaining : 0;
    g_portSetupFromRom = 1;
    if (!g_ptrStageSetupFile || sSize < sizeof(stagesetup)) {
        portConLogf("qv: setup: %s: %u bytes is no setup file - the stage has no setup\n", sName, sSize);
        g_ptrStageSetupFile = nullptr;
        sSize = 0;
        return false;
    }
    langLoadToAddr(langGetLangBankIndexFromStagenum(stage));
    return true;
}

static void setupReadHeader(void) {
    void **fields = (void **)&g_CurrentSetup;
    for (s32 i = 0; i < SETUP_HEADER_FIELDS; i++) {
        const u32 off = setupRaw(g_ptrStageSetupFile + i * 4);
        fields[i] = off ? setupAddress(off, 4, kTableNames[i]) : nullptr;
    }
}

static void setupResetLoad(void) {
    memset(&g_CurrentSetup, 0, sizeof g_CurrentSetup);
    g_ptrStageSetupFile = nullptr;
    g_portSetupFromRom = 0;
    sSize = 0;
    sName[0] = 0;
    sPadCount = sBoundPadCount = 0;
    sRecordCount = 0;
    sLintIssues = 0;
    sSpanCount = 0;
    memset(sTableRows, 0, sizeof sTableRows);
    // The link lists start empty on every load.
    setupForgetLinks();
}

void setupForgetLinks(void) {
    g_LevelLoadPropSwitch = nullptr;
    g_LevelLoadPropLockDoor = nullptr;
    g_LevelLoadPropSafeItem = nullptr;
}

// Steps 4 to 12 on the loaded file.
static void setupParse(s32 stage, bool chars, bool objects) {
    // 4-7.
    setupReadHeader();
    setupMeasureStream();
    setupCheckTables();
    setupCompleteByteOrder();
    setupRebaseSections();
    sPadCount = setupPads((u8 *)g_CurrentSetup.pads, sizeof(PadRecord), false, sTableRows[ST_PADS]);
    sBoundPadCount =
        setupPads((u8 *)g_CurrentSetup.boundpads, sizeof(BoundPadRecord), true, sTableRows[ST_BOUNDPADS]);

    // 8-9.
    s32 guards = 0, models = 0, animated = 0, links = 0;
    PropDefHeaderRecord *rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec)) {
        switch (rec->type) {
        case PROPDEF_GUARD:
            if (chars) guards++, animated++;
            break;
        case PROPDEF_COLLECTABLE:
        case PROPDEF_KEY:
        case PROPDEF_HAT:
            if (chars) models++;
            break;
        case PROPDEF_AIRCRAFT:
            if (objects) animated++;
            break;
        case PROPDEF_LINK:
            links++;
            break;
        case PROPDEF_DOOR:
        case PROPDEF_CCTV:
        case PROPDEF_AUTOGUN:
        case PROPDEF_RACK:
        case PROPDEF_MONITOR:
        case PROPDEF_MULTI_MONITOR:
        case PROPDEF_ARMOUR:
        case PROPDEF_PROP:
        case PROPDEF_GLASS:
        case PROPDEF_TINTED_GLASS:
        case PROPDEF_SAFE:
        case PROPDEF_UNK41:
        case PROPDEF_GAS_RELEASING:
        case PROPDEF_ALARM:
        case PROPDEF_MAGAZINE:
        case PROPDEF_AMMO:
        case PROPDEF_VEHICHLE:
        case PROPDEF_TANK:
            if (objects) models++;
            break;
        default:
            break;
        }
    }
    alloc_init_GUARDdata_entries(chars ? guards : 0);
    modelmgrAllocateModelSlots(models);
    modelmgrAllocateAnimModelSlots(animated);

    // 10.
    const s32 current = get_cur_playernum();
    for (s32 p = 0; p < getPlayerCount(); p++) {
        set_cur_player(p);
        alloc_additional_item_slots(links);
    }
    set_cur_player(current);

    // 11.
    // A match has no difficulty (-1): the console's shift takes the count's
    // low five bits, so the difficulty skips nothing there.
    u32 mask = (u32)PROPFLAG2_SKIP_DIFF0 << (lvlGetSelectedDifficulty() & 31);
    if (getPlayerCount() > 1) mask |= 1u << (getPlayerCount() + 20);
    rec = (PropDefHeaderRecord *)g_CurrentSetup.propDefs;
    // A crate before the stage's first weapon stocks nothing from the last
    // stage's.
    lastmpweaponnum = -1;
    for (s32 i = 0; i < sRecordCount; i++, rec = setupNext(rec))
        setupCreate(stage, rec, i, mask, chars, objects);

    // 12.
    setupLinkPass(stage);
}

// Steps 1 to 3 and 13 to 16 around the parse; file, when given, stands in
// for the stage's file (tests).
static void setupLoad(s32 stage, u8 *file, u32 size) {
    debCallNote("proplvreset2"); // the stage load's order, for its tests
    weaponPoolsReset();
    setupResetLoad();

    // 1.
    g_PortNotPositioned = 0;
    const bool noprop = tokenFind(1, "-noprop") != nullptr;
    const bool chars = !noprop && tokenFind(1, "-nochr") == nullptr;
    const bool objects = !noprop && tokenFind(1, "-noobj") == nullptr;
    g_DoorScale = 1.0f;
    setupPropModelsForget();

    // 2-3.
    bool loaded;
    if (file) {
        snprintf(sName, sizeof sName, "(memory)");
        g_ptrStageSetupFile = file;
        sSize = size;
        g_portSetupFromRom = 1;
        loaded = size >= sizeof(stagesetup);
    } else {
        loaded = stage <= SETUP_STAGE_ROWS - 1 && setupLoadFile(stage);
    }
    if (loaded) {
        setupParse(stage, chars, objects);
    } else {
        g_ptrStageSetupFile = nullptr;
        sSize = 0;
        alloc_init_GUARDdata_entries(0);
        modelmgrAllocateModelSlots(0);
        modelmgrAllocateAnimModelSlots(0);
    }

    // 13-16.
    setupCheckPads();
    setupCheckRecords();
    setupPropDump();
    alloc_false_GUARDdata_to_exec_global_action();
}

void proplvreset2(s32 stage) {
    setupLoad(stage, nullptr, 0);
}

void setupLoadFromMemory(s32 stage, u8 *file, u32 size) {
    setupLoad(stage, file, size);
}

void portDbgCheckWp(const char *tag) {
    const waypoint *w = g_CurrentSetup.pathwaypoints;
    // Waypoints before the one whose padID is -1 (1000 when none comes
    // within 1000, or the file ends first).
    s32 count = 0;
    while (w && count < 1000 && setupInFile(&w[count], sizeof *w) && w[count].padID != -1)
        count++;
    const bool ended = w && count < 1000 && setupInFile(&w[count], sizeof *w);
    s32 above = 0, first = -1, last = -1;
    for (s32 i = 0; i < count; i++) {
        if ((u32)w[i].padID > 4096) {
            above++;
            if (first < 0) first = i;
            last = i;
        }
    }
    const float v[5] = {(float)(ended ? count : 1000), count > 67 ? (float)w[67].padID : -1.0f, (float)above,
                        (float)first, (float)last};
    qv_dbg_vec(tag, v, 5);
}

// ---- for tests ----

u32 setupFileSize(void) {
    return sSize;
}
s32 setupRecordCount(void) {
    return sRecordCount;
}
s32 setupLintIssues(void) {
    return sLintIssues;
}
void setupResetSwitches(void) {
    sPropDumpSwitch = -1;
}
void setupSetPadsForTest(PadRecord *pads, s32 count, BoundPadRecord *boundpads, s32 boundCount) {
    g_CurrentSetup.pads = pads;
    g_CurrentSetup.boundpads = boundpads;
    sPadCount = pads ? count : 0;
    sBoundPadCount = boundpads ? boundCount : 0;
}
