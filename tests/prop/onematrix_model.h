// A model file of one matrix for object tests and benchmarks: a header root
// with a 10-unit bounding box among its children.
#pragma once

#include "game/model/modeltypes.h"

struct OneMatrixModel {
    ModelNode root = {}, group = {}, bbox = {};
    ModelRoData_BoundingBoxRecord box = {};
    ModelFileHeader header = {};
    OneMatrixModel() {
        box.xmin = box.ymin = box.zmin = -5.0f;
        box.xmax = box.ymax = box.zmax = 5.0f;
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
        header.BoundingVolumeRadius = 5.0f;
        header.numMatrices = 1;
    }
};
