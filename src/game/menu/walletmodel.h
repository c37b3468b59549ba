// The folder model ("PwalletjarnZ") that every folder menu draws: its switch
// names and the counts of the game's static header record for the file,
// which carries no header of its own. Shared with the test cartridge's
// builder, which authors the file to these counts.
#pragma once

#define WALLETJARN_FILE_NAME "PwalletjarnZ"
// Bytes of the front end's scratch buffer the model is loaded into.
#define WALLETJARN_LOAD_BYTES 40960
// The switch entries: a switch is on when its word is 1.
enum WALLETJARN_SWITCHNAMES {
    SW_TABS = 0,
    SW_PAPER = 1,
    SW_MARK1 = 2,
    SW_MARK2 = 3,
    SW_PHOTOJARN = 7,
    SW_PHOTO1 = 8,
    SW_PHOTO2 = 9,
    SW_PHOTO3 = 10,
    SW_PHOTO4 = 11,
    SW_PHOTOBRIEF = 12,
    SW_COVER = 13,
    SW_PHOTOCOVER = 14,
    SW_PHOTOCOVER1 = 15,
    SW_PHOTOCOVER2 = 16,
    SW_PHOTOCOVER3 = 17,
    SW_PHOTOCOVER4 = 18,
    SW_SLIDES = 19,
    SW_PICS = 20,
    SW_BRIEF1 = 22,
    SW_BRIEF20 = 41,
    SW_BLANK = 42,
};
#define WALLETJARN_SWITCHES 43
// Matrix 0, the root, is the model's only one.
#define WALLETJARN_MATRICES 1
#define WALLETJARN_TEXTURES 0
// The cover's bounds in model units (x, y, z pairs): the model's origin is
// its top edge's middle; the bounding radius the record gives.
#define WALLETJARN_BOUNDS {-1800.0f, 1800.0f, -2600.0f, 0.0f, -20.0f, 0.0f}
#define WALLETJARN_RADIUS 3200.0f
