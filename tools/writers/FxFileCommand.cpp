// kestrel-pack fx SOURCE FILE: builds an effects definition (.fx) from its readable
// source; see FxFileWriter.h for the lines.

#include <cstdio>

#include "tools/writers/FxFileWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunFxFile(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("fx", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildFxFile(text, image, error)) {
    std::fprintf(stderr, "kestrel-pack fx: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("fx", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_fxFileCommand, "fx", "effects graph source -> effects definition (.fx)", RunFxFile);

}  // namespace kestrel::tools
