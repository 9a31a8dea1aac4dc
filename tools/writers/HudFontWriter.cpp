/*
 * Rasterises a character-cell font at a chosen pixel size and packs the results into font files.
 * ParseFontArchiveSource lists the wanted sizes and type names, and BuildFontArchiveMembers calls
 * ScaleRomFont and then WriteFontFile for each of them. ScaleRomFont first assigns every glyph a
 * place on a sheet, because the sheet's height is known only afterwards, then draws the glyphs and
 * converts the sheet to tiles.
 */
#include "tools/writers/HudFontWriter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

constexpr int kSheetWidth = 256;
constexpr int kSamples = 4;  // per pixel and axis
constexpr int kShapeTypeIA8 = 19;

// A glyph's reserved rectangle on the sheet. The pointer refers into the source font's glyph list,
// which must outlive it.
struct Placed {
  const RomFontGlyph* glyph;
  int width;
  int x, y;
};

// The share of a target pixel's samples that fall on ink of the glyph.
uint8_t Coverage(const RomFontGlyph& glyph, double scale, int x, int y) {
  // The first row's length stands for the whole glyph, so its rows must be equally long and there
  // must be at least one.
  const int sourceWidth = static_cast<int>(glyph.rows[0].size());
  const int sourceHeight = static_cast<int>(glyph.rows.size());
  int ink = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      // Maps the centre of each sample back to a source cell. At scale 2, pixel 3 with sample 0
      // gives (3 + 0.125) / 2 = 1.56, so column 1.
      const int u = static_cast<int>(std::floor((x + (sx + 0.5) / kSamples) / scale));
      const int v = static_cast<int>(std::floor((y + (sy + 0.5) / kSamples) / scale));
      if (u >= 0 && u < sourceWidth && v >= 0 && v < sourceHeight && glyph.rows[v][u] == '#') ++ink;
    }
  }
  // With 16 samples, 8 on ink give 8 * 255 / 16 = 127, and all 16 give 255.
  return static_cast<uint8_t>(ink * 255 / (kSamples * kSamples));
}

// The texels in the GPU's IA8 tiles: 4 x 4 texels of (alpha, intensity) a tile.
std::vector<uint8_t> TileIA8(const std::vector<uint8_t>& alpha, int width, int height) {
  // Width and height must be multiples of 4, since the loops read whole tiles; the caller's sheet
  // width is one and its height is rounded up.
  std::vector<uint8_t> tiled(static_cast<size_t>(width) * height * 2, 0);
  size_t at = 0;
  for (int ty = 0; ty < height; ty += 4) {
    for (int tx = 0; tx < width; tx += 4) {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
          tiled[at++] = alpha[static_cast<size_t>(ty + row) * width + tx + column];
          tiled[at++] = 255;
        }
      }
    }
  }
  return tiled;
}

