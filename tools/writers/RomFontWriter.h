#pragma once
// Builds the built-in font file (platform/os/OSFont.h describes it) from its text
// source, tools/romfont/RomFont.txt:
//   cell WIDTH HEIGHT     glyph cell size in pixels (first, before any glyph)
//   ascent N, descent N   pixels above and below the baseline
//   invalid CODE          the character drawn for codes without a glyph
//   char CODE NAME...     a glyph: then HEIGHT rows of '#' (ink) and '.' (blank), all
//                         as long as the character's advance width (1..WIDTH)
// '#' starts a comment only at the start of a line. The sheet holds 16 cells a row;
// codes between the lowest and the highest glyph without one of their own get the
// invalid character's glyph and width.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct RomFontGlyph {
  uint16_t code = 0;
  std::vector<std::string> rows;  // cell height rows of equal length (the advance)
};

struct RomFontSource {
  uint16_t cellWidth = 0, cellHeight = 0;
  uint16_t ascent = 0, descent = 0;
  uint16_t invalid = '?';
  std::vector<RomFontGlyph> glyphs;
};

// False with "line N: what" in `error` when the text is not a valid source.
bool ParseRomFontSource(const std::string& text, RomFontSource& font, std::string& error);
// The font file. The source must have passed ParseRomFontSource.
std::vector<uint8_t> WriteRomFontFile(const RomFontSource& font);

}  // namespace kestrel::tools
