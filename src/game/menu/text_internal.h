// What the text module's files share (folder-private).
#pragma once

#include "game/menu/text.h"

// A call's line height: lineHeight, or the font's ('|' glyph's baseline plus
// height) for 0; at least 14 in Japanese.
s32 textLineHeight(const TextGlyph *glyphs, s32 lineHeight);
// v rounded to the nearest whole number, halves away from zero.
s32 textNearest(f32 v);
// The kerning value between two glyphs (a class outside 0-12 reads as 0).
s32 textKerning(const TextFont *font, const TextGlyph *prev, const TextGlyph *cur);
// Forgets what QV_GLYPHDUMP said and printed (tests).
void textGlyphDumpReset(void);
