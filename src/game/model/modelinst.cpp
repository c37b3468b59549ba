// Model instances and their per-node data words.
#include "game/model/modelinst.h"

#include "game/model/modelfile.h"
#include "memp.h"
#include "port_console.h"

#include <stdio.h>
#include <string.h>

// Hands out model instances from two pools, one plain and one with animation fields, and resolves
// the words that nodes keep per instance. A slot is free while obj is null; rwdatalen and datas
// describe the block it owns. Instantiation picks a slot, sets obj and datas, then walks the node
// tree to give the words their defaults. A head is attached after that, since the defaults clear
// the head node's words. The accessors at the end use the same lookup for the root's position and
// heading, while group origins sit in node data that instances share.
ModelSlot *g_ModelSlots;
s32 g_MaxModelSlots;
AnimModelSlot *g_AnimModelSlots;
s32 g_MaxAnimModelSlots;
// Nonzero lets slotTake allocate blocks and whole instances; at 0 it reuses what the pools hold.
s32 g_ModelIsLvResetting;

#define TWO_PI_F 6.2831855f

// With both counts at 0 slotTake does not look into the pools, so the pool pointers, which are
// left as they were, go unread.
void modelmgrResetSlotCounts(void) {
    g_MaxModelSlots = 0;
    g_MaxAnimModelSlots = 0;
}

void modelmgrSetLevelResetting(s32 flag) { g_ModelIsLvResetting = flag; }

// Stage-bank memory for an instance or a block, or null when neither the
// stage bank nor the permanent bank it spills into has the room (the bank
// would otherwise stop the program).
static void *stageAlloc(u32 bytes) {
    if (mempGetBankSizeLeft(MEMPOOL_STAGE) < bytes && mempGetBankSizeLeft(MEMPOOL_PERMANENT) < bytes) return nullptr;
    return mempAllocBytesInBank(bytes, MEMPOOL_STAGE);
}

// Rounds up to a multiple of 16 bytes: 5 words are 20 bytes and take 32, while 4 words take
// exactly 16.
static u32 blockBytes(s32 words) { return ((u32)words * 4 + 15) & ~15u; }
static u32 *blockFor(s32 words) { return (u32 *)mempAllocBytesInBank(blockBytes(words), MEMPOOL_STAGE); }

// A free slot: no file, no block, the given length.
static void slotClear(Model *m, bool animated, s32 words) {
    memset(m, 0, animated ? MODEL_ANIM_BYTES : MODEL_PLAIN_BYTES);
    // -1 marks a slot without a block. It is below any positive numRecords, so during play such a
    // slot goes just to headers that need no words.
    m->rwdatalen = (s16)(words > 0 ? words : -1);
    m->datas = words > 0 ? blockFor(words) : nullptr;
}

// The first n slots start without a block and get one in slotTake during the load. With n = 50 the
// pool has 80 slots, and slots 50 to 79 are the spares; slotTake relies on the spares being last.
void modelmgrAllocateModelSlots(s32 n) {
    const s32 total = n + MODEL_SPARE_PLAIN_SLOTS;
    g_ModelSlots = (ModelSlot *)mempAllocBytesInBank((u32)total * MODEL_PLAIN_BYTES, MEMPOOL_STAGE);
    g_MaxModelSlots = total;
    for (s32 i = 0; i < total; i++) slotClear((Model *)&g_ModelSlots[i], false, i < n ? 0 : MODEL_SPARE_PLAIN_WORDS);
}

void modelmgrAllocateAnimModelSlots(s32 n) {
    const s32 total = n + MODEL_SPARE_ANIM_SLOTS;
    g_AnimModelSlots = (AnimModelSlot *)mempAllocBytesInBank((u32)total * MODEL_ANIM_BYTES, MEMPOOL_STAGE);
    g_MaxAnimModelSlots = total;
    for (s32 i = 0; i < total; i++) slotClear(&g_AnimModelSlots[i], true, i < n ? 0 : MODEL_SPARE_ANIM_WORDS);
}

// rwdatalen is the capacity of the block, not what its last user needed: a 20-word spare takes a
// header of 20 records but not one of 21.
bool modelmgrCanSlotFitRwdata(const Model *slot, const ModelFileHeader *header) {
    return header->numRecords <= 0 || slot->rwdatalen >= header->numRecords;
}