int RoundUpTo(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

bool ScaleRomFont(const RomFontSource& rom, int pixelSize, FontSource& font, std::string& error) {
  // The cell height is the divisor of the scale, so zero is refused here as well.
  if (pixelSize < 4 || pixelSize > 64 || rom.cellHeight == 0) {
    error = "font size " + std::to_string(pixelSize) + " is not 4 to 64";
    return false;
  }
  const double scale = static_cast<double>(pixelSize) / rom.cellHeight;
  std::vector<Placed> placed;
  int x = 0, y = 0;
  for (const RomFontGlyph& glyph : rom.glyphs) {
    // A narrow glyph still gets one pixel. A row of 12 cells at scale 1.5 becomes 18 pixels wide.
    const int width = std::max(1, static_cast<int>(std::lround(glyph.rows[0].size() * scale)));
    // Starts a new row when the glyph would cross the right edge. One blank pixel is left after
    // each glyph and between rows, keeping neighbours apart.
    if (x + width > kSheetWidth) {
      x = 0;
      y += pixelSize + 1;
    }
    placed.push_back(Placed{&glyph, width, x, y});
    x += width + 1;
  }
  // For size 32 with two rows, y is 33 and the bottom is 65, which rounds up to 68.
  const int sheetHeight = std::max(4, RoundUpTo(y + pixelSize, 4));
  std::vector<uint8_t> alpha(static_cast<size_t>(kSheetWidth) * sheetHeight, 0);
  font = FontSource{};
  font.lineHeight[0] = static_cast<uint8_t>(std::lround(rom.ascent * scale));
  // Taken as the remainder rather than rounded by itself, so the two parts add up to the pixel
  // size: an ascent of 13 in a 16-high cell at size 24 gives 20 and 4.
  font.lineHeight[1] = static_cast<uint8_t>(pixelSize - font.lineHeight[0]);
  for (const Placed& p : placed) {
    for (int py = 0; py < pixelSize; ++py) {
      for (int px = 0; px < p.width; ++px) {
        alpha[static_cast<size_t>(p.y + py) * kSheetWidth + p.x + px] = Coverage(*p.glyph, scale, px, py);
      }
    }
    FontGlyph glyph;
    glyph.code = p.glyph->code;
    glyph.width = static_cast<uint8_t>(p.width);
    glyph.height = static_cast<uint8_t>(pixelSize);
    glyph.x = static_cast<uint16_t>(p.x);
    glyph.y = static_cast<uint16_t>(p.y);
    // The advance leaves out the blank pixel, which belongs to the sheet and not to the text's
    // spacing.
    glyph.advance = static_cast<int16_t>(p.width);
    font.glyphs.push_back(glyph);
  }
  ShapeEntry sheet;
  sheet.name = "font";
  sheet.type = kShapeTypeIA8;
  sheet.width = kSheetWidth;
  sheet.height = sheetHeight;
  sheet.tiled = true;
  sheet.pixels = TileIA8(alpha, kSheetWidth, sheetHeight);
  font.sheet = WriteShapeFile({sheet});
  return true;
}

bool ParseFontArchiveSource(const std::string& text, std::string& glyphPath, std::vector<FontArchiveEntry>& fonts,
                            std::string& error) {
  glyphPath.clear();
  fonts.clear();
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "glyphs") {
      if (!(in >> glyphPath)) return error = lines.Error("glyphs needs PATH"), false;
    } else if (word == "font") {
      FontArchiveEntry entry;
      if (!(in >> entry.size)) return error = lines.Error("font needs SIZE TYPE"), false;
      // Takes the rest of the line so that a type name may contain spaces: "font 24 Menu Bold"
      // gives the type "Menu Bold" once the leading blank is cut.
      std::getline(in, entry.type);
      const size_t first = entry.type.find_first_not_of(" \t");
      entry.type = first == std::string::npos ? std::string() : entry.type.substr(first);
      while (!entry.type.empty() && (entry.type.back() == ' ' || entry.type.back() == '\r')) entry.type.pop_back();
      if (entry.type.empty()) return error = lines.Error("font needs a type name"), false;
      fonts.push_back(entry);
    } else {
      return error = lines.Error("unknown directive '" + word + "'"), false;
    }
  }
  // These two checks concern the whole source, so their messages carry no line number.
  if (glyphPath.empty()) return error = "no glyphs line", false;
  if (fonts.empty()) return error = "no font", false;
  return true;
}

bool BuildFontArchiveMembers(const RomFontSource& rom, const std::vector<FontArchiveEntry>& fonts,
                             std::vector<BigMember>& members, std::string& error) {
  members.clear();
  for (const FontArchiveEntry& entry : fonts) {
    FontSource font;
    // The parser accepts any integer as a size; the range is enforced here, and the first bad
    // entry ends the build.
    if (!ScaleRomFont(rom, entry.size, font, error)) return false;
    BigMember member;
    member.name = entry.type + "_" + std::to_string(entry.size) + ".fnt";
    if (!WriteFontFile(font, member.data, error)) return false;
    members.push_back(std::move(member));
  }
  return true;
}

}  // namespace kestrel::tools
