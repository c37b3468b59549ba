// The model converter: a model file's node tree, data records, display lists
// and vertex arrays, rewritten in place from the console's big-endian layout
// before the loader turns its segment addresses into real ones. Records,
// lists and vertex arrays are shared between nodes, so a byte map of the
// file records what was converted and nothing is converted twice.
#include "romfile_convert.h"

#include "game/model/modeltypes.h"
#include "port_console.h"
#include "romfile_convert_internal.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

#define MODEL_RECORD_MAX_FIELDS 5

// count fields of width bytes (4: 32-bit swap, 2: 16-bit swap) from off.
struct ModelField {
    uint16_t off;
    uint8_t width;
    uint8_t count;
};

// A data record: its size and the fields converted; bytes not listed stay.
struct ModelRecordKind {
    uint16_t bytes;
    ModelField fields[MODEL_RECORD_MAX_FIELDS];
};

#define REC_HEADER {16, {{0, 2, 2}, {4, 4, 1}, {8, 2, 4}}}
#define REC_GROUP {28, {{0, 4, 3}, {12, 2, 4}, {20, 4, 2}}}
static constexpr ModelRecordKind kModelRecords[MODEL_OPCODE_COUNT] = {
    /* 0 NULL */ {0, {}},
    /* 1 HEADER */ REC_HEADER,
    /* 2 GROUP */ REC_GROUP,
    /* 3 OP03 */ REC_GROUP,
    /* 4 DL */ {20, {{0, 4, 4}, {16, 2, 1}}},
    /* 5 OP05 */ {424, {{0, 4, 106}}},
    /* 6 OP06 */ {24, {{0, 4, 6}}},
    /* 7 OP07 */ {432, {{0, 4, 106}, {424, 2, 2}, {428, 4, 1}}},
    /* 8 LOD */ {16, {{0, 4, 3}, {12, 2, 2}}},
    /* 9 BSP */ {36, {{0, 4, 8}, {32, 2, 2}}},
    /* 10 BBOX */ {28, {{0, 4, 7}}},
    /* 11 OP11 */ {76, {{0, 4, 19}}},
    /* 12 GUNFIRE */ {40, {{0, 4, 8}, {32, 2, 2}, {36, 4, 1}}},
    /* 13 SHADOW */ {32, {{0, 4, 8}}},
    /* 14 OP14 */ {0, {}},
    /* 15 INTERLINK */ {28, {{0, 4, 7}}},
    /* 16 OP16 */ {0, {}},
    /* 17 OP17 */ REC_GROUP,
    /* 18 SWITCH */ {8, {{0, 4, 1}, {4, 2, 2}}},
    /* 19 OP19 */ {0, {}},
    /* 20 OP20 */ REC_HEADER,
    /* 21 GROUPSIMPLE */ {20, {{0, 4, 3}, {12, 2, 2}, {16, 4, 1}}},
    /* 22 DLPRIMARY */ {16, {{0, 4, 4}}},
    /* 23 HEAD */ {4, {{0, 2, 1}}},
    /* 24 DLCOLLISION */ {32, {{0, 4, 3}, {12, 2, 2}, {16, 4, 2}, {24, 2, 2}, {28, 4, 1}}},
};
#undef REC_HEADER
#undef REC_GROUP

static constexpr bool modelRecordsFit(void) {
    for (const ModelRecordKind &k : kModelRecords) {
        for (const ModelField &f : k.fields) {
            if (f.off + f.width * f.count > k.bytes) return false;
        }
    }
    return true;
}
static_assert(modelRecordsFit(), "a converted field lies outside its record");

// One model conversion.
struct mconv {
    uint8_t *d;
    uint32_t size;
    uint8_t *done; // one byte per file byte, 1 once converted
    const char *name;
    uint32_t root;
    uint32_t nnodes, nverts, ndls;
    int bad;
};

} // namespace

