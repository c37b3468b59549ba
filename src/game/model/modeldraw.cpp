// Model drawing: the instance walk and the per-node display-list commands.
#include "game/model/modeldraw.h"

#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/texdl.h"
#include "libzorta/gu/gu.h"
#include "port_crash.h"
#include "port_gfx_game.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns a model instance into display-list commands by walking its node tree depth first. subdraw
// points segment 3 at the instance's matrices and hands each node to modelRenderNode, which either
// appends drawing commands or relinks the node's Child before the walk reads it. The drawers
// append through one shared cursor, ctx->gdl, so call order is command order, and state set for
// one node lasts until another command changes it. The flags in ctx tell the drawers whether this
// is the opaque or the translucent pass. Tubes, flashes, shadows and rotated quads build vertices
// while drawing and need vtxallocator set beforehand.
#define TWO_PI_F 6.2831855f

#define CMD_PIPESYNC 0xE7000000u
#define CMD_CYCLE 0xBA001402u
#define CMD_CYCLE_TWO 0x00100000u
#define CMD_FOG 0xF8000000u
#define CMD_ENV 0xFB000000u
#define CMD_PRIM 0xFA000000u
#define CMD_RENDERMODE 0xB900031Du
#define CMD_SEG3 0xBC000C06u
#define CMD_SEG4 0xBC001006u
#define CMD_SEG5 0xBC001406u
#define CMD_CALL 0x06000000u
#define CMD_CLEARGEOM 0xB6000000u
#define CMD_SETGEOM 0xB7000000u
#define CMD_MODELVIEW 0x01020040u
#define CMD_VTX4 0x04300040u
#define CMD_VTX2 0x04100020u
#define CMD_VTXREST 0x04020000u
#define CMD_TRI1 0xBF000000u
#define CMD_TRI4 0xB1000002u
#define TRI4_QUAD 0x3210u
#define GEOM_CULL_BACK 0x2000u

// Combiner pairs of the render set-ups.
#define CC_SHADE_A 0xFC121824u, 0xFF33FFFFu
// Expands to two arguments, so put(ctx, CC_TEX) passes both words of the command.
#define CC_TEX 0xFC26A004u, 0x1F1093FFu
#define CC_TEX_PRIMA 0xFC26A004u, 0x1F1093FBu

// The part markers of the renderer's cache.
#define PART_KIND_DL 5
#define PART_KIND_COLLISION 4

// Texture set-up kinds and the upper-left texel of the effect nodes.
#define TEXSEL_PLAIN 1
#define TEXSEL_EFFECT 4
#define TEXSEL_UL 2

#define PARTDBG_MAX_LINES 400
#define SHADOW_DUMP_MAX 2

ModelVtxAllocator vtxallocator;
// Shadow opacity before doshadow adjusts it: below 1 no shadow is drawn, above 255 it is clamped
// there.
s32 g_ShadowAlpha;
// White, opaque, untextured until the node fills them in.
Vertex g_ShadowVertexTemplate = {{0, 0, 0}, 0, {{0, 0}}, {{0, 0, 0, 0xFF}}};
Vertex g_GunfireVertexTemplate = {{0, 0, 0}, 0, {{0, 0}}, {{0xFF, 0xFF, 0xFF, 0xFF}}};

void set_vtxallocator(ModelVtxAllocator allocator) { vtxallocator = allocator; }

// Integer percentage, rounded toward zero: alpha 200 with a setting of 50 stores 100.
void modelSetShadowIntensity(s32 alpha) { g_ShadowAlpha = alpha * portShadowAlphaPct() / 100; }
// Writes the same global with a fixed 15 percent in place of the setting, so 200 stores 30.
// Whichever of the two setters ran last decides.
void portShadowIntensityIntro(s32 alpha) { g_ShadowAlpha = alpha * 15 / 100; }

// Advances the cursor without a limit check; the caller's list must have room for what the walk
// appends.
static void put(ModelRenderData *ctx, u32 w0, u32 w1) {
    ctx->gdl->w0 = w0;
    ctx->gdl->w1 = w1;
    ctx->gdl++;
}

// Commands hold 32-bit addresses, so whatever is passed here must lie where its address fits in 32
// bits.
static u32 addr(const void *p) { return (u32)(uintptr_t)p; }

// ---- render set-up ----

static u32 env0(const ModelRenderData *ctx) { return ctx->envcolour >> 24; }
static u32 env1(const ModelRenderData *ctx) { return ctx->envcolour >> 16 & 0xFF; }
static u32 zsel(const ModelRenderData *ctx, u32 on, u32 off) { return ctx->zbufferenabled ? on : off; }
static void rm(ModelRenderData *ctx, u32 on, u32 off) { put(ctx, CMD_RENDERMODE, zsel(ctx, on, off)); }
static void rmPrimary(ModelRenderData *ctx) { rm(ctx, 0xC4112078u, 0xC4112048u); }
static void rmSecondary(ModelRenderData *ctx) { rm(ctx, 0xC41049D8u, 0xC41041C8u); }
static void rmSpecular(ModelRenderData *ctx) { rm(ctx, 0xC4113078u, 0xC4113048u); }

