#pragma once
// The HUD's bitmap fonts, drawn from the built-in font's glyphs (RomFontWriter.h's
// source) at a pixel size: each glyph's cell is scaled to the size with area coverage
// (four by four samples a pixel) into a sheet of white texels whose alpha is the ink,
// stored as a tiled IA8 shape; the glyph's advance is its row length scaled. Every glyph
// is as tall as the size, so every text measures the size high.
//
// The kestrel-pack "fontarchive" source builds a font archive of such fonts, each
// member named "type_size.fnt" as the HUD's font manager reads them:
//   glyphs PATH           the built-in font's source (relative to this file), first
//   font SIZE TYPE...     a member: the type name (the rest of the line) at SIZE pixels
// '#' starts a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/BigWriter.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/RomFontWriter.h"

namespace kestrel::tools {

// The font source of the built-in font's glyphs at `pixelSize` (4 to 64). False with
// `error` set for a size outside that range.
bool ScaleRomFont(const RomFontSource& rom, int pixelSize, FontSource& font, std::string& error);

struct FontArchiveEntry {
  std::string type;
  int size = 0;
};

// The "fontarchive" source: the glyph source's path and the members. False with
// "line N: what" in `error`.
bool ParseFontArchiveSource(const std::string& text, std::string& glyphPath, std::vector<FontArchiveEntry>& fonts,
                            std::string& error);
// The archive's members, each a font file named "type_size.fnt".
bool BuildFontArchiveMembers(const RomFontSource& rom, const std::vector<FontArchiveEntry>& fonts,
                             std::vector<BigMember>& members, std::string& error);

}  // namespace kestrel::tools