// The slot an instance of header takes: outside a stage load the first free
// slot that fits; during one the first free slot before the spares (with a
// new block), else a new instance. Null when there is none.
static Model *slotTake(ModelFileHeader *header, bool animated) {
    const s32 count = animated ? g_MaxAnimModelSlots : g_MaxModelSlots;
    const s32 spares = animated ? MODEL_SPARE_ANIM_SLOTS : MODEL_SPARE_PLAIN_SLOTS;
    const u32 stride = animated ? MODEL_ANIM_BYTES : MODEL_PLAIN_BYTES;
    u8 *base = animated ? (u8 *)g_AnimModelSlots : (u8 *)g_ModelSlots;
    const s32 need = header->numRecords;
    if (!g_ModelIsLvResetting) {
        for (s32 i = 0; i < count; i++) {
            Model *m = (Model *)(base + (u32)i * stride);
            // No memory is taken during play: the slot comes with the block it already has, which
            // may be longer than needed.
            if (!m->obj && modelmgrCanSlotFitRwdata(m, header)) return m;
        }
        return nullptr;
    }
    Model *m = nullptr;
    // Stops short of the spares, because a slot picked here gets a new block in place of its own,
    // and the spares' blocks are meant for play.
    for (s32 i = 0; i < count - spares; i++) {
        Model *s = (Model *)(base + (u32)i * stride);
        if (!s->obj) {
            m = s;
            break;
        }
    }
    u32 *block = nullptr;
    // Taken before the slot is touched, so a failure here leaves the slot free and unchanged.
    if (need > 0 && !(block = (u32 *)stageAlloc(blockBytes(need)))) return nullptr;
    if (!m) {
        // This instance lies outside the pools, so the searches above do not find it again once
        // its obj is cleared.
        m = (Model *)stageAlloc(stride);
        if (!m) return nullptr;
        memset(m, 0, stride);
    }
    m->rwdatalen = (s16)(need > 0 ? need : -1);
    m->datas = block;
    return m;
}

Model *modelmgrInstantiateModel(ModelFileHeader *header) {
    Model *m = slotTake(header, false);
    if (!m) return nullptr;
    // modelInit sets rwdatalen to -1. The length is put back afterwards because modelAttachPart
    // and later slot searches test it as the block's capacity.
    const s16 len = m->rwdatalen;
    modelInit(m, header, m->datas);
    m->rwdatalen = len;
    return m;
}

Model *modelmgrInstantiateModelWithAnim(ModelFileHeader *header) {
    Model *m = slotTake(header, true);
    if (!m) return nullptr;
    const s16 len = m->rwdatalen;
    animInit(m, header, m->datas);
    m->rwdatalen = len;
    return m;
}

// obj and datas are set before the walk, which finds each node's words through datas. rwdatalen
// ends at -1, so a caller that passes a block of its own has to set the length before attaching a
// head.
void modelInit(Model *model, ModelFileHeader *header, u32 *datas) {
    model->datas = datas;
    model->obj = header;
    model->rwdatalen = -1;
    model->attachedto = nullptr;
    model->attachedto_objinst = nullptr;
    model->scale = 1.0f;
    portModelAuditWalk(header, header->RootNode);
    modelInitRwData(model, header->RootNode);
}

// Needs a full animated slot: the fields set here lie past the end of a plain one.
void animInit(Model *model, ModelFileHeader *header, u32 *datas) {
    modelInit(model, header, datas);
    model->anim = nullptr;
    model->anim2 = nullptr;
    model->speed = model->speed2 = model->playspeed = model->anim_translation_scale = 1.0f;
    model->animlooping = 0;
    model->animflipfunc = nullptr;
    model->unk9c = 0;
    model->unka0 = nullptr;
    // With unk84 at 0 the joints follow anim alone, and with unk2c and unk5c at 0 no second frame
    // is loaded or tweened towards.
    model->unk2c = model->timespeed = model->unk5c = model->unk7c = model->unk84 = model->unk88 = model->unkb0 = 0.0f;
    model->endframe = model->unk6c = -1.0f;
}