static void head(ModelRenderData *ctx, bool twoCycles) {
    put(ctx, CMD_PIPESYNC, 0);
    put(ctx, CMD_CYCLE, twoCycles ? CMD_CYCLE_TWO : 0);
}

// Prop type 5's colour: the environment's own when its first byte is 255,
// else blended with the environment colour.
static void envBlend(ModelRenderData *ctx, u32 secondCombiner) {
    if (env0(ctx) == 255) {
        put(ctx, CC_TEX);
        return;
    }
    // Forces red, green and blue to 255 and keeps just the low byte as alpha: 0x80402010 is sent
    // as 0xFFFFFF10.
    put(ctx, CMD_ENV, ctx->envcolour | 0xFFFFFF00u);
    // With the primary list's combiner, the second word also depends on whether bits 8 to 15 of
    // envcolour are zero; the secondary list's combiner has one fixed second word.
    put(ctx, secondCombiner, secondCombiner == 0xFC26EA04u ? ((ctx->envcolour & 0xFF00u) ? 0x1F10CFFFu : 0x1F10FFFFu)
                                                            : 0x1F10FFFFu);
}

void modelApplyRenderModeType1(ModelRenderData *ctx) {
    head(ctx, false);
    rm(ctx, 0x00552078u, 0x00552048u);
    put(ctx, CC_SHADE_A);
}

void modelApplyRenderModeType2(ModelRenderData *ctx) {
    head(ctx, true);
    rm(ctx, 0x0C192078u, 0x0C192048u);
    put(ctx, CC_TEX);
}

// Lists the prop types that have their own case in propSetUp. The two must stay in step, or type 3
// falls back to its general set-up for a type that has a case there.
static bool knownPropType(s32 propType) { return propType == 4 || propType == 5 || (propType >= 7 && propType <= 9); }

// The whole set-up of type 4 (either list), which is also type 3's primary
// set-up for the prop types that have one of their own.
static void propSetUp(ModelRenderData *ctx, bool primary) {
    const u32 envw = ctx->envcolour, fogw = ctx->fogcolour;
    head(ctx, true);
    switch (ctx->PropType) {
    case 4:
        // Prop type 4 takes its fog colour from envcolour, where the other cases listed here use
        // fogcolour.
        put(ctx, CMD_FOG, envw);
        put(ctx, CC_TEX);
        primary ? rmPrimary(ctx) : rmSecondary(ctx);
        break;
    case 5:
        put(ctx, CMD_FOG, fogw);
        envBlend(ctx, primary ? 0xFC26EA04u : 0xFC269A04u);
        rmSecondary(ctx);
        break;
    case 7:
        put(ctx, CMD_FOG, fogw);
        put(ctx, CMD_ENV, envw | 0xFFu);
        put(ctx, 0xFC159804u, 0x5FFEDBF8u);
        primary ? rmPrimary(ctx) : rmSecondary(ctx);
        break;
    case 8:
        put(ctx, CMD_FOG, fogw);
        put(ctx, CMD_ENV, envw);
        put(ctx, 0xFC159A04u, 0x5FFEFFF8u);
        rmSecondary(ctx);
        break;
    case 9:
        put(ctx, CMD_FOG, fogw);
        if (env0(ctx)) {
            // Puts the top byte of envcolour into the alpha position: 0x80000000 gives 0x00000080,
            // black with alpha 128. env1 is used the same way for the primitive colour.
            put(ctx, CMD_ENV, env0(ctx));
            if (primary) {
                put(ctx, 0xFC26E804u, 0x1FFCFBF8u);
            } else {
                put(ctx, CMD_PRIM, env1(ctx));
                put(ctx, 0xFC26C204u, 0x1FCCDFF8u);
            }
            rmSpecular(ctx);
        } else {
            put(ctx, CMD_ENV, 0xFFFFFFFFu);
            put(ctx, CMD_PRIM, env1(ctx));
            put(ctx, CC_TEX_PRIMA);
            primary ? rmPrimary(ctx) : rmSecondary(ctx);
        }
        break;
    default:
        // Fog is set here too, so a colour left by an earlier node does not carry over.
        put(ctx, CMD_FOG, 0xFFFFFF00u);
        put(ctx, CC_TEX);
        primary ? rmPrimary(ctx) : rmSecondary(ctx);
        break;
    }
}

