// The character models of the test cartridge that the body/head table names
// (game/chr/chrbodytable.h): one guard-sized body, stored under every body
// row's name, and one head, stored under every head row's name.
//
// The body: a header node over a pelvis group with a flat orange front (a
// quad from the feet to CHR_TESTBODY_HEIGHT facing +z) and a neck group
// holding the head placeholder, which switch CHR_BODY_HEAD_SWITCH names; switch
// CHR_BODY_HAT_SWITCH names the neck group, where a hat hangs, and
// CHR_BODY_RIGHT_HAND_SWITCH and CHR_BODY_LEFT_HAND_SWITCH each an offset
// node of the pelvis group at its hand, where a held weapon hangs (the
// others are empty). The head: a group with a face, and two
// switches, the sunglasses' and the hair's, each over its own list.
//
// Shots find the parts by bounding boxes numbered as the hit parts are: the
// pelvis group's first children are the boxes of the feet, legs, thighs,
// pelvis, hands, arms, shoulders and chest (the guard faces +z, so its left
// is +x), and the neck group's first child is the head's box; boxes carry no
// rw-data words, so the body's words are as before.
#pragma once

#include "testcart_levels.h"
#include "game/chr/chrbodytable.h"
#include "game/chr/chrhat_table.h"

// Rw-data words of the body and the head as the loader numbers them.
#define TC_GUARD_BODY_RWDATA 28
#define TC_GUARD_HEAD_RWDATA 2
#define TC_GUARD_HEAD_FACE_RGBA 0xE0B090FFu
#define TC_GUARD_HEAD_GLASSES_RGBA 0x101010FFu
#define TC_GUARD_HEAD_HAIR_RGBA 0x603010FFu
// The right hand's matrix (the left hand's follows it) and the hands' size.
#define TC_GUARD_HAND_MATRIX 3
#define TC_GUARD_HAND_RADIUS 100.0f

// One hit box of the body, in the space of the group that holds it.
struct TcGuardBodyBox {
    int part;                        // the hit part a shot in it reports
    bool onNeck;                     // under the neck group, else the pelvis group
    float xmin, xmax, ymin, ymax;    // z runs from -TC_GUARD_BOX_HALF_DEPTH to +
};
#define TC_GUARD_BODY_BOXES 15
#define TC_GUARD_BOX_HALF_DEPTH 150.0f
// The hit parts by number: feet 1 and 4, legs 2 and 5, thighs 3 and 6,
// pelvis 7, head 8, hands 9 and 12, arms 10 and 13, shoulders 11 and 14,
// chest 15 (left side first).
inline const TcGuardBodyBox kTcGuardBodyBoxes[TC_GUARD_BODY_BOXES] = {
    {1, false, 0, 250, 0, 120},        {4, false, -250, 0, 0, 120},
    {2, false, 0, 250, 120, 480},      {5, false, -250, 0, 120, 480},
    {3, false, 0, 250, 480, 850},      {6, false, -250, 0, 480, 850},
    {7, false, -180, 180, 850, 1020},  {9, false, 180, 250, 850, 1020},
    {12, false, -250, -180, 850, 1020}, {10, false, 180, 250, 1020, 1380},
    {13, false, -250, -180, 1020, 1380}, {11, false, 180, 250, 1380, 1600},
    {14, false, -250, -180, 1380, 1600}, {15, false, -180, 180, 1020, 1700},
    // The head's box about the neck joint, up to the top of the hair.
    {8, true, -100, 100, -100, 250},
};

TcLevelFile tcGuardBodyModel(void);
TcLevelFile tcGuardHeadModel(void);
void tcGuardBodyModelBytes(std::vector<uint8_t> &out);
void tcGuardHeadModelBytes(std::vector<uint8_t> &out);

// The head hat table in the code data (chrhat_table.h's layout) at
// TC_CDATA_HATS: head 42's telling rows, every other row as modelled but
// those of kTcHatRows, which no stage's guard wears (heads 43 and 69), so the
// table shows only where a test asks for it.
struct TcHatRow {
    int head, kind;
    float v[CHR_HAT_ROW_FLOATS];
};
#define TC_HAT_ROWS 2
inline const TcHatRow kTcHatRows[TC_HAT_ROWS] = {
    {43, 1, {0.25f, 1.5f, -0.5f, 0.75f, 1.25f, 1.5f}},
    {69, 5, {-1.0f, 2.0f, 0.5f, 2.0f, 0.5f, 1.0f}},
};
void tcWriteHatTable(uint8_t *cdata, size_t size);