// Counts a bounds problem; the first of a file is logged.
static void modelBad(mconv *c, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void modelBad(mconv *c, const char *fmt, ...) {
    if (c->bad++ != 0) return;
    char what[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    portConLogf("qv: romdata: model %s: %s\n", c->name, what);
}

// len bytes at off inside the file; otherwise a bounds problem.
static bool modelFits(mconv *c, uint32_t off, uint32_t len, const char *what) {
    if (rfFits(c->size, off, len)) return true;
    modelBad(c, "%s at 0x%X (+%u) is outside the %u-byte file", what, off, len, c->size);
    return false;
}

// Vertex arrays are up to half a megabyte and damaged files can point many
// records just below a converted one: the scan must be fast.
static bool modelAnyDone(const mconv *c, uint32_t off, uint32_t len) {
    return len && memchr(c->done + off, 1, len) != nullptr;
}

static void modelMark(mconv *c, uint32_t off, uint32_t len) { memset(c->done + off, 1, len); }

// A segment address: the top byte names segment 5, the rest is an offset
// into the file. Anything else, 0 included, is no link.
static bool isSeg(uint32_t v) { return v >> 24 == MODEL_SEGMENT; }
static uint32_t segOffset(uint32_t v) { return v & 0xFFFFFFu; }

static void swapDL(mconv *c, uint32_t off, int depth) {
    for (uint32_t n = 0;; n++, off += MODEL_DL_COMMAND_BYTES) {
        if (n >= MODEL_DL_MAX_COMMANDS) {
            modelBad(c, "display list runs past %u commands", MODEL_DL_MAX_COMMANDS);
            return;
        }
        if (!modelFits(c, off, MODEL_DL_COMMAND_BYTES, "display list command")) return;
        // Marked bytes: the rest of the list was converted through another
        // link (or the list calls itself).
        if (modelAnyDone(c, off, MODEL_DL_COMMAND_BYTES)) return;
        modelMark(c, off, MODEL_DL_COMMAND_BYTES);
        uint32_t w0 = rfBe32(c->d + off);
        uint32_t w1 = rfBe32(c->d + off + 4);
        rfPutNative32(c->d + off, w0);
        rfPutNative32(c->d + off + 4, w1);
        uint32_t op = w0 >> 24;
        if ((op == 0x06 || op == 0xDE) && isSeg(w1) && depth < MODEL_DL_MAX_DEPTH) swapDL(c, segOffset(w1), depth + 1);
        if (op == 0xB8 || op == 0xDF) {
            c->ndls++;
            return;
        }
    }
}

static void swapDLAt(mconv *c, uint32_t addr) {
    if (isSeg(addr)) swapDL(c, segOffset(addr), 0);
}

static void swapVertices(mconv *c, uint32_t addr, uint32_t count) {
    if (count < 1 || count > MODEL_MAX_VERTICES || !isSeg(addr)) return;
    uint32_t off = segOffset(addr);
    uint32_t bytes = count * MODEL_VERTEX_BYTES;
    if (!modelFits(c, off, bytes, "vertex array")) return;
    if (modelAnyDone(c, off, bytes)) return;
    modelMark(c, off, bytes);
    for (uint32_t v = 0; v < count; v++) {
        uint8_t *p = c->d + off + v * MODEL_VERTEX_BYTES;
        for (uint32_t h = 0; h < 6; h++) rfSwap16(p + h * 2); // x, y, z, flag, s, t; colour stays
    }
    c->nverts += count;
}

static void swapPointUsage(mconv *c, uint32_t addr, uint32_t count) {
    if (count < 1 || count > MODEL_MAX_VERTICES || !isSeg(addr)) return;
    uint32_t off = segOffset(addr);
    if (!modelFits(c, off, count * 2, "point usage")) return;
    if (modelAnyDone(c, off, count * 2)) return;
    modelMark(c, off, count * 2);
    for (uint32_t i = 0; i < count; i++) rfSwap16(c->d + off + i * 2);
}

// Converts a record that lies inside the file and has no byte converted yet,
// then what it points at; links and counts are read before the conversion.
static void modelRecordConvert(mconv *c, uint32_t op, uint32_t rec) {
    const ModelRecordKind &k = kModelRecords[op];
    uint8_t *r = c->d + rec;
    uint32_t primary = 0, secondary = 0, verts = 0, nverts = 0;
    uint32_t collVerts = 0, ncollVerts = 0, pointUsage = 0;
    switch (op) {
    case MODELNODE_OPCODE_DL:
        primary = rfBe32(r);
        secondary = rfBe32(r + 4);
        verts = rfBe32(r + 12);
        nverts = rfBe16(r + 16);
        break;
    case MODELNODE_OPCODE_DLPRIMARY: {
        // numVertices counts groups of four vertices
        uint32_t groups = rfBe32(r);
        nverts = groups > MODEL_MAX_VERTICES ? MODEL_MAX_VERTICES + 1 : groups * 4;
        verts = rfBe32(r + 4);
        primary = rfBe32(r + 8);
        break;
    }
    case MODELNODE_OPCODE_DLCOLLISION:
        primary = rfBe32(r);
        secondary = rfBe32(r + 4);
        verts = rfBe32(r + 8);
        nverts = rfBe16(r + 12);
        ncollVerts = rfBe16(r + 14);
        collVerts = rfBe32(r + 16);
        pointUsage = rfBe32(r + 20);
        break;
    default: break;
    }

    modelMark(c, rec, k.bytes);
    for (const ModelField &f : k.fields) {
        for (uint32_t i = 0; i < f.count; i++) {
            uint8_t *p = r + f.off + i * f.width;
            if (f.width == 4) {
                rfSwap32(p);
            } else {
                rfSwap16(p);
            }
        }
    }

    swapDLAt(c, primary);
    swapDLAt(c, secondary);
    swapVertices(c, verts, nverts);
    if (op == MODELNODE_OPCODE_DLCOLLISION) {
        swapVertices(c, collVerts, ncollVerts);
        swapPointUsage(c, pointUsage, nverts);
    }
}

// Converts the node tree depth first: a node's record, then its child, then
// its next sibling, then what the stack holds.
static void walk(mconv *c, uint32_t root) {
    uint32_t stack[MODEL_STACK_MAX];
    int sp = 0;
    uint32_t off = root;
    bool have = true;
    for (;;) {
        if (!have) {
            if (sp == 0) return;
            off = stack[--sp];
        }
        have = false;
        if (off < c->root) {
            modelBad(c, "node at 0x%X lies before the root 0x%X", off, c->root);
            continue;
        }
        if (!modelFits(c, off, MODEL_NODE_BYTES, "node")) continue;
        if (c->done[off]) continue; // reached through another link
        // A node lying over bytes converted as something else is not a node
        // of this tree: converting it would swap them a second time.
        if (modelAnyDone(c, off + 1, MODEL_NODE_BYTES - 1)) {
            modelBad(c, "node at 0x%X overlaps bytes already converted", off);
            continue;
        }
        uint8_t *n = c->d + off;
        // The kind is the low byte; the high byte holds flags (a sphere's
        // centre and squash, a joint's extra matrices) and leaves the
        // record's layout as it is.
        uint32_t op = rfBe16(n) & 0xFF;
        uint32_t data = rfBe32(n + 4);
        uint32_t next = rfBe32(n + 12);
        uint32_t follow = rfBe32(n + 20); // Child

        // The node's record, when it has one and it was not converted through
        // another node (its links were followed then).
        bool haveRec = false;
        uint32_t rec = 0;
        if (op < MODEL_OPCODE_COUNT && kModelRecords[op].bytes && isSeg(data)) {
            rec = segOffset(data);
            uint32_t bytes = kModelRecords[op].bytes;
            if (modelFits(c, rec, bytes, "record")) haveRec = !modelAnyDone(c, rec, bytes);
        }
        if (op == MODELNODE_OPCODE_LOD) follow = haveRec ? rfBe32(c->d + rec + 8) : 0;      // Affects
        if (op == MODELNODE_OPCODE_SWITCH) follow = haveRec ? rfBe32(c->d + rec) : 0;       // Controls
        if (op == MODELNODE_OPCODE_BSP && haveRec) {
            uint32_t sides[2] = {rfBe32(c->d + rec + 24), rfBe32(c->d + rec + 28)}; // leftChild, rightChild
            for (uint32_t s : sides) {
                if (isSeg(s) && sp < MODEL_STACK_MAX) stack[sp++] = segOffset(s);
            }
        }
        if (haveRec) modelRecordConvert(c, op, rec);

        modelMark(c, off, MODEL_NODE_BYTES);
        rfSwap16(n);
        rfSwap16(n + 2);
        rfSwapWords(n + 4, 5);
        c->nnodes++;

        // A link that is not a file offset leads out of the file: the loader
        // refuses such a file, so it is a bounds problem here too.
        const uint32_t links[2] = {next, follow};
        for (uint32_t link : links) {
            if (link && !isSeg(link)) modelBad(c, "node at 0x%X links to 0x%08X, not an offset into the file", off, link);
        }
        if (isSeg(next) && sp < MODEL_STACK_MAX) stack[sp++] = segOffset(next);
        if (isSeg(follow)) {
            off = segOffset(follow);
            have = true;
        }
    }
}

int romfileModelConvert(uint8_t *data, uint32_t size, int numSwitches, int numtextures, const char *name,
                        const uint8_t *compiled) {
    (void)compiled; // never present in this system: there is nothing to compare with
    if (!name) name = "?";
    if (!data || numSwitches < 0 || numtextures < 0) return 0;
    uint64_t root64 = ((uint64_t)numSwitches + 3 * (uint64_t)numtextures) * 4;
    if (root64 + MODEL_NODE_BYTES > size) {
        portConLogf("qv: romdata: model %s: root 0x%X past the %u-byte file\n", name,
                    root64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)root64, size);
        return 0;
    }
    mconv c = {};
    c.d = data;
    c.size = size;
    c.name = name;
    c.root = (uint32_t)root64;
    c.done = (uint8_t *)calloc(size, 1);
    if (!c.done) return 0;

    for (uint32_t i = 0; i < (uint32_t)numSwitches; i++) {
        uint32_t off = i * 4;
        if (!modelFits(&c, off, 4, "switch entry")) break;
        if (modelAnyDone(&c, off, 4)) continue;
        modelMark(&c, off, 4);
        rfSwap32(data + off);
    }
    for (uint32_t i = 0; i < (uint32_t)numtextures; i++) {
        uint32_t off = (uint32_t)numSwitches * 4 + i * MODEL_TEXTURE_ENTRY_BYTES;
        if (!modelFits(&c, off, MODEL_TEXTURE_ENTRY_BYTES, "texture entry")) break;
        if (modelAnyDone(&c, off, MODEL_TEXTURE_ENTRY_BYTES)) continue;
        modelMark(&c, off, MODEL_TEXTURE_ENTRY_BYTES);
        rfSwap32(data + off); // index; width, height and the format bytes stay
    }

    walk(&c, c.root);

    free(c.done);
    portConLogf("qv: romdata: model %-16s converted (%u nodes, %u verts, %u DLs)%s\n", name, c.nnodes, c.nverts, c.ndls,
                c.bad ? " - BOUNDS ISSUES" : "");
    if (c.nverts == 0 && c.ndls == 0) {
        portConLogf("qv: romdata: model %-16s has no geometry after convert - serving the compiled copy (mod "
                    "header/count mismatch?)\n",
                    name);
        return 0;
    }
    return c.bad == 0;
}
