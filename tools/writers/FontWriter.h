#pragma once
// Writes bitmap font files: the 128-byte big-endian header, the character table
// sorted by code, the kerning table and the glyph shape, copied from the first shape
// of a shape file (".gsh", as ShapeWriter writes it) so that its pixels keep their
// 32-byte alignment.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct FontGlyph {
  uint16_t code = 0;
  uint8_t width = 0, height = 0;  // pixels
  uint16_t x = 0, y = 0;  // position in the glyph image
  int16_t advance = 0;  // -128..127 in 12-byte records
  int8_t xOffset = 0, yOffset = 0;
};

struct FontKerning {
  uint16_t previous = 0;  // the character before
  uint16_t code = 0;  // the character moved; below 256 in 12-byte records
  int8_t kerning = 0;  // pixels
};

struct FontSource {
  bool wideRecords = false;  // 16-byte character records
  uint8_t lineHeight[2] = {10, 0};
  uint32_t colour = 0xFFFFFFFF;
  uint32_t filter = 1;  // 0 nearest
  uint32_t depthMode = 0;
  std::vector<FontGlyph> glyphs;  // any order; written sorted
  std::vector<FontKerning> kerning;
  std::vector<uint8_t> sheet;  // a shape file; its first shape holds the glyphs
};

// The whole file; false with `error` set when the source cannot be written (repeated
// codes, kerning for a missing character, an advance or code out of range, no sheet).
bool WriteFontFile(const FontSource& source, std::vector<uint8_t>& file, std::string& error);

// The kestrel-pack "font" source: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex.
//   records 12|16
//   lineheight FIRST SECOND
//   colour RGBA
//   filter 0|1
//   depth 0|1
//   sheet FILE.gsh                                   (relative to the source file)
//   glyph CODE WIDTH HEIGHT X Y ADVANCE XOFFSET YOFFSET
//   kern PREVIOUS CODE PIXELS
// Fills everything but `sheet`; `sheetPath` receives the sheet line's file name.
bool ParseFontSource(const std::string& text, FontSource& source, std::string& sheetPath, std::string& error);

}  // namespace kestrel::tools
