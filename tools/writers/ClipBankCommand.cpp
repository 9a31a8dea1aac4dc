// kestrel-pack clipbank SOURCE FILE: builds a clip bank image from its readable source
// of key lists; see ClipBankWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunClipBank(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("clipbank", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildClipBank(text, image, error)) {
    std::fprintf(stderr, "kestrel-pack clipbank: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("clipbank", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_clipBankCommand, "clipbank", "clip-bank source -> clip bank image", RunClipBank);

}  // namespace kestrel::tools
