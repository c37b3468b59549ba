// Model files from the ROM image: every link the loader's walks follow is
// checked against the file before any of them is followed. A file is read
// in its converted form (native words, links still segment-5 offsets), so a
// damaged or modded file is refused before relocation touches anything.
#include "game/model/modelfile.h"

#include "port_console.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

#define CHECK_NODE_BYTES 24u
#define CHECK_VERTEX_BYTES 16u
#define CHECK_CHILD_BYTES 8u
#define CHECK_GFX_BYTES 8u
#define CHECK_END_OPCODE 0xB8u
// Child entries of opcodes 5 and 7 beyond this count are not a real record.
#define CHECK_MAX_CHILD_ENTRIES 4096
// Vertex counts of primary lists (groups of four) beyond this are damage.
#define CHECK_MAX_VERTEX_GROUPS 0x4000

// What a record field holds.
enum FieldKind : u8 { F_NONE, F_NODE, F_LIST, F_VERTS, F_IMAGE, F_WORD };

struct CheckField {
    s16 off;
    FieldKind kind;
};

// Record bytes and its address fields, by node kind.
struct CheckKind {
    u16 bytes;
    CheckField fields[5];
};

static const CheckKind kKinds[MODELNODE_OPCODE_MAX] = {
    /* 0 NULL */ {0, {}},
    /* 1 HEADER */ {16, {{4, F_NODE}}},
    /* 2 GROUP */ {28, {{20, F_NODE}}},
    /* 3 OP03 */ {28, {{20, F_NODE}}},
    /* 4 DL */ {20, {{0, F_LIST}, {4, F_LIST}, {12, F_VERTS}}},
    /* 5 OP05 */ {424, {{4, F_NONE}, {8, F_VERTS}, {12, F_IMAGE}}},
    /* 6 OP06 */ {24, {}},
    /* 7 OP07 */ {432, {{0, F_NODE}, {4, F_NODE}, {12, F_NONE}, {16, F_VERTS}, {20, F_IMAGE}}},
    /* 8 LOD */ {16, {{8, F_NODE}}},
    /* 9 BSP */ {36, {{24, F_NODE}, {28, F_NODE}}},
    /* 10 BBOX */ {28, {}},
    /* 11 OP11 */ {76, {{60, F_WORD}}},
    /* 12 GUNFIRE */ {40, {{24, F_IMAGE}}},
    /* 13 SHADOW */ {32, {{16, F_IMAGE}, {20, F_NODE}}},
    /* 14 OP14 */ {16, {}},
    /* 15 INTERLINK */ {28, {}},
    /* 16 OP16 */ {24, {}},
    /* 17 OP17 */ {32, {{20, F_NODE}}},
    /* 18 SWITCH */ {8, {{0, F_NODE}}},
    /* 19 OP19 */ {0, {}},
    /* 20 OP20 */ {8, {{4, F_WORD}}},
    /* 21 GROUPSIMPLE */ {20, {}},
    /* 22 DLPRIMARY */ {16, {{4, F_VERTS}, {8, F_LIST}}},
    /* 23 HEAD */ {4, {}},
    /* 24 DLCOLLISION */ {32, {{0, F_LIST}, {4, F_LIST}, {8, F_VERTS}, {16, F_NONE}, {20, F_NONE}}},
};

// What a word of the file holds, as the links found so far say. The loader
// writes nodes and records in place (relocation, a LOD's or switch's child,
// a BSP's order, a list's copy), so a node or record may share no byte with
// anything else: a node one word into another would change its opcode when
// the other's links are relocated. Lists, vertices and texels are only read
// (or swapped within themselves) and may share.
enum WordUse : u8 { USE_FREE, USE_TABLE, USE_NODE, USE_RECORD, USE_DATA };

struct Check {
    const u8 *d;
    u32 size;
    u8 *seen;   // per word of the file: 1 once queued as a node
    u8 *walked; // per word: 1 once the pre-order walk visited it
    u8 *use;    // per word: a WordUse
    u32 *owner; // per node or record word: its start and kind
    u32 *queue;
    u32 queued, head;
    char why[160];
};

