// A model file for object tests and benchmarks: a header root with a
// bounding box among its children, and as many matrices as asked.
#pragma once

#include "game/model/modeltypes.h"

struct BoxModel {
    ModelNode root = {}, group = {}, bbox = {};
    ModelRoData_BoundingBoxRecord box = {};
    ModelFileHeader header = {};
    BoxModel(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0, f32 z1, f32 radius = 10.0f, s16 matrices = 0) {
        box.xmin = x0;
        box.xmax = x1;
        box.ymin = y0;
        box.ymax = y1;
        box.zmin = z0;
        box.zmax = z1;
        root.Opcode = MODELNODE_OPCODE_HEADER;
        group.Opcode = MODELNODE_OPCODE_GROUP;
        bbox.Opcode = MODELNODE_OPCODE_BBOX;
        bbox.Data = (ModelRoData *)&box;
        root.Child = &group;
        group.Parent = &root;
        group.Next = &bbox;
        bbox.Prev = &group;
        bbox.Parent = &root;
        header.RootNode = &root;
        header.BoundingVolumeRadius = radius;
        header.numMatrices = matrices;
    }
};
