// The selectable multiplayer characters: their names, portraits, bodies,
// heads and eye heights, the order the character menu shows them in, and
// the port's labels that tell apart rows sharing a name text.
#include "game/menu/mpsetup.h"

#include "game/menu/lang.h"

// Rows 0-11 have portraits of their own, 12-63 share portrait 14; 64-69 are
// variants of rows 0-2 with other bodies or heads. Eye heights follow the
// body; bodies that carry their own head take none.
const MP_selectable_chars mp_chr_setup[MP_CHAR_ROWS] = {
    {0x9C4C, 1, 0, 5, 74, 1.0446f},   // 0
    {0x9C4D, 1, 4, 7, -1, 1.0778f},   // 1
    {0x9C4D, 1, 5, 22, 76, 1.0403f},  // 2
    {0x9C4E, 1, 6, 3, 45, 1.0f},      // 3
    {0x9C4F, 1, 7, 4, 46, 1.0f},      // 4
    {0x9C50, 1, 8, 5, 47, 1.0446f},   // 5
    {0x9C51, 1, 9, 6, -1, 0.9702f},   // 6
    {0x9C52, 1, 10, 7, -1, 1.0778f},  // 7
    {0x9C53, 1, 11, 8, -1, 1.0f},     // 8
    {0x9C54, 1, 12, 9, -1, 1.0f},     // 9
    {0x9C55, 1, 13, 10, -1, 0.9324f}, // 10
    {0x9C56, 0, 15, 11, -1, 1.0f},    // 11
    {0x9C57, 1, 14, 12, -1, 1.0f},    // 12
    {0x9C58, 1, 14, 13, -1, 1.199f},  // 13
    {0x9C58, 0, 14, 14, -1, 1.0f},    // 14
    {0x9C58, 1, 14, 15, -1, 0.7878f}, // 15
    {0x9C59, 0, 14, 16, -1, 0.9661f}, // 16
    {0x9C5A, 1, 14, 17, 59, 1.0f},    // 17
    {0x9C5B, 1, 14, 18, 60, 1.0f},    // 18
    {0x9C5C, 1, 14, 19, 61, 1.0f},    // 19
    {0x9C5D, 1, 14, 20, 62, 1.0f},    // 20
    {0x9C5D, 1, 14, 21, -1, 1.0f},    // 21
    {0x9C5D, 1, 14, 22, 64, 1.0403f}, // 22
    {0x9C5D, 1, 14, 23, 65, 1.058f},  // 23
    {0x9C5D, 1, 14, 24, 66, 1.0438f}, // 24
    {0x9C5D, 1, 14, 25, 67, 1.0438f}, // 25
    {0x9C5E, 0, 14, 26, 72, 0.8853f}, // 26
    {0x9C5E, 0, 14, 27, 73, 0.8853f}, // 27
    {0x9C5F, 0, 14, 28, 70, 0.916f},  // 28
    {0x9C60, 0, 14, 29, 71, 0.8853f}, // 29
    {0x9C61, 1, 14, 30, 44, 1.0f},    // 30
    {0x9C61, 1, 14, 31, 45, 1.0f},    // 31
    {0x9C61, 1, 14, 32, 46, 1.0f},    // 32
    {0x9C62, 1, 14, 33, 47, 1.0f},    // 33
    {0x9C63, 1, 14, 34, 48, 1.0f},    // 34
    {0x9C64, 1, 14, 35, 49, 1.0f},    // 35
    {0x9C65, 1, 14, 36, -1, 1.0f},    // 36
    {0x9C66, 1, 14, 37, 51, 1.0f},    // 37
    {0x9C67, 1, 14, 38, 52, 1.0f},    // 38
    {0x9C68, 1, 14, 39, 53, 1.0f},    // 39
    {0x9C69, 0, 14, 40, 70, 0.8853f}, // 40
    {0x9C6A, 0, 14, 40, 71, 0.8853f}, // 41
    {0x9C6B, 1, 14, 0, 56, 1.0f},     // 42
    {0x9C6C, 1, 14, 1, 57, 1.0f},     // 43
    {0x9C6D, 1, 14, 2, 58, 1.0f},     // 44
    {0x9C6E, 1, 14, 3, 59, 1.0f},     // 45
    {0x9C6F, 1, 14, 4, 60, 1.0f},     // 46
    {0x9C70, 1, 14, 5, 61, 1.0446f},  // 47
    {0x9C71, 1, 14, 6, -1, 0.9702f},  // 48
    {0x9C72, 1, 14, 7, -1, 1.0778f},  // 49
    {0x9C73, 1, 14, 8, -1, 1.0f},     // 50
    {0x9C74, 1, 14, 9, -1, 1.0f},     // 51
    {0x9C75, 1, 14, 10, -1, 0.9324f}, // 52
    {0x9C76, 0, 14, 11, -1, 1.0f},    // 53
    {0x9C77, 1, 14, 12, -1, 1.0f},    // 54
    {0x9C78, 1, 14, 13, -1, 1.199f},  // 55
    {0x9C79, 0, 14, 14, -1, 1.0f},    // 56
    {0x9C7A, 1, 14, 15, -1, 0.7878f}, // 57
    {0x9C7B, 0, 14, 16, -1, 0.9661f}, // 58
    {0x9C7C, 1, 14, 17, 45, 1.0f},    // 59
    {0x9C7D, 1, 14, 18, 46, 1.0f},    // 60
    {0x9C7E, 1, 14, 19, 47, 1.0f},    // 61
    {0x9C7F, 1, 14, 20, 48, 1.0f},    // 62
    {0x9C80, 1, 14, 21, -1, 1.0f},    // 63
    {0x9C4C, 1, 0, 5, 78, 1.0446f},   // 64
    {0x9C4C, 1, 0, 7, -1, 1.0778f},   // 65
    {0x9C4C, 1, 0, 22, 75, 1.0403f},  // 66
    {0x9C4C, 1, 0, 23, 76, 1.058f},   // 67
    {0x9C4D, 1, 5, 12, -1, 1.0f},     // 68
    {0x9C4D, 1, 4, 10, -1, 0.9324f},  // 69
};