// A null obj is what frees the slot. The block and its length stay, so slotTake can hand both to
// the next instance that fits.
void clear_model_obj(Model *model) { model->obj = nullptr; }
void clear_aircraft_model_obj(Model *model) { model->obj = nullptr; }

// ---- rw-data ----

static s32 nodeRwIndex(const ModelNode *node) {
    const ModelRoData *d = node->Data;
    // 0 is also a real position in the block, so the result does not tell whether a node has
    // words; modelInitRwData checks the kind itself before it writes.
    if (!modelPtrUsable(d)) return 0;
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_HEADER: return d->Header.RwDataIndex;
    case MODELNODE_OPCODE_OP07: return d->Op07.RwDataIndex;
    case MODELNODE_OPCODE_LOD: return d->LOD.RwDataIndex;
    case MODELNODE_OPCODE_BSP: return d->BSP.RwDataIndex;
    case MODELNODE_OPCODE_OP11: return d->Op11.RwDataIndex;
    case MODELNODE_OPCODE_GUNFIRE: return d->Gunfire.RwDataIndex;
    case MODELNODE_OPCODE_SWITCH: return d->Switch.RwDataIndex;
    case MODELNODE_OPCODE_HEAD: return d->Head.RwDataIndex;
    case MODELNODE_OPCODE_DLCOLLISION: return d->DisplayListCollision.RwDataIndex;
    default: return 0;
    }
}

// Heads hang on bodies, and a part could hang on a head: deeper than this
// the parent links loop.
#define MODEL_HEAD_DEPTH_MAX 8

// Climbs from the node's parent to the nearest head node, whose second word is the base of the
// words below it; with no head above, the base is the instance's datas. A node with index 5 under
// a head whose words start at datas + 40 gets datas + 45. Since the climb starts above the node, a
// head node's own words come from the model that holds it.
static u32 *nodeRwData(Model *model, ModelNode *node, s32 depth) {
    const s32 index = nodeRwIndex(node);
    s32 steps = 0;
    for (ModelNode *p = node->Parent; modelPtrUsable(p); p = p->Parent) {
        if (++steps > MODEL_WALK_MAX_STEPS || depth >= MODEL_HEAD_DEPTH_MAX) {
            portModelAuditReport("modelGetNodeRwData:parent-cycle?", p, model, node);
            return nullptr;
        }
        if (MODELNODE_KIND(p) != MODELNODE_OPCODE_HEAD) continue;
        u32 *head = nodeRwData(model, p, depth + 1);
        // The second word is 0 until a part is attached, and adding the index to it would give a
        // small invalid address instead of null.
        if (!head || !head[1]) return nullptr;
        return (u32 *)(uintptr_t)head[1] + index;
    }
    return model->datas ? model->datas + index : nullptr;
}

u32 *modelGetNodeRwData(Model *model, ModelNode *node) { return nodeRwData(model, node, 0); }

// True when node lies in the tree of root or its siblings: hanging that
// tree on node would make node its own ancestor.
static bool nodeUnderTree(ModelNode *node, ModelNode *root) {
    s32 steps = 0;
    for (ModelNode *p = node; modelPtrUsable(p); p = p->Parent) {
        // Both loops share the count, and running out counts as true, so modelAttachPart refuses a
        // tree whose links form a ring.
        if (++steps > MODEL_WALK_MAX_STEPS) return true;
        for (ModelNode *r = root; modelPtrUsable(r); r = r->Next) {
            if (r == p) return true;
            if (++steps > MODEL_WALK_MAX_STEPS) return true;
        }
    }
    return false;
}

ModelRwData_HeaderRecord *modelGetRootRwData(Model *model) {
    ModelNode *root = model->obj ? model->obj->RootNode : nullptr;
    if (!root || MODELNODE_KIND(root) != MODELNODE_OPCODE_HEADER) return nullptr;
    return (ModelRwData_HeaderRecord *)modelGetNodeRwData(model, root);
}