static bool fail(Check *c, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static bool fail(Check *c, const char *fmt, ...) {
    if (c->why[0]) return false;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(c->why, sizeof c->why, fmt, ap);
    va_end(ap);
    return false;
}

static u32 rd32(const Check *c, u32 off) {
    u32 v;
    memcpy(&v, c->d + off, 4);
    return v;
}
static u16 rd16(const Check *c, u32 off) {
    u16 v;
    memcpy(&v, c->d + off, 2);
    return v;
}

static bool isSeg5(u32 v) { return v >> 24 == MODEL_SEGMENT_BASE >> 24; }

// A link word: 0, or a segment-5 offset whose len bytes lie inside the file
// at a multiple of align. at is where the word lies, for the log line.
static bool linkOk(Check *c, u32 v, u32 len, u32 align, const char *what, u32 at) {
    if (v == 0) return true;
    if (!isSeg5(v)) return fail(c, "%s at 0x%X is 0x%08X, not an offset into the file", what, at, v);
    const u32 off = v & 0xFFFFFFu;
    if ((u64)off + len > c->size)
        return fail(c, "%s at 0x%X points at 0x%X (+%u), outside the %u-byte file", what, at, off, len, c->size);
    if (off % align) return fail(c, "%s at 0x%X points at 0x%X, not a multiple of %u", what, at, off, align);
    return true;
}

static const char *const kUseNames[] = {"nothing", "the switch and texture tables", "a node", "a node's record",
                                        "list or vertex data"};

// Marks len bytes at off as holding what; false (with the reason) when they
// share a word with something a node or record may not share with. owner
// tells one node or record from another (its offset and kind).
static bool claim(Check *c, u32 off, u32 len, WordUse what, u32 owner) {
    if (len == 0) return true;
    const u32 first = off / 4, last = (u32)(((u64)off + len - 1) / 4);
    for (u32 w = first; w <= last; w++) {
        const u8 had = c->use[w];
        if (had == USE_FREE) continue;
        const bool shares = what == USE_DATA ? had == USE_DATA : had == what && c->owner[w] == owner;
        if (shares) continue;
        // A node or record is named by its start, anything else by the word.
        const u32 other = had == USE_NODE || had == USE_RECORD ? (c->owner[w] & 0xFFFFFFu) : w * 4;
        return fail(c, "%s at 0x%X overlaps %s at 0x%X", kUseNames[what], off, kUseNames[had], other);
    }
    for (u32 w = first; w <= last; w++) {
        if (c->use[w] != USE_FREE) continue;
        c->use[w] = (u8)what;
        c->owner[w] = owner;
    }
    return true;
}

static bool queueNode(Check *c, u32 v, const char *what, u32 at) {
    if (!linkOk(c, v, CHECK_NODE_BYTES, 4, what, at)) return false;
    if (!v) return true;
    const u32 off = v & 0xFFFFFFu;
    if (!c->seen[off / 4]) {
        c->seen[off / 4] = 1;
        c->queue[c->queued++] = off;
    }
    return true;
}

// A display list must end inside the file within the commands the loader copies.
static bool listOk(Check *c, u32 v, u32 at) {
    if (!linkOk(c, v, CHECK_GFX_BYTES, 4, "display list", at) || !v) return c->why[0] == 0;
    const u32 off = v & 0xFFFFFFu;
    u32 room = (c->size - off) / CHECK_GFX_BYTES;
    if (room > MODEL_DL_COPY_MAX_COMMANDS) room = MODEL_DL_COPY_MAX_COMMANDS;
    for (u32 i = 0; i < room; i++) {
        if (rd32(c, off + i * CHECK_GFX_BYTES) >> 24 == CHECK_END_OPCODE)
            return claim(c, off, (i + 1) * CHECK_GFX_BYTES, USE_DATA, 0);
    }
    return fail(c, "display list at 0x%X has no end command inside the file", off);
}

static bool childEntriesOk(Check *c, u32 rec, u32 countAt, u32 arrayAt) {
    const s32 count = (s32)rd32(c, rec + countAt);
    const u32 array = rd32(c, rec + arrayAt);
    if (!array) return true;
    if (count < 0 || count > CHECK_MAX_CHILD_ENTRIES)
        return fail(c, "record at 0x%X has %d child entries", rec, count);
    if (!linkOk(c, array, (u32)count * CHECK_CHILD_BYTES, 4, "child entry table", rec + arrayAt)) return false;
    const u32 off = array & 0xFFFFFFu;
    if (!claim(c, off, (u32)count * CHECK_CHILD_BYTES, USE_DATA, 0)) return false;
    for (s32 i = 0; i < count; i++) {
        const u32 at = off + (u32)i * CHECK_CHILD_BYTES + 4;
        if (!linkOk(c, rd32(c, at), 1, 1, "child entry", at)) return false;
    }
    return true;
}

// Collision vertices: each link names a node of this file (a link that
// arrived with its halves exchanged is read as the loader repairs it).
static bool collisionOk(Check *c, u32 rec) {
    const s32 nverts = (s16)rd16(c, rec + 12), ncoll = (s16)rd16(c, rec + 14);
    const u32 verts = rd32(c, rec + 16), usage = rd32(c, rec + 20);
    if (nverts > 0 && !linkOk(c, usage, (u32)nverts * 2, 2, "point usage", rec + 20)) return false;
    if (nverts > 0 && usage && !claim(c, usage & 0xFFFFFFu, (u32)nverts * 2, USE_DATA, 0)) return false;
    if (!verts || ncoll <= 0) return true;
    if (!linkOk(c, verts, (u32)ncoll * CHECK_VERTEX_BYTES, 4, "collision vertices", rec + 16)) return false;
    const u32 off = verts & 0xFFFFFFu;
    if (!claim(c, off, (u32)ncoll * CHECK_VERTEX_BYTES, USE_DATA, 0)) return false;
    for (s32 i = 0; i < ncoll; i++) {
        const u32 at = off + (u32)i * CHECK_VERTEX_BYTES + 8;
        u32 link = rd32(c, at);
        if (link && (link & 0xFFFF) == (MODEL_SEGMENT_BASE >> 16)) link = link >> 16 | link << 16;
        if (!queueNode(c, link, "collision link", at)) return false;
    }
    return true;
}

static u32 vertexCount(const Check *c, u32 kind, u32 rec) {
    switch (kind) {
    case MODELNODE_OPCODE_DL: return rd16(c, rec + 16);
    case MODELNODE_OPCODE_DLCOLLISION: {
        const s32 n = (s16)rd16(c, rec + 12);
        return n > 0 ? (u32)n : 1;
    }
    case MODELNODE_OPCODE_DLPRIMARY: {
        const u32 groups = rd32(c, rec);
        return groups <= CHECK_MAX_VERTEX_GROUPS ? groups * 4 : UINT32_MAX / CHECK_VERTEX_BYTES;
    }
    default: return 1; // the count lives elsewhere: the array's start at least
    }
}

static bool recordOk(Check *c, u32 kind, u32 rec) {
    const CheckKind &k = kKinds[kind];
    for (const CheckField &f : k.fields) {
        if (f.kind == F_NONE) continue;
        const u32 at = rec + (u32)f.off;
        const u32 v = rd32(c, at);
        bool ok = true;
        switch (f.kind) {
        case F_NODE: ok = queueNode(c, v, "node link", at); break;
        case F_LIST: ok = listOk(c, v, at); break;
        case F_VERTS: {
            const u32 n = vertexCount(c, kind, rec);
            const u32 len = n ? n * CHECK_VERTEX_BYTES : CHECK_VERTEX_BYTES;
            ok = linkOk(c, v, len, 4, "vertex array", at) && (!v || claim(c, v & 0xFFFFFFu, len, USE_DATA, 0));
            break;
        }
        // An image names a texture row (in the table) or texels: both only read.
        case F_IMAGE: ok = linkOk(c, v, 4, 4, "image", at); break;
        // Words the loader relocates but never reads: inside the file when
        // they are offsets, anything else is left alone.
        case F_WORD: ok = !isSeg5(v) || linkOk(c, v, 1, 1, "address", at); break;
        default: break;
        }
        if (!ok) return false;
    }
    if (kind == MODELNODE_OPCODE_OP05) return childEntriesOk(c, rec, 0, 4);
    if (kind == MODELNODE_OPCODE_OP07) return childEntriesOk(c, rec, 8, 12);
    if (kind == MODELNODE_OPCODE_DLCOLLISION) return collisionOk(c, rec);
    return true;
}

// One node: its five links and its record.
static bool nodeOk(Check *c, u32 off) {
    const u32 kind = rd16(c, off) & 0xFF;
    const u32 data = rd32(c, off + 4);
    const u32 bytes = kind < MODELNODE_OPCODE_MAX ? kKinds[kind].bytes : 0;
    if (!claim(c, off, CHECK_NODE_BYTES, USE_NODE, off)) return false;
    if (!linkOk(c, data, bytes ? bytes : 4, 4, "record", off + 4)) return false;
    if (data && !claim(c, data & 0xFFFFFFu, bytes ? bytes : 4, USE_RECORD, (data & 0xFFFFFFu) | kind << 24))
        return false;
    for (u32 f = 8; f <= 20; f += 4) {
        if (!queueNode(c, rd32(c, off + f), "node link", off + f)) return false;
    }
    return !data || !bytes || recordOk(c, kind, data & 0xFFFFFFu);
}

// A texture row names a texture number or a texture embedded in the file:
// any other word would later be read as the address of loaded texels.
static bool textureRowOk(Check *c, u32 row) {
    const u32 id = rd32(c, row);
    if (id <= MODEL_TEXTURE_RESOLVED_MIN) return true;
    const u32 bytes = ((((u32)c->d[row + 4] * c->d[row + 5]) << (c->d[row + 8] & 3)) / 2 + 3) & ~3u;
    // Embedded texels are swapped in place: they too stay clear of nodes.
    return linkOk(c, id, bytes ? bytes : 1, 1, "texture row", row) &&
           claim(c, id & 0xFFFFFFu, bytes ? bytes : 1, USE_DATA, 0);
}

// The relocation walk over offsets: child (a LOD's Affects), next sibling,
// else the parents' next. A node reached twice or a parent climb longer than
// the nodes seen means links that loop.
static bool shapeOk(Check *c, u32 root) {
    u32 walked = 0;
    for (u32 n = root; n != UINT32_MAX;) {
        if (c->walked[n / 4]) return fail(c, "node at 0x%X is reached twice: its links loop", n);
        c->walked[n / 4] = 1;
        walked++;
        u32 child = rd32(c, n + 20);
        const u32 kind = rd16(c, n) & 0xFF, data = rd32(c, n + 4);
        if (kind == MODELNODE_OPCODE_LOD && data) child = rd32(c, (data & 0xFFFFFFu) + 8);
        if (child) {
            n = child & 0xFFFFFFu;
            continue;
        }
        u32 at = n, climbs = 0;
        n = UINT32_MAX;
        for (;;) {
            const u32 next = rd32(c, at + 12);
            if (next) {
                n = next & 0xFFFFFFu;
                break;
            }
            const u32 parent = rd32(c, at + 8);
            if (!parent) break;
            if (++climbs > walked) return fail(c, "node at 0x%X: its parent links loop", at);
            at = parent & 0xFFFFFFu;
        }
    }
    return true;
}

} // namespace

