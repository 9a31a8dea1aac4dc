// kestrel-pack font SOURCE FILE: builds a bitmap font file from the text form
// described in FontWriter.h.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/writers/FontWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// Reads `count` numbers, each within [low, high].
bool Numbers(std::istringstream& in, long long* out, int count, long long low, long long high) {
  for (int i = 0; i < count; ++i) {
    std::string word;
    if (!(in >> word)) return false;
    if (!ParseNumber(word, out[i]) || out[i] < low || out[i] > high) return false;
  }
  // A leftover word fails the line, so a directive with too many numbers is refused rather than
  // cut short.
  std::string extra;
  return !(in >> extra);
}

// Checks in two steps: one range wide enough for all eight numbers, then the narrower limits of
// each field. An advance of 40000 passes the first and fails the second. The glyph is added only
// when all fit, so the casts below lose nothing.
bool ParseGlyph(std::istringstream& in, FontSource& s) {
  long long v[8];
  if (!Numbers(in, v, 8, -32768, 65535)) return false;
  const bool fits = v[0] >= 0 && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255 && v[3] >= 0 && v[4] >= 0 &&
                    v[5] <= 32767 && v[6] >= -128 && v[6] <= 127 && v[7] >= -128 && v[7] <= 127;
  if (!fits) return false;
  FontGlyph g;
  g.code = static_cast<uint16_t>(v[0]);
  g.width = static_cast<uint8_t>(v[1]);
  g.height = static_cast<uint8_t>(v[2]);
  g.x = static_cast<uint16_t>(v[3]);
  g.y = static_cast<uint16_t>(v[4]);
  g.advance = static_cast<int16_t>(v[5]);
  g.xOffset = static_cast<int8_t>(v[6]);
  g.yOffset = static_cast<int8_t>(v[7]);
  s.glyphs.push_back(g);
  return true;
}

// The text has to be parsed before the sheet is read: it supplies the sheet's name, and
// ParseFontSource resets the whole source, including any sheet bytes already loaded.
int RunFont(const char* input, const char* output) {
  std::string text, error, sheetPath;
  if (!ReadTextFile("font", input, text)) return 1;
  FontSource source;
  if (!ParseFontSource(text, source, sheetPath, error)) {
    std::fprintf(stderr, "kestrel-pack font: %s: %s\n", input, error.c_str());
    return 1;
  }
  const std::filesystem::path sheet = std::filesystem::path(input).parent_path() / sheetPath;
  // Without a sheet line the joined path would be just the source's folder, so the empty name is
  // tested first.
  if (sheetPath.empty() || !ReadFileBytes(sheet, source.sheet)) {
    std::fprintf(stderr, "kestrel-pack font: %s: cannot read glyph sheet '%s'\n", input, sheetPath.c_str());
    return 1;
  }
  std::vector<uint8_t> file;
  if (!WriteFontFile(source, file, error)) {
    std::fprintf(stderr, "kestrel-pack font: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("font", output, file) ? 0 : 1;
}

}  // namespace

// Starts from the defaults of FontSource, so a directive left out keeps its default. Directives
// may come in any order; a repeated setting replaces the earlier one, while glyph and kern lines
// add up. Whether the glyphs and kerning agree is left to WriteFontFile. On failure, source holds
// what was read up to the bad line.
bool ParseFontSource(const std::string& text, FontSource& source, std::string& sheetPath, std::string& error) {
  source = FontSource{};
  sheetPath.clear();
  SourceLines lines(text);
  std::istringstream in;
  std::string word;
  // Adds the current line's position through SourceLines and returns false, so each branch can
  // report and leave in one statement.
  auto fail = [&](const char* what) {
    error = lines.Error(what);
    return false;
  };
  while (lines.Next(word, in)) {
    long long v[3];
    if (word == "records") {
      // The range alone would let 13 to 15 through, hence the second test.
      if (!Numbers(in, v, 1, 12, 16) || (v[0] != 12 && v[0] != 16)) return fail("expected: records 12|16");
      source.wideRecords = v[0] == 16;
    } else if (word == "lineheight") {
      if (!Numbers(in, v, 2, 0, 255)) return fail("expected: lineheight FIRST SECOND (0-255)");
      source.lineHeight[0] = static_cast<uint8_t>(v[0]);
      source.lineHeight[1] = static_cast<uint8_t>(v[1]);
    } else if (word == "colour") {
      if (!Numbers(in, v, 1, 0, 0xFFFFFFFFll)) return fail("expected: colour RGBA");
      source.colour = static_cast<uint32_t>(v[0]);
    } else if (word == "filter" || word == "depth") {
      if (!Numbers(in, v, 1, 0, 1)) return fail("expected: filter|depth 0|1");
      (word == "filter" ? source.filter : source.depthMode) = static_cast<uint32_t>(v[0]);
    } else if (word == "sheet") {
      if (!(in >> sheetPath)) return fail("expected: sheet FILE.gsh");
    } else if (word == "glyph") {
      if (!ParseGlyph(in, source)) return fail("expected: glyph CODE WIDTH HEIGHT X Y ADVANCE XOFFSET YOFFSET");
    } else if (word == "kern") {
      // The shared range covers both codes and the signed pixels; the extra tests then bar
      // negative codes and pixels above 127.
      if (!Numbers(in, v, 3, -128, 65535) || v[0] < 0 || v[1] < 0 || v[2] > 127) return fail("expected: kern PREVIOUS CODE PIXELS");
      source.kerning.push_back(FontKerning{static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]), static_cast<int8_t>(v[2])});
    } else {
      return fail("unknown directive");
    }
  }
  return true;
}

KESTREL_PACK_COMMAND(g_fontCommand, "font", "font text source (glyphs, kerning, sheet .gsh) -> bitmap font file", RunFont);

}  // namespace kestrel::tools
