// Small model trees built in memory, node by node, with an animated
// instance and a draw context over them: enough for the matrix walk and the
// drawing steps without a model file.
#pragma once

#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"

#include <gtest/gtest.h>
#include <string.h>

// The character code's per-frame vertex memory as the drawing's allocator
// while an instance lives: vertices handed out in order from one frame's
// array, the frame empty at the start (clear starts the next one).
class FrameVertices {
  public:
    static constexpr s32 kCapacity = 64;
    FrameVertices() : saved(vtxallocator) {
        set_vtxallocator(take);
        clear();
    }
    ~FrameVertices() { set_vtxallocator(saved); }
    FrameVertices(const FrameVertices &) = delete;
    FrameVertices &operator=(const FrameVertices &) = delete;

    void clear() { sUsed = 0; }
    s32 used() const { return sUsed; }
    const Vertex &operator[](int i) const { return sVertices[i]; }
    const Vertex *data() const { return sVertices; }

  private:
    static Vertex *take(s32 count) {
        if (count < 0 || sUsed + count > kCapacity) {
            ADD_FAILURE() << "a frame of " << kCapacity << " vertices cannot hand out " << count << " more after "
                          << sUsed;
            return sVertices;
        }
        Vertex *v = &sVertices[sUsed];
        sUsed += count;
        return v;
    }
    static inline Vertex sVertices[kCapacity] = {};
    static inline s32 sUsed = 0;
    ModelVtxAllocator saved;
};

struct NodeTree {
    static constexpr int kNodes = 32;
    static constexpr int kMatrices = 16;
    ModelNode nodes[kNodes] = {};
    int count = 0;
    ModelFileHeader header = {};
    u32 words[128] = {};
    Model model = {};
    Mtxf matrices[kMatrices] = {};
    Mtxf base;
    ModelRenderData ctx = {};

    NodeTree() { matrix_4x4_set_identity(&base); }

    // A node of the kind with its record, appended to the parent's children
    // (the root when parent is null and no node exists yet).
    ModelNode *add(int opcode, void *record, ModelNode *parent) {
        ModelNode *n = &nodes[count++];
        n->Opcode = (u16)opcode;
        n->Data = (ModelRoData *)record;
        n->Parent = parent;
        if (parent) {
            ModelNode **link = &parent->Child;
            ModelNode *prev = nullptr;
            while (*link) {
                prev = *link;
                link = &(*link)->Next;
            }
            *link = n;
            n->Prev = prev;
        }
        return n;
    }

    // Numbers the words and makes an animated instance of the tree.
    Model *instance(int numMatrices) {
        header.RootNode = &nodes[0];
        header.numMatrices = (s16)numMatrices;
        modelCalculateRwDataLen(&header);
        animInit(&model, &header, words);
        ctx.basemtx = &base;
        ctx.mtxlist = matrices;
        return &model;
    }

    u32 *rw(ModelNode *n) { return modelGetNodeRwData(&model, n); }
    ModelRwData_HeaderRecord *root() { return modelGetRootRwData(&model); }

    // Places the root (the base matrix is the identity unless a test moves it).
    void rootAt(f32 x, f32 y, f32 z) {
        ModelRwData_HeaderRecord *r = root();
        r->pos.x = x;
        r->pos.y = y;
        r->pos.z = z;
    }

    // The view origin at (x, y, z) of the model's parent space.
    void viewFrom(f32 x, f32 y, f32 z) {
        matrix_4x4_set_identity(&base);
        base.m[3][0] = -x;
        base.m[3][1] = -y;
        base.m[3][2] = -z;
    }
};

// A header record with its matrix slot.
inline ModelRoData_HeaderRecord headerRecord(s16 slot) {
    ModelRoData_HeaderRecord r = {};
    r.MatrixIndex = slot;
    return r;
}

// A group record: origin, joint, the three matrix slots.
inline ModelRoData_GroupRecord groupRecord(coord3d origin, u16 joint, s16 m0, s16 m1 = -1, s16 m2 = -1) {
    ModelRoData_GroupRecord r = {};
    r.Origin = origin;
    r.JointID = joint;
    r.MatrixID0 = m0;
    r.MatrixID1 = m1;
    r.MatrixID2 = m2;
    return r;
}
