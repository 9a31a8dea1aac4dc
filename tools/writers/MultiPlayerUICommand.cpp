// kestrel-pack mpfe SOURCE FILE: builds the multiplayer menus' data file from its
// readable source (MultiPlayerUIWriter.h).

#include <cstdio>
#include <string>
#include <vector>

#include "tools/writers/MultiPlayerUIWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunMultiPlayerUI(const char* input, const char* output) {
  std::string text, xml, error;
  if (!ReadTextFile("mpfe", input, text)) return 1;
  if (!WriteMultiPlayerUIXml(text, xml, error)) {
    std::fprintf(stderr, "kestrel-pack mpfe: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("mpfe", output, std::vector<uint8_t>(xml.begin(), xml.end())) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_multiPlayerUICommand, "mpfe", "multiplayer menus source -> multiplayer menus data XML",
                     RunMultiPlayerUI);

}  // namespace kestrel::tools