// Type 3's secondary list only changes what differs from the primary set-up.
void modelApplyRenderModeType3(ModelRenderData *ctx, s32 primary) {
    // Prop types without a case in propSetUp fall through to the general primary set-up below.
    if (primary && knownPropType(ctx->PropType)) {
        propSetUp(ctx, true);
        return;
    }
    if (primary) {
        head(ctx, true);
        put(ctx, CC_TEX);
        rm(ctx, 0x0C192078u, 0x0C192048u);
        return;
    }
    switch (ctx->PropType) {
    case 4:
    case 7: rmSecondary(ctx); break;
    // The environment colour sent by envBlend for the primary list is still loaded, so the
    // combiner is all that has to change.
    case 5: env0(ctx) == 255 ? put(ctx, CC_TEX) : put(ctx, 0xFC269A04u, 0x1F10FFFFu); break;
    // Nothing to send: the primary set-up for type 8 already chose the secondary render mode.
    case 8: break;
    case 9:
        if (env0(ctx)) {
            put(ctx, CMD_PRIM, env1(ctx));
            put(ctx, 0xFC26C204u, 0x1FCCDFF8u);
            rmSpecular(ctx);
        } else {
            rmSecondary(ctx);
        }
        break;
    default: rm(ctx, 0x0C1849D8u, 0x0C1841C8u); break;
    }
}

void modelApplyRenderModeType4(ModelRenderData *ctx, s32 primary) { propSetUp(ctx, primary != 0); }

void modelApplyCullMode(ModelRenderData *ctx) {
    // Mode 1 clears both cull bits. Modes 2 and 3 each set one bit and leave the other as earlier
    // commands left it. Other values send nothing.
    switch (ctx->cullmode) {
    case 1: put(ctx, CMD_CLEARGEOM, 0x3000); break;
    case 2: put(ctx, CMD_SETGEOM, 0x1000); break;
    case 3: put(ctx, CMD_SETGEOM, 0x2000); break;
    default: break;
    }
}

// A model type outside 1 to 4 sends no set-up, so its list is drawn with whatever state is
// current.
static void renderModeFor(ModelRenderData *ctx, s32 modelType) {
    switch (modelType) {
    case 1: modelApplyRenderModeType1(ctx); break;
    case 2: modelApplyRenderModeType2(ctx); break;
    case 3: modelApplyRenderModeType3(ctx, 1); break;
    case 4: modelApplyRenderModeType4(ctx, 1); break;
    default: break;
    }
}

static void callPart(ModelRenderData *ctx, s32 kind, const Gfx *dl) {
    // The returned cursor has to be stored before the call is written, or the call would land on
    // top of anything the cache emitted.
    ctx->gdl = portPartCacheEmit(ctx->gdl, kind);
    put(ctx, CMD_CALL, addr(dl));
}

// ---- display lists ----

// The shared steps of both list kinds: the primary list (and a type 3
// secondary) in the opaque pass, a type 4 secondary in the translucent one.
static void drawLists(ModelRenderData *ctx, s32 kind, s32 modelType, const void *base, const Vertex *vertices,
                      const Gfx *primary, const Gfx *secondary) {
    if ((ctx->flags & MODEL_RENDER_OPAQUE) && primary) {
        put(ctx, CMD_SEG5, addr(base));
        if (ctx->cullmode) modelApplyCullMode(ctx);
        renderModeFor(ctx, modelType);
        // Segment 4 is left alone when no vertex array is given, so lists that bring their own
        // vertices do not need one.
        if (vertices) put(ctx, CMD_SEG4, addr(vertices));
        callPart(ctx, kind, primary);
        // The secondary follows directly because the reduced type 3 set-up builds on the state the
        // primary set-up has just sent.
        if (modelType == 3 && secondary) {
            modelApplyRenderModeType3(ctx, 0);
            callPart(ctx, kind, secondary);
        }
    }
    // A null primary hides the translucent secondary as well, so clearing the one list pointer
    // removes the node from both passes.
    if ((ctx->flags & MODEL_RENDER_TRANSLUCENT) && primary && modelType == 4 && secondary) {
        // Segment 5, culling and vertices are sent again, as other nodes may have changed them
        // since the opaque pass.
        put(ctx, CMD_SEG5, addr(base));
        if (ctx->cullmode) modelApplyCullMode(ctx);
        if (vertices) put(ctx, CMD_SEG4, addr(vertices));
        modelApplyRenderModeType4(ctx, 0);
        callPart(ctx, kind, secondary);
    }
}

void modelRenderNodeGundl(ModelRenderData *ctx, ModelNode *node) {
    if (ctx->unk18) return;
    const ModelRoData_DisplayListRecord *r = &node->Data->DisplayList;
    drawLists(ctx, PART_KIND_DL, r->ModelType, r->BaseAddr, nullptr, r->Primary, r->Secondary);
}

