// Stand-ins for the matrix walk's services and the per-node drawing step
// until the model drawing code exists: the node lookups and relinks as the
// walk defines them, and a drawing step that writes nothing.
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"

// Climbs Parent links from a node, starting with the node itself, to the nearest one that names a
// matrix slot, and turns that slot into a pointer into the model's render_pos array. The relation
// functions decide what a walk descends into by rewriting node->Child from the node's read-write
// words, so they have to run on a node before its Child is read.
s32 modelFindNodeMtxIndex(ModelNode *node, s32 which) {
    for (ModelNode *n = node; n; n = n->Parent) {
        if (portPtrLooksBad(n)) {
            portModelAuditReport("modelFindNodeMtxIndex:node", n, node, nullptr);
            return -1;
        }
        if (!modelPtrUsable(n->Data)) continue;
        switch (MODELNODE_KIND(n)) {
        case MODELNODE_OPCODE_HEADER: return n->Data->Header.MatrixIndex;
        case MODELNODE_OPCODE_GROUP:
        case MODELNODE_OPCODE_OP03:
            return which == 512 ? n->Data->Group.MatrixID2
                   : which == 256 ? n->Data->Group.MatrixID1
                                  : n->Data->Group.MatrixID0;
        case MODELNODE_OPCODE_GROUPSIMPLE: return n->Data->GroupSimple.Group1;
        default: break;
        }
    }
    return -1;
}

Mtxf *modelFindNodeMtx(Model *model, ModelNode *node, s32 which) {
    const s32 slot = modelFindNodeMtxIndex(node, which);
    // The array is tested before the slot is added, since null plus an offset would pass later
    // null tests.
    if (slot < 0 || !model || !model->render_pos) return nullptr;
    return model->render_pos + slot;
}

static bool nodeWordSet(Model *model, ModelNode *node) {
    const u32 *rw = modelGetNodeRwData(model, node);
    return rw && rw[0] != 0;
}

void modelApplyDistanceRelations(Model *model, ModelNode *node) {
    // An unset or absent word hides the subtree by clearing Child; the record keeps the link, so a
    // later call can restore it.
    node->Child = nodeWordSet(model, node) ? node->Data->LOD.Affects : nullptr;
}

void modelApplyToggleRelations(Model *model, ModelNode *node) {
    node->Child = nodeWordSet(model, node) ? node->Data->Switch.Controls : nullptr;
}

void modelApplyHeadRelations(Model *model, ModelNode *node) {
    const u32 *rw = modelGetNodeRwData(model, node);
    ModelFileHeader *head = rw ? (ModelFileHeader *)(uintptr_t)rw[0] : nullptr;
    // With no head attached, Child stays as it was.
    if (!head || !modelPtrUsable(head->RootNode)) return;
    node->Child = head->RootNode;
    // Top-level head nodes get this node as Parent, so a climb out of the head comes back here.
    for (ModelNode *top = head->RootNode; modelPtrUsable(top); top = top->Next) top->Parent = node;
}

void modelRenderNode(ModelRenderData *, Model *, ModelNode *) {}
