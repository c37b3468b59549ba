// The records of model files, model instances and animations, laid out as the
// game reads them once a file is converted to native order. Every address
// field is 32 bits wide: in a file it holds 0x05000000 plus the offset from the
// file's start until the loader turns it into an address.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/vertex.h"

#include <stddef.h>

// ---- nodes ----

enum MODELNODE_OPCODE {
    MODELNODE_OPCODE_NULL = 0,
    MODELNODE_OPCODE_HEADER = 1,
    MODELNODE_OPCODE_GROUP = 2,
    MODELNODE_OPCODE_OP03 = 3,
    MODELNODE_OPCODE_DL = 4,
    MODELNODE_OPCODE_OP05 = 5,
    MODELNODE_OPCODE_OP06 = 6,
    MODELNODE_OPCODE_OP07 = 7,
    MODELNODE_OPCODE_LOD = 8,
    MODELNODE_OPCODE_BSP = 9,
    MODELNODE_OPCODE_BBOX = 10,
    MODELNODE_OPCODE_OP11 = 11,
    MODELNODE_OPCODE_GUNFIRE = 12,
    MODELNODE_OPCODE_SHADOW = 13,
    MODELNODE_OPCODE_OP14 = 14,
    MODELNODE_OPCODE_INTERLINK = 15,
    MODELNODE_OPCODE_OP16 = 16,
    MODELNODE_OPCODE_OP17 = 17,
    MODELNODE_OPCODE_SWITCH = 18,
    MODELNODE_OPCODE_OP19 = 19,
    MODELNODE_OPCODE_OP20 = 20,
    MODELNODE_OPCODE_GROUPSIMPLE = 21,
    MODELNODE_OPCODE_DLPRIMARY = 22,
    MODELNODE_OPCODE_HEAD = 23,
    MODELNODE_OPCODE_DLCOLLISION = 24,
    MODELNODE_OPCODE_MAX = 25, // and above: treated like NULL by every walk
};

// The kind of a node: the low byte of its opcode (the high byte holds flags).
#define MODELNODE_KIND(node) ((node)->Opcode & 0xFF)

union ModelRoData;

typedef struct ModelNode {
    u16 Opcode;
    u16 pad;
    union ModelRoData *Data;
    struct ModelNode *Parent;
    struct ModelNode *Next;
    struct ModelNode *Prev;
    struct ModelNode *Child;
} ModelNode;

typedef struct ModelRoData_Child {
    u8 NumEntries;
    u8 unk01;
    u16 unk02;
    u8 *unk04;
} ModelRoData_Child;

typedef struct ModelRoData_HeaderRecord {
    u16 AnimPart;
    s16 MatrixIndex;
    ModelNode *FirstGroup;
    // Also read as one float (modelHeaderGroupsAsF32).
    u16 Group1, Group2;
    u16 RwDataIndex;
    u16 reserved;
} ModelRoData_HeaderRecord;

typedef struct ModelRoData_GroupRecord {
    coord3d Origin;
    u16 JointID;
    s16 MatrixID0, MatrixID1, MatrixID2;
    ModelNode *ChildGroup;
    f32 BoundingVolumeRadius;
} ModelRoData_GroupRecord;

typedef struct ModelRoData_DisplayListRecord {
    Gfx *Primary;
    Gfx *Secondary;
    void *BaseAddr;
    Vertex *Vertices;
    u16 numVertices;
    s8 ModelType;
    u8 pad;
} ModelRoData_DisplayListRecord;

typedef struct ModelRoData_Op05Record {
    s32 NumChildren;
    ModelRoData_Child *Children;
    Vertex *Vertices;
    void *Images;
    u8 Data[400];
    u32 unk1A0;
    void *BaseAddr;
} ModelRoData_Op05Record;

typedef struct ModelRoData_Op06Record {
    u32 unk00, unk04, unk08, unk0C, unk10;
    void *BaseAddr;
} ModelRoData_Op06Record;

typedef struct ModelRoData_Op07Record {
    ModelNode *unk00;
    ModelNode *unk04;
    s32 NumChildren;
    ModelRoData_Child *Children;
    Vertex *Vertices;
    void *Images;
    u8 Data[400];
    u16 unk1A8;
    u16 RwDataIndex;
    void *BaseAddr;
} ModelRoData_Op07Record;

typedef struct ModelRoData_LODRecord {
    f32 MinDistance;
    f32 MaxDistance;
    ModelNode *Affects;
    u16 RwDataIndex;
    u16 reserved;
} ModelRoData_LODRecord;