void modelInitRwData(Model *model, ModelNode *node) {
    if (!node) return;
    // Climbing back to this node ends the walk. For a head's tree it is the body's head node, so
    // the walk does not run on into the body and reset its words.
    ModelNode *stop = node->Parent;
    s32 steps = 0;
    for (ModelNode *n = node; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;) {
        ModelRoData *d = modelPtrUsable(n->Data) ? n->Data : nullptr;
        bool descend = true;
        u32 *w = nullptr;
        const u32 kind = MODELNODE_KIND(n);
        if (d) {
            switch (kind) {
            case MODELNODE_OPCODE_HEADER:
            case MODELNODE_OPCODE_OP07:
            case MODELNODE_OPCODE_LOD:
            case MODELNODE_OPCODE_BSP:
            case MODELNODE_OPCODE_OP11:
            case MODELNODE_OPCODE_GUNFIRE:
            case MODELNODE_OPCODE_SWITCH:
            case MODELNODE_OPCODE_HEAD:
            case MODELNODE_OPCODE_DLCOLLISION: w = modelGetNodeRwData(model, n); break;
            default: break;
            }
        }
        if (w) {
            switch (kind) {
            case MODELNODE_OPCODE_HEADER: {
                // Word 22 survives the reset; the rest of the record becomes 0.
                const u32 keep = w[22];
                memset(w, 0, MODEL_HEADER_RW_WORDS * 4);
                w[22] = keep;
                break;
            }
            case MODELNODE_OPCODE_OP07: w[0] = 0; break;
            case MODELNODE_OPCODE_LOD:
                w[0] = 0;
                // Linked even though the word says hidden, so that the walk reaches the nodes
                // below and sets their words too. distanceChoice sets the link anew later.
                n->Child = d->LOD.Affects;
                break;
            case MODELNODE_OPCODE_BSP:
                w[0] = 0;
                modelApplyReorderRelationsByArg(n, 0);
                break;
            case MODELNODE_OPCODE_OP11:
            // The value is 16 bits wide, so the other half of the word keeps its content.
            case MODELNODE_OPCODE_GUNFIRE: *(s16 *)w = 0; break;
            case MODELNODE_OPCODE_SWITCH:
                w[0] = 1;
                n->Child = d->Switch.Controls;
                break;
            case MODELNODE_OPCODE_HEAD:
                w[0] = w[1] = 0;
                break;
            case MODELNODE_OPCODE_DLCOLLISION:
                // The instance starts on the vertices and display list of the node data, shared
                // with other instances until these words are changed.
                w[0] = (u32)(uintptr_t)d->DisplayListCollision.Vertices;
                w[1] = (u32)(uintptr_t)d->DisplayListCollision.Primary;
                break;
            default: break;
            }
        }
        // A head's subtree is another model's, with words of its own.
        if (kind == MODELNODE_OPCODE_HEAD) descend = false;
        if (descend && n->Child) {
            n = n->Child;
            continue;
        }
        while (n && !n->Next) {
            n = n->Parent;
            if (n == stop) n = nullptr;
        }
        if (n) n = n->Next;
    }
}

// ---- heads ----

s32 modelAttachPart(Model *model, ModelFileHeader *header, ModelNode *headNode, ModelFileHeader *child) {
    u32 *hw = modelGetNodeRwData(model, headNode);
    if (!hw || !child->RootNode) {
        portModelAuditReport("modelAttachPart:head words", hw, model, headNode);
        return 0;
    }
    // A part whose tree holds the node it would hang on (a body given as
    // its own head) would link the tree into a ring.
    if (child == header || nodeUnderTree(headNode, child->RootNode)) {
        portConLogf("qv: model: model %p cannot hang on a node of its own tree - not attached\n", (void *)child);
        return 0;
    }
    // The parent's own words, whatever the callers added to numRecords for
    // the head: the head's words go right after them, and attaching again
    // (another instance of the same body) leaves the count as it is.
    const s32 own = header->isLoaded ? header->numOwnRecords : header->numRecords;
    const s32 count = modelCalculateRwDataIndexes(child->RootNode);
    // The tests come before the writes to hw and headNode, so a refusal leaves the head node as it
    // was. With own = 40 and count = 12 the block must hold 52 words, and the head's take 40 to
    // 51.
    if (model->rwdatalen < own + count) {
        portModelAuditReport("modelAttachPart:rwdata too small", model->datas, model, child);
        return 0;
    }
    hw[0] = (u32)(uintptr_t)child;
    hw[1] = (u32)(uintptr_t)(model->datas + own);
    // These links lie in the node tree that instances share, so they show the latest attachment.
    // What belongs to this instance is in hw, from which modelApplyHeadRelations restores the
    // links.
    headNode->Child = child->RootNode;
    for (ModelNode *n = child->RootNode; n; n = n->Next) n->Parent = headNode;
    // Instances made later from this header then ask slotTake for enough words to cover the head
    // as well.
    if (header->numRecords < own + count) header->numRecords = (s16)(own + count);
    return count;
}

