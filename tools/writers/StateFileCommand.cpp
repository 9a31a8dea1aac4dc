// kestrel-pack stategraph SOURCE FILE: builds an animation-graph state file from its
// readable source; see StateFileWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StateFileWriter.h"

namespace kestrel::tools {

namespace {

int RunStateGraph(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("stategraph", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildStateFile(text, image, error)) {
    std::fprintf(stderr, "kestrel-pack stategraph: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("stategraph", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_stateGraphCommand, "stategraph", "state-graph source -> animation-graph state file",
                     RunStateGraph);

}  // namespace kestrel::tools