void modelRenderNodeDl(ModelRenderData *ctx, Model *model, ModelNode *node) {
    const ModelRoData_DisplayList_CollisionRecord *r = &node->Data->DisplayListCollision;
    const u32 *w = modelGetNodeRwData(model, node);
    // -1 means the environment has not been read yet. Both values are static, so the line limit
    // covers the whole run and not one frame.
    static s32 dbgOn = -1, dbgLines;
    if (dbgOn < 0) dbgOn = getenv("QV_PARTDBG") != nullptr;
    if (dbgOn && dbgLines < PARTDBG_MAX_LINES) {
        dbgLines++;
        printf("partdbg: node=%p ro=%p type=%d flags=%x unk18=%d prim=%p sec=%p rwgdl=%p rwvtx=%p rovtx=%p\n",
               (void *)node, (void *)r, r->ModelType, ctx->flags, (int)ctx->unk18, (void *)r->Primary,
               (void *)r->Secondary, w ? (void *)(uintptr_t)w[1] : nullptr, w ? (void *)(uintptr_t)w[0] : nullptr,
               (void *)r->Vertices);
    }
    // Comes after the debug line, so nodes that are skipped here still show up in the log.
    if (ctx->unk18 || !w) return;
    // Deformation replaces the vertices and the list in the rw words.
    const Vertex *vertices = (const Vertex *)(uintptr_t)w[0];
    const Gfx *list = (const Gfx *)(uintptr_t)w[1];
    // The secondary list still comes from the record, yet it runs against the vertices from the
    // read-write words, so replacement vertices must keep the layout that list expects.
    drawLists(ctx, PART_KIND_COLLISION, r->ModelType, r->BaseAddr, vertices, list, r->Secondary);
}

// ---- tubes ----

enum { TUBE_ITEM_END = 0, TUBE_ITEM_VTX = 1, TUBE_ITEM_IMAGE = 2, TUBE_ITEM_TRI = 3 };

// Used to step from item to item; a wrong size would make the following bytes be read as item
// types.
static s32 itemBytes(u8 type) { return type == TUBE_ITEM_IMAGE ? 2 : 4; }

// The vertex index of the first vertex item of a tube entry; -1 when none.
static s32 firstVertexItem(const ModelRoData_Op07Record *r, s32 entry) {
    // The tube code may pass an entry number that was never wrapped, so range is tested here and
    // -1 tells it to keep its own coordinates.
    if (entry < 0 || entry >= r->NumChildren || !r->Children) return -1;
    const ModelRoData_Child *c = &r->Children[entry];
    const u8 *p = c->unk04;
    for (s32 i = 0; p && i < c->NumEntries; i++) {
        if (p[0] == TUBE_ITEM_VTX) {
            u16 v;
            // Copied bytewise because items are 2 or 4 bytes long and the pointer is not known to
            // be aligned.
            memcpy(&v, p + 2, 2);
            return v;
        }
        // An end marker or unknown type stops the scan, as there is no length to step by.
        if (p[0] != TUBE_ITEM_IMAGE && p[0] != TUBE_ITEM_TRI) break;
        p += itemBytes(p[0]);
    }
    return -1;
}

// The remainder of a negative number is negative in C++, so n is added before the second one: for
// n = 8, -1 gives -1, then 7.
static s32 wrapIndex(s32 a, s32 n) { return ((a % n) + n) % n; }

