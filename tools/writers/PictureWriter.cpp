// kestrel-pack picture SOURCE FILE: draws a picture source (PictureWriter.h) into a
// shape file.

#include "tools/writers/PictureWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "gfxlib/Shape.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

constexpr int kLargestSide = 1024;
constexpr int kTileSide = 4;  // RGBA8 is tiled in blocks of 4 x 4 pixels

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 0xFF;
};

// RRGGBB (opaque) or RRGGBBAA.
bool ParseColour(const std::string& word, Colour& colour) {
  long long value = 0;
  if ((word.size() != 6 && word.size() != 8) || !ParseNumber("0x" + word, value)) return false;
  // Six digits get FF beneath them as alpha, so FF8000 becomes FF8000FF and both forms unpack from
  // the same four byte positions.
  if (word.size() == 6) value = value << 8 | 0xFF;
  colour = Colour{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value)};
  return true;
}

void Plot(Picture& p, int x, int y, const Colour& c) {
  // This check keeps the index below inside rgba. In a picture 8 wide, pixel (2, 1) starts at byte
  // (1 * 8 + 2) * 4 = 40.
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  uint8_t* pixel = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  pixel[0] = c.r;
  pixel[1] = c.g;
  pixel[2] = c.b;
  pixel[3] = c.a;
}

void FillRect(Picture& p, int x, int y, int w, int h, const Colour& c) {
  // Cutting the ranges to the picture before looping keeps a huge rectangle as cheap as one that
  // just covers the picture. A width or height of 0 draws nothing.
  for (int row = std::max(y, 0); row < std::min(y + h, p.height); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + w, p.width); ++column) Plot(p, column, row, c);
  }
}

// UTF-8 text as the font's Windows-1252 codes: U+0020..U+00FF keep their number,
// anything else becomes '?'.
std::vector<uint16_t> FontCodes(const std::string& text) {
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      codes.push_back(lead);
      ++i;
    } else if ((lead & 0xE0) == 0xC0 && i + 1 < text.size()) {
      // Joins the low 5 bits of the lead byte with the low 6 of the next: C3 A9 gives 3 << 6 | 29
      // hex = E9, which is kept, while C5 93 gives 153 hex, which is past FF and becomes '?'.
      const uint16_t code = static_cast<uint16_t>(((lead & 0x1F) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3F));
      codes.push_back(code <= 0xFF ? code : '?');
      i += 2;
    } else {
      // A longer sequence must yield one '?', not one per byte, so its continuation bytes
      // (10xxxxxx) are skipped with it: the three bytes E2 82 AC give a single '?'.
      codes.push_back('?');
      ++i;
      while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return codes;
}

const RomFontGlyph* GlyphOf(const RomFontSource& font, uint16_t code) {
  for (const RomFontGlyph& glyph : font.glyphs) {
    if (glyph.code == code) return &glyph;
  }
  for (const RomFontGlyph& glyph : font.glyphs) {
    if (glyph.code == font.invalid) return &glyph;
  }
  return nullptr;
}

// The text's width in font pixels; neighbouring letters overlap by one, as the
// screens that draw with the font do.
int TextWidth(const RomFontSource& font, const std::vector<uint16_t>& codes) {
  int width = 0;
  for (uint16_t code : codes) {
    // Each letter counts one column less than its width for the overlap, and the 1 added at the
    // end gives the last letter its full width back: letters 8 and 6 wide take 7 + 5 + 1 = 13.
    if (const RomFontGlyph* glyph = GlyphOf(font, code)) width += static_cast<int>(glyph->rows[0].size()) - 1;
  }
  return std::max(width + 1, 0);
}

void DrawText(Picture& p, const RomFontSource& font, int x, int y, int scale, const Colour& c,
              const std::vector<uint16_t>& codes) {
  for (uint16_t code : codes) {
    const RomFontGlyph* glyph = GlyphOf(font, code);
    if (glyph == nullptr) continue;
    for (size_t row = 0; row < glyph->rows.size(); ++row) {
      for (size_t column = 0; column < glyph->rows[row].size(); ++column) {
        // Cells other than '#' are left alone, so whatever was drawn earlier shows between the
        // strokes.
        if (glyph->rows[row][column] != '#') continue;
        FillRect(p, x + static_cast<int>(column) * scale, y + static_cast<int>(row) * scale, scale, scale, c);
      }
    }
    // This step has to agree with TextWidth, or centred text would sit off centre. A letter 8 wide
    // at scale 3 moves x on by 21.
    x += (static_cast<int>(glyph->rows[0].size()) - 1) * scale;
  }
}