bool modelFileCheck(const u8 *data, u32 size, s32 numSwitches, s32 numtextures, const char *name) {
    if (!name) name = "?";
    const u64 root64 = 4 * (u64)(numSwitches < 0 ? 0 : numSwitches) + 12 * (u64)(numtextures < 0 ? 0 : numtextures);
    Check c = {};
    c.d = data;
    c.size = size;
    if (numSwitches < 0 || numtextures < 0 || root64 + CHECK_NODE_BYTES > size) {
        fail(&c, "root at 0x%llX lies past the %u-byte file", (unsigned long long)root64, size);
    } else {
        const u32 words = size / 4 + 1;
        c.seen = (u8 *)calloc(words, 1);
        c.walked = (u8 *)calloc(words, 1);
        c.queue = (u32 *)calloc(words, sizeof(u32));
        c.use = (u8 *)calloc(words, 1);
        c.owner = (u32 *)calloc(words, sizeof(u32));
        if (!c.seen || !c.walked || !c.queue || !c.use || !c.owner) {
            fail(&c, "no memory to check the %u-byte file", size);
        } else {
            const u32 root = (u32)root64;
            claim(&c, 0, root, USE_TABLE, 0);
            c.seen[root / 4] = 1;
            c.queue[c.queued++] = root;
            for (s32 i = 0; i < numtextures && !c.why[0]; i++) textureRowOk(&c, 4 * (u32)numSwitches + 12 * (u32)i);
            for (s32 i = 0; i < numSwitches && !c.why[0]; i++)
                queueNode(&c, rd32(&c, (u32)i * 4), "switch entry", (u32)i * 4);
            while (c.head < c.queued && !c.why[0]) nodeOk(&c, c.queue[c.head++]);
            if (!c.why[0]) shapeOk(&c, root);
        }
        free(c.seen);
        free(c.walked);
        free(c.queue);
        free(c.use);
        free(c.owner);
    }
    if (!c.why[0]) return true;
    portConLogf("qv: romdata: model %s: %s\n", name, c.why);
    return false;
}