typedef struct ModelRoData_BSPRecord {
    coord3d Point;
    coord3d Vector;
    ModelNode *leftChild;
    ModelNode *rightChild;
    s16 reserved;
    u16 RwDataIndex;
} ModelRoData_BSPRecord;

typedef struct ModelRoData_BoundingBoxRecord {
    u32 ModelNumber;
    f32 xmin, xmax, ymin, ymax, zmin, zmax;
} ModelRoData_BoundingBoxRecord;

typedef struct ModelRoData_Op11Record {
    union {
        coord3d pos;
        u32 unk0c[16]; // the word at 60 is an address
    };
    f32 BoundingVolumeRadius;
    u16 RwDataIndex;
    u16 unk46;
    void *BaseAddr;
} ModelRoData_Op11Record;

typedef struct ModelRoData_GunfireRecord {
    coord3d Offset;
    coord3d Size;
    void *Image;
    f32 Scale;
    u16 RwDataIndex;
    u16 reserved;
    void *BaseAddr;
} ModelRoData_GunfireRecord;

typedef struct ModelRoData_ShadowRecord {
    coord2d pos;
    coord2d size;
    void *image;
    ModelNode *Header;
    f32 Scale;
    void *BaseAddr;
} ModelRoData_ShadowRecord;

typedef struct ModelRoData_Op14Record {
    coord3d pos;
    f32 Scale;
} ModelRoData_Op14Record;

typedef struct ModelRoData_InterlinkageRecord {
    coord3d pos;
    coord3d pos2;
    f32 Scale;
} ModelRoData_InterlinkageRecord;

typedef struct ModelNode_Op16Record {
    coord3d pos;
    s16 nodeindex0c, nodeindex0e, nodeindex10, unk12;
    f32 Scale;
} ModelNode_Op16Record;

typedef struct ModelRoData_Op17Record {
    s32 hitpart;
    f32 radiusSq;
    coord3d pos;
    ModelNode *othernode;
    f32 scale1;
    f32 scale2;
} ModelRoData_Op17Record;

typedef struct ModelRoData_SwitchRecord {
    ModelNode *Controls;
    u16 RwDataIndex;
    u16 reserved;
} ModelRoData_SwitchRecord;

typedef struct ModelRoData_Op20Record {
    u32 unk00;
    void *unk04;
} ModelRoData_Op20Record;

typedef struct ModelRoData_GroupSimpleRecord {
    coord3d Origin;
    s16 Group1;
    u16 Group2;
    f32 BoundingVolumeRadius;
} ModelRoData_GroupSimpleRecord;

typedef struct ModelRoData_DisplayListPrimaryRecord {
    s32 numVertices;
    Vertex *Vertices;
    Gfx *Primary;
    void *BaseAddr;
} ModelRoData_DisplayListPrimaryRecord;

typedef struct ModelRoData_HeadPlaceholderRecord {
    u16 RwDataIndex;
} ModelRoData_HeadPlaceholderRecord;

typedef struct ModelRoData_DisplayList_CollisionRecord {
    Gfx *Primary;
    Gfx *Secondary;
    Vertex *Vertices;
    s16 numVertices;
    s16 numCollisionVertices;
    Vertex *CollisionVertices;
    s16 *PointUsage;
    s16 ModelType;
    u16 RwDataIndex;
    void *BaseAddr;
} ModelRoData_DisplayList_CollisionRecord;

typedef union ModelRoData {
    ModelRoData_HeaderRecord Header;
    ModelRoData_GroupRecord Group;
    ModelRoData_DisplayListRecord DisplayList;
    ModelRoData_Op05Record Op05;
    ModelRoData_Op06Record Op06;
    ModelRoData_Op07Record Op07;
    ModelRoData_LODRecord LOD;
    ModelRoData_BSPRecord BSP;
    ModelRoData_BoundingBoxRecord BoundingBox;
    ModelRoData_Op11Record Op11;
    ModelRoData_GunfireRecord Gunfire;
    ModelRoData_ShadowRecord Shadow;
    ModelRoData_Op14Record Op14;
    ModelRoData_InterlinkageRecord Interlink;
    ModelNode_Op16Record Op16;
    ModelRoData_Op17Record Op17;
    ModelRoData_SwitchRecord Switch;
    ModelRoData_Op20Record Op20;
    ModelRoData_GroupSimpleRecord GroupSimple;
    ModelRoData_DisplayListPrimaryRecord DisplayListPrimary;
    ModelRoData_HeadPlaceholderRecord Head;
    ModelRoData_DisplayList_CollisionRecord DisplayListCollision;
} ModelRoData;

