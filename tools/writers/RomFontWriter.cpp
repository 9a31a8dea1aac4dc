/*
 * Turns a font's text source into the bytes of a font file in two steps. The parser reads the text
 * line by line, checks it and collects the glyphs; the writer then lays out a header, a table of
 * one width per code and a sheet of 4-bit texels. The writer checks nothing itself: it needs the
 * parser's promise that there is a glyph, and that the invalid character has one.
 */
#include "tools/writers/RomFontWriter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/arena/ByteSwap.h"
#include "platform/os/OSFont.h"

namespace kestrel::tools {

namespace {

constexpr uint32_t kSheetColumns = 16;

// Base 0 lets a source write 65 or 0x41, but a leading zero means octal, so 010 is 8. The whole
// word must be used up, so "12px" fails.
bool Number(const std::string& word, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, 0);
  return *end == 0;
}

// Any other character fails the row, a trailing blank or carriage return included.
bool IsGlyphRow(const std::string& row, size_t width) {
  return row.size() == width && row.find_first_not_of("#.") == std::string::npos;
}

// Texel (x, y) of an I4 sheet tiled in 8x8 blocks of 32 bytes, two texels a byte,
// the left one in the high nibble.
void PutTexel(std::vector<uint8_t>& sheet, uint32_t sheetWidth, uint32_t x, uint32_t y,
              uint8_t value) {
  // Tiles are counted row by row. In a sheet 128 wide, texel (9, 10) is in tile 1 * 16 + 1 = 17,
  // at byte 17 * 32 + 2 * 4 + 0 = 552, in the low nibble as 9 is odd.
  const uint32_t tile = (y / 8) * (sheetWidth / 8) + x / 8;
  uint8_t& byte = sheet[tile * 32 + (y % 8) * 4 + (x % 8) / 2];
  byte |= (x % 2 == 0) ? static_cast<uint8_t>(value << 4) : value;
}

}  // namespace

bool ParseRomFontSource(const std::string& text, RomFontSource& font, std::string& error) {
  font = RomFontSource{};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Captures the line number by reference, so a failure names the line reached when it is called;
  // the checks after the loop name the last line.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string word, a, b;
    if (!(in >> word) || word[0] == '#') continue;
    long x = 0, y = 0;
    if (word == "cell") {
      if (!(in >> a >> b) || !Number(a, x) || !Number(b, y) || x < 1 || x > 32 || y < 1 || y > 32)
        return fail("expected: cell WIDTH HEIGHT (1-32 each)");
      font.cellWidth = static_cast<uint16_t>(x);
      font.cellHeight = static_cast<uint16_t>(y);
    } else if (word == "ascent" || word == "descent" || word == "invalid") {
      if (!(in >> a) || !Number(a, x) || x < 0 || x > 255) return fail("expected: " + word + " N");
      (word == "ascent" ? font.ascent : word == "descent" ? font.descent : font.invalid) =
          static_cast<uint16_t>(x);
    } else if (word == "char") {
      // The cell height says how many of the following lines belong to the glyph, so it must be
      // known here.
      if (font.cellHeight == 0) return fail("char before cell");
      if (!(in >> a) || !Number(a, x) || x < 0 || x > 255) return fail("expected: char CODE NAME");
      RomFontGlyph glyph;
      glyph.code = static_cast<uint16_t>(x);
      // Rows are taken straight from the text, past the comment test above, since a row may well
      // start with '#' as ink.
      for (int row = 0; row < font.cellHeight; ++row) {
        ++number;
        if (!std::getline(lines, line)) return fail("glyph ends early");
        // The first row sets the glyph's width and the later ones must match it.
        const size_t width = glyph.rows.empty() ? line.size() : glyph.rows[0].size();
        if (width < 1 || width > font.cellWidth || !IsGlyphRow(line, width))
          return fail("glyph rows must be '#' and '.', all of one width up to the cell width");
        glyph.rows.push_back(line);
      }
      for (const RomFontGlyph& other : font.glyphs)
        if (other.code == glyph.code) return fail("second glyph for code " + a);
      font.glyphs.push_back(std::move(glyph));
    } else {
      return fail("unknown directive '" + word + "'");
    }
  }
  if (font.glyphs.empty()) return fail("no glyphs");
  if (font.ascent + font.descent > font.cellHeight) return fail("ascent + descent exceed the cell");
  const bool hasInvalid = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                                      [&](const RomFontGlyph& g) { return g.code == font.invalid; });
  // The code defaults to '?', so a source without an "invalid" line must define that glyph.
  if (!hasInvalid) return fail("the invalid character has no glyph");
  return true;
}

