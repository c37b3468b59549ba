// The character models of the test cartridge: a body and a head, authored in
// the cartridge's model-file form (switch table, 12-byte texture rows, 24-byte
// nodes with segment-5 links, 16-byte vertices).
//
// The body: a header node over a pelvis group with a display list using
// compact texture commands on cartridge textures, a LOD, a switch, a BSP, a
// neck group holding the head placeholder, a collision list whose links
// point at itself, and a tube; five texture rows (one cartridge texture,
// then one embedded texture of each texel depth). The head: a group with a
// display list and a switch, and a LOD beside it at the top level.
//
// Self-contained apart from testcart_levels (the writer), so the unit tests
// link it.
#pragma once

#include "testcart_levels.h"

#define TC_BODY_NAME "CbodytestZ"
#define TC_HEAD_NAME "CheadtestZ"
// The counts the models' header records give.
#define TC_BODY_SWITCHES 1
#define TC_BODY_TEXTURES 5
#define TC_HEAD_SWITCHES 0
#define TC_HEAD_TEXTURES 0
// Rw-data words: header 24, LOD, switch, BSP and tube 1 each, the head
// placeholder and the collision list 2 each.
#define TC_BODY_RWDATA 32
#define TC_HEAD_RWDATA 2
// The cartridge texture the body's first row names; the compact commands of
// its lists name these.
#define TC_BODY_TEXNUM 5
#define TC_BODY_DL_TEXNUMS {6, 7}
// The embedded textures: 4 x 2 texels, rows 1 to 4 with depths 0 to 3.
#define TC_EMBED_W 4
#define TC_EMBED_H 2
// The collision list's three vertices link to it with these vertex indices.
#define TC_BODY_COLL_VERTICES 3

TcLevelFile tcBodyModel(void);
TcLevelFile tcHeadModel(void);
// The stored bytes of an embedded texture of depth d as the cartridge holds
// them (big-endian texels), and the texel values they stand for.
uint32_t tcEmbedBytes(int depth);
uint32_t tcEmbedTexel(int depth, int i);

void tcBodyModelBytes(std::vector<uint8_t> &out);
void tcHeadModelBytes(std::vector<uint8_t> &out);