// ---- the file's header record and texture table ----

typedef struct ModelFileTextures {
    u32 TextureID; // texture number, 0x05xxxxxx for an embedded one, or the loaded data's address
    u8 Width;
    u8 Height;
    u8 MipMapTiles;
    u8 Type;
    u8 RenderDepth; // 0 four bits, 1 eight, 2 sixteen, 3 thirty-two
    u8 sflags;
    u8 tflags;
    u8 pad;
} ModelFileTextures;

// A texture row's word is a texture number up to this value, an address above.
#define MODEL_TEXTURE_RESOLVED_MIN 3000u

typedef struct ModelJoint {
    u16 NodeType;
    u16 mtxA; // first value index for normal playback
    u16 mtxB; // first value index when mirrored
} ModelJoint;

typedef struct ModelSkeleton {
    s16 numjoints;
    s16 pad1;
    ModelJoint *Joints;
    s16 SkeletonSize;
    s16 pad2;
} ModelSkeleton;

typedef struct ModelFileHeader {
    ModelNode *RootNode;
    ModelSkeleton *Skeleton;
    ModelNode **Switches;
    s16 numSwitches;
    s16 numMatrices;
    f32 BoundingVolumeRadius;
    s16 numRecords;
    s16 numtextures;
    ModelFileTextures *Textures;
    s32 isLoaded;
    // The words the file's own tree needs, as numbered (numRecords may be
    // enlarged by callers for an attached head).
    s16 numOwnRecords;
    s16 pad;
} ModelFileHeader;

// ---- animations ----

typedef struct ModelAnimBitField {
    u16 bitOffset;
    u8 bitCount;
    u8 padding;
    u16 valueOffset;
} ModelAnimBitField;

typedef struct ModelAnimation {
    s32 address;     // joint data of frame 0; negative: readable in place
    u16 unk04;       // frames
    u8 unk06;        // bits per joint angle
    u8 unk07;        // bit 0: frames outside 0..n-1 wrap
    ModelAnimBitField *bitDescriptors;
    u16 unk0C;       // bits per frame of the root stream
    u16 unk0E;       // bits per frame of the joint data
    u8 *bitStream;
    s32 unk14[12];
} ModelAnimation;

#define ANIM_FLAG_WRAPS 0x01

// ---- instances ----

typedef struct coord16 {
    s16 x, y, z;
} coord16;

struct ChrRecord;
struct Model;

typedef void (*ModelAnimFlipFunc)(void);
// The root-position callback: instance, the root position words, the proposed
// position, the ground word; 0 ends the update without writing.
typedef s32 (*ModelRootPosFunc)(struct Model *model, coord3d *current, coord3d *proposed, f32 *ground);

typedef struct Model {
    s16 unk00;
    s16 rwdatalen;
    struct ChrRecord *chr;
    ModelFileHeader *obj;
    Mtxf *render_pos;
    u32 *datas;
    f32 scale;
    struct Model *attachedto;
    ModelNode *attachedto_objinst;
    // Animated instances only, from here.
    ModelAnimation *anim;
    s8 gunhand;
    s8 unk25;
    s8 animlooping;
    s8 unk27;
    f32 animframe1;
    f32 unk2c;
    s16 framea;
    s16 frameb;
    s32 unk34;
    s32 unk38;
    f32 endframe;
    f32 speed;
    f32 newspeed;
    f32 oldspeed;
    f32 timespeed;
    f32 elapsespeed;
    ModelAnimation *anim2;
    f32 animframe2;
    f32 unk5c;
    s16 frame2a;
    s16 frame2b;
    s32 unk64;
    s32 unk68;
    f32 unk6c;
    f32 speed2;
    f32 unk74;
    f32 unk78;
    f32 unk7c;
    f32 unk80;
    f32 unk84;
    f32 unk88;
    f32 unk8c;
    f32 animloopframe;
    f32 animloopmerge;
    ModelAnimFlipFunc animflipfunc;
    s32 unk9c;
    ModelRootPosFunc unka0;
    f32 playspeed;
    f32 animrate;
    f32 unkac;
    f32 unkb0;
    f32 unkb4;
    f32 anim_translation_scale;
    u32 pad;
} Model;