void dotube(ModelRenderData *ctx, Model *model, ModelNode *node) {
    if (!(ctx->flags & MODEL_RENDER_OPAQUE)) return;
    const ModelRoData_Op07Record *r = &node->Data->Op07;
    ModelNode *E = r->unk00 ? r->unk00 : r->unk04;
    const u32 *nw = modelGetNodeRwData(model, node);
    const bool eIsTube = modelPtrUsable(E) && MODELNODE_KIND(E) == MODELNODE_OPCODE_OP07 && modelPtrUsable(E->Data);
    const u32 *ew = eIsTube ? modelGetNodeRwData(model, E) : nullptr;
    // The first read-write word of a tube picks which child entry it shows; without data, entry 0
    // is used.
    const s32 i = nw ? (s32)nw[0] : 0, j = ew ? (s32)ew[0] : 0;
    // The pair of vertices at the seam follows the far joint: this node's own matrix 512 when
    // unk00 is set, else the one found from unk04.
    const Mtxf *far = r->unk00                   ? modelFindNodeMtx(model, node, 512)
                      : modelPtrUsable(r->unk04) ? modelFindNodeMtx(model, r->unk04, 512)
                                                 : nullptr;
    const s32 s = r->unk00 ? i : j;
    s32 a = r->unk00 ? j : i;
    const Mtxf *near = modelFindNodeMtx(model, node, 0);
    const s32 n = r->NumChildren;
    // i indexes Children directly below, so it must be in range; a is either wrapped or checked by
    // firstVertexItem.
    if (n <= 0 || i < 0 || i >= n || !r->Children) return;
    // Distance around the ring from a to s. With n = 16, s = 2 and a = 12 it is 6, so a moves back
    // by (8 - 6) / 2 to entry 11, unmirrored. Distances 7 to 9 leave a unchanged and unmirrored;
    // those in none of the listed ranges leave it unchanged but mirrored.
    const s32 c = wrapIndex(s + n - a, n);
    bool mirrored;
    if (c >= 2 && c <= 3) {
        mirrored = true;
        a = wrapIndex(a + 1, n);
    } else if (c >= 4 && c <= 6) {
        mirrored = false;
        a = wrapIndex(a - (8 - c) / 2, n);
    } else if (c >= 10 && c <= 12) {
        mirrored = false;
        a = wrapIndex(a + (c - 8) / 2, n);
    } else if (c >= 13 && c <= 14) {
        mirrored = true;
        a = wrapIndex(a - 1, n);
    } else {
        mirrored = !(c >= 7 && c <= 9);
    }
    // The seam's far edge: this tube's own entries, or those of the tube at
    // the other joint.
    const bool own = r->unk04 != nullptr || !eIsTube;
    const ModelRoData_Op07Record *src = own ? r : &E->Data->Op07;
    put(ctx, CMD_SEG5, addr(r->BaseAddr));
    const ModelRoData_Child *entry = &r->Children[i];
    const u8 *p = entry->unk04;
    // The step reads the type byte of the item just handled, so p must not be moved inside the
    // body.
    for (s32 k = 0; p && k < entry->NumEntries; k++, p += itemBytes(p[0])) {
        if (p[0] == TUBE_ITEM_IMAGE) {
            // Index 255, or a record without images, selects no texture.
            sImageTableEntry *img = p[1] == 255 || !r->Images ? nullptr : &((sImageTableEntry *)r->Images)[p[1]];
            texSelect(&ctx->gdl, img, TEXSEL_PLAIN, ctx->zbufferenabled, TEXSEL_UL);
        } else if (p[0] == TUBE_ITEM_TRI) {
            // Vertex indices are stored times 10 in this command: index 3 becomes 30.
            put(ctx, CMD_TRI1, (u32)((p[1] * 10) & 0xFF) << 16 | (u32)((p[2] * 10) & 0xFF) << 8 | ((p[3] * 10) & 0xFF));
        } else if (p[0] == TUBE_ITEM_VTX) {
            if (!vtxallocator) {
                printf("dotube: no vtx allocator!\n");
                return;
            }
            const s32 count = p[1];
            u16 v;
            memcpy(&v, p + 2, 2);
            // The two seam vertices are drawn from fresh copies, which keeps the record's own
            // array unchanged for the next draw.
            Vertex *out = vtxallocator(2);
            out[0] = r->Vertices[v];
            out[1] = r->Vertices[v + 1];
            // When the chosen entry has no vertex item, the copies keep this tube's coordinates
            // and the seam is not joined to another edge.
            const s32 fv = firstVertexItem(src, a);
            if (fv >= 0) {
                // A mirrored edge from the other tube runs the opposite way, so its ends are
                // exchanged to keep the strip from twisting.
                const bool swap = !own && mirrored;
                memcpy(out[swap ? 1 : 0].coord, src->Vertices[fv].coord, sizeof out[0].coord);
                memcpy(out[swap ? 0 : 1].coord, src->Vertices[fv + 1].coord, sizeof out[0].coord);
            }
            // Vertices are transformed as they are loaded. The seam pair therefore loads under the
            // far matrix, and the near matrix is set before the rest, which lets one tube span
            // both joints.
            put(ctx, CMD_MODELVIEW, addr(far));
            put(ctx, CMD_VTX2, addr(out));
            put(ctx, CMD_MODELVIEW, addr(near));
            // The rest goes in from slot 2, after the seam pair. For count = 6 that is 4 vertices:
            // 3 in the count bits, 64 bytes, first word 0x04320040.
            if (count > 2)
                put(ctx, CMD_VTXREST | (u32)(count - 3) << 20 | (u32)(count - 2) * 16, addr(&r->Vertices[v + 2]));
        } else {
            break;
        }
    }
}

// ---- gunfire, shadows, quads ----

static u32 randomByte(void) { return randomGetNext() & 0xFF; }

// The four-vertex quad both effects end with, after their texture set-up.
static void drawQuad(ModelRenderData *ctx, const Mtxf *m, const Vertex *v) {
    // Back faces are culled, so callers must give the four corners in front-facing order.
    put(ctx, CMD_SETGEOM, GEOM_CULL_BACK);
    put(ctx, CMD_MODELVIEW, addr(m));
    put(ctx, CMD_VTX4, addr(v));
    put(ctx, CMD_TRI4, TRI4_QUAD);
}

// The casts cut toward zero, 3.9 to 3 and -3.9 to -3, and the values must fit in 16 bits.
static void setPos(Vertex *v, f32 x, f32 y, f32 z) {
    v->coord[0] = (s16)x;
    v->coord[1] = (s16)y;
    v->coord[2] = (s16)z;
}