// This maps a menu position to a character row, and portMpCharPos searches it for the way back.
// Rows 0 to 69 must each appear exactly once: a missing row could not be picked, and a doubled one
// would always be found at its first position. Rows 64 to 69 stand directly after the row whose
// portrait they share: 64 to 67 after row 0, 69 after row 1, 68 after row 2. From row 3 on, the
// position is the row plus 6, so row 63 ends up at 69.
const u8 port_mp_char_order[MP_CHAR_ROWS] = {
    0,  64, 65, 66, 67, 1,  69, 2,  68, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
};

// clang-format off
const char *const port_mp_char_names[MP_CHAR_ROWS] = {
    nullptr, nullptr, // 0-1
    "Agent (Parka)\n", // 2
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 3-10
    nullptr, nullptr, nullptr, // 11-13
    "Guard (Helmet)\n", // 14
    "Guard (Beret)\n", // 15
    nullptr, nullptr, nullptr, nullptr, nullptr, // 16-20
    "Scientist (Grey)\n", // 21
    "Scientist (White)\n", // 22
    "Scientist (Glasses)\n", // 23
    "Scientist (Tall)\n", // 24
    "Scientist (Short)\n", // 25
    nullptr, // 26
    "Officer (Dress)\n", // 27
    nullptr, nullptr, nullptr, // 28-30
    "Soldier (Camo)\n", // 31
    "Soldier (Snow)\n", // 32
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 33-40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 41-48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 49-56
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 57-63
    "Agent (Tux)\n", // 64
    "Agent (Suit)\n", // 65
    "Agent (Combat)\n", // 66
    "Agent (Jungle)\n", // 67
    "Agent (Parka 2)\n", // 68
    "Agent (Boiler)\n", // 69
};
// clang-format on

static bool charRow(s32 c) {
    // Positions and rows share the range 0 to 69, so this one test serves portMpCharName for rows
    // and portMpCharAt for positions.
    return c >= 0 && c < MP_CHAR_ROWS;
}

// The count is both the number of rows and the number of menu positions, because the order table
// has one entry for each row.
s32 portMpCharCount(void) {
    return MP_CHAR_ROWS;
}

// The argument is a row, not a menu position; a position has to go through portMpCharAt first.
const char *portMpCharName(s32 c) {
    // A row outside the table is shown as row 0, so -1 and 70 both give row 0's name and neither
    // table is read out of bounds.
    if (!charRow(c)) c = 0;
    // The port's own label wins over the language text. Rows 13, 14 and 15 share text 0x9C58: rows
    // 14 and 15 have labels here, while row 13 has a null entry and takes the language text below.
    if (port_mp_char_names[c]) return port_mp_char_names[c];
    return langGet(mp_chr_setup[c].text_preset);
}

// A position outside the table comes back unchanged, so the caller can still get a number that is
// no valid row. Position 1 gives row 64, but position 70 gives 70.
s32 portMpCharAt(s32 pos) {
    return charRow(pos) ? port_mp_char_order[pos] : pos;
}

s32 portMpCharPos(s32 c) {
    // This is a linear search through the order table, the inverse of portMpCharAt. Row 64 is
    // found at position 1 and row 3 at position 9. It stops at the first match, which is the only
    // one as long as no row is doubled.
    for (s32 pos = 0; pos < MP_CHAR_ROWS; pos++) {
        if (port_mp_char_order[pos] == c) return pos;
    }
    // Only a number that is no row gets here. It is passed through as portMpCharAt does, so
    // converting there and back leaves an invalid number as it was.
    return c;
}
