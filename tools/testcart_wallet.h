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

// The mission pictures: switch 20 shows, instead of a single quad, one
// collision list (its vertices the instance's, through segment 4) of 20
// quads, four vertices per mission in mission order, each covering the
// screen box of half size TC_WALLET_PIC_HALF around its mission's grid cell
// on the close-up folder 0 (the large front-end screen). Switch entry 21
// names that list (the menu recolours its vertex group); switch node 21
// controls nothing.
#define TC_WALLET_PICS_SHOWN_BY 20
#define TC_WALLET_PICS_SWITCH 21
#define TC_WALLET_PICS 20
#define TC_WALLET_PIC_HALF 22
#define TC_WALLET_PIC_CELL_X {73, 142, 212, 282, 352}
#define TC_WALLET_PIC_CELL_Y {62, 131, 201, 270}
// Mission m's screen box: left, top, right, bottom.
void tcWalletPicScreenBox(int mission, int box[4]);

TcLevelFile tcWalletModel(void);
void tcWalletModelBytes(std::vector<uint8_t> &out);
