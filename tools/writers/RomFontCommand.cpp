// kestrel-pack romfont SOURCE FILE: builds the built-in font file from its text source
// (RomFontWriter.h).

#include <cstdio>
#include <string>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/RomFontWriter.h"

namespace kestrel::tools {

namespace {

int RunRomFont(const char* input, const char* output) {
  std::string text, error;
  if (!ReadTextFile("romfont", input, text)) return 1;
  RomFontSource font;
  if (!ParseRomFontSource(text, font, error)) {
    std::fprintf(stderr, "kestrel-pack romfont: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("romfont", output, WriteRomFontFile(font)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_romFontCommand, "romfont", "font text source -> built-in font file (.krf)",
                     RunRomFont);

}  // namespace kestrel::tools
