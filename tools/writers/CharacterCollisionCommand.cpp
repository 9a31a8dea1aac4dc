// kestrel-pack hitboxes SOURCE FILE: builds a character collision block from its
// readable source; see CharacterCollisionWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunHitBoxes(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("hitboxes", input, text)) return 1;
  std::vector<CharacterCollisionBox> boxes;
  std::string error;
  if (!ParseCharacterCollisionSource(text, boxes, error)) {
    std::fprintf(stderr, "kestrel-pack hitboxes: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("hitboxes", output, WriteCharacterCollisionBlock(boxes)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_hitBoxesCommand, "hitboxes", "hit-box source -> character collision block", RunHitBoxes);

}  // namespace kestrel::tools