// A plain slot: the instance fields up to attachedto_objinst.
typedef struct ModelSlot {
    s16 unk00;
    s16 rwdatalen;
    struct ChrRecord *chr;
    ModelFileHeader *obj;
    Mtxf *render_pos;
    u32 *datas;
    f32 scale;
    struct Model *attachedto;
    ModelNode *attachedto_objinst;
} ModelSlot;

typedef Model AnimModelSlot;

#define MODEL_PLAIN_BYTES 32u
#define MODEL_ANIM_BYTES 192u

// The header node's 24 rw-data words.
typedef struct ModelRwData_HeaderRecord {
    u8 unk00; // root motion frozen
    u8 unk01; // the current animation's key-frame states are valid
    u8 unk02; // the blended-from animation's key-frame states are valid
    u8 unk03;
    f32 ground;
    coord3d pos;
    f32 subroty;
    f32 unk18; // heading override weight
    f32 unk1c; // heading override target
    f32 unk20; // heading at frameb
    coord3d unk24;
    f32 unk30; // heading at framea
    coord3d unk34;
    coord3d unk40;
    coord3d unk4c;
    f32 unk58; // timed turn rate
    f32 unk5c; // timed turn ticks left
} ModelRwData_HeaderRecord;

#define MODEL_HEADER_RW_WORDS 24

// ---- drawing ----

// The draw context callers fill before computing an instance's matrices and
// drawing it. Colour words hold their first byte in bits 24-31.
typedef struct ModelRenderData {
    Mtxf *basemtx;       // the model's parent space (usually world to view)
    u8 zbufferenabled;
    u8 pad05[3];
    u32 flags;           // bit 0 opaque pass, bit 1 translucent pass
    Gfx *gdl;            // next command to write
    Mtxf *mtxlist;       // next free matrix of the frame's list
    u32 unk14;
    u32 unk18;           // nonzero: display lists and textured quads are skipped
    u32 unk1c, unk20, unk24, unk28, unk2c;
    s32 PropType;
    u32 envcolour;
    u32 fogcolour;
    u32 cullmode;
} ModelRenderData;

#define MODEL_RENDER_OPAQUE 0x1u
#define MODEL_RENDER_TRANSLUCENT 0x2u

// Node opcode flags of joints: the half-rotation and the bend matrix.
#define MODELGROUP_MTX_HAS_MATRIX1 0x100
#define MODELGROUP_MTX_HAS_MATRIX2 0x200

#ifdef __cplusplus
static_assert(sizeof(ModelNode) == 24, "node layout");
static_assert(sizeof(Vertex) == 16, "vertex layout");
static_assert(sizeof(ModelFileTextures) == 12, "texture row layout");
static_assert(sizeof(ModelRoData_HeaderRecord) == 16, "header record layout");
static_assert(sizeof(ModelRoData_GroupRecord) == 28, "group record layout");
static_assert(sizeof(ModelRoData_DisplayListRecord) == 20, "display-list record layout");
static_assert(sizeof(ModelRoData_Op05Record) == 424, "op05 record layout");
static_assert(sizeof(ModelRoData_Op07Record) == 432, "tube record layout");
static_assert(sizeof(ModelRoData_BSPRecord) == 36, "BSP record layout");
static_assert(sizeof(ModelRoData_Op11Record) == 76, "op11 record layout");
static_assert(sizeof(ModelRoData_GunfireRecord) == 40, "gunfire record layout");
static_assert(sizeof(ModelRoData_ShadowRecord) == 32, "shadow record layout");
static_assert(sizeof(ModelRoData_DisplayList_CollisionRecord) == 32, "collision record layout");
static_assert(offsetof(ModelRoData_DisplayList_CollisionRecord, RwDataIndex) == 26, "collision record layout");
static_assert(sizeof(ModelAnimBitField) == 6, "bit field layout");
static_assert(offsetof(ModelRenderData, unk18) == 0x18 && sizeof(ModelRenderData) == 0x40, "draw context layout");
static_assert(offsetof(ModelAnimation, bitStream) == 16, "animation layout");
static_assert(sizeof(ModelSlot) == MODEL_PLAIN_BYTES, "plain slot layout");
static_assert(sizeof(Model) == MODEL_ANIM_BYTES, "animated slot layout");
static_assert(offsetof(Model, unk84) == 0x84 && offsetof(Model, unkb4) == 0xB4, "instance layout");
static_assert(sizeof(ModelRwData_HeaderRecord) == MODEL_HEADER_RW_WORDS * 4, "root words layout");
#endif
