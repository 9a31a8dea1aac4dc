// kestrel-pack collision SOURCE FILE: builds a compartment collision file from its
// readable source; see CollisionWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/CollisionWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunCollision(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("collision", input, text)) return 1;
  CollisionSource collision;
  std::string error;
  if (!ParseCollisionSource(text, collision, error)) {
    std::fprintf(stderr, "kestrel-pack collision: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("collision", output, WriteCollisionFile(collision)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_collisionCommand, "collision", "collision source -> compartment collision file",
                     RunCollision);

}  // namespace kestrel::tools