bool LoadFont(const std::string& path, RomFontSource& font, std::string& why) {
  std::string text;
  if (!ReadTextFile("picture", path.c_str(), text)) {
    why = "cannot read the font " + path;
    return false;
  }
  std::string error;
  if (!ParseRomFontSource(text, font, error)) {
    why = "font " + path + ": " + error;
    return false;
  }
  return true;
}

// Gives the process-style result, 0 for success and 1 for failure. The output is written only
// after the whole source has been drawn, so a bad line leaves no new file behind.
int RunPicture(const char* input, const char* output) {
  std::string text, error;
  if (!ReadTextFile("picture", input, text)) return 1;
  Picture picture;
  const std::string folder = std::filesystem::path(input).parent_path().string();
  if (!DrawPictureSource(text, folder, picture, error)) {
    std::fprintf(stderr, "kestrel-pack picture: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("picture", output, WritePictureShapeFile(picture)) ? 0 : 1;
}

}  // namespace

// Runs the source in one pass, each directive painting over the earlier ones, so the order of
// lines matters. The picture line has to come first because it allocates the pixels, and a font
// line has to precede the text that uses it; a later font line replaces the font for the text
// after it. After a failure the picture may be partly drawn and should not be used.
bool DrawPictureSource(const std::string& text, const std::string& folder, Picture& picture, std::string& error) {
  picture = Picture{};
  error.clear();
  RomFontSource font;
  bool haveFont = false;
  SourceLines lines(text);
  std::istringstream in;
  std::string word;
  const auto fail = [&](const std::string& what) {
    error = lines.Error(what);
    return false;
  };
  // Takes the next word of the current line and accepts it only within low to high, both included.
  // The range is checked on the long long, before the cast to int could cut it.
  const auto number = [&](long long low, long long high, int& value) {
    std::string w;
    long long v = 0;
    if (!(in >> w) || !ParseNumber(w, v) || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
  };
  const auto colour = [&](Colour& c) {
    std::string w;
    return static_cast<bool>(in >> w) && ParseColour(w, c);
  };
  while (lines.Next(word, in)) {
    if (word == "picture") {
      // A width other than 0 marks that the picture line has been seen; the smallest size accepted
      // is 4, so a valid line cannot leave it at 0.
      if (picture.width != 0) return fail("a source holds one picture");
      if (!(in >> picture.name) || !number(kTileSide, kLargestSide, picture.width) ||
          !number(kTileSide, kLargestSide, picture.height) || picture.width % kTileSide != 0 ||
          picture.height % kTileSide != 0) {
        return fail("expected: picture NAME WIDTH HEIGHT (multiples of 4, up to 1024)");
      }
      picture.rgba.assign(static_cast<size_t>(picture.width) * picture.height * 4, 0);
      // The picture starts as opaque black: the colours are already 0, and every fourth byte, the
      // alpha, is raised to FF.
      for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0xFF;
      continue;
    }
    if (picture.width == 0) return fail("the first line is: picture NAME WIDTH HEIGHT");
    // Limits coordinates and sizes to 65536 either way, so sums such as x + w cannot overflow an
    // int.
    constexpr int kFar = 1 << 16;
    int x = 0, y = 0, w = 0, h = 0, thickness = 0, scale = 0;
    Colour c;
    if (word == "font") {
      std::string path;
      if (!(in >> path)) return fail("expected: font PATH");
      std::string why;
      if (!LoadFont((std::filesystem::path(folder) / path).string(), font, why)) return fail(why);
      haveFont = true;
    } else if (word == "fill") {
      if (!colour(c)) return fail("expected: fill RRGGBB");
      FillRect(picture, 0, 0, picture.width, picture.height, c);
    } else if (word == "rect") {
      if (!number(-kFar, kFar, x) || !number(-kFar, kFar, y) || !number(0, kFar, w) || !number(0, kFar, h) ||
          !colour(c)) {
        return fail("expected: rect X Y WIDTH HEIGHT RRGGBB");
      }
      FillRect(picture, x, y, w, h, c);
    } else if (word == "frame") {
      if (!number(-kFar, kFar, x) || !number(-kFar, kFar, y) || !number(0, kFar, w) || !number(0, kFar, h) ||
          !number(1, kFar, thickness) || !colour(c)) {
        return fail("expected: frame X Y WIDTH HEIGHT THICKNESS RRGGBB");
      }
      // Top, bottom, left and right bars. They overlap at the corners, which does not show even
      // with a see-through colour, because Plot replaces pixels instead of blending. In a frame 8
      // high and 2 thick, the bottom bar starts at y + 6.
      FillRect(picture, x, y, w, thickness, c);
      FillRect(picture, x, y + h - thickness, w, thickness, c);
      FillRect(picture, x, y, thickness, h, c);
      FillRect(picture, x + w - thickness, y, thickness, h, c);
    } else if (word == "text") {
      if (!haveFont) return fail("text needs a font line before it");
      std::string at;
      // X may be a word or a number, so it is read as text first and then held to the same limits
      // that `number` applies to Y.
      const bool centred = static_cast<bool>(in >> at) && at == "centre";
      long long atValue = 0;
      if (!centred && (!ParseNumber(at, atValue) || atValue < -kFar || atValue > kFar)) {
        return fail("expected: text X|centre Y SCALE RRGGBB TEXT...");
      }
      if (!number(-kFar, kFar, y) || !number(1, 16, scale) || !colour(c)) {
        return fail("expected: text X|centre Y SCALE RRGGBB TEXT...");
      }
      std::string line;
      // Skips the blanks after the colour and takes the rest of the line, so spaces between the
      // words of the text are kept.
      std::getline(in >> std::ws, line);
      if (line.empty()) return fail("text needs a text");
      const std::vector<uint16_t> codes = FontCodes(line);
      // In a picture 256 wide, text of 40 font pixels at scale 2 starts at (256 - 80) / 2 = 88.
      // Text wider than the picture gets a negative x and is cut off at both sides.
      x = centred ? (picture.width - TextWidth(font, codes) * scale) / 2 : static_cast<int>(atValue);
      DrawText(picture, font, x, y, scale, c, codes);
    } else {
      return fail("unknown directive " + word);
    }
  }
  if (picture.width == 0) return fail("no picture line");
  return true;
}

std::vector<uint8_t> WritePictureShapeFile(const Picture& picture) { return WriteShapeFile({PictureShape(picture)}); }

// Reorders the rows into blocks of 64 bytes, going across and then down. Both sides must be
// multiples of 4, as DrawPictureSource ensures, or the block loops would read past the picture.
ShapeEntry PictureShape(const Picture& picture) {
  ShapeEntry shape;
  shape.name = picture.name.substr(0, 4);
  shape.type = SHAPE_TYPE_RGBA8;
  shape.width = picture.width;
  shape.height = picture.height;
  shape.tiled = true;
  // Each 4 x 4 block: its 16 pixels' alpha-red pairs, then their green-blue pairs.
  for (int blockY = 0; blockY < picture.height; blockY += kTileSide) {
    for (int blockX = 0; blockX < picture.width; blockX += kTileSide) {
      // Two passes over the same 16 pixels, 32 bytes each: an opaque FF8000 pixel puts FF FF in
      // the first half and 80 00 in the second.
      for (int half = 0; half < 2; ++half) {
        for (int y = blockY; y < blockY + kTileSide; ++y) {
          for (int x = blockX; x < blockX + kTileSide; ++x) {
            const uint8_t* pixel = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            shape.pixels.push_back(half == 0 ? pixel[3] : pixel[1]);
            shape.pixels.push_back(half == 0 ? pixel[0] : pixel[2]);
          }
        }
      }
    }
  }
  return shape;
}

KESTREL_PACK_COMMAND(g_pictureCommand, "picture", "picture source (rectangles, text) -> shape file (.gsh) of one image",
                     RunPicture);

}  // namespace kestrel::tools
