// UTF-8 as the overlay reads it (typed text, the clipboard): a lead byte
// below 0xC0 is a code point by itself; 0xC0..0xDF, 0xE0..0xEF and 0xF0 and
// above take 1, 2 and 3 continuation bytes; a byte that is no continuation
// ends the sequence early and starts the next one.
#pragma once

// The code point at *p (not the terminator); *p moves past it.
inline unsigned ovUtf8Next(const unsigned char *&p) {
    unsigned c = *p++;
    int more = 0;
    if (c >= 0xF0) { more = 3; c &= 0x07; }
    else if (c >= 0xE0) { more = 2; c &= 0x0F; }
    else if (c >= 0xC0) { more = 1; c &= 0x1F; }
    for (; more > 0 && (*p & 0xC0) == 0x80; more--) c = (c << 6) | (*p++ & 0x3F);
    return c;
}
