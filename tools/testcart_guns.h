// The first-person gun models of the test cartridge (the fist, the pistol,
// the grenade, the revolver and the kf7), written from the shared rows of gunmodels_table.h: a switch
// table, an optional texture row, then a root group (matrix 0) whose children
// are the body's one-colour box and the pieces (groups with matrices of their
// own, switch nodes, boxes). Each box's list loads its matrix from segment 3.
#pragma once

#include "testcart_levels.h"

#include "../src/game/player/gunmodels_table.h"

// The row of a cartridge gun file by name, or null.
const GunModelFileRowTc *tcGunModelRow(const char *name);
TcLevelFile tcGunModelFile(const GunModelFileRowTc &row);
void tcGunFistBytes(std::vector<uint8_t> &out);
void tcGunWppkBytes(std::vector<uint8_t> &out);
void tcGunGrenadeBytes(std::vector<uint8_t> &out);
void tcGunRugerBytes(std::vector<uint8_t> &out);
void tcGunKf7Bytes(std::vector<uint8_t> &out);