s32 modelAttachHead(Model *model, ModelNode *headNode, ModelFileHeader *head) {
    if (!modelAttachPart(model, model->obj, headNode, head)) return 0;
    // Has to follow the attachment: the words of the head's nodes are found through their new
    // Parent link and the base stored in the head node's words.
    modelInitRwData(model, head->RootNode);
    return 1;
}

// ---- accessors ----

void modelSetScale(Model *model, f32 scale) { model->scale = scale; }
void modelSetAnimTranslationScale(Model *model, f32 scale) { model->anim_translation_scale = scale; }

f32 getinstsize(Model *model) {
    if (!model) {
        printf("getinstsize: no objinst!\n");
        return 0.0f;
    }
    if (!model->obj) {
        printf("getinstsize: no objdesc!\n");
        return 0.0f;
    }
    return model->obj->BoundingVolumeRadius * model->scale;
}

// The two group halves were converted as 16-bit fields: the float they form
// on the console has the first half on top.
f32 modelHeaderGroupsAsF32(const ModelRoData_HeaderRecord *r) {
    // For example, halves 0x42C8 and 0x0000 join to 0x42C80000, which is 100.0.
    const u32 bits = (u32)r->Group1 << 16 | r->Group2;
    f32 v;
    memcpy(&v, &bits, 4);
    return v;
}

// Climbs from the node to the nearest one whose kind stores a size, passing over nodes without
// data. A radius of 30 at model scale 0.5 gives 15; the result is 0 when nothing up to the top has
// a size.
f32 getjointsize(Model *model, ModelNode *node) {
    if (!model) {
        printf("getjointsize: no objinst!\n");
        return 0.0f;
    }
    for (ModelNode *n = node; n; n = n->Parent) {
        const ModelRoData *d = n->Data;
        if (!d) continue;
        switch (MODELNODE_KIND(n)) {
        case MODELNODE_OPCODE_HEADER: return modelHeaderGroupsAsF32(&d->Header) * model->scale;
        case MODELNODE_OPCODE_GROUP:
        case MODELNODE_OPCODE_OP03: return d->Group.BoundingVolumeRadius * model->scale;
        case MODELNODE_OPCODE_SHADOW: return d->Shadow.Scale * model->scale;
        case MODELNODE_OPCODE_INTERLINK: return d->Interlink.Scale * model->scale;
        case MODELNODE_OPCODE_OP11: return d->Op11.BoundingVolumeRadius * model->scale;
        case MODELNODE_OPCODE_GUNFIRE: return d->Gunfire.Scale * model->scale;
        case MODELNODE_OPCODE_OP14: return d->Op14.Scale * model->scale;
        case MODELNODE_OPCODE_OP16: return d->Op16.Scale * model->scale;
        case MODELNODE_OPCODE_GROUPSIMPLE: return d->GroupSimple.BoundingVolumeRadius * model->scale;
        default: break;
        }
    }
    return 0.0f;
}

static void partOffsetGet(Model *model, ModelNode *node, coord3d *out) {
    out->x = out->y = out->z = 0.0f;
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_HEADER: {
        const u32 *w = modelGetNodeRwData(model, node);
        if (w) *out = ((const ModelRwData_HeaderRecord *)w)->pos;
        break;
    }
    case MODELNODE_OPCODE_GROUP:
    case MODELNODE_OPCODE_OP03:
        if (node->Data) *out = node->Data->Group.Origin;
        break;
    case MODELNODE_OPCODE_GROUPSIMPLE:
        if (node->Data) *out = node->Data->GroupSimple.Origin;
        break;
    default: break;
    }
}