void dogfnegx(ModelRenderData *ctx, Model *model, ModelNode *node) {
    if (!(ctx->flags & MODEL_RENDER_TRANSLUCENT)) return;
    const u32 *w = modelGetNodeRwData(model, node);
    s16 visible;
    if (!w) return;
    // The flag is the first two bytes of the node's read-write data, not the whole word.
    memcpy(&visible, w, 2);
    const Mtxf *m = modelFindNodeMtx(model, node, 0);
    if (!visible || !m) return;
    const ModelRoData_GunfireRecord *r = &node->Data->Gunfire;
    coord3d P;
    // The flash is turned toward the origin of the space this matrix maps into, so the eye is
    // taken to sit there.
    matrix_4x4_transform_vector(m, &r->Offset, &P);
    const f32 len = sqrtf(P.x * P.x + P.y * P.y + P.z * P.z);
    coord3d d = {{0.0f, 0.0f, 1.0f / model->scale}};
    if (len > 0.0f) {
        // The direction is given length 1 / scale to cancel the scale in the matrix rows: at scale
        // 0.5 it has length 2, rows have length 0.5, and the dot products are plain cosines.
        const f32 k = len * model->scale;
        d = {{-P.x / k, -P.y / k, -P.z / k}};
    }
    const f32 e = acosf(d.x * m->m[1][0] + d.y * m->m[1][1] + d.z * m->m[1][2]);
    // Angle around the axis of row 1. When the direction lies along that axis, sinf(e) can be zero
    // and the result not a number.
    f32 h = acosf(-(d.x * m->m[2][0] + d.y * m->m[2][1] + d.z * m->m[2][2]) / sinf(e));
    // acosf covers half a turn; the sign along row 0 picks the other half, so 1.0 becomes about
    // 5.28.
    if (d.x * m->m[0][0] + d.y * m->m[0][1] + d.z * m->m[0][2] > 0.0f) h = TWO_PI_F - h;
    if (!(h == h)) h = 0.0f; // looking straight along the flash's axis
    // Random size factor from 0.75 to about 1.246, drawn anew each time so that the flash
    // flickers.
    const f32 L = 0.75f + (f32)(randomByte() & 0x7F) / 256.0f;
    if (!vtxallocator) {
        printf("dogfnegx: no vtx allocator!\n");
        return;
    }
    Vertex *v = vtxallocator(4);
    for (s32 k = 0; k < 4; k++) v[k] = g_GunfireVertexTemplate;
    const f32 ca = cosf(h), sa = sinf(h), ce = cosf(e), se = sinf(e);
    const f32 Sx = r->Size.x, Sy = r->Size.y, Sz = r->Size.z, Ox = r->Offset.x, Oy = r->Offset.y, Oz = r->Offset.z;
    const f32 wx = Sx * L * ca / 2.0f, wz = Sz * L * sa / 2.0f;
    const f32 hx = Sx * L * ce * sa / 2.0f, hz = Sz * L * ce * ca / 2.0f, hy = Sy * L * se / 2.0f;
    // The centre sits half the scaled width below Offset.x: with Size.x = 40 and L = 1 it is 20
    // less. A larger L thus pushes the centre further from the offset.
    const f32 K = Ox - Sx * L / 2.0f;
    setPos(&v[0], K - wx - hx, Oy - hy, Oz + wz - hz);
    setPos(&v[1], K - wx + hx, Oy + hy, Oz + wz + hz);
    setPos(&v[2], K + wx + hx, Oy + hy, Oz - wz + hz);
    setPos(&v[3], K + wx - hx, Oy - hy, Oz - wz - hz);
    put(ctx, CMD_SEG5, addr(r->BaseAddr));
    sImageTableEntry *img = (sImageTableEntry *)r->Image;
    if (img) {
        // Cutting to 16 bits keeps the low 6 bits of the byte, which leaves 64 angles spaced 1024
        // apart.
        const u16 angle = (u16)(randomByte() << 10);
        // Texture coordinates count 1/32 texels, so 16 * W is the middle of the image.
        const s32 W = img->width, mid = 16 * W;
        // Half the image's diagonal, turned by the angle. For W = 32 and a cosine of 32767 this is
        // 723, about 22.6 texels, so the corners of the square image land on the quad's corners.
        const s32 cu = (W * coss(angle) * 181) >> 18, su = (W * sins(angle) * 181) >> 18;
        const s32 st[4][2] = {{mid - cu, mid - su}, {mid + su, mid - cu}, {mid + cu, mid + su}, {mid - su, mid + cu}};
        for (s32 k = 0; k < 4; k++) {
            v[k].s = (s16)st[k][0];
            v[k].t = (s16)st[k][1];
        }
        texSelect(&ctx->gdl, img, TEXSEL_EFFECT, ctx->zbufferenabled, TEXSEL_UL);
    } else {
        texSelect(&ctx->gdl, nullptr, TEXSEL_PLAIN, ctx->zbufferenabled, TEXSEL_UL);
    }
    drawQuad(ctx, m, v);
}

// The pieces meet without a jump: 50 gives 1.25, 100 gives 1.0, and 300 gives 0, where the shadow
// has shrunk to a point.
f32 modelShadowSizeScale(f32 height) {
    if (height < 50.0f) return 1.25f;
    if (height <= 300.0f) return (300.0f - height) / 200.0f;
    return 0.0f;
}

