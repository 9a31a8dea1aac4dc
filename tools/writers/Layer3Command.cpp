// kestrel-pack deduruz3 SOURCE PATCH: encodes the signal a readable source describes
// (see Layer3Peer.h) as a Layer III stream without a bit reservoir and re-wraps its
// granules into the sound engine's Layer III patch.

#include <cstdio>

#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLayer3(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("deduruz3", input, text)) return 1;
  Layer3Signal signal;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> patch;
  std::string error;
  if (!ParseLayer3Source(text, signal, error) || !EncodeLayer3(signal, stream, error) ||
      !RewrapLayer3(stream, patch, error)) {
    std::fprintf(stderr, "kestrel-pack deduruz3: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("deduruz3", output, patch) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_layer3Command, "deduruz3", "signal source -> Layer III patch (granules re-wrapped)", RunLayer3);

}  // namespace kestrel::tools