static void partOffsetSet(Model *model, ModelNode *node, const coord3d *pos) {
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_HEADER: {
        ModelRwData_HeaderRecord *r = (ModelRwData_HeaderRecord *)modelGetNodeRwData(model, node);
        if (!r) break;
        // Measured before pos is overwritten. The four other stored positions move by the same
        // horizontal step, so they keep their place relative to the root: going from x = 10 to x =
        // 13 adds 3 to the x of each. Their heights stay.
        const f32 dx = pos->x - r->pos.x, dz = pos->z - r->pos.z;
        r->pos = *pos;
        coord3d *keys[4] = {&r->unk24, &r->unk34, &r->unk40, &r->unk4c};
        for (coord3d *k : keys) {
            k->x += dx;
            k->z += dz;
        }
        break;
    }
    case MODELNODE_OPCODE_GROUP:
    case MODELNODE_OPCODE_OP03:
        // Written to the shared node data, so other instances with this node get the new origin as
        // well.
        if (node->Data) node->Data->Group.Origin = *pos;
        break;
    case MODELNODE_OPCODE_GROUPSIMPLE:
        if (node->Data) node->Data->GroupSimple.Origin = *pos;
        break;
    default: break;
    }
}

void getpartoffset(Model *model, ModelNode *node, coord3d *out) {
    out->x = out->y = out->z = 0.0f;
    if (!model) {
        printf("getpartoffset: no objinst!\n");
    } else if (!node) {
        printf("getpartoffset: no partdesc!\n");
    } else {
        partOffsetGet(model, node, out);
    }
}

void setpartoffset(Model *model, ModelNode *node, const coord3d *pos) {
    if (!model) {
        printf("setpartoffset: no objinst!\n");
    } else if (!node) {
        printf("setpartoffset: no partdesc!\n");
    } else {
        partOffsetSet(model, node, pos);
    }
}

void getsuboffset(Model *model, coord3d *out) {
    out->x = out->y = out->z = 0.0f;
    if (!model) {
        printf("getsuboffset: no objinst!\n");
    } else if (!model->obj) {
        printf("getsuboffset: objinst has no object!\n");
    } else if (model->obj->RootNode) {
        // A model without a root reads as the zeros set above, with no message.
        partOffsetGet(model, model->obj->RootNode, out);
    }
}

void setsuboffset(Model *model, const coord3d *pos) {
    if (!model) {
        printf("setsuboffset: no objinst!\n");
    } else if (!model->obj) {
        printf("setsuboffset: objinst has no object!\n");
    } else if (model->obj->RootNode) {
        partOffsetSet(model, model->obj->RootNode, pos);
    }
}

// The root's words for the heading accessors, after their messages.
static ModelRwData_HeaderRecord *rootWordsFor(Model *model, const char *who) {
    if (!model) {
        printf("%s: no objinst!\n", who);
        return nullptr;
    }
    if (!model->obj) {
        printf("%s: objinst has no object!\n", who);
        return nullptr;
    }
    if (!model->obj->RootNode) {
        printf("%s: objinst has no root part!\n", who);
        return nullptr;
    }
    // Also null, without a message, when the root is not a header or the instance has no block;
    // getsubroty then gives 0 and setsubroty does nothing.
    return modelGetRootRwData(model);
}

f32 getsubroty(Model *model) {
    const ModelRwData_HeaderRecord *r = rootWordsFor(model, "getsubroty");
    return r ? r->subroty : 0.0f;
}

// One subtraction is enough for the sum of two angles that are each below a full turn. Negative
// values come back unchanged.
static f32 wrapOnce(f32 a) { return a >= TWO_PI_F ? a - TWO_PI_F : a; }

void setsubroty(Model *model, f32 angle) {
    ModelRwData_HeaderRecord *r = rootWordsFor(model, "setsubroty");
    if (!r) return;
    // The change is taken as a forward turn, which assumes both angles lie from 0 to a full turn,
    // and the two other stored angles turn by the same amount. From 6.0 to 0.5 it is -5.5 + 6.283
    // = 0.783, so a stored 6.0 becomes 6.783 and wraps to 0.5.
    f32 d = angle - r->subroty;
    if (d < 0.0f) d += TWO_PI_F;
    r->unk30 = wrapOnce(r->unk30 + d);
    r->unk20 = wrapOnce(r->unk20 + d);
    r->subroty = angle;
}