// The image row of the first shadows and, once its texture is loaded, the
// pool that holds its record: a shadow drawn with the wrong texels is
// usually a texture found in the wrong pool.
static void shadowDump(const sImageTableEntry *img) {
    static s32 dumped;
    if (dumped >= SHADOW_DUMP_MAX || !getenv("QV_DUMP_JARN")) return;
    dumped++;
    // The field holds a texture number until the texels are loaded and their address afterwards;
    // values above the highest number are addresses.
    const bool loaded = img->texturenum > TEX_NUMBER_MAX_WORD;
    const u8 *data = loaded ? (const u8 *)(uintptr_t)img->texturenum : nullptr;
    // A loaded texture's number sits 8 bytes before its texels.
    const s32 num = loaded ? (s32)(data[-8] | data[-7] << 8) : (s32)img->texturenum;
    const f32 row[6] = {(f32)num, (f32)img->width, (f32)img->height, (f32)img->format, (f32)img->depth, (f32)img->level};
    qv_dbg_vec("shadowimg idx/w/h/fmt/depth/lvl", row, 6);
    if (!loaded) return;
    texpool *modelPool = portModelTexPool();
    const tex *global = texFindInPool(num, nullptr);
    // A null pool selects the one reported as global, so without a model pool the search is
    // skipped and not reported as a hit there.
    const tex *model = modelPool ? texFindInPool(num, modelPool) : nullptr;
    const f32 pools[3] = {(f32)num, global ? 1.0f : 0.0f, model ? 1.0f : 0.0f};
    qv_dbg_vec("shadowpool num/global/model", pools, 3);
    static_assert(sizeof(tex) == 2 * sizeof(Gfx), "a texture record dumps as two commands");
    if (global) qv_dbg_gfxdump("shadowrec-global", (const Gfx *)global, 2);
    if (model) qv_dbg_gfxdump("shadowrec-model", (const Gfx *)model, 2);
}

