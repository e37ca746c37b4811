// What the font files share inside the display module.
#pragma once
#include <cstdint>

#include "bDisplay/bFont.h"

// The texel rectangle (x, y, width, height) of a character of either kind of
// font; the glyph of U+00A0 stands in for a missing one. Returns the record
// code: the character for a Unicode font, its glyph index for an 8-bit one.
int32_t bFontGlyphRect(const _TBFont* font, char16_t c, int rect[4]);
