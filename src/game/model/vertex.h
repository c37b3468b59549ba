// The 16-byte vertex of display lists, shared by model files and rooms.
#pragma once

#include "console/os.h"

struct ModelNode;

// A vertex: texture coordinates and a colour, or, in a collision vertex, the
// node it follows and that node's vertex.
typedef struct Vertex {
    s16 coord[3];
    s16 index;
    union {
        struct {
            s16 s, t;
        };
        struct ModelNode *LinkedTo;
    };
    union {
        u8 rgba[4];
        struct {
            s16 CollisionRelatedIndex;
            s16 CollisionReserved;
        };
    };
} Vertex;