std::vector<uint8_t> WriteRomFontFile(const RomFontSource& font) {
  std::map<uint16_t, const RomFontGlyph*> byCode;
  for (const RomFontGlyph& g : font.glyphs) byCode[g.code] = &g;
  const uint16_t first = byCode.begin()->first, last = byCode.rbegin()->first;
  // Codes in the gaps count too: glyphs from 32 to 126 give 95 cells, hence 6 rows of 16.
  const uint32_t count = last - first + 1u;
  const uint32_t rows = (count + kSheetColumns - 1) / kSheetColumns;
  const uint32_t sheetWidth = (kSheetColumns * font.cellWidth + 7) / 8 * 8;
  // Rounded up because texels are stored in whole 8x8 tiles: 6 rows of height 13 make 78, stored
  // as 80.
  const uint32_t sheetHeight = (rows * font.cellHeight + 7) / 8 * 8;
  const uint32_t widthTable = kFontHeaderSize;
  // The sheet starts on a multiple of 32 bytes; a width table ending at 143 puts it at 160.
  const uint32_t sheetOffset = (widthTable + count + 31) / 32 * 32;
  const uint32_t sheetSize = sheetWidth * sheetHeight / 2;
  std::vector<uint8_t> file(sheetOffset + sheetSize, 0);
  std::vector<uint8_t> sheet(sheetSize, 0);
  uint16_t widest = 0;
  for (uint32_t cell = 0; cell < count; ++cell) {
    auto found = byCode.find(static_cast<uint16_t>(first + cell));
    const RomFontGlyph& g = *(found != byCode.end() ? found->second : byCode.at(font.invalid));
    const uint32_t width = static_cast<uint32_t>(g.rows[0].size());
    widest = std::max<uint16_t>(widest, static_cast<uint16_t>(width));
    file[widthTable + cell] = static_cast<uint8_t>(width);
    // With 10x12 cells, cell 17 starts at (10, 12). Glyphs sit at the cell's left edge, and what
    // they leave free stays zero.
    const uint32_t cx = cell % kSheetColumns * font.cellWidth, cy = cell / kSheetColumns * font.cellHeight;
    for (uint32_t y = 0; y < font.cellHeight; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if (g.rows[y][x] == '#') PutTexel(sheet, sheetWidth, cx + x, cy + y, 0xF);
  }
  uint8_t* h = file.data();
  // The order is the file's layout: 14 values of two bytes fill offsets 4 to 31, right up to the
  // 32-bit fields at 32. An added or moved entry shifts what follows it.
  const uint16_t header16[] = {kFontVersion, first, last, font.invalid, font.ascent, font.descent,
                               widest, font.cellWidth, font.cellHeight, kFontSheetFormatI4,
                               static_cast<uint16_t>(kSheetColumns), static_cast<uint16_t>(rows),
                               static_cast<uint16_t>(sheetWidth), static_cast<uint16_t>(sheetHeight)};
  StoreBE32(h, kFontMagic);
  for (size_t i = 0; i < std::size(header16); ++i) StoreBE16(h + 4 + 2 * i, header16[i]);
  StoreBE32(h + 32, widthTable);
  StoreBE32(h + 36, sheetOffset);
  StoreBE32(h + 40, sheetSize);
  StoreBE32(h + 44, static_cast<uint32_t>(file.size()));
  std::copy(sheet.begin(), sheet.end(), file.begin() + sheetOffset);
  return file;
}

}  // namespace kestrel::tools
