// The head hat table's shape as the cartridge's code data holds it: one row
// per head that can wear a hat (42-69) and hat kind (0-5, get_hat_model's
// order), six big-endian floats each (x, y, z offset in head units, then the
// stretch along x, y, z). The program knows the table by two of its rows,
// head 42's beret and its peaked cap, which the cartridge builder writes
// too. Self-contained: the builder includes it without the game's headers.
#pragma once

#define CHR_HAT_HEAD_FIRST 42
#define CHR_HAT_HEAD_LAST 69
#define CHR_HAT_KINDS 6
#define CHR_HAT_ROWS ((CHR_HAT_HEAD_LAST - CHR_HAT_HEAD_FIRST + 1) * CHR_HAT_KINDS)
#define CHR_HAT_ROW_FLOATS 6
#define CHR_HAT_ROW_BYTES (CHR_HAT_ROW_FLOATS * 4)
#define CHR_HAT_TABLE_BYTES (CHR_HAT_ROWS * CHR_HAT_ROW_BYTES)

// The two rows that tell the table: head 42 with a beret (kind 0, row 0)
// and with a peaked cap (kind 2, row 2), which sits as modelled.
#define CHR_HAT_TELLING_BERET_ROW 0
#define CHR_HAT_TELLING_CAP_ROW 2
static const float kChrHatTellingBeret[CHR_HAT_ROW_FLOATS] = {-0.0763f, 0.78f, -1.2696f, 1.1694f, 1.1207f, 1.0596f};
static const float kChrHatAsModelled[CHR_HAT_ROW_FLOATS] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
