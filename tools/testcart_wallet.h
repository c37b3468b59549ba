// The folder model of the test cartridge ("PwalletjarnZ"), authored to the
// counts of game/menu/walletmodel.h: a flat cover box at the root matrix and,
// in front of it, one quad of its own colour under each of the 43 switch
// entries, laid out seven to a row from the top left. Tests share these
// numbers.
#pragma once

#include "testcart_levels.h"
#include "game/menu/walletmodel.h"

#define TC_WALLET_COVER_RGBA 0x8A6A3CFFu
#define TC_WALLET_COLUMNS 7
// Switch k's quad colour: distinct for every k.
#define TC_WALLET_QUAD_RGBA(k)                                                                                       \
    ((uint32_t)(60 + ((k) * 53) % 196) << 24 | (uint32_t)(60 + ((k) * 97) % 196) << 16 |                             \
     (uint32_t)(60 + ((k) * 31) % 196) << 8 | 0xFFu)

TcLevelFile tcWalletModel(void);
void tcWalletModelBytes(std::vector<uint8_t> &out);
