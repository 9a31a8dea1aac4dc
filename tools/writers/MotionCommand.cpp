// kestrel-pack motion SOURCE FILE: builds a motion block from its readable source; see
// MotionWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/MotionWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunMotion(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("motion", input, text)) return 1;
  MotionSource source;
  std::string error;
  if (!ParseMotionSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack motion: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("motion", output, WriteMotionBlock(source)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_motionCommand, "motion", "motion source -> motion block", RunMotion);

}  // namespace kestrel::tools
