// The character models of the test cartridge that the body/head table names
// (game/chr/chrbodytable.h): one guard-sized body, stored under every body
// row's name, and one head, stored under every head row's name.
//
// The body: a header node over a pelvis group with a flat orange front (a
// quad from the feet to CHR_TESTBODY_HEIGHT facing +z) and a neck group
// holding the head placeholder, which switch CHR_BODY_HEAD_SWITCH names; switch
// CHR_BODY_HAT_SWITCH names the neck group, where a hat hangs (the others are
// empty). The head: a group with a face, and two
// switches, the sunglasses' and the hair's, each over its own list.
#pragma once

#include "testcart_levels.h"
#include "game/chr/chrbodytable.h"

// Rw-data words of the body and the head as the loader numbers them.
#define TC_GUARD_BODY_RWDATA 28
#define TC_GUARD_HEAD_RWDATA 2
#define TC_GUARD_HEAD_FACE_RGBA 0xE0B090FFu
#define TC_GUARD_HEAD_GLASSES_RGBA 0x101010FFu
#define TC_GUARD_HEAD_HAIR_RGBA 0x603010FFu

TcLevelFile tcGuardBodyModel(void);
TcLevelFile tcGuardHeadModel(void);
void tcGuardBodyModelBytes(std::vector<uint8_t> &out);
void tcGuardHeadModelBytes(std::vector<uint8_t> &out);
