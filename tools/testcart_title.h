// The title screens' parts of the test cartridge: the packed backdrop
// picture of the gun-barrel intro's segment (440 x 299 8-bit intensity
// texels, big-endian header, each row one value: a gradient of rows that
// differ from their neighbours in steps) and the text of the title bank.
//
// The title screens' parts:
// - the title screens' cartridge parts: the gun-barrel segment's packed backdrop
//   (`testcart_title`: 440 x 299, one intensity a row)
// - the flat legal page and logos (prop models 319, 276, 277 in `testcart_models`)
// - the intro's 213-frame still walk and fire records (`testcart_anims`)
// - the title bank's texts 7-31 and 117-119
#pragma once

#include <stdint.h>

#define TC_BACKDROP_W 440
#define TC_BACKDROP_H 299
// Row i's intensity.
#define TC_BACKDROP_ROW_VALUE(i) ((uint8_t)(24 + (i) * 231 / 298))
// The packed picture's bytes: the header and two runs per row.
#define TC_BACKDROP_PACKED_BYTES (10 + TC_BACKDROP_H * 4)

// Writes the packed picture at out (size bytes, zeroed).
void tcBuildBackdrop(uint8_t *out, uint32_t size);