void doshadow(ModelRenderData *ctx, Model *model, ModelNode *node) {
    if (!(ctx->flags & MODEL_RENDER_TRANSLUCENT) || g_ShadowAlpha < 1) return;
    const ModelRoData_ShadowRecord *r = &node->Data->Shadow;
    const ModelRwData_HeaderRecord *root =
        modelPtrUsable(r->Header) ? (const ModelRwData_HeaderRecord *)modelGetNodeRwData(model, r->Header) : nullptr;
    const Mtxf *m = modelFindNodeMtx(model, node, 0);
    if (!root || !m) return;
    // Height of the model above the ground, which sets both the size of the shadow and how far
    // down it is placed.
    const f32 c = root->pos.y - root->ground;
    s32 alpha = g_ShadowAlpha;
    // These prop types fade with the top byte of envcolour: alpha 100 with a byte of 128 gives 50.
    if (ctx->PropType == 3 || ctx->PropType == 8) alpha = (s32)((u32)alpha * env0(ctx) / 255);
    // Vertex alpha is one byte, and without the clamp 300 would wrap to 44.
    if (alpha > 255) alpha = 255;
    const f32 f = modelShadowSizeScale(c);
    const f32 sx = r->size.x * f, sy = r->size.y * f;
    if (!vtxallocator) {
        printf("doshadow: no vtx allocator!\n");
        return;
    }
    Vertex *v = vtxallocator(4);
    // Dividing by scale turns the drop to the ground into model units. With depth testing the quad
    // is raised by 2 to keep it off the ground's own depth: c = 100 and scale 0.5 give -196.
    const f32 y = (ctx->zbufferenabled ? 2.0f - c : -c) / model->scale;
    const f32 corner[4][2] = {{-sx, -sy}, {-sx, sy}, {sx, sy}, {sx, -sy}};
    for (s32 k = 0; k < 4; k++) {
        v[k] = g_ShadowVertexTemplate;
        v[k].rgba[3] = (u8)alpha;
        // The record's pos and size are flat, so their y goes into the vertex's z.
        setPos(&v[k], r->pos.x + corner[k][0], y, r->pos.y + corner[k][1]);
    }
    put(ctx, CMD_SEG5, addr(r->BaseAddr));
    sImageTableEntry *img = (sImageTableEntry *)r->image;
    if (img) {
        shadowDump(img);
        // One unit short of the full width keeps the edge inside the last texel: a width of 64
        // gives 2047.
        const s16 W = (s16)(32 * img->width - 1), H = (s16)(32 * img->height - 1);
        const s16 st[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        for (s32 k = 0; k < 4; k++) {
            v[k].s = st[k][0];
            v[k].t = st[k][1];
        }
        texSelect(&ctx->gdl, img, TEXSEL_EFFECT, ctx->zbufferenabled, TEXSEL_UL);
    } else {
        texSelect(&ctx->gdl, nullptr, TEXSEL_PLAIN, ctx->zbufferenabled, TEXSEL_UL);
    }
    drawQuad(ctx, m, v);
}

void dorottex(ModelRenderData *ctx, Model *, ModelNode *node) {
    const ModelRoData_DisplayListPrimaryRecord *r = &node->Data->DisplayListPrimary;
    if (!r->Primary || r->numVertices <= 0) return;
    if (!vtxallocator) {
        printf("dorottex: no vtx allocator!\n");
        return;
    }
    // numVertices counts groups of four, so 3 asks for 12 vertices.
    Vertex *out = vtxallocator(4 * r->numVertices);
    put(ctx, CMD_SEG4, addr(out));
    put(ctx, CMD_SEG5, addr(r->BaseAddr));
    put(ctx, CMD_FOG, 0);
    // The call is recorded before the vertices are filled in below, which relies on the list being
    // run after this function has returned.
    put(ctx, CMD_CALL, addr(r->Primary));
    for (s32 q = 0; q < r->numVertices; q++) {
        const u16 angle = (u16)(randomGetNext() << 10);
        const u32 d = randomGetNext();
        const u32 e = randomGetNext() & 0xFFFF;
        // The same half diagonal as the gunfire flash with W fixed at 32 (32 * 181 = 5792),
        // centred on 512.
        const s32 b = (coss(angle) * 5792) >> 18, c = (sins(angle) * 5792) >> 18;
        const s32 st[4][2] = {{512 - b, 512 - c}, {512 + c, 512 - b}, {512 + b, 512 + c}, {512 - c, 512 + b}};
        // For about half the quads the positions move on by one corner while the texture
        // coordinates stay in place.
        const s32 shift = (d & 0x80000000u) ? 1 : 0;
        // Scales the quad toward the model-space origin by a factor from 1.0 down to just above
        // 0.75.
        const f32 k = (f32)(0x10000 - (e & 0x3FFF)) / 65536.0f;
        const Vertex *src = &r->Vertices[4 * q];
        for (s32 i = 0; i < 4; i++) {
            Vertex *v = &out[4 * q + i];
            *v = src[i];
            const Vertex *from = &src[(i + shift) & 3];
            setPos(v, from->coord[0] * k, from->coord[1] * k, from->coord[2] * k);
            v->s = (s16)st[i][0];
            v->t = (s16)st[i][1];
        }
    }
}

// ---- the walk ----

void modelRenderNode(ModelRenderData *ctx, Model *model, ModelNode *node) {
    // HEAD is let through without a record because its relink works from the read-write words.
    if (!modelPtrUsable(node->Data) && MODELNODE_KIND(node) != MODELNODE_OPCODE_HEAD) return;
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_DL: modelRenderNodeGundl(ctx, node); break;
    case MODELNODE_OPCODE_OP07: dotube(ctx, model, node); break;
    case MODELNODE_OPCODE_LOD: modelApplyDistanceRelations(model, node); break;
    case MODELNODE_OPCODE_BSP: modelApplyReorderRelations(model, node); break;
    case MODELNODE_OPCODE_GUNFIRE: dogfnegx(ctx, model, node); break;
    case MODELNODE_OPCODE_SHADOW: doshadow(ctx, model, node); break;
    case MODELNODE_OPCODE_SWITCH: modelApplyToggleRelations(model, node); break;
    case MODELNODE_OPCODE_DLPRIMARY:
        // The pass is tested here, as dorottex itself does not look at the flags.
        if (!ctx->unk18 && (ctx->flags & MODEL_RENDER_TRANSLUCENT)) dorottex(ctx, model, node);
        break;
    case MODELNODE_OPCODE_HEAD: modelApplyHeadRelations(model, node); break;
    case MODELNODE_OPCODE_DLCOLLISION: modelRenderNodeDl(ctx, model, node); break;
    default: break;
    }
}

void subdraw(ModelRenderData *ctx, Model *model) {
    if (!ctx->gdl) {
        printf("subdraw: no gfxlist!\n");
        return;
    }
    ModelFileHeader *h = model->obj;
    if (!h || !h->isLoaded) {
        printf("subdraw: object not initialised! (0x%X)\n", (u32)(uintptr_t)h);
        return;
    }
    put(ctx, CMD_SEG3, addr(model->render_pos));
    ModelNode *root = h->RootNode;
    // When the root hangs under another node, the climb stops at that parent and does not go on
    // into the outer tree.
    ModelNode *stop = modelPtrUsable(root) ? root->Parent : nullptr;
    s32 steps = 0;
    // The step limit ends the walk even if damaged links form a loop.
    for (ModelNode *n = root; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;) {
        modelRenderNode(ctx, model, n);
        // Child is read after the node was handled, since LOD, BSP, switch and head nodes may just
        // have changed it.
        if (n->Child) {
            n = n->Child;
            continue;
        }
        while (n && n != stop && !n->Next) n = n->Parent;
        // Climbing back to stop, or past the last parent, means that the whole tree has been
        // visited.
        if (!n || n == stop) break;
        n = n->Next;
    }
}
