// kestrel-pack hitboxes SOURCE FILE: builds a character's hit boxes (character
// collision data) from its readable source; see HitBoxWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/HitBoxWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunHitBoxes(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("hitboxes", input, text)) return 1;
  std::vector<HitBoxSource> boxes;
  std::string error;
  if (!ParseHitBoxSource(text, boxes, error)) {
    std::fprintf(stderr, "kestrel-pack hitboxes: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("hitboxes", output, WriteHitBoxData(boxes)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_hitBoxesCommand, "hitboxes", "hit-box source -> character collision data", RunHitBoxes);

}  // namespace kestrel::tools
