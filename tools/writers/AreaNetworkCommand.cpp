// kestrel-pack areanetwork SOURCE FILE: builds a level's path-finding block (areas, link
// edges and their partition) from its readable source; see AreaNetworkWriter.h.

#include <cstdio>

#include "tools/writers/AreaNetworkWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunAreaNetwork(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("areanetwork", input, text)) return 1;
  AreaNetworkSource source;
  std::vector<uint8_t> block;
  std::string error;
  if (!ParseAreaNetworkSource(text, source, error) || !WriteAreaNetworkBlock(source, block, error)) {
    std::fprintf(stderr, "kestrel-pack areanetwork: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("areanetwork", output, block) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_areaNetworkCommand, "areanetwork", "area network source -> path-finding block",
                     RunAreaNetwork);

}  // namespace kestrel::tools
