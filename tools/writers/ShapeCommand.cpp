// kestrel-pack gsh SOURCE FILE: builds a shape file from the text form described in
// ShapeWriter.h.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// The result is 0 on success and 1 on failure. The output is written only after the whole source
// has parsed, so a source with a bad line leaves no half-built shape file.
int RunShape(const char* input, const char* output) {
  std::string text, error;
  if (!ReadTextFile("gsh", input, text)) return 1;
  std::vector<ShapeEntry> shapes;
  if (!ParseShapeSource(text, shapes, error)) {
    std::fprintf(stderr, "kestrel-pack gsh: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("gsh", output, WriteShapeFile(shapes)) ? 0 : 1;
}

}  // namespace

// Works as a small state machine: a shape line appends an entry, and the other directives change
// shapes.back(). On failure the entries read before the bad line stay in `shapes`, so a caller
// must go by the result and not by the contents.
bool ParseShapeSource(const std::string& text, std::vector<ShapeEntry>& shapes, std::string& error) {
  shapes.clear();
  error.clear();
  SourceLines lines(text);
  std::istringstream in;
  std::string word;
  auto fail = [&](const char* what) {
    error = lines.Error(what);
    return false;
  };
  while (lines.Next(word, in)) {
    if (word == "shape") {
      ShapeEntry s;
      std::string type, w, h, option;
      long long t, wv, hv;
      // Numbers are read as words first so that ParseNumber decides their form. The range tests
      // run on the wide values, before the casts below narrow them, and the || chain stops at a
      // failed ParseNumber before its value is compared. The upper limit of 32767 keeps both sizes
      // within the 16-bit fields WriteShape stores.
      if (!(in >> s.name >> type >> w >> h) || !ParseNumber(type, t) || !ParseNumber(w, wv) || !ParseNumber(h, hv) ||
          t < 0 || t > 255 || wv < 1 || wv > 32767 || hv < 1 || hv > 32767)
        return fail("expected: shape NAME TYPE WIDTH HEIGHT [mips=N] [tiled]");
      s.type = static_cast<uint8_t>(t);
      s.width = static_cast<int>(wv);
      s.height = static_cast<int>(hv);
      // Options may come in either order, and a repeated mips= overrides the earlier one. The
      // limit of 15 matches the four bits WriteShape has for the count.
      while (in >> option) {
        long long m;
        if (option == "tiled") s.tiled = true;
        else if (option.rfind("mips=", 0) == 0 && ParseNumber(option.substr(5), m) && m >= 0 && m <= 15)
          s.mips = static_cast<int>(m);
        else return fail("unknown shape option");
      }
      shapes.push_back(s);
      continue;
    }
    if (shapes.empty()) return fail("directive before the first shape");
    ShapeEntry& s = shapes.back();
    if (word == "pixels") {
      if (!ParseHexBytes(in, s.pixels)) return fail("pixels: bytes must be hex pairs");
    } else if (word == "fill") {
      std::string count, byte;
      long long c, b;
      // The limit of 1 << 26 (67108864) bytes holds for one fill line; several lines for the same
      // shape add up.
      if (!(in >> count >> byte) || !ParseNumber(count, c) || !ParseNumber(byte, b) || c < 0 ||
          c > (1 << 26) || b < 0 || b > 255)
        return fail("expected: fill COUNT BYTE");
      s.pixels.insert(s.pixels.end(), static_cast<size_t>(c), static_cast<uint8_t>(b));
    } else if (word == "palette") {
      std::string type, entries;
      long long t, e;
      // Type 0 is refused because WriteShape takes paletteType 0 to mean that the shape has no
      // palette block.
      if (!(in >> type >> entries) || !ParseNumber(type, t) || !ParseNumber(entries, e) || t < 1 || t > 255 ||
          e < 0 || e > 65535 || !ParseHexBytes(in, s.palette))
        return fail("expected: palette TYPE ENTRIES HEX...");
      s.paletteType = static_cast<uint8_t>(t);
      s.paletteEntries = static_cast<int>(e);
    } else if (word == "longname") {
      // Takes the rest of the line after the leading blanks, so a long name may contain spaces.
      std::getline(in >> std::ws, s.longName);
      if (s.longName.empty()) return fail("longname needs a text");
    } else if (word == "hotspot") {
      std::string x, y;
      long long xv, yv;
      if (!(in >> x >> y) || !ParseNumber(x, xv) || !ParseNumber(y, yv)) return fail("expected: hotspot X Y");
      s.hotSpots.emplace_back(static_cast<int32_t>(xv), static_cast<int32_t>(yv));
    } else if (word == "extra") {
      if (!ParseHexBytes(in, s.extra)) return fail("extra: bytes must be hex pairs");
    } else {
      return fail("unknown directive");
    }
  }
  return true;
}

KESTREL_PACK_COMMAND(g_shapeCommand, "gsh", "shape text source -> shape file (.gsh)", RunShape);

}  // namespace kestrel::tools
