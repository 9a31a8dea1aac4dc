// kestrel-pack hudxml SOURCE FILE: builds a HUD layout or art file from its readable
// source (HudXmlWriter.h).

#include <cstdio>
#include <string>
#include <vector>

#include "tools/writers/HudXmlWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunHudXml(const char* input, const char* output) {
  std::string text, xml, error;
  if (!ReadTextFile("hudxml", input, text)) return 1;
  if (!WriteHudXml(text, xml, error)) {
    std::fprintf(stderr, "kestrel-pack hudxml: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("hudxml", output, std::vector<uint8_t>(xml.begin(), xml.end())) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_hudXmlCommand, "hudxml", "HUD layout source -> HUD layout or art XML", RunHudXml);

}  // namespace kestrel::tools
