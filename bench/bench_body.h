// A 20-joint animated body for the model and character benchmarks: a spine
// of joints, each holding a display list, and two frames of 16-bit angles in
// the animation segment (every joint turning a little).
#pragma once

#include <stdint.h>

#include "game/model/modelfile.h"
#include "game/model/modeltypes.h"
#include "romdata.h"

const int kBenchBodyJoints = 20;

// The nodes, records and headers point at one another inside this object, so a body must stay
// where it was built: a copy would still point into the original.
struct BenchBody {
    static const int kJoints = kBenchBodyJoints;
    static const uint32_t kFrameOffset = 0x2000;
    // Slot 0 is the root; joint j takes slot 1 + 2j for its group and 2 + 2j for its list, so
    // joint 19 ends at slot 40.
    ModelNode nodes[1 + 2 * kJoints] = {};
    ModelRoData_HeaderRecord hdr = {};
    ModelRoData_GroupRecord joints[kJoints] = {};
    ModelRoData_DisplayListRecord lists[kJoints] = {};
    ModelJoint skelJoints[kJoints + 1] = {};
    ModelSkeleton skel = {};
    ModelFileHeader header = {};
    ModelAnimation anim = {};
    Gfx list[2] = {{0xB8000000u, 0}, {0, 0}};

    BenchBody() {
        ModelNode *root = &nodes[0];
        root->Opcode = MODELNODE_OPCODE_HEADER;
        root->Data = (ModelRoData *)&hdr;
        ModelNode *parent = root;
        for (int j = 0; j < kJoints; j++) {
            ModelNode *g = &nodes[1 + 2 * j], *d = &nodes[2 + 2 * j];
            joints[j].Origin = {{0.0f, 10.0f, 0.0f}};
            joints[j].JointID = (u16)(j + 1);
            joints[j].MatrixID0 = (s16)(j + 1);
            joints[j].MatrixID1 = joints[j].MatrixID2 = -1;
            g->Opcode = MODELNODE_OPCODE_GROUP;
            g->Data = (ModelRoData *)&joints[j];
            g->Parent = parent;
            lists[j] = {list, nullptr, list, nullptr, 0, 2, 0};
            d->Opcode = MODELNODE_OPCODE_DL;
            d->Data = (ModelRoData *)&lists[j];
            d->Parent = g;
            // A spine: each joint holds its list, then the next joint.
            g->Child = d;
            // A later joint becomes the sibling after its parent's list: joint 1 (slot 3) is the
            // Next of slot 2, under slot 1. Only joint 0 hangs straight from the root.
            if (parent != root) {
                ModelNode *prevList = parent->Child;
                prevList->Next = g;
                g->Prev = prevList;
            } else {
                root->Child = g;
            }
            // Entry 0 stays zeroed for the root, which is why numjoints is 21. Joint j's angles
            // start at value 3j of a frame.
            skelJoints[j + 1] = {MODELNODE_OPCODE_GROUP, (u16)(3 * j), (u16)(3 * j)};
            parent = g;
        }
        skel.numjoints = kJoints + 1;
        skel.Joints = skelJoints;
        header.RootNode = root;
        header.Skeleton = &skel;
        header.numMatrices = kJoints + 1;
        modelCalculateRwDataLen(&header);
        // Writes 120 two-byte values, 240 bytes in all, over whatever the shared segment held
        // there.
        u8 *at = _animation_entriesSegmentRomStart + kFrameOffset;
        for (int i = 0; i < 2 * 3 * kJoints; i++) {
            at[2 * i] = (u8)(i * 37);
            at[2 * i + 1] = (u8)(i * 11);
        }
        anim.address = (s32)(uintptr_t)at;
        anim.unk04 = 2;
        anim.unk06 = 16;
        // One frame is 960 bits, or 120 bytes, so the second starts at byte 120.
        anim.unk0E = 16 * 3 * kJoints;
    }
};
