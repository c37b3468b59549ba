// Hit tests against model parts and the joint lists that order body parts
// far to near.
#include "game/model/modelhit.h"

#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "port_gfx_game.h"

#include <stdio.h>

// Fixed pool: entries are relinked between the free list and callers' lists, never allocated.
ModelHitEntry g_ModelHitEntries[MODEL_HIT_ENTRY_COUNT];
// Head of the free list, null once the pool is used up. Its prev must stay null, because the first
// entry taken from here becomes the first entry of a run and keeps that prev.
ModelHitEntry *g_ModelHitFreeList;

// Depths at or below this are never picked by the sort.
#define HIT_SORT_FLOOR (-4294967296.0f)
// The nudges of the attachment adjustment: just enough to order two depths
// that were equal or the wrong way round.
#define HIT_NUDGE_14 (1.0f / 16384.0f)
// Three times this (3/32768) is more than HIT_NUDGE_14 (2/32768), which is more than this alone.
// adjustAttachedDepths relies on that order.
#define HIT_NUDGE_15 (1.0f / 32768.0f)
#define HIT_NUDGE_16 (1.0f / 65536.0f)

// ---- small helpers ----

static f32 dot3(const f32 *a, const f32 *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Null when the node's data cannot be followed; callers test for it before reading any record.
static ModelRoData *nodeData(const ModelNode *n) { return modelPtrUsable(n->Data) ? n->Data : nullptr; }

// Splits a tree into separately sorted pieces: a node of these kinds gets its own list entry, and
// other nodes are drawn with the joint above them. Append, drawing and the ray walk must agree on
// this set, or nodes would be handled twice or not at all.
bool modelHitIsJointKind(u32 kind) {
    switch (kind) {
    case MODELNODE_OPCODE_HEADER:
    case MODELNODE_OPCODE_GROUP:
    case MODELNODE_OPCODE_OP03:
    case MODELNODE_OPCODE_OP11:
    case MODELNODE_OPCODE_GUNFIRE:
    case MODELNODE_OPCODE_SHADOW:
    case MODELNODE_OPCODE_OP14:
    case MODELNODE_OPCODE_INTERLINK:
    case MODELNODE_OPCODE_OP16:
    case MODELNODE_OPCODE_GROUPSIMPLE: return true;
    default: return false;
    }
}

// The pre-order successor inside stop's subtree: a walk that starts at stop
// never leaves through stop's own siblings.
static ModelNode *subtreeNext(ModelNode *n, ModelNode *stop, bool descend) {
    // The child is taken even when n is stop, so a walk can begin at stop and enter its subtree.
    // With a null stop the second test never matches and the walk covers the rest of the tree.
    if (descend && n->Child) return n->Child;
    if (n == stop) return nullptr;
    return modelTreeNext(n, stop, false);
}

// ---- the pool and lists ----

void initModelHitEntryFreeList(void) {
    // Puts the whole pool back on the free list, so lists handed out earlier must not be used
    // after this.
    for (s32 i = 0; i < MODEL_HIT_ENTRY_COUNT; i++) {
        g_ModelHitEntries[i].next = i + 1 < MODEL_HIT_ENTRY_COUNT ? &g_ModelHitEntries[i + 1] : nullptr;
        g_ModelHitEntries[i].prev = i > 0 ? &g_ModelHitEntries[i - 1] : nullptr;
    }
    g_ModelHitFreeList = &g_ModelHitEntries[0];
}

static ModelHitEntry *listLast(ModelHitEntry *e) {
    // A list never holds more entries than the pool; the bound keeps a
    // damaged link from looping.
    for (s32 i = 0; e && e->next && i < MODEL_HIT_ENTRY_COUNT; i++) e = e->next;
    return e;
}

// Takes entries from the front of the free list in pre-order. They are already linked to each
// other there, so only the two ends of the run need cutting loose. If the pool runs out, the walk
// stops and the remaining joints get no entry. sortvalue is left stale until
// modelHitEntriesCalcDepths runs.
ModelHitEntry *modelHitEntriesAppend(ModelHitEntry *list, Model *model) {
    if (!model || !model->obj) return list;
    ModelHitEntry *first = g_ModelHitFreeList, *last = nullptr;
    s32 steps = 0;
    for (ModelNode *n = model->obj->RootNode; n && modelPtrUsable(n) && g_ModelHitFreeList;
         n = modelTreeNext(n, nullptr, true)) {
        if (!modelWalkBudget(&steps, n, "modelHitEntriesAppend:node-cycle?")) break;
        if (!modelHitIsJointKind(MODELNODE_KIND(n))) continue;
        last = g_ModelHitFreeList;
        last->model = model;
        last->rootnode = n;
        g_ModelHitFreeList = last->next;
    }
    // Nothing was taken, either for lack of joints or of free entries, so neither list has
    // changed.
    if (!last) return list;
    // The new free head still points back at the last entry taken; clearing it restores the rule
    // that a list's head has a null prev.
    if (g_ModelHitFreeList) g_ModelHitFreeList->prev = nullptr;
    last->next = nullptr;
    if (!list) return first;
    ModelHitEntry *tail = listLast(list);
    tail->next = first;
    first->prev = tail;
    return list;
}

// Splices the list in front of the free list in one piece. The argument must be the current head,
// which after a sort is the pointer the sort returned; otherwise the entries before it are not
// freed.
void modelHitEntriesFree(ModelHitEntry *list) {
    if (!list) return;
    ModelHitEntry *tail = listLast(list);
    tail->next = g_ModelHitFreeList;
    if (g_ModelHitFreeList) g_ModelHitFreeList->prev = tail;
    list->prev = nullptr;
    g_ModelHitFreeList = list;
}

// ---- depths ----

static f32 pointDepth(const Mtxf *m, const coord3d *p) {
    // The matrices lead into the viewer's space, where points ahead have negative z, so a larger
    // result means farther away: z = -300 gives depth 300.
    coord3d v;
    matrix_4x4_transform_vector(m, p, &v);
    return -v.z;
}

// The depth of m's origin, or of the midpoint between it and the origin of
// other's matrix when other has one.
static f32 originDepth(Model *model, const Mtxf *m, ModelNode *other) {
    // With origins at z = -100 and z = -140 the result is 120, so a long part is sorted by its
    // middle, not by the end its joint sits at.
    const Mtxf *o = other ? modelFindNodeMtx(model, other, 0) : nullptr;
    return o ? -(m->m[3][2] + o->m[3][2]) * 0.5f : -m->m[3][2];
}

static f32 entryDepth(const ModelHitEntry *e) {
    Model *model = e->model;
    ModelNode *n = e->rootnode;
    const ModelRoData *d = nodeData(n);
    const u32 kind = MODELNODE_KIND(n);
    // With no readable record the previous sortvalue stays as it was.
    if (!d || !modelHitIsJointKind(kind)) return e->sortvalue;
    const Mtxf *m = modelFindNodeMtx(model, n, 0);
    // A joint without a matrix (none of the game's models has one) sits at
    // the viewer.
    if (!m) return 0.0f;
    switch (kind) {
    case MODELNODE_OPCODE_HEADER: return originDepth(model, m, d->Header.FirstGroup);
    case MODELNODE_OPCODE_GROUP:
    case MODELNODE_OPCODE_OP03: return originDepth(model, m, d->Group.ChildGroup);
    case MODELNODE_OPCODE_OP11: return pointDepth(m, &d->Op11.pos);
    case MODELNODE_OPCODE_GUNFIRE: return pointDepth(m, &d->Gunfire.Offset);
    case MODELNODE_OPCODE_OP14: return pointDepth(m, &d->Op14.pos);
    case MODELNODE_OPCODE_OP16: return pointDepth(m, &d->Op16.pos);
    case MODELNODE_OPCODE_SHADOW: {
        // The record's position has two components, used as x and z. The height is the ground
        // relative to the root's position: ground 10 and pos.y 95 give -85. Without root data the
        // height is 0.
        ModelNode *header = d->Shadow.Header;
        const ModelRwData_HeaderRecord *root =
            modelPtrUsable(header) ? (const ModelRwData_HeaderRecord *)modelGetNodeRwData(model, header) : nullptr;
        coord3d p;
        p.x = d->Shadow.pos.x;
        p.y = root ? root->ground - root->pos.y : 0.0f;
        p.z = d->Shadow.pos.y;
        return pointDepth(m, &p);
    }
    case MODELNODE_OPCODE_INTERLINK: {
        // Of the two end points the nearer one counts, which places the joint later in the
        // far-to-near order.
        const f32 a = pointDepth(m, &d->Interlink.pos), b = pointDepth(m, &d->Interlink.pos2);
        return a < b ? a : b;
    }
    default: return -m->m[3][2];
    }
}

// The last entry of the list that stands for node.
static ModelHitEntry *entryOfNode(ModelHitEntry *list, const ModelNode *node) {
    // Matches on the node alone, not the model, so when two instances share a file the later entry
    // in the list wins. A null node finds nothing, which lets a failed switchNode lookup pass
    // straight through.
    ModelHitEntry *found = nullptr;
    for (ModelHitEntry *e = list; e; e = e->next) {
        if (e->rootnode == node) found = e;
    }
    return found;
}

// The index comes from file data, so it is range-checked here. The result is only compared with
// entries' nodes, never followed.
static ModelNode *switchNode(const ModelFileHeader *h, s16 index) {
    if (!h || !modelPtrUsable(h->Switches) || index < 0 || index >= h->numSwitches) return nullptr;
    return h->Switches[index];
}

// An item held by another instance (the last opcode-16 entry) is drawn in
// front of or behind the holder's three named joints by the side of the item
// the viewer sees: the depths are nudged so the sort puts them in that order.
static void adjustAttachedDepths(ModelHitEntry *list) {
    ModelHitEntry *item = nullptr;
    for (ModelHitEntry *e = list; e; e = e->next) {
        // Requires readable data because the Op16 record is read below without another check.
        if (MODELNODE_KIND(e->rootnode) == MODELNODE_OPCODE_OP16 && nodeData(e->rootnode)) item = e;
    }
    if (!item || !item->model->attachedto) return;
    const ModelNode_Op16Record *r = &item->rootnode->Data->Op16;
    const ModelFileHeader *holder = item->model->attachedto->obj;
    ModelHitEntry *h1 = entryOfNode(list, switchNode(holder, r->nodeindex0c));
    ModelHitEntry *h2 = entryOfNode(list, switchNode(holder, r->nodeindex0e));
    ModelHitEntry *h3 = entryOfNode(list, switchNode(holder, r->nodeindex10));
    const Mtxf *m = modelFindNodeMtx(item->model, item->rootnode, 0);
    // The ordering needs all three joints and the item's matrix; if one is absent, the plain
    // depths stand.
    if (!h1 || !h2 || !h3 || !m) return;

    // Depths before any nudge. The tests below mix these with the current sortvalues on purpose:
    // these tell the original order, those the order reached so far.
    const f32 e = item->sortvalue, d1 = h1->sortvalue, d2 = h2->sortvalue, d3 = h3->sortvalue;
    coord3d p;
    matrix_4x4_transform_vector(m, &r->pos, &p);
    // p runs from the viewer to the item's point, so the sign of t tells whether the item's third
    // axis points back towards the viewer (negative) or away. u does the same for its second axis.
    const f32 t = dot3(p.f, m->m[2]);
    const f32 u = dot3(p.f, m->m[1]);
    // Keeps h2 and h3 in their own order when both are pulled in front of the item. With d2 = 50,
    // d3 = 48 and e = 45, h2 lands at 45 - 2/32768 and h3 at 45 - 3/32768, still the nearer. With
    // d2 <= d3, h3 gets only 1/32768 and stays behind h2.
    const f32 h3Nudge = d2 > d3 ? 3.0f * HIT_NUDGE_15 : HIT_NUDGE_15;

    if (t < 0.0f) {
        // The item must end up nearer than both h2 and h3, so it goes just below the smaller
        // depth: d2 = 50, d3 = 40, e = 45 puts it at 40 - 1/32768.
        if (d2 > d3 && e > d3) item->sortvalue = d3 - HIT_NUDGE_15;
        else if (d2 <= d3 && e > d2) item->sortvalue = d2 - HIT_NUDGE_15;
    } else {
        // The opposite case: the item stays put, and whichever of h2 and h3 lies behind it is
        // brought just in front.
        if (d2 > e) h2->sortvalue = e - HIT_NUDGE_14;
        if (d3 > e) h3->sortvalue = e - h3Nudge;
    }
    // Read again because the step above may have moved the item.
    const f32 v = item->sortvalue;
    if (u < 0.0f) {
        if (d1 < v) {
            // The item is about to drop just below d1. A joint between d1 and the item was nearer
            // than the item and must remain so, hence it moves first and by more: at least 2/65536
            // below d1 against the item's 1/65536.
            if (h2->sortvalue > d1 && h2->sortvalue < v) h2->sortvalue = d1 - HIT_NUDGE_14;
            if (h3->sortvalue > d1 && h3->sortvalue < v) h3->sortvalue = d1 - h3Nudge;
            item->sortvalue = d1 - HIT_NUDGE_16;
        }
    } else if (d1 > v) {
        h1->sortvalue = v - HIT_NUDGE_16;
        // If h1 was nearer than h2 but h2 has since been pulled past it, h1 follows. With e = 40,
        // d1 = 45, d2 = 50 and h2 now at 40 - 4/65536, h1 ends at 40 - 5/65536. The next line does
        // the same for h3, after h1 may have moved.
        if (d2 > d1 && h2->sortvalue < h1->sortvalue) h1->sortvalue = h2->sortvalue - HIT_NUDGE_16;
        if (d3 > d1 && h3->sortvalue < h1->sortvalue) h1->sortvalue = h3->sortvalue - HIT_NUDGE_16;
    }
}

void modelHitEntriesCalcDepths(ModelHitEntry *list) {
    // Depths come from the current matrices, so this runs once those are set and before sorting.
    // The adjustment needs a second pass because it compares several entries.
    for (ModelHitEntry *e = list; e; e = e->next) e->sortvalue = entryDepth(e);
    adjustAttachedDepths(list);
}

// ---- sorting ----

// NaN compares false here too, so it is never picked.
static bool sortPickable(f32 v) { return v > HIT_SORT_FLOOR; }

// Selection sort that relinks entries in place, largest depth first; equal depths keep their order
// because the comparison is strict. Entries that cannot be picked follow at the end in their old
// order: 10, 30, NaN, 20 becomes 30, 20, 10, NaN. The caller must go on with the returned head.
ModelHitEntry *modelHitEntriesSort(ModelHitEntry *list) {
    ModelHitEntry *head = nullptr, *tail = nullptr, *rest = list;
    for (;;) {
        ModelHitEntry *best = nullptr;
        for (ModelHitEntry *e = rest; e; e = e->next) {
            if (sortPickable(e->sortvalue) && (!best || e->sortvalue > best->sortvalue)) best = e;
        }
        if (!best) break;
        // A null prev marks the head of rest, so the list passed in must start with one.
        if (best->prev) best->prev->next = best->next;
        else rest = best->next;
        if (best->next) best->next->prev = best->prev;
        best->prev = tail;
        best->next = nullptr;
        if (tail) tail->next = best;
        else head = best;
        tail = best;
    }
    if (!tail) return rest;
    tail->next = rest;
    if (rest) rest->prev = tail;
    return head;
}

// ---- drawing ----

void drawjointlist(ModelRenderData *ctx, ModelHitEntry *list) {
    if (!ctx->gdl) {
        printf("drawjointlist: no gfxlist!\n");
        return;
    }
    for (ModelHitEntry *e = list; e; e = e->next) {
        Model *model = e->model;
        if (!model || !model->obj) {
            printf("drawjointlist: no object! (0x%X)\n", (u32)(uintptr_t)model);
            continue;
        }
        if (!model->obj->isLoaded) {
            printf("drawjointlist: object not initialised! (0x%X)\n", (u32)(uintptr_t)model->obj);
            continue;
        }
        ModelNode *root = e->rootnode;
        // With unk18 set, an entry whose joint size exceeds its depth is skipped: size 20 at depth
        // 15 is not drawn. Otherwise the model's render_pos is written ahead of the nodes, again
        // for each entry, since sorting can interleave models.
        if (ctx->unk18) {
            if (getjointsize(model, root) > e->sortvalue) continue;
        } else {
            ctx->gdl->w0 = 0xBC000C06;
            ctx->gdl->w1 = (u32)(uintptr_t)model->render_pos;
            ctx->gdl++;
        }
        qv_dbg0++;
        s32 steps = 0;
        for (ModelNode *n = root; n && modelPtrUsable(n);) {
            if (!modelWalkBudget(&steps, n, "drawjointlist:node-cycle?")) break;
            // Joints below the root have entries of their own.
            const bool draw = n == root || !modelHitIsJointKind(MODELNODE_KIND(n));
            if (draw) {
                modelRenderNode(ctx, model, n);
                qv_dbg1++;
            }
            // A joint below the root is stepped over with its whole subtree, but its siblings are
            // still visited.
            n = subtreeNext(n, root, draw);
        }
    }
}

// ---- ray tests ----

bool modelTestRayIntersectsTransformedBBox(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m,
                                           const coord3d *start, const coord3d *dir) {
    const f32 lo[3] = {box->xmin, box->ymin, box->zmin};
    const f32 hi[3] = {box->xmax, box->ymax, box->zmax};
    const f32 rel[3] = {start->x - m->m[3][0], start->y - m->m[3][1], start->z - m->m[3][2]};
    // Per axis the ray crosses the slab at enter / g and leave / g; the
    // intervals are compared by cross-multiplication, so a ray parallel to a
    // slab (g = 0) needs no division.
    f32 enter[3], leave[3], g[3];
    // The matrix rows are the box's axes and may be scaled; multiplying the bounds by the squared
    // row length avoids normalising. For a row of length 2, bounds -1 and 1, and a start 10 before
    // the centre heading straight in, base is -20, the distances become 16 and 24, and g is 2: in
    // at 8, out at 12.
    for (int k = 0; k < 3; k++) {
        const f32 *a = m->m[k];
        const f32 base = dot3(a, rel), len2 = dot3(a, a);
        f32 s1 = base - len2 * lo[k], s2 = base - len2 * hi[k], gk = dot3(a, dir->f);
        if (gk >= 0.0f) {
            s1 = -s1;
            s2 = -s2;
        } else {
            gk = -gk;
        }
        // Both faces lie behind the start, so the ray leads away from the box.
        if (s1 < 0.0f && s2 < 0.0f) return false;
        // Parallel to the slab and outside it: never entered. (With two such
        // axes the cross-multiplied comparisons below read 0 against 0 and
        // could not tell.)
        if (gk == 0.0f && s1 > 0.0f && s2 > 0.0f) return false;
        // Puts the nearer face in enter. A negative s1 needs no swap, as s2 cannot be negative too
        // at this point. A start between the faces leaves enter at or below zero, which still
        // counts as a hit.
        if (s1 >= 0.0f && s1 > s2) {
            const f32 s = s1;
            s1 = s2;
            s2 = s;
        }
        enter[k] = s1;
        leave[k] = s2;
        g[k] = gk;
    }
    // Each g is zero or positive here, so multiplying across keeps the direction of the
    // comparison.
    if (enter[0] * g[1] > leave[1] * g[0] || enter[1] * g[0] > leave[0] * g[1]) return false;
    // The later entry and the earlier exit bound the overlap of the first two axes, so only those
    // two are compared with the third.
    const int in = enter[0] * g[1] >= enter[1] * g[0] ? 0 : 1;
    const int out = leave[0] * g[1] <= leave[1] * g[0] ? 0 : 1;
    if (enter[in] * g[2] > leave[2] * g[in] || enter[2] * g[out] > leave[out] * g[2]) return false;
    return true;
}

// Reads the bounding box record without looking at the node's kind, so the caller must pass a box
// node. A node without a matrix is a miss.
bool modelTestRayIntersectsNodeBBox(Model *model, ModelNode *node, coord3d *start, coord3d *dir) {
    const ModelRoData *d = nodeData(node);
    const Mtxf *m = d ? modelFindNodeMtx(model, node, 0) : nullptr;
    return m && modelTestRayIntersectsTransformedBBox(&d->BoundingBox, m, start, dir);
}

// Squashes v along a unit row: v += s (v . row) row.
static void squashAlong(coord3d *v, const f32 *row, f32 s) {
    // A scale of 0 changes nothing and -1 flattens v completely along the row; a component of 4
    // with -0.5 becomes 2.
    const f32 k = s * dot3(v->f, row);
    for (int i = 0; i < 3; i++) v->f[i] += k * row[i];
}

bool modelTestRayIntersectsOp17(Model *model, ModelNode *node, coord3d *start, coord3d *dir) {
    const ModelRoData *d = nodeData(node);
    const Mtxf *m = d ? modelFindNodeMtx(model, node, 0) : nullptr;
    if (!m) return false;
    const ModelRoData_Op17Record *r = &d->Op17;
    const u32 flags = node->Opcode;
    // The matrix origin is the default centre and also the fallback when the midway case finds no
    // second matrix.
    coord3d centre = {{m->m[3][0], m->m[3][1], m->m[3][2]}};
    if (flags & MODEL_OP17_CENTRE_AT_POS) {
        matrix_4x4_transform_vector(m, &r->pos, &centre);
    } else if (flags & MODEL_OP17_CENTRE_MIDWAY) {
        const Mtxf *o = modelPtrUsable(r->othernode) ? modelFindNodeMtx(model, r->othernode, 0) : nullptr;
        if (o) {
            for (int i = 0; i < 3; i++) centre.f[i] = (m->m[3][i] + o->m[3][i]) * 0.5f;
        }
    }
    coord3d c = {{centre.x - start->x, centre.y - start->y, centre.z - start->z}};
    coord3d v = *dir;
    // Squashing the ray and the centre offset turns a stretched volume into a sphere test. Both
    // vectors need the same squash, or they would no longer share a space. scale2 is used only in
    // this two-row case.
    if (flags & MODEL_OP17_SQUASH_ROWS01) {
        squashAlong(&v, m->m[0], r->scale1);
        squashAlong(&c, m->m[0], r->scale1);
        squashAlong(&v, m->m[1], r->scale2);
        squashAlong(&c, m->m[1], r->scale2);
    } else {
        // If several single-row flags are set, the lowest row wins.
        const int row = flags & MODEL_OP17_SQUASH_ROW0   ? 0
                        : flags & MODEL_OP17_SQUASH_ROW1 ? 1
                        : flags & MODEL_OP17_SQUASH_ROW2 ? 2
                                                         : -1;
        if (row >= 0) {
            squashAlong(&v, m->m[row], r->scale1);
            squashAlong(&c, m->m[row], r->scale1);
        }
    }
    const f32 t = dot3(v.f, c.f);
    // A centre level with or behind the start is a miss, even if the start lies inside the volume.
    if (t <= 0.0f) return false;
    // Compares the squared distance from centre to ray with radiusSq, multiplied through so dir
    // need not be unit length. For v = (0,0,1) and c = (3,0,10), t * t is 100: radiusSq 16 gives
    // 93, a hit, and radiusSq 4 gives 105, a miss.
    return t * t >= (dot3(c.f, c.f) - r->radiusSq) * dot3(v.f, v.f);
}

// ---- resumable walks ----

// Tests a hit volume (box or opcode 17); false for any other kind.
static bool volumeHit(Model *model, ModelNode *n, coord3d *start, coord3d *dir, s32 *part) {
    // part is written before the test and so changes on a miss too; it means something only when
    // this returns true.
    const ModelRoData *d = nodeData(n);
    if (!d) return false;
    switch (MODELNODE_KIND(n)) {
    case MODELNODE_OPCODE_BBOX:
        *part = (s32)d->BoundingBox.ModelNumber;
        return modelTestRayIntersectsNodeBBox(model, n, start, dir);
    case MODELNODE_OPCODE_OP17:
        *part = d->Op17.hitpart;
        return modelTestRayIntersectsOp17(model, n, start, dir);
    default: return false;
    }
}

static bool isVolumeKind(u32 kind) { return kind == MODELNODE_OPCODE_BBOX || kind == MODELNODE_OPCODE_OP17; }

// Links the child a level-of-detail, switch or head node shows for this
// instance; true for those kinds.
static bool relinkNode(Model *model, ModelNode *n) {
    if (!nodeData(n)) return false;
    switch (MODELNODE_KIND(n)) {
    case MODELNODE_OPCODE_LOD: modelApplyDistanceRelations(model, n); return true;
    case MODELNODE_OPCODE_SWITCH: modelApplyToggleRelations(model, n); return true;
    case MODELNODE_OPCODE_HEAD: modelApplyHeadRelations(model, n); return true;
    default: return false;
    }
}

// The next volume the ray hits after from, within stop's subtree (the whole
// tree for a null stop); joints other than stop are skipped when skipJoints.
static ModelNode *nextVolumeHit(Model *model, ModelNode *from, ModelNode *stop, bool skipJoints, coord3d *start,
                                coord3d *dir, s32 *part, const char *site) {
    s32 steps = 0;
    // Starts after from, which is itself not tested. That is what makes the walk resumable:
    // passing the last hit continues with its children first.
    for (ModelNode *n = subtreeNext(from, stop, true); n && modelPtrUsable(n);) {
        if (!modelWalkBudget(&steps, n, site)) break;
        const u32 kind = MODELNODE_KIND(n);
        bool descend = true;
        if (skipJoints && modelHitIsJointKind(kind)) {
            descend = false;
        } else if (isVolumeKind(kind)) {
            if (volumeHit(model, n, start, dir, part)) return n;
            // A missed volume rules out everything below it.
            descend = false;
        } else {
            // Must come before the step below, which reads the child link this may set.
            relinkNode(model, n);
        }
        n = subtreeNext(n, stop, descend);
    }
    return nullptr;
}

s32 modelFindNextProjectileHitCandidate(Model *model, coord3d *start, coord3d *dir, ModelNode **node) {
    // Null starts at the root; a previous hit continues after it. The caller should judge by
    // *node, as 0 is returned when there is no hit.
    ModelNode *from = *node;
    *node = nullptr;
    if (!from) from = model && model->obj ? model->obj->RootNode : nullptr;
    if (!modelPtrUsable(from)) return 0;
    s32 part = 0;
    ModelNode *hit = nextVolumeHit(model, from, nullptr, false, start, dir, &part,
                                   "modelFindNextProjectileHitCandidate:node-cycle?");
    if (!hit) return 0;
    *node = hit;
    return part;
}

s32 probably_damage_detail_blood_effect_related(ModelHitEntry **entry, coord3d *start, coord3d *dir,
                                                Model **outModel, ModelNode **outNode) {
    ModelNode *resume = *outNode;
    *outNode = nullptr;
    // Follows prev because the list runs far to near, so nearer joints are tried first. The
    // previous hit node belongs to the first entry only; later entries start at their own roots.
    for (ModelHitEntry *e = *entry; e; e = e->prev, resume = nullptr) {
        ModelNode *root = e->rootnode;
        if (!modelPtrUsable(root)) continue;
        s32 part = 0;
        ModelNode *hit = nextVolumeHit(e->model, resume ? resume : root, root, true, start, dir, &part,
                                       "modelHitEntriesFindRayHit:node-cycle?");
        if (hit) {
            *entry = e;
            *outModel = e->model;
            *outNode = hit;
            // entry and outNode now hold the position from which the next call resumes.
            return part;
        }
    }
    *entry = nullptr;
    return 0;
}

// Begins a search at the nearest entry; further hits come from calling the function above with the
// same variables. *entry is overwritten, so the caller needs its own copy of the list head for
// freeing. An empty list gives 0.
s32 modelHitEntriesFindRayHit(ModelHitEntry **entry, coord3d *start, coord3d *dir, Model **outModel,
                              ModelNode **outNode) {
    *entry = listLast(*entry);
    *outModel = nullptr;
    *outNode = nullptr;
    return probably_damage_detail_blood_effect_related(entry, start, dir, outModel, outNode);
}
